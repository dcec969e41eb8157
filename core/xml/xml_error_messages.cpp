/*
 * Maps XML parse error codes to constant message texts and specification references. The lookups
 * share one linear table search, which falls back to a default row, so an unknown code still
 * yields a message and a base address.
 */
#include "core/xml/xml_error_messages.h"

#include "core/base/strings/uni_cstring.h"

namespace {

struct ErrorRow {
  int32_t code;
  const uni_char* message;
  const uni_char* anchor;
  XmlErrorBase base;
};

constexpr ErrorRow ERROR_ROWS[] = {
#include "core/xml/generated/xml_error_rows.inc"
    {XML_ERROR_EXPANSION_LIMIT, u"entity expansion exceeds the parser's limit", u"", XML_ERROR_BASE_X},
    {XML_ERROR_TOO_DEEP, u"nesting exceeds the parser's depth limit", u"", XML_ERROR_BASE_X},
    {XML_ERROR_TOO_LONG, u"name, tag or literal exceeds the parser's length limit", u"", XML_ERROR_BASE_X},
};

constexpr ErrorRow DEFAULT_ROW = {-1, u"validity error", u"", XML_ERROR_BASE_X};

// The first row with the code wins, so the included rows take precedence over the three listed
// after them.
const ErrorRow& RowOf(int32_t code) {
  for (const ErrorRow& row : ERROR_ROWS) {
    if (row.code == code) return row;
  }
  return DEFAULT_ROW;
}

}  // namespace

const uni_char* XmlErrorBaseAddress(XmlErrorBase base) noexcept {
  switch (base) {
    case XML_ERROR_BASE_S:
      return u"http://www.w3.org/TR/xml-stylesheet/";
    case XML_ERROR_BASE_N:
      return u"http://www.w3.org/TR/xml-names11/";
    case XML_ERROR_BASE_V:
      return u"http://www.w3.org/TR/xml11/";
    case XML_ERROR_BASE_X:
      // Leaves the switch for the common return below, which also answers values outside the
      // enumeration.
      break;
  }
  return u"http://www.w3.org/TR/xml/";
}

const uni_char* XmlErrorMessage(int32_t code) noexcept { return RowOf(code).message; }

int32_t XmlGetErrorText(int32_t code, const uni_char** message, const uni_char** base,
                        const uni_char** anchor) noexcept {
  const ErrorRow& row = RowOf(code);
  *message = row.message;
  *base = XmlErrorBaseAddress(row.base);
  *anchor = row.anchor[0] ? row.anchor : nullptr;
  // The length leaves out the terminator: "validity error" gives 14. The strings are constants of
  // the table, so the caller does not free them.
  return static_cast<int32_t>(UniStrLen(row.message));
}
