#include "core/base/format/number_text.h"

#include <limits>

#include "core/base/format/dtoa_digits.h"
#include "core/base/strings/uni_cstring.h"

namespace {

uni_char Lower(uni_char c) { return c >= 'A' && c <= 'Z' ? static_cast<uni_char>(c + 32) : c; }

// Whether the n characters at text are the letters of word, in any case.
bool MatchesNoCase(const uni_char* text, int available, const char* word, int n) {
  if (available < n) return false;
  for (int i = 0; i < n; ++i) {
    if (Lower(text[i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

double ParseNumberText(const uni_char* text, const uni_char** end, int limit) noexcept {
  if (!text) {
    if (end) *end = text;
    return 0;
  }
  int length = 0;
  if (limit < 0) {
    while (text[length]) ++length;
  } else {
    while (length < limit && text[length]) ++length;
  }
  int i = 0;
  while (i < length && UniIsWhiteSpace(text[i])) ++i;
  const int start = i;
  bool negative = false;
  int after_sign = i;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++after_sign;
  }
  const uni_char* rest = text + after_sign;
  int available = length - after_sign;
  if (MatchesNoCase(rest, available, "inf", 3)) {
    int read = MatchesNoCase(rest + 3, available - 3, "inity", 5) ? 8 : 3;
    if (end) *end = rest + read;
    double infinity = std::numeric_limits<double>::infinity();
    return negative ? -infinity : infinity;
  }
  if (MatchesNoCase(rest, available, "nan", 3)) {
    if (end) *end = rest + 3;
    return std::numeric_limits<double>::quiet_NaN();
  }
  int consumed = 0;
  double value = DtoaStrtod(text + start, length - start, &consumed);
  if (end) *end = text + start + consumed;
  return value;
}
