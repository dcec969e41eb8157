#include "core/doctree/scripts/script_queue.h"

#include <initializer_list>
#include <utility>

#include "core/base/memory/own.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_ns_registry.h"

ScriptQueueHost::~ScriptQueueHost() = default;

namespace {

// The parent a script's content goes under, passing over generated nodes.
// The script's parent past generated nodes, but an implied caption around
// it counts: it was open at the script, and written text goes on in it as
// it does when the script runs while the text around it is parsed, however
// far the parse ahead went meanwhile.
MarkupNode* ScriptParent(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    if (up->Origin() < NODE_ORIGIN_DEFERRED_EVENTS || up->Origin() == NODE_ORIGIN_IMPLIED_CAPTION) return up;
  }
  return nullptr;
}

bool IsFormControl(const MarkupNode* node) noexcept {
  if (node->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  switch (node->Type()) {
    case HTML_ELEMENT_FORM:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      return true;
    default:
      return false;
  }
}

int32_t FormNumber(const MarkupNode* form) noexcept {
  return static_cast<int32_t>(static_cast<intptr_t>(
      form->GetAttribute(ATTR_PRIVATE_FORM_NUMBER, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true)));
}

// The form before a node that has the number: a form started while
// another was open has none and never became the current one.
MarkupNode* FormBefore(MarkupNode* node, int32_t number) noexcept {
  for (; node; node = static_cast<MarkupNode*>(node->Prev())) {
    if (node->IsType(HTML_ELEMENT_FORM, XML_NS_TYPE_HTML) && FormNumber(node) == number)
      return node;
  }
  return nullptr;
}

// An open a lies around the element. An end that a node parsed ahead
// carries goes with that node, which is removed before the parse goes on.
bool InsideOpenLink(MarkupNode* element) noexcept {
  for (MarkupNode* up = element; up; up = up->ParentNode()) {
    if (!up->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) continue;
    const MarkupNode* end = up->GetEndTagNode(false);
    if (!end || end->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) return true;
  }
  return false;
}

bool SetPrivateFlag(MarkupNode* element, int32_t code) noexcept {
  return element->SetAttribute(code, ATTR_BOOL, 1, false, ATTR_GROUP_MARKUP, true, false, false, false, false) >= 0;
}

}  // namespace

bool DeferProvisionalEvent(MarkupNode* element, int32_t event_type) noexcept {
  if (event_type != EVENT_TYPE_LOAD && event_type != EVENT_TYPE_ERROR) return false;
  SetPrivateFlag(element, ATTR_PRIVATE_EVENT_RAISED);
  if (element->Origin() != NODE_ORIGIN_DEFERRED_EVENTS) return false;
  return SetPrivateFlag(element, event_type == EVENT_TYPE_LOAD ? ATTR_PRIVATE_OWES_LOAD : ATTR_PRIVATE_OWES_ERROR);
}

Status MarkupNode::CancelScript(MarkupDocState* state) noexcept {
  if (!state) return STATUS_OK;
  for (const PendingScript* pending = state->FirstPendingScript(); pending; pending = pending->NextScript())
    if (pending->element == this) return state->ScriptCancelled(this);
  return state->GetScriptLoadQueue()->ScriptElementDone(this);
}

PendingScript* MarkupDocState::FindPendingScript(const MarkupNode* element) const noexcept {
  for (PendingScript* r = FirstPendingScript(); r; r = r->NextScript())
    if (r->element == element) return r;
  return nullptr;
}

Status MarkupDocState::EnqueueScript(MarkupNode* element, int32_t source_offset, bool ready) noexcept {
  if (FindPendingScript(element)) return STATUS_OK;
  Own<PendingScript> record = MakeOwn<PendingScript>();
  if (!record) return STATUS_NO_MEMORY;
  record->element = element;
  record->source_offset = source_offset;
  record->ready = ready;
  record->form_number = form_number_;
  record->form_closed = form_closed_;
  record->no_current_form = current_form_ == nullptr;
  record->has_content = has_content_;
  int32_t distance = 0;
  for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode(), ++distance) {
    if (distance < 256 && up->IsClosed()) record->ended_above[distance / 64] |= uint64_t{1} << (distance % 64);
    if (up == p_conversion_ && record->p_conversion_up == 0) record->p_conversion_up = distance + 1;
  }
  record.release()->AppendTo(&pending_scripts_);
  script_queued_ = true;
  return STATUS_OK;
}

