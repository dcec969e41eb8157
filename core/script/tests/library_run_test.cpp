// The library's functions run through the interpreter, from the generated
// records, with the built-in classes InstallBuiltins makes from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::LibraryShell;

using library_testing::RunRows;
using library_testing::RunRowsInTheRunLoop;

// The text of what the statements throw: name and message.
std::string Caught(const std::string& statements) {
  // The result is the completion value of the try statement: the handler's text, or 'no error'
  // when the statements finish, so a row that fails to throw shows a readable value. The string
  // returned is a temporary and a Row keeps only its c_str(). That holds inside a RunRows({...})
  // call, where the temporary lives to the end of the full expression; rows stored in a vector
  // first would point at freed text.
  return "try { " + statements + "; 'no error' } catch (e) { e.name + ': ' + e.message }";
}

// A typeof compared with a type name is one type test; over every kind
// of value it answers as the typeof text compared with the name. A regular
// expression is callable, but typeof calls it "object".
TEST(LibraryRunTest, TypeofComparedWithATypeNameAnswersAsTheTypeofText) {
  // A test that disagrees with the typeof text held in name adds the value's index and the type
  // name to out, so the expected 20 means out stayed empty and only vs.length came back. The last
  // two tests are negated forms and must be the opposites of tests 1 and 3. Holding typeof v in a
  // variable makes the reference answer a comparison of two texts.
  RunRows({
      {"function f() {"
       "  var vs = [undefined, null, true, 0, 1.5, 0 / 0, 1 / 0, 'a', '', {}, [1], function () {},"
       "            new String('s'), new Number(2), new Boolean(false), new Date(0), new "
       "Error('e'),"
       "            Math, arguments, /x/];"
       "  var names = ['undefined', 'object', 'boolean', 'number', 'string', 'function'];"
       "  var out = '';"
       "  for (var i = 0; i < vs.length; i++) {"
       "    var v = vs[i], name = typeof v;"
       "    var tests = [typeof v == 'undefined', typeof v == 'object', typeof v === 'boolean',"
       "                 typeof v == 'number', typeof v == 'string', typeof v == 'function',"
       "                 typeof v != 'object', typeof v !== 'number'];"
       "    for (var k = 0; k < 6; k++) if (tests[k] !== (name == names[k])) out += i + names[k] + "
       "' ';"
       "    if (tests[6] === tests[1] || tests[7] === tests[3]) out += i + 'not ';"
       "  }"
       "  return out + vs.length;"
       "} f()",
       "20"},
  });
}

TEST(LibraryRunTest, ReplaceSubstitutesInTheReplacementText) {
  // The dollar forms in turn: $& is the match, $' the text after it, $$ one dollar, $` the text
  // before it. A lone $ at the end stays, and so do $0 and $1, since a text pattern has no groups.
  // Only the first match is replaced. The function gets the match, its position and the whole
  // text: 'b' + 1 + 4 gives b14, so abcb becomes ab14cb.
  RunRows({
      {"'abc'.replace('b', '[$&]')", "a[b]c"},
      {"'abc'.replace('b', \"[$'$$]\")", "a[c$]c"},
      {"'abc'.replace('b', '[$`]')", "a[a]c"},
      {"'abc'.replace('b', 'x$')", "ax$c"},
      {"'abc'.replace('b', '$0$1')", "a$0$1c"},
      {"'abc'.replace('b', '')", "ac"},
      {"'abc'.replace('z', 'y')", "abc"},
      {"'abcb'.replace('b', function (m, at, s) { return m + at + s.length; })", "ab14cb"},
  });
}

