/*
 * Checks the colour keywords against the X11 database installed on the machine, then the limits of
 * the look-up, the resolving of flagged values and the writing of colours as text. Colour values
 * hold red in the low byte, so 0xRRGGBB numbers pass through FromRgb before they are compared. A
 * keyword's value comes from the explicit list if it is there and from X11 otherwise. The first
 * test needs /usr/share/X11/rgb.txt and stops without it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/doctree/names/colors.h"
#include "core/doctree/tests/names_explicit_colors.h"
#include "core/port/port_ui_defaults.h"

namespace {

// Widens byte by byte, which is right for ASCII names only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// 0xRRGGBB to a colour value.
uint32_t FromRgb(uint32_t rgb) { return (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// The X11 colour database by its names in lower case without spaces; the
// first row of a name wins.
std::map<std::string, uint32_t> ReadRgbTxt() {
  std::map<std::string, uint32_t> colors;
  // If the file cannot be opened the loop never runs and the map stays empty; the caller's size
  // check reports that.
  std::ifstream in("/usr/share/X11/rgb.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream fields(line);
    uint32_t r, g, b;
    fields >> r >> g >> b;
    // A name may have several words, which are joined without a gap: "248 248 255 ghost white" is
    // stored under "ghostwhite".
    std::string name, word;
    while (fields >> word) name += word;
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // emplace leaves an existing key alone, which is what makes the first row win.
    colors.emplace(name, (r << 16) | (g << 8) | b);
  }
  return colors;
}

TEST(ColorKeywordsTest, RowsEqualTheX11DatabaseButTheExplicitValues) {
  const std::map<std::string, uint32_t> rgb = ReadRgbTxt();
  ASSERT_GT(rgb.size(), 500u) << "x11-common's rgb.txt is missing";
  std::map<std::string, uint32_t> explicit_colors;
  for (const auto& row : names_test::kExplicitColors) explicit_colors.emplace(row.name, row.rgb);
  // emplace drops repeated names, so this counts distinct ones.
  ASSERT_EQ(explicit_colors.size(), 55u);

  std::set<std::string> seen;
  size_t previous_length = 0;
  for (int32_t index = 0; index < COLOR_KEYWORD_COUNT; ++index) {
    const char* name = GetColorKeywordName(index);
    ASSERT_NE(name, nullptr) << index;
    const std::string text(name);
    SCOPED_TRACE(text);
    EXPECT_TRUE(seen.insert(text).second);
    // The rows must stand in order of length, shortest first; equal lengths may follow each other.
    EXPECT_GE(text.size(), previous_length);
    previous_length = text.size();
    auto found = explicit_colors.find(text);
    uint32_t want;
    if (found != explicit_colors.end()) {
      want = found->second;
    } else {
      // Stops at a keyword found in neither source, before at() would throw for it.
      ASSERT_EQ(rgb.count(text), 1u);
      want = rgb.at(text);
    }
    // The look-up gives the colour itself, red lowest: navy, 0x000080 in the list's order, is
    // expected as 0x800000. The next line's look-up gives the row number with COLOR_NAMED set,
    // which ResolveColorValue turns back into the same colour.
    EXPECT_EQ(static_cast<uint32_t>(LookupColorKeyword(Wide(text))), FromRgb(want));
    EXPECT_EQ(LookupColorKeywordIndex(Wide(text)), static_cast<int32_t>(index | COLOR_NAMED));
    EXPECT_EQ(ResolveColorValue(index | COLOR_NAMED), FromRgb(want));
  }
  // One step outside each end of the table gives null.
  EXPECT_EQ(GetColorKeywordName(-1), nullptr);
  EXPECT_EQ(GetColorKeywordName(COLOR_KEYWORD_COUNT), nullptr);
  // The X11 reading of the CSS names it has otherwise stays out.
  EXPECT_EQ(LookupColorKeyword(u"gray"), 0x808080);
  // X11 has 0xBEBEBE for gray and 0x00FF00 for green. Neither expected value needs FromRgb, as
  // both read the same in either byte order.
  EXPECT_EQ(LookupColorKeyword(u"green"), 0x008000);
}

TEST(ColorKeywordsTest, LookupIgnoresCaseAndStopsAtTwentyCharacters) {
  const int32_t navy = LookupColorKeywordIndex(u"NaVy");
  ASSERT_NE(navy, -1);
  EXPECT_EQ(navy & static_cast<int32_t>(COLOR_NAMED), static_cast<int32_t>(COLOR_NAMED));
  EXPECT_STREQ(GetColorKeywordName(navy & COLOR_INDEX_MASK), "navy");
  EXPECT_EQ(ResolveColorValue(navy), 0x800000u);
  EXPECT_EQ(LookupColorKeyword(u"LightGoldenrodYellow"), LookupColorKeyword(u"lightgoldenrodyellow"));
  // "lightgoldenrodyellow" has exactly twenty characters, so the added x goes one over the limit.
  EXPECT_EQ(LookupColorKeyword(u"lightgoldenrodyellowx"), -1);
  EXPECT_EQ(LookupColorKeyword(u"re"), -1);
  EXPECT_EQ(LookupColorKeyword(u""), -1);
  EXPECT_EQ(LookupColorKeyword(u"gray101"), -1);
  // The view is four characters long with a NUL at its end. It must not pass for "red", so the
  // length counts and not the terminator.
  EXPECT_EQ(LookupColorKeyword(std::u16string_view(u"red\0", 4)), -1);
}

class FixedUiColors : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return 0; }
  int32_t GetScrollbarWidth() override { return 0; }
  uint32_t GetUiColor(int32_t index) override {
    last_index = index;
    return 0x00ABCDEF;
  }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 0; }
  int32_t ButtonsTakeFocus() override { return 1; }
  // Stays -1 until a colour is asked for, and then shows which index arrived without the
  // COLOR_SYSTEM flag.
  int32_t last_index = -1;
};

TEST(ColorKeywordsTest, ResolvesPlainNamedAndSystemValues) {
  EXPECT_EQ(ResolveColorValue(0x123456), 0x123456u);
  EXPECT_EQ(ResolveColorValue(0x800000 | 0x7F), 0x80007Fu);  // bit 23 alone is a plain value bit
  EXPECT_EQ(ResolveColorValue(COLOR_SYSTEM | 12), 0u);        // no source installed
  FixedUiColors ui;
  SetSystemColorSource(&ui);
  EXPECT_EQ(ResolveColorValue(COLOR_SYSTEM | 12), 0x00ABCDEFu);
  EXPECT_EQ(ui.last_index, 12);
  // The source is a local object, so it must be taken out before the test ends.
  SetSystemColorSource(nullptr);
  EXPECT_EQ(ResolveColorValue(COLOR_SYSTEM | 12), 0u);
}

TEST(ColorKeywordsTest, FormatsAsRgbOrHex) {
  struct Row {
    uint32_t value;
    bool hex;
    const char16_t* want;
  };
  // The low byte is red, so 0x0A0B0C is written as #0c0b0a.
  const Row rows[] = {
      {0x0000FF, true, u"#ff0000"},
      {0x0000FF, false, u"rgb(255, 0, 0)"},
      {0xFFFFFF, false, u"rgb(255, 255, 255)"},
      {0x0A0B0C, true, u"#0c0b0a"},
      {0x01800000, true, u"#000080"},  // only the colour bits are written
  };
  for (const Row& row : rows) {
    // Must hold the longest form, "rgb(255, 255, 255)" with eighteen characters, and a terminator,
    // which the returned length leaves out.
    uni_char out[COLOR_TEXT_SIZE];
    const int32_t length = FormatColorValue(row.value, out, row.hex);
    EXPECT_EQ(std::u16string(out), row.want);
    EXPECT_EQ(length, static_cast<int32_t>(std::u16string_view(row.want).size()));
  }
  uni_char pair[2];
  // Writes two digits and no terminator, so the string is built with an explicit length. Small
  // values keep their leading zero: 0x0F gives "0f".
  HexDigitPair(0xA7, pair);
  EXPECT_EQ(std::u16string(pair, 2), u"a7");
  HexDigitPair(0x0F, pair);
  EXPECT_EQ(std::u16string(pair, 2), u"0f");
}

}  // namespace
