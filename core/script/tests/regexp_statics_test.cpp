// The RegExp constructor's statics after a match: views over the matched
// text that a later match, a failed match or a change to the input's
// variable must never show stale or altered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