Status MarkupDocState::ScriptLoaded(MarkupNode* element) noexcept {
  PendingScript* record = FindPendingScript(element);
  if (!record) {
    // Not queued: its script runs at once.
    if (!script_queue_host_) return STATUS_OK;
    const Status ran = script_queue_host_->RunQueuedScript(element, true);
    return ran.IsError() ? ran : STATUS_OK;
  }
  if (record->ready) return STATUS_OK;
  record->ready = true;
  if (!delay_scripts_ && record == FirstPendingScript()) return RunQueue();
  return STATUS_OK;
}

Status MarkupDocState::ScriptCancelled(MarkupNode* element) noexcept {
  PendingScript* record = FindPendingScript(element);
  if (!record) return STATUS_ERROR;
  const bool head = record == FirstPendingScript();
  PendingScript* next = record->NextScript();
  if (!head) {
    // What the parse ahead of it gave an html or body tag, or the body it
    // implied, waits now for the script before it: that may still write
    // or stop the load.
    const MarkupNode* before = static_cast<PendingScript*>(record->Previous())->element;
    for (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.First()); merge;
         merge = static_cast<ProvisionalMerge*>(merge->Next()))
      if (merge->owner == element) merge->owner = before;
    if (provisional_body_.owner == element) provisional_body_.owner = before;
  }
  ++queue_changes_;
  Own<PendingScript> gone(record);
  gone->Unlink();
  if (!head) return STATUS_OK;
  RETURN_IF_ERROR(CommitProvisional(element, next ? next->element : nullptr));
  if (!delay_scripts_ && !started_synchronously_) return RunQueue();
  return STATUS_OK;
}

Status MarkupDocState::RunDelayedScripts() noexcept {
  if (!script_queued_) return STATUS_OK;
  script_queued_ = false;
  delay_scripts_ = false;
  return RunQueue();
}

void MarkupDocState::ClearQueue() noexcept {
  ++queue_changes_;
  DropAheadForm();
  pending_scripts_.DeleteAll();
  delay_scripts_ = false;
  script_queued_ = false;
  queue_running_ = false;
  started_synchronously_ = false;
}

void MarkupDocState::DropQueue() noexcept {
  if (PendingScript* head = FirstPendingScript()) {
    if (CommitProvisional(head->element, nullptr) == STATUS_NO_MEMORY) out_of_memory_ = true;
  }
  ClearQueue();
}

Status MarkupDocState::RunQueue() noexcept {
  if (queue_running_ || !script_queue_host_) return STATUS_OK;
  ScriptQueueHost* host = script_queue_host_;
  for (;;) {
    PendingScript* head = FirstPendingScript();
    if (!head) {
      queue_running_ = false;
      started_synchronously_ = false;
      if (host->SetUpPresentation() == STATUS_NO_MEMORY) out_of_memory_ = true;
      return host->PostDataArrived();
    }
    // A head still loading leaves the queue idle, so that its load runs it.
    if (!head->ready) {
      queue_running_ = false;
      started_synchronously_ = false;
      return STATUS_OK;
    }
    queue_running_ = true;
    started_synchronously_ = true;
    MarkupNode* element = head->element;
    // A script parsed while another waited runs as a committed element, so
    // that what it writes goes after it, not before it with the rest that
    // is provisional.
    if (element->Origin() == NODE_ORIGIN_DEFERRED_EVENTS &&
        CommitProvisional(element, static_cast<MarkupNode*>(element->NextAfterSubtree())) == STATUS_NO_MEMORY)
      out_of_memory_ = true;
    const bool external = host->HasExternalSource(element);
    Status answer = script_load_queue_.AddScriptElement(element, external, nullptr);
    if (!answer.IsError()) answer = host->RunQueuedScript(element, external);
    if (answer == SCRIPT_NOTHING_RUNS || answer == STATUS_ERROR) {
      // Done at once: its record goes as ScriptFinished would take it.
      PendingScript* record = FirstPendingScript();
      if (record && record->element == element) {
        bool restarted = false;
        const Status finished = FinishHead(false, &restarted);
        if (restarted || finished.IsError()) {
          queue_running_ = false;
          started_synchronously_ = false;
          return finished;
        }
        queue_running_ = true;
      }
      continue;
    }
    if (answer == SCRIPT_QUEUED) {
      if (PendingScript* record = FindPendingScript(element)) {
        record->resume_parent = ScriptParent(element);
        ahead_form_ = current_form_;
        ahead_form_closed_ = form_closed_;
        ahead_form_held_ = true;
        if (record->no_current_form) current_form_ = nullptr;
        if (!record->form_closed) form_closed_ = false;
      }
      started_synchronously_ = false;
      return STATUS_OK;
    }
    if (!answer.IsError()) {
      queue_running_ = false;
      started_synchronously_ = false;
      return answer;
    }
    // A failing script: nothing may stay provisional.
    const Status committed = CommitProvisional(element, nullptr);
    ClearQueue();
    host->PostDataArrived().Ignore();
    return committed == STATUS_NO_MEMORY ? committed : answer;
  }
}

