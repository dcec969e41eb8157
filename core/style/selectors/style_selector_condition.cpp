/*
 * Creates the single tests of a compound selector from the parser's description and writes them
 * back as text. FromSpec normalises the kind and the attribute code and copies the texts into one
 * owned string, whose layout depends on the kind; AttributeName and AttributeValue are the readers
 * that know this layout. Serialize adds the ":not(" wrapping and leaves the rest to SerializeTest,
 * which sends attribute and nth conditions to writers of their own. The first failing buffer call
 * ends the writing.
 */
#include "core/style/selectors/style_selector_condition.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_names.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/style_parse_target.h"
#include "core/style/selectors/selector_text.h"
#include "core/style/selectors/style_compound_selector.h"
#include "core/style/selectors/style_selector.h"

StyleSelectorCondition::StyleSelectorCondition(int32_t kind, int32_t value, uni_char* string,
                                               int32_t namespace_index) noexcept
    : value_(static_cast<uint32_t>(value)),
      kind_word_(static_cast<uint16_t>(kind)),
      string_(string),
      namespace_(namespace_index) {}

StyleSelectorCondition::StyleSelectorCondition(int32_t kind, uni_char* string,
                                               int32_t namespace_index) noexcept
    : StyleSelectorCondition(kind, UNKNOWN_ATTRIBUTE, string, namespace_index) {}

// Index -2 is below 0, so no registry reference is taken.
StyleSelectorCondition::StyleSelectorCondition(int32_t kind, int32_t value) noexcept
    : StyleSelectorCondition(kind, value, nullptr, -2) {}

// The string must come from the allocator CoreFree serves, as the copies made in FromSpec do.
StyleSelectorCondition::~StyleSelectorCondition() { CoreFree(string_); }

namespace {

// The name, a terminator and the value in one block.
uni_char* CopyNameValuePair(const uni_char* name, const uni_char* value) noexcept {
  if (!name) name = u"";
  if (!value) value = u"";
  const size_t name_length = UniStrLen(name);
  const size_t value_length = UniStrLen(value);
  // Two extra units hold the two terminators: "ab" and "c" take 2 + 1 + 2 = 5 units, with the
  // value starting at index 3.
  auto* pair =
      static_cast<uni_char*>(CoreAlloc((name_length + value_length + 2) * sizeof(uni_char)));
  if (!pair) return nullptr;
  UniStrCopy(pair, name);
  UniStrCopy(pair + name_length + 1, value);
  return pair;
}

}  // namespace

Status StyleSelectorCondition::FromSpec(const StyleConditionSpec& spec,
                                        Own<StyleSelectorCondition>* out) noexcept {
  // Cleared first, so a failure leaves the caller with no condition.
  out->reset();
  // The negation bit is masked off for the comparisons below and put back by Negate once the
  // condition exists.
  int32_t kind = spec.kind & 0x7FFF;
  if (kind == CSS_CONDITION_PAGE) kind = PAGE_PSEUDO_CLASS;
  int32_t value = spec.code;
  uni_char* string = nullptr;
  if (kind <= ATTRIBUTE_SUBSTRING) {
    const bool unknown = value == MARKUP_NO_ATTRIBUTE || value == UNKNOWN_ATTRIBUTE;
    if (unknown) {
      value = UNKNOWN_ATTRIBUTE;
      string = kind == ATTRIBUTE_PRESENT ? UniStrDupOrEmpty(spec.text)
                                         : CopyNameValuePair(spec.text, spec.value);
    } else if (kind != ATTRIBUTE_PRESENT) {
      string = UniStrDupOrEmpty(spec.value);
    }
    // A known attribute tested only for presence needs no string; in every other attribute case a
    // null here means the copy failed.
    if ((unknown || kind != ATTRIBUTE_PRESENT) && !string) return STATUS_NO_MEMORY;
  } else if (spec.text) {
    string = UniStrDup(spec.text);
    if (!string) return STATUS_NO_MEMORY;
  }
  Own<StyleSelectorCondition> condition =
      MakeOwn<StyleSelectorCondition>(kind, value, string, spec.namespace_index);
  if (!condition) {
    // The condition takes over the string only when it is constructed, so a failed allocation
    // leaves it to be freed here.
    CoreFree(string);
    return STATUS_NO_MEMORY;
  }
  if (spec.kind & NEGATED) condition->Negate();
  *out = std::move(condition);
  return STATUS_OK;
}

const uni_char* StyleSelectorCondition::AttributeName() const noexcept {
  return IsAttribute() && Value() == UNKNOWN_ATTRIBUTE ? string_ : nullptr;
}

const uni_char* StyleSelectorCondition::AttributeValue() const noexcept {
  if (!IsAttribute() || Kind() == ATTRIBUTE_PRESENT) return nullptr;
  if (!string_) return u"";
  // Skips the name and its terminator: with "ab", 2 + 1 leads to index 3.
  if (Value() == UNKNOWN_ATTRIBUTE) return string_ + UniStrLen(string_) + 1;
  return string_;
}

