/*
 * Records places in the old tree as ElementPath objects and, after the rebuild, looks them up in
 * the tree the host then gives as its root. Create only reads the page, while SaveInlineFrames
 * takes frames out of it and so is a separate call, made while the old tree still stands. The two
 * lists own their records, and restoring uses them up: a form record leaves its list before it is
 * applied, and a frame record goes once an element has taken its frame. Whatever remains is
 * deleted with the snapshot, unclaimed frames included.
 */
#include "core/doctree/snapshot/doc_state_snapshot.h"

#include <new>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

DocStateFrame::~DocStateFrame() = default;
DocStateHost::~DocStateHost() = default;

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// Output passes this test, but SaveFormValue turns it away, so no record is made for it.
bool IsFormControl(const MarkupNode* node) noexcept {
  return IsHtml(node, HTML_ELEMENT_INPUT) || IsHtml(node, HTML_ELEMENT_SELECT) ||
         IsHtml(node, HTML_ELEMENT_TEXTAREA) || IsHtml(node, HTML_ELEMENT_KEYGEN) ||
         IsHtml(node, HTML_ELEMENT_BUTTON) || IsHtml(node, HTML_ELEMENT_OUTPUT);
}

// A null text is copied as the empty one, so a null result means that memory ran out.
Own<uni_char[]> Copy(const uni_char* text) noexcept {
  const size_t length = text ? UniStrLen(text) : 0;
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(length + 1);
  if (!copy) return copy;
  for (size_t i = 0; i < length; ++i) copy[i] = text[i];
  copy[length] = 0;
  return copy;
}

// Null and empty count as equal, so an absent value attribute matches an empty one.
bool Same(const uni_char* a, const uni_char* b) noexcept {
  return UniStrCompare(a ? a : u"", b ? b : u"") == 0;
}

// The option's value attribute and normalised text, for comparing.
struct OptionTexts {
  // The value may point into this buffer, so it is good only as long as the struct lives;
  // SaveOptions copies it for that reason.
  TextBuffer value_buffer;
  TextBuffer text;
  const uni_char* value = nullptr;
  Status Read(const MarkupNode* option) noexcept {
    value = option->GetAttributeAsString(HTML_ATTRIBUTE_VALUE, XML_NS_INDEX_HTML, false, false,
                                         &value_buffer);
    return option->GetNormalizedText(&text);
  }
};

// The control's state as a user sees it: checked or not, or its text.
struct ControlState {
  bool on_off = false;
  bool on = false;
  UniString text;
  Status Read(const MarkupNode* control) noexcept {
    const FieldValueAccess* value = control->GetFieldValue();
    // A control without a field value keeps the defaults, so two such readings never differ.
    if (!value) return STATUS_OK;
    on_off = value->HoldsOnOffState();
    if (on_off) {
      on = value->IsOn();
      return STATUS_OK;
    }
    return value->GetCurrentText(&text);
  }
  bool Differs(const ControlState& other) const noexcept {
    if (on_off != other.on_off) return true;
    if (on_off) return on != other.on;
    return !Same(text.CStr(), other.text.CStr());
  }
};

}  // namespace

DocStateSnapshot::SavedFormValue::~SavedFormValue() { delete[] options; }

// Deletes a frame the record still holds. Code that hands the frame on must set the pointer to
// null first.
DocStateSnapshot::SavedInlineFrame::~SavedInlineFrame() { delete frame; }

DocStateSnapshot::~DocStateSnapshot() {
  form_values_.DeleteAll();
  frames_.DeleteAll();
}

// The unfinished snapshot stays in a local owner until the end, so a failure on the way frees what
// was gathered and leaves the caller's pointer null.
Status DocStateSnapshot::Create(Own<DocStateSnapshot>* out, DocStateHost* host) noexcept {
  out->reset();
  Own<DocStateSnapshot> snapshot(new (std::nothrow) DocStateSnapshot(host));
  if (!snapshot) return STATUS_NO_MEMORY;
  if (host->HasInteractiveSide()) {
    DocStatePoint start;
    DocStatePoint end;
    // The highlighted element goes before the selection, and only one of them is recorded. The
    // element under the pointer is recorded only along with a highlighted one.
    if (MarkupNode* highlighted = host->HighlightedElement()) {
      RETURN_IF_ERROR(ElementPath::Create(&snapshot->focus_, highlighted, 0));
      bool activating = false;
      if (MarkupNode* pointer = host->PointerElement(&activating)) {
        RETURN_IF_ERROR(ElementPath::Create(&snapshot->pointer_, pointer, 0));
        snapshot->activating_ = activating;
      }
    } else if (host->GetSelection(&start, &end) && start.node && end.node) {
      RETURN_IF_ERROR(ElementPath::Create(&snapshot->selection_start_, start.node, start.offset));
      RETURN_IF_ERROR(ElementPath::Create(&snapshot->selection_end_, end.node, end.offset));
    }
  }
  if (MarkupNode* root = host->Root()) {
    for (TreeNode* node = root; node; node = node->Next()) {
      auto* element = static_cast<MarkupNode*>(node);
      if (IsFormControl(element)) RETURN_IF_ERROR(snapshot->SaveFormValue(element));
    }
  }
  *out = std::move(snapshot);
  return STATUS_OK;
}

