/*
 * Checks how the fields and flags of a ComputedStyle record become the text of a named property.
 * The tests start from MakePlain, overwrite raw fields where needed and then ask
 * WriteComputedValue for properties. Tables of Row go through Write, which folds success flag and
 * text into one string; the refusal and coverage tests call the writer directly, because there the
 * flag and the output string are checked separately.
 */
#include "core/style/testing/computed_value_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/style/computed/computed_style.h"

namespace {

// A record as a root without a document leaves it, with a colour and a
// font size such as a document gives.
void MakePlain(ComputedStyle* style) {
  // Reset comes first so that it cannot undo the colour and size assigned below.
  style->Reset(nullptr, nullptr, false);
  style->color = 0x000000;
  style->fontSize = 16;
  style->fontSizeFixed = 16 * 16;
}

// A refusal reads as "(none)", whose parentheses keep it apart from the real value "none".
std::string Write(const ComputedStyle& style, const std::string& property) {
  std::string out = "(none)";
  return WriteComputedValue(style, property, &out) ? out : "(none)";
}

struct Row {
  const char* property;
  const char* value;
};

// The initial values as getComputedStyle writes them.
TEST(ComputedValueWriterTest, InitialValuesReadAsABrowserWritesThem) {
  ComputedStyle style;
  MakePlain(&style);
  const Row rows[] = {
      {"display", "inline"},
      {"position", "static"},
      {"float", "none"},
      {"clear", "none"},
      {"visibility", "visible"},
      {"overflow-x", "visible"},
      {"overflow-y", "visible"},
      {"direction", "ltr"},
      {"unicode-bidi", "normal"},
      {"white-space", "normal"},
      {"list-style-type", "disc"},
      {"list-style-position", "outside"},
      {"box-sizing", "content-box"},
      {"table-layout", "auto"},
      {"caption-side", "top"},
      {"font-variant", "normal"},
      {"font-style", "normal"},
      {"font-weight", "400"},
      {"line-height", "normal"},
      {"vertical-align", "baseline"},
      {"text-transform", "none"},
      {"z-index", "auto"},
      {"width", "auto"},
      {"height", "auto"},
      {"min-width", "0px"},
      {"max-width", "none"},
      {"min-height", "0px"},
      {"max-height", "none"},
      {"top", "auto"},
      {"left", "auto"},
      {"right", "auto"},
      {"bottom", "auto"},
      {"margin-left", "0px"},
      {"padding-top", "0px"},
      {"border-top-style", "none"},
      {"border-left-color", "rgb(0, 0, 0)"},
      {"outline-style", "none"},
      {"background-color", "rgba(0, 0, 0, 0)"},
      {"color", "rgb(0, 0, 0)"},
      {"font-size", "16px"},
  };
  for (const Row& row : rows) EXPECT_EQ(Write(style, row.property), row.value) << row.property;
}

TEST(ComputedValueWriterTest, HeldEncodingsAreDecoded) {
  ComputedStyle s;
  MakePlain(&s);
  s.color = 0x0000FF;  // red in the low byte
  // Read from the low byte up, 0x20, 0x40 and 0x80 give rgb(32, 64, 128).
  s.backgroundColor = 0x804020;
  // A border without a colour of its own takes the text colour, so the red above is expected back.
  s.borderTopColor = ComputedStyle::NO_COLOR;
  s.borderLeftColor = ComputedStyle::COLOR_TRANSPARENT;
  s.borderTopStyle = 151;
  s.borderTopWidth = 6;
  // The sign picks the unit: -50 is 50%, while the positive height 120 is 120px.
  s.width = -50;
  s.height = 120;
  s.maxWidth = 32767;
  s.maxHeight = 40;
  s.fontWeight = 7;
  s.fontStyle = 2;
  // fontSizeFixed still holds 256 from MakePlain, so the expected 15px shows that the writer reads
  // fontSize.
  s.fontSize = 15;
  // A negative line height is a multiple of the font size in thousandths: 1.5 * 15 = 22.5px.
  s.lineHeight = -1500;
  s.zIndex = -3;
  // Code 0 hands over to verticalAlignLength, here -4px.
  s.verticalAlign = 0;
  s.verticalAlignLength = -4;
  s.textTransform = 1;
  s.top = 0;
  // Unlike width, an offset keeps its sign as pixels; a percentage is marked by a flag instead.
  s.left = -7;
  s.display = 49;
  s.cssFloat = 66;
  s.whiteSpace = 158;
  s.layoutFlags |= ComputedStyle::LAYOUT_MARGIN_LEFT_AUTO;
  const Row rows[] = {
      {"color", "rgb(255, 0, 0)"},
      {"background-color", "rgb(32, 64, 128)"},
      {"border-top-color", "rgb(255, 0, 0)"},
      {"border-left-color", "rgba(0, 0, 0, 0)"},
      {"border-top-style", "solid"},
      {"border-top-width", "6px"},
      {"width", "50%"},
      {"height", "120px"},
      {"max-width", "none"},
      {"max-height", "40px"},
      {"font-weight", "700"},
      {"font-style", "italic"},
      {"font-size", "15px"},
      {"line-height", "22.5px"},
      {"z-index", "-3"},
      {"vertical-align", "-4px"},
      {"text-transform", "capitalize"},
      {"top", "0px"},
      {"left", "-7px"},
      {"display", "block"},
      {"float", "right"},
      {"white-space", "pre-wrap"},
      {"margin-left", "auto"},
  };
  for (const Row& row : rows) EXPECT_EQ(Write(s, row.property), row.value) << row.property;

  // Positive line heights are thousandths of a pixel, whatever the font size.
  s.lineHeight = 25000;
  EXPECT_EQ(Write(s, "line-height"), "25px");
  s.lineHeight = 22400;
  EXPECT_EQ(Write(s, "line-height"), "22.4px");
  // For a maximum, -1 means no limit just as 32767 does; it is not read as 1%.
  s.maxWidth = -1;
  EXPECT_EQ(Write(s, "max-width"), "none");
}

// What has no plain computed value is not written, and the output is left
// as it was.
TEST(ComputedValueWriterTest, ValuesWithoutAPlainFormAreRefused) {
  ComputedStyle s;
  MakePlain(&s);
  // The list below also names border-top-color, which is not set here: it follows color and is
  // refused with it.
  s.color = ComputedStyle::COLOR_INVERT;
  s.width = ComputedStyle::WIDTH_CONTENT_SIZE;
  s.height = ComputedStyle::HEIGHT_SKIN_SIZE;
  s.marginRight = 10;
  s.paddingLeft = 10;
  s.left = 10;
  // These flags turn the three 10s into percentages, which must be refused rather than written as
  // 10px.
  s.layoutFlags |= ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE |
                   ComputedStyle::LAYOUT_PADDING_LEFT_PERCENTAGE |
                   ComputedStyle::LAYOUT_LEFT_IS_PERCENTAGE;
  s.styleFlags |= ComputedStyle::STYLE_FLAG_MAX_WIDTH_PERCENTAGE;
  s.textTransform = 9;
  s.fontWeight = 0;
  s.display = 0;
  for (const char* property :
       {"color", "width", "height", "margin-right", "padding-left", "left", "max-width",
        "text-transform", "font-weight", "display", "border-top-color", "no-such-property"}) {
    std::string out = "kept";
    EXPECT_FALSE(WriteComputedValue(s, property, &out)) << property;
    EXPECT_EQ(out, "kept") << property;
  }
}

// Every property the writer lists reads from a plain record, so a keyword
// code without a name shows here.
TEST(ComputedValueWriterTest, EveryListedPropertyHasAValueInAPlainRecord) {
  ComputedStyle style;
  MakePlain(&style);
  // Without this floor an empty list would let the loop pass with nothing checked.
  EXPECT_GE(ComputedValueProperties().size(), 60u);
  for (const std::string& property : ComputedValueProperties()) {
    std::string out;
    EXPECT_TRUE(WriteComputedValue(style, property, &out)) << property;
    EXPECT_FALSE(out.empty()) << property;
  }
}

}  // namespace
