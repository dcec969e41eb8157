// Text nodes and text groups as text arrives in chunks: long texts are cut
// into records a node can hold, a reference cut by the chunk boundary waits
// raw for the rest, and WML variables are replaced with their values.
#include <cstring>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/document_text.h"

namespace {

// Longer than any reference name or number.
constexpr size_t MAX_REFERENCE_LENGTH = 33;

// '#' counts at every place, so both "&am" and "&#x4" scan as references still under way. A
// semicolon is left out: a finished reference stops the backward scan of UnfinishedReference.
bool IsReferenceCharacter(uni_char c) noexcept {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         c == u'#';
}

// Where a reference the text ends inside begins, or npos.
size_t UnfinishedReference(std::u16string_view text) noexcept {
  // With 40 units of text the limit is 7, so the loop looks at indexes 39 down to 7, which is 33
  // units. An ampersand further back cannot belong to an unfinished reference.
  size_t limit = text.size() > MAX_REFERENCE_LENGTH ? text.size() - MAX_REFERENCE_LENGTH : 0;
  for (size_t i = text.size(); i > limit; --i) {
    uni_char c = text[i - 1];
    if (c == u'&') return i - 1;
    // A blank, a semicolon or other punctuation proves that the end lies outside a reference: "a
    // &am" gives 2, "a &amp;" gives npos.
    if (!IsReferenceCharacter(c)) return std::u16string_view::npos;
  }
  return std::u16string_view::npos;
}

bool HoldsVariable(std::u16string_view text) noexcept {
  return text.find(u'$') != std::u16string_view::npos;
}

}  // namespace

// For a text group the last child answers, for a text node the node itself. Null means there is no
// text at the end to extend or complete.
MarkupNode* MarkupNode::LastTextNode() noexcept {
  if (IsText()) return this;
  MarkupNode* last = LastChildNode();
  return last && last->IsText() ? last : nullptr;
}

bool MarkupNode::HasPendingReference() const noexcept {
  TextNodeText* record = GetTextRecord();
  return record && (record->word & TextNodeText::PENDING_REFERENCE_BIT) != 0;
}

// The charge given back here is the one StoreTextRecord took, so the two must stay paired. The
// field is cleared because MakeTextGroup and SetText go on using the node without a record.
void MarkupNode::DropTextRecord() noexcept {
  TextNodeText* record = GetTextRecord();
  if (!record) return;
  record->Free();
  delete record;
  DocMemoryBudget::DecreaseUsed(TEXT_RECORD_CHARGE);
  attributes_ = nullptr;
}

Status MarkupNode::StoreTextRecord(std::u16string_view text, bool decode, bool cdata,
                                   bool pending) noexcept {
  Own<TextNodeText> record = MakeOwn<TextNodeText>();
  if (!record) return STATUS_NO_MEMORY;
  // The new record is filled before the old one is dropped below, so a failure here leaves the
  // node with the text it had.
  RETURN_IF_ERROR(record->Set(text.data() ? text.data() : u"", static_cast<int32_t>(text.size()),
                              decode, cdata, false));
  if (pending) record->word |= TextNodeText::PENDING_REFERENCE_BIT;
  DropTextRecord();
  DocMemoryBudget::IncreaseUsed(TEXT_RECORD_CHARGE, false);
  attributes_ = record.release();
  return STATUS_OK;
}

// The node changes into a group in place, so pointers to it and its position among its siblings
// hold; its text moves to a new first child. On a node that already is a group this does nothing,
// which lets callers call it before every append.
Status MarkupNode::MakeTextGroup(bool cdata) noexcept {
  if (!IsText()) return STATUS_OK;
  MarkupNode* first = MarkupNode::Create();
  if (!first) return STATUS_NO_MEMORY;
  if (first->InitText(nullptr, 0, false, false) != STATUS_OK) return STATUS_NO_MEMORY;
  first->SetOrigin(Origin());
  // The record changes hands by pointer. The field must be empty before SetAttribute runs on the
  // group, since for a text node the same field holds the record.
  first->attributes_ = attributes_;
  attributes_ = nullptr;
  SetType(NODE_TYPE_TEXT_GROUP);
  first->AppendTo(this);
  SetState(STATE_STRUCTURE_DIRTY, true);
  if (cdata && SetAttribute(ATTR_PRIVATE_CDATA_GROUP, ATTR_BOOL, 1, false, ATTR_GROUP_MARKUP, true,
                            false, false, false, false) < 0)
    return STATUS_NO_MEMORY;
  return STATUS_OK;
}

