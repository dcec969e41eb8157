/*
 * Checks the regexp object that sits between a script and the matcher: parsing flags and literals,
 * recompiling and copying, moving `lastIndex`, collecting substrings and running out of memory.
 * The tests compile a pattern into a state, then run it with a LastIndex that plays the script's
 * property. A negative count means the match is suspended and must be called again with the same
 * resume state, zero means no match, and a positive count is the whole match plus its groups. A
 * compile that fails must leave the last good program and source in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/regexp/regexp_object.h"
#include "core/script/tests/regexp_test_support.h"

namespace {

// `lastIndex` as a plain number, counting the writes.
class LastIndex : public RegExpLastIndex {
 public:
  explicit LastIndex(int32_t value) : value(value) {}
  int32_t Read() override { return value; }
  void Write(int32_t written) override {
    value = written;
    ++writes;
  }
  int32_t value;
  // Tells a match that wrote nothing from one that wrote back the same value.
  int writes = 0;
};



TEST(RegExpObject, FlagsAndLiterals) {
  struct Row {
    const char16_t* flags;
    int32_t word;
  } rows[] = {{u"", 0}, {u"g", 4}, {u"gimxy", 31}, {u"mi", 3}, {u"gg", -1}, {u"q", -1}, {u"G", -1}, {u"ixi", -1}};
  // Flags combine as bits in any order, so "mi" gives 3; a repeated, unknown or upper-case letter
  // rejects the whole string with -1.
  for (const Row& row : rows) EXPECT_EQ(ParseRegExpFlags(row.flags), row.word) << RegExpTestEscape(row.flags);

  std::u16string_view pattern, flags;
  // The last slash ends the pattern, so the slash between a and b stays inside it.
  ASSERT_TRUE(SplitRegExpLiteral(u"/a/b/gi", &pattern, &flags));
  EXPECT_EQ(pattern, u"a/b");
  EXPECT_EQ(flags, u"gi");
  ASSERT_TRUE(SplitRegExpLiteral(u"/(?:)/", &pattern, &flags));
  EXPECT_EQ(pattern, u"(?:)");
  EXPECT_EQ(flags, u"");
  EXPECT_FALSE(SplitRegExpLiteral(u"/", &pattern, &flags));
  EXPECT_FALSE(SplitRegExpLiteral(u"ab", &pattern, &flags));
  // The explicit length keeps the NUL, where a string built from the pointer alone would stop at
  // "a".
  EXPECT_EQ(RegExpCompiledPattern(std::u16string(u"a\0b", 3)), u"a\\u0000b");
}

TEST(RegExpObject, CompileKeepsThePreviousStateOnFailure) {
  RegExpObjectState regexp;
  const std::u16string_view flags = u"gi";
  ASSERT_EQ(regexp.Compile(u"a+", &flags), 1);
  EXPECT_EQ(regexp.Flags(), REGEXP_FLAG_GLOBAL | REGEXP_FLAG_IGNORE_CASE);
  EXPECT_EQ(regexp.Program()->CaseMode(), 1);
  const RegExpProgram* first = regexp.Program();
  const std::u16string_view bad_flags = u"gg";
  EXPECT_EQ(regexp.Compile(u"b", &bad_flags), 0);
  EXPECT_EQ(regexp.Compile(u"(", nullptr), 0);
  // Comparing pointers shows that the same program object survived both failures, one from the
  // flags and one from the pattern.
  EXPECT_EQ(regexp.Program(), first);
  EXPECT_EQ(regexp.Source(), u"a+");
  EXPECT_EQ(regexp.Flags(), REGEXP_FLAG_GLOBAL | REGEXP_FLAG_IGNORE_CASE);

  // The source keeps a NUL; the program sees it as an escape and matches it.
  const std::u16string with_nul(u"x\0", 2);
  ASSERT_EQ(regexp.Compile(with_nul, nullptr), 1);
  EXPECT_EQ(regexp.Source(), with_nul);
  LastIndex last(0);
  std::vector<int32_t> pairs;
  EXPECT_EQ(RegExpExec(regexp, last, std::u16string(u"ax\0", 3), &pairs, nullptr), 1);
  EXPECT_EQ(pairs[0], 1);

  // A copy shares the program; given flags decide only `g`.
  RegExpObjectState copy;
  const std::u16string_view copy_flags = u"m";
  ASSERT_EQ(regexp.Compile(u"q", &flags), 1);
  // The source has "gi" and the given "m" lacks `g`, so the copy drops `g`, keeps `i` and does not
  // gain `m`.
  copy.CopyFrom(regexp, &copy_flags);
  EXPECT_EQ(copy.Program(), regexp.Program());
  EXPECT_EQ(copy.Program()->References(), 2);
  EXPECT_EQ(copy.Flags(), REGEXP_FLAG_IGNORE_CASE);
  EXPECT_EQ(copy.Source(), u"q");
}

// With `g` or `y` the match starts at `lastIndex` and success stores the end of the match. A
// failure stores 0 even without those flags, as the "c" row shows.
TEST(RegExpObject, LastIndexAroundAMatch) {
  struct Row {
    const char16_t* pattern;
    const char16_t* flags;
    const char16_t* text;
    int32_t last_before;
    int32_t found_at;  // -1 none
    int32_t last_after;
  } rows[] = {
      {u"a", u"g", u"aba", 1, 2, 3},
      {u"a", u"g", u"aba", 4, -1, 0},  // beyond the text
      {u"a", u"g", u"aba", -1, -1, 0},
      {u"a", u"", u"aba", 2, 0, 2},  // not global: lastIndex ignored and kept
      {u"c", u"", u"aba", 2, -1, 0},
      {u"a", u"y", u"ba", 0, -1, 0},  // no forward search
      {u"a", u"y", u"ba", 1, 1, 2},
      {u"a*", u"g", u"aaa", 3, 3, 3},
  };
  for (const Row& row : rows) {
    RegExpObjectState regexp;
    const std::u16string_view flags = row.flags;
    ASSERT_EQ(regexp.Compile(row.pattern, &flags), 1);
    LastIndex last(row.last_before);
    std::vector<int32_t> pairs;
    RegExpResumeState resume;
    int32_t count;
    while ((count = RegExpExec(regexp, last, row.text, &pairs, &resume)) < 0) {
    }
    // The pairs are read only after a match, since a count of 0 gives them no meaning here.
    EXPECT_EQ(count > 0 ? pairs[0] : -1, row.found_at) << RegExpTestEscape(row.pattern);
    EXPECT_EQ(last.value, row.last_after) << RegExpTestEscape(row.pattern);
  }
}

TEST(RegExpObject, SuspendedMatchLeavesLastIndexAlone) {
  RegExpObjectState regexp;
  const std::u16string_view flags = u"g";
  ASSERT_EQ(regexp.Compile(u"(a+)+b", &flags), 1);
  std::u16string text(14, u'a');
  // The "c" at 14 defeats the attempts inside the run, so the match is "ab" at 15 and `lastIndex`
  // becomes 17, one past its end.
  text += u"cab";
  LastIndex last(1);
  std::vector<int32_t> pairs;
  RegExpResumeState resume;
  int slices = 0;
  int32_t count;
  while ((count = RegExpExec(regexp, last, text, &pairs, &resume)) < 0) {
    ++slices;
    EXPECT_EQ(last.writes, 0);
  }
  // Without a suspension the loop body, and its check on the writes, would never have run.
  EXPECT_GT(slices, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pairs[0], 15);
  EXPECT_EQ(last.value, 17);
}

TEST(RegExpObject, CollectedSubstringsStaticsAndNames) {
  RegExpObjectState regexp;
  ASSERT_EQ(regexp.Compile(u"(?P<x>a)(?P<y>b)?(c)?(?P=x)", nullptr), 1);
  LastIndex last(0);
  RegExpCollected collected;
  RegExpStatics statics;
  ASSERT_EQ(RegExpExecCollect(regexp, last, u"zzaba!", 10, nullptr, &collected, &statics), 4);
  ASSERT_EQ(collected.strings.size(), 4u);
  EXPECT_EQ(collected.strings[0], u"aba");
  EXPECT_EQ(collected.strings[1], u"a");
  EXPECT_EQ(collected.strings[2], u"b");
  EXPECT_FALSE(collected.strings[3].has_value());
  EXPECT_EQ(collected.starts, (std::vector<int32_t>{2, 2, 3, -1}));
  EXPECT_EQ(collected.match_start, 2);
  EXPECT_EQ(statics.groups[0], u"a");
  EXPECT_EQ(statics.groups[1], u"b");
  // The third group took no part: it is absent with start -1 in the collected result, but an empty
  // string in the statics.
  EXPECT_EQ(statics.groups[2], u"");
  EXPECT_EQ(statics.groups[8], u"");
  EXPECT_EQ(statics.left_context, u"zz");
  EXPECT_EQ(statics.right_context, u"!");

  std::vector<RegExpNamedResult> named = RegExpNamedResults(*regexp.Program(), collected);
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].name, u"x");
  EXPECT_EQ(named[0].value, u"a");
  EXPECT_EQ(named[1].name, u"y");
  EXPECT_EQ(named[1].value, u"b");

  // Fewer substrings when fewer are wanted; a group that took no part is absent.
  ASSERT_EQ(RegExpExecCollect(regexp, last, u"aca", 1, nullptr, &collected, nullptr), 4);
  EXPECT_EQ(collected.strings.size(), 1u);
  RegExpExecCollect(regexp, last, u"aca", 4, nullptr, &collected, nullptr);
  EXPECT_FALSE(RegExpNamedResults(*regexp.Program(), collected)[1].value.has_value());
  EXPECT_EQ(RegExpExecCollect(regexp, last, u"bcb", 4, nullptr, &collected, &statics), 0);
}

TEST(RegExpObject, OutOfMemoryKeepsThePreviousProgram) {
  SweepAllocationFailures([] {
    // The state is built inside the lambda so that no run inherits a program from another.
    RegExpObjectState regexp;
    if (RecoveryFrame::Run([&] { regexp.Compile(u"a", nullptr); }) != STATUS_OK) {
      EXPECT_EQ(regexp.Program(), nullptr);
      return;
    }
    const RegExpProgram* before = regexp.Program();
    Status status = RecoveryFrame::Run([&] { regexp.Compile(u"(b|c)+[d-f]", nullptr); });
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(regexp.Program(), before);
      EXPECT_EQ(regexp.Source(), u"a");
    }
  });
}

}  // namespace