Status StyleSelectorCondition::Serialize(TextBuffer* buffer) const noexcept {
  if (!IsNegated()) return SerializeTest(buffer);
  RETURN_IF_ERROR(buffer->AppendNarrow(":not("));
  RETURN_IF_ERROR(SerializeTest(buffer));
  return buffer->AppendChar(')');
}

Status StyleSelectorCondition::SerializeTest(TextBuffer* buffer) const noexcept {
  const int32_t kind = Kind();
  if (IsAttribute()) return SerializeAttribute(buffer);
  if (IsNth()) return SerializeNth(buffer);
  switch (kind) {
    case PAGE_PSEUDO_CLASS:
      RETURN_IF_ERROR(buffer->AppendChar(':'));
      return AppendLowerName(CssGetPageName(Value()), buffer);
    case PSEUDO_CLASS:
      RETURN_IF_ERROR(buffer->AppendNarrow(CssIsPseudoElement(Value()) ? "::" : ":"));
      RETURN_IF_ERROR(AppendLowerName(CssGetPseudoClassName(Value()), buffer));
      if (Value() != PSEUDO_LANG) return STATUS_OK;
      RETURN_IF_ERROR(buffer->AppendChar('('));
      RETURN_IF_ERROR(SerializeCssIdentifier(string_, buffer));
      return buffer->AppendChar(')');
    case CLASS:
      RETURN_IF_ERROR(buffer->AppendChar('.'));
      return SerializeCssIdentifier(string_, buffer);
    case ID:
      RETURN_IF_ERROR(buffer->AppendChar('#'));
      return SerializeCssIdentifier(string_, buffer);
    case ELEMENT_TYPE:
      RETURN_IF_ERROR(AppendNamespacePrefix(NamespaceIndex(), false, false, buffer));
      if (Value() == StyleCompoundSelector::ANY_ELEMENT) return buffer->AppendChar('*');
      if (Value() == StyleCompoundSelector::UNKNOWN_ELEMENT)
        return SerializeCssIdentifier(string_, buffer);
      return SerializeCssIdentifier(ElementNameOfType(Value(), NamespaceIndex()), buffer);
    default:
      return STATUS_OK;
  }
}

Status StyleSelectorCondition::SerializeAttribute(TextBuffer* buffer) const noexcept {
  // Indexed by kind, so the order follows ATTRIBUTE_EQUALS to ATTRIBUTE_SUBSTRING; the empty entry
  // is ATTRIBUTE_PRESENT, which writes no operator.
  static const char* const kOperators[] = {"=", "~=", "", "|=", "^=", "$=", "*="};
  RETURN_IF_ERROR(buffer->AppendChar('['));
  RETURN_IF_ERROR(AppendNamespacePrefix(NamespaceIndex(), true, true, buffer));
  const uni_char* name = Value() == UNKNOWN_ATTRIBUTE ? string_ : GetHtmlAttributeName(Value());
  RETURN_IF_ERROR(SerializeCssIdentifier(name, buffer));
  if (Kind() != ATTRIBUTE_PRESENT) {
    RETURN_IF_ERROR(buffer->AppendNarrow(kOperators[Kind()]));
    RETURN_IF_ERROR(AppendQuotedSelectorValue(AttributeValue(), buffer));
  }
  return buffer->AppendChar(']');
}

Status StyleSelectorCondition::SerializeNth(TextBuffer* buffer) const noexcept {
  static const char* const kNames[] = {":nth-child(", ":nth-of-type(", ":nth-last-child(",
                                       ":nth-last-of-type("};
  // The names follow the order of the kinds from NTH_CHILD on.
  RETURN_IF_ERROR(buffer->AppendNarrow(kNames[Kind() - NTH_CHILD]));
  const int32_t a = NthA();
  const int32_t b = NthB();
  auto append_number = [buffer](int32_t number) -> Status {
    if (number < 0) RETURN_IF_ERROR(buffer->AppendChar('-'));
    // Both parts come from signed 16-bit fields, so negating -32768 still fits the 32-bit number.
    return buffer->AppendUnsigned(static_cast<uint32_t>(number < 0 ? -number : number));
  };
  // A step of 1 or -1 is written without its digit: a = -1, b = 3 gives "-n+3".
  if (a == -1) {
    RETURN_IF_ERROR(buffer->AppendNarrow("-n"));
  } else if (a == 1) {
    RETURN_IF_ERROR(buffer->AppendChar('n'));
  } else if (a != 0) {
    RETURN_IF_ERROR(append_number(a));
    RETURN_IF_ERROR(buffer->AppendChar('n'));
  }
  // The offset is left out only beside a step: 2 and 0 give "2n", 0 and 0 give "0". A negative
  // offset brings its own sign, so 2 and -1 give "2n-1".
  if (b != 0 || a == 0) {
    if (a != 0 && b > 0) RETURN_IF_ERROR(buffer->AppendChar('+'));
    RETURN_IF_ERROR(append_number(b));
  }
  return buffer->AppendChar(')');
}
