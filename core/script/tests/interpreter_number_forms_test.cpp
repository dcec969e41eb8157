#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/interpreter_machine.h"
#include "core/script/tests/library_test_support.h"

namespace {

// Functions run with their variables in slots, where the loop finishes
// arithmetic on two doubles, a constant right operand, a result stored
// straight into its slot, a comparison tested by the jump after it and a
// conversion passed over after a read. Each value is node's.
const std::vector<library_testing::Row> NUMBER_FORMS = {
    // Every comparison before a conditional jump and as a value, over
    // numbers, NaN, -0, strings and undefined.
    {"function f(a, b) { var r = ''; if (a < b) r += 'l'; if (a <= b) r += 'le'; if (a > b) r += "
     "'g'; "
     "if (a >= b) r += 'ge'; if (a == b) r += 'e'; if (a != b) r += 'n'; if (a === b) r += 's'; "
     "if (a !== b) r += 't'; return r + (a < b) + (a === b) + ';'; } "
     "f(1, 2) + f(2, 2) + f(0 / 0, 1) + f(0.5, 0.25) + f('a', 'b') + f(1, 1.5 - 0.5) + f(-0, 0) + "
     "f(null, undefined)",
     "llenttruefalse;legeesfalsetrue;ntfalsefalse;ggentfalsefalse;llenttruefalse;legeesfalsetrue;"
     "legeesfalsetrue;"
     "etfalsefalse;"},
    {"function f(n) { var i = 0, s = 0; while (i < n) { s += i; i++; } for (var j = n; j > 0; j--) "
     "s += j * 100; "
     "do { s++; } while (s % 7 != 0); return s; } f(10)",
     "5551"},
    // Constant right operands: overflow, -0, a zero divisor, a double and a string on the left.
    {"function f(x) { var a = x * 7, b = x % 3, c = x / 2, d = x - 1, e = x + 1, g = x * 40000, h "
     "= x % 0, "
     "k = x * -1; return [a, b, c, d, e, g, h, 1 / k].join(','); } "
     "f(60000) + '|' + f(0) + '|' + f(-5) + '|' + f(2.5) + '|' + f('6')",
     "420000,0,30000,59999,60001,2400000000,NaN,-0.000016666666666666667|0,0,0,-1,1,0,NaN,-"
     "Infinity|"
     "-35,-2,-2.5,-6,-4,-200000,NaN,0.2|17.5,2.5,1.25,1.5,3.5,100000,NaN,-0.4|42,0,3,5,61,240000,"
     "NaN,"
     "-0.16666666666666666"},
    {"function f(x) { var a = x % -1; return (1 / a) + ',' + (1 / (x * 0)); } f(-4) + ',' + f(4)",
     "-Infinity,-Infinity,Infinity,Infinity"},
    // Two doubles: integral products and quotients index arrays and equal int32s.
    {"function f() { var x = 0.5, y = 7, z = 3.5; var a = [10, 11, 12, 13]; var p = x * 4, q = y / "
     "z, r = -x * 0, "
     "s = 1e308 * 10; return [p, q, a[p], a[q], q === 2, p + q, 1 / r, s - s, 0.1 + 0.2, typeof "
     "q].join(','); } f()",
     "2,2,12,12,true,4,-Infinity,NaN,0.30000000000000004,number"},
    // Around the ends of the int32 range.
    {"function f(x) { var d = x * 2, e = d - 1, g = d | 0; return [d, e, g, d === -2147483648, (x "
     "* 2.0) / 2]"
     ".join(','); } f(-1073741824) + '|' + f(-1073741824.25) + '|' + f(1073741824)",
     "-2147483648,-2147483649,-2147483648,true,-1073741824|-2147483648.5,-2147483649.5,-2147483648,"
     "false,"
     "-1073741824.25|2147483648,2147483647,-2147483648,false,1073741824"},
    // Objects and strings read from slots are still converted, in order.
    {"function f() { var log = ''; var o = { valueOf: function () { log += 'o'; return 3; } }; "
     "var p = { valueOf: function () { log += 'p'; return 4; } }; var s = '6'; "
     "var r = [o * 2, o * p, p - o, s * 2, s - 1, o < p, o + 1, o / 2, o % 2].join(','); return r "
     "+ ' ' + log; } f()",
     "6,12,1,12,5,true,4,1.5,1 ooppoopooo"},
    // A result kept as the expression's value as well as stored.
    {"function f(n) { var x = 1, y, z; for (var i = 0; i < n; i++) { x = x * 1.5 + i; y = (z = x + "
     "1); } "
     "return x + ',' + y + ',' + z; } f(20)",
     "16582.283650398254,16583.283650398254,16583.283650398254"},
    // Two int32s written straight into their slots: at the ends of the
    // range, -0, a fraction, a zero divisor, and the ++ and -- forms.
    {"function f(x, y) { var a = x + y, b = x - y, c = x * y, d = x / y, e = x % y, g = x, h = y; "
     "g++; "
     "h--; return [a, b, c, d, e, 1 / c, 1 / e, g, h].join(','); } [f(2147483647, 1), "
     "f(-2147483648, 1), "
     "f(65536, 65536), f(-46341, 46341), f(0, -5), f(-4, 2), f(-2147483648, -1), f(7, 2), f(6, "
     "-3), f(5, "
     "0), f(0, -3)].join('|')",
     "2147483648,2147483646,2147483647,2147483647,0,4.656612875245797e-10,Infinity,2147483648,0|"
     "-2147483647,-2147483649,-2147483648,-2147483648,0,-4.656612873077393e-10,-Infinity,-"
     "2147483647,0|"
     "131072,0,4294967296,1,0,2.3283064365386963e-10,Infinity,65537,65535|0,-92682,-2147488281,-1,"
     "0,"
     "-4.656602826881736e-10,-Infinity,-46340,46340|-5,5,0,0,0,-Infinity,Infinity,1,-6|-2,-6,-8,-2,"
     "0,"
     "-0.125,-Infinity,-3,1|-2147483649,-2147483647,2147483648,2147483648,0,4.656612873077393e-10,"
     "-Infinity,-2147483647,-2|9,5,14,3.5,1,0.07142857142857142,1,8,1|3,9,-18,-2,0,-0."
     "05555555555555555,"
     "Infinity,7,-4|5,5,0,Infinity,NaN,Infinity,NaN,6,-1|-3,3,0,0,0,-Infinity,Infinity,1,-4"},
    // An int32 constant on the right, into a slot.
    {"function f(x) { var a = x * 65536, b = x % -1, c = x + 2147483647, d = x - 3, e = x / 4; "
     "return [a, "
     "b, 1 / b, c, d, e].join(','); } [f(65536), f(-8), f(0), f(12)].join('|')",
     "4294967296,0,Infinity,2147549183,65533,16384|-524288,0,-Infinity,2147483639,-11,-2|0,0,"
     "Infinity,"
     "2147483647,-3,0|786432,0,Infinity,2147483659,9,3"},
    // A result of two doubles stays a double, and is still the integer it
    // equals: as a key, a case, a count, an index and in text.
    {"function f() { var x = 0.5 + 0.5, y = 1.5 * 2, z = 4.5 - 0.5, r = ''; var a = ['a', 'b', "
     "'c', 'd', "
     "'e']; var o = {}; o[x] = 'k'; switch (y) { case 3: r += 's'; } for (var i = x; i < y; i++) r "
     "+= "
     "a[i]; return [x, y, z, x === 1, a[z], o['1'], r, String(z), y.toFixed(1), -z * "
     "0.5].join(','); } f()",
     "1,3,4,true,e,k,sbc,4,3.0,-2"},
    // So does a result of a double and an int32.
    {"function f() { var one = 1, two = 2, five = 5, zero = 0, half = 0.5, r = ''; var x = half * "
     "two,"
     " y = two + half * two, z = five - x; var a = ['a', 'b', 'c', 'd', 'e']; var o = {}; o[x] = "
     "'k';"
     " switch (y) { case 3: r += 's'; } for (var i = x; i < y; i++) r += a[i]; var nz = -half * "
     "zero;"
     " return [x, y, z, x === one, a[z], o['1'], r, String(z), y.toFixed(1), 1 / nz, z - one === "
     "3].join(','); } f()",
     "1,3,4,true,e,k,sbc,4,3.0,-Infinity,true"},
    // A truth value tested by the jump after it, and one an && or || keeps
    // as its value, over every kind of operand.
    {"function f(a, b) { var r = ''; if (!a) r += 'n'; if (!a && b) r += 'A'; if (a || !b) r += "
     "'O'; var v = !a && b; var w = !b || a; var x = !!a; while (!a) { r += 'w'; a = 1; } return r "
     "+ ',' + v + ',' + w + ',' + x + ';'; } f(0, 1) + f(1, 0) + f('', '') + f('x', null) + f(NaN, "
     "{}) + f(undefined, -0)",
     "nAw,1,0,false;O,false,true,true;nOw,,true,false;O,false,true,true;nAw,[object "
     "Object],NaN,false;nOw,0,true,false;"},
    // Loose and strict equality of objects, null, undefined, strings,
    // booleans and objects that convert first.
    {"function f(a, b) { return [a == b, a != b, a === b, a !== b, b == a].join(',') + ';'; } var "
     "o = {}, p = {}, q = { valueOf: function () { return 2; } }, s = { toString: function () { "
     "return 'x'; } }; f(o, o) + f(o, p) + f(null, undefined) + f(o, null) + f(undefined, o) + "
     "f('1', 1) + f(true, 1) + f(false, '') + f(q, 2) + f(s, 'x') + f(q, true) + f('a', 'a') + "
     "f(null, 0) + f(undefined, NaN) + f([1], 1) + f(f, f)",
     "true,false,true,false,true;false,true,false,true,false;true,false,false,true,true;false,true,"
     "false,true,false;false,true,false,true,false;true,false,false,true,true;true,false,false,"
     "true,true;true,false,false,true,true;true,false,false,true,true;true,false,false,true,true;"
     "false,true,false,true,false;true,false,true,false,true;false,true,false,true,false;false,"
     "true,false,true,false;true,false,false,true,true;true,false,true,false,true;"},
    // Chained stores, which sink the stored value under its target, and
    // negation at -0 and the int32 ends.
    {"function f(x) { var o = {}, a = []; o.p = o.q = x; a[0] = a[1] = -x; o[x] = a[2] = o.p; var "
     "n = -x, m = Math.sqrt(x * x), k = -(x | 0); return [o.p, o.q, a.join(' '), o[x], 1 / n, m, 1 "
     "/ k, -'3', Math.sqrt(-1), Math.sqrt('16')].join(',') + ';'; } f(0) + f(-2147483648) + "
     "f(2.25) + f(-0)",
     "0,0,0 0 0,0,-Infinity,0,-Infinity,-3,NaN,4;-2147483648,-2147483648,2147483648 2147483648 "
     "-2147483648,-2147483648,4.656612873077393e-10,2147483648,4.656612873077393e-10,-3,NaN,4;2.25,"
     "2.25,-2.25 -2.25 2.25,2.25,-0.4444444444444444,2.25,-0.5,-3,NaN,4;0,0,0 0 "
     "0,0,Infinity,0,-Infinity,-3,NaN,4;"},
    // A variable a closure shares is not in a slot of the innermost scope.
    {"function f(n) { var t = 0; function g() { return t; } for (var i = 0; i < n; i++) t = t + i; "
     "return g(); } "
     "f(100)",
     "4950"},
};

// Each in one long run and a unit at a time with a collection before each.
TEST(InterpreterNumberFormsTest, GiveNodesValuesInOneRunAndInSlices) { library_testing::RunRows(NUMBER_FORMS); }

// Array reads whose key the loop makes from locals (a local, a local and
// a constant, two locals) with the read finished at once, and a number read
// as the right operand of arithmetic on a number, one of them a double,
// taken into the result there. Each value is node's.
const std::vector<library_testing::Row> ELEMENT_FORMS = {
    // A loop over dense arrays: keys a local, a local and a constant or two locals, in range and
    // past either end; sums and differences of ints and doubles.
    {"function f(a, k) { var r = [], s = 0, d = 0; for (var i = 0, j = 1; i < a.length; i++) { s = "
     "s + a[i"
     "]; d = a[i] * 2 - a[i - 1]; r.push(a[i + 1], a[i - 1], a[i + k], a[i - k], a[i + j], a[i - "
     "j], d); }"
     " return r.join(',') + ';' + s; } f([0, 1.5, 2, -0.25, 3], 2) + '|' + f([1, 2], 0) + '|' + "
     "f([], 1)",
     "1.5,,2,,1.5,,NaN,2,0,-0.25,,2,0,3,-0.25,1.5,3,0,-0.25,1.5,2.5,3,2,,1.5,3,2,-2.5,,-0.25,,2,,-"
     "0.25,6.2"
     "5;6.25|2,,1,1,2,,NaN,,1,2,2,,1,3;3|;0"},
    // Reads as right operands of arithmetic on doubles and ints: -0, NaN, a hole, results kept in
    // slots.
    {"function f(a) { var i = 2, one = 1, t = 0.5; var x = (a[i - 1] + a[i + 1] + a[i - one] + a[i "
     "+ one])"
     " * t, y = a[i] - a[i + 1], z = t * a[i] - a[i - 2] * a[i - one], w = a[i] * 0; return [x, y, "
     "z, 1 / "
     "w, 1 / (0 * a[0]), a[i] + a[5]].join(','); } f([1, 2.5, -3, 4, 0.125]) + '|' + f([-1.5, 0, "
     "0, 2, 1])"
     " + '|' + f([1, 2, 3, 4, 5])",
     "6.5,-7,-4,-Infinity,Infinity,NaN|2,-2,0,Infinity,-Infinity,NaN|6,-1,-0.5,Infinity,Infinity,"
     "NaN"},
    // Keys that overflow an int32 or fall below 0 are the other properties of their text.
    {"function f(a) { var i = 0, m = -2147483648, n = 2147483647, neg = -3, s = '1'; a[-1] = "
     "'minus'; a[21"
     "47483648] = 'big'; a['01'] = 'text'; a[-2147483647] = 'low'; return [a[i - 1], a[n + 1], a[m "
     "- 1], a"
     "[m + 1], a[neg + 5], a[i + s], a[neg - neg], typeof a[n - 7]].join(','); } f([10, 11, 12, "
     "13])",
     "minus,big,,low,12,text,10,undefined"},
    // Holes read through the prototype, there and gone again.
    {"function f(a) { var r = []; for (var i = 0; i < 7; i++) r.push(a[i], a[i + 1] + 1, 2.5 * "
     "a[i]); retu"
     "rn r.join(','); } var b = [0.5]; b[4] = 4.5; Array.prototype[2] = 'proto'; var out = f(b); "
     "delete Ar"
     "ray.prototype[2]; out + '|' + f(b)",
     "0.5,NaN,1.25,,proto1,NaN,proto,NaN,NaN,,5.5,NaN,4.5,NaN,11.25,,NaN,NaN,,NaN,NaN|0.5,NaN,1.25,"
     ",NaN,Na"
     "N,,NaN,NaN,,5.5,NaN,4.5,NaN,11.25,,NaN,NaN,,NaN,NaN"},
    // Objects, strings, booleans and null read as operands are still converted, once each, in
    // order.
    {"function f(a) { var i = 0, log = ''; var o = { valueOf: function () { log += 'v'; return 3; "
     "} }; a.p"
     "ush(o, 'x', true, null); var r = [1.5 + a[i + 1], a[i] + a[i + 1], 0.5 * a[i + 1], 0.5 - a[i "
     "+ 2], 1"
     ".5 + a[i + 2], 0.5 * a[i + 3], 0.5 + a[i + 4], 0.5 * a[i + 5]]; return r.join(',') + ' ' + "
     "log; } f("
     "[2.5])",
     "4.5,5.5,1.5,NaN,1.5x,0.5,0.5,NaN vvv"},
    // An element getter is called.
    {"function f(a) { var i = 0; a.__defineGetter__(1, function () { return 'got' + this.length; "
     "}); retur"
     "n [a[i + 1], 0.5 + a[i + 1], a[i], 0.5 * a[i + 2]].join(','); } f([1.5, 2.5, 3.5])",
     "got3,0.5got3,1.5,1.75"},
    // An arguments object follows its parameters.
    {"function f(x, y) { var i = 0, one = 1; x = 2.5; var r = [arguments[i], arguments[i + 1], 0.5 "
     "+ argum"
     "ents[i], 0.5 * arguments[i + one], arguments[i + 2]]; y = 'moved'; return r.join(',') + ',' "
     "+ argume"
     "nts[i + 1]; } f(1, 4)",
     "2.5,4,3,2,,moved"},
    // Objects and String objects keep their own reads; a string is no object.
    {"function f(o, s, t) { var i = 0, one = 1; return [o[i + 1], 0.5 * o[i], s[i + 1], t[i + "
     "one], 0.5 + "
     "t[i], s.length].join(','); } f({ 0: 1.5, 1: 'b' }, new String('abc'), 'xyz')",
     "b,0.75,b,y,0.5x,3"},
    // A double key, and a length cut between reads.
    {"function f(a) { var i = 1.5 - 0.5, j = 0.5, r = [a[i], a[i + 1], a[i + j], a[i * 2]]; "
     "a.length = 1; "
     "r.push(a[i], 0.5 * a[i], a[i - 1] * 2.5); return r.join(','); } f([0.25, 1.25, 2.25])",
     "1.25,2.25,,2.25,,NaN,0.625"},
};

TEST(InterpreterNumberFormsTest, ElementReadsKeyedByLocalsGiveNodesValuesInOneRunAndInSlices) {
  library_testing::RunRows(ELEMENT_FORMS);
}

// Joins of strings, and of a string and an int32, and strict comparisons
// of strings in slots, which the loop finishes itself; other operand types
// still go the general way. Each value is node's.
const std::vector<library_testing::Row> STRING_FORMS = {
    // Empty operands, a left operand joined twice (each join keeps its own
    // text), characters past Latin-1.
    {"function f(a, b) { var e = '', s = a + b, t = a + 'x', u = e + a, v = a + e, w = s + s; var p = s + 'y', "
     "q = s + 'z'; var x = s + b; return [s, t, u, v, w, p, q, x, s.length, x.length, u === a, v === a, "
     "e + e === ''].join(','); } f('ab', 'cd') + '|' + f('', '') + '|' + escape(f('a', '\\u00e9\\u4e2d'))",
     "abcd,abx,ab,ab,abcdabcd,abcdy,abcdz,abcdcd,4,6,true,true,true|,x,,,,y,z,,0,0,true,true,true|"
     "a%E9%u4E2D%2Cax%2Ca%2Ca%2Ca%E9%u4E2Da%E9%u4E2D%2Ca%E9%u4E2Dy%2Ca%E9%u4E2Dz%2Ca%E9%u4E2D%E9%u4E2D%2C3%2C5%2C"
     "true%2Ctrue%2Ctrue"},
    // Numbers, null, undefined, booleans and objects joined to strings,
    // the objects converted once each, by valueOf.
    {"function f(k) { var r = '', log = ''; var o = { toString: function () { log += 't'; return 'O'; }, "
     "valueOf: function () { log += 'v'; return 7; } }; for (var i = 0; i < k; i++) r += i + ','; var m = 'x' + "
     "1.5 + null + undefined + true + o + ('y' + o) + (o + 'z') + (1 + 2 + 'w'); return r + m + ' ' + log; } f(12)",
     "0,1,2,3,4,5,6,7,8,9,10,11,x1.5nullundefinedtrue7y77z3w vvv"},
    // An int32 on the right of a string, at the ends of its range and
    // around the cached small numbers; a double beside them.
    {"function f(x) { var e = '', s = 'n'; var r = [e + x, s + x, s + (x + 1), s + -x, s + x * 2, s + (x | 0), "
     "s + x + x]; return r.join(','); } [f(2147483647), f(-2147483648), f(0), f(99), f(-1), f(100), f(0.5)]"
     ".join('|')",
     "2147483647,n2147483647,n2147483648,n-2147483647,n4294967294,n2147483647,n21474836472147483647|-2147483648,"
     "n-2147483648,n-2147483647,n2147483648,n-4294967296,n-2147483648,n-2147483648-2147483648|0,n0,n1,n0,n0,n0,n00|"
     "99,n99,n100,n-99,n198,n99,n9999|-1,n-1,n0,n1,n-2,n-1,n-1-1|100,n100,n101,n-100,n200,n100,n100100|0.5,n0.5,"
     "n1.5,n-0.5,n1,n0,n0.50.5"},
    // Equal texts in two cells, lengths and characters that differ, and
    // strings against the other types, a String object among them; as
    // values and before a jump.
    {"function f() { var d = 'ab', a = 'abc', b = d + 'c', c = d + 'd', e = '', o = {}, s = new String('abc'), "
     "n = null, u; var r = [a === b, a !== b, a === c, a === d, b !== c, e === '', e !== '', a === u, a === n, "
     "a === o, a === s, s === s, o === {}, '1' === 1, 'true' === true, u === n, n === null, u === void 0, "
     "o !== a]; var t = ''; if (a === b) t += 'e'; if (a !== c) t += 'n'; if (a !== u) t += 'u'; if (s !== a) "
     "t += 'w'; if (e === '') t += 'x'; if (o !== o) t += 'o'; return r.join(',') + ' ' + t; } f()",
     "true,false,false,false,true,true,false,false,false,false,false,true,false,false,false,false,true,true,true "
     "enuwx"},
};

TEST(InterpreterNumberFormsTest, StringsGiveNodesValuesInOneRunAndInSlices) { library_testing::RunRows(STRING_FORMS); }

// Global variables read in loops by words that keep where they found the
// name: each value is node's.
const std::vector<library_testing::Row> GLOBAL_READS = {
    // A global written, deleted and made again, and a getter put in its place, between reads by the
    // same words.
    {"g = 1; h = 5; function f() { var s = ''; for (var i = 0; i < 8; i++) { s += typeof g == "
     "'undefined' ? 'gone' : g; s += ',' + (typeof h) + h2() + ';'; if (i == 1) g = 'two'; if (i "
     "== 2) delete h; if (i == 3) h = 7; if (i == 4) Object.prototype.__defineGetter__.call(this, "
     "'g', function () { return 'got'; }); if (i == 5) delete g; if (i == 6) g = 'back'; } return "
     "s; } function h2() { return typeof h == 'number' ? h : '-'; } f()",
     "1,number5;1,number5;two,number5;two,undefined-;two,number7;got,number7;gone,number7;back,"
     "number7;"},
    // Globals added in the loop move the global table's entries under a read.
    {"var g = 0.5; function f() { var s = 0; for (var i = 0; i < 300; i++) { this['v' + i] = i; s "
     "+= g; if (i == 150) g = 2; } return s + ',' + v299; } f()",
     "373.5,299"},
    // A with object or an eval's variable that comes to hold the name hides the global.
    {"var g = 'global'; function f(o) { var s = ''; with (o) { for (var i = 0; i < 4; i++) { s += "
     "g + ';'; if (i == 1) o.g = 'with'; } } return s; } function e() { var s = ''; for (var i = "
     "0; i < 3; i++) { s += g + ';'; if (i == 0) eval('var g = \"local\"'); } return s; } f({}) + "
     "'|' + e() + '|' + g",
     "global;global;with;with;|global;local;local;|global"},
    // One read from closures over different scopes, and a callee replaced in the loop keeps its
    // this.
    {"var g = 'G'; function mk(o) { with (o) { return function () { return g; }; } } var a = mk({ "
     "g: 'A' }), b = mk({}), c = mk({ g: 'C' }); function call() { var s = ''; for (var i = 0; i < "
     "4; i++) { s += fn() + ','; if (i == 1) fn = function () { return typeof this.g; }; } return "
     "s; } function fn() { return this.g; } [a(), b(), c(), a(), b()].join(',') + '|' + call()",
     "A,G,C,A,G|G,G,string,string,"},
};

TEST(InterpreterNumberFormsTest, GlobalReadsInLoopsGiveNodesValuesInOneRunAndInSlices) {
  library_testing::RunRows(GLOBAL_READS);
}

// Each pass of a loop spends one unit at its backward jump and one for each
// call it starts, however the loop keeps its count.
TEST(InterpreterNumberFormsTest, EachPassSpendsAUnitForItsJumpAndOneForEachCall) {
  struct Loop {
    const char* source;  // N stands for the number of passes
    int per_pass;
  };
  const Loop loops[] = {
      {"function f(n) { var s = 0; for (var i = 0; i < n; i++) s = s + i * 2; return s; } f(N)", 1},
      {"function g(x) { return x; } function f(n) { var s = 0; for (var i = 0; i < n; i++) s = s + g(i); return s; } "
       "f(N)",
       2},
      {"function f(n) { var k = 0; while (k < n) k = k + 1; return k; } f(N)", 1},
  };
  for (const Loop& loop : loops) {
    int32_t spent[2] = {};
    int runs[2] = {};
    for (int which = 0; which < 2; ++which) {
      std::string source = loop.source;
      source.replace(source.find('N'), 1, which == 0 ? "20" : "40");
      interpreter_test::Machine whole;
      ASSERT_TRUE(whole.ready);
      ASSERT_NE(whole.Evaluate(source), "") << source;
      EXPECT_EQ(whole.runs, 1) << source;
      spent[which] = 1000000 - whole.context.budget;
      interpreter_test::Machine sliced;
      ASSERT_TRUE(sliced.ready);
      EXPECT_EQ(sliced.Evaluate(source, 1), whole.result) << source;
      runs[which] = sliced.runs;
    }
    EXPECT_EQ(spent[1] - spent[0], 20 * loop.per_pass) << loop.source;
    EXPECT_EQ(runs[1] - runs[0], 20 * loop.per_pass) << loop.source;
  }
}

}  // namespace
