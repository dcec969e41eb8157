// The library's native functions run through the interpreter: each row
// once in one long run and once a step at a time with a collection before
// every step, so that a conversion stub and its resumption are crossed at
// every point; then against node where the two agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/library_test_support.h"
#include "core/script/tests/native_test_support.h"

namespace {

using library_testing::ExpectNodeAgrees;
using library_testing::ZoneClock;

// An hour east of UTC, so that local and UTC getters differ.
constexpr int32_t EAST_BIAS = -3600;

// The tables below pass a braced list, which picks this wrapper, so each of them runs an hour east
// of UTC. The clock has to be declared before the rows run, and it lives until they are done.
void RunRows(const std::vector<library_testing::Row>& rows) {
  ZoneClock clock(EAST_BIAS);
  // The qualification is needed, since an unqualified call would find this function itself.
  library_testing::RunRows(rows);
}

// The order shows only through side effects. In the fourth row valueOf logs c, then b, then a, and
// the sum reads s after the call, hence "9cba". In the second row the scan meets 1, then NaN, and
// stops before the object, so its valueOf never runs and n stays 0.
TEST(NativeLibraryTest, MaxAndMinScanFromTheLastArgumentAndStopAtNaN) {
  RunRows({
      {"Math.max() + ',' + Math.min()", "-Infinity,Infinity"},
      {"Math.max(1, 3, 2) + ',' + Math.min(1, -3, 2) + ',' + Math.min(1.5, 2) + ',' + Math.max(1, '7', null)",
       "3,-3,1.5,7"},
      {"var n = 0; Math.min({valueOf: function () { n++; return 0; }}, NaN, 1) + ',' + n", "NaN,0"},
      {"var s = ''; function v(c, x) { return {valueOf: function () { s += c; return x; }}; }"
       " Math.max(v('a', 1), 2, v('b', 9), v('c', 3)) + s",
       "9cba"},
      {"try { Math.max({valueOf: function () { throw 'out'; }}) } catch (e) { e }", "out"},
      {"Math.max(1, {valueOf: function () { return NaN; }}, 5)", "NaN"},
  });
}

// Bounds are truncated, clamped to the text and then swapped if out of order: (4, 1) becomes (1,
// 4) and gives "bcd". An undefined end means the length, but a NaN end means 0, so (1, NaN)
// becomes (0, 1) and gives "a". The receiver is converted too, which is how 12345 yields "23".
TEST(NativeLibraryTest, SubstringClampsOrdersAndConvertsThroughStubs) {
  RunRows({
      {"'abcdef'.substring(4, 1) + '|' + 'abc'.substring(NaN) + '|' + 'abc'.substring() + '|' + 'abc'.substring(-5, 99)",
       "bcd|abc|abc|abc"},
      {"'abc'.substring(1.7) + '|' + 'abc'.substring(2, undefined) + '|' + 'abc'.substring(1, NaN) + '|' +"
       " 'abc'.substring(1, 1)",
       "bc|c|a|"},
      {"'abcdef'.substring({valueOf: function () { return 2; }}, {toString: function () { return '4'; }})", "cd"},
      {"String.prototype.substring.call({toString: function () { return 'xyz'; }}, 1)", "yz"},
      {"String.prototype.substring.call(12345, 1, 3) + typeof String.prototype.substring.call(5)", "23string"},
      {"try { 'abc'.substring({valueOf: function () { throw 'x'; }}) } catch (e) { e }", "x"},
  });
}

TEST(NativeLibraryTest, SplitGivesWhatNodeGives) {
  // The rows cover the empty text (one piece for ',' but none for ''), unset captures, and a limit
  // of -1, which wraps to 2^32 - 1 and so cuts nothing. One row logs s and l to pin which of
  // separator and limit is converted first. Another checks that a split leaves the lastIndex of
  // the page's own RegExp alone.
  native_testing::ExpectNodeAgreesInRounds({
      "'a,b,c'.split(',').join('|') + ' ' + 'a,b,c'.split(',', 2).join('|') + ' ' + 'abc'.split('').join('|') + ' ' +"
      " 'abc'.split().length + ' ' + 'abc'.split(undefined, 0).length",
      "''.split(',').length + ' ' + ''.split('').length + ' ' + 'a,,b,'.split(',').length + ' ' +"
      " ',a'.split(',').join('|') + ' ' + 'abab'.split('ab').length + ' ' + 'aXbXXc'.split('XX').join('|')",
      "'a1b2c3'.split(/\\d/).join('|') + ' ' + 'a1b'.split(/(\\d)/).join('|') + ' ' + 'ab'.split(/(?:)/).join('|') +"
      " ' ' + ''.split(/x/).length + ' ' + ''.split(/(?:)/).length + ' ' + 'aaa'.split(/a*/).length",
      "'A<B>bold</B>and<CODE>coded</CODE>'.split(/<(\\/)?([^<>]+)>/).join('|') + ' ' +"
      " String('a1b'.split(/(x)?1/)[1])",
      "'a b  c'.split(/ +/, 2).join('|') + ' ' + 'abc'.split(/B/gi).join('|') + ' ' +"
      " (function () { var r = /x/; 'axb'.split(r); return r.lastIndex + String(r.global); })()",
      "String.prototype.split.call(12345, 3).join('|') + ' ' + 'a-b'.split({toString: function () { return '-'; }}).join('|') +"
      " ' ' + 'a-b-c'.split('-', {valueOf: function () { return 2; }}).join('|') + ' ' + 'a-b'.split('-', -1).length",
      "var s = ''; 'a'.split({toString: function () { s += 's'; return ','; }}, {valueOf: function () { s += 'l'; return 5; }}); s",
      "try { 'a'.split({toString: function () { throw 'e'; }}) } catch (e) { e }",
  });
}

// The matches run inside the routine: the statics are the last match's,
// captures (unset ones included) are spliced in up to the limit, and a
// match that needs many slices resumes where it stopped.
TEST(NativeLibraryTest, SplitByRegExpLeavesTheStaticsOfItsLastMatchAndResumesSlowMatches) {
  // In the second row limit 2 is filled by the first match alone (a and its capture 1), while
  // limit 3 needs the second match to cut off b. The statics read after each call therefore tell
  // how far the matching went. The long runs of a make (a+)+b try every way of dividing them
  // before it fails.
  native_testing::ExpectNodeAgreesInRounds({
      "'x1y22z'.split(/(\\d)+/).join('|') + ' ' + RegExp.$1 + RegExp.leftContext + '|' + RegExp.rightContext",
      "'a1b2c3'.split(/(\\d)/, 2).join('|') + ' ' + RegExp.$1 + RegExp.rightContext + ' ' +"
      " 'a1b2c3'.split(/(\\d)/, 3).join('|') + ' ' + RegExp.$1 + RegExp.rightContext",
      "'ab'.split(/(x)?/).length + ' ' + String('ab'.split(/(x)?/)[1]) + ' ' + RegExp.leftContext +"
      " RegExp.rightContext",
      "'aaaaaaaaaaaaaaaa!b,ab'.split(/(a+)+b/).join('|') + ' ' + RegExp.$1 + RegExp.leftContext",
      "'x,aaaaaaaaaaaaaaaaaaa!'.split(/,|(a+)+b/).join('|') + ' ' + RegExp.rightContext",
      "'aaaaaaaaaaaaaaaaaa'.split(/(a+)+b/).length + ' ' + ''.split(/(a+)+b/).length",
  });
}

// A match that backtracks through some 2^19 steps gives the thread back
// many times, whatever budget the round has.
TEST(NativeLibraryTest, ASlowSeparatorMatchEndsItsRoundEachSlice) {
  library_testing::LibraryShell shell;
  ASSERT_TRUE(shell.ready);
  CompiledFunctionCell* program = shell.CompileText("'x,aaaaaaaaaaaaaaaaaaa!'.split(/,|(a+)+b/).join('|')");
  ASSERT_NE(program, nullptr);
  // The rounds are driven by hand here because RunInRounds does not report how many it took.
  ASSERT_TRUE(RecoveryFrame::Run([&] { shell.context.PrepareProgram(program, nullptr, 0); }).IsOk());
  int rounds = 0;
  int answer = ROUND_CONTINUE;
  // The cap turns a match that never ends into a failed assertion below instead of a hang.
  while (answer == ROUND_CONTINUE && rounds < 100000) {
    // Each round starts with a full million units, so the number of rounds reflects the slices of
    // the match and not a budget running dry.
    int32_t units = 1000000;
    answer = shell.context.RunRound(&units, true, false);
    ++rounds;
  }
  ASSERT_EQ(answer, ROUND_FINISHED);
  // The comma matches with (a+) unset, and join writes that capture as an empty text, hence the
  // two bars in a row.
  EXPECT_EQ(shell.Text(*shell.context.stack_top), "x||aaaaaaaaaaaaaaaaaaa!");
  // A match run in one go would finish in a single round. The bound is loose so that it does not
  // depend on the exact size of a slice.
  EXPECT_GT(rounds, 100);
}

// 23:04 UTC on 1 June is 00:04 on 2 June an hour east, so date, weekday and hour all differ
// between the first two rows. The offset is in minutes and negative to the east: -3600 seconds
// give -60. getYear drops the century only for 1900 to 1999, so 2005 and 1899 come back whole,
// where node would give 105 and -1.
TEST(NativeLibraryTest, DateGettersReadTheTimeValueInLocalTimeOrUtc) {
  RunRows({
      {"var d = new Date(Date.UTC(1999, 5, 1, 23, 4, 5, 6)); [d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(),"
       " d.getUTCDay(), d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds()].join()",
       "1999,5,1,2,23,4,5,6"},
      {"var d = new Date(Date.UTC(1999, 5, 1, 23, 4, 5, 6)); [d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(),"
       " d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds(), d.getTimezoneOffset()].join()",
       "1999,5,2,3,0,4,5,6,-60"},
      {"var d = new Date(Date.UTC(1969, 11, 31, 23, 59, 59, 999)); [d.getUTCDay(), d.getUTCHours(),"
       " d.getUTCMilliseconds(), d.getUTCFullYear(), d.getFullYear()].join()",
       "3,23,999,1969,1970"},
      {"new Date(NaN).getYear() + ',' + new Date(99, 5, 1).getYear() + ',' + new Date(2005, 0, 1).getYear() + ',' +"
       " new Date(1899, 11, 31, 23).getYear()",
       "NaN,99,2005,1899"},
      {"new Date(5).valueOf() + new Date(5).getTime() + ',' + new Date(NaN).getUTCHours()", "10,NaN"},
      // Local time runs past the last time value by the zone's offset.
      {"var d = new Date(8.64e15); [d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(), d.getHours()].join()",
       "275760,8,13,6,1"},
  });
}

// TypeError 26 for a receiver that is no Date, caught by the page.
TEST(NativeLibraryTest, AGetterOnAnotherReceiverRaisesACatchableTypeError) {
  // RunRowsInRounds sets no zone of its own, so the clock is held here for the whole table.
  ZoneClock clock(EAST_BIAS);
  // These rows need the context's own run loop, where a raised error reaches the script's
  // handlers. The 300 turns check that raising and catching can be repeated in one run, and the
  // last row that finally runs before the outer catch.
  native_testing::RunRowsInRounds({
      {"try { Date.prototype.getTime.call({}) } catch (e) {"
       " (e instanceof TypeError) + ':' + e.message.indexOf('on line 1: Date.[[get]] requires a Date object') }",
       "true:10"},
      {"function f() { try { return Date.prototype.getUTCDay.call(5); } catch (e) { return 'in'; } } f() + f()", "inin"},
      {"var n = 0; for (var i = 0; i < 300; i++) { try { new Date().getDay.call(null); } catch (e) { n++; } } n", "300"},
      {"var s = ''; try { try { Date.prototype.getYear.call([]); } finally { s += 'f'; } } catch (e) { s += 'c'; } s",
       "fc"},
  });
}

TEST(NativeLibraryTest, NativesGiveWhatNodeGives) {
  // Only rows on which both sides agree belong here. Those that log the order of Math.max
  // conversions, or count them before a NaN, stay in the table above, because node converts all
  // arguments from first to last.
  const std::vector<std::string> rows = {
      "Math.max() + ',' + Math.min() + ',' + Math.max(1, 3, 2) + ',' + Math.min(1, -3, 2) + ',' + Math.max(1, '7', null)",
      "Math.min({valueOf: function () { return 4; }}, 5) + ',' + Math.max(1, NaN, 5) + ',' + Math.max(-0, 0)",
      "'abcdef'.substring(4, 1) + 'abc'.substring(NaN) + 'abc'.substring(-5, 99) + 'abc'.substring(1.7) + 'abc'.substring(1, NaN)",
      "String.prototype.substring.call(12345, 1, 3) + 'abcdef'.substring({valueOf: function () { return 2; }})",
      "var d = new Date(Date.UTC(1999, 5, 1, 23, 4, 5, 6)); [d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(),"
      " d.getUTCDay(), d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds()].join()",
      "var d = new Date(Date.UTC(1999, 5, 1, 23, 4, 5, 6)); [d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(),"
      " d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds(), d.getTimezoneOffset()].join()",
      "var d = new Date(-1); [d.getUTCDay(), d.getUTCHours(), d.getUTCMilliseconds(), d.getFullYear(), d.valueOf()].join()",
      "var d = new Date(2000, 1, 29, 0, 30); [d.getDate(), d.getUTCDate(), d.getHours(), d.getUTCHours(), d.getTime()].join()",
  };
  ExpectNodeAgrees("TZ=UTC node", 0, rows);
  // The sign in Etc/GMT names is reversed, so GMT-1 is an hour east of UTC and matches EAST_BIAS.
  // Zone and bias must change together, or the rows with local getters disagree.
  ExpectNodeAgrees("TZ=Etc/GMT-1 node", EAST_BIAS, rows);
}

}  // namespace