// Calls deeper than one control segment holds, constructors, natives and
// throws through them: each return and each handler finds the frame and
// the activation it left.
TEST(LibraryRunTest, CallsAcrossControlSegmentsLeaveEveryActivationWhole) {
  // The first row adds 5050 + 190 + 210 + 231 = 5681. Loops over neighbouring depths, such as 17
  // to 23, try a throw at each depth in turn rather than only at one deep call. After a plain
  // return a function's arguments property reads null, after a throw has left it undefined. A
  // prototype of 5 is no object, so new P(1) falls back to Object.prototype and p.y is undefined.
  // In u the finally sets n after the return value is worked out, so u(60) is still 61.
  const std::vector<library_testing::Row> rows = {
      {"function f(n) { return n == 0 ? 0 : n + f(n - 1); } f(100) + f(19) + f(20) + f(21)",
       "5681"},
      {"function g(n) { if (n == 0) throw 7; return g(n - 1); } var r = [];"
       "for (var i = 17; i < 24; i++) { try { g(i); } catch (e) { r.push(e); } } r.join() + ' ' + "
       "g.arguments",
       "7,7,7,7,7,7,7 undefined"},
      {"function k(n, m) { return n == 0 ? k.arguments[1] + ',' + k.arguments.length : k(n - 1, "
       "n); }"
       "k(45, 0) + ' ' + k.arguments",
       "1,2 null"},
      {"function T(n) { this.d = n == 0 ? 0 : new T(n - 1).d + 1; } new T(45).d", "45"},
      {"function P(x) { this.x = x; } P.prototype.y = 2; function Q() { return [7]; } P.prototype "
       "= 5;"
       "var p = new P(1); function R(x) { this.x = x; } R.prototype.y = 2; var q = new R(3);"
       "p.x + ',' + p.y + ',' + (p instanceof Object) + ',' + q.x + q.y + ',' + new Q()[0] + ',' + "
       "(new R(9) instanceof R)",
       "1,undefined,true,32,7,true"},
      {"function q(n) { var a = []; a.push(n); return n == 0 ? a.length : q(n - 1) + a.pop(); } "
       "q(50)",
       "1276"},
      {"function r(n) { return n == 0 ? null.x : r(n - 1); } var t = [];"
       "for (var i = 18; i < 23; i++) { try { r(i); } catch (e) { t.push(e instanceof TypeError); "
       "} } t.join()",
       "true,true,true,true,true"},
      {"function s(n) { return n == 0 ? [].reduce(function () {}) : s(n - 1); }"
       "try { s(39); } catch (e) { e.name + ' ' + s.arguments }",
       "TypeError undefined"},
      {"function u(n) { try { return n == 0 ? 1 : u(n - 1) + 1; } finally { n = -1; } } u(60)",
       "61"},
  };
  // These rows need the run loop: null.x is an error an instruction raises, and the script's own
  // catch sees it as a TypeError only when the loop turns it into an exception.
  RunRowsInTheRunLoop(rows);
}

// Object and array literals are what the runtime's own constructors make,
// whatever the global names now hold, and stay whole through collections.
TEST(LibraryRunTest, LiteralsAreWhatTheBuiltInConstructorsMake) {
  // The saved O and A are compared after the global names change, which shows that literals do not
  // look those names up. In the second row 5 + 6 + 1 + 6 = 18, the last 6 reaching an array
  // through Object.prototype. The third sums 3i + 1 for i from 0 to 299, 134850, and a nested
  // literal lost to a collection would change it. The fourth joins 10 one-digit and 30 two-digit
  // numbers, 70 characters.
  const std::vector<library_testing::Row> rows = {
      {"var OP = Object.prototype, AP = Array.prototype, O = Object, A = Array;"
       "Object = function () { return 1; }; Array = null;"
       "var o = { a: 1 }, a = [1, , 3], e = {}, z = [];"
       "OP.isPrototypeOf(o) + ' ' + AP.isPrototypeOf(a) + ' ' + a.length + ' ' + (1 in a) + ' ' + "
       "(o.constructor === O) + ' ' + (z.constructor === A) + ' ' + e + ' ' + z.length",
       "true true 3 false true true [object Object] 0"},
      {"Array.prototype.k = 5; Object.prototype.m = 6; [].k + ({}).m + [1].length + [].m", "18"},
      {"var keep = [], sum = 0; for (var i = 0; i < 300; i++) keep[i] = { i: i, a: [i, [i + 1], "
       "{}] };"
       "for (var i = 0; i < 300; i++) sum += keep[i].i + keep[i].a[0] + keep[i].a[1][0]; sum",
       "134850"},
      {"var b = "
       "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,"
       "31,32,33,34,35,36,37,38,39]; b.length + ' ' + b[39] + ' ' + b.join('').length",
       "40 39 70"},
      {"function cons(h, t) { return [h, t]; } var l = null; for (var i = 0; i < 50; i++) l = "
       "cons(i, l);"
       "var n = 0; while (l) { n += l[0]; l = l[1]; } n",
       "1225"},
  };
  // Rows may replace Object or add to Object.prototype without undoing it, because the runner
  // makes a new shell for each row and each budget.
  RunRowsInTheRunLoop(rows);
}

