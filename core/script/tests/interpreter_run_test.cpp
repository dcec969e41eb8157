/*
 * Compiles small script programs, runs each on a fresh machine and compares the text of its
 * outcome with the one in its table. The tables cover the language at large, then number, string
 * and name operations at their edges. RunTable does the running and the tests differ only in how
 * they call it: with a large budget, in slices of one unit, or in slices of three with a
 * collection before each round. Since the expected texts stay the same, a difference points at
 * state lost at a stop or a cell freed too early.
 */
#include <gtest/gtest.h>

#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

// The expected text is that of the completion value when the program ends normally. A program that
// fails gives a text starting with error, and one that ends in an uncaught throw gives uncaught
// followed by the thrown value.
struct Case {
  const char* source;
  const char* expected;
};

// The budget is that of one slice, not a limit on the run: Evaluate resumes until the program
// ends, which is why a budget of 1 gives the same results as a million.
void RunTable(const Case* cases, size_t count, int32_t budget = 1000000, bool collect = false) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].source);
    // A new machine for each row, because the programs reuse global names such as a, o and f, and
    // a variable left by one row could change the next.
    Machine machine;
    machine.collect_each_round = collect;
    EXPECT_EQ(machine.Evaluate(cases[i].source, budget), cases[i].expected);
  }
}

// Programs compiled by the real compiler and run to their completion value.
const Case LANGUAGE[] = {
    {"1 + 2 * 3", "7"},
    {"var a = 5; a -= 7; a", "-2"},
    {"0.5 + 0.25", "0.75"},
    {"1e300 * 1e10", "Infinity"},
    {"'ab' + 1 + 2", "ab12"},
    {"1 + 2 + 'x'", "3x"},
    {"7 % -3", "1"},
    {"-7 >> 1", "-4"},
    {"-1 >>> 28", "15"},
    {"2147483647 + 1", "2147483648"},
    {"typeof 1 + typeof 'a' + typeof null + typeof undefined + typeof {}", "numberstringobjectundefinedobject"},
    {"1 < 2 && 'b' > 'a' && !(NaN == NaN)", "true"},
    {"null == undefined", "true"},
    {"0 === -0", "true"},
    {"'1' == 1", "true"},
    {"var s = 0; for (var i = 0; i < 100; i++) s += i; s", "4950"},
    {"var n = 0; while (true) { if (++n == 10) break; } n", "10"},
    {"var n = 0; do { n++; } while (n < 5); n", "5"},
    {"var k = 0; outer: for (var i = 0; i < 5; i++) for (var j = 0; j < 5; j++) { if (j == 2) continue outer; k++; } k", "10"},
    {"function f(x, y) { return x * y; } f(6, 7)", "42"},
    {"function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); } fact(10)", "3628800"},
    {"function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } fib(20)", "6765"},
    {"function f(a, b) { return b; } f(1)", "undefined"},
    {"function d(n) { return n == 0 ? 0 : 1 + d(n - 1); } d(3000)", "3000"},
    {"function d(n, a, b, c) { if (n == 0) return a + b + c; var r = d(n - 1, a, b + 1, c); return r; } d(500, 1, 0, 2)", "503"},
    {"function f(a) { return a + arguments_count(); } function arguments_count() { return 1; } f(2)", "3"},
    {"function mk() { var c = 0; return function () { return ++c; }; } var g = mk(); g(); g(); g()", "3"},
    {"function mk(x) { return function (y) { return x + y; }; } mk(10)(5)", "15"},
    {"var o = {a: 1, b: {c: 2}}; o.a + o.b.c", "3"},
    {"var o = {}; o.x = 3; o['y'] = 4; o.x * o.y", "12"},
    {"var a = [1, 2, 3]; a[1] + a.length", "5"},
    {"var a = []; a[4] = 1; a.length", "5"},
    {"function P(x) { this.x = x; } var p = new P(9); p.x", "9"},
    {"function P() {} P.prototype.k = 4; new P().k", "4"},
    {"function P() { return 5; } typeof new P()", "object"},
    {"function P() {} new P() instanceof P", "true"},
    {"var o = {}; 'x' in o", "false"},
    {"var o = {x: 1}; delete o.x; o.x", "undefined"},
    {"var s = ''; for (var k in [10, 20, 30]) s += k; s", "012"},
    {"var o = {b: 1, a: 2}; o[1] = 0; o[0] = 0; var s = ''; for (var k in o) s += k; s", "01ba"},
    {"function P() {} P.prototype.x = 1; var o = new P(); o.x = 2; o.y = 3; var s = ''; for (var k in o) s += k; s", "xy"},
    {"var o = {a: 1, b: 2}; var s = ''; for (var k in o) { delete o.b; s += k; } s", "a"},
    {"var o = {a: 1}; ('a' in o) + ',' + (0 in [5]) + ',' + (1 in [5])", "true,true,false"},
    {"var r; try { throw 5; } catch (e) { r = e + 1; } r", "6"},
    {"var r = 0; try { r = 1; } finally { r += 10; } r", "11"},
    {"function f() { try { return 1; } finally { g = 2; } } var g = 0; f() + g", "3"},
    {"var r = ''; try { try { throw 'a'; } finally { r += 'f'; } } catch (e) { r += e; } r", "fa"},
    {"function thrower() { throw 'deep'; } var r; try { thrower(); } catch (e) { r = e; } r", "deep"},
    {"var x = 1; switch (x) { case 0: 'zero'; break; case 1: 'one'; break; default: 'other'; }", "one"},
    {"var s = ''; switch (3) { case 1: s += 1; default: s += 'd'; case 2: s += 2; } s", "d2"},
    {"var o = {a: 1}; with (o) { a = 5; } o.a", "5"},
    {"var x = 1; x += 1, x *= 3; x", "6"},
    {"var v = {valueOf: 7}; 1 == v", "false"},
    {"Math_like = 3; Math_like", "3"},
    {"undefinedName", "error 3 57 undefinedName"},
    {"var n = null; n.x", "error 5 52"},
    {"var n = 1; n()", "error 5 53"},
    {"var n = {}; n.m()", "error 5 53"},
    {"var o = {}; o()", "error 5 5"},
    {"var o = {}; new o()", "error 5 4"},
    {"throw 'x'", "uncaught x"},
    {"var o = { get p() { return 41 + 1; } }; o.p", "42"},
    {"var o = { set p(v) { this.q = v * 2; } }; o.p = 4; o.q", "8"},
    {"var o = { get p() { return 1; } }; o.p = 5", "error 5 58"},
};

