/*
 * Checks how scheme names become types and types become rows: the fixed built-in rows first, then
 * schemes added at run time, then the two rules that judge a type alone. Find, TypeFromName and
 * ByType read the same rows from different sides, so the tests compare row addresses as well as
 * values. A table is made inside the test that needs it, so run-time types start again from
 * URL_TYPE_FIRST_RUNTIME.
 */
#include "core/url/model/url_scheme_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(UrlSchemeTableTest, BuiltInTableIsSortedAndNamesItsTypes) {
  const auto table = UrlSchemeTable::BuiltIn();
  // Strict order also rules out a name listed twice. The string_view on one side makes this a
  // comparison of characters, not of addresses.
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(std::string_view(table[i - 1].name), table[i].name);
  UrlSchemeTable schemes;
  for (const UrlScheme& scheme : table) {
    EXPECT_EQ(schemes.Find(scheme.name), &scheme);
    EXPECT_EQ(schemes.Find(std::u16string_view(scheme.name16)), &scheme);
    // Names may share a type, as nimbo and about do, so ByType must pick the row that is not an
    // alias.
    const UrlScheme* named = schemes.ByType(scheme.type);
    ASSERT_NE(named, nullptr) << scheme.name;
    EXPECT_FALSE(named->alias);
  }
}

TEST(UrlSchemeTableTest, TypesOfNames) {
  const struct {
    const char* name;
    int type;
  } cases[] = {
      {"http", URL_TYPE_HTTP},       {"HTTPS", URL_TYPE_HTTPS},        {"Ftp", URL_TYPE_FTP},
      {"file", URL_TYPE_FILE},       {"mailto", URL_TYPE_MAILTO},      {"nimbo", URL_TYPE_INTERNAL},
      {"about", URL_TYPE_INTERNAL},  {"javascript", URL_TYPE_JAVASCRIPT}, {"data", URL_TYPE_DATA},
      {"newsatt", URL_TYPE_NEWS_PART}, {"snewsatt", URL_TYPE_SNEWS_PART}, {"newspost", URL_TYPE_NEWSPOST},
      {"snewspost", URL_TYPE_SNEWSPOST}, {"tv", URL_TYPE_TV},          {"tn3270", URL_TYPE_TN3270},
      {"htt", URL_TYPE_UNKNOWN},     {"httpx", URL_TYPE_UNKNOWN},      {"", URL_TYPE_UNKNOWN},
      {"h\xC3\xA9", URL_TYPE_UNKNOWN},
  };
  UrlSchemeTable schemes;
  for (const auto& c : cases) EXPECT_EQ(schemes.TypeFromName(c.name), c.type) << c.name;
  EXPECT_EQ(schemes.TypeFromName(u"JavaScript"), URL_TYPE_JAVASCRIPT);
  EXPECT_EQ(schemes.TypeFromName(u"\u0130ttp"), URL_TYPE_UNKNOWN);
  EXPECT_STREQ(schemes.ByType(URL_TYPE_INTERNAL)->name, "nimbo");
  EXPECT_EQ(schemes.ByType(URL_TYPE_UNKNOWN), nullptr);
  EXPECT_EQ(schemes.ByType(URL_TYPE_34), nullptr);
  EXPECT_EQ(schemes.Find("ftp")->default_port, 21);
  EXPECT_EQ(schemes.Find("http")->default_port, 80);
  EXPECT_EQ(schemes.Find("https")->default_port, 443);
}

TEST(UrlSchemeTableTest, RunTimeSchemesTakeNewTypes) {
  UrlSchemeTable schemes;
  // With the add argument false an unknown name is only looked up. It uses up no type either: tel,
  // added next, still gets the first run-time one.
  EXPECT_EQ(schemes.FindOrAdd(u"tel", false, 0), nullptr);
  const UrlScheme* tel = schemes.FindOrAdd(u"Tel", true, 7);
  ASSERT_NE(tel, nullptr);
  EXPECT_EQ(tel->type, URL_TYPE_FIRST_RUNTIME);
  EXPECT_STREQ(tel->name, "tel");
  EXPECT_EQ(tel->flags, 7u);
  EXPECT_EQ(schemes.FindOrAdd(u"TEL", true, 0), tel);
  const UrlScheme* sms = schemes.FindOrAdd(u"sms", true, 0);
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(sms->type, URL_TYPE_FIRST_RUNTIME + 1);
  EXPECT_EQ(schemes.TypeFromName("sms"), sms->type);
  EXPECT_EQ(schemes.ByType(sms->type), sms);
  // Built-in names are found, never added again.
  EXPECT_EQ(schemes.FindOrAdd(u"http", true, 0)->type, URL_TYPE_HTTP);
  // Refused in turn: empty, leading digit, space, colon, letters outside ASCII.
  for (const char16_t* bad : {u"", u"1x", u"a b", u"x:", u"\u00E9t\u00E9"})
    EXPECT_EQ(schemes.FindOrAdd(bad, true, 0), nullptr);
  EXPECT_EQ(schemes.FindOrAdd(std::u16string(65, u'a'), true, 0), nullptr);
}

TEST(UrlSchemeTableTest, FetchAndHistoryRulesOfTypes) {
  for (int type : {URL_TYPE_NEWS_PART, URL_TYPE_SNEWS_PART, URL_TYPE_ATTACHMENT, URL_TYPE_CID, URL_TYPE_NONE})
    EXPECT_FALSE(IsFetchableUrlType(type)) << type;
  for (int type : {URL_TYPE_HTTP, URL_TYPE_FILE, URL_TYPE_DATA, URL_TYPE_INTERNAL, URL_TYPE_UNKNOWN})
    EXPECT_TRUE(IsFetchableUrlType(type)) << type;
  // Plain numbers reach every type from 0 to 45, so a rule that lets in a neighbour is caught: 6
  // may enter, 7 and 8 may not, 9 may.
  for (int type = 0; type <= 45; ++type) {
    const bool expected = type <= 6 || type == 9 || type == 12 || type == 18 || type == 22 || type == 23;
    EXPECT_EQ(UrlTypeMayEnterHistory(type), expected) << type;
  }
}

}  // namespace