Status DocStateSnapshot::SaveFormValue(MarkupNode* element) noexcept {
  if (IsHtml(element, HTML_ELEMENT_OUTPUT) || !host_->KeepsFormValues()) return STATUS_OK;
  Own<SavedFormValue> record(new (std::nothrow) SavedFormValue);
  if (!record) return STATUS_NO_MEMORY;
  bool keep = false;
  RETURN_IF_ERROR(host_->CopyFormValue(element, &record->value, &keep));
  // The host declined the value; the record is freed here before it enters the list.
  if (!keep) return STATUS_OK;
  RETURN_IF_ERROR(ElementPath::Create(&record->path, element, 0));
  record->input_type = element->GetInputType();
  if (IsHtml(element, HTML_ELEMENT_SELECT)) RETURN_IF_ERROR(SaveOptions(element, record.get()));
  // In the order the values changed.
  for (ListItem* item = form_values_.First(); item; item = item->Next()) {
    // Inserts before the first larger serial, so equal serials stay in tree order: 5, 2, 5 are
    // listed as 2, 5, 5.
    if (static_cast<SavedFormValue*>(item)->value.serial > record->value.serial) {
      record.release()->InsertBefore(item);
      return STATUS_OK;
    }
  }
  record.release()->AppendTo(&form_values_);
  return STATUS_OK;
}

// Works in two passes, one to count the selected options and one to fill an array of exactly that
// size. The selection must not change between them.
Status DocStateSnapshot::SaveOptions(MarkupNode* select, SavedFormValue* record) noexcept {
  // The walk ends at the node after the select's subtree, so options nested in groups are reached
  // too.
  TreeNode* const end = select->NextAfterSubtree();
  int32_t selected = 0;
  for (TreeNode* node = select->Next(); node != end; node = node->Next()) {
    auto* option = static_cast<MarkupNode*>(node);
    if (IsHtml(option, HTML_ELEMENT_OPTION) && host_->IsOptionSelected(option)) ++selected;
  }
  if (selected == 0) return STATUS_OK;
  record->options = new (std::nothrow) SavedOption[static_cast<size_t>(selected)];
  if (!record->options) return STATUS_NO_MEMORY;
  int32_t index = 0;
  for (TreeNode* node = select->Next(); node != end; node = node->Next()) {
    auto* option = static_cast<MarkupNode*>(node);
    if (!IsHtml(option, HTML_ELEMENT_OPTION)) continue;
    if (host_->IsOptionSelected(option)) {
      OptionTexts texts;
      RETURN_IF_ERROR(texts.Read(option));
      // The count goes up before the texts are copied; if a copy fails, the record's destructor
      // still frees the whole array.
      SavedOption& saved = record->options[record->option_count++];
      saved.index = index;
      saved.value = Copy(texts.value);
      saved.text = Copy(texts.text.CStr());
      if (!saved.value || !saved.text) return STATUS_NO_MEMORY;
    }
    // Counts unselected options as well: with A, B and C of which B and C are selected, the saved
    // indexes are 1 and 2.
    ++index;
  }
  return STATUS_OK;
}

bool DocStateSnapshot::Restore(SavedFormValue* record, MarkupNode* control) noexcept {
  if (!IsHtml(control, HTML_ELEMENT_SELECT)) {
    // What the control shows is read before and after the value goes in, so a value that leaves it
    // as it was reports no change.
    ControlState before;
    before.Read(control).Ignore();
    host_->PutFormValue(control, std::move(record->value.copy));
    ControlState after;
    after.Read(control).Ignore();
    return before.Differs(after);
  }
  host_->PutFormValue(control, std::move(record->value.copy));
  bool changed = false;
  TreeNode* const end = control->NextAfterSubtree();
  int32_t index = 0;
  for (TreeNode* node = control->Next(); node != end; node = node->Next()) {
    auto* option = static_cast<MarkupNode*>(node);
    if (!IsHtml(option, HTML_ELEMENT_OPTION)) continue;
    bool wanted = false;
    // Position, value and text must all agree. If Red was chosen at index 1 and the new page has
    // Blue there, nothing is selected for it, even if Red now stands at index 2.
    for (int32_t i = 0; i < record->option_count && !wanted; ++i) {
      const SavedOption& saved = record->options[i];
      if (saved.index != index) continue;
      // An option the new page wrote otherwise is not the one chosen.
      OptionTexts texts;
      wanted = texts.Read(option) == STATUS_OK && Same(texts.value, saved.value.get()) &&
               Same(texts.text.CStr(), saved.text.get());
    }
    // Touches just the options whose state is wrong. This also clears options the new page
    // selected by itself, and all of them when none was saved.
    if (host_->IsOptionSelected(option) != wanted) {
      host_->SetOptionSelected(option, wanted);
      changed = true;
    }
    ++index;
  }
  return changed;
}

