#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/script/tests/library_test_support.h"

namespace {

// Named reads of plain objects finish in the loop; everything else they
// meet takes the general way, with the same values.
TEST(InterpreterPropertiesTest, NamedReadsGiveNodesValues) {
  library_testing::RunRows({
      // Own and prototype properties, a method's this, a missing name, and the
      // receivers the loop leaves to Step: strings, arrays, functions, wrappers.
      {"function P(v) { this.v = v; } P.prototype.w = 5; P.prototype.m = function () { return "
       "this.v + "
       "this.w; }; var p = new P(3); function f() { return [p.v, p.w, p.m(), p.zz, typeof "
       "p.toString, "
       "'abc'.length, [1, 2].length, P.length, (function () { return this; }).call(7) + 1, "
       "(function () { "
       "return this === p; }).call(p)].join(','); } f()",
       "3,5,8,,function,3,2,1,8,true"},
      // A getter on the prototype.
      {"var proto = { get k() { return this.n * 2; } }; function C() { this.n = 4; } C.prototype = "
       "proto; "
       "function f() { var c = new C(); return c.k + c.n; } f()",
       "12"},
      // A deleted property.
      {"function f() { var o = { a: 1 }; var r = o.a; delete o.a; return r + ',' + o.a; } f()",
       "1,undefined"},
      // A prototype property that appears, then an own one that hides it.
      {"function f() { var o = {}; var s = ''; for (var i = 0; i < 3; i++) { s += o.t; if (i == 0) "
       "Object.prototype.t = 1; if (i == 1) o.t = 2; } delete Object.prototype.t; return s; } f()",
       "undefined12"},
      // Own names past the first block and in the indexed layout, an array's
      // own extra name, an own getter, and own names hiding or missing a
      // prototype's, each read twice.
      {"function f() { var o = { a: 1, b: 2, c: 3, d: 4, e: 5, g: 6 }; function B() { for (var i = "
       "0; i < 20; "
       "i++) this['p' + i] = i; } B.prototype.far = 'far'; var big = new B(); var arr = [1, 2, 3]; "
       "arr.extra = "
       "'x'; var own = { n: 2, get k() { return this.n + 10; } }; function P() { this.q = 1; } "
       "P.prototype = { "
       "get r() { return 'pr'; }, s: 's' }; var p = new P(); function S() { this.s = 'own'; } "
       "S.prototype = "
       "P.prototype; var sh = new S(); var out = []; for (var j = 0; j < 2; j++) out.push(o.a, "
       "o.e, o.g, o.h, "
       "big.p0, big.p13, big.p19, big.far, big.zz, arr.length, arr.extra, own.k, own.n, p.q, p.r, "
       "p.s, sh.s, "
       "sh.r); return out.join(','); } f()",
       "1,5,6,,0,13,19,far,,3,x,12,2,1,pr,s,own,pr,1,5,6,,0,13,19,far,,3,x,12,2,1,pr,s,own,pr"},
      // A method of a prototype in the indexed layout read while the
      // entries before it are removed.
      {"function f() { function B() {} for (var i = 0; i < 40; i++) B.prototype['m' + i] = i; var "
       "b = new B(); "
       "var s = 0; for (var i = 0; i < 39; i++) { s += b.m39; delete B.prototype['m' + i]; } "
       "return s + ',' + b.m0 + ',' + b.m38; } f()",
       "1521,undefined,undefined"},
      // Locals and this of every kind read from and used as keys: a local
      // object, and this, skip their conversion to an object; the others,
      // and keys other than small integers, are converted.
      {"function f(s, n, b, o, i, m, d, k) { return [s.length, n.toFixed(1), b.toString(), o.x, "
       "o[i],"
       " o[m], o[d], o[k], this.t].join(); } f.call({ t: 't' }, 'ab', 1.25, true, { x: 3, 0: "
       "'zero',"
       " '-1': 'minus', '1.5': 'half', key: 'k' }, 0, -1, 1.5, 'key')",
       "2,1.3,true,3,zero,minus,half,k,t"},
      // No object to read from (the test shell reports the error as raised).
      {"function f() { var o = null; return o.x; } f()", "error 5 52"},
  });
}

// Named writes of own data properties finish in the loop; setters, names a
// page made accessors and other receivers take the general way.
TEST(InterpreterPropertiesTest, NamedWritesGiveNodesValues) {
  library_testing::RunRows({
      // Own properties written again, a new one, the global object's.
      {"function f() { var o = { a: 1, b: 2 }; o.a = 'x'; o.c = 3; o.c = 4; var g = this; g.zz = "
       "7; g.zz = 8; return "
       "[o.a, o.b, o.c, zz].join(); } f()",
       "x,2,4,8"},
      // An own setter and getter; a name with a setter on one object written as
      // another's own data property, and through a prototype's setter.
      {"function f() { var log = []; var o = { set v(x) { log.push('v' + x); }, get w() { return "
       "'w'; } }; o.v = 3; "
       "var p = {}; p.__defineSetter__('q', function (x) { log.push('q' + x); }); var own = { q: 1 "
       "}; own.q = 2; "
       "function C() {} C.prototype = p; var x = new C(); x.q = 5; x.q = 6; return [o.v, o.w, "
       "own.q, x.q, "
       "log.join('')].join(); } f()",
       ",w,2,,v3q5q6"},
      // Arrays, functions and wrappers.
      {"function f() { var a = [1, 2]; a.name = 'n'; a.name = 'm'; var fn = function () {}; fn.k = "
       "1; fn.k = 2; var s "
       "= new String('ab'); s.t = 1; s.t = 2; return [a.name, a.length, fn.k, s.t, "
       "s.length].join(); } f()",
       "m,2,2,2,2"},
      // New names, as a constructor makes its fields: past the first block and
      // into the indexed layout, enumerated in the order they were made; a new
      // own name over a prototype's, a name made again after its delete, and
      // new names on a date, a regular expression and an error.
      {"function f() { var src = ''; for (var i = 0; i < 40; i++) src += 'this.p' + i + ' = ' + i "
       "+ ';'; var Big = "
       "new Function(src); var b = new Big(); var keys = []; for (var k in b) keys.push(k); "
       "function P() { this.s = "
       "'own'; this.t = 2; this.t = 3; } P.prototype.s = 'proto'; var p = new P(); var o = { a: 1 "
       "}; delete o.a; "
       "o.a = 2; o.b = 3; var d = new Date(0); d.tag = 'd'; var r = /x/; r.tag = 'r'; var e = new "
       "Error('m'); "
       "e.tag = 'e'; return [keys.length, keys[0], keys[4], keys[5], keys[39], b.p0 + b.p39, p.s, "
       "p.t, "
       "P.prototype.s, o.a + o.b, d.tag + r.tag + e.tag].join(); } f()",
       "40,p0,p4,p5,p39,39,own,3,proto,5,dre"},
  });
}

// New objects, and new fields that need a property block when their
// object's are full. Every allocation of such a run fails in turn: the run
// ends with the heap's failure and leaves the engine whole for its
// teardown, or it finishes with the whole answer.
// A read or a write tries first where it found its name last: objects of
// other layouts, names that move or leave, tables that grow and prototypes
// that lose a method each give their own value.
TEST(InterpreterPropertiesTest, OneWordOverObjectsOfDifferingLayoutsReadsEachOnesOwn) {
  library_testing::RunRows({
      {"function get(o) { return o.x; } function P() {} P.prototype.x = 'p';"
       " var os = [{x: 1}, {a: 0, b: 0, c: 0, d: 0, x: 2}, {a: 0, b: 0, c: 0, d: 0, e: 0, f: 0, g: "
       "0, h: 0, i: 0, x: 3},"
       " new P(), {y: 0}]; var s = ''; for (var k = 0; k < 3; k++) for (var i = 0; i < os.length; "
       "i++)"
       " s += get(os[i]) + ','; s",
       "1,2,3,p,undefined,1,2,3,p,undefined,1,2,3,p,undefined,"},
      {"function get(o) { return o.x; } var o = {a: 1, b: 2, c: 3, d: 4, e: 5, x: 'x'}; var s = "
       "get(o);"
       " delete o.a; delete o.b; s += get(o); o.a = 9; s += get(o); delete o.x; s += get(o); o.x = "
       "'y'; s += get(o);"
       " for (var i = 0; i < 20; i++) o['k' + i] = i; s += get(o); delete o.x; s + get(o)",
       "xxxundefinedyyundefined"},
      {"function A() { this.v = 'a'; } A.prototype.f = function () { return 'A' + this.v; };"
       " function B() { this.v = 'b'; } B.prototype.p = 0; B.prototype.q = 0; B.prototype.r = 0; "
       "B.prototype.t = 0;"
       " B.prototype.f = function () { return 'B' + this.v; };"
       " function call(o) { return typeof o.f == 'function' ? o.f() : o.f; } var s = ''; var a = "
       "new A(), b = new B();"
       " for (var i = 0; i < 2; i++) s += call(a) + call(b) + ','; delete B.prototype.f; s += "
       "call(b) + ',';"
       " Object.prototype.f = 'o'; s += call(b) + call(a); b.f = function () { return 'own'; }; s "
       "+= call(b);"
       " delete Object.prototype.f; s",
       "AaBb,AaBb,undefined,oAaown"},
      {"function set(o, v) { o.x = v; } var os = [{}, {x: 0}, {a: 0, b: 0, c: 0, d: 0, x: 0}, {a: "
       "0, b: 0, c: 0, d: 0, e: 0}];"
       " for (var i = 0; i < os.length; i++) { set(os[i], i); set(os[i], i * 10); } var s = '';"
       " for (i = 0; i < os.length; i++) { var n = 0; for (var k in os[i]) n++; s += os[i].x + ':' "
       "+ n + ','; } s",
       "0:1,10:1,20:5,30:6,"},
  });
}

TEST(InterpreterPropertiesTest, NewFieldsWithoutRoomEndTheRunWithTheHeapsFailure) {
  const char* program =
      "function P(i) { this.a = i; this.b = i; this.c = i; this.d = i; this.e = i; this.f = i; } "
      "var list = []; for (var i = 0; i < 300; i++) list.push({ p: new P(i) }); var s = 0; "
      "for (var j = 0; j < list.length; j++) s += list[j].p.f + list[j].p.a; s";
  int failed = 0;
  for (uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    library_testing::LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    CompiledFunctionCell* compiled = shell.CompileText(program);
    ASSERT_NE(compiled, nullptr);
    CoreAllocator::FailNthAllocation(nth);
    const std::string answer = shell.EvaluateProgram(compiled, 1000000, false);
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) {
      EXPECT_EQ(answer, "89700");
      break;
    }
    EXPECT_EQ(answer, "raised -2");
    ++failed;
  }
  EXPECT_GT(failed, 10);
}