// A text's charAt and charCodeAt read the text itself, no wrapper made,
// and answer as the methods' own words would: positions out of range or
// no integer, other argument counts, the method replaced, deleted or
// moved while its arguments are worked out, a throw from an argument,
// nested calls, collections under way (node's answers, but where the
// String prototype's toString is changed: the text is then the wrapper's,
// as in StringMethodsReadTheTextTheirThisGives).
TEST(LibraryRunTest, TextMethodsReadTheTextTheyAreCalledOn) {
  // When toString is replaced inside the argument, the same call already reads the new text,
  // giving z and then 122 for 'zz'. With String's toString deleted, Object's answers '[object
  // String]', whose units 1 and 3 are o and j. The method itself is chosen before its argument
  // runs: replacing or deleting charAt or charCodeAt there changes only the next call. In the
  // throwing row five throws add 50, and the codes add 3 * 97 + 2 * 98, in all 537.
  const std::vector<library_testing::Row> rows = {
      {"var s = 'h\\u00e9llo?', r = []; for (var i = -1; i < 8; i++) r.push(s.charAt(i) === "
       "'\\u00e9' ? 'E' : "
       "s.charAt(i), s.charCodeAt(i)); r.join()",
       ",NaN,h,104,E,233,l,108,l,108,o,111,?,63,,NaN,,NaN"},
      {"var s = 'ab'; s.charAt((String.prototype.toString = function () { return 'zz'; }, 1)) + "
       "s.charCodeAt(0)",
       "z122"},
      {"var s = 'ab'; delete String.prototype.toString; s.charAt(1) + s.charAt(3)", "oj"},
      {"var s = 'abc'; [s.charAt(), s.charCodeAt(), s.charAt(1.5), s.charAt('2'), s.charAt(0, 1), "
       "s.charCodeAt(2, 0), s.charAt(-0), s.charCodeAt(null)].join()",
       "a,97,b,c,a,99,a,97"},
      {"var s = 'ab', t = 'cab'; s.charAt(t.charCodeAt(1) - 97) + t.charAt(s.charCodeAt(1) - 97) + "
       "s.charAt(s.charCodeAt(0) - 96)",
       "aab"},
      {"var s = 'ab'; String.prototype.at2 = String.prototype.charAt; s.at2(1) + new "
       "String('xy').charAt(1) + "
       "s.at2.call(5, 0)",
       "by5"},
      {"var s = 'ab'; s.charAt((String.prototype.charAt = function (i) { return typeof this + i; "
       "}, 1)) + ',' + "
       "s.charAt(0)",
       "b,object0"},
      {"var s = 'ab', r = s.charCodeAt((delete String.prototype.charCodeAt, 1)); try { "
       "s.charCodeAt(0); } "
       "catch (e) { r += ',' + (e instanceof TypeError); } r",
       "98,true"},
      {"var s = 'ab', n = 0; function f() { throw 1; } for (var i = 0; i < 5; i++) { try { n += "
       "s.charCodeAt(f()); } catch (e) { n += 10; } n += s.charCodeAt(i % 2); } n",
       "537"},
      {"var s = 'ab', keep = []; for (var i = 0; i < 200; i++) keep.push(s.charAt([i % 2, {}][0]) "
       "+ "
       "s.charCodeAt(new Array(8).length - 7)); keep.slice(0, 3).join() + keep.length",
       "a98,b98,a98200"},
      {"Object.prototype.charAt = function () { return 'o'; }; 'ab'.charAt(1) + (5).charAt(0) + "
       "true.charAt()",
       "boo"},
  };
  // The row that deletes charCodeAt calls it once more and expects to catch a TypeError, so it has
  // to run where raised errors become exceptions.
  RunRowsInTheRunLoop(rows);
}

