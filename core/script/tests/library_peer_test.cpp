// The library's functions against node on texts where ES3 and later
// editions agree and the library makes no choice of its own (the HTML
// methods' upper-case tags, "NaN" for an invalid date): each expression's
// String() value, line by line, in ASCII.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::ExpectNodeAgrees;

// Runs the same script lines in the library and in node and requires equal text. Two tests pass
// their lines to ExpectNodeAgrees with a node command that fixes the time zone and a matching
// offset for the library's side. The last test runs node alone and shows that a line cannot
// disturb the one after it, which the comparison relies on, since a whole list goes to node
// together. A line may hold several statements; its last expression is what counts. New rows must
// keep to behaviour that both sides share.
constexpr const char* kRows[] = {
    "'abc'.replace('b', '[$&]') + 'abc'.replace('b', \"[$'$$]\") + 'abc'.replace('b', '[$`]')",
    "'abc'.replace('b', 'x$') + 'abc'.replace('b', '$0$1') + 'abc'.replace('z', 'y')",
    "'abcb'.replace('b', function (m, at, s) { return m + at + s.length; })",
    "'abc'.charAt(1) + 'abc'.charCodeAt(2) + 'abc'.charAt(5) + 'abc'.charCodeAt(-1)",
    "'abcabc'.indexOf('c', 3) + ',' + 'abcabc'.lastIndexOf('a') + ',' + 'abc'.lastIndexOf('a', 0) + ',' + 'a'.indexOf('', 5)",
    "'abcdef'.slice(-2) + 'abcdef'.slice(1, -4) + 'abcdef'.slice(4, 2) + 'abcdef'.substr(-2) + 'abc'.substr(1)",
    "'MiXed'.toUpperCase() + 'MiXed'.toLowerCase() + 'abc'.concat(1, null, [2, 3])",
    "String.fromCharCode(65, 66.7, 65536 + 67) + String.fromCharCode() + String.fromCharCode('68')",
    "(1e21).toFixed(2) + ' ' + (123.456).toFixed(1) + ' ' + (0.000001).toFixed(7) + ' ' + (12).toFixed()",
    "(123.456).toPrecision(4) + ' ' + (0.00001234).toPrecision(2) + ' ' + (1234).toExponential(1) + ' ' + (5).toPrecision()",
    "(255).toString(16) + ' ' + (255).toString(2) + ' ' + (-255).toString(36) + ' ' + (3).toString('2')",
    "escape('\\u0100') + escape('a b@*_+-./') + escape('\\u1234\\u00e9\\n')",
    "unescape('%u00') + unescape('%41%u0042%') + unescape('%4g%u12') + unescape('%u0041%5a')",
    "encodeURI('a b#\\u00e9') + encodeURIComponent('a b#;/') + decodeURI('%23%20') + decodeURIComponent('%23%41')",
    "parseInt('ff', 16) + ',' + parseInt('12', 1) + ',' + parseInt(' 42x') + ',' + parseInt('z', 36)",
    "parseFloat('3.5e1x') + ',' + isNaN('x') + ',' + isFinite('1') + ',' + isFinite('1/0')",
    "Math.pow(2, 10) + ',' + Math.pow(1, 1 / 0) + ',' + Math.pow(0 / 0, 0) + ',' + Math.atan2(1, 1) + ',' + Math.round(-2.5)",
    "[1, 2, 3, 4].slice(1, -1) + '|' + [1, 2].concat([3, [4]], 5) + '|' + [1, , 3].reverse()",
    "var a = [1, 2, 3, 4, 5]; a.splice(1, 2, 'x') + ':' + a + ':' + a.splice(-1, 1) + ':' + a.splice(0, 9)",
    "var a = [3, 4]; a.unshift(1, 2) + ':' + a.join('-') + ':' + a.shift() + a.pop() + ':' + a.push(7, 8) + a",
    "[10, 9, 1].sort() + ':' + [10, 9, 1].sort(function (a, b) { return a - b; }) + ':' + ['b', 'a', 'c'].sort()",
    "var a = [3, , 1, , 2]; a.sort(); a.length + ':' + a + (3 in a) + (2 in a) + ':' + [, 8, , , 3].sort()",
    "var a = []; for (var i = 0; i < 60; i++) a[i] = (i * 37) % 61; a.sort(function (x, y) { return x - y; }).join(' ')",
    "var a = []; for (var i = 0; i < 30; i++) a[i] = 'k' + (i * 7) % 13; a.sort().join('')",
    "[1, 2, 1].indexOf(1, 1) + ',' + [1, 2, 1].lastIndexOf(1, -2) + ',' + [1, 2, 1].indexOf(1, -1e9) + [1].indexOf('1')",
    "[1, 2, 3].map(function (x, i) { return x * 10 + i; }) + ':' + [1, 2, 3].filter(function (x) { return x & 1; })",
    "[1, 2].every(function (x) { return x > 0; }) + ',' + [1, 2].some(function (x) { return x > 1; }) + [1, [2, [3]], null]",
    "({}).toString() + Object.prototype.toString.call([]) + Object.prototype.toString.call(new Date(0))",
    "var o = {a: 1}; o.hasOwnProperty('a') + ',' + o.propertyIsEnumerable('a') + ',' + ({}).hasOwnProperty('toString')",
    "(({valueOf: function () { return 7; }}) + 1) + ('' + {valueOf: function () { return 1; }, toString: function () { return 't'; }})",
    "String({valueOf: function () { return 1; }, toString: function () { return 't'; }}) + [1, 2].toLocaleString()",
    "Function('a', 'b', 'return a + b')(1, 2) + (function (a, b) { return this.k + a + b; }).apply({k: 1}, [2, 3])",
    "new Boolean(0).toString() + Boolean('x') + Number('7') + Number() + new String('ab').length + String(12)",
    "Date.UTC(99, 0) + ',' + Date.UTC(2000, 1, 29, 12) + ',' + Date.UTC(100, 0) + ',' + Date.UTC(1970, 0, 1, 0, 0, 0, 5)",
    "new Date(Date.UTC(2000, 0, 1)).setUTCHours(5) + ',' + new Date(0).setUTCMonth(1) + ',' + new Date(0).setTime('5')",
    "Date.parse('Thu, 01 Jan 1970 00:00:00 GMT') + ',' + Date.parse('x')",
    "new TypeError('m').message + new RangeError().name + (new URIError() instanceof Error) + eval('1 + 2')",
};

