// The RegExp constructor's statics after a match: views over the matched
// text that a later match, a failed match or a change to the input's
// variable must never show stale or altered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/objects/script_object.h"
#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::ExpectNodeAgrees;
using library_testing::LibraryShell;

constexpr const char* kRows[] = {
    // A failed match keeps the last match's statics.
    "/(b)/.exec('abc'); /z/.exec('q'); 'q'.replace(/z/g, 'w'); RegExp.leftContext + RegExp.rightContext + RegExp.$1",
    // The input grows in place after the match.
    "var s = 'ab' + 'c'; /b/.exec(s); s += 'def'; RegExp.leftContext + '|' + RegExp.rightContext + '|' + s",
    // A context that reaches the end of its buffer, then both it and the
    // input are extended.
    "var s = 'ab' + 'cd'; /$/.exec(s); var a = RegExp.leftContext + 'Q'; var b = s + 'R'; "
    "a + b + RegExp.leftContext + s + RegExp.rightContext.length",
    "/b/.exec('xbx'); var first = RegExp.leftContext; /c/.exec('ycy'); first + RegExp.leftContext + "
    "RegExp.rightContext",
    "'a1b2c3'.replace(/(\\d)/g, '-'); RegExp.leftContext + '|' + RegExp.rightContext + '|' + RegExp.$1",
    "'a,b;c'.split(/[,;]/); RegExp.leftContext + '|' + RegExp.rightContext",
    // Groups past the ninth, and callers that want only the match.
    "/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)/.exec('abcdefghij'); RegExp.$9 + RegExp.$1 + RegExp.$5",
    "var m = /(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)?(o)/.exec('-abcdefghijklmo-'); "
    "m.length + m.join('') + m.index + m[14] + RegExp.$9 + RegExp.rightContext",
    "/(x)(y)/.test('axyz'); RegExp.$2 + RegExp.$1 + RegExp.leftContext + RegExp.rightContext + "
    "'axyz'.search(/(z)/) + RegExp.$1 + RegExp.$2.length",
    "/(a)|(b)/.exec('cb'); '[' + RegExp.$1 + '][' + RegExp.$2 + '][' + RegExp.leftContext + ']'",
    "/\\u00e9(.)/.exec('x\\u00e9\\u00e8y'); escape(RegExp.$1 + RegExp.leftContext + RegExp.rightContext)",
    "var t = ''; for (var i = 0; i < 3000; i++) t += 'w' + i + ' '; var n = t.replace(/w(\\d+) /g, '$1,').length; "
    "n + ',' + RegExp.leftContext.length + ',' + RegExp.$1 + ',' + RegExp.rightContext.length",
    "var t = 'ab'; t.match(/b/g); t = t + t; /a/.exec(t.substring(1)); RegExp.leftContext + '|' + "
    "RegExp.rightContext",
};

TEST(RegExpStaticsTest, ContextsAndGroupsGiveWhatNodeGives) {
  ExpectNodeAgrees("TZ=UTC node", 0, std::vector<std::string>(std::begin(kRows), std::end(kRows)));
}

// The views keep the matched text alive on their own: a collection before
// every step must leave every static as one long run leaves it.
TEST(RegExpStaticsTest, TheStaticsOutliveTheirInputThroughCollections) {
  library_testing::ExpectSlicedRunsAgree(kRows);
  LibraryShell shell;
  ASSERT_TRUE(shell.ready);
  EXPECT_EQ(shell.Evaluate("(function () { var s = 'left' + 'MIDDLE' + 'right'; /MIDDLE/.exec(s); })(); "
                           "'x'.replace(/y/, ''); RegExp.leftContext + '|' + RegExp.rightContext",
                           1, true),
            "left|right");
}

}  // namespace

