/*
 * Owns the parts of one compound and writes it back as text: namespace prefix, element name, then
 * the conditions in list order. The combinator is not written here.
 */
#include "core/style/selectors/style_compound_selector.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/style/selectors/selector_text.h"
#include "core/style/selectors/style_selector.h"

StyleCompoundSelector::StyleCompoundSelector(int32_t type) noexcept
    : type_(static_cast<uint16_t>(type)) {}

StyleCompoundSelector::~StyleCompoundSelector() {
  conditions_.DeleteAll();
  CoreFree(name_);
}

void StyleCompoundSelector::AddCondition(StyleSelectorCondition* condition) noexcept {
  condition->AppendTo(&conditions_);
}

// The old name is freed first, so the name passed must not be the one already held.
void StyleCompoundSelector::SetName(uni_char* name) noexcept {
  CoreFree(name_);
  name_ = name;
}

Status StyleCompoundSelector::Serialize(TextBuffer* buffer, bool default_namespace) const noexcept {
  const int32_t before = buffer->Length();
  RETURN_IF_ERROR(AppendNamespacePrefix(NamespaceIndex(), default_namespace, false, buffer));
  const bool wrote_namespace = buffer->Length() != before;
  if (type_ == ANY_ELEMENT) {
    // The "*" may be dropped before conditions, giving ".a" for "*.a", but not after a prefix:
    // "*|.a" would not be a selector, so "*|*.a" is written.
    if (!HasConditions() || wrote_namespace) RETURN_IF_ERROR(buffer->AppendChar('*'));
  } else if (type_ == UNKNOWN_ELEMENT) {
    RETURN_IF_ERROR(SerializeCssIdentifier(name_, buffer));
  } else {
    RETURN_IF_ERROR(SerializeCssIdentifier(ElementNameOfType(type_, NamespaceIndex()), buffer));
  }
  for (const StyleSelectorCondition* c = FirstCondition(); c; c = NextCondition(c)) {
    RETURN_IF_ERROR(c->Serialize(buffer));
  }
  return STATUS_OK;
}
