/*
 * Reads one colour from text by running the style tokenizer over it. CssParseColor wraps the text
 * in a one-segment source and lets the first token choose a reader for names, hexadecimal digits,
 * rgb or hsl. The readers share one ColorTokens cursor and write to local colour and alpha values.
 * Whatever the form, the cursor must end up on the token after the colour, because one final check
 * for the end of the text rejects anything left over. Only then is the caller's value written.
 */
#include "core/style/values/css_color.h"

#include <string_view>

#include "core/base/format/rounding.h"
#include "core/doctree/names/colors.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_hex_color.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/style/values/css_hsl_to_rgb.h"

namespace {

// Must equal the id that LookupKeyword returns for the word, since ReadName compares the two.
constexpr int32_t KEYWORD_TRANSPARENT = 15;

// The tokens of the text with blanks skipped.
class ColorTokens {
 public:
  // The tokenizer is given the address of value_, so Next() overwrites what Value() refers to.
  // Take the fields you need before moving on, and don't copy this object.
  explicit ColorTokens(StyleSourceBuffer* source) noexcept : tokenizer_(source) {
    tokenizer_.SetTokenValue(&value_);
  }
  int32_t Next() noexcept {
    do {
      code_ = tokenizer_.NextToken();
    } while (code_ == CSS_TOKEN_SPACE);
    return code_;
  }
  int32_t Code() const noexcept { return code_; }
  const StyleTokenValue& Value() const noexcept { return value_; }
  const StyleTokenizer& Tokenizer() const noexcept { return tokenizer_; }

 private:
  StyleTokenizer tokenizer_;
  StyleTokenValue value_{};
  int32_t code_ = 0;
};

enum ComponentType { COMPONENT_INTEGER, COMPONENT_NUMBER, COMPONENT_PERCENTAGE };

struct Component {
  ComponentType type;
  double value;
};

// A number, integer or percentage with a sign right before it, and the
// token after it.
bool ReadComponent(ColorTokens& tokens, Component* out) noexcept {
  double sign = 1;
  if (tokens.Code() == '-' || tokens.Code() == '+') {
    sign = tokens.Code() == '-' ? -1 : 1;
    const int32_t end = tokens.Value().start + tokens.Value().length;
    tokens.Next();
    // Next() skips blanks, so a gap shows only in the positions. A sign at 10 of length 1 ends at
    // 11, and the number must start there: "-5" is read, "- 5" is refused.
    if (tokens.Value().start != end) return false;
  }
  switch (tokens.Code()) {
    case CSS_TOKEN_INTEGER:
      *out = {COMPONENT_INTEGER, sign * tokens.Value().integer};
      break;
    case CSS_TOKEN_NUMBER:
      *out = {COMPONENT_NUMBER, sign * static_cast<double>(tokens.Value().number)};
      break;
    case CSS_TOKEN_PERCENTAGE:
      *out = {COMPONENT_PERCENTAGE, sign * static_cast<double>(tokens.Value().number)};
      break;
    default:
      return false;
  }
  tokens.Next();
  return true;
}

// The components up to ")", separated by commas: at least min, at most max.
int32_t ReadComponents(ColorTokens& tokens, Component* out, int32_t min, int32_t max) noexcept {
  int32_t count = 0;
  tokens.Next();
  for (;;) {
    // Testing the count first keeps a surplus component from being written past the end of out.
    if (count == max || !ReadComponent(tokens, &out[count])) return -1;
    ++count;
    if (tokens.Code() == ')') break;
    if (tokens.Code() != ',') return -1;
    tokens.Next();
  }
  tokens.Next();
  return count >= min ? count : -1;
}

// Cuts off any fraction, so callers with fractional values round before the call.
int32_t ClampByte(double value) noexcept { return value < 0 ? 0 : value > 255 ? 255 : static_cast<int32_t>(value); }

int32_t Alpha(const Component& alpha) noexcept {
  return ClampByte(RoundHalfUp(alpha.value * 255));
}

// The channels must be all integers or all percentages; "10, 20%, 30" is refused, and so are
// fractional numbers. With three components *alpha keeps the caller's value. Red goes into the low
// byte, so 255, 0, 0 gives 0x0000FF.
bool ReadRgb(ColorTokens& tokens, uint32_t* rgb, int32_t* alpha) noexcept {
  Component c[4];
  const int32_t count = ReadComponents(tokens, c, 3, 4);
  if (count < 0) return false;
  const ComponentType type = c[0].type;
  if (type == COMPONENT_NUMBER || c[1].type != type || c[2].type != type) return false;
  int32_t channels[3];
  for (int32_t i = 0; i < 3; ++i) {
    double value = c[i].value;
    if (type == COMPONENT_PERCENTAGE) {
      // As the grammar does: in double precision, so that 50% is 127.5.
      value = value < 0 ? 0 : value > 100 ? 100 : value;
      value = RoundHalfUp(value * 255 * 0.01);
    }
    channels[i] = ClampByte(value);
  }
  if (count == 4) {
    if (c[3].type == COMPONENT_PERCENTAGE) return false;
    *alpha = Alpha(c[3]);
  }
  *rgb = static_cast<uint32_t>(channels[0] | channels[1] << 8 | channels[2] << 16);
  return true;
}

// Unlike ReadRgb, the function name fixes the count: hsla needs its alpha and hsl refuses one. Hue
// may be an integer or a number.
bool ReadHsl(ColorTokens& tokens, bool with_alpha, uint32_t* rgb, int32_t* alpha) noexcept {
  Component c[4];
  const int32_t count = with_alpha ? 4 : 3;
  if (ReadComponents(tokens, c, count, count) < 0) return false;
  if (c[0].type == COMPONENT_PERCENTAGE || c[1].type != COMPONENT_PERCENTAGE ||
      c[2].type != COMPONENT_PERCENTAGE) {
    return false;
  }
  if (with_alpha) {
    if (c[3].type == COMPONENT_PERCENTAGE) return false;
    *alpha = Alpha(c[3]);
  }
  *rgb = CssHslToRgb(static_cast<float>(c[0].value), static_cast<float>(c[1].value), static_cast<float>(c[2].value));
  return true;
}

// Tries the colour table, then the system colours, then transparent. The cursor isn't moved, so
// the caller has to step past the name.
bool ReadName(const ColorTokens& tokens, const StyleSourceBuffer& source, uint32_t* rgb, int32_t* alpha) noexcept {
  const StyleTokenValue& value = tokens.Value();
  const int32_t index = source.LookupColorKeywordIndex(value.start, value.length);
  if (index >= 0) {
    *rgb = ResolveColorValue(static_cast<uint32_t>(index)) & 0xFFFFFF;
    return true;
  }
  const int32_t keyword = source.LookupKeyword(value.start, value.length);
  if (keyword >= CSS_KEYWORD_FIRST_SYSTEM_COLOR && keyword <= CSS_KEYWORD_LAST_SYSTEM_COLOR) {
    *rgb = ResolveColorValue(COLOR_SYSTEM | static_cast<uint32_t>(keyword)) & 0xFFFFFF;
    return true;
  }
  if (keyword == KEYWORD_TRANSPARENT) {
    *rgb = 0;
    *alpha = 0;
    return true;
  }
  return false;
}

}  // namespace

