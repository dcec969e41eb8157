#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

// The keys a for-in loop visits, in one long run, a unit at a time, and a
// unit at a time with a collection before every round (the loop's list is
// then all that keeps its names).
TEST(ForInListTest, KeysInOrderOnceEachAndOnlyWhileTheyStand) {
  struct Case {
    const char* source;
    const char* keys;
  };
  const Case cases[] = {
      {"function B() {} B.prototype.x = 1; var o = new B(); o.a = 1; o.b = 2;"
       "var s = ''; for (var k in o) s += k; s",
       "abx"},
      // Indexes ascending before names; a prototype's key the object has is listed once.
      {"var o = {}; o.n = 1; o[2] = 1; o[0] = 1; var s = ''; for (var k in o) s += k + ','; s",
       "0,2,n,"},
      {"function P() {} P.prototype[1] = 1; P.prototype[3] = 1; P.prototype.z = 1; P.prototype.y = "
       "1;"
       "var o = new P(); o[1] = 0; o.z = 0; var s = ''; for (var k in o) s += k; s",
       "1z3y"},
      // A key deleted before its turn is skipped; a key added meanwhile is not visited.
      {"var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) { s += k; delete o.b; o.d = 4; } "
       "s",
       "ac"},
      {"function B() {} B.prototype.x = 1; var o = new B(); o.a = 1;"
       "var s = ''; for (var k in o) { s += k; delete B.prototype.x; } s",
       "a"},
      // Dense arrays and their keys, which are strings.
      {"var a = [5, 6, 7]; var s = ''; for (var k in a) s += k + typeof k; s",
       "0string1string2string"},
      {"var o = {}; o[4294967294] = 1; var s = ''; for (var k in o) s += typeof k + k; s",
       "string4294967294"},
      {"var n = 0; for (var k in null) n++; for (var k in undefined) n++; for (var k in {}) n++; n",
       "0"},
      // A table past its short form, and a loop inside a loop over the same object.
      {"var o = {}; for (var i = 0; i < 30; i++) o['p' + i] = i; var s = 0, last;"
       "for (var k in o) { s += o[k]; last = k; } s + last",
       "435p29"},
      // Long tables losing their oldest names, before and during a loop: a
      // name deleted and stored again comes last.
      {"var o = {}; for (var i = 0; i < 20; i++) o['p' + i] = i; for (i = 0; i < 6; i++) delete "
       "o['p' + i];"
       "o.p0 = 0; delete o.p10; o.p10 = 1; delete o.p18; var s = ''; for (var k in o) s += k + "
       "','; s",
       "p6,p7,p8,p9,p11,p12,p13,p14,p15,p16,p17,p19,p0,p10,"},
      {"var o = {}; for (var i = 0; i < 16; i++) o['q' + i] = i; var s = '';"
       "for (var k in o) { s += k + ','; delete o[k]; if (k == 'q3') o.q3 = 3; delete o.q9; }"
       "for (k in o) s += k + '=' + o[k]; s",
       "q0,q1,q2,q3,q4,q5,q6,q7,q8,q10,q11,q12,q13,q14,q15,q3=3"},
      {"var o = {}, s = 0; for (var i = 0; i < 500; i++) { o['r' + i] = i; if (i >= 20) delete "
       "o['r' + (i - 20)]; }"
       "for (var k in o) s += o[k]; s + ',' + k",
       "9790,r499"},
      {"var o = {a: 1, b: 2}; var s = ''; for (var x in o) for (var y in o) s += x + y; s",
       "aaabbabb"},
      {"function f(o) { var s = ''; for (var k in o) s += k; return s; } f({q: 1, r: 2}) + f([1])",
       "qr0"},
  };
  for (const Case& c : cases) {
    for (int mode = 0; mode < 3; ++mode) {
      interpreter_test::Machine machine;
      ASSERT_TRUE(machine.ready);
      machine.collect_each_round = mode == 2;
      EXPECT_EQ(machine.Evaluate(c.source, mode == 0 ? 1000000 : 1), c.keys) << c.source << " mode " << mode;
    }
  }
}

// The loop's end test is a strict comparison with false; the same word
// compares every other kind of value, objects by identity.
TEST(ForInListTest, StrictEqualityOverEveryKindOfValue) {
  const char* source =
      "var o = {}, p = {}, x = 'ab', y = 'a'; y += 'b';"
      "var pairs = [[x, y], ['', false], [undefined, null], [null, null], [undefined, undefined], [true, true],"
      "  [true, 1], [false, false], ['0', 0], [0 / 0, 0 / 0], [0, -0], [2, 4 / 2], [0.5, 1 / 2], [o, o], [o, p],"
      "  [o, '[object]'], [x, 'ab'], ['a', 'b'], [false, 0]];"
      "var s = '';"
      "for (var i = 0; i < pairs.length; i++) s += (pairs[i][0] === pairs[i][1] ? 1 : 0) +"
      "  '' + (pairs[i][0] !== pairs[i][1] ? 1 : 0);"
      "s";
  // Each pair gives "10" (same) or "01" (not).
  const char* expected = "10" "01" "01" "10" "10" "10" "01" "10" "01" "01" "10" "10" "10" "10" "01" "01" "10" "01" "01";
  for (int32_t budget : {1000000, 1}) {
    interpreter_test::Machine machine;
    ASSERT_TRUE(machine.ready);
    EXPECT_EQ(machine.Evaluate(source, budget), expected) << "budget " << budget;
  }
}

}  // namespace