Status MarkupDocState::ScriptFinished() noexcept {
  if (!queue_running_) return STATUS_OK;
  bool restarted = false;
  return FinishHead(true, &restarted);
}

Status MarkupDocState::FinishHead(bool run_queue, bool* restarted) noexcept {
  queue_running_ = false;
  PendingScript* head = FirstPendingScript();
  if (!head) return STATUS_OK;
  MarkupNode* element = head->element;
  PendingScript* next = head->NextScript();
  MarkupNode* until = next ? next->element : nullptr;
  bool controls_found = false;
  if (head->form_moved) {
    for (MarkupNode* node = static_cast<MarkupNode*>(element->Next()); node && node != until;
         node = static_cast<MarkupNode*>(node->Next())) {
      if (node->Origin() == NODE_ORIGIN_DEFERRED_EVENTS && IsFormControl(node)) {
        controls_found = true;
        break;
      }
    }
    // The form the written text left current gives its own number: the
    // counter is the parse ahead's again, which may have made no form.
    head->form_number = current_form_ ? FormNumber(current_form_) : head->form_number;
    head->no_current_form = current_form_ == nullptr;
    if (!controls_found) {
      for (PendingScript* r = next; r; r = r->NextScript()) {
        r->form_number = head->form_number;
        r->no_current_form = head->no_current_form;
      }
    }
  }
  // Noscript content the parse ahead hid before a script had run shows now:
  // the page after the script is read again.
  bool noscript_found = false;
  if (show_noscript_) {
    for (MarkupNode* node = static_cast<MarkupNode*>(element->NextAfterSubtree()); node && node != until;
         node = static_cast<MarkupNode*>(node->Next())) {
      if (node->Origin() == NODE_ORIGIN_DEFERRED_EVENTS && node->IsType(HTML_ELEMENT_NOSCRIPT, XML_NS_TYPE_HTML) &&
          !node->HasAttribute(ATTR_PRIVATE_SHOW_NOSCRIPT, ATTR_GROUP_MARKUP, true)) {
        noscript_found = true;
        break;
      }
    }
  }
  const PendingScriptValues values = *head;
  MarkupNode* resume = head->resume_parent;
  ++queue_changes_;
  Own<PendingScript> gone(head);
  gone->Unlink();
  // A script whose written text was parsed in its place puts that text
  // before what was parsed provisionally after it: the parse starts again
  // after the script.
  if (controls_found || noscript_found || values.wrote || (resume && resume != ScriptParent(element))) {
    *restarted = true;
    DropAheadForm();
    MarkupNode* at = resume ? resume : ScriptParent(element);
    return at ? RestartParse(at, values) : STATUS_OK;
  }
  const Status committed = CommitProvisional(element, until);
  if (ahead_form_held_) {
    current_form_ = ahead_form_;
    form_closed_ = ahead_form_closed_;
  }
  DropAheadForm();
  if (!run_queue) return committed;
  const Status ran = RunQueue();
  return committed == STATUS_NO_MEMORY || ran == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_OK;
}

