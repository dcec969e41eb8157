/*
 * Keeps an output element's current value in the tree, as the element's text, and stores a
 * separate default only while state_ is 1. SetValue saves the content as that default before it
 * first replaces it; Reset reads the default, forgets it and writes it back as content. Both end
 * in ReplaceContent, which swaps the children for at most one text node.
 */
#include "core/forms/output_field_value.h"

#include <new>

#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"

Status OutputFieldValue::Create(MarkupNode*, Own<OutputFieldValue>* out) {
  Own<OutputFieldValue> value(new (std::nothrow) OutputFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(value);
  return STATUS_OK;
}

// Only the default and its flag are copied. The current value lives in an element's children, so
// the clone reads it from the element it is asked about. Null means out of memory.
Own<FieldValue> OutputFieldValue::CloneForElement(MarkupNode*) const {
  Own<OutputFieldValue> copy(new (std::nothrow) OutputFieldValue());
  if (copy == nullptr) return nullptr;
  if (default_text_.Data() != nullptr && copy->default_text_.Set(default_text_.CStr()).IsError()) return nullptr;
  copy->state_ = state_;
  return copy;
}

Status OutputFieldValue::GetText(MarkupNode* element, UniString* out) const {
  const int32_t length = element != nullptr ? element->GetTextLength() : 0;
  if (length <= 0) return out->Set(u"");
  uni_char* buffer = out->ReserveBuffer(length);
  if (buffer == nullptr) return STATUS_NO_MEMORY;
  // The size counts the terminator: a text of 5 units passes 6, and buffer[5] is then set to 0.
  element->GetTextContentInto(buffer, length + 1);
  buffer[length] = 0;
  return STATUS_OK;
}

Status OutputFieldValue::GetDefaultValue(MarkupNode* element, UniString* out) const {
  if (element == nullptr || !element->IsClosed()) return out->Set(u"");
  // While state_ is 0 the content itself is the default, so it is read from the tree.
  if (state_ != 0) return out->Set(default_text_.CStr());
  return GetText(element, out);
}

Status OutputFieldValue::SetDefaultValue(MarkupNode*, const uni_char* text) {
  RETURN_IF_ERROR(default_text_.Set(text != nullptr ? text : u""));
  state_ = 1;
  return STATUS_OK;
}

Status OutputFieldValue::SetValue(MarkupNode* element, const DocumentContext& context, const uni_char* text) {
  // Only the first change saves the content. With content "a", setting "b" and then "c" keeps "a"
  // as the default.
  if (state_ == 0) {
    UniString current;
    RETURN_IF_ERROR(GetText(element, &current));
    RETURN_IF_ERROR(SetDefaultValue(element, current.CStr()));
  }
  return ReplaceContent(element, context, text);
}

Status OutputFieldValue::Reset(MarkupNode* element, const DocumentContext& context) {
  UniString value;
  // Read before state_ is cleared: afterwards GetDefaultValue would return the current content and
  // the reset would change nothing.
  RETURN_IF_ERROR(GetDefaultValue(element, &value));
  state_ = 0;
  default_text_.Free();
  return ReplaceContent(element, context, value.CStr());
}

Status OutputFieldValue::ReplaceContent(MarkupNode* element, const DocumentContext& context, const uni_char* text) {
  MarkupNode* new_text = nullptr;
  if (text != nullptr && text[0] != 0) {
    // Made first: out of memory leaves the old content in place.
    new_text = MarkupNode::CreateTextNode(context.state, text,
                                          static_cast<int32_t>(std::char_traits<char16_t>::length(text)), false,
                                          false, false);
    if (new_text == nullptr) return STATUS_NO_MEMORY;
  }
  while (auto* child = static_cast<MarkupNode*>(element->FirstChild())) {
    child->OnRemovedFromTree(context);
    // The child may already be unlinked by now, so it is detached only while the element is still
    // its parent.
    if (child->Parent() == element) child->Detach();
    // Whoever still refers to the child keeps it alive; it is deleted only when ReleaseReferences
    // returns true.
    if (child->ReleaseReferences(context, false)) MarkupNode::DeleteSubtree(child);
  }
  if (new_text == nullptr) return STATUS_OK;
  return new_text->AppendTo(context, element, true);
}
