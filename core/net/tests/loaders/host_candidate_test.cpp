/*
 * Checks how a host name is expanded into an ordered list of candidate names, what is left of that
 * list when memory runs out, and which scheme the start of a name selects. BuildHostCandidates
 * fills a ListHead, which the tests walk from First() and then empty with DeleteAll. Order counts
 * as much as content, so both list tests compare positions and not just membership.
 */
#include "core/net/loaders/host_candidate.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

std::vector<std::u16string> Names(const ListHead& list) {
  std::vector<std::u16string> names;
  for (ListItem* item = list.First(); item; item = item->Next()) {
    names.emplace_back(reinterpret_cast<const char16_t*>(static_cast<HostCandidate*>(item)->name.CStr()));
  }
  return names;
}

TEST(HostCandidateTest, NamesAreTriedInPrefixThenSuffixOrderWithThePlainNameFirstOrLast) {
  struct Row {
    const char16_t* host;
    const char16_t* prefixes;
    const char16_t* suffixes;
    bool check_local;
    std::vector<std::u16string> names;
  };
  // Prefixes form the outer loop and suffixes the inner one: A;B with C, D gives A.name.C and
  // A.name.D before B.name.C and B.name.D. The flag puts the plain name first when true and last
  // when false. An empty part adds no dot, and a list of bare separators counts as empty.
  const Row rows[] = {
      {u"intranet", u"www", u"", true, {u"intranet", u"www.intranet"}},
      {u"intranet", u"www", u"", false, {u"www.intranet", u"intranet"}},
      {u"name", u"A;B", u"C, D", false, {u"A.name.C", u"A.name.D", u"B.name.C", u"B.name.D", u"name"}},
      {u"name", u"a,\t b", u"com", true, {u"name", u"a.name.com", u"b.name.com"}},
      {u"name", u"", u"com;net", true, {u"name", u"name.com", u"name.net"}},
      // Nothing configured: the plain name once.
      {u"name", u"", u"", true, {u"name"}},
      {u"name", u";;", u" ", false, {u"name"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.prefixes, row.prefixes + std::char_traits<char16_t>::length(row.prefixes)));
    ListHead list;
    ASSERT_TRUE(BuildHostCandidates(row.host, row.prefixes, row.suffixes, row.check_local, &list).IsOk());
    EXPECT_EQ(row.names, Names(list));
    list.DeleteAll();
  }
}

TEST(HostCandidateTest, ANameThatCannotBeMadeIsLeftOut) {
  // Compared in place: the check itself must not allocate.
  static constexpr std::u16string_view ALL[] = {u"name", u"www.name", u"ftp.name"};
  const uint64_t failures = SweepAllocationFailures([] {
    ListHead list;
    const Status status = BuildHostCandidates(u"name", u"www;ftp", u"", true, &list);
    if (status.IsOk()) {
      EXPECT_GT(list.Count(), 0);
      // What was made keeps its order.
      size_t at = 0;
      for (ListItem* item = list.First(); item; item = item->Next()) {
        const std::u16string_view name(
            reinterpret_cast<const char16_t*>(static_cast<HostCandidate*>(item)->name.CStr()));
        while (at < std::size(ALL) && ALL[at] != name) ++at;
        EXPECT_LT(at, std::size(ALL));
      }
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      EXPECT_EQ(0, list.Count());
    }
    list.DeleteAll();
  });
  EXPECT_GT(failures, 0u);
}

TEST(HostCandidateTest, TheRedirectSchemeFollowsTheNamesStart) {
  struct Row {
    const char16_t* name;
    bool https;
    const char* scheme;
  };
  // The dot is part of the match, so "ftpname" stays http, while letter case is ignored. The https
  // flag matters only for names that select no other scheme.
  const Row rows[] = {
      {u"ftp.name", false, "ftp"},       {u"FTP.name", true, "ftp"},       {u"news.name", false, "news"},
      {u"nntp.name", false, "news"},     {u"snews.name", false, "snews"},  {u"SecNews.name", false, "snews"},
      {u"nntps.name", false, "snews"},   {u"gopher.name", false, "gopher"}, {u"wais.name", false, "wais"},
      {u"www.name", false, "http"},      {u"www.name", true, "https"},     {u"ftpname", false, "http"},
  };
  for (const Row& row : rows) EXPECT_STREQ(row.scheme, HostCandidateScheme(row.name, row.https));
}

}  // namespace