Status MarkupDocState::CommitProvisional(MarkupNode* from, MarkupNode* until) noexcept {
  ScriptQueueHost* host = script_queue_host_;
  // The text that implied a provisional body comes after its owner: a
  // commit past the owner's subtree, or once the owner ran, keeps the body.
  const TreeNode* past_owner = nullptr;
  // One whose owner left the tree with the rest of the parse ahead waits
  // to be undone.
  if (provisional_body_.body && provisional_body_.owner) {
    if (FindPendingScript(provisional_body_.owner))
      past_owner = provisional_body_.owner->NextAfterSubtree();
    else
      provisional_body_ = {};
  }
  for (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.First()); merge;) {
    auto* next = static_cast<ProvisionalMerge*>(merge->Next());
    if (merge->owner && FindPendingScript(merge->owner))
      merge->past_owner = merge->owner->NextAfterSubtree();
    else if (merge->owner)
      delete merge;
    merge = next;
  }
  // Every committed node is indexed: an index a look-up built meanwhile
  // would otherwise never find it. Only out of memory is kept.
  Status kept = STATUS_OK;
  for (MarkupNode* node = from; node && node != until; node = static_cast<MarkupNode*>(node->Next())) {
    if (node == past_owner) provisional_body_ = {};
    for (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.First()); merge;) {
      auto* next = static_cast<ProvisionalMerge*>(merge->Next());
      if (merge->past_owner == node) delete merge;
      merge = next;
    }
    if (node->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) {
      Status answer = STATUS_OK;
      if (node->HasAttribute(ATTR_PRIVATE_OWES_LOAD, ATTR_GROUP_MARKUP, true) && kept != STATUS_NO_MEMORY) {
        if (host) answer = host->HandleEvent(node, EVENT_TYPE_LOAD);
        node->RemoveAttribute(ATTR_PRIVATE_OWES_LOAD, ATTR_GROUP_MARKUP, true);
      }
      if (answer != STATUS_NO_MEMORY && node->HasAttribute(ATTR_PRIVATE_OWES_ERROR, ATTR_GROUP_MARKUP, true)) {
        if (host) answer = host->HandleEvent(node, EVENT_TYPE_ERROR);
        node->RemoveAttribute(ATTR_PRIVATE_OWES_ERROR, ATTR_GROUP_MARKUP, true);
      }
      node->SetOrigin(NODE_ORIGIN_SOURCE);
      if (answer == STATUS_NO_MEMORY) kept = answer;
    }
    if (host && host->AddToNamedIndex(node) == STATUS_NO_MEMORY) kept = STATUS_NO_MEMORY;
  }
  return kept == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_OK;
}

Status MarkupDocState::RestartParse(MarkupNode* element, const PendingScriptValues& values) noexcept {
  ScriptQueueHost* host = script_queue_host_;
  if (!host) return STATUS_ERROR;
  RETURN_IF_ERROR(host->ReopenAt(values.source_offset));
  FreePageComment();
  // The page after the script gives its attributes again, if it still does;
  // a p end tag the parse ahead turned into a p is read again too.
  UndoProvisionalMerges();
  RestoreParagraphConversion(values);
  RETURN_IF_ERROR(host->RebuildCascadeChain(element));
  form_number_ = values.form_number;
  form_closed_ = values.form_closed;
  current_form_ = values.no_current_form ? nullptr : FormBefore(element, values.form_number);
  // The script that ran stays; what was parsed after it while it was
  // pending goes.
  MarkupNode* script = values.element ? values.element : element;
  ReopenAround(values, script, element, form_closed_ ? current_form_ : nullptr);
  // An a the parse ahead ended is open again around the resume point.
  inside_link_ = InsideOpenLink(element);
  MarkupNode* after_script = static_cast<MarkupNode*>(script->NextAfterSubtree());
  if (script->Origin() == NODE_ORIGIN_DEFERRED_EVENTS &&
      CommitProvisional(script, after_script) == STATUS_NO_MEMORY)
    out_of_memory_ = true;
  RemoveProvisionalFrom(after_script, true);
  if (UndoProvisionalBody()) RETURN_IF_ERROR(host->RebuildCascadeChain(element));
  ClearQueue();
  has_content_ = values.has_content;
  return host->PostDataArrived();
}