// Many rows join several results into one text, so a difference has to be traced to its part. The
// row with a function as replacement gives "ab14cb": the match "b", its position 1 and the length
// 4 stand in place of the first "b" only. The sort rows keep clear of ordering choices: the 60
// numbers are all different, and the repeated "k" strings are equal in every way, so their order
// among themselves cannot show.
TEST(LibraryPeerTest, ExpressionsGiveWhatNodeGives) {
  ExpectNodeAgrees("TZ=UTC node", 0, std::vector<std::string>(std::begin(kRows), std::end(kRows)));
}

// The zone name has its sign reversed, as POSIX does: Etc/GMT-1 is one hour east of UTC. The
// offset counts the other way too, -3600 seconds for that hour, and must be changed together with
// the name. The zone has no daylight saving, so one offset serves all dates.
TEST(LibraryPeerTest, LocalDateSettersGiveWhatNodeGivesAnHourEastOfUtc) {
  // The hour shows in the results. Time 0 is 01:00 local, so setHours(0, 0, 0, 0) goes back to
  // local midnight and gives -3600000. Day 32 of December 1999 is 1 January 2000, local midnight,
  // which gives 946681200000.
  const std::vector<std::string> input = {
      "new Date(2000, 0, 1, 12, 30).setMilliseconds(0) + ',' + new Date(0).setHours(0, 0, 0, 0)",
      "new Date(0).setMinutes(5, 6, 7) + ',' + new Date(0).setSeconds(30, 500)",
      "new Date(99, 11, 31).setDate(32) + ',' + new Date(0).setMonth(5, 15)",
      "new Date(0).setFullYear(2001, 1, 3) + ',' + new Date(0).setYear(98) + ',' + new Date(0).setYear(2005)",
      "new Date(2004, 1, 29, 23, 59, 59, 999).setUTCDate(1) + ',' + new Date(100, 0).setMilliseconds(1)",
  };
  ExpectNodeAgrees("TZ=Etc/GMT-1 node", -3600, input);
}

// A line that changes a built-in or a global sees its change, and the line
// after it gets from node what it gets alone.
TEST(LibraryPeerTest, NodeAnswersEachLineUntouchedByTheLinesBefore) {
  const struct {
    const char* change;
    const char* probe;
  } kCases[] = {
      {"Array.prototype[1] = 'p'", "[0, , 2].join()"},
      {"Array.prototype.join = function () { return 'j'; }", "String([1, 2])"},
      {"Object.prototype.toString = function () { return 'o'; }", "String({})"},
      {"String.prototype.charAt = function () { return 'c'; }", "'ab'.charAt(1)"},
      {"Number.prototype.toString = function () { return 'n'; }", "(5).toString()"},
      {"delete Math.max", "typeof Math.max"},
      {"var seen = 1", "typeof seen"},
  };
  std::vector<std::string> together, alone;
  for (const auto& c : kCases) {
    // Case i puts its changed line at 2 * i and the bare probe right after it, at 2 * i + 1; the
    // list of probes alone has it at i.
    together.push_back(std::string(c.change) + "; " + c.probe);
    together.push_back(c.probe);
    alone.push_back(c.probe);
  }
  const PeerRun after = library_testing::NodeLines("node", together);
  const PeerRun first = library_testing::NodeLines("node", alone);
  ASSERT_TRUE(after.ok && first.ok) << (after.lines.empty() ? "" : after.lines.back());
  // Both sizes must hold before the loop, which indexes the two answers by these positions.
  ASSERT_EQ(after.lines.size(), together.size());
  ASSERT_EQ(first.lines.size(), alone.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    // The change must be visible in its own line; otherwise the equality below would hold for a
    // probe that cannot notice it. For the first case the changed line gives "0,p,2", as join
    // reads the hole at index 1 through the prototype, while the bare probe must give "0,,2" both
    // times.
    EXPECT_NE(after.lines[2 * i], first.lines[i]) << together[2 * i];
    EXPECT_EQ(after.lines[2 * i + 1], first.lines[i]) << alone[i] << " after " << kCases[i].change;
  }
}

}  // namespace
