/*
 * Appends pieces of selector text to a caller's buffer: quoted strings, hex escapes, lower-cased
 * names and namespace prefixes; it also looks up the element name behind a type code. The writers
 * stop at the first append that fails and return its status, so text written before the failure
 * stays in the buffer. A null string is written like an empty one.
 */
#include "core/style/selectors/selector_text.h"

#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_names.h"
#include "core/style/selectors/style_compound_selector.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// At least two digits, as the escapes of units below 128 are written.
Status AppendHexEscape(uint32_t unit, TextBuffer* buffer) noexcept {
  static const char kDigits[] = "0123456789abcdef";
  // Digits come out lowest first and are turned round below; n < 2 pads with a zero, so 0x9 gives
  // "\09 ". Eight digits, the backslash and the blank make ten characters at most, which text[11]
  // holds.
  char reversed[8];
  int n = 0;
  do {
    reversed[n++] = kDigits[unit & 0xF];
    unit >>= 4;
  } while (unit != 0 || n < 2);
  char text[11];
  int m = 0;
  text[m++] = '\\';
  while (n > 0) text[m++] = reversed[--n];
  // The blank ends the escape; without it a following "a" would be read as one more hex digit.
  text[m++] = ' ';
  return buffer->AppendNarrow(text, m);
}

}  // namespace

Status AppendCssHexEscape(uint32_t unit, TextBuffer* buffer) noexcept {
  return AppendHexEscape(unit, buffer);
}

Status AppendQuotedSelectorValue(const uni_char* value, TextBuffer* buffer) noexcept {
  RETURN_IF_ERROR(buffer->AppendChar('"'));
  for (const uni_char* p = value ? value : u""; *p; ++p) {
    const uni_char c = *p;
    if (c == '"' || c == '\\') {
      RETURN_IF_ERROR(buffer->AppendChar('\\'));
      RETURN_IF_ERROR(buffer->AppendChar(c));
    } else if (c < 0x20 || c == 0x7F) {
      RETURN_IF_ERROR(AppendHexEscape(c, buffer));
    } else {
      RETURN_IF_ERROR(buffer->AppendChar(c));
    }
  }
  return buffer->AppendChar('"');
}

Status AppendLowerName(const char* name, TextBuffer* buffer) noexcept {
  for (const char* p = name ? name : ""; *p; ++p) {
    const char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p + 32) : *p;
    RETURN_IF_ERROR(buffer->AppendChar(static_cast<uni_char>(c)));
  }
  return STATUS_OK;
}

Status AppendNamespacePrefix(int32_t namespace_index, bool write_any, bool for_attribute,
                             TextBuffer* buffer) noexcept {
  if (namespace_index == StyleCompoundSelector::ANY_NAMESPACE) {
    return write_any ? buffer->AppendNarrow("*|") : STATUS_OK;
  }
  if (namespace_index == StyleCompoundSelector::EMPTY_NAMESPACE ||
      namespace_index == XML_NS_INDEX_NONE) {
    return for_attribute ? STATUS_OK : buffer->AppendChar('|');
  }
  const XmlNsRegistry* registry = XmlNsRegistry::Current();
  const XmlNsEntry* entry = registry ? registry->GetEntry(namespace_index) : nullptr;
  // An index the registry cannot resolve, or one without a prefix, writes nothing and still
  // succeeds.
  if (!entry || !entry->prefix || entry->prefix_length == 0) return STATUS_OK;
  RETURN_IF_ERROR(buffer->Append(entry->prefix, entry->prefix_length));
  return buffer->AppendChar('|');
}

const uni_char* ElementNameOfType(int32_t type, int32_t namespace_index) noexcept {
  if (namespace_index < 0) return GetHtmlTagName(type);
  // A code with no name in its own namespace falls back to the HTML name.
  const uni_char* name = GetTagNameInNamespace(type, namespace_index);
  return name ? name : GetHtmlTagName(type);
}
