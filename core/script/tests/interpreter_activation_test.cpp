#include <gtest/gtest.h>

#include "core/script/tests/library_test_support.h"

namespace {

// Calls whose slots live on the caller's stack region, calls with an
// arguments object, and their returns: each row whole and a step at a time.
TEST(InterpreterActivationTest, SlotsArgumentsAndFramesSurviveCallsAndReturns) {
  library_testing::RunRows({
      // Recursion past several control segments, with fewer and more
      // arguments than parameters, and locals that start undefined each call.
      {"function r(n, a, b) { var x = n * 2, y; if (n == 0) return [a, b, y].join('/'); var s = r(n - 1, a + x, b, 99, "
       "98); return x === n * 2 && y === undefined ? s : '!'; } r(45, 0)",
       "2070//"},
      // Extra arguments beside locals; a nested call between a local's store and its read.
      {"function id(v) { return v; } function f(a) { var l1 = id(a) + 1, l2 = id(l1) * 2; return [a, l1, l2, "
       "id(9, 8, 7)].join(); } function g() { return f(3, 'x', 'y') + ';' + f(); } g()",
       "3,4,8,9;,NaN,NaN,9"},
      // An arguments object outlives its call and keeps the aliased values;
      // the function's own "arguments" is the newest call's, then null.
      {"function h(a, b) { var args = arguments; a = 5; return args; } function k(p) { return k.arguments.length + "
       "k.arguments[0]; } var x = h(1, 2, 3); var r = [x[0], x[1], x[2], x.length, k('q', 'w'), k.arguments].join(); r",
       "5,2,3,3,2q,"},
      // A call with an arguments object inside one without, and back.
      {"function outer(n) { var t = n + 1; return inner(t, t) + t; } function inner() { return arguments.length * "
       "arguments[1]; } outer(4) + ',' + outer(0)",
       "15,3"},
      // apply over plain arrays, holes read from the prototype, array-likes.
      {"function f(a, b, c) { return [a, b, c].join(); } Array.prototype[1] = 'p'; var h = [0]; h[2] = 2; var l = [7]; "
       "l.length = 3; var r = [f.apply(null, h), f.apply(null, [4, 5, 6]), f.apply(null, l), f.apply(null, { length: "
       "2, 0: 'a', 1: 'b' }), f.apply(null)].join(';'); delete Array.prototype[1]; r + ';' + f.apply(null, h)",
       "0,p,2;4,5,6;7,p,;a,b,;,,;0,,2"},
      // A compare function returning, and throwing, between a sort's steps.
      {"var a = [5, 3, 9, 1, 7].sort(function (x, y) { return x - y; }); var e; try { [2, 1].sort(function () { throw "
       "'t'; }); } catch (thrown) { e = thrown; } a.join() + ';' + e",
       "1,3,5,7,9;t"},
      // Constructors: the this made, an object returned instead.
      {"function P(v) { var w = v * 2; this.w = w; } function Q() { this.z = 1; return { q: 2 }; } var p = new P(3), q = "
       "new Q(); [p.w, q.q, q.z].join()",
       "6,2,"},
  });
}

}  // namespace