// Stores to names along the scopes, hidden loop variables and text keys,
// which the loop finishes in the tables where the own table holds the name,
// against the general way where prototypes, setters, read-only entries,
// arrays, wrappers, index texts and missing names take part.
TEST(InterpreterPropertiesTest, NamedStoresAndTextKeysGiveNodesValues) {
  library_testing::RunRows({
      // A global, with-scopes over an own name, a prototype's name and a
      // regular expression's read-only one, a global's setter and a scope
      // object's own setter, a parameter and its arguments element, a
      // closure's store to a global and an implicit global.
      {"var gx = 1; function f() { var log = []; gx = 2; var o = { a: 1 }; function P() {} "
       "P.prototype.b = "
       "1; var q = new P(); with (o) { a = 2; } with (q) { b = 7; } this.__defineSetter__('sv', "
       "function (v) "
       "{ log.push('sv' + v); }); sv = 1; var w = { set s(v) { log.push('s' + v); } }; with (w) { "
       "s = 2; } "
       "var re = /x/g; with (re) { source = 'y'; lastIndex = 4; } function h(a) { a = 5; return "
       "arguments[0]; } var r = [gx, o.a, q.b, P.prototype.b, q.hasOwnProperty('b'), h(1), "
       "re.source, "
       "re.lastIndex]; (function () { gx = 3; fresh = 4; })(); return r.concat([gx, fresh, "
       "log.join('')]).join(); } f()",
       "2,2,7,1,true,5,x,4,3,4,sv1s2"},
      // Reads and writes by text keys: own, new, a getter and a setter, an
      // array's named and index-text keys, a wrapper's length, arguments, a
      // prototype's name shadowed, non-canonical and missing texts.
      {"function f() { var o = { a: 1 }; var k = 'a'; o[k] = 2; o['n' + 1] = 3; var log = []; "
       "o.__defineGetter__('g', function () { return 'g'; }); o.__defineSetter__('s', function (v) "
       "{ "
       "log.push(v); }); o['s'] = 4; var arr = [1, 2]; arr['x'] = 5; arr['1'] = 9; var str = new "
       "String('ab'); var args = (function () { return arguments['length']; })(7, 8, 9); function "
       "C() {} "
       "C.prototype.p = 'proto'; var c = new C(); c['p'] = 'own'; o['1'] = 'one'; return [o['a'], "
       "o['n1'], "
       "o['g'], o['missing' + 1], log.join(''), arr['x'], arr[1], arr['length'], str['length'], "
       "args, "
       "c['p'], C.prototype['p'], o['01'], o[1], o['s']].join(); } f()",
       "2,3,g,,4,5,9,2,2,3,own,proto,,one,"},
      // New names by text keys: one a prototype's setter has, the same name
      // on an object without it, names new to the engine, a deleted one
      // stored again, all in table order.
      {"function f() { var log = []; var p = {}; p.__defineSetter__('t1', function (v) { "
       "log.push('t' + v); }); "
       "function C() {} C.prototype = p; var x = new C(); x['t' + 1] = 5; var y = {}; y['t' + 1] = "
       "6; var o = "
       "{}; for (var i = 0; i < 20; i++) o['u' + i] = i; delete o.u3; o['u' + 3] = 'back'; var n = "
       "'fresh'; "
       "o[n + 'name'] = 'f'; var keys = []; for (var k in o) keys.push(k); return "
       "[x.hasOwnProperty('t1'), "
       "log.join(''), y.t1, keys.length, keys[0], keys[18], keys[19], keys[20], o.u3, o.u19, "
       "o.freshname].join(); } f()",
       "false,t5,6,21,u0,u19,u3,freshname,back,19,f"},
      // One key read and written again after removals moved its entry, and
      // after it was removed and added anew.
      {"function f() { var o = {}; for (var i = 0; i < 20; i++) o['u' + i] = i; var k = 'u' + 5; "
       "var r = o[k]; "
       "delete o.u2; o[k] = 'w'; var s = o[k]; delete o[k]; o['u' + 5] = 'again'; var t = o[k]; "
       "o[k] = o[k] + "
       "'!'; return [r, o.u5, o.u6, s, t, o.u4, o.u19].join(); } f()",
       "5,again!,6,w,again,4,19"},
      // "in" by text keys on an indexed table: a name held, removed, stored
      // again, one never held and a prototype's.
      {"function f() { var o = {}; for (var i = 0; i < 20; i++) o['v' + i] = i; var k = 'v' + 7; "
       "var a = k in o; "
       "delete o[k]; var b = k in o; var c = o[k]; o[k] = 1; return [a, b, c, k in o, ('v' + 30) "
       "in o, "
       "('to' + 'String') in o, o[k]].join(); } f()",
       "true,false,,true,false,true,1"},
      // Nested enumerations of one object, one deleting a name not yet
      // reached, and names added while enumerating.
      {"function f() { var o = { a: 1, b: 2, c: 3 }; var out = []; for (var k in o) { for (var j "
       "in o) { if "
       "(k === 'a' && j === 'b') delete o.c; out.push(k + j); } } var count = 0; for (var n in o) "
       "{ o['z' + "
       "n] = 1; count++; } return out.join() + ';' + count; } f()",
       "aa,ab,ba,bb;2"},
  });
}

