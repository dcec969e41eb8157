// CssParseColor over arbitrary text, read as Latin-1 or as UTF-16 as the
// first byte picks: a colour is found exactly when a reference reader of the
// accepted forms (written here apart from the tokenizer, for ASCII texts
// without comments or escapes) finds one, with the same channels and alpha;
// a text that gives none leaves the colour untouched.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/base/format/rounding.h"
#include "core/doctree/names/colors.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_color.h"
#include "core/style/values/css_hsl_to_rgb.h"
#include "fuzz/fuzz_support.h"

namespace {

// Vertical tab and form feed count as space here along with tab, line feed and carriage return:
// codes 9 to 13.
bool IsSpace(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameUnit(char16_t c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '-'; }
bool IsHex(char16_t c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Callers check IsHex first. Setting bit 0x20 turns 'F' into 'f', so both give 15.
int HexValue(char16_t c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// The fraction is cut off, not rounded, so percentages and alpha go through RoundHalfUp before
// they come here.
int32_t ClampByte(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v); }

enum Type { INTEGER, NUMBER, PERCENTAGE };

struct Component {
  Type type;
  double value;  // signed; an integer saturated, a number in single precision
};

// A forward-only cursor over one text. It holds a reference, so the string must outlive the
// reader.
class Reader {
 public:
  explicit Reader(const std::u16string& text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }
  bool AtEnd() const { return at_ == text_.size(); }
  // Peek gives 0 at the end as well, so AtEnd keeps Take(0) from stepping past the text.
  bool Take(char16_t c) {
    if (Peek() != c || AtEnd()) return false;
    ++at_;
    return true;
  }
  // The 0 given at the end is no digit, letter or name unit, which is what stops the reading loops
  // without a bounds check of their own.
  char16_t Peek() const { return at_ < text_.size() ? text_[at_] : 0; }

  // [+-]? (digits | digits? "." digits) "%"?, not followed by a name unit.
  std::optional<Component> ReadComponent() {
    double sign = 1;
    if (Peek() == '-' || Peek() == '+') {
      sign = Peek() == '-' ? -1 : 1;
      ++at_;
    }
    std::string digits;
    while (IsDigit(Peek())) digits += static_cast<char>(text_[at_++]);
    bool fraction = false;
    // A point belongs to the number only with a digit behind it. "1." therefore reads as the
    // integer 1 and leaves the point, which ReadArguments then refuses.
    if (Peek() == '.' && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1])) {
      fraction = true;
      digits += static_cast<char>(text_[at_++]);
      while (IsDigit(Peek())) digits += static_cast<char>(text_[at_++]);
    }
    if (digits.empty()) return std::nullopt;
    // The tokenizer reads at most 31 units of a number.
    if (digits.size() > 31) digits.resize(31);
    Component c{fraction ? NUMBER : INTEGER, 0};
    // A percentage loses the difference between whole and fractional digits: "50%" and "50.0%" are
    // the same component. A '-' after the digits is left unread and makes ReadArguments fail.
    if (Peek() == '%') {
      ++at_;
      c.type = PERCENTAGE;
    } else if (IsNameUnit(Peek()) && Peek() != '-') {
      return std::nullopt;  // a dimension
    }
    // Integers stop at 2147483647, so 99999999999 and 2147483647 read alike. Numbers and
    // percentages are narrowed to float instead, to have the same precision as the values compared
    // with.
    if (c.type == INTEGER) {
      const double whole = std::strtod(digits.c_str(), nullptr);
      c.value = whole > 2147483647.0 ? 2147483647.0 : whole;
    } else {
      c.value = static_cast<float>(std::strtod(digits.c_str(), nullptr));
    }
    // The sign comes last, so saturation is symmetric: the lowest integer is -2147483647.
    c.value *= sign;
    return c;
  }

  // Components separated by commas up to ")" or the end of the text.
  bool ReadArguments(Component* out, int* count) {
    *count = 0;
    for (;;) {
      SkipSpace();
      // Tested before the next component is read, so a comma after the fourth one fails and the
      // caller's array of four is never overrun.
      if (*count == 4) return false;
      std::optional<Component> c = ReadComponent();
      if (!c) return false;
      out[(*count)++] = *c;
      SkipSpace();
      // The end of the text closes the function as ")" does: "rgb(1,2,3" is a colour.
      if (AtEnd()) return true;
      if (Peek() == ')') {
        ++at_;
        return true;
      }
      if (Peek() != ',') return false;
      ++at_;
    }
  }

  std::u16string Word() {
    const size_t from = at_;
    while (IsNameUnit(Peek())) ++at_;
    return text_.substr(from, at_ - from);
  }

 private:
  const std::u16string& text_;
  size_t at_ = 0;
};

// b must be lower-case letters only. Only a letter becomes a lower-case letter when bit 0x20 is
// set, so no other unit can match by accident.
bool NoCaseEquals(const std::u16string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if ((a[i] | 0x20) != b[i]) return false;
  }
  return i == a.size() && !b[i];
}