// A debugger told of a call before it is made sees the function called,
// a text method called on a text among them.
TEST(LibraryRunTest, ADebuggerSeesTheFunctionAboutToBeCalled) {
  // Collects the text of the context's last value at each event numbered 2, the moment before a
  // call when that value is the function to be called. Other events are ignored.
  struct CalleeHook : ScriptEngineHook {
    int EngineEvent(int event, uint32_t, uint32_t) override {
      if (event == 2) callees.push_back(shell->Text(shell->context.last_value));
      // Answering 1 lets the run go on: the script still gives its full result below.
      return 1;
    }
    // Borrowed, and read without a check at the first call event, so it must be set before the
    // script runs.
    script_testing::Shell* shell = nullptr;
    std::vector<std::string> callees;
  };
  // The second budget cuts the run after every step and collects before each one, so the event
  // must also be right when a call is split from the working out of its arguments.
  for (int32_t budget : {1000000, 1}) {
    LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    CalleeHook hook;
    hook.shell = &shell;
    // The hook and the debug setting are both in place before Evaluate, so that the first call of
    // the script is already seen.
    shell.context.hook = &hook;
    shell.debug_info = true;
    // f(1) gives 1, so charAt picks b, and charCodeAt(0) adds 97. The answer must be the same with
    // a hook listening as without one.
    EXPECT_EQ(
        shell.Evaluate("var s = 'ab'; function f(x) { return x; } s.charAt(f(1)) + s.charCodeAt(0)",
                       budget, budget == 1),
        "b97");
    // Three calls, f, charAt and charCodeAt, must give three events. A shortcut that read the text
    // without telling the hook would give fewer, and a call told again when its slice resumes
    // would give more. The assert stops here because the loop below says nothing about missing
    // entries.
    ASSERT_EQ(hook.callees.size(), 3u) << budget;
    // The shell writes a function as [object], so this tells a callee from the text 'ab' or the
    // number 1, but not one function from another.
    for (const std::string& callee : hook.callees) EXPECT_EQ(callee, "[object]") << budget;
  }
}

// Global variables written in a loop while other globals come and go and
// the table changes its layout: each write lands in the variable's entry.
TEST(LibraryRunTest, GlobalWritesInALoopFollowTheirEntries) {
  // x is made by assignment, not by var, so delete can remove it. It reaches 210 at i = 20, is
  // deleted and made again as 100, then gains 21 to 49, which is 1015, for 1115. The 40 new names
  // at i = 30 and the two deletes at i = 40 disturb the table while x and i are still being
  // written, so a write through a remembered place must notice the change.
  RunRows({
      {"x = 0; for (i = 0; i < 50; i++) { x = x + i; if (i == 20) { delete x; x = 100; }"
       "if (i == 30) for (var k = 0; k < 40; k++) this['v' + k] = k; if (i == 40) { delete v3; "
       "delete v0; } }"
       "x + ',' + v39 + ',' + typeof v3 + ',' + i",
       "1115,39,undefined,50"},
  });
}

// A negative length in substr counts back from the start: 'abcdef'.substr(3, -2) is the two units
// before position 3, bc, where other engines give an empty text. slice(1, -4) on six units is
// slice(1, 2), and slice(4, 2) is empty because the ends are not swapped.
TEST(LibraryRunTest, StringMethods) {
  // The HTML methods write upper-case tags and put the argument in as it is, quotes included.
  // fromCharCode cuts each argument to a 16-bit unit, so 66.7 is B and 65536 + 67 is C. The error
  // for valueOf names toString; the expected text keeps that wording.
  RunRows({
      {"'abc'.charAt(1) + 'abc'.charCodeAt(2) + 'abc'.charAt(5)", "b99"},
      {"'abc'.concat(1, null)", "abc1null"},
      {"'abcabc'.indexOf('c', 3) + ',' + 'abcabc'.lastIndexOf('a') + ',' + 'abc'.lastIndexOf('a', "
       "0)",
       "5,3,0"},
      {"'abcdef'.slice(-2) + 'abcdef'.slice(1, -4) + 'abcdef'.slice(4, 2)", "efb"},
      {"'abcdef'.substr(-2) + '|' + 'abcdef'.substr(3, -2) + '|' + 'abc'.substr(5)", "ef|bc|"},
      {"'b'.localeCompare('a') + ',' + 'ab'.localeCompare('abc') + ',' + 'x'.localeCompare('x')",
       "1,-1,0"},
      {"'MiXed'.toUpperCase() + 'MiXed'.toLowerCase()", "MIXEDmixed"},
      {"'x'.anchor('\"n\"') + 'y'.link(1) + 'z'.bold()",
       "<A NAME=\"\"n\"\">x</A><A HREF=\"1\">y</A><B>z</B>"},
      {"String.fromCharCode(65, 66.7, 65536 + 67) + String.fromCharCode('68')", "ABCD"},
      {"String() + String(12) + new String('ab').length + new String('q').valueOf()", "122q"},
      {Caught("String.prototype.valueOf.call(5)").c_str(),
       "TypeError: String.prototype.toString requires a String object"},
  });
}

