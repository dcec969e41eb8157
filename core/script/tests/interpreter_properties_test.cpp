#include <gtest/gtest.h>

#include "core/script/tests/library_test_support.h"

namespace {

// Named reads of plain objects finish in the loop; everything else they
// meet takes the general way, with the same values.
TEST(InterpreterPropertiesTest, NamedReadsGiveNodesValues) {
  library_testing::RunRows({
      // Own and prototype properties, a method's this, a missing name, and the
      // receivers the loop leaves to Step: strings, arrays, functions, wrappers.
      {"function P(v) { this.v = v; } P.prototype.w = 5; P.prototype.m = function () { return this.v + "
       "this.w; }; var p = new P(3); function f() { return [p.v, p.w, p.m(), p.zz, typeof p.toString, "
       "'abc'.length, [1, 2].length, P.length, (function () { return this; }).call(7) + 1, (function () { "
       "return this === p; }).call(p)].join(','); } f()",
       "3,5,8,,function,3,2,1,8,true"},
      // A getter on the prototype.
      {"var proto = { get k() { return this.n * 2; } }; function C() { this.n = 4; } C.prototype = proto; "
       "function f() { var c = new C(); return c.k + c.n; } f()",
       "12"},
      // A deleted property.
      {"function f() { var o = { a: 1 }; var r = o.a; delete o.a; return r + ',' + o.a; } f()",
       "1,undefined"},
      // A prototype property that appears, then an own one that hides it.
      {"function f() { var o = {}; var s = ''; for (var i = 0; i < 3; i++) { s += o.t; if (i == 0) "
       "Object.prototype.t = 1; if (i == 1) o.t = 2; } delete Object.prototype.t; return s; } f()",
       "undefined12"},
      // No object to read from (the test shell reports the error as raised).
      {"function f() { var o = null; return o.x; } f()",
       "error 5 52"},
  });
}

}  // namespace
