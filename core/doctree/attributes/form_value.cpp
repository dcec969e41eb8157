// Forms' records on elements and the placeholder substitution that
// repetition templates run over a new block's attribute values.
#include "core/doctree/attributes/form_value.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/document_text.h"

ScriptEnvironmentView::~ScriptEnvironmentView() = default;

namespace {

// Leads a value that must be rewritten even when the placeholder does not occur in it; the marker
// itself is dropped from the result.
constexpr uni_char kTemplateMarker = 0xFEFF;

// The text with every occurrence of old replaced; false when out of memory.
bool Replaced(std::u16string_view text, std::u16string_view old_text, std::u16string_view new_text,
              UniString* out) {
  // The pieces below are appended, so the result has to start out empty.
  if (out->Set(u"", 0) != STATUS_OK) return false;
  size_t at = 0;
  while (true) {
    // An empty old text would match at every position without moving on and loop forever, so it
    // counts as not found. Replacing "[x]" by "7" in "a[x]b[x]" finds 1 and 5, continues at 4 and
    // 8, and gives "a7b7". Inserted text is not searched again.
    size_t found = old_text.empty() ? std::u16string_view::npos : text.find(old_text, at);
    size_t end = found == std::u16string_view::npos ? text.size() : found;
    if (out->Append(text.data() + at, static_cast<int>(end - at)) != STATUS_OK) return false;
    if (found == std::u16string_view::npos) return true;
    if (out->Append(new_text.data(), static_cast<int>(new_text.size())) != STATUS_OK) return false;
    at = found + old_text.size();
  }
}

// The stored value of the new text for the slot's kind: a string as it
// stands (a kept name keeps its name), any other kind parsed again.
Status MakeValue(MarkupNode* element, MarkupDocState* state, const AttrEntry& entry,
                 const UniString& text, uintptr_t* value, uint32_t* kind, bool* owns,
                 bool* handler) {
  const int32_t length = text.Length();
  if (entry.Kind() == ATTR_STRING) {
    *kind = ATTR_STRING;
    *owns = true;
    // The value block of an unknown attribute carries the name along with the text, so the new
    // block is built from the old name.
    if (entry.Code() == MARKUP_UNKNOWN_ATTRIBUTE) {
      const uni_char* name = NamedTextBlock::Name(entry.value);
      *value =
          NamedTextBlock::Create(name, static_cast<int32_t>(UniStrLen(name)), text.CStr(), length);
    } else {
      auto* copy =
          static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
      if (copy) {
        memcpy(copy, text.CStr(), (static_cast<size_t>(length) + 1) * sizeof(uni_char));
        *value = reinterpret_cast<uintptr_t>(copy);
      }
    }
    // The caller must pass *value as 0: a failed copy leaves it untouched, and that 0 is what
    // reports the lack of memory.
    return *value ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // Decoding works in place, so it runs on a private copy and leaves the caller's text alone.
  auto* decoded =
      static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(length) + 1) * sizeof(uni_char)));
  if (!decoded) return STATUS_NO_MEMORY;
  memcpy(decoded, text.CStr(), (static_cast<size_t>(length) + 1) * sizeof(uni_char));
  const int32_t decoded_length = DecodeCharacterReferences(decoded, length);
  decoded[decoded_length] = 0;
  TokenAttribute token;
  token.code = entry.Code();
  token.namespace_index = entry.Namespace();
  token.value = decoded;
  token.value_length = decoded_length;
  Status status = element->ParseAttributeValue(state, &token, true, value, kind, owns, handler,
                                               nullptr, nullptr);
  // The buffer is freed here only while the token still points to it; if parsing changed the
  // pointer, it is left alone.
  if (token.value == decoded) CoreFree(decoded);
  return status;
}

}  // namespace

// The type is checked before the downcast, so an absent object or one of another type gives null.
FieldValueAccess* MarkupNode::GetFieldValue() const noexcept {
  auto* object = reinterpret_cast<AttrValueObject*>(
      GetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT, 0, ATTR_GROUP_MARKUP, true));
  return object && object->IsType(ATTR_VALUE_TYPE_FIELD_VALUE)
             ? static_cast<FieldValueAccess*>(object)
             : nullptr;
}

// An absent serial reads as the default 0, so 0 is reported as -1, the same as having none.
int32_t MarkupNode::GetRepetitionSerial() const noexcept {
  auto serial = static_cast<int32_t>(static_cast<intptr_t>(
      GetAttribute(ATTR_FORM_PRIVATE_SERIAL, ATTR_NUMBER, 0, ATTR_GROUP_FORM_STATE, true)));
  return serial == 0 ? -1 : serial;
}

int32_t MarkupNode::GetRepetitionTemplate() const noexcept {
  return static_cast<int32_t>(static_cast<intptr_t>(GetAttribute(
      ATTR_FORM_PRIVATE_TEMPLATE_COUNTER, ATTR_NUMBER, 0, ATTR_GROUP_FORM_STATE, true)));
}

// Widening through intptr_t keeps the sign, so a counter of -1 comes back as -1 from
// GetRepetitionTemplate. A negative slot index means that storing failed.
Status MarkupNode::SetRepetitionTemplate(int32_t counter) noexcept {
  int32_t slot = SetAttribute(ATTR_FORM_PRIVATE_TEMPLATE_COUNTER, ATTR_NUMBER,
                              static_cast<uintptr_t>(static_cast<intptr_t>(counter)), false,
                              ATTR_GROUP_FORM_STATE, true, false, false, false, false);
  return slot < 0 ? STATUS_NO_MEMORY : STATUS_OK;
}