// A string method reads the text its this gives: a unit past either end,
// one outside the kept one-unit strings, a position to convert, and a
// String object whose toString is its own or replaced on the prototype.
TEST(LibraryRunTest, StringMethodsReadTheTextTheirThisGives) {
  // The accented letter is compared inside the script, so the expected text stays plain ASCII.
  // Positions -1 and 1 << 30 give an empty text and position 3 of abc gives NaN, while 1.7 is cut
  // to 1 and '2' becomes 2. In the second row the object's own toString makes the text q, code
  // 113, and the other String object still reads y. In the last, a replaced prototype toString
  // also reaches a plain text, so both calls read zz.
  RunRows({
      {"'' + ('\\u00e9?'.charAt(0) === '\\u00e9') + '\\u00e9?'.charCodeAt(0) + 'abc'.charAt(-1) + "
       "'|' + "
       "'abc'.charCodeAt(3) + '|' + 'abc'.charAt(1.7) + 'abc'.charAt('2') + 'abc'.charCodeAt(-0) + "
       "'abc'.charAt(1 << 30)",
       "true233|NaN|bc97"},
      {"var s = new String('xy'); s.toString = function () { return 'q'; };"
       "s.charAt(0) + s.charCodeAt(0) + new String('xy').charAt(1)",
       "q113y"},
      {"String.prototype.toString = function () { return 'zz'; }; 'ab'.charAt(0) + new "
       "String('xy').charAt(1)",
       "zz"},
  });
}

TEST(LibraryRunTest, NumberTexts) {
  // toFixed takes at most 20 places, so 21 is refused, and from 1e21 up it gives the toString
  // text. A radix out of range is no error: (255).toString(40) falls back to decimal, while the
  // text '2' is converted and gives 11111111. toPrecision refuses 0 but without an argument acts
  // as toString. The toString methods do not convert their this: a text '1' or the number 1 in
  // place of a Number or Boolean throws.
  RunRows({
      {Caught("(1.5).toFixed(21)").c_str(),
       "RangeError: Number.prototype.toFixed: too many decimal places requested"},
      {"(1e21).toFixed(2) == (1e21).toString()", "true"},
      {"(1.005).toFixed(1) + ' ' + (12).toFixed()", "1.0 12"},
      {Caught("(5).toPrecision(0)").c_str(),
       "RangeError: Number.prototype.toPrecision: too many decimal places requested"},
      {"(255).toString(40) + ' ' + (255).toString(16) + ' ' + (0.5).toString(2) + ' ' + "
       "(255).toString('2')",
       "255 ff 0.5 11111111"},
      {"(123.456).toPrecision(4) + ' ' + (5).toPrecision() + ' ' + (1234).toExponential(1)",
       "123.5 5 1.2e+3"},
      {Caught("Number.prototype.toString.call('1')").c_str(),
       "TypeError: Number.prototype.toString requires a Number object"},
      {"Number() + Number('7') + new Number(2).valueOf()", "9"},
      {"new Boolean(0).toString() + Boolean('x') + new Boolean(1).valueOf()", "falsetruetrue"},
      {Caught("Boolean.prototype.toString.call(1)").c_str(),
       "TypeError: Boolean.prototype.toString requires a Boolean object"},
  });
}

// Broken escapes pass through unescape unchanged: %u00, a lone % and %4g stay as written, while
// whole ones beside them are decoded. decodeURI leaves %23 alone because # is reserved in a URI,
// and decodeURIComponent decodes it; the encoders differ over # in the same way. Half of a
// surrogate pair cannot be encoded, so it throws.
TEST(LibraryRunTest, GlobalFunctions) {
  // A radix of 1 or 37 makes parseInt give NaN. eval returns a value that is no text as it is, and
  // refuses to be called through call on an object. pow(1, Infinity) is NaN, while pow(NaN, 0) is
  // 1. The last sum is 2 + 1 + 3, since round takes 2.5 up.
  RunRows({
      {"escape('\\u0100') + escape('\\n') + escape('a b@*_+-./') + escape('\\u1234\\u00e9')",
       "%u0100%0Aa%20b@*_+-./%u1234%E9"},
      {"unescape('%u00') + '|' + unescape('%41%u0042%') + '|' + unescape('%4g%u12')",
       "%u00|AB%|%4g%u12"},
      {Caught("encodeURIComponent('\\ud800')").c_str(), "URIError: Invalid characters in string"},
      {Caught("decodeURI('%')").c_str(), "URIError: Malformed URI"},
      {"decodeURI('%23') + decodeURIComponent('%23') + encodeURI('a b#') + encodeURIComponent('a "
       "b#')",
       "%23#a%20b#a%20b%23"},
      {"parseInt('ff', 16) + ',' + parseInt('12', 1) + ',' + parseInt('12', 37) + ',' + parseInt(' "
       "42x')",
       "255,NaN,NaN,42"},
      {"parseFloat('3.5e1x') + ',' + isNaN('x') + ',' + isNaN('1') + ',' + isFinite('1') + ',' + "
       "isFinite(1/0)",
       "35,true,false,true,false"},
      {"eval('1 + 2') + ',' + eval(5) + ',' + eval()", "3,5,undefined"},
      {Caught("eval.call({}, '1')").c_str(), "EvalError: Illegal use of eval"},
      {"Math.pow(1, 1/0) + ',' + Math.pow(0/0, 0) + ',' + Math.pow(2, 10) + ',' + Math.pow(2, 0/0)",
       "NaN,1,1024,NaN"},
      {"Math.abs(-2) + Math.floor(1.5) + Math.round(2.5) + ',' + Math.atan2(0/0, 1)", "6,NaN"},
  });
}