// One chunk: into the last text node while it is empty, else a new one.
Status MarkupNode::AppendTextChunk(std::u16string_view chunk, bool decode, bool cdata,
                                   bool pending) noexcept {
  MarkupNode* last = LastTextNode();
  // A node that waits with an open reference is not reused, even with no length of its own, or the
  // new chunk would overwrite what waits.
  if (last && last->GetOwnTextLength() == 0 && !last->HasPendingReference())
    return last->StoreTextRecord(chunk, decode, cdata, pending);
  RETURN_IF_ERROR(MakeTextGroup(cdata));
  MarkupNode* node = MarkupNode::Create();
  if (!node) return STATUS_NO_MEMORY;
  if (node->InitText(nullptr, 0, false, false) != STATUS_OK) return STATUS_NO_MEMORY;
  node->SetOrigin(Origin());
  // The record is stored while the node is still outside the tree, so a failure can delete it
  // without touching the group.
  Status status = node->StoreTextRecord(chunk, decode, cdata, pending);
  if (status != STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    return status;
  }
  node->AppendTo(this);
  return STATUS_OK;
}

// Adds to the text already there in spite of its name; earlier records are kept. A memory shortage
// is also recorded on the state, other failures are only returned.
Status MarkupNode::SetText(MarkupDocState* state, const uni_char* text, int32_t length,
                           bool decode_references, bool cdata, bool substitute_wml) noexcept {
  Status status = SetTextChunks(state, text, length, decode_references, cdata, substitute_wml);
  if (status == STATUS_NO_MEMORY && state) state->SetOutOfMemory();
  return status;
}

Status MarkupNode::SetTextChunks(MarkupDocState* state, const uni_char* text, int32_t length,
                                 bool decode_references, bool cdata, bool substitute_wml) noexcept {
  if (!IsText() && Type() != NODE_TYPE_TEXT_GROUP) return STATUS_ERROR;
  std::u16string_view input(text ? text : u"", text && length > 0 ? static_cast<size_t>(length) : 0);

  // A reference the last call left unfinished joins the new text, copied by
  // length: the text may hold a NUL.
  Own<uni_char[]> joined;
  MarkupNode* last = LastTextNode();
  // With "a&am" and then "p;b", the first call stores "a" and a raw "&am"; the second joins "&am"
  // and "p;b" to "&amp;b", removes the waiting node and stores the joined text decoded.
  if (decode_references && last && last->HasPendingReference()) {
    const uni_char* tail = last->GetTextData();
    const size_t tail_length = tail ? static_cast<size_t>(last->GetOwnTextLength()) : 0;
    joined = MakeOwnArray<uni_char>(tail_length + input.size() + 1);
    if (!joined) return STATUS_NO_MEMORY;
    if (tail_length) memcpy(joined.get(), tail, tail_length * sizeof(uni_char));
    if (!input.empty()) memcpy(joined.get() + tail_length, input.data(), input.size() * sizeof(uni_char));
    joined[tail_length + input.size()] = 0;
    // The tail was copied above, because it points into the record that goes now. When the waiting
    // node is this one only its record is dropped, as the caller still holds the node.
    if (last == this) {
      DropTextRecord();
    } else {
      last->Detach();
      MarkupNode::DeleteSubtree(last);
    }
    input = std::u16string_view(joined.get(), tail_length + input.size());
  }

  UniString substituted;
  MarkupEnvironment* environment = state ? state->Environment() : nullptr;
  if (substitute_wml && environment && HoldsVariable(input)) {
    RETURN_IF_ERROR(environment->SubstituteWmlVariables(input, &substituted));
    // The text as written is kept as an attribute, which needs a group: on a plain text node the
    // attribute field is taken by the text record.
    RETURN_IF_ERROR(MakeTextGroup(cdata));
    uni_char* written = static_cast<uni_char*>(CoreAlloc((input.size() + 1) * sizeof(uni_char)));
    if (!written) return STATUS_NO_MEMORY;
    if (!input.empty()) memcpy(written, input.data(), input.size() * sizeof(uni_char));
    written[input.size()] = 0;
    if (SetAttribute(ATTR_PRIVATE_TEXT_AS_WRITTEN, ATTR_STRING, reinterpret_cast<uintptr_t>(written),
                     true, ATTR_GROUP_MARKUP, true, false, false, false, false) < 0) {
      CoreFree(written);
      return STATUS_NO_MEMORY;
    }
    // From here the input points into the substituted string, which therefore has to live until
    // the last chunk is stored.
    input = std::u16string_view(substituted.CStr(), static_cast<size_t>(substituted.Length()));
  }

  if (input.empty()) {
    MarkupNode* target = LastTextNode();
    // An empty text still gives a node without a record an empty one; existing text is left alone.
    if (target && !target->GetTextRecord()) return target->StoreTextRecord(u"", false, cdata, false);
    return STATUS_OK;
  }
  size_t position = 0;
  while (position < input.size()) {
    size_t n = input.size() - position;
    if (n > static_cast<size_t>(TextNodeText::MAX_LENGTH)) n = TextNodeText::MAX_LENGTH;
    bool pending = false;
    if (decode_references) {
      // The cut is looked for in the piece, not the whole input, so a reference that straddles a
      // full record moves whole into the next one. The piece shrinks only to a cut above zero, so
      // every round advances.
      size_t cut = UnfinishedReference(input.substr(position, n));
      if (cut != std::u16string_view::npos) {
        // A reference is never split between two records; one left open at
        // the end waits raw for the next text.
        if (cut > 0) {
          n = cut;
        } else if (position + n == input.size()) {
          pending = true;
        }
      }
    }
    // A waiting reference is stored undecoded, or the next call could not join its raw characters
    // with the rest.
    RETURN_IF_ERROR(AppendTextChunk(input.substr(position, n), decode_references && !pending,
                                    cdata, pending));
    position += n;
  }
  return STATUS_OK;
}

