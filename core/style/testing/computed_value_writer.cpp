/*
 * Writes single properties of a ComputedStyle as CSS text in the style of a browser's computed
 * values. A map built on first use ties each property name to a small writer, most of which go
 * through shared helpers for pixels, keywords, colours and sizes. A writer returns false when the
 * stored value has no form it can write, such as a percentage that only layout can resolve.
 * WriteComputedValue looks up the name and runs the writer, while ComputedValueProperties lists
 * the names from the same map.
 */
#include "core/style/testing/computed_value_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>

#include "core/style/computed/computed_style.h"
#include "core/style/names/css_names.h"

namespace {

using CS = ComputedStyle;
using Writer = std::function<bool(const CS&, std::string*)>;

// A number as a browser writes it: no exponent, no trailing zeros, at most
// three decimals.
std::string Number(double value) {
  // The fixed three decimals guarantee a point in the text, which stops the zero stripping below:
  // 100 becomes 100.000 and then 100, not 1. Likewise 1.5 becomes 1.500 and then 1.5.
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.0001 rounds to -0.000 and is stripped to -0, which is written as
  // plain 0.
  return s == "-0" ? "0" : s;
}

std::string Px(double value) { return Number(value) + "px"; }

// Lower-cases the ASCII letters of the name and narrows it to char. A code without a name, or a
// name with a character from 0x80 up, gives false; in the second case out may already hold part of
// the name.
bool Keyword(int32_t code, std::string* out) {
  const uni_char* name = CssGetKeywordName(code);
  if (!name || !*name) return false;
  out->clear();
  for (; *name; ++name) {
    const uni_char c = *name;
    if (c >= 0x80) return false;
    out->push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  }
  return true;
}

// Colour words hold blue in the high, red in the low byte; the byte above
// them carries markers, which have no rgb() form but transparent.
bool Color(int32_t word, std::string* out) {
  // Tested before the high-byte check below, which turns down any word with marker bits.
  if (word == CS::NO_COLOR || word == CS::COLOR_TRANSPARENT) {
    *out = "rgba(0, 0, 0, 0)";
    return true;
  }
  const uint32_t w = static_cast<uint32_t>(word);
  // With the high byte clear, 0x00FF8000 reads as red 0x00, green 0x80 and blue 0xFF, giving
  // rgb(0, 128, 255).
  if (w >> 24) return false;
  *out = "rgb(" + std::to_string(w & 0xFF) + ", " + std::to_string((w >> 8) & 0xFF) + ", " +
         std::to_string((w >> 16) & 0xFF) + ")";
  return true;
}

// A border without a colour of its own takes the element's text colour; passed straight to Color,
// NO_COLOR would come out as transparent.
bool BorderColor(const CS& s, int32_t word, std::string* out) {
  return Color(word == CS::NO_COLOR ? static_cast<int32_t>(s.color) : word, out);
}

// A margin or padding in px unless it is a percentage the layout resolves.
bool Side(int32_t value, bool percentage, std::string* out) {
  if (percentage) return false;
  *out = Px(value);
  return true;
}

bool Margin(const CS& s, int32_t value, uint32_t auto_flag, uint32_t percentage_flag,
            std::string* out) {
  // The auto flag is looked at first, so the stored number is ignored when it is set. A
  // percentage_flag of 0 matches no bit and means the side has no percentage form.
  if (s.layoutFlags & auto_flag) {
    *out = "auto";
    return true;
  }
  return Side(value, (s.layoutFlags & percentage_flag) != 0, out);
}

// The caller decides what auto is, because the marker differs by side: AUTO_32 for top and bottom,
// AUTO_16 for left and right.
bool Offset(int32_t value, bool is_auto, std::string* out) {
  *out = is_auto ? std::string("auto") : Px(value);
  return true;
}

// A negative width is a percentage, so -50 is written as 50%. The special values are compared
// before the sign is looked at, so that none of them can be taken for a percentage or a length.
bool Width(int32_t value, std::string* out) {
  if (value == CS::AUTO_16) {
    *out = "auto";
  } else if (value == CS::WIDTH_CONTENT_SIZE || value == CS::WIDTH_SKIN_SIZE) {
    return false;
  } else if (value < 0) {
    *out = Number(-value) + "%";
  } else {
    *out = Px(value);
  }
  return true;
}

// Uses the same scheme as Width but with the 32-bit auto marker. The value is converted to double
// before it is negated, since negating the lowest int32_t would overflow.
bool Height(int32_t value, std::string* out) {
  if (value == CS::AUTO_32) {
    *out = "auto";
  } else if (value == CS::HEIGHT_CONTENT_SIZE || value == CS::HEIGHT_SKIN_SIZE) {
    return false;
  } else if (value < 0) {
    *out = Number(-static_cast<double>(value)) + "%";
  } else {
    *out = Px(value);
  }
  return true;
}

// -1 and 32767 both mean no maximum.
bool Maximum(int32_t value, bool percentage, std::string* out) {
  if (percentage) return false;
  *out = value == -1 || value == 32767 ? std::string("none") : Px(value);
  return true;
}

// A positive value is thousandths of a pixel, so 20000 gives 20px. A negative one scales the font
// size: -1200 at a font size of 16 gives 1.2 * 16, written as 19.2px.
bool LineHeight(const CS& s, std::string* out) {
  if (s.lineHeight == CS::LINE_HEIGHT_NORMAL) {
    *out = "normal";
  } else if (s.lineHeight < 0) {
    // A multiple of the font size in thousandths.
    *out = Px(-static_cast<double>(s.lineHeight) / 1000.0 * s.fontSize);
  } else {
    *out = Px(s.lineHeight / 1000.0);
  }
  return true;
}

bool VerticalAlign(const CS& s, std::string* out) {
  // Zero says that the alignment is a length held in verticalAlignLength; other values are keyword
  // codes.
  if (s.verticalAlign == 0) {
    *out = Px(s.verticalAlignLength);
    return true;
  }
  return Keyword(s.verticalAlign, out);
}

bool TextTransform(const CS& s, std::string* out) {
  static const char* const kNames[] = {"none", "capitalize", "uppercase", "lowercase"};
  // The value indexes kNames directly, so the range check has to match the table's four entries.
  if (s.textTransform < 0 || s.textTransform > 3) return false;
  *out = kNames[s.textTransform];
  return true;
}

// These are small codes of their own and not keyword codes, so they cannot go through Keyword.
bool FontStyle(const CS& s, std::string* out) {
  if (s.fontStyle != 1 && s.fontStyle != 2) return false;
  *out = s.fontStyle == 1 ? "normal" : "italic";
  return true;
}

bool FontWeight(const CS& s, std::string* out) {
  // Weights are stored as 1 to 9 and written as numbers, so 4 gives 400 and not the word normal.
  if (s.fontWeight < 1 || s.fontWeight > 9) return false;
  *out = std::to_string(s.fontWeight * 100);
  return true;
}

bool ZIndex(const CS& s, std::string* out) {
  *out = s.zIndex == CS::Z_INDEX_AUTO ? std::string("auto") : std::to_string(s.zIndex);
  return true;
}

// These macros expand to lambdas without captures that name a ComputedStyle field, and are
// undefined again after the table.
#define KEYWORD(field) [](const CS& s, std::string* out) { return Keyword(s.field, out); }
#define PX(field)                     \
  [](const CS& s, std::string* out) { \
    *out = Px(s.field);               \
    return true;                      \
  }
// Expands to three map entries. BORDER(top, Top) makes border-top-width, border-top-style and
// border-top-color out of borderTopWidth, borderTopStyle and borderTopColor.
#define BORDER(name, side)                                                                       \
  {"border-" #name "-width", PX(border##side##Width)},                                           \
      {"border-" #name "-style", KEYWORD(border##side##Style)}, {                                \
    "border-" #name "-color",                                                                    \
        [](const CS& s, std::string* out) { return BorderColor(s, s.border##side##Color, out); } \
  }

// The map is sorted by name, which also fixes the order of ComputedValueProperties. A name entered
// twice would compile and silently keep a single writer.
const std::map<std::string, Writer>& Writers() {
  static const std::map<std::string, Writer> writers = [] {
    std::map<std::string, Writer> w = {
        {"display", KEYWORD(display)},
        {"position", KEYWORD(position)},
        {"float", KEYWORD(cssFloat)},
        {"clear", KEYWORD(clear)},
        {"visibility", KEYWORD(visibility)},
        {"overflow-x", KEYWORD(overflowX)},
        {"overflow-y", KEYWORD(overflowY)},
        {"direction", KEYWORD(direction)},
        {"unicode-bidi", KEYWORD(unicodeBidi)},
        {"text-align", KEYWORD(textAlign)},
        {"white-space", KEYWORD(whiteSpace)},
        {"list-style-type", KEYWORD(listStyleType)},
        {"list-style-position", KEYWORD(listStylePosition)},
        {"box-sizing", KEYWORD(boxSizing)},
        {"border-collapse", KEYWORD(borderCollapse)},
        {"empty-cells", KEYWORD(emptyCells)},
        {"caption-side", KEYWORD(captionSide)},
        {"table-layout", KEYWORD(tableLayout)},
        {"font-variant", KEYWORD(fontVariant)},
        {"outline-style", KEYWORD(outlineStyle)},
        {"outline-width", PX(outlineWidth)},
        {"text-indent", PX(textIndent)},
        {"font-size", PX(fontSize)},
        {"font-weight", FontWeight},
        {"font-style", FontStyle},
        {"line-height", LineHeight},
        {"vertical-align", VerticalAlign},
        {"text-transform", TextTransform},
        {"z-index", ZIndex},
        {"color", [](const CS& s, std::string* out) { return Color(int32_t(s.color), out); }},
        {"background-color",
         [](const CS& s, std::string* out) { return Color(s.backgroundColor, out); }},
        {"width", [](const CS& s, std::string* out) { return Width(s.width, out); }},
        {"height", [](const CS& s, std::string* out) { return Height(s.height, out); }},
        {"min-width",
         [](const CS& s, std::string* out) {
           // The percentage bits of min-width and max-width are in styleFlags, while those of
           // margins, paddings and left are in layoutFlags; testing a bit against the wrong word
           // would give a meaningless answer.
           return Side(s.minWidth, (s.styleFlags & CS::STYLE_FLAG_MIN_WIDTH_PERCENTAGE) != 0, out);
         }},
        {"max-width",
         [](const CS& s, std::string* out) {
           return Maximum(s.maxWidth, (s.styleFlags & CS::STYLE_FLAG_MAX_WIDTH_PERCENTAGE) != 0,
                          out);
         }},
        {"min-height", PX(minHeight)},
        {"max-height",
         [](const CS& s, std::string* out) { return Maximum(s.maxHeight, false, out); }},
        {"top",
         [](const CS& s, std::string* out) { return Offset(s.top, s.top == CS::AUTO_32, out); }},
        {"bottom", [](const CS& s,
                      std::string* out) { return Offset(s.bottom, s.bottom == CS::AUTO_32, out); }},
        {"left",
         [](const CS& s, std::string* out) {
           // Checked before Offset, which knows only auto and pixels and would write the
           // percentage's number as px.
           if (s.layoutFlags & CS::LAYOUT_LEFT_IS_PERCENTAGE) return false;
           return Offset(s.left, s.left == CS::AUTO_16, out);
         }},
        {"right", [](const CS& s,
                     std::string* out) { return Offset(s.right, s.right == CS::AUTO_16, out); }},
        {"margin-top",
         [](const CS& s, std::string* out) {
           return Margin(s, s.marginTop, CS::LAYOUT_MARGIN_TOP_AUTO, 0, out);
         }},
        {"margin-bottom",
         [](const CS& s, std::string* out) {
           return Margin(s, s.marginBottom, CS::LAYOUT_MARGIN_BOTTOM_AUTO, 0, out);
         }},
        {"margin-left",
         [](const CS& s, std::string* out) {
           return Margin(s, s.marginLeft, CS::LAYOUT_MARGIN_LEFT_AUTO,
                         CS::LAYOUT_MARGIN_LEFT_PERCENTAGE, out);
         }},
        {"margin-right",
         [](const CS& s, std::string* out) {
           return Margin(s, s.marginRight, CS::LAYOUT_MARGIN_RIGHT_AUTO,
                         CS::LAYOUT_MARGIN_RIGHT_PERCENTAGE, out);
         }},
        {"padding-top", PX(paddingTop)},
        {"padding-bottom", PX(paddingBottom)},
        {"padding-left",
         [](const CS& s, std::string* out) {
           return Side(s.paddingLeft, (s.layoutFlags & CS::LAYOUT_PADDING_LEFT_PERCENTAGE) != 0,
                       out);
         }},
        {"padding-right",
         [](const CS& s, std::string* out) {
           return Side(s.paddingRight, (s.layoutFlags & CS::LAYOUT_PADDING_RIGHT_PERCENTAGE) != 0,
                       out);
         }},
        BORDER(top, Top),
        BORDER(left, Left),
        BORDER(right, Right),
        BORDER(bottom, Bottom),
    };
    return w;
  }();
  return writers;
}

#undef BORDER
#undef PX
#undef KEYWORD

}  // namespace

// Taken from the writer map itself, so a property added there appears here without a second list
// to maintain. The reference stays valid because the vector is a function-local static.
const std::vector<std::string>& ComputedValueProperties() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& entry : Writers()) list.push_back(entry.first);
    return list;
  }();
  return names;
}

// The name has to match exactly, in lower case. False stands both for a name without a writer and
// for a value its writer cannot express.
bool WriteComputedValue(const ComputedStyle& style, const std::string& property, std::string* out) {
  const auto& writers = Writers();
  const auto found = writers.find(property);
  if (found == writers.end()) return false;
  // Writers may leave partial text behind when they fail, so they fill a local string and the
  // caller's is changed only on success.
  std::string value;
  if (!found->second(style, &value)) return false;
  *out = value;
  return true;
}