// Each row joins several calls on one array, and they run left to right, so later parts see what
// earlier ones changed: after push, pop and shift the array is 2,3. Reordering the parts of a row
// changes its answer.
TEST(LibraryRunTest, ArrayMethods) {
  // splice with a start alone removes nothing here, which is the empty part between the two
  // colons. concat spreads one level, so [3, [4]] adds two elements. A start of -1e9 is held at 0,
  // and lastIndexOf from -2 starts at index 1. forEach skips the hole and adds (1 + 1) + (3 + 1) =
  // 6.
  RunRows({
      {"var a = [1, 2]; a.push(3, 4) + ':' + a.pop() + ':' + a.shift() + ':' + a", "4:4:1:2,3"},
      {"var a = [3, 4]; a.unshift(1, 2) + ':' + a.join('-') + ':' + [1, null, void 0, 2].join()",
       "4:1-2-3-4:1,,,2"},
      {"var a = [1, 2, 3, 4, 5]; a.splice(1, 2, 'x') + ':' + a + ':' + a.splice(1) + ':' + "
       "a.splice(-1, 1)",
       "2,3:1,x,4,5::5"},
      {"[1, 2, 3, 4].slice(1, -1) + ':' + [1, 2].concat([3, [4]], 5).length + ':' + [1, , "
       "3].reverse()",
       "2,3:5:3,,1"},
      {"var a = [1, , 3]; a.reverse(); (1 in a) + ':' + a.length", "false:3"},
      {"[1, 2, 1].indexOf(1, 1) + ',' + [1, 2, 1].indexOf(1, -1e9) + ',' + [1, 2, "
       "1].lastIndexOf(1, -2) + ',' +"
       " [1, 2].indexOf('1')",
       "2,0,0,-1"},
      {"[1, 2, 3].map(function (x, i) { return x * 10 + i; }) + ':' + [1, 2, 3].filter(function "
       "(x) { return x & 1; })",
       "10,21,32:1,3"},
      {"[1, 2].every(function (x) { return x > 0; }) + ',' + [1, 2].some(function (x) { return x > "
       "1; }) + ',' +"
       " [].some(function () { return true; })",
       "true,true,false"},
      {"var s = 0; [1, , 3].forEach(function (x) { s += x + this.k; }, {k: 1}); s", "6"},
      {Caught("[1].map(5)").c_str(), "TypeError: Function object required for 'map'"},
      {"new Array(3).length + ':' + new Array(1, 2) + ':' + Array('a')", "3:1,2:a"},
  });
}

TEST(LibraryRunTest, SortKeepsHolesAtTheEnd) {
  // Without a function the order is by text, so 10 comes before 9. Values come first, then
  // undefined, then holes, and in tells the last two apart where the joined text cannot. The
  // values (i * 7919) % 41 for i below 40 are all different, because 41 is prime, and they include
  // 40 and 0, so a strict comparison of neighbours is a fair check. The last row has each key
  // three times and expects equal keys side by side.
  RunRows({
      {"[3, 1, 2].sort() + ''", "1,2,3"},
      {"[10, 9, 1].sort() + ':' + [10, 9, 1].sort(function (a, b) { return a - b; })",
       "1,10,9:1,9,10"},
      {"var a = [3, , 1, , 2]; a.sort(); a.length + ':' + a + ':' + (3 in a) + (4 in a) + (2 in a)",
       "5:1,2,3,,:falsefalsetrue"},
      // A hole moved in from the end is still a hole.
      {"var a = [, 8, , , 3]; a.sort(); a.length + ':' + a + ':' + (2 in a)", "5:3,8,,,:false"},
      // A present undefined stays present, whichever hole it is counted for.
      {"var a = [, 8, , , 3, undefined]; a.sort(function (x, y) { return y - x; }); var n = 0;"
       " for (var k in a) n++; a.length + ':' + a + ':' + n + (2 in a) + (3 in a)",
       "6:8,3,,,,:3truefalse"},
      {"var a = []; for (var i = 0; i < 40; i++) a[i] = (i * 7919) % 41; a.sort(function (x, y) { "
       "return y - x; });"
       " var ok = true; for (i = 1; i < 40; i++) ok = ok && a[i - 1] > a[i]; ok + ':' + a[0] + ':' "
       "+ a[39]",
       "true:40:0"},
      {"var a = []; for (var i = 0; i < 30; i++) a[i] = 'k' + (i % 10); "
       "a.sort().join('').substr(0, 12)",
       "k0k0k0k1k1k1"},
  });
}

