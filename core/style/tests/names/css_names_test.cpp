/*
 * Checks the CSS name tables in both directions: a name looks up to its id in any letter case, and
 * an id gives its name back. The expected ids are written out as numbers, because other areas
 * store and compare them; a table row that moves must keep its id. Near misses, such as a known
 * name with one more letter, must give the "not found" answer, which is -1, 0 or an unknown code
 * depending on the table. The keyword and colour tests also compare with the document tree's own
 * tables, so the two sides can't drift apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/names/colors.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"

namespace {

// Widens char by char without decoding, which is right for ASCII text only.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Changes only A to Z, by adding 32 ('A' is 65, 'a' is 97), so hyphens and digits stay as they
// are.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

TEST(CssPropertyNamesTest, EveryIdLooksUpFromItsNameInAnyCase) {
  for (int32_t id = 0; id < CSS_PROPERTY_COUNT; ++id) {
    const std::u16string name = Wide(CssGetPropertyName(id));
    EXPECT_EQ(CssLookupPropertyName(name), id) << CssGetPropertyName(id);
    EXPECT_EQ(CssLookupPropertyName(Lower(name)), id) << CssGetPropertyName(id);
  }
  EXPECT_EQ(CssLookupPropertyName(u"color"), 12);
  EXPECT_EQ(CssLookupPropertyName(u"glyph-orientation-horizontal"), 207);
  // A known name with a letter added must not match by its beginning.
  EXPECT_EQ(CssLookupPropertyName(u"glyph-orientation-horizontalx"), -1);
  EXPECT_EQ(CssLookupPropertyName(u"colour"), -1);
  EXPECT_EQ(CssLookupPropertyName(u""), -1);
  // The length of 5 is given by hand to keep the null inside the text. It is as long as "color",
  // so the lookup must compare every unit and not stop at the null.
  EXPECT_EQ(CssLookupPropertyName(std::u16string_view(u"col\0r", 5)), -1);
}

TEST(CssKeywordsTest, EveryNamedIdLooksUpFromItsName) {
  int32_t named = 0;
  // The ids have gaps, so the loop runs from below the first to well past the last (4151) and
  // skips those without a name.
  for (int32_t id = -1; id < 5000; ++id) {
    const uni_char* name = CssGetKeywordName(id);
    if (!name) continue;
    ++named;
    // The system colour Menu stands before the font keyword menu: the first
    // equal row wins.
    const int32_t expected = id == 34 ? 4135 : id;
    EXPECT_EQ(CssLookupKeyword(name), expected);
    EXPECT_EQ(CssLookupKeyword(Lower(name)), expected);
  }
  // One id is shared by two names.
  EXPECT_EQ(named, CSS_KEYWORD_COUNT - 1);
  // Id 158 is the one with two names: the getter answers "pre-wrap", while "-n-pre-wrap" looks up
  // to the same id.
  EXPECT_EQ(std::u16string(CssGetKeywordName(158)), u"pre-wrap");
  EXPECT_EQ(CssLookupKeyword(u"-N-Pre-Wrap"), 158);
  EXPECT_EQ(CssLookupKeyword(u"-xv-literal-punctuation"), 537);
  EXPECT_EQ(CssLookupKeyword(u"-xv-literal-punctuations"), -1);
  EXPECT_EQ(CssGetKeywordName(0), nullptr);
  // One past WindowText, which has 4151.
  EXPECT_EQ(CssGetKeywordName(4152), nullptr);
}

// The ids that other areas store or compare, as their own lists give them.
TEST(CssKeywordsTest, AgreeWithTheIdsOtherAreasStore) {
  for (int32_t id = 0; id < 5000; ++id) {
    const uni_char* tree_name = GetCssKeywordName(id);
    // Only ids the tree's list names are compared; the style table may name more.
    if (!tree_name) continue;
    ASSERT_NE(CssGetKeywordName(id), nullptr) << id;
    EXPECT_EQ(std::u16string(CssGetKeywordName(id)), std::u16string(tree_name)) << id;
  }
  const struct {
    const char16_t* name;
    int32_t id;
  } ids[] = {
      {u"normal", 14},     {u"italic", 25},        {u"portrait", 40}, {u"capitalize", 70},
      {u"uppercase", 71},  {u"lowercase", 72},     {u"visible", 260}, {u"hidden", 148},
      {u"scroll", 2},      {u"auto", 12},          {u"embed", 261},   {u"bidi-override", 262},
      {u"start", 599},     {u"end", 601},          {u"none", 1},      {u"inherit", 4},
      {u"currentColor", 608}, {u"ActiveBorder", 4112}, {u"ButtonFace", 4116}, {u"GrayText", 4121},
      {u"Highlight", 4128}, {u"Scrollbar", 4137},  {u"ThreeDDarkShadow", 4144}, {u"WindowText", 4151},
  };
  for (const auto& row : ids) EXPECT_EQ(CssLookupKeyword(row.name), row.id) << row.id;
}

TEST(CssKeywordsTest, NamedColoursAreInTheColourTable) {
  // Both bounds are ids of colours themselves, and an id without a name between them fails the
  // test.
  for (int32_t id = CSS_KEYWORD_FIRST_NAMED_COLOR; id <= CSS_KEYWORD_LAST_NAMED_COLOR; ++id) {
    const uni_char* name = CssGetKeywordName(id);
    ASSERT_NE(name, nullptr) << id;
    EXPECT_GE(LookupColorKeywordIndex(name), 0) << id;
  }
}

TEST(CssPseudoClassesTest, CodesAreOneAboveTheirPosition) {
  // Codes start at 1 because 0 is the lookup's answer for an unknown name, so the name at position
  // 0 has code 1.
  for (int32_t code = 1; code <= CSS_PSEUDO_CLASS_COUNT; ++code) {
    EXPECT_EQ(CssLookupPseudoClass(Lower(Wide(CssGetPseudoClassName(code)))), code);
  }
  EXPECT_EQ(CssLookupPseudoClass(u"hover"), 7);
  EXPECT_EQ(CssLookupPseudoClass(u"First-Letter"), 29);
  EXPECT_EQ(CssLookupPseudoClass(u"nth-child"), 0);
  EXPECT_EQ(CssLookupPseudoClass(u"indeterminates"), 0);
  EXPECT_EQ(CssGetPseudoClassName(0), nullptr);
  EXPECT_EQ(CssGetPseudoClassName(35), nullptr);
  EXPECT_TRUE(CssIsPseudoElement(CssLookupPseudoClass(u"before")));
  EXPECT_FALSE(CssIsPseudoElement(CssLookupPseudoClass(u"hover")));
}

TEST(CssPageNamesTest, GiveTheirBits) {
  EXPECT_EQ(CssLookupPageName(u"left"), CSS_PAGE_LEFT);
  EXPECT_EQ(CssLookupPageName(u"RIGHT"), CSS_PAGE_RIGHT);
  EXPECT_EQ(CssLookupPageName(u"First"), CSS_PAGE_FIRST);
  EXPECT_EQ(CssLookupPageName(u"lef"), 0);
  EXPECT_EQ(CssLookupPageName(u"firsts"), 0);
  EXPECT_STREQ(CssGetPageName(CSS_PAGE_RIGHT), "RIGHT");
  // A name belongs to one bit; two bits together have none.
  EXPECT_EQ(CssGetPageName(CSS_PAGE_LEFT | CSS_PAGE_RIGHT), nullptr);
}

TEST(CssMediaNamesTest, TypesAndFeatures) {
  EXPECT_EQ(MediaTypeFromName(u"Screen", false), CSS_MEDIA_SCREEN);
  // With true the letter case counts: "Screen" is unknown, while "handheld" is found because it is
  // written in lower case. With false "Screen" and "ALL" are both found.
  EXPECT_EQ(MediaTypeFromName(u"Screen", true), CSS_MEDIA_UNKNOWN);
  EXPECT_EQ(MediaTypeFromName(u"handheld", true), CSS_MEDIA_HANDHELD);
  EXPECT_EQ(MediaTypeFromName(u"ALL", false), CSS_MEDIA_ALL);
  EXPECT_EQ(MediaTypeFromName(u"speech", false), CSS_MEDIA_UNKNOWN);
  EXPECT_EQ(MediaFeatureFromName(u"min-width"), 9);
  EXPECT_EQ(MediaFeatureFromName(u"MIN-DEVICE-ASPECT-RATIO"), 33);
  EXPECT_EQ(MediaFeatureFromName(u"-n-widget-mode"), 22);
  EXPECT_EQ(MediaFeatureFromName(u"min-device-aspect-ratios"), CSS_MEDIA_FEATURE_UNKNOWN);
  EXPECT_EQ(MediaFeatureFromName(u"orientation"), CSS_MEDIA_FEATURE_UNKNOWN);
}

TEST(CssFunctionNamesTest, NamedFunctionsHaveTokensOfTheirOwn) {
  EXPECT_EQ(CssFunctionTokenFromName(u"RGB"), CSS_TOKEN_RGB_FUNC);
  EXPECT_EQ(CssFunctionTokenFromName(u"hsla"), CSS_TOKEN_HSLA_FUNC);
  EXPECT_EQ(CssFunctionTokenFromName(u"Nth-Last-Of-Type"), CSS_TOKEN_NTH_LAST_OF_TYPE_FUNC);
  EXPECT_EQ(CssFunctionTokenFromName(u"-n-language-string"), CSS_TOKEN_LANGUAGE_STRING_FUNC);
  // A function without a token of its own gets the general one. That holds for url here, and for
  // "nth-child2", which only begins like a known name.
  EXPECT_EQ(CssFunctionTokenFromName(u"url"), CSS_TOKEN_FUNCTION);
  EXPECT_EQ(CssFunctionTokenFromName(u"nth-child2"), CSS_TOKEN_FUNCTION);
}

}  // namespace