void MarkupDocState::RestoreParagraphConversion(const PendingScriptValues& values) noexcept {
  MarkupNode* level = values.p_conversion_up > 0 && values.element ? values.element : nullptr;
  for (int32_t up = values.p_conversion_up; level && up > 0; --up) level = level->ParentNode();
  SetParagraphConversion(level);
}

void MarkupDocState::ReopenAround(const PendingScriptValues& values, MarkupNode* script, MarkupNode* resume,
                                  const MarkupNode* ended_form) noexcept {
  // The ends the parse ahead gave the elements around the script and the
  // resume point go: they were open at the script, as only html, body and
  // a self-closed script (one the written text made, the parse standing in
  // it) can be complete and still take content. An end recorded before the
  // script is the page's own and stands, as does the end of the form given
  // (the script's record has it ended); one after it is what the script
  // wrote or goes with what was parsed ahead. An element around the script
  // that the written text left, the resume point outside it, stays ended,
  // as does one the script's record has ended when it was reached.
  for (int32_t chain = 0; chain < 2; ++chain) {
    int32_t distance = 0;
    for (MarkupNode* up = chain == 0 ? script->ParentNode() : resume; up && up->Type() != NODE_TYPE_ROOT;
         up = up->ParentNode(), ++distance) {
      // The resume point's chain joins the script's, done already.
      const bool around_script = chain == 0 || up->IsAncestorOf(script);
      if (chain == 1 && around_script) break;
      if (around_script && distance < 256 && (values.ended_above[distance / 64] >> (distance % 64) & 1)) continue;
      if (up->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML) ||
          up->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML) ||
          up->IsType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML) || up == ended_form ||
          (resume && !up->IsAncestorOf(resume)))
        continue;
      if (MarkupNode* end = up->GetEndTagNode(false)) {
        if (end->Precedes(script)) continue;
        if (script->IsAncestorOf(end)) {
          up->SetEndTagNode(nullptr);
          end->SetCarriesEndTag(false);
        }
      }
      up->SetClosed(false);
    }
  }
}

void MarkupDocState::AbandonQueue() noexcept {
  // What the parse ahead of the head ended is open again, as the load ends
  // at the head.
  if (PendingScript* head = FirstPendingScript()) {
    const MarkupNode* ended_form =
        head->form_closed && !head->no_current_form ? FormBefore(head->element, head->form_number) : nullptr;
    ReopenAround(*head, head->element, nullptr, ended_form);
  }
  ClearQueue();
}

const MarkupNode* MarkupDocState::ParseAheadOwner() const noexcept {
  if (IsQueueRunning() || !HasPendingScripts() || IsXmlDocument() || IsNestedParse() || IsBuildingReplacement())
    return nullptr;
  PendingScript* last = FirstPendingScript();
  while (last->NextScript()) last = last->NextScript();
  return last->element;
}

void MarkupDocState::NoteProvisionalBody(MarkupNode* body, MarkupNode* moved) noexcept {
  if (const MarkupNode* owner = ParseAheadOwner()) provisional_body_ = {body, moved, owner};
}

void MarkupDocState::NoteProvisionalMerge(MarkupNode* element, int32_t slot) noexcept {
  const MarkupNode* owner = ParseAheadOwner();
  if (!owner || element->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) return;
  Own<ProvisionalMerge> merge = MakeOwn<ProvisionalMerge>();
  if (!merge) {
    out_of_memory_ = true;
    return;
  }
  const AttrEntry& entry = element->Slots()[slot];
  merge->element = element;
  merge->word = entry.word;
  merge->value = entry.value;
  merge->owner = owner;
  merge.release()->AppendTo(&provisional_merges_);
}

void MarkupDocState::RetargetProvisionalMerge(MarkupNode* element, int32_t slot) noexcept {
  const AttrEntry* slots = element->Slots();
  const AttrEntry& entry = slots[slot];
  constexpr uint32_t NAME_BITS = AttrEntry::CODE_MASK | AttrEntry::NAMESPACE_MASK;
  for (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.First()); merge;
       merge = static_cast<ProvisionalMerge*>(merge->Next())) {
    if (merge->element != element || (merge->word & NAME_BITS) != (entry.word & NAME_BITS)) continue;
    bool kept = false;
    for (int32_t i = 0; i < element->SlotCount() && !kept; ++i)
      kept = slots[i].word == merge->word && slots[i].value == merge->value;
    if (kept) continue;
    merge->word = entry.word;
    merge->value = entry.value;
    return;
  }
}