// The checks on this differ: isPrototypeOf(1) is simply false, null raises an error, and toString
// or toFixed on the wrong kind of value throws without converting it.
TEST(LibraryRunTest, ObjectAndFunctionMethods) {
  // The empty text of [] vanishes between the two bracketed names. In the accessor row the setter
  // stores 10 over the 4, so the getter gives 20. A function's text is a fixed phrase, not its
  // source.
  RunRows({
      {"var o = {a: 1}; o.hasOwnProperty('a') + ',' + o.hasOwnProperty('toString') + ',' +"
       " o.propertyIsEnumerable('a') + ',' + Object.prototype.propertyIsEnumerable('toString')",
       "true,false,true,false"},
      {"var p = {}; function F() {} F.prototype = p; p.isPrototypeOf(new F()) + ',' + "
       "p.isPrototypeOf(1) + ','"
       " + Object.prototype.isPrototypeOf(p)",
       "true,false,true"},
      // An error an instruction raises ends the run here: kind 5, message 52.
      {"({}).isPrototypeOf(null)", "error 5 52"},
      {"({}).toString() + [].toString() + Object.prototype.toString.call([])",
       "[object Object][object Array]"},
      {"var o = {}; o.__defineGetter__('x', function () { return this.y * 2; }); o.y = 4;"
       " o.__defineSetter__('z', function (v) { this.y = v; }); o.z = 10; o.x + ':' + typeof "
       "o.__lookupGetter__('x')",
       "20:function"},
      {Caught("({}).__defineGetter__('x', 1)").c_str(),
       "SyntaxError: Lvalue required in assignment"},
      // An index given as text names the same property as the number.
      {"var a = [1, 2, 3]; a.__defineGetter__(1, function () { return 42; }); var o = {};"
       " o.__defineGetter__('7', function () { return 43; }); o.__defineSetter__(8, function (v) { "
       "this.w = v; });"
       " o[8] = 5; a[1] + ',' + o[7] + ',' + o['7'] + ',' + o.w + ',' + typeof "
       "o.__lookupGetter__(7)",
       "42,43,43,5,function"},
      // Accessors are called directly, whatever Function.prototype.call becomes.
      {"var o = {}; o.__defineGetter__('x', function () { return 1; }); var v = [];"
       " o.__defineSetter__('y', function (w) { v.push(w); }); Function.prototype.call = function "
       "() { return 9; };"
       " o.y = 2; o.x + ':' + v",
       "1:2"},
      {"Function('a', 'b', 'return a + b')(1, 2) + ',' + Function('return 7')() + ',' + (function "
       "() {}).toString()",
       "3,7,[ecmascript code]"},
      {"function f(a, b) { return this.k + a + b; } f.apply({k: 1}, [2, 3]) + ',' + f.call({k: "
       "'x'}, 'y', 'z')",
       "6,xyz"},
      {Caught("(function () {}).apply(null, 5)").c_str(),
       "TypeError: Function.prototype.apply was called with a second argument of the wrong type"},
      {"typeof Object(1) + typeof Object(null) + (new Object('s') instanceof String)",
       "objectobjecttrue"},
      {Caught("Function.prototype.toString.call({})").c_str(),
       "TypeError: Function.prototype.toString was called on an object that was not a Function"},
      {Caught("Number.prototype.toFixed.call('1', 2)").c_str(),
       "TypeError: Number.prototype.toFixed requires a Number object"},
      {"[1, [2, [3]], null].toString() + '|' + [1, 'a'].toLocaleString() + '|' + "
       "[].toLocaleString()",
       "1,2,3,|1,a|"},
  });
}

