// A stand-in for the style code's list-style keywords and marker texts:
// decimal, lower-roman and upper-alpha, and a few keywords by name.
#pragma once

#include <string>
#include <string_view>

#include "core/doctree/layout/css_counters.h"

namespace doctree_test {

// Looks list-style keywords up in a fixed list of names and builds a marker text from a number and
// a style, cut to the buffer it is given. A name outside the list answers 0. A style that has no
// rule for the number falls back to decimal digits, and formatted counts the calls whatever their
// style.
class CounterStyleDouble final : public CounterStyleHost {
 public:
  static constexpr int32_t LOWER_ROMAN = 353;
  static constexpr int32_t UPPER_ALPHA = 356;
  static constexpr int32_t DISC = 96;
  static constexpr int32_t BOLD = 70;  // a keyword that is no list style

  int32_t LookupKeyword(std::u16string_view name) override {
    if (name == u"decimal") return COUNTER_STYLE_DECIMAL;
    if (name == u"lower-roman") return LOWER_ROMAN;
    if (name == u"upper-alpha") return UPPER_ALPHA;
    if (name == u"disc") return DISC;
    if (name == u"bold") return BOLD;
    return 0;
  }
  int32_t FormatMarker(int32_t number, int32_t style, uni_char* out, int32_t capacity) override {
    ++formatted;
    std::u16string text;
    // Tens and ones are joined from two tables, so 29 gives "xx" + "ix". The bound of 40 keeps
    // number / 10 within the four entries of tens; 0, 40 or a negative number is written in
    // decimal.
    if (style == LOWER_ROMAN && number > 0 && number < 40) {
      static const char16_t* const tens[] = {u"", u"x", u"xx", u"xxx"};
      static const char16_t* const ones[] = {u"",  u"i",  u"ii",  u"iii",  u"iv",
                                             u"v", u"vi", u"vii", u"viii", u"ix"};
      text = std::u16string(tens[number / 10]) + ones[number % 10];
    } else if (style == UPPER_ALPHA && number > 0 && number <= 26) {
      // 1 gives A and 26 gives Z; 27 falls through to the digits "27".
      text = std::u16string(1, char16_t(u'A' + number - 1));
    } else if (style == DISC) {
      text = u"\u2022";
    } else {
      for (char c : std::to_string(number)) text += char16_t(c);
    }
    // A text longer than the buffer is cut without an error. No terminator is written, so the
    // caller must go by the length answered.
    const int32_t length = std::min<int32_t>(int32_t(text.size()), capacity);
    for (int32_t i = 0; i < length; ++i) out[i] = text[size_t(i)];
    return length;
  }

  int32_t formatted = 0;
};

}  // namespace doctree_test