// Several rows depend on order. A switch on 3 enters at the default in the middle and falls into
// case 2, giving d2. Index names are listed before the others and in rising order, so 1 and 0
// added after b and a still give 01ba. A name deleted during for-in before its turn is not
// visited, which leaves a alone.
TEST(InterpreterRunTest, ProgramsGiveTheirValues) { RunTable(LANGUAGE, std::size(LANGUAGE)); }

// The same programs in slices of one unit: every budget stop resumes where it stopped.
TEST(InterpreterRunTest, ProgramsGiveTheSameValuesInOneUnitSlices) { RunTable(LANGUAGE, std::size(LANGUAGE), 1); }

}  // namespace

namespace {

// Three units let a round stop in the middle of expressions, calls and for-in loops, so the
// collection has to find cells held only by the stack or by a running instruction.
TEST(InterpreterRunTest, ProgramsGiveTheSameValuesWithACollectionBeforeEveryRound) {
  RunTable(LANGUAGE, std::size(LANGUAGE), 3, true);
}

// The number paths the dispatch loop finishes itself, at their edges (the
// operands come from variables so that nothing is folded beforehand), and
// the operands it leaves to the full instruction.
const Case NUMBER_PATHS[] = {
    {"var a = 2147483647, b = 1; a + b", "2147483648"},
    {"var a = -2147483648, b = 1; a - b", "-2147483649"},
    {"var i = 2147483647; i++; i", "2147483648"},
    {"var a = 0, b = -1; 1 / (a * b)", "-Infinity"},
    {"var a = 40000, b = 40000; a * b", "1600000000"},
    {"var a = 65536, b = 65536; a * b", "4294967296"},
    {"var a = -4, b = 2; 1 / (a % b)", "-Infinity"},
    {"var a = -2147483648, b = -1; (a / b) + ',' + 1 / (a % b)", "2147483648,-Infinity"},
    {"var a = 5.5, b = 2, c = Infinity; (a % b) + ',' + (b % c) + ',' + (b % 0)", "1.5,2,NaN"},
    {"var a = 1, b = 0, c = 6, d = 4; (a / b) + ',' + (b / b) + ',' + (c / d) + ',' + (b / -a)", "Infinity,NaN,1.5,0"},
    {"var x = 0.1, y = 0.2; x + y", "0.30000000000000004"},
    {"var n = NaN; (n < 1) + ',' + (n >= 1) + ',' + (n == n) + ',' + (n !== n)", "false,false,false,true"},
    {"var a = 1, b = 1.5, c = 1.0; (a < b) + ',' + (b <= a) + ',' + (a === c) + ',' + (b > a) + ',' + (c >= a)",
     "true,false,true,true,true"},
    {"var a = 6, b = 3, m = -1, z = 0, s = 33; (a & b) + ',' + (a | b) + ',' + (a ^ b) + ',' + (m >>> z) + ',' + "
     "(a << s) + ',' + (m >> b)",
     "2,7,5,4294967295,12,-1"},
    {"var t = 0; for (var i = 0; i < 10; i++) { if (i % 2 === 0) continue; t += i; } t", "25"},
    {"var a = '5', b = 2; (a * b) + ',' + (a + b) + ',' + (a - b) + ',' + (a == 5) + ',' + (a < b)",
     "10,52,3,true,false"},
    {"var a = 1, b = true, u; (a == b) + ',' + (a === b) + ',' + (u + a)", "true,false,NaN"},
    {"var d = 1e308, e = 10; d * e", "Infinity"},
};

// A join may grow its left text's buffer in place; every text keeps its own
// characters. A string's length needs no wrapper object.
const Case STRING_PATHS[] = {
    {"var a = 'ab'; var b = a + 'c'; var c = a + 'd'; a + ',' + b + ',' + c", "ab,abc,abd"},
    {"var s = 'ab'; var t = s + 'c'; var u = t + 'd'; var v = t + 'e'; u + v + t", "abcdabceabc"},
    {"var k = 'x'; var a = k + 'y'; var b = k + 'z'; a + b + k", "xyxzx"},
    {"var e = ''; var a = e + 'q'; var b = e + 'r'; a + b + e.length", "qr0"},
    {"var s = ''; for (var i = 0; i < 300; i++) s += 'ab'; var t = s; s += 'c'; t.length + ',' + s.length",
     "600,601"},
    {"var s = 'hello', o = {length: 3}, n = 5; s.length + ',' + 'abc'.length + ',' + o.length + ',' + n.length",
     "5,3,3,undefined"},
};

// Names read from scope objects: an own property's value comes with the
// look-up, anything else takes the full get.
const Case NAME_PATHS[] = {
    {"function f(n) { var c = 0; try { c = n; } catch (e) {} return c + n; } f(4)", "8"},
    {"function f() { try { throw 2; } catch (e) { return e * 5; } } f()", "10"},
    {"function P() {} P.prototype.k = 7; var o = new P(); var r; with (o) { r = k; } r", "7"},
    {"var o = { get v() { return 3; } }; var r; with (o) { r = v; } r", "3"},
    {"function f() { return 1; } f.w = 6; var r; with (f) { r = w; } r", "6"},
};

// Some rows show a result only indirectly. The remainder of -4 by 2 is negative zero, seen by
// dividing 1 by it. A shift by 33 uses the low five bits, so 6 shifted left by 1 gives 12. After
// 300 joins t has 600 characters and must keep them when s grows to 601.
TEST(InterpreterRunTest, NumberStringAndNamePathsInOneRunInSlicesAndWithCollections) {
  // Only the first entry spells out its pair type, and the other two take theirs from it. The
  // arrays turn into pointers here, so each has to carry its size along.
  for (const auto& table : {std::pair{NUMBER_PATHS, std::size(NUMBER_PATHS)}, {STRING_PATHS, std::size(STRING_PATHS)},
                            {NAME_PATHS, std::size(NAME_PATHS)}}) {
    // With this large budget the programs run with few or no stops, which gives the plain result
    // that the two calls below must repeat.
    RunTable(table.first, table.second);
    // With one unit a slice, a stop may fall between the operations of a single expression, such
    // as two joins that share a buffer.
    RunTable(table.first, table.second, 1);
    // Adds collections to the stops, so texts sharing a buffer and objects on the scope chain must
    // stay reachable from the context itself.
    RunTable(table.first, table.second, 3, true);
  }
}

}  // namespace