TEST(LibraryRunTest, ConversionsGoThroughTheServiceFunction) {
  // The + operator asks valueOf first, even beside a text, and String() asks toString first, so
  // the same object gives 1 and then t. A plain object's valueOf returns the object itself, which
  // is why toString decides the second row. A valueOf that is no function ends the run with an
  // error, while two methods that both return objects throw a TypeError that the script can catch.
  RunRows({
      {"({valueOf: function () { return 7; }}) + 1", "8"},
      {"({toString: function () { return 's'; }}) + 1", "s1"},
      {"'' + {valueOf: function () { return 1; }, toString: function () { return 't'; }}", "1"},
      {"String({valueOf: function () { return 1; }, toString: function () { return 't'; }})", "t"},
      {"({valueOf: 3}) + 1", "error 5 53"},
      {Caught("({valueOf: function () { return {}; }, toString: function () { return {}; }}) + 1")
           .c_str(),
       "TypeError: Object cannot be converted to primitive value"},
  });
}

// An error made without a message has a default text, as RangeError shows, and TypeError called
// without new still makes one.
TEST(LibraryRunTest, ErrorsAndDates) {
  // Years 0 to 99 count from 1900, so 99 is 1999 but 100 is the year 100, far below zero. setYear
  // follows the same rule, taking 98 as 1998 and 2005 as it stands. Date.UTC needs at least two
  // arguments. Setting a full year on a NaN date starts from time 0, so 2001 gives the first of
  // January, 978307200000.
  RunRows({
      {"new Error('x').toString()", "[Error:\r\nname: Error\r\nmessage: x\r\n]"},
      {"var e = TypeError('m'); '' + (e instanceof TypeError) + (e instanceof Error) + e.message + "
       "new RangeError().message",
       "truetruemIllegal manipulation of array or string length"},
      {"Date.UTC(99, 0) + ',' + Date.UTC(2000, 1, 29, 12) + ',' + Date.UTC(100, 0)",
       "915148800000,951825600000,-59011459200000"},
      {Caught("Date.UTC(2000)").c_str(),
       "TypeError: Date.UTC was called with the wrong number of arguments"},
      {"new Date(0 / 0).toString() + new Date(0 / 0).toUTCString()", "NaNNaN"},
      {"var d = new Date(0); d.setUTCFullYear(2003, 5); d.setYear(98); "
       "d.toUTCString().indexOf('1998') > 0",
       "true"},
      {"var d = new Date(0); d.setYear(2005); d.setUTCMonth(1); d.toUTCString().indexOf('2005') > "
       "0",
       "true"},
      {"var d = new Date(0 / 0); d.setUTCFullYear(2001) + ',' + new Date(0).setTime('5')",
       "978307200000,5"},
      {"Date.UTC(2020, 0, 1) == new Date(Date.UTC(2020, 0, 1)).setUTCHours(0, 0, 0, 0)", "true"},
      {Caught("Date.prototype.setTime.call({}, 1)").c_str(),
       "TypeError: Date.[[set]] requires a Date object"},
  });
}

TEST(LibraryRunTest, LocalDatesAreInTheClocksZone) {
  // 2006-03-15 12:00 UTC in a zone an hour east of UTC.
  library_testing::ZoneClock clock(-3600);
  // Time 0 is 01:00 local, so setHours(0) goes back an hour to -3600000, while setUTCHours(0)
  // stays at 0. Local midnight comes an hour before UTC midnight, hence the 3600000. setYear(98)
  // keeps the local 01:00, which is midnight UTC, so it equals Date.UTC(1998, 0, 1); from a NaN
  // date the local hour is 0 and the result is an hour earlier.
  RunRows({
      {"new Date().setUTCMilliseconds(0) + ',' + Date.parse('Thu, 01 Jan 1970 00:00:00 GMT')",
       "1142424000000,0"},
      {"new Date(0).setHours(0) + ',' + new Date(0).setUTCHours(0)", "-3600000,0"},
      {"Date.UTC(2000, 0, 1) - new Date(2000, 0, 1).setMilliseconds(0)", "3600000"},
      {"new Date(0).setYear(98) == Date.UTC(1998, 0, 1)", "true"},
      // A NaN time value counts as +0 local time, not converted.
      {"Date.UTC(2000, 0, 1) - new Date(0 / 0).setFullYear(2000)", "3600000"},
      {"new Date(0 / 0).setYear(99) == Date.UTC(1999, 0, 1) - 3600000", "true"},
  });
}

}  // namespace