void MarkupDocState::UndoProvisionalMerges() noexcept {
  // Newest first; each is found by its entry, as a removal moves the last
  // slot into the one it empties and a later merge may have taken a slot.
  while (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.Last())) {
    MarkupNode* element = merge->element;
    const AttrEntry* slots = element->Slots();
    for (int32_t i = 0; slots && i < element->SlotCount(); ++i) {
      if (slots[i].word == merge->word && slots[i].value == merge->value) {
        element->RemoveAttributeAt(i);
        break;
      }
    }
    delete merge;
  }
}

bool MarkupDocState::UndoProvisionalBody() noexcept {
  const ProvisionalBody taken = provisional_body_;
  provisional_body_ = {};
  MarkupNode* body = taken.body;
  ScriptQueueHost* host = script_queue_host_;
  if (!body || !host) return false;
  MarkupNode* first = body->FirstChildNode();
  if (first && (first != taken.moved || first->NextSiblingNode())) return false;
  MarkupNode* parent = body->ParentNode();
  if (!parent) return false;
  const DocumentContext context{PageView(), this};
  if (first) {
    moving_subtree_ = true;
    const bool detached = first->DetachFromParent(context, nullptr);
    moving_subtree_ = false;
    if (!detached) return false;
    if (first->InsertBefore(context, body, true) != STATUS_OK) out_of_memory_ = true;
  }
  parent->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  host->RemoveSubtree(body);
  return true;
}

void MarkupDocState::ForgetProvisionalBodyIn(const MarkupNode* subtree) noexcept {
  if (!subtree || moving_subtree_) return;
  for (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.First()); merge;) {
    auto* next = static_cast<ProvisionalMerge*>(merge->Next());
    if (subtree->IsAncestorOf(merge->element)) {
      delete merge;
    } else if (subtree->IsAncestorOf(merge->owner)) {
      // The script went with what was parsed ahead: nothing commits it now.
      merge->owner = nullptr;
      merge->past_owner = nullptr;
    }
    merge = next;
  }
  if (!provisional_body_.body) return;
  if (subtree->IsAncestorOf(provisional_body_.body)) {
    provisional_body_ = {};
    return;
  }
  if (subtree->IsAncestorOf(provisional_body_.owner)) provisional_body_.owner = nullptr;
  if (subtree->IsAncestorOf(provisional_body_.moved)) provisional_body_.moved = nullptr;
}

void MarkupDocState::RemoveProvisionalFrom(MarkupNode* from, bool emptied) noexcept {
  ScriptQueueHost* host = script_queue_host_;
  if (!host) return;
  for (MarkupNode* node = from; node;) {
    if (node->Origin() == NODE_ORIGIN_DEFERRED_EVENTS) {
      // The outermost implied container that holds nothing else goes too.
      if (emptied) {
        for (MarkupNode* up = node->ParentNode();
             up && !node->PrevSibling() && !node->NextSibling() && up->IsElement() &&
             (up->Origin() == NODE_ORIGIN_IMPLIED || up->Origin() == NODE_ORIGIN_IMPLIED_CAPTION);
             up = node->ParentNode())
          node = up;
      }
      MarkupNode* after = static_cast<MarkupNode*>(node->NextAfterSubtree());
      if (MarkupNode* parent = node->ParentNode()) parent->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
      ForgetProvisionalBodyIn(node);
      host->RemoveSubtree(node);
      node = after;
    } else {
      node = static_cast<MarkupNode*>(node->Next());
    }
  }
}