// The node comes back unattached and belongs to the caller; on failure it is deleted here and null
// is returned.
MarkupNode* MarkupNode::CreateTextNode(MarkupDocState* state, const uni_char* text,
                                       int32_t length, bool decode_references, bool cdata,
                                       bool substitute_wml) noexcept {
  MarkupNode* node = MarkupNode::Create();
  if (!node) {
    if (state) state->SetOutOfMemory();
    return nullptr;
  }
  if (node->InitText(nullptr, 0, false, cdata) != STATUS_OK ||
      node->SetText(state, text, length, decode_references, cdata, substitute_wml) != STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    return nullptr;
  }
  return node;
}

int32_t InsertParsedText(MarkupDocState* state, MarkupNode* parent, MarkupNode* previous,
                         CascadeNode* parent_cascade, const uni_char* text, int32_t length, bool decode_references,
                         bool cdata, TextNodeInsert insert, void* inserter) noexcept {
  // Text made while a script is queued is provisional, and joins text that
  // is provisional too, as it would once committed.
  const bool provisional = !state->IsQueueRunning() && state->HasPendingScripts() && !state->IsXmlDocument();
  const bool joins =
      previous && (previous->Type() == NODE_TYPE_TEXT || previous->Type() == NODE_TYPE_TEXT_GROUP) &&
      (previous->Origin() == NODE_ORIGIN_SOURCE ||
       (provisional && previous->Origin() == NODE_ORIGIN_DEFERRED_EVENTS));
  // Both conditions are needed: a token of another kind between two texts clears the flag, so the
  // later text gets a node of its own even when the last child is a text.
  if (state->LastTokenWasText() && joins) {
    if (previous->SetText(state, text, length, decode_references, cdata, false) != STATUS_OK) {
      state->SetOutOfMemory();
      return STATUS_NO_MEMORY.Value();
    }
    return INSERT_NO_CONTENT;
  }
  MarkupNode* node = MarkupNode::CreateTextNode(state, text, length, decode_references, cdata, false);
  if (!node) {
    state->SetOutOfMemory();
    return STATUS_NO_MEMORY.Value();
  }
  const int32_t result = insert(inserter, parent, node, parent_cascade);
  // A refused node may already hang under the parent, so it is detached first, and deleted only
  // when the detaching says it may be. Other results, such as a stop, keep the node in the tree.
  if (result == INSERT_REFUSED_HERE || result == STATUS_NO_MEMORY.Value()) {
    if (node->DetachFromParent(DocumentContext{state->PageView(), state}, nullptr)) MarkupNode::DeleteSubtree(node);
    if (result == STATUS_NO_MEMORY.Value()) state->SetOutOfMemory();
    return result;
  }
  state->SetLastTokenWasText(true);
  return result == INSERT_DONE ? INSERT_NO_CONTENT : result;
}
