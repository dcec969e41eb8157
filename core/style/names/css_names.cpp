/*
 * Turns CSS names into numbers and back through the generated tables. A look-up gives Find the
 * name's length and a comparison for candidate rows, then answers the row's value or its own miss
 * value. The way back indexes a row by position or searches the rows by value.
 */
#include "core/style/names/css_names.h"

#include "core/base/strings/uni_cstring.h"
#include "core/style/names/css_name_tables.h"
#include "core/style/names/css_token_codes.h"

namespace {

// Compares only text.size() units, so "to" would equal "TOP"; the length buckets must supply
// candidates of the same length.
bool EqualsNoCase8(std::u16string_view text, const char* name) noexcept {
  return UniStrNCompareNoCase8(text.data(), name, text.size()) == 0;
}

template <typename Row>
const Row* FindNoCase8(const LengthBucketTable<Row, uint16_t>& table, std::u16string_view name) noexcept {
  return table.Find(name.size(), [&](const char* row) { return EqualsNoCase8(name, row); });
}

const char* NameAt(const LengthBucketTable<CssNameRow, uint16_t>& table, int32_t position) noexcept {
  return position >= 0 && position < table.count ? table.rows[position].name : nullptr;
}

}  // namespace

int32_t CssLookupPropertyName(std::u16string_view name) noexcept {
  const CssNameRow* row = FindNoCase8(kCssPropertyTable, name);
  // A miss is -1 because 0 is a real id, that of CUE.
  return row ? row->value : -1;
}

// The id is not checked and must be 0 to 207.
const char* CssGetPropertyName(int32_t id) noexcept { return kCssPropertyTable.rows[id].name; }

int32_t CssLookupKeyword(std::u16string_view name) noexcept {
  const CssWideNameRow* row = kCssKeywordTable.Find(name.size(), [&](const uni_char* candidate) {
    return UniStrNCompareNoCase(name.data(), candidate, name.size()) == 0;
  });
  return row ? row->value : -1;
}

const uni_char* CssGetKeywordName(int32_t id) noexcept {
  int32_t low = 0;
  int32_t high = kCssKeywordIdCount;
  // Binary search, since the ids have gaps (43 is followed by 47). Id 158, shared by two rows,
  // gives "pre-wrap" and not "-n-pre-wrap".
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    const CssWideNameRow& row = kCssKeywordTable.rows[kCssKeywordRowsById[middle]];
    if (row.value == id) return row.name;
    if (row.value < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

int32_t CssLookupPseudoClass(std::u16string_view name) noexcept {
  const CssNameRow* row = FindNoCase8(kCssPseudoClassTable, name);
  return row ? row->value : 0;
}

// Codes start at 1, so the miss code 0 becomes position -1 and gives null.
const char* CssGetPseudoClassName(int32_t code) noexcept { return NameAt(kCssPseudoClassTable, code - 1); }

bool CssIsPseudoElement(int32_t code) noexcept {
  // The table's values for AFTER, BEFORE, SELECTION, FIRST-LINE and FIRST-LETTER; they follow row
  // positions, so a new name can shift them.
  return code == 4 || code == 10 || code == 22 || code == 23 || code == 29;
}

int32_t CssLookupPageName(std::u16string_view name) noexcept {
  const CssNameRow* row = FindNoCase8(kCssPageClassTable, name);
  return row ? row->value : 0;
}

const char* CssGetPageName(int32_t bits) noexcept {
  for (uint16_t i = 0; i < kCssPageClassTable.count; ++i) {
    // Matches a single class only: combined bits such as 3 give null.
    if (kCssPageClassTable.rows[i].value == bits) return kCssPageClassTable.rows[i].name;
  }
  return nullptr;
}

int32_t MediaTypeFromName(std::u16string_view name, bool case_sensitive) noexcept {
  const CssNameRow* row = kCssMediaTypeTable.Find(name.size(), [&](const char* candidate) {
    if (!case_sensitive) return EqualsNoCase8(name, candidate);
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = candidate[i];
      // The rows are upper case, so each letter is lowered first: "print" matches PRINT, "Print"
      // does not.
      if (name[i] != static_cast<uni_char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) return false;
    }
    return true;
  });
  return row ? row->value : CSS_MEDIA_UNKNOWN;
}

int32_t MediaFeatureFromName(std::u16string_view name) noexcept {
  const CssNameRow* row = FindNoCase8(kCssMediaFeatureTable, name);
  return row ? row->value : CSS_MEDIA_FEATURE_UNKNOWN;
}

int32_t CssFunctionTokenFromName(std::u16string_view name) noexcept {
  const CssWideNameRow* row = kCssFunctionTable.Find(name.size(), [&](const uni_char* candidate) {
    return UniStrNCompareNoCaseAscii(name.data(), candidate, name.size()) == 0;
  });
  return row ? row->value : static_cast<int32_t>(CSS_TOKEN_FUNCTION);
}