int32_t CssParseColor(const uni_char* text, int32_t length, uint32_t* color) noexcept {
  if (!text || length <= 0) return 0;
  StyleSourceBuffer source;
  if (!source.AllocSegments(1)) return 0;
  source.AddSegment(text, length);
  // Built after the segment is added, and declared after source so that it is destroyed first.
  ColorTokens tokens(&source);
  uint32_t rgb = 0;
  int32_t alpha = 255;
  bool ok = false;
  switch (tokens.Next()) {
    case CSS_TOKEN_IDENT:
      // The name must be read before Next() replaces the token's position and length. The hash
      // case has the same order.
      ok = ReadName(tokens, source, &rgb, &alpha);
      tokens.Next();
      break;
    case CSS_TOKEN_HASH: {
      const int32_t hex = ParseHexColor(&tokens.Tokenizer(), tokens.Value().start, tokens.Value().length);
      ok = hex >= 0;
      // A failed parse puts -1 here, but ok is then false and the value is dropped.
      rgb = static_cast<uint32_t>(hex);
      tokens.Next();
      break;
    }
    case CSS_TOKEN_RGB_FUNC:
    case CSS_TOKEN_RGBA_FUNC:
      ok = ReadRgb(tokens, &rgb, &alpha);
      break;
    case CSS_TOKEN_HSL_FUNC:
    case CSS_TOKEN_HSLA_FUNC:
      ok = ReadHsl(tokens, tokens.Code() == CSS_TOKEN_HSLA_FUNC, &rgb, &alpha);
      break;
    default:
      break;
  }
  // Trailing tokens make the whole text fail, so "red blue" is no colour.
  if (!ok || tokens.Code() != CSS_TOKEN_EOF) return 0;
  *color = (rgb & 0xFFFFFF) | static_cast<uint32_t>(alpha) << 24;
  return 1;
}
