#include <gtest/gtest.h>

#include <vector>

#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::Row;

// Stores to names that scope objects hold: written in place where the
// search found the object's own plain entry, by the guarded put otherwise.
// Each value is node's.
const std::vector<Row> NAME_STORES = {
    // Stores from a try block and a catch block into an activation, a closure reading them.
    {"function f(n) { var s = 0, t = 0; function g() { return s; } for (var i = 0; i < n; i++) { try { if "
     "(i % 3 == 0) throw i; s = s + i; } catch (e) { e = e + 100; t = t + e; } } return s + ',' + t + ',' "
     "+ g(); } f(10)",
     "27,418,27"},
    // A read-only entry keeps its value.
    {"var r; with (Math) { PI = 3; r = PI; } r === Math.PI",
     "true"},
    // An array's length takes the array's own rule.
    {"var a = [1, 2, 3]; with (a) { length = 1; } a.length + ',' + a[1]",
     "1,undefined"},
    // A setter is called.
    {"var log = ''; var o = { set v(x) { log += x; }, get v() { return 9; } }; with (o) { v = 5; } log + "
     "',' + o.v",
     "5,9"},
    // A name a prototype holds becomes the object's own.
    {"function P() {} P.prototype.k = 1; var o = new P(); with (o) { k = 2; } o.hasOwnProperty('k') + ',' "
     "+ P.prototype.k + ',' + o.k",
     "true,1,2"},
    // A parameter stored in place is what its arguments element shows.
    {"function f(a) { try { } catch (e) { } a = 5; return arguments[0]; } f(1)",
     "5"},
    // A global made by a store, then stored again.
    {"x = 1; x = x + 1; x",
     "2"},
};

TEST(InterpreterNameStoresTest, GiveNodesValuesInOneRunAndInSlices) { library_testing::RunRows(NAME_STORES); }

// For-in lists over objects whose keys change between starts, during a
// loop and not at all: each start lists the keys as they stand then.
const std::vector<Row> FOR_IN_STARTS = {
    // Keys added, deleted, added again (at the end) and a value changed.
    {"function f() { var r = ''; var o = { a: 1, b: 2 }; function keys() { var s = ''; for (var k in o) s "
     "+= k; return s; } r += keys(); o.c = 3; r += ',' + keys(); delete o.a; r += ',' + keys(); o.a = 4; "
     "r += ',' + keys(); o.b = 9; r += ',' + keys(); return r; } f()",
     "ab,abc,bc,bca,bca"},
    // Keys a prototype gains and loses, and an own key that hides one.
    {"function P() {} var p = new P(); p.x = 1; function f() { var s = ''; for (var k in p) s += k; "
     "return s; } var r = f(); P.prototype.y = 2; r += ',' + f(); p.y = 3; r += ',' + f(); delete "
     "P.prototype.y; r += ',' + f(); delete p.y; r += ',' + f(); r",
     "x,xy,xy,xy,x"},
    // A key deleted during a loop is passed over; keys added between starts are listed.
    {"function f() { var o = { a: 1, b: 2, c: 3 }; var s = ''; for (var i = 0; i < 3; i++) { for (var k "
     "in o) { s += k; if (k == 'b') delete o.c; } s += '.'; o['z' + i] = i; } return s; } f()",
     "ab.abz0.abz0z1."},
    // A loop inside a loop over the same object.
    {"function f() { var o = { a: 1, b: 2 }; var s = ''; for (var k in o) { for (var j in o) s += k + j; "
     "} return s; } f()",
     "aaabbabb"},
    // An array's indexes, then a name, then an index more.
    {"function f() { var a = [5, 6]; var s = ''; for (var k in a) s += k; a.n = 1; for (var k in a) s += "
     "k; a[2] = 7; for (var k in a) s += k; return s; } f()",
     "0101n012n"},
    // Thirty keys (a table of the indexed layout), one swapped for another at each start.
    {"function f() { var o = {}; for (var i = 0; i < 30; i++) o['p' + i] = i; var c = 0; for (var n = 0; "
     "n < 3; n++) { for (var k in o) c += k.length; delete o['p' + n]; o['q' + n] = 1; } var s = ''; for "
     "(var k in o) s += k; return c + ' ' + s; } f()",
     "240 p3p4p5p6p7p8p9p10p11p12p13p14p15p16p17p18p19p20p21p22p23p24p25p26p27p28p29q0q1q2"},
};

TEST(InterpreterForInStartsTest, ListTheKeysAsTheyStandAtEachStart) { library_testing::RunRows(FOR_IN_STARTS); }

}  // namespace
