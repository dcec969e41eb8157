// The array natives, Function.prototype.call and Math.pow: every
// expression against node, in one long run and a unit at a time with a
// collection before each unit; then the library's own choices where node
// follows a later edition, and the budget each native charges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/native_test_support.h"

namespace {

using native_testing::ExpectNodeAgreesInRounds;
using native_testing::RunInRounds;
using native_testing::RunRowsInRounds;

TEST(NativeArrayTest, JoinAndToStringGiveWhatNodeGives) {
  // No expected values stand here, since node supplies them. In the row that cuts its array, join
  // has read the length 4 before converting, so it gives 1,m,, with two empty places, and the
  // array ends with length 6 from a[5]. Elements are converted as texts, so toString wins over
  // valueOf. A hole reads through to Array.prototype, which gives 0,p,2.
  ExpectNodeAgreesInRounds({
      "[1, 2, 3].join() + '|' + [1, 2, 3].join('-') + '|' + [1, [2, 3]].toString() + '|' + [null, undefined, 1].join()",
      "var a = [1, , 3]; a[9] = 'x'; a.join('') + '|' + a.join() + '|' + [].join() + '|' + [5].join(null) + '|' + [1, 2].join(7)",
      "[1, 2].join({toString: function () { return '+'; }}) + [{toString: function () { return 'o'; }}, 2,"
      " {valueOf: function () { return 1; }, toString: function () { return 't'; }}].join(':')",
      // An element's conversion cuts the array and adds past its old length.
      "var a = [1, {toString: function () { a.length = 1; a[5] = 'z'; return 'm'; }}, 3, 4]; a.join() + '|' + a.length",
      "Array.prototype.join.call({length: 2, 0: 'a', 1: 'b'}, '-') + Array.prototype.join.call('abc', '.')",
      "try { [1, {toString: function () { throw 'no'; }}].join() } catch (e) { e }",
      "Array.prototype[1] = 'p'; [0, , 2].join()",
  });
}

TEST(NativeArrayTest, ConcatReverseSliceSpliceAndUnshiftGiveWhatNodeGives) {
  // The in tests matter because a joined text shows a hole and undefined alike: a hole must stay a
  // hole when it is copied or moved. The reverse of [1, undefined, 3] agrees with node only
  // because the middle element of an odd length is not moved; at the ends the library differs.
  // When slice's bound cuts the array to one element, the result still has the three places read
  // first, 1,, in text.
  ExpectNodeAgreesInRounds({
      "[1, 2].concat(3, [4, , 6], [[7]]).join() + '|' + [].concat.call([1], 2).length + '|' +"
      " Array.prototype.concat.call(5, 6).length",
      "var c = [0, , 2].concat([, 4]); c.length + ':' + (1 in c) + (3 in c) + (4 in c)",
      "var a = []; a.length = 4294967295; try { a.concat([1]) } catch (e) { e.name }",
      "[1, 2, 3, 4].reverse().join() + '|' + [1, 2, 3].reverse().join() + '|' + [].reverse().length + '|' +"
      " (function (a) { return a.reverse() === a; })([1])",
      "var r = [1, , 3, , ].reverse(); r.length + ':' + r.join() + ':' + (0 in r) + (1 in r) + ':' +"
      " (1 in [1, undefined, 3].reverse())",
      "[1, 2, 3, 4, 5].slice(1, 3).join() + '|' + [1, 2, 3].slice(-2).join() + '|' + [1, 2, 3].slice(0, -1).join() +"
      " '|' + [1, 2, 3].slice(5).length + '|' + [1, 2, 3].slice(2, 1).length + '|' + [1, 2, 3].slice(NaN, 1.5).join()",
      "var s = [0, , 2, , 4].slice(1, 4); s.length + ':' + (0 in s) + (1 in s) + (2 in s)",
      "[1, 2, 3].slice({valueOf: function () { return 1; }}, '2').join() +"
      " (function () { return Array.prototype.slice.call(arguments, 1).join(); })(1, 2, 3)",
      // The length is read before the bounds are converted.
      "var a = [1, 2, 3]; a.slice({valueOf: function () { a.length = 1; return 0; }}).join()",
      "var a = [1, 2, 3, 4, 5]; var r = a.splice(1, 2, 'x', 'y', 'z'); a.join() + '|' + r.join() + '|' +"
      " a.splice(-2, 1).join() + a.join()",
      "var a = [1, 2, 3]; a.splice(1, undefined, 9).length + ':' + a.join()",
      "var a = [0, , 2, , 4]; var r = a.splice(-4, 2); a.length + ':' + a.join() + ':' + r.length + (0 in r) +"
      " (1 in r) + ':' + (1 in a)",
      "var a = [1, 2]; a.splice(0, 5, 'a').join() + '|' + a.join() + '|' +"
      " [1, 2, 3].splice({valueOf: function () { return 1; }}, {valueOf: function () { return 1; }}).join()",
      "var o = {length: 3, 0: 'a', 1: 'b', 2: 'c'}; Array.prototype.splice.call(o, 1, 1).join() + o.length + o[1]",
      "var a = [3, 4]; a.unshift(1, 2) + ':' + a.join() + ':' + a.unshift() + ':' +"
      " (function () { var b = [, 1]; b.unshift(0); return b.length + ',' + (1 in b) + b[2]; })()",
  });
}

TEST(NativeArrayTest, PushGivesWhatNodeGives) {
  // push must also work on any object with a length, and with no values it just returns the
  // length. In the loop value i lands at 2i and -i at 2i + 1, so a[299] is -149 and a[599] is
  // -299. The setter row checks both sides: a setter on one array's element 0 is called by its own
  // push, and an ordinary push to another array still stores its 5. The sparse array grows from 21
  // to 51.
  ExpectNodeAgreesInRounds({
      "var a = [1]; a.push(2, 3) + ':' + a.join() + ':' + a.push() + ':' + a.length",
      "var a = [1, , 3]; a.length = 5; a.push('x') + ':' + a.length + (3 in a) + (1 in a) + a[5]",
      "var o = {length: 2}; Array.prototype.push.call(o, 'a') + ':' + o.length + o[2]",
      "(function () { Array.prototype.push.call(arguments, 9); return arguments.length + ':' + "
      "arguments[2]; })(1, 2)",
      "Array.prototype[3] = 'p'; var a = [0, 1]; a.push('q') + ':' + a.join() + ':' + a.push('r') "
      "+ a.join()",
      "var a = [], s = ''; for (var i = 0; i < 300; i++) a.push(i, -i); a.length + ':' + a[299] + "
      "a[599]",
      // One value pushed: a replaced push, push on an object that is no
      // array, an element setter anywhere in the runtime, a sparse array.
      "var own = Array.prototype.push; Array.prototype.push = function (x) { return 'own' + x; }; "
      "var r = [].push(1); Array.prototype.push = own; r + ':' + [1].push(2)",
      "var o = {length: 1, push: Array.prototype.push}; o.push('a') + ':' + o.length + o[1]",
      "var log = ''; var o = []; o.__defineSetter__(0, function (v) { log += 's' + v; }); var b = "
      "[0]; "
      "b.push(5) + ':' + b[1] + ':' + o.push(7) + ':' + log + ':' + o.length",
      "var a = []; a[20] = 1; var b = []; for (var i = 0; i < 30; i++) b.push(a.push(i)); "
      "a.length + ':' + a[21] + a[50] + ':' + b[29] + (5 in a)",
  });
}

TEST(NativeArrayTest, CallAndPowGiveWhatNodeGives) {
  // A this of null, undefined or nothing becomes the global object, and 5 or 's' is wrapped. The
  // first argument is not counted, so n.call(1, 2, 3) sees 2. In join.call.call the inner call
  // becomes the function and join its this, giving 1/2. The recursion to 200 and the throw check
  // that returns and exceptions pass through the native. pow gives NaN for a base of 1 with an
  // infinite exponent.
  ExpectNodeAgreesInRounds({
      "function f(a, b) { return this.x + a + b; } f.call({x: 1}, 2, 3) + '|' + f.call({x: 'p'}, 'q', 'r')",
      "function g() { return this; } (g.call(null) === this) + ',' + (g.call(undefined) === this) + ',' +"
      " typeof g.call(5) + ',' + (g.call() === this) + ',' + g.call('s').length",
      "function n() { return arguments.length; } n.call() + ',' + n.call(1) + ',' + n.call(1, 2, 3)",
      "try { Function.prototype.call.call(5) } catch (e) { e instanceof TypeError }",
      "try { Function.prototype.call.call({}) } catch (e) { e instanceof TypeError }",
      "Math.max.call(null, 1, 5, 2) + ',' + Array.prototype.join.call.call(Array.prototype.join, [1, 2], '/')",
      "function f(n) { return n == 0 ? 0 : 1 + f.call(null, n - 1); } f(200)",
      "function t() { throw 'x'; } try { t.call(null) } catch (e) { e }",
      "Math.pow(2, 10) + ',' + Math.pow(4, 0.5) + ',' + Math.pow(0, -1) + ',' + Math.pow(-8, 1/3) + ',' +"
      " Math.pow(NaN, 0) + ',' + Math.pow(1, Infinity) + ',' + Math.pow(-2, 3) + ',' + Math.pow('3', 2) + ',' +"
      " Math.pow({valueOf: function () { return 2; }}, 3) + ',' + Math.pow(2, -Infinity) + ',' + Math.pow()",
  });
}

// Where the library keeps its own rules: an undefined element counts as
// missing in reverse and unshift, splice needs two arguments, arguments
// objects are spread by concat; huge lengths and the text too large to
// hold.
TEST(NativeArrayTest, TheLibrarysOwnRulesAndHugeLengths) {
  // Expected values are written out because node would answer some rows differently. An array of
  // length 4294967295 with one element joins with an empty separator, but the default comma would
  // need 4294967294 commas, hence MemoryError. In the last row the values go to 4294967293,
  // 4294967294 and 4294967295. The last of these is no array index, so the length stops at
  // 4294967295, and the error text is followed by 2 and 3.
  RunRowsInRounds({
      {"var r = [undefined, 2, 3].reverse(); (0 in r) + ',' + (2 in r) + ',' + r[0]",
       "true,false,3"},
      {"var a = [undefined, 1]; a.unshift(); (0 in a) + ',' + a.length", "false,2"},
      {"var a = [1, 2, 3]; a.splice(1).length + ':' + a.join()", "0:1,2,3"},
      {"(function () { return [0].concat(arguments).length; })(1, 2)", "3"},
      {"var a = []; a[4294967294] = 'e'; a.length + ':' + a.join('') + ':' + a.slice(-1)[0] + "
       "a.slice(-1).length",
       "4294967295:e:e1"},
      {"var a = []; a[0] = 'f'; a.length = 4294967295; a.reverse(); a[4294967294] + (0 in a) + "
       "a.length",
       "ffalse4294967295"},
      {"var a = []; a.length = 4294967295; try { a.join() } catch (e) { e.name }", "MemoryError"},
      {"var a = []; a.length = 4294967295; try { a.unshift(1) } catch (e) { e.name + a.length }",
       "RangeError4294967295"},
      {"var a = []; a.length = 4294967295; try { a.splice(0, 0, 1) } catch (e) { e.name + a.length "
       "}",
       "RangeError4294967295"},
      // Past the largest length the elements still go in by name, then the
      // length is refused.
      {"var a = []; a.length = 4294967294; a.push(1) + ':' + a[4294967294]", "4294967295:1"},
      {"var a = []; a.length = 4294967293; try { a.push(1, 2, 3) } catch (e) { e.name + a.length + "
       "a[4294967294] +"
       " a[4294967295] }",
       "RangeError429496729523"},
  });
}

// Units a program takes in one slice beyond the same program over an
// empty array.
TEST(NativeArrayTest, EachNativeChargesItsWork) {
  // One measured program and the same steps with little or nothing to work on; units is the
  // difference between them, not a total.
  struct Charge {
    const char* program;
    const char* baseline;
    int64_t units;
  };
  // Costs follow the work, not always the length. reverse over 501 places swaps 250 pairs.
  // slice(1, 6) covers five places, one of them a hole, and charges 4. join, concat and unshift
  // charge all 500 places although they are holes. push charges one unit for each value. The
  // values passed to concat, unshift and splice are the same in both programs, so they do not show
  // in the difference.
  const Charge charges[] = {
      {"var a = []; a.length = 500; a.join()", "var a = []; a.length = 0; a.join()", 500},
      {"var a = []; a.length = 500; a.toString()", "var a = []; a.length = 0; a.toString()", 500},
      {"var a = []; a.length = 500; a.concat([1, 2])", "var a = []; a.length = 0; a.concat([1, 2])",
       500},
      {"var a = []; a.length = 501; a.reverse()", "var a = []; a.length = 0; a.reverse()", 250},
      {"var a = [1, 2, 3, 4, 5, , 7]; a.slice(1, 6)", "var a = []; a.slice(1, 6)", 4},
      {"var a = []; a.length = 500; a.unshift(1, 2)", "var a = []; a.length = 0; a.unshift(1, 2)",
       500},
      {"var a = [1, 2, 3, 4, 5, 6, 7]; a.splice(1, 6, 'x')", "var a = []; a.splice(1, 6, 'x')", 5},
      {"var a = [1]; a.push(1, 2, 3)", "var a = [1]; a.push()", 3},
      {"var a = [1]; a.push(1)", "var a = [1]; a.push()", 1},
  };
  for (const Charge& charge : charges) {
    // Two new shells start alike, so neither program sees the other's globals or a budget already
    // partly used.
    library_testing::LibraryShell shell;
    library_testing::LibraryShell empty;
    ASSERT_TRUE(shell.ready && empty.ready);
    // The result is not looked at, only the budget left behind. The budget has to be large enough
    // for one slice to finish the program, or the remainder would say nothing about its cost.
    shell.Evaluate(charge.program, 1000000, false);
    empty.Evaluate(charge.baseline, 1000000, false);
    // The baseline leaves more budget, so it comes first in the subtraction. What both programs
    // spend alike cancels, which keeps the expected units independent of the cost of the
    // surrounding statements.
    EXPECT_EQ(empty.context.budget - shell.context.budget, charge.units) << charge.program;
  }
}

}  // namespace
