// The generated CSS name tables (css_name_tables.cpp) as the look-ups of
// css_names.cpp read them; nothing else reads them directly.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/doctree/names/length_buckets.h"

struct CssNameRow {
  const char* name;
  int16_t value;
};

struct CssWideNameRow {
  const uni_char* name;
  int16_t value;
};

// Upper-case names; a property's value is its position, a pseudo-class's its
// position + 1, a media feature's its position, a page class's and a media
// type's their bits.
extern const LengthBucketTable<CssNameRow, uint16_t> kCssPropertyTable;
extern const LengthBucketTable<CssNameRow, uint16_t> kCssPseudoClassTable;
extern const LengthBucketTable<CssNameRow, uint16_t> kCssPageClassTable;
extern const LengthBucketTable<CssNameRow, uint16_t> kCssMediaTypeTable;
extern const LengthBucketTable<CssNameRow, uint16_t> kCssMediaFeatureTable;
// Keywords with their ids; function names with their token codes.
extern const LengthBucketTable<CssWideNameRow, uint16_t> kCssKeywordTable;
extern const LengthBucketTable<CssWideNameRow, uint16_t> kCssFunctionTable;
// Keyword row positions in the order of their ids, one per id.
extern const uint16_t kCssKeywordRowsById[];
extern const int32_t kCssKeywordIdCount;