// Arrays' elements and length, which the loop reads and writes in their
// tables, against what the general way does where getters, setters, holes,
// prototypes and keys that are no index take part.
TEST(InterpreterPropertiesTest, ArrayElementsAndLengthGiveNodesValues) {
  library_testing::RunRows({
      // Sums, differences and products used as keys and numbers at once: a
      // small integer passes over its key conversion, a negative one, a
      // fraction and a joined text are converted.
      {"function f(i, x) { var a = [10, 20, 30]; var o = { '-1': 'm', '1.5': 'h', k1: 'k', 'ab': "
       "'s', 3: 't' };"
       " var j = i; j = j + 1; return [a[i + 1], a[i + 2 - 1], o[i - 1], o[x + 0.5], o['k' + 1], "
       "o['a' + 'b'],"
       " a[i * 2], o[i + 3], a[j], -(i + 2) * 1, (x + 1) < 3, 'x' + (i + 1)].join(); } f(0, 1)",
       "20,20,m,h,k,s,10,t,20,-2,true,x1"},
      // Writes, appends past the length, the indexed layout, a shorter and a
      // longer length, a named property beside "length".
      {"function f() { var a = []; for (var i = 0; i < 20; i++) a[i] = i * 2; a[5] = 'x'; var s = "
       "a.length + ',' + "
       "a[5] + ',' + a[19]; a.length = 3; s += ',' + a.length + ',' + a[5] + ',' + a[2]; a.length "
       "= 6; s += ',' + "
       "a.length + ',' + a[4]; a.push(7, 8); a.x = 1; return s + ',' + a.length + ',' + a[7] + ',' "
       "+ a.x; } f()",
       "20,x,38,3,undefined,4,6,undefined,8,8,1"},
      // An element's own getter and setter.
      {"function f() { var log = []; var a = [1, 2, 3]; a.__defineGetter__(1, function () { return "
       "'g'; }); "
       "a.__defineSetter__(2, function (v) { log.push(v); }); a[2] = 9; return [a[0], a[1], a[2], "
       "a.length, "
       "log.join('')].join(); } f()",
       "1,g,,3,9"},
      // A setter by index on the prototype takes the stores past the length,
      // push's too, until it is deleted.
      {"function f() { var seen = []; Array.prototype.__defineSetter__('3', function (v) { "
       "seen.push(v); }); var b = "
       "[0, 1, 2]; b[3] = 'n'; var r = b.length + ',' + b[3]; b.push('p'); r += ',' + b.length + "
       "',' + seen.join(''); "
       "delete Array.prototype[3]; b[3] = 'q'; return r + ',' + b[3] + ',' + b.length; } f()",
       "3,undefined,4,np,q,4"},
      // A hole reads the prototype's element.
      {"function f() { Array.prototype[1] = 'p'; var h = [0]; h[2] = 2; var r = [h[1], h.length, "
       "h[3], h[0]].join(); "
       "delete Array.prototype[1]; return r + ',' + h[1]; } f()",
       "p,3,,0,undefined"},
      // Keys that are no array index.
      {"function f() { var a = [1, 2, 3]; a[1.5] = 'f'; a['4'] = 's'; a[-1] = 'm'; a[4294967295] = "
       "'big'; return "
       "[a.length, a['1.5'], a[4], a['-1'], a[4294967295], a[3]].join(); } f()",
       "5,f,s,m,big,"},
      // Keys and receivers read from variables, whose conversions the loop
      // passes over only where they would leave the value as it is.
      {"function f() { var a = [5, 6, 7], k = '2', d = 1.5, n = -1, b = 4294967296, s = 'abc', o = "
       "{ 1: 'o' }; a[d] = "
       "'d'; a[n] = 'n'; a[b] = 'b'; return [a[k], a[d], a[n], a[b], a.length, s.length, s[1], "
       "o[1], o[k], typeof "
       "s.charAt].join(); } f()",
       "7,d,n,b,3,3,b,o,,function"},
      // Objects and strings that are no arrays; floor of each number form.
      {"function f() { var o = { 0: 'a', length: 1 }; o[1] = 'b'; return o[0] + o.length + o[1] + "
       "'abc'[1] + "
       "'abc'.length + [Math.floor(-2.5), Math.floor(7), Math.floor('3.7'), 1 / "
       "Math.floor(-0)].join(); } f()",
       "a1bb3-3,7,3,-Infinity"},
      // Short tables: an empty slot's key is no element 0, an exec result's
      // elements beside its names, a deleted element, an array spread into
      // arguments with holes the prototype fills.
      {"function f() { Array.prototype[0] = 'p0'; var e = []; e.x = 1; var r = [e[0], e.length]; "
       "delete "
       "Array.prototype[0]; var m = /(b)(c)?/.exec('abcd'); m[m.length] = 'z'; m[1] = 'B'; "
       "r.push(m[0], m[1], m[2], "
       "m[3], m.index, m.length); var a = ['a', 'b', 'c']; a.q = 'q'; delete a[1]; a[5] = 'f'; "
       "r.push(a[1], a[2], "
       "a[5], a.length); var s = [1, 2, 3]; s[1] = 'two'; r.push(s.join('')); Array.prototype[1] = "
       "'P'; function "
       "g(x, y, z) { return x + y + z; } r.push(g.apply(null, a), g.apply(null, [0, , 2])); delete "
       "Array.prototype[1]; return r.join(); } f()",
       "p0,0,bc,B,c,z,1,4,,c,f,6,1two3,aPc,0P2"},
      {"function f() { var t = []; for (var i = 0; i < 40; i++) t.push(i); var s = 0; for (var j = "
       "0; j < t.length; "
       "j++) s += t[j]; t.length = 0; return s + ',' + t.length + ',' + t[0]; } f()",
       "780,0,undefined"},
  });
}