// The colour of an ASCII text without comments or escapes, or none.
std::optional<uint32_t> Reference(const std::u16string& text) {
  Reader r(text);
  r.SkipSpace();
  uint32_t rgb = 0;
  int32_t alpha = 255;
  if (IsLetter(r.Peek())) {
    const std::u16string word = r.Word();
    // The parenthesis must touch the word. In "rgb (1,2,3)" the word goes to the keyword branch
    // instead.
    if (r.Peek() == '(') {
      const bool rgb_form = NoCaseEquals(word, "rgb") || NoCaseEquals(word, "rgba");
      const bool hsl_form = NoCaseEquals(word, "hsl");
      const bool hsla_form = NoCaseEquals(word, "hsla");
      if (!rgb_form && !hsl_form && !hsla_form) return std::nullopt;
      Component c[4];
      int count = 0;
      r.Take('(');
      if (!r.ReadArguments(c, &count)) return std::nullopt;
      if (rgb_form) {
        if (count < 3) return std::nullopt;
        const Type type = c[0].type;
        // The first channel sets the type for all three: integers or percentages, never mixed, and
        // never fractions such as 1.5.
        if (type == NUMBER || c[1].type != type || c[2].type != type) return std::nullopt;
        int32_t channel[3];
        for (int i = 0; i < 3; ++i) {
          double v = c[i].value;
          // Percentages are clamped before scaling; 50% gives 127.5 ahead of the rounding.
          if (type == PERCENTAGE) v = RoundHalfUp((v < 0 ? 0 : v > 100 ? 100 : v) * 255 * 0.01);
          channel[i] = ClampByte(v);
        }
        // Red sits in the lowest byte and alpha, added at the end, in the highest, so opaque red
        // is 0xFF0000FF.
        rgb = static_cast<uint32_t>(channel[0] | channel[1] << 8 | channel[2] << 16);
      } else {
        if (count != (hsla_form ? 4 : 3)) return std::nullopt;
        // Only the hue may be a plain integer or fraction; the other two must be percentages.
        if (c[0].type == PERCENTAGE || c[1].type != PERCENTAGE || c[2].type != PERCENTAGE) return std::nullopt;
        rgb = CssHslToRgb(static_cast<float>(c[0].value), static_cast<float>(c[1].value),
                          static_cast<float>(c[2].value));
      }
      // Reached by rgb and rgba alike, since either name takes three or four components. An alpha
      // outside 0 to 1 is clamped: -1 gives 0 and 2 gives 255.
      if (count == 4) {
        if (c[3].type == PERCENTAGE) return std::nullopt;
        alpha = ClampByte(RoundHalfUp(c[3].value * 255));
      }
    } else {
      const int32_t index = LookupColorKeywordIndex(word);
      const int32_t keyword = CssLookupKeyword(word);
      if (index >= 0) {
        // The mask clears the top byte, because alpha is merged there with an OR below.
        rgb = ResolveColorValue(static_cast<uint32_t>(index)) & 0xFFFFFF;
      } else if (keyword >= CSS_KEYWORD_FIRST_SYSTEM_COLOR && keyword <= CSS_KEYWORD_LAST_SYSTEM_COLOR) {
        rgb = ResolveColorValue(COLOR_SYSTEM | static_cast<uint32_t>(keyword)) & 0xFFFFFF;
      } else if (NoCaseEquals(word, "transparent")) {
        // rgb is still 0 here, so the whole result is 0.
        alpha = 0;
      } else {
        return std::nullopt;
      }
    }
  } else if (r.Take('#')) {
    // Word takes every name unit, so "#abcg" has four units and fails on length, while "#abg"
    // fails on the hex test.
    const std::u16string digits = r.Word();
    if (digits.size() != 3 && digits.size() != 6) return std::nullopt;
    int32_t channel[3];
    for (char16_t d : digits) {
      if (!IsHex(d)) return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
      // Multiplying by 17 doubles a single digit: 'a' is 10, and 170 is 0xAA.
      channel[i] = digits.size() == 3 ? HexValue(digits[i]) * 17 : HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]);
    }
    rgb = static_cast<uint32_t>(channel[0] | channel[1] << 8 | channel[2] << 16);
  } else {
    return std::nullopt;
  }
  // Anything but white space after the colour voids it, as in "red red".
  r.SkipSpace();
  if (!r.AtEnd()) return std::nullopt;
  return rgb | static_cast<uint32_t>(alpha) << 24;
}

// With bit 1 of the first byte the bytes pick pieces of colour text, so that
// plain runs reach the accepted forms and their near misses often.
std::u16string PiecesText(const uint8_t* data, size_t size) {
  static const char16_t* const kPieces[] = {
      u"rgb(", u"rgba(", u"hsl(", u"hsla(", u"RgB(", u"#", u"0", u"1", u"25", u"255", u"256", u"100", u"50",
      u"99999999999", u"0.5", u".5", u"1.", u"%", u",", u", ", u")", u" ", u"\t", u"-", u"+", u"red", u"Red",
      u"transparent", u"ButtonFace", u"menu", u"a", u"f", u"F0", u"abc", u"e", u"px", u"deg", u"/", u"(", u"}",
      u"\"", u"gray0", u"-a", u"_", u"u+1", u"0000000000000000000000000000000000001",
  };
  constexpr size_t kCount = sizeof kPieces / sizeof kPieces[0];
  std::u16string text;
  for (size_t i = 1; i < size; ++i) text += kPieces[data[i] % kCount];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::u16string text = data[0] & 2 ? PiecesText(data, size) : fuzz::Utf16FromBytes(data, size, 1, data[0] & 1);
  // A mark that shows whether a failed parse wrote to the output.
  uint32_t color = 0x5A5A5A5A;
  const int32_t found = CssParseColor(text.data(), static_cast<int32_t>(text.size()), &color);
  fuzz::Check(found == 0 || found == 1);
  if (!found) fuzz::Check(color == 0x5A5A5A5A);

  bool plain = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // NUL is left out too, since Reader takes 0 for the end. A lone '/' stays plain, as no
    // accepted form contains one.
    if (c >= 128 || c == 0 || c == '\\' || (c == '/' && i + 1 < text.size() && text[i + 1] == '*')) plain = false;
  }
  if (!plain) return 0;
  const std::optional<uint32_t> expected = Reference(text);
  fuzz::Check(expected.has_value() == (found == 1));
  if (expected) fuzz::Check(*expected == color);
  return 0;
}
