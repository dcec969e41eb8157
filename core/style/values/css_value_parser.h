// CssValueParser: turns the value terms of one declaration into typed
// declarations appended to a StyleDeclList. It checks the terms against what
// the property accepts (css_property_values.txt gives each property its
// handler and keywords), expands shorthands into their longhands and stores
// every value in the shape the cascade reads. The shared rules live in
// css_value_parser.cpp; each family of properties has a file of its own
// beside it. Lives for one declaration on the style sheet parser's stack;
// core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/values/css_value_tables.h"

class MarkupDocState;
class StyleDeclList;
class StyleSourceBuffer;
class StyleTokenizer;
class UrlHandle;

// What ParseDeclarationValue answers.
inline constexpr int32_t CSS_VALUE_ACCEPTED = 0;
inline constexpr int32_t CSS_VALUE_INVALID = 1;
inline constexpr int32_t CSS_VALUE_NO_MEMORY = 2;

// A border colour that the value did not give: the cascade leaves the side
// colour as it is.
inline constexpr int32_t CSS_COLOR_NOT_GIVEN = 0x5000000;
// Added to a system-colour keyword id to make a named-colour value.
inline constexpr uint32_t CSS_COLOR_SYSTEM = 0x1800000;
// Generic font families in a font-family list: this plus the keyword id.
inline constexpr int32_t CSS_FONT_GENERIC = 0x8000;
// The text-decoration bits.
inline constexpr int32_t CSS_DECORATION_UNDERLINE = 0x10;
inline constexpr int32_t CSS_DECORATION_OVERLINE = 0x20;
inline constexpr int32_t CSS_DECORATION_LINE_THROUGH = 0x40;
inline constexpr int32_t CSS_DECORATION_BLINK = 0x80;
// The unit a clip edge of auto is stored with.
inline constexpr uint32_t CSS_VALUE_AUTO_EDGE = 12;