namespace {

using library_testing::Row;

// The statics are the constructor's own properties: a match finds them
// wherever the page's own additions and deletions have left them, and
// leaves their order, attributes and the page's properties alone.
TEST(RegExpStaticsTest, EveryMatchFindsTheStaticsWhereverThePageLeftThem) {
#define NAMES "var names = function () { var n = ''; for (var k in RegExp) n += k + ','; return n; }; "
  library_testing::RunRows({
      {NAMES "var a = names(); /(b)/.exec('abc'); a + '|' + names()",
       "$1,$2,$3,$4,$5,$6,$7,$8,$9,|$1,$2,$3,$4,$5,$6,$7,$8,$9,leftContext,rightContext,"},
      // A context deleted comes back last; the page's property stays between.
      {NAMES "/b/.exec('abc'); RegExp.foo = 1; var d = delete RegExp.leftContext; "
                            "/(c)/.exec('abcd'); d + names() + RegExp.leftContext + RegExp.$1 + RegExp.foo",
       "true$1,$2,$3,$4,$5,$6,$7,$8,$9,rightContext,foo,leftContext,abc1"},
      {NAMES "RegExp.first = 'f'; /(x)(y)/.exec('-xy+'); names() + RegExp.leftContext + "
                            "RegExp.rightContext + RegExp.$2 + RegExp.first",
       "$1,$2,$3,$4,$5,$6,$7,$8,$9,first,leftContext,rightContext,-+yf"},
      // A page's value on a static lasts until the next match, also where
      // the match leaves that group unset.
      {"RegExp.$3 = 'x'; RegExp.$1 = 'q'; var a = RegExp.$3 + RegExp.$1; /z/.exec('a'); a += RegExp.$1; "
       "/(a)/.exec('a'); a + '[' + RegExp.$3 + '][' + RegExp.$1 + ']' + RegExp.propertyIsEnumerable('$3') + "
       "(delete RegExp.$3)",
       "xqq[][a]truefalse"},
      // Many properties of the page's, some deleted between matches, so the
      // statics sit at other places in a larger table each time.
      {"for (var i = 0; i < 40; i++) RegExp['p' + i] = i; /(a)(b)/.exec('1ab2'); "
       "var s = RegExp.$2 + RegExp.leftContext; "
       "for (var i = 0; i < 40; i += 3) delete RegExp['p' + i]; delete RegExp.rightContext; "
       "/(c)/.exec('3c4'); for (var i = 40; i < 60; i++) RegExp['p' + i] = i; /(d)(e)(f)/.exec('5def6'); "
       "s + RegExp.$1 + RegExp.$3 + RegExp.$2 + RegExp.leftContext + RegExp.rightContext + RegExp.p41 + RegExp.p59 + "
       "RegExp.$4.length",
       "b1dfe56" "4159" "0"},
  });
#undef NAMES
}

}  // namespace

namespace {

// A global replace keeps a match's statics back while no script runs, yet a
// match that waits for the next slice sets them first: another script
// running between the slices sees the last finished match.
TEST(RegExpStaticsTest, BetweenTheSlicesOfAReplaceTheStaticsAreItsLastFinishedMatch) {
  library_testing::LibraryShell shell;
  ASSERT_TRUE(shell.ready);
  CompiledFunctionCell* program = shell.CompileText(
      "var s = ''; for (var i = 0; i < 20; i++) s += 'a'; "
      "('xb' + s + 'cb' + 'yb').replace(/(a|aa)+b|([xy])b/g, '-') + RegExp.$2 + RegExp.rightContext.length");
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(RecoveryFrame::Run([&] { shell.context.PrepareProgram(program, nullptr, 0); }).IsOk());
  auto* constructor = static_cast<ScriptObjectCell*>(shell.runtime->constructors[BUILTIN_REGEXP]);
  auto read = [&](std::u16string_view name) {
    EngineValue value = EngineValue::Undefined();
    ScriptObject::GetOwnNamed(constructor, shell.g.identifiers.FindOrIntern(name), &value);
    return shell.Text(value);
  };
  std::vector<std::string> between;
  int answer = ROUND_CONTINUE;
  for (int round = 0; (answer == ROUND_CONTINUE || answer == ROUND_SUSPENDED) && round < 10000000; ++round) {
    int32_t units = 1;
    answer = shell.context.Run(&units, true, false);
    if (answer == ROUND_CONTINUE || answer == ROUND_SUSPENDED) {
      std::string seen = read(u"$2") + "|" + read(u"rightContext").substr(0, 3);
      if (between.empty() || between.back() != seen) between.push_back(seen);
    }
  }
  ASSERT_EQ(answer, ROUND_FINISHED);
  EXPECT_EQ(shell.Text(*shell.context.stack_top), "-aaaaaaaaaaaaaaaaaaaacb-y0");
  // Before the first match, once the long search after it waits, after
  // the replace.
  EXPECT_EQ(between, (std::vector<std::string>{"|und", "x|aaa", "y|"}));
}

}  // namespace