// A String object's string is taken as it stands where its "toString" is the
// library's own (the prototype's, or valueOf, which shares its code); an
// override on the prototype or the object, a deleted one and a getter call
// their functions.
TEST(InterpreterPropertiesTest, StringObjectsConvertByTheirToString) {
  library_testing::RunRows({
      {"function f() { var r = []; var w = new String('ab'); "
       "r.push(String.prototype.toUpperCase.call(w), "
       "String(w), w.concat('c')); var saved = String.prototype.toString; "
       "String.prototype.toString = function "
       "() { return 'zz'; }; r.push(String.prototype.toUpperCase.call(w), String(w), '' + w, "
       "w.charAt(0)); "
       "String.prototype.toString = String.prototype.valueOf; r.push(String(w)); var own = new "
       "String('cd'); "
       "own.toString = function () { return 'own'; }; r.push(String(own), own.toUpperCase()); "
       "delete "
       "String.prototype.toString; r.push(String(w), w.slice(1, 3)); String.prototype.toString = "
       "saved; var d = "
       "new String('ef'); d.__defineGetter__('toString', function () { return function () { return "
       "'got'; }; "
       "}); r.push(String(d), String(new String(''))); return r.join(); } f()",
       "AB,ab,abc,ZZ,zz,ab,z,ab,own,OWN,[object String],ob,got,"},
  });
}

}  // namespace