// The new tree must be in place before the call: without a root the records are still taken off
// the list and dropped.
int32_t DocStateSnapshot::RestoreFormValues() noexcept {
  MarkupNode* root = host_->Root();
  while (ListItem* first = form_values_.First()) {
    // Unlinked before the host hears of any change, so a call made after a script has started goes
    // on with the next control and does not repeat this one.
    Own<SavedFormValue> record(static_cast<SavedFormValue*>(first->Unlink()));
    MarkupNode* control = record->value.copy && root ? record->path->Find(root, nullptr) : nullptr;
    // The path may lead to a control of another kind, such as a checkbox where a text field stood;
    // the saved value is then dropped.
    if (!control || !IsFormControl(control) || control->GetInputType() != record->input_type)
      continue;
    if (Restore(record.get(), control) && record->value.send_change) {
      const int32_t told = host_->ControlChanged(control);
      // The records not yet reached stay in the list for the next call.
      if (told == SNAPSHOT_SCRIPT_STARTED) return SNAPSHOT_SCRIPT_STARTED;
      if (told < 0) return told;
    }
  }
  return SNAPSHOT_RESTORED;
}

Status DocStateSnapshot::RestoreFocusAndSelection() noexcept {
  if (!host_->HasInteractiveSide()) return STATUS_OK;
  MarkupNode* root = host_->Root();
  if (!root) return STATUS_OK;
  bool highlighted = false;
  if (focus_) {
    if (MarkupNode* element = focus_->Find(root, nullptr)) {
      RETURN_IF_ERROR(host_->HighlightElement(element));
      highlighted = true;
    }
  }
  // Create records a selection only when nothing was highlighted, so this does not stand in for a
  // highlighted element that has gone. Returning from here skips no pointer either, as that is
  // saved only with a highlighted element.
  if (!highlighted && selection_start_ && selection_end_) {
    DocStatePoint start;
    DocStatePoint end;
    start.node = selection_start_->Find(root, &start.offset);
    end.node = selection_end_->Find(root, &end.offset);
    return start.node && end.node ? host_->Select(start, end) : STATUS_OK;
  }
  // Restored even when the highlighted element was not found again.
  if (pointer_) {
    if (MarkupNode* element = pointer_->Find(root, nullptr)) {
      if (activating_)
        host_->ActivateElement(element);
      else
        host_->SetHoverElement(element);
    }
  }
  return STATUS_OK;
}

Status DocStateSnapshot::SaveInlineFrames() noexcept {
  MarkupNode* root = host_->Root();
  if (!root || !host_->HasInlineFrameTree()) return STATUS_OK;
  for (TreeNode* node = root; node; node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    // The same origins that element paths count; other elements keep their frames.
    if (element->Origin() != NODE_ORIGIN_SOURCE && element->Origin() != NODE_ORIGIN_IMPLIED)
      continue;
    DocStateFrame* frame = host_->DetachInlineFrame(element);
    if (!frame) continue;
    Own<SavedInlineFrame> record(new (std::nothrow) SavedInlineFrame);
    // From here the record's destructor would delete the frame, so the failure branch takes it out
    // again before giving it back.
    if (record) record->frame = frame;
    if (!record || ElementPath::Create(&record->path, element, 0) != STATUS_OK) {
      // The frame goes back rather than with the record.
      if (record) record->frame = nullptr;
      // If the element refuses the frame, it belongs to nobody else and is deleted. Frames saved
      // earlier stay in the list.
      if (!host_->AttachInlineFrame(element, frame)) delete frame;
      return STATUS_NO_MEMORY;
    }
    record.release()->AppendTo(&frames_);
  }
  return STATUS_OK;
}

DocStateFrame* DocStateSnapshot::TakeInlineFrame(MarkupNode* element) noexcept {
  for (ListItem* item = frames_.First(); item; item = item->Next()) {
    auto* record = static_cast<SavedInlineFrame*>(item);
    // Compares upwards from the element, looking at ancestors and preceding siblings, so the tree
    // after it need not be built yet.
    if (!record->path->Matches(element)) continue;
    // On a refusal the record keeps its frame, which stays with the snapshot.
    if (!host_->AttachInlineFrame(element, record->frame)) return nullptr;
    DocStateFrame* frame = record->frame;
    record->frame = nullptr;
    delete record;
    return frame;
  }
  return nullptr;
}
