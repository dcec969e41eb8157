/*
 * Checks the markup name tables in both directions, from code to name and from name to code. Each
 * row of kTables drives two sweeps, one against a list read from disk and one with altered
 * spellings; the later tests pin down aliases, case rules, length limits and the choice of table
 * by namespace. In the six tables an unknown tag gives 255 and an unknown attribute 1. Most
 * look-ups need no set-up, but GetTagNameInNamespace takes a registry index and so needs the
 * markup module and InitCore.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "core/base/testing/core_fixture.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/names/name_table.h"
#include "core/doctree/document/markup_module.h"

namespace {

// A std::u16string cannot be built from null, so null gets a text of its own. That also lets a
// null answer be compared with an expected null.
std::u16string Text(const uni_char* name) { return name ? std::u16string(name) : u"(null)"; }

// One table with what the sweeps expect of it. The table is held by reference, and the tests
// compare its address to pick out the tables with rules of their own.
struct TableUnderTest {
  const char* label;
  const NameTable& table;
  // Both ends are valid codes.
  int32_t first, last;
  // The lookup's length limit, as the tables' description gives it.
  size_t longest;
  const uni_char* (*name_of)(int32_t);
  int32_t (*lookup)(std::u16string_view);
};

// These two adapters fix the second argument so that the look-ups fit the row's function pointer.
// Here true keeps the case, so the listed names must match exactly; for attributes false folds it.
int32_t HtmlTag(std::u16string_view n) { return LookupHtmlTagCodeWide(n, true); }
int32_t HtmlAttribute(std::u16string_view n) { return LookupHtmlAttributeCode(n, false); }

// The label must equal the first column of the names file, as the list is found by it. The numbers
// are the first code, the last code and the length limit: 256 to 364 means 109 HTML tags.
const TableUnderTest kTables[] = {
    {"html-tags", HtmlTags, 256, 364, 12, GetHtmlTagName, HtmlTag},
    {"html-attributes", HtmlAttributes, 8, 177, 21, GetHtmlAttributeName, HtmlAttribute},
    {"wml-tags", WmlTags, 256, 270, 9, GetWmlTagName, LookupWmlTagCode},
    {"wml-attributes", WmlAttributes, 8, 41, 15, GetWmlAttributeName, LookupWmlAttributeCode},
    {"svg-tags", SvgTags, 256, 342, 19, GetSvgTagName, LookupSvgTagCode},
    {"svg-attributes", SvgAttributes, 8, 288, 28, GetSvgAttributeName, LookupSvgAttributeCode},
};

// The names by code as the tables' description lists them (table label,
// code, name a line), kept beside this test.
std::map<std::string, std::map<int32_t, std::u16string>> ExpectedNames() {
  std::ifstream file(NIMBO_SOURCE_DIR "/core/doctree/tests/names/markup_names_by_code.txt");
  // An ASSERT needs a function that returns void, so this only notes the failure. With no file the
  // map is empty, and the test stops at its check for the label.
  EXPECT_TRUE(file.good());
  std::map<std::string, std::map<int32_t, std::u16string>> names;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string label, name;
    int32_t code = 0;
    // Fields end at white space, so a listed name cannot contain any.
    fields >> label >> code >> name;
    names[label][code] = std::u16string(name.begin(), name.end());
  }
  return names;
}

TEST(MarkupNamesTest, EveryCodeHasItsListedNameAndIsFoundByIt) {
  const auto expected = ExpectedNames();
  for (const TableUnderTest& t : kTables) {
    SCOPED_TRACE(t.label);
    ASSERT_EQ(expected.count(t.label), 1u);
    // A std::map is ordered by key, so its first and last entries hold the lowest and highest
    // codes.
    const std::map<int32_t, std::u16string>& listed = expected.at(t.label);
    EXPECT_EQ(listed.begin()->first, t.first);
    EXPECT_EQ(listed.rbegin()->first, t.last);
    EXPECT_EQ(t.table.first_code, t.first);
    // The last code is included, hence the minus one: 256 + 109 - 1 = 364.
    EXPECT_EQ(t.table.first_code + t.table.count - 1, t.last);
    EXPECT_EQ(t.table.longest, t.longest);
    EXPECT_EQ(t.name_of(t.first - 1), nullptr);
    EXPECT_EQ(t.name_of(t.last + 1), nullptr);
    size_t longest = 0;
    for (const auto& [code, name] : listed) {
      EXPECT_EQ(Text(t.name_of(code)), name) << code;
      longest = std::max(longest, name.size());
      // Two aliases look up as the name they stand for.
      int32_t found_as = code;
      // The alias has its own code, 323, but is found as img, 283. In the same way seqnum, 82, is
      // found as start, 54.
      if (&t.table == &HtmlTags && name == u"image") found_as = HTML_ELEMENT_IMG;
      if (&t.table == &HtmlAttributes && name == u"seqnum") found_as = HTML_ATTRIBUTE_START;
      EXPECT_EQ(t.lookup(name), found_as) << code;
    }
    // The limit may be greater than the longest listed name but never smaller, or that name could
    // not be found.
    EXPECT_LE(longest, t.longest);
  }
}

// Every name found again in upper case and with one letter changed, by
// the folds of the look-ups: found where the fold allows, else unknown.
TEST(MarkupNamesTest, EveryNameInOtherCasesAndNearMisses) {
  for (const TableUnderTest& t : kTables) {
    SCOPED_TRACE(t.label);
    for (int32_t code = t.first; code <= t.last; ++code) {
      std::u16string name(t.name_of(code));
      // Taken from the look-up and not from code, so that an alias is compared with its target.
      const int32_t want = t.lookup(name);
      std::u16string upper = name;
      for (uni_char& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
      // SVG names keep their case; the other four tables fold it.
      const bool folds = &t.table != &SvgTags && &t.table != &SvgAttributes;
      // The row's HtmlTag adapter keeps case, so the upper-case spelling has to go through the
      // folding form of the look-up.
      int32_t got = &t.table == &HtmlTags ? LookupHtmlTagCodeWide(upper, false) : t.lookup(upper);
      // A name without lower-case letters is its own upper case, as WML's "HREF" is, and must be
      // found even where case counts.
      if (folds || upper == name) {
        EXPECT_EQ(got, want) << code;
      } else {
        EXPECT_NE(got, want) << code;
      }
      std::u16string miss = name;
      // The last letter becomes q, or j if it was q already, so the result always differs from the
      // name.
      miss.back() = miss.back() == u'q' ? u'j' : u'q';
      got = t.lookup(miss);
      const int32_t unknown = &t.table == &HtmlTags || &t.table == &WmlTags || &t.table == &SvgTags ? 255 : 1;
      // A changed name can happen to be another real one: in HTML, b turns into q. That is
      // accepted only if the code found carries exactly the changed spelling.
      if (got != unknown) {
        EXPECT_EQ(std::u16string(t.name_of(got)), miss) << code;
      }
    }
  }
}

TEST(MarkupNamesTest, AliasesLookUpAsTheirTargetAndKeepTheirNames) {
  for (std::string_view name : {"img", "IMG", "Img", "image", "IMAGE"}) {
    EXPECT_EQ(LookupHtmlTagCode(name), 283) << name;
  }
  // Only the look-up by name is redirected. Code 323 still gives back "image", so the name as
  // written is not lost.
  EXPECT_EQ(Text(GetHtmlTagName(323)), u"image");
  EXPECT_EQ(Text(GetHtmlTagName(283)), u"img");
  for (std::u16string_view name : {u"seqnum", u"SEQNUM", u"SeqNum"}) {
    EXPECT_EQ(LookupHtmlAttributeCode(name, false), 54);
  }
  EXPECT_EQ(Text(GetHtmlAttributeName(82)), u"seqnum");
}

// The look-up runs while the array is being built, and the loop only compares. The label is
// therefore all that tells which row failed.
struct LookupCase {
  const char* label;
  int32_t got;
  int32_t want;
};

TEST(MarkupNamesTest, CaseRulesAndLengthLimits) {
  // For HTML attributes true refuses upper case: "Href" gives 1 with it and 17 without. For wide
  // HTML tags true compares the case as it stands: "TABLE" gives 255 with it and 317 without. The
  // length rows sit on the limits: "event-source" has the full twelve characters, and one more
  // makes it unknown. The literal with the byte C4 is split because the b of "ble" is a hex digit
  // and would join the escape.
  const LookupCase cases[] = {
      {"href rejected upper", LookupHtmlAttributeCode(u"Href", true), 1},
      {"href folded", LookupHtmlAttributeCode(u"Href", false), 17},
      {"href lower with reject", LookupHtmlAttributeCode(u"href", true), 17},
      {"non-ascii upper rejected", LookupHtmlAttributeCode(u"hr\u00c9f", true), 1},
      {"empty attribute", LookupHtmlAttributeCode(u"", false), 0},
      {"22-character attribute", LookupHtmlAttributeCode(u"abcdefghijklmnopqrstuv", false), 1},
      {"unknown attribute", LookupHtmlAttributeCode(u"hraf", false), 1},
      {"13-character tag", LookupHtmlTagCodeWide(u"abcdefghijklm", false), 255},
      {"8-bit 13-character tag", LookupHtmlTagCode("event-sourcex"), 255},
      {"longest tag", LookupHtmlTagCode("EVENT-SOURCE"), 364},
      {"wide tag with case", LookupHtmlTagCodeWide(u"TABLE", true), 255},
      {"wide tag folded", LookupHtmlTagCodeWide(u"TABLE", false), 317},
      // Only A-Z fold in a wide tag: the Kelvin sign is not a k.
      {"kelvin sign tag", LookupHtmlTagCodeWide(u"\u212Aeygen", false), 255},
      // An attribute folds by the full case map: the Kelvin sign is a k.
      {"kelvin sign attribute", LookupHtmlAttributeCode(u"lin\u212A", false), 25},
      {"latin-1 byte in a tag", LookupHtmlTagCode("t\xc4" "ble"), 255},
      {"longest attribute", LookupHtmlAttributeCode(u"Repeat-Template", false), 177},
      {"wml tag any case", LookupWmlTagCode(u"PostField"), 270},
      {"wml attribute lower", LookupWmlAttributeCode(u"onenterbackward"), 41},
      // Decks write these two with a hyphen.
      {"wml hyphenated attribute", LookupWmlAttributeCode(u"cache-control"), 38},
      {"wml hyphenated charset", LookupWmlAttributeCode(u"accept-charset"), 40},
      {"wml underscore is no hyphen", LookupWmlAttributeCode(u"cache_control"), 1},
      {"wml unknown tag", LookupWmlTagCode(u"cards"), 255},
      {"wml unknown attribute", LookupWmlAttributeCode(u"xml:base"), 1},
      {"svg case matters", LookupSvgTagCode(u"fetile"), 255},
      {"svg exact", LookupSvgTagCode(u"feTile"), 284},
      {"svg 20-character tag", LookupSvgTagCode(u"feComponentTransferX"), 255},
      {"svg longest attribute", LookupSvgAttributeCode(u"glyph-orientation-horizontal"), 288},
      {"svg 29-character attribute", LookupSvgAttributeCode(u"glyph-orientation-horizontalx"), 1},
      {"xml events prefix of listener", LookupTagCodeInNamespace(u"list", 7, true), 255},
      {"xml events listener", LookupTagCodeInNamespace(u"listener", 7, true), 256},
      {"xml events attribute", LookupXmlEventsAttribute(u"defaultAction"), 16},
      {"xml events unknown attribute", LookupXmlEventsAttribute(u"Event"), 255},
      {"xlink show", LookupXlinkAttributeCode(u"show"), 9},
      {"xlink unknown", LookupXlinkAttributeCode(u""), 1},
  };
  for (const LookupCase& c : cases) EXPECT_EQ(c.got, c.want) << c.label;
}

TEST(MarkupNamesTest, WmlEventsByNameWithoutCase) {
  // 511 is the answer for no such event. The rows around ONPICK are one character short and one
  // too long, and the last has a NUL as its seventh character, which must count as part of the
  // name.
  const struct {
    std::u16string_view name;
    int32_t event;
  } kRows[] = {
      {u"ONPICK", 128}, {u"onTimer", 129}, {u"onenterforward", 130}, {u"ONENTERBACKWARD", 131},
      {u"", 511}, {u"ONPIC", 511}, {u"ONPICKS", 511}, {u"onclick", 511},
      // Only ASCII letters fold: a dotless i is not an I.
      {u"onp\u0131ck", 511}, {std::u16string_view(u"ONPICK\0", 7), 511},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(WmlEventFromName(row.name), row.event) << std::string(row.name.begin(), row.name.end());
  }
  // A name that is a longer one's start must not match it.
  EXPECT_EQ(WmlEventFromName(std::u16string_view(u"ONENTERFORWARD").substr(0, 7)), 511);
}

TEST(MarkupNamesTest, DispatchByNamespaceType) {
  // The number is the namespace type: 1 HTML, 2 WML, 5 SVG, 7 XML events, 10 XML and 14 XLink,
  // while 16 and 99 have no table here. The same name gets a different code in each: "href" is 17
  // in HTML and 9 in WML. An empty attribute name gives 0 before the type matters, even for 99.
  const LookupCase cases[] = {
      {"html tag", LookupTagCodeInNamespace(u"DIV", 1, false), 286},
      {"html tag with case", LookupTagCodeInNamespace(u"DIV", 1, true), 255},
      {"wml tag", LookupTagCodeInNamespace(u"card", 2, true), 259},
      {"svg tag", LookupTagCodeInNamespace(u"svg", 5, true), 259},
      {"other type tag", LookupTagCodeInNamespace(u"div", 16, false), 255},
      {"empty attribute anywhere", LookupAttributeCodeInNamespace(u"", 99, false), 0},
      {"html attribute", LookupAttributeCodeInNamespace(u"HREF", 1, false), 17},
      {"html attribute rejected", LookupAttributeCodeInNamespace(u"HREF", 1, true), 1},
      {"wml attribute", LookupAttributeCodeInNamespace(u"href", 2, true), 9},
      {"svg attribute", LookupAttributeCodeInNamespace(u"viewBox", 5, false), 99},
      {"xml events attribute", LookupAttributeCodeInNamespace(u"target", 7, false), 12},
      {"xml attribute", LookupAttributeCodeInNamespace(u"space", 10, false), 11},
      {"xml attribute case", LookupAttributeCodeInNamespace(u"Lang", 10, false), 1},
      {"xlink attribute", LookupAttributeCodeInNamespace(u"title", 14, false), 10},
      {"other type attribute", LookupAttributeCodeInNamespace(u"href", 16, false), 1},
  };
  for (const LookupCase& c : cases) EXPECT_EQ(c.got, c.want) << c.label;

  EXPECT_EQ(Text(GetAttributeNameInNamespace(12, 7)), u"target");
  EXPECT_EQ(Text(GetAttributeNameInNamespace(16, 7)), u"defaultAction");
  EXPECT_EQ(Text(GetAttributeNameInNamespace(17, 1)), u"href");
  // WML attribute names come back in upper case, though "href" finds the same code.
  EXPECT_EQ(Text(GetAttributeNameInNamespace(9, 2)), u"HREF");
  EXPECT_EQ(Text(GetAttributeNameInNamespace(99, 5)), u"viewBox");
  EXPECT_EQ(Text(GetAttributeNameInNamespace(10, 10)), u"base");
  EXPECT_EQ(Text(GetAttributeNameInNamespace(8, 14)), u"href");
  // XLink's codes end at 10 and those of XML events at 16, so this line and the next ask one past
  // the end.
  EXPECT_EQ(GetAttributeNameInNamespace(11, 14), nullptr);
  EXPECT_EQ(GetAttributeNameInNamespace(17, 7), nullptr);
  EXPECT_EQ(GetAttributeNameInNamespace(17, 16), nullptr);
}

class TagNameByIndexTest : public CoreFixture {
 protected:
  MarkupModule module_;
};

TEST_F(TagNameByIndexTest, AsksTheRegistryForTheType) {
  // Turning an index into a type takes the registry, so before InitCore even a valid HTML code has
  // no name.
  EXPECT_EQ(GetTagNameInNamespace(286, 1), nullptr);  // no registry yet
  ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  struct Row {
    int32_t code;
    int32_t index;
    const char16_t* want;
  };
  // The second number is an index into the registry, not a type: SVG is index 4 but type 5, and
  // indexes 1 and 2 both lead to HTML names. The null rows are a code past the one listener tag,
  // an index whose namespace has no tag names, an index far outside the registry, and 365, one
  // past the last HTML tag.
  const Row rows[] = {
      {286, 1, u"div"},       {286, 2, u"div"},     {259, 3, u"card"},  {259, 4, u"svg"},
      {256, 6, u"listener"},  {257, 6, nullptr},    {286, 9, nullptr},  {286, 999, nullptr},
      {365, 1, nullptr},
  };
  for (const Row& row : rows) {
    const uni_char* got = GetTagNameInNamespace(row.code, row.index);
    EXPECT_EQ(Text(got), Text(row.want)) << row.code << " in " << row.index;
  }
}

}  // namespace
