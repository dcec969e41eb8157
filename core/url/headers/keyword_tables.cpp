// The four keyword tables of name-value lists. Rows after the empty row 0
// are sorted by name without regard to case, as the binary search needs.
#include "core/url/headers/name_value_list.h"

namespace {

// The id is the number stored in the row, not the row's position, so name order and numbering may
// differ: "Default-Style" has 22 between "Date" with 16 and "ETag" with 17. A new name goes in at
// its sorted place; a row out of order can make the binary search miss names.
constexpr NameValueKeyword kHeaderNameRows[] = {
    {"", 0},
    {"Accept-Ranges", 1},
    {"Age", 2},
    {"Authentication-Info", 3},
    {"Boundary", 4},
    {"Cache-Control", 5},
    {"Connection", 6},
    {"Content-Disposition", 7},
    {"Content-Encoding", 8},
    {"Content-Id", 9},
    {"Content-Language", 10},
    {"Content-Length", 11},
    {"Content-Location", 12},
    {"Content-Range", 13},
    {"Content-Transfer-Encoding", 14},
    {"Content-Type", 15},
    {"Date", 16},
    {"Default-Style", 22},
    {"ETag", 17},
    {"Expires", 18},
    {"Keep-Alive", 19},
    {"Last-Modified", 20},
    {"Link", 21},
    {"Location", 23},
    {"Powered-By", 25},
    {"Pragma", 24},
    {"Proxy-Authenticate", 26},
    {"Proxy-Authentication-Info", 27},
    {"Proxy-Connection", 28},
    {"Refresh", 29},
    {"Server", 30},
    {"Set-Cookie", 31},
    {"Set-Cookie2", 32},
    {"Trailer", 33},
    {"Transfer-Encoding", 34},
    {"Version", 35},
    {"WWW-Authenticate", 36},
    {"X-Powered-By", 39},
};

// Two spellings may share an id: "gzip" and "x-gzip" are both 16, "deflate" and "x-deflate" both
// 10, so a match by id treats them as one word.
constexpr NameValueKeyword kParameterWordRows[] = {
    {"", 0},
    {"access-type", 1},
    {"attachment", 2},
    {"base64", 3},
    {"boundary", 4},
    {"bytes", 5},
    {"charset", 6},
    {"chunked", 7},
    {"close", 8},
    {"deflate", 10},
    {"delsp", 11},
    {"directory", 12},
    {"filename", 13},
    {"format", 14},
    {"fwd", 15},
    {"gzip", 16},
    {"identity", 17},
    {"inline", 18},
    {"Keep-Alive", 19},
    {"max", 20},
    {"max-age", 21},
    {"must-revalidate", 22},
    {"name", 27},
    {"no-cache", 23},
    {"no-store", 24},
    {"none", 25},
    {"private", 26},
    {"site", 28},
    {"start", 29},
    {"url", 30},
    {"x-deflate", 10},
    {"x-gzip", 16},
};

// A name that begins another one comes first, because NameCompareNoCase ranks the shorter lower:
// "auth" before "auth-int", "nonce" before "nonce-count".
constexpr NameValueKeyword kAuthenticationWordRows[] = {
    {"", 0},
    {"algorithm", 20},
    {"auth", 22},
    {"auth-int", 21},
    {"Basic", 8},
    {"cnonce", 23},
    {"Digest", 16},
    {"domain", 24},
    {"nc", 25},
    {"nextnonce", 26},
    {"nonce", 27},
    {"nonce-count", 28},
    {"opaque", 30},
    {"qop", 29},
    {"realm", 18},
    {"rspauth", 31},
    {"stale", 19},
};

// An id has meaning only together with its table: "Expires" is 5 here and 18 among the header
// names.
constexpr NameValueKeyword kCookieAttributeRows[] = {
    {"", 0},
    {"Comment", 1},
    {"CommentURL", 2},
    {"Discard", 3},
    {"Domain", 4},
    {"Expires", 5},
    {"Max-Age", 6},
    {"Path", 7},
    {"Port", 8},
    {"Secure", 9},
    {"Version", 10},
};

// With a single row, KeywordIdOf skips the search and answers this row's id, 0.
constexpr NameValueKeyword kNoRows[] = {{"", 0}};

template <size_t N>
constexpr int32_t CountOf(const NameValueKeyword (&)[N]) {
  return static_cast<int32_t>(N);
}

}  // namespace

// Each branch sets the count together with the rows, and the count includes row 0. The rows have
// static storage, so a list keeps the bare pointer and frees nothing.
const NameValueKeyword* KeywordTableRows(int index, int32_t* count) noexcept {
  switch (index) {
    case NV_TABLE_HEADER_NAMES:
      *count = CountOf(kHeaderNameRows);
      return kHeaderNameRows;
    case NV_TABLE_PARAMETER_WORDS:
      *count = CountOf(kParameterWordRows);
      return kParameterWordRows;
    case NV_TABLE_AUTHENTICATION_WORDS:
      *count = CountOf(kAuthenticationWordRows);
      return kAuthenticationWordRows;
    case NV_TABLE_COOKIE_ATTRIBUTES:
      *count = CountOf(kCookieAttributeRows);
      return kCookieAttributeRows;
    default:
      *count = CountOf(kNoRows);
      return kNoRows;
  }
}