Status MarkupDocState::RestartIfAffected(MarkupNode* element) noexcept {
  PendingScript* head = FirstPendingScript();
  if (!head) return STATUS_OK;
  for (PendingScript* r = head; r; r = r->NextScript()) {
    if (element->IsAncestorOf(r->element) || (r->resume_parent && element->IsAncestorOf(r->resume_parent))) {
      const PendingScriptValues values = *head;
      MarkupNode* at = head->resume_parent ? head->resume_parent : head->element;
      // The element leaves the tree: the parse restarts where it stood.
      if (element->IsAncestorOf(at)) at = element->ParentNode();
      return at ? RestartParse(at, values) : STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status MarkupDocState::ResumeAfterScript(bool more) noexcept {
  ScriptQueueHost* host = script_queue_host_;
  PendingScript* head = FirstPendingScript();
  if (!host || !head) return Status{1};
  MarkupNode* script_parent = ScriptParent(head->element);
  if (!script_parent) return Status{1};
  script_parent->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, true);
  // Each call goes on where the text written before left the parse.
  MarkupNode* parent = head->resume_parent ? head->resume_parent : script_parent;
  const int32_t saved_form_number = form_number_;
  form_number_ = head->form_number;
  form_closed_ = head->form_closed;
  // The current form is the one the script had, not one the parse ahead
  // made or ended meanwhile.
  current_form_ = head->no_current_form ? nullptr : FormBefore(head->element, head->form_number);
  const bool had_content = has_content_;
  ScriptLoadQueue* queue = &script_load_queue_;
  const uint32_t changes = queue_changes_;
  MarkupNode* resume = parent;
  bool restart = false;
  bool parsed = false;
  while (queue->HasWrittenText()) {
    if (queue->IsHeadWaiting() && !more) break;
    int32_t length = 0;
    bool text_more = false;
    const uni_char* text = queue->GetWrittenText(&length, &text_more);
    if (!text) break;
    // The written text goes on where the script stood: what the parse ahead
    // ended around it (a form's end tag ending the current form) is open
    // again, so that, say, a written form start tag is ignored inside it as
    // it would be had the page stopped at the script. The parse restarts
    // after the script anyway, which reopens the same.
    ReopenAround(*head, head->element, resume, form_closed_ ? current_form_ : nullptr);
    // So is an a the parse ahead ended: a written block start ends it.
    inside_link_ = InsideOpenLink(resume);
    stop_requested_ = false;
    stop_element_ = nullptr;
    int32_t consumed = 0;
    MarkupNode* stands_in = nullptr;
    const Status answer = host->ParseWrittenText(parent, text, length, text_more || more, &consumed, &stands_in);
    if (answer == STATUS_NO_MEMORY) out_of_memory_ = true;
    resume = stop_requested_ ? stop_element_ : stands_in;
    bool need_more = false;
    if (queue->ConsumeWrittenText(consumed, &need_more) == STATUS_NO_MEMORY) out_of_memory_ = true;
    // The parse finished or restarted the queue: the record is gone.
    if (queue_changes_ != changes) {
      form_number_ = saved_form_number;
      return Status{1};
    }
    head->wrote = true;
    parsed = true;
    if (stop_requested_ || !resume || (resume != script_parent && resume->IsAncestorOf(script_parent))) {
      restart = true;
      break;
    }
    if (consumed < length &&
        (answer == STATUS_OK || (more && answer == Status{-4092} && !text_more))) {
      restart = true;
      break;
    }
    // Nothing taken: the rest waits for the next call. A write parsed at
    // once takes only its own text; the rest is the interrupted parse's.
    if (more || consumed == 0 || queue->WriteNesting() > 0) break;
  }
  // An end the written text gave an element around the script is the
  // script's own, as when it ran in the parse: a restart keeps it. (What
  // the parse ahead ended was open again before the text was parsed.)
  int32_t distance = 0;
  for (MarkupNode* up = parsed ? head->element->ParentNode() : nullptr; up && distance < 256;
       up = up->ParentNode(), ++distance) {
    if (up->IsClosed() || up->GetEndTagNode(false))
      head->ended_above[distance / 64] |= uint64_t{1} << (distance % 64);
  }
  if (current_form_ && head->no_current_form) head->form_moved = true;
  head->form_number = form_number_;
  head->no_current_form = current_form_ == nullptr;
  head->form_closed = form_closed_;
  head->has_content = !had_content && has_content_;
  if (resume) head->resume_parent = resume;
  form_number_ = saved_form_number;
  if (restart) {
    const PendingScriptValues values = *head;
    const Status restarted = RestartParse(resume ? resume : script_parent, values);
    if (restarted == STATUS_NO_MEMORY) out_of_memory_ = true;
  }
  return Status{1};
}
