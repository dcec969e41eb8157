/*
 * Checks how a NameValueList turns item names into numeric keyword ids, and how items are then
 * found by id or by name. Lists take their keywords from a numbered table, from rows given by the
 * caller or from another list, and changing that source gives the stored items new ids. Id 0
 * stands for a name without a keyword. The find calls accept an earlier item and go on behind it,
 * which is how repeated names are walked.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/url/headers/name_value_list.h"

namespace {

// Adds each name without a value and keeps repeats, so in a list that was empty Get(i) is the i-th
// name given.
void AddNames(NameValueList& list, std::initializer_list<const char*> names) {
  for (const char* name : names) list.AddOrRaise(name, std::nullopt);
}

TEST(NameValueKeywords, EveryRowOfEveryTableResolvesInAnyCaseAndTablesAreSorted) {
  // Indexed by table number; entry 0 is a filler, as the loop starts at table 1.
  const int expected_names[] = {0, 37, 31, 16, 10};
  for (int table = 1; table <= 4; ++table) {
    int32_t count = 0;
    const NameValueKeyword* rows = KeywordTableRows(table, &count);
    // One more than the number of names, because row 0 is an empty entry: table 1 has 37 names in
    // 38 rows.
    ASSERT_EQ(count, expected_names[table] + 1) << table;
    EXPECT_STREQ(rows[0].name, "");
    EXPECT_EQ(rows[0].id, 0);
    NameValueList list(table);
    for (int32_t i = 1; i < count; ++i) {
      if (i > 1) {
        // Strictly less, so besides the order this rules out two names that differ just in case.
        EXPECT_LT(NameCompareNoCase(rows[i - 1].name, rows[i].name), 0) << rows[i].name;
      }
      std::string upper = rows[i].name;
      std::string lower = rows[i].name;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(list.KeywordIdOf(rows[i].name), rows[i].id) << rows[i].name;
      EXPECT_EQ(list.KeywordIdOf(upper), rows[i].id) << upper;
      EXPECT_EQ(list.KeywordIdOf(lower), rows[i].id) << lower;
      // A keyword with id 0 could not be told apart from an unknown name.
      EXPECT_NE(rows[i].id, 0);
    }
  }
}

TEST(NameValueKeywords, LookupCases) {
  struct Case {
    // The same name may have another id in another table: "max-age" is 21 in table 2 and 6 in
    // table 4. The numbers 0, 7 and -1 select no keywords, so names looked up there give 0.
    int table;
    const char* name;
    // Names have to match in full, so "Content-Typ" and "Content-Type " with a blank both give 0.
    // Different names may share an id, as "gzip" and "x-gzip" do with 16.
    int32_t id;
  };
  const Case cases[] = {
      {1, "Content-Type", 15},   {1, "content-type", 15},   {1, "CONTENT-TYPE", 15},
      {1, "Content-Typ", 0},     {1, "Content-Type ", 0},   {1, "Set-Cookie2", 32},
      {1, "Set-Cookie", 31},     {1, "X-Powered-By", 39},   {1, "Powered-By", 25},
      {1, "Pragma", 24},         {1, "Accept-Ranges", 1},   {1, "WWW-Authenticate", 36},
      {1, "Zzz", 0},             {1, "A", 0},               {2, "x-gzip", 16},
      {2, "gzip", 16},           {2, "x-deflate", 10},      {2, "deflate", 10},
      {2, "max", 20},            {2, "max-age", 21},        {2, "none", 25},
      {2, "no-store", 24},       {2, "no-cache", 23},       {2, "keep-alive", 19},
      {2, "Content-Type", 0},    {3, "basic", 8},           {3, "DIGEST", 16},
      {3, "auth-int", 21},       {3, "auth", 22},           {3, "nc", 25},
      {3, "nonce-count", 28},    {4, "max-age", 6},         {4, "commenturl", 2},
      {4, "Comment", 1},         {4, "secure", 9},          {0, "Content-Type", 0},
      {7, "Content-Type", 0},    {-1, "charset", 0},        {1, "", 0},
  };
  for (const Case& c : cases) {
    NameValueList list(c.table);
    EXPECT_EQ(list.KeywordIdOf(std::string_view(c.name)), c.id) << c.table << " " << c.name;
  }
  NameValueList headers(NV_TABLE_HEADER_NAMES);
  EXPECT_EQ(headers.KeywordIdOf(std::nullopt), 0);
}

TEST(NameValueKeywords, AOneRowTableAnswersItsRowsIdAndGivenRowsAreSearched) {
  // With a single row its id is the answer for any name that is not empty, whatever the row's own
  // name; an empty name still gives 0.
  const NameValueKeyword single[] = {{"", 42}};
  NameValueList one(single, 1);
  EXPECT_EQ(one.KeywordIdOf(std::string_view("anything")), 42);
  EXPECT_EQ(one.KeywordIdOf(std::string_view("")), 0);

  // Sorted by name, like the built-in tables. Two names share id 5, and "GAMMA" reaches the last
  // row in spite of its case.
  const NameValueKeyword rows[] = {{"", 0}, {"alpha", 5}, {"beta", 6}, {"gamma", 5}};
  NameValueList given(rows, 4);
  EXPECT_EQ(given.KeywordIdOf(std::string_view("GAMMA")), 5);
  EXPECT_EQ(given.KeywordIdOf(std::string_view("delta")), 0);
  NameValueList none(nullptr, 0);
  EXPECT_EQ(none.KeywordIdOf(std::string_view("alpha")), 0);
}

TEST(NameValueKeywords, TableChangesReResolveItemsAlreadyInTheList) {
  // Table 7 has no keywords, so the three items start with id 0 and any later id must come from a
  // change of table.
  NameValueList list(7);
  list.AddOrRaise("charset", "utf-8");
  list.AddOrRaise("gzip", std::nullopt);
  list.AddOrRaise("Content-Type", "text/html");
  for (int32_t i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.Get(i)->KeywordId(), 0);

  list.SetKeywordTable(NV_TABLE_PARAMETER_WORDS);
  EXPECT_EQ(list.Get(0)->KeywordId(), 6);
  EXPECT_EQ(list.Get(1)->KeywordId(), 16);
  // "Content-Type" is a header name and unknown among the parameter words. Under the header table
  // below the roles swap: it becomes 15 and "charset" falls back to 0.
  EXPECT_EQ(list.Get(2)->KeywordId(), 0);

  list.SetKeywordTable(NV_TABLE_HEADER_NAMES);
  EXPECT_EQ(list.Get(0)->KeywordId(), 0);
  EXPECT_EQ(list.Get(2)->KeywordId(), 15);

  const NameValueKeyword rows[] = {{"", 0}, {"gzip", 99}};
  list.SetKeywordRows(rows, 2);
  EXPECT_EQ(list.Get(1)->KeywordId(), 99);
  EXPECT_EQ(list.Get(2)->KeywordId(), 0);

  NameValueList other(NV_TABLE_AUTHENTICATION_WORDS);
  NameValueList copy(NV_TABLE_NONE);
  copy.AddOrRaise("realm", "x");
  EXPECT_EQ(copy.First()->KeywordId(), 0);
  // Takes over the keyword source and not the items: "realm" was already in the list and moves
  // from 0 to 18.
  copy.CopyKeywordsFrom(other);
  EXPECT_EQ(copy.First()->KeywordId(), 18);

  // Built from a pointer to another list, it uses that list's keywords from the start, so "nonce"
  // resolves as soon as it is added.
  NameValueList same(&other);
  same.AddOrRaise("nonce", "n");
  EXPECT_EQ(same.First()->KeywordId(), 27);

  // Renaming an item goes through its list's table.
  copy.First()->SetOrRaise("stale", "true");
  EXPECT_EQ(copy.First()->KeywordId(), 19);
}

TEST(NameValueKeywords, NameCompareNoCase) {
  EXPECT_EQ(NameCompareNoCase("Content-Type", "content-TYPE"), 0);
  EXPECT_EQ(NameCompareNoCase("", ""), 0);
  EXPECT_LT(NameCompareNoCase("max", "max-age"), 0);
  // The names part at the third character, where "n" (0x6e) is greater than "-" (0x2d).
  EXPECT_GT(NameCompareNoCase("none", "no-store"), 0);
  // The two bytes differ by 0x20, just as ASCII upper and lower case do, so folding by that bit
  // alone would wrongly make them equal.
  EXPECT_NE(NameCompareNoCase("a\xC4", "a\xE4"), 0);  // only ASCII folds
}

TEST(NameValueKeywords, FindByIdFromWalksOneKeywordAndIdZeroFollowsTheGivenItem) {
  NameValueList list(NV_TABLE_PARAMETER_WORDS);
  // By id this list reads 16, 7, 16, 0, 16, since "x-gzip" shares the keyword of "gzip" and
  // "other" has none.
  AddNames(list, {"gzip", "chunked", "x-gzip", "other", "gzip"});
  NameValueItem* first = list.FindByIdFrom(16, nullptr);
  ASSERT_EQ(first, list.Get(0));
  EXPECT_EQ(list.FindByIdFrom(16, first), list.Get(2));
  // Id 0 together with an item means "the same id as that item": from "x-gzip" with 16 the search
  // goes on to the last "gzip". With no item either, the first item of the list is the answer.
  EXPECT_EQ(list.FindByIdFrom(0, list.Get(2)), list.Get(4));
  EXPECT_EQ(list.FindByIdFrom(0, list.Get(4)), nullptr);
  EXPECT_EQ(list.FindByIdFrom(0, nullptr), list.Get(0));
  // An unknown name has id 0; following it finds the next unknown one.
  EXPECT_EQ(list.FindByIdFrom(0, list.Get(3)), nullptr);
  EXPECT_EQ(list.FindByIdFrom(7, nullptr), list.Get(1));
  EXPECT_EQ(list.FindByIdFrom(5, nullptr), nullptr);
}

TEST(NameValueKeywords, FindByNameFromCases) {
  NameValueList list(NV_TABLE_PARAMETER_WORDS);
  AddNames(list, {"x-gzip", "Foo", "gzip", "foo", "bar"});
  NameValueItem* const x_gzip = list.Get(0);
  NameValueItem* const foo = list.Get(1);
  NameValueItem* const gzip = list.Get(2);
  NameValueItem* const foo2 = list.Get(3);
  // With keywords, "gzip" finds its id's first item, which is "x-gzip".
  EXPECT_EQ(list.FindByNameFrom("gzip", nullptr, true), x_gzip);
  EXPECT_EQ(list.FindByNameFrom("gzip", nullptr, false), gzip);
  // The search starts behind the given item, so "x-gzip" is not found again although it has the
  // same id.
  EXPECT_EQ(list.FindByNameFrom("GZIP", x_gzip, true), gzip);
  EXPECT_EQ(list.FindByNameFrom("gzip", gzip, true), nullptr);
  // A name without an id is compared without case.
  EXPECT_EQ(list.FindByNameFrom("FOO", nullptr, true), foo);
  // Without a name the given item supplies it: "Foo" leads on to "foo", passing over "gzip".
  EXPECT_EQ(list.FindByNameFrom(std::nullopt, foo, true), foo2);
  EXPECT_EQ(list.FindByNameFrom(std::nullopt, nullptr, true), nullptr);
  // An empty name answers the next item.
  EXPECT_EQ(list.FindByNameFrom("", foo, false), gzip);
  EXPECT_EQ(list.FindByNameFrom("", nullptr, false), x_gzip);
  EXPECT_EQ(list.FindByNameFrom("missing", nullptr, true), nullptr);
}

TEST(NameValueKeywords, FindByNameAndFindByIdFilterOnTheValue) {
  NameValueList list(NV_TABLE_PARAMETER_WORDS);
  // No value and an empty value are different states, and the three items cover them: none, empty,
  // and "utf-8".
  NameValueItem* bare = list.AddOrRaise("charset", std::nullopt);
  NameValueItem* empty = list.AddOrRaise("Charset", "");
  NameValueItem* full = list.AddOrRaise("CHARSET", "utf-8");
  EXPECT_EQ(list.FindByName("charset"), bare);
  // An empty string counts as a value, so the second item is found and not the third.
  EXPECT_EQ(list.FindByName("charset", NV_FIND_WITH_VALUE), empty);
  EXPECT_EQ(list.FindByName("charset", NV_FIND_WITH_VALUE, empty), full);
  EXPECT_EQ(list.FindByName("charset", NV_FIND_WITHOUT_VALUE, bare), nullptr);
  EXPECT_EQ(list.FindById(6, NV_FIND_WITH_VALUE, nullptr), empty);
  EXPECT_EQ(list.FindById(6, NV_FIND_WITHOUT_VALUE, nullptr), bare);
  // An item of another list is no position in this one.
  NameValueList other;
  NameValueItem* stranger = other.AddOrRaise("charset", std::nullopt);
  // Answers null instead of starting from the beginning, although this list does hold items named
  // "charset".
  EXPECT_EQ(list.FindByName("charset", NV_FIND_ANY, stranger), nullptr);
}

}  // namespace
