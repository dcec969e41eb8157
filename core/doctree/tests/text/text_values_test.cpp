/*
 * Checks the small readers that turn attribute text into values: keyword codes, numbers, colors,
 * font numbers and inline element types, together with the white space routines. Most tests walk a
 * table of inputs and wanted results, so a new case is usually one more row. Failure is reported
 * differently from reader to reader, as 0, -1 or false, and the rows fix which. The font test
 * alone installs a shared lookup, and it depends on the order of its steps.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/doctree/names/markup_names.h"
#include "core/doctree/text/document_text.h"
#include "core/doctree/text/keyword_tables.h"

namespace {

TEST(AttributeKeywordsTest, EveryKeywordInAnyCaseAndNothingLonger) {
  EXPECT_EQ(kAttributeKeywords.count, 81);
  int shared_164 = 0;
  for (int i = 0; i < kAttributeKeywords.count; ++i) {
    const AttributeKeywordRow& row = kAttributeKeywords.rows[i];
    std::u16string upper, lower;
    for (const char* c = row.name; *c; ++c) {
      // One spelling is the row's own; the other adds 32 to A to Z only, leaving digits and
      // hyphens alone.
      upper += static_cast<char16_t>(*c);
      lower += static_cast<char16_t>(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
    }
    EXPECT_EQ(LookupAttributeKeyword(upper), row.code) << row.name;
    EXPECT_EQ(LookupAttributeKeyword(lower), row.code) << row.name;
    if (row.code == 164) ++shared_164;
  }
  // Two keywords share code 164, so a code does not always lead back to one name.
  EXPECT_EQ(shared_164, 2);
  EXPECT_EQ(LookupAttributeKeyword(u"get"), 7);
  EXPECT_EQ(LookupAttributeKeyword(u"datetime-locals"), 0);
  EXPECT_EQ(LookupAttributeKeyword(u"GETS"), 0);
  EXPECT_EQ(LookupAttributeKeyword(u""), 0);
}

TEST(NumberTextTest, LoopCountsDecimalsAndHex) {
  EXPECT_EQ(ParseLoopCount(u"InFiNiTe"), LOOP_INFINITE);
  EXPECT_EQ(ParseLoopCount(u""), LOOP_INFINITE);
  EXPECT_EQ(ParseLoopCount(u"3"), 3);
  EXPECT_EQ(ParseLoopCount(u"-2"), -2);
  // Too large a count stops at the int32 maximum, while text that is no number gives 0.
  EXPECT_EQ(ParseLoopCount(u"99999999999"), 2147483647);
  EXPECT_EQ(ParseLoopCount(u"x"), 0);

  struct Row {
    const char16_t* text;
    bool ok;
    int32_t value;
  };
  // Length is judged apart from size: 20 characters are refused, but one nine fewer is accepted
  // and held at the int32 minimum. Inner spaces and a lone sign fail.
  const Row rows[] = {
      {u"42", true, 42},          {u"-7", true, -7},
      {u"+7", true, 7},           {u"4 2", false, 0},
      {u"", false, 0},            {u"-", false, 0},
      {u"9999999999999999999", true, 2147483647},
      {u"-9999999999999999999", false, 0},  // 20 characters
      {u"-999999999999999999", true, -2147483647 - 1},
  };
  for (const Row& row : rows) {
    int32_t value = 0;
    EXPECT_EQ(ParseDecimalAttribute(row.text, &value), row.ok) << std::u16string(row.text).size();
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }

  EXPECT_EQ(ParseHexNumber(u"fF", 2, true), 255);
  EXPECT_EQ(ParseHexNumber(u"g1", 2, true), -1);
  // Without the strict flag a bad digit counts as 0, so "g1" is 0 * 16 + 1 = 1.
  EXPECT_EQ(ParseHexNumber(u"g1", 2, false), 1);
  EXPECT_EQ(ParseHexNumber(u"123", 0, true), 0);
  EXPECT_TRUE(IsHexDigit(u'a') && IsHexDigit(u'F') && IsHexDigit(u'9'));
  // U+FF21 is the fullwidth letter A; only the ASCII forms are digits.
  EXPECT_FALSE(IsHexDigit(u'g') || IsHexDigit(u'\uff21'));
  EXPECT_EQ(HexDigitHighUpper(0xA5), 'A');
  EXPECT_EQ(HexDigitLowUpper(0xA5), '5');
}

TEST(ColorTextTest, LegacyForms) {
  struct Row {
    const char16_t* text;
    bool short_form, names, strict;
    int32_t want;
  };
  // Results hold red in the lowest byte, then green, then blue. "#abc" read digit by digit is 0A,
  // 0B, 0C, giving 0x0C0B0A; the short form doubles each digit to AA, BB, CC. In "#12g456" the g
  // reads as 0, so green is 04, unless strict refuses the text with -1.
  const Row rows[] = {
      {u"#abc", false, true, false, 0x0C0B0A},
      {u"#abc", true, true, false, 0xCCBBAA},
      {u"navy", false, true, false, 0x800000},
      {u"  Navy", false, true, false, 0x800000},
      {u"#red", false, true, false, 0x0D0E00},   // after '#' a name is digits
      {u"ab", false, true, true, -1},
      {u"a", false, false, false, 0x0000A0},
      {u"", false, false, false, 0},
      {u"#12345", false, true, false, 0x503412},  // padded to 123450
      {u"#1234", true, true, false, 0x332211},    // first three doubled
      {u"1 2 3 4 5 6", false, false, false, 0x563412},
      {u"#1234567", false, true, false, 0x563412},  // six kept
      {u"#12g456", false, true, true, -1},
      {u"#12g456", false, true, false, 0x560412},
      {u"#g2", true, false, false, -1},   // short form reads red strictly
      {u"nosuchcolor", false, true, false, 0xC00000},  // not a name: "nosuch" read as digits
      {u"nosuchcolor", false, true, true, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ParseColorValue(row.text, row.short_form, row.names, row.strict), row.want)
        << std::string(row.text, row.text + std::u16string(row.text).size());
  }
}

class Faces : public FontFaceLookup {
 public:
  int32_t GetFontNumber(std::u16string_view face) override {
    auto found = numbers.find(std::u16string(face));
    return found == numbers.end() ? -1 : found->second;
  }
  // Number 3, "Broken", is known but unusable, so a search must go on past it.
  bool IsUsable(int32_t number) override { return number != 3; }
  int32_t GetFontNumberByName(std::u16string_view face) override {
    const int32_t number = GetFontNumber(face);
    // An unknown face gets one more than the map's size, here 4, without being added.
    return number >= 0 ? number : static_cast<int32_t>(numbers.size()) + 1;
  }
  std::map<std::u16string, int32_t> numbers{{u"Tahoma", 1}, {u"Courier New", 2}, {u"Broken", 3}};
};

TEST(FontFaceTest, FirstKnownAndUsableFaceOfTheList) {
  // Has to run before the lookup is installed below.
  EXPECT_EQ(FirstKnownFontFace(u"Tahoma"), -1);  // no lookup installed
  Faces faces;
  SetFontFaceLookup(&faces);
  // Passes over an unknown, an empty and an unusable entry, then trims "Courier New" and stops
  // before Tahoma.
  EXPECT_EQ(FirstKnownFontFace(u"Nope, , Broken,  Courier New , Tahoma"), 2);
  EXPECT_EQ(FirstKnownFontFace(u",,Tahoma"), 1);
  EXPECT_EQ(FirstKnownFontFace(u"Nope, Broken"), -1);
  EXPECT_EQ(FirstKnownFontFace(u""), -1);
  // Only the first 4095 characters are looked through.
  EXPECT_EQ(FirstKnownFontFace(std::u16string(4088, u' ') + u",Tahoma"), 1);
  // 4088 spaces, a comma and "Tahoma" make exactly 4095 characters. One more space cuts off the
  // final "a", and "Tahom" is unknown.
  EXPECT_EQ(FirstKnownFontFace(std::u16string(4089, u' ') + u",Tahoma"), -1);
  EXPECT_EQ(FontNumberByName(u"Courier New"), 2);
  EXPECT_EQ(FontNumberByName(u"Nope"), 4);
  // The lookup is a local object, so the pointer must be cleared before it goes out of scope.
  // Without one, the number by name is 1.
  SetFontFaceLookup(nullptr);
  EXPECT_EQ(FontNumberByName(u"Tahoma"), 1);
}

TEST(WhiteSpaceTest, BlankCollapseAndNormalize) {
  EXPECT_TRUE(IsBlankText(u""));
  EXPECT_TRUE(IsBlankText(u" \t\x01\x7f\x85"));
  // Control characters count as blank, but a no-break space does not.
  EXPECT_FALSE(IsBlankText(u" \u00a0"));
  EXPECT_FALSE(IsBlankText(u" x"));

  uni_char out[32];
  EXPECT_EQ(CollapseWhiteSpace(u" a\t\n b  ", out, false), 5);
  EXPECT_EQ(std::u16string(out), u" a b ");
  // With true, the run "\t\n " becomes a tab instead of a space; the length stays 5.
  EXPECT_EQ(CollapseWhiteSpace(u" a\t\n b  ", out, true), 5);
  EXPECT_EQ(std::u16string(out), u" a\tb ");

  uni_char in_place[] = u"  a \u3000 b\t\t";
  // Unlike the copying form above, this trims both ends, and it takes U+3000 as white space.
  CollapseWhiteSpaceInPlace(in_place);
  EXPECT_EQ(std::u16string(in_place), u"a b");
  uni_char all_space[] = u"   ";
  CollapseWhiteSpaceInPlace(all_space);
  EXPECT_EQ(std::u16string(all_space), u"");

  uni_char tabs[] = u"\ta\tb\t";
  RemoveTabs(tabs);
  EXPECT_EQ(std::u16string(tabs), u"ab");

  struct Row {
    const char16_t* text;
    const char16_t* want;
  };
  // A lone line feed vanishes without leaving a space, while CR LF between words leaves one.
  const Row rows[] = {
      {u"one\ntwo", u"onetwo"},
      {u"one\r\ntwo", u"one two"},
      {u" \t\r\n one\ttwo \n", u"one two"},
      {u"\n\n", u""},
  };
  for (const Row& row : rows) {
    // The "!" stands just past the length passed in. Each row shrinks, so a missing terminator
    // would show up as leftover text.
    std::u16string buffer = std::u16string(row.text) + u'!';
    int32_t length = static_cast<int32_t>(buffer.size() - 1);
    NormalizeAttributeText(buffer.data(), &length);
    EXPECT_EQ(std::u16string(buffer.c_str()), row.want);
    EXPECT_EQ(length, static_cast<int32_t>(std::u16string(row.want).size()));
  }

  Own<uni_char[]> copy = DupCollapsedText(u"  a  b ", true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy.get()), u"a b");
  copy = DupCollapsedText(u"  a  b ", false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy.get()), u"  a  b ");
}

TEST(InlineTypesTest, TextLikeTypesUnknownAndInlineElements) {
  // 128 and 134 are inside the inline range, 127 and 135 just outside it.
  EXPECT_TRUE(IsInlineElementType(128, false));
  EXPECT_TRUE(IsInlineElementType(134, false));
  EXPECT_FALSE(IsInlineElementType(135, false));
  EXPECT_FALSE(IsInlineElementType(127, false));
  EXPECT_TRUE(IsInlineElementType(MARKUP_UNKNOWN_ELEMENT, false));
  for (const char* name : {"a", "img", "image", "textarea", "optgroup", "keygen", "br", "canvas"}) {
    EXPECT_TRUE(IsInlineElementType(LookupHtmlTagCode(name), false)) << name;
  }
  // The flag is true here to show that it does not make these elements inline; noscript below does
  // change with it.
  for (const char* name : {"div", "p", "table", "li", "blockquote", "event-source", "object", "iframe"}) {
    EXPECT_FALSE(IsInlineElementType(LookupHtmlTagCode(name), true)) << name;
  }
  EXPECT_FALSE(IsInlineElementType(LookupHtmlTagCode("noscript"), false));
  EXPECT_TRUE(IsInlineElementType(LookupHtmlTagCode("noscript"), true));
  // Codes outside the known elements must give false, at either end.
  EXPECT_FALSE(IsInlineElementType(-1, false));
  EXPECT_FALSE(IsInlineElementType(100000, false));
}

}  // namespace