// Copies the current state, not the type: unless both objects are field values nothing happens and
// the result is still STATUS_OK. The source alone decides whether an on/off state or a text is
// carried over.
Status TakeCurrentFieldValue(const AttrValueObject& source, AttrValueObject* copy) noexcept {
  if (!source.IsType(ATTR_VALUE_TYPE_FIELD_VALUE) || !copy->IsType(ATTR_VALUE_TYPE_FIELD_VALUE))
    return STATUS_OK;
  const auto& from = static_cast<const FieldValueAccess&>(source);
  auto* to = static_cast<FieldValueAccess*>(copy);
  if (from.HoldsOnOffState()) {
    to->SetOn(from.IsOn());
    return STATUS_OK;
  }
  UniString text;
  RETURN_IF_ERROR(from.GetCurrentText(&text));
  return to->SetCurrentText(std::u16string_view(text.CStr(), static_cast<size_t>(text.Length())));
}

Status MarkupNode::ReplaceInAttributeValues(MarkupDocState* state, ScriptEnvironmentView* script,
                                            std::u16string_view old_text,
                                            std::u16string_view new_text) noexcept {
  // Records an out-of-memory status on the document state, if there is one, and passes every
  // status through unchanged, so it can wrap any call.
  auto fail = [state](Status status) {
    if (status == STATUS_NO_MEMORY && state) state->SetOutOfMemory();
    return status;
  };
  if (!IsElement()) return STATUS_OK;
  for (int32_t i = 0; i < SlotCount(); ++i) {
    // The entry is copied because the slot is overwritten below, while the code is still needed
    // for the notifications after that.
    const AttrEntry entry = Slots()[i];
    const uint32_t kind = entry.Kind();
    if (entry.Code() == 0 || entry.IsSpecial() || !entry.value ||
        (kind != ATTR_STRING && kind != ATTR_NUMBER_TEXT && kind != ATTR_URL_TEXT &&
         kind != ATTR_VALUE_OBJECT))
      continue;
    // Declared outside the branch because the text of an object value points into this buffer
    // until the replacement is done.
    TextBuffer written;
    const uni_char* text = nullptr;
    if (kind == ATTR_VALUE_OBJECT) {
      RETURN_IF_ERROR(
          fail(reinterpret_cast<const AttrValueObject*>(entry.value)->AppendText(&written)));
      text = written.CStr();
    } else {
      text = GetAttributeAsStringAt(i, entry.Code(), false, nullptr);
    }
    if (!text) continue;
    std::u16string_view old_value(text, UniStrLen(text));
    // A marked value goes on even without a match, since its marker has to go: marker plus "ab" is
    // stored as "ab". An unmarked value without the placeholder is left as it is, which avoids a
    // needless script check and change notification.
    const bool marked = !old_value.empty() && old_value.front() == kTemplateMarker;
    if (!marked && (old_text.empty() || old_value.find(old_text) == std::u16string_view::npos))
      continue;
    UniString changed;
    if (!Replaced(marked ? old_value.substr(1) : old_value, old_text, new_text, &changed))
      return fail(STATUS_NO_MEMORY);
    const int32_t namespace_index = entry.Namespace();
    if (script) {
      // The script is asked before anything is built or stored. A refusal skips just this
      // attribute, while running out of memory ends the whole walk.
      Status allowed = script->AllowAttributeChange(this, entry.Code(), namespace_index);
      if (allowed == STATUS_NO_MEMORY) return fail(allowed);
      if (allowed != STATUS_OK) continue;
    }
    uintptr_t value = 0;
    uint32_t new_kind = 0;
    bool owns = false;
    bool handler = false;
    RETURN_IF_ERROR(
        fail(MakeValue(this, state, entry, changed, &value, &new_kind, &owns, &handler)));
    // Kind 0 means that parsing produced nothing to store, so the slot keeps its old value.
    if (new_kind == 0) continue;
    // The id and specified flags carry over from the old entry, while ownership and the handler
    // flag come from the new value.
    SetAttributeAt(i, entry.Code(), new_kind, value, namespace_index, owns, false, entry.IsId(),
                   entry.IsSpecified(), handler);
    DocumentContext context;
    context.state = state;
    context.script = script;
    // Both notifications follow the store, so they find the new value in place; the element reacts
    // first, then the script. A failure here returns with this attribute already changed.
    RETURN_IF_ERROR(fail(OnAttributeChanged(context, entry.Code(), namespace_index, false)));
    if (script)
      RETURN_IF_ERROR(fail(script->AttributeChanged(this, entry.Code(), namespace_index)));
  }
  return STATUS_OK;
}

// Covers this node and its descendants in document order; nodes that are not elements pass through
// without effect. The first failure stops the walk, and nodes handled before it keep their new
// values.
Status MarkupNode::SubstituteInSubtree(MarkupDocState* state, ScriptEnvironmentView* script,
                                       std::u16string_view placeholder,
                                       std::u16string_view replacement) noexcept {
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end; walk = walk->Next())
    RETURN_IF_ERROR(static_cast<MarkupNode*>(walk)->ReplaceInAttributeValues(
        state, script, placeholder, replacement));
  return STATUS_OK;
}