// A number as a 32-bit integer: truncated toward zero, saturated at both
// ends, 0 for NaN.
inline int32_t CssSaturatedInteger(float value) noexcept {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

struct CssValueContext {
  StyleDeclList* list;
  const StyleSourceBuffer* source;
  const StyleTokenizer* tokenizer;  // over the source
  const UrlHandle* base_url;
  MarkupDocState* doc_state;  // null for text parsed without a document
  bool quirks;
  bool origin;  // the sheet's origin flag, copied onto each declaration
};

class CssValueParser {
 public:
  static constexpr int32_t MAX_LIST_ITEMS = 30;
  static constexpr int32_t MAX_FONT_NAME = 255;

  CssValueParser(const CssValueContext& context, int32_t property, bool important,
                 const CssValueTerm* terms, int32_t count) noexcept;
  CssValueParser(const CssValueParser&) = delete;
  CssValueParser& operator=(const CssValueParser&) = delete;

  // CSS_VALUE_ACCEPTED, CSS_VALUE_INVALID or CSS_VALUE_NO_MEMORY; never
  // raises. On failure nothing of this value stays in the list.
  int32_t Parse() noexcept;

 private:
  // The family handlers; each answers CSS_VALUE_ACCEPTED or
  // CSS_VALUE_INVALID and raises STATUS_NO_MEMORY.
  int32_t Dispatch();

  // css_value_parser.cpp: the single-keyword, length and number properties.
  int32_t ParseLength(bool positive_only);
  int32_t ParseLineHeight();
  int32_t ParseKeyword();
  int32_t ParseOverflow();
  int32_t ParsePosition();
  int32_t ParseZIndex();
  int32_t ParseCount();
  int32_t ParseOpacity();
  int32_t ParseLengthOrPx();
  int32_t ParseSizeAdjust();
  int32_t ParseBorderSpacing();

  // css_box_values.cpp.
  int32_t ParseBoxSides();
  int32_t ParseBorder();

  // css_font_values.cpp.
  int32_t ParseFont();
  int32_t ParseFontFamily();
  int32_t ParseFontWeight();
  int32_t ParseTextDecoration();
  int32_t ParseTextShadow();
  int32_t ParseTextSpacing();
  // From the term to the end; appends font-family. False when the list
  // holds a term that is not an identifier or no family.
  bool ParseFontFamilyList(int32_t first);

  // css_color_values.cpp.
  int32_t ParseColorProperty();
  int32_t ParseImage();
  int32_t ParseBackground();
  int32_t ParseBackgroundPositionProperty();
  int32_t ParseBackgroundSize();
  int32_t ParseListStyle();
  // The terms from first on as a background position: how many it used (0
  // when it fails), with x and y and their units.
  int32_t ParseBackgroundPosition(int32_t first, float* x, uint32_t* x_unit, float* y,
                                  uint32_t* y_unit);

  // css_content_values.cpp.
  int32_t ParseContentList();
  int32_t ParseCursor();
  int32_t ParseClip();
  int32_t ParsePage();
  int32_t ParseSize();

  // css_device_values.cpp.
  int32_t ParseAccessKey();
  int32_t ParseInputFormat();
  int32_t ParseMarqueeLoop();
  int32_t ParseNav();
  int32_t ParseNavIndex();
  int32_t ParseLink();
  int32_t ParseLinkSource();
  int32_t ParseTableBaseline();

  // css_svg_values.cpp.
  int32_t ParsePaint();
  int32_t ParseReference();
  int32_t ParseColorProfile();
  int32_t ParseBaselineShift();
  int32_t ParseGlyphOrientation();
  int32_t ParseDashArray();
  int32_t ParseEnableBackground();

  // The shared rules.
 public:
  // What a colour term reads as.
  enum class ColorKind { kNone, kRgb, kNamed };
  struct Color {
    ColorKind kind = ColorKind::kNone;
    int32_t value = 0;
  };

 private:
  const CssValueTerm& Term(int32_t i) const noexcept { return terms_[i]; }
  uint32_t Type(int32_t i) const noexcept { return terms_[i].type & 0xFFFF; }
  bool IsIdent(int32_t i) const noexcept { return Type(i) == CSS_VALUE_IDENT; }
  bool IsNumber(int32_t i) const noexcept {
    return Type(i) >= CSS_VALUE_NUMBER && Type(i) < CSS_VALUE_IDENT;
  }
  // The stored unit of a number term.
  uint32_t Unit(int32_t i) const noexcept { return Type(i) & 0x11F; }
  float Number(int32_t i) const noexcept { return terms_[i].number; }
  // The keyword id of an identifier term; -1 for any other term and for an
  // identifier that is no keyword.
  int32_t Keyword(int32_t i) const noexcept;
  // Whether the property's row lists the keyword.
  bool Accepts(int32_t keyword) const noexcept;
  bool OnlyKeyword(int32_t* keyword) const noexcept;
  // A length term (units em to pc), or a plain number read as px when it is
  // 0 or, in quirks mode, any plain number: the unit it is stored with, or 0.
  uint32_t LengthUnit(int32_t i) const noexcept;
  uint32_t LengthOrPercentUnit(int32_t i) const noexcept;
  // The number term's unit, but px for a non-zero value whose unit is
  // neither a percentage nor a length.
  uint32_t PxUnlessLength(int32_t i) const noexcept;

  // A system colour or a name of the colour table; kNone otherwise.
  Color NamedColor(int32_t i) const noexcept;
  // The colour rule; kind kNone when the term is no colour.
  Color ReadColor(int32_t i) const noexcept;
  // The hex-colour rule over the term's source text; -1 when it fails.
  int32_t HexColor(int32_t i) const noexcept;
  // The resolved URL of a URL term in the name form; null when it has no
  // text. Raises STATUS_NO_MEMORY.
  uni_char* ResolvedUrlText(int32_t i, int url_form) const;
  // The decoded text of the term's span, copied; raises STATUS_NO_MEMORY.
  uni_char* TermText(int32_t i) const { return SpanText(terms_[i].start, terms_[i].length); }
  uni_char* SpanText(int32_t start, int32_t length) const;
  uni_char* SkinText(int32_t i) const;

  // Appends with the important and origin flags.
  void AppendKeyword(int32_t property, int32_t keyword);
  void AppendLong(int32_t property, int32_t value);
  void AppendColor(int32_t property, const Color& color);
  void AppendNumber(int32_t property, float number, uint32_t unit);
  void AppendNumberPair(int32_t property, float first, float second, uint32_t first_unit,
                        uint32_t second_unit);
  void AppendFourNumbers(int32_t property, const uint32_t units[4], const float numbers[4]);
  // Takes the text, freed when the append raises.
  void AppendStringTaken(int32_t property, uni_char* text, int32_t string_kind);
  void AppendShortList(int32_t property, const int16_t* entries, int32_t count);
  void AppendArray(int32_t property, const StyleArrayItem* items, int32_t count);

  const CssValueContext& context_;
  int32_t property_;
  bool important_;
  const CssValueTerm* terms_;
  int32_t count_;
  CssPropertyValueRow row_;
};
