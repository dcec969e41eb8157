// The RegExp class as the built-ins install it: the constructor, the
// prototype's methods, the statics, String's match, replace and search with
// RegExp arguments, and the native exec routine under them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/script/library/script_regexp_natives.h"
#include "core/script/objects/script_object.h"
#include "core/script/objects/script_regexp_object.h"
#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::ExpectNodeAgrees;
using library_testing::LibraryShell;
using library_testing::RunRows;

std::string Caught(const std::string& statements) {
  return "try { " + statements + "; 'no error' } catch (e) { e.name + ': ' + e.message }";
}

// A bad pattern's error names the statement and the stack around message 7.
std::string CaughtBadPattern(const std::string& statements) {
  return "try { " + statements + "; 'no error' } catch (e) { e.name + ': ' + "
         "(e.message.indexOf('RegExp.prototype.compile: syntax error in pattern or string') >= 0) }";
}

// Where ES3 and node agree: each line's String() value.
constexpr const char* kNodeRows[] = {
    "/(a)|b/.exec('b') + '|' + /(a)|b/.exec('b').length + '|' + /(a)|b/.exec('b').index",
    "'aaa'.replace(/a*/g, 'x') + ',' + 'ab'.replace(/(?:)/g, '-') + ',' + 'a1b2'.replace(/(\\d)/g, '<$1>')",
    "'John Smith'.replace(/(\\w+)\\s(\\w+)/, '$2, $1') + '|' + 'aBc'.replace(/b/i, \"$`|$'\") + '|' + "
    "'abc'.replace(/b/, '$&$&$$')",
    "'abc'.replace(/(b)/, function (m, p1, at, s) { return '[' + m + p1 + at + s + ']'; }) + "
    "'aXa'.replace(/a/g, function (m, at) { return at; })",
    "'abcb'.replace(/(z)?b/g, '[$1]') + '|' + 'abc'.replace(/(b)(c)?/, '$2$1$3') + '|' + "
    "'abc'.replace(/b/g, '$0$01$10')",
    "'xAbAc'.match(/a/gi) + '|' + 'abc'.match(/z/g) + '|' + 'abc'.match(/(b)(c)/) + '|' + 'a.b'.match('.') + '|' + "
    "'abc'.match(/(?:)/g).length",
    "'abcabc'.search(/c/) + ',' + 'abc'.search('z') + ',' + 'a.c'.search('.') + ',' + 'abcabc'.search(/c/g) + ',' + "
    "'aBc'.search(/b/i)",
    "var r = /a/g; r.exec('aXa'); r.lastIndex + ',' + r.exec('aXa').index + ',' + r.lastIndex + ',' + "
    "r.exec('aXa') + ',' + r.lastIndex",
    "var r = /a/g; r.lastIndex = 2; r.test('aXa') + ',' + r.lastIndex + ',' + r.test('aXa') + ',' + r.lastIndex + "
    "',' + r.test('aXa') + r.lastIndex",
    "var r = /b/; r.lastIndex = 5; r.test('abc') + ',' + r.lastIndex + ',' + /b/g.exec('abc').index",
    "/a/.test('cat') + ',' + /^a/.test('cat') + ',' + /A/i.test('a') + ',' + /^b/m.test('a\\nb') + ',' + "
    "/^b/.test('a\\nb')",
    "String(/a\\/b/g) + new RegExp('x', 'im') + RegExp('y') + new RegExp(/z/g) + RegExp.prototype",
    "/(\\d+)-(\\d+)/.exec('x 12-34 y') && RegExp.$1 + RegExp.$2 + '[' + RegExp.leftContext + '|' + "
    "RegExp.rightContext + ']' + RegExp.$3",
    "'x'.replace(/(x)/, 'y'); 'q'.match(/(q)(r)?/); RegExp.$1 + RegExp.$2 + RegExp.$9 + '!'",
    "var r = /a/; r.compile('b', 'g'); r.source + r.global + r.test('abc') + r.lastIndex",
    "var r = /a/; r.source = 'b'; r.global = true; r.source + r.global + (r.lastIndex = 3) + r.lastIndex",
    "var n = 0; for (var k in /a/g) n++; n + ',' + (/a/ instanceof RegExp) + "
    "(RegExp.prototype.constructor === RegExp) + typeof /a/",
    "Object.prototype.toString.call(/a/) + /x/.constructor.prototype.toString()",
    "/\\1(a)/.exec('a') + '|' + /(a)\\2/.test('a\\u0002') + '|' + /(a*)*/.exec('b').length + "
    "/(a*)*/.exec('b')[0].length",
    "/a{,2}/.test('a{,2}') + ',' + /\\xZ/.test('xZ') + ',' + /[a-z]/i.test('Q') + ',' + /\\u212A/i.test('k') + "
    "',' + /a{2}/.test('aa')",
    "/a/y.test('ba') + ',' + /a/y.test('ab')",
    "var r = /(a)/g; var s = ''; var m; while ((m = r.exec('banana')) !== null) s += m.index + m[1] + r.lastIndex + "
    "';'; s",
    "try { /a/.exec.call({}, 'a'); } catch (e) { e.name }",
    "try { RegExp.prototype.toString.call(1); } catch (e) { e.name }",
    "/a|ab/.exec('abc') + ',' + /((a)|(ab))((c)|(bc))/.exec('abc') + ',' + /a[a-z]{2,4}/.exec('abcdefghi') + ',' + "
    "/a[a-z]{2,4}?/.exec('abcdefghi')",
    "/(z)((a+)?(b+)?(c))*/.exec('zaacbbbcac') + '|' + /(.*?)a(?!(a+)b\\2c)\\2(.*)/.exec('baaabaac')",
    "'\\u00e9t\\u00c9'.replace(/\\u00e9/gi, 'e') + /[\\u00e0-\\u00ff]/i.test('\\u00c0') + /\\w+/.exec('  ab_9 ') + "
    "/\\s/.test('\\u00a0')",
    // The statics after global replaces are those of the last match.
    "'x1y2z3'.replace(/([a-z])(\\d)/g, '$2$1') + RegExp.$1 + RegExp.$2 + RegExp.leftContext + '|' + "
    "RegExp.rightContext + 'k9 p8 q'.replace(/(\\w)(\\d)/g, '-') + RegExp.$1 + RegExp.leftContext + '|' + "
    "RegExp.rightContext + 'abc'.replace(/(z)/g, '$1') + RegExp.$1",
    // Function replacements with up to four groups, one of them unset: the
    // arguments, their count and what the function sees as this.
    "function f() { var a = []; for (var i = 0; i < arguments.length; i++) a.push(typeof arguments[i] + "
    "arguments[i]); return '<' + arguments.length + (this === undefined) + a + '>'; } "
    "'ab c'.replace(/b/g, f) + 'ab c'.replace(/(b)|c/g, f) + 'ab c'.replace(/(a)(x)?/g, f) + "
    "'ab c'.replace(/(a)(b)(\\s)(z)?/g, f) + 'ab'.replace(/(?:)/g, f)",
    "'a1b22c3'.match(/([a-z])(\\d+)/g) + RegExp.$1 + RegExp.$2 + RegExp.leftContext + '|' + 'q'.match(/(z)/g) + "
    "RegExp.$2",
};

TEST(RegExpLibraryTest, ExpressionsGiveWhatNodeGives) {
  ExpectNodeAgrees("TZ=UTC node", 0, std::vector<std::string>(std::begin(kNodeRows), std::end(kNodeRows)));
}

TEST(RegExpLibraryTest, ExpressionsGiveTheSameAStepAtATimeWithACollectionBeforeEach) {
  library_testing::ExpectSlicedRunsAgree(kNodeRows);
}

// The rows where the library keeps ES3's or its own rules.
TEST(RegExpLibraryTest, TheClassesOwnRules) {
  RunRows({
      // An unset group's element is absent, yet counted.
      {"var m = /(a)|b/.exec('b'); (1 in m) + ',' + m.length + ',' + m.hasOwnProperty('index')", "false,2,true"},
      {"var m = /(?P<x>a)(?P<y>b)(?P=x)/.exec('zaba'); m + '|' + m.x + m.y + m.index + '|' + "
       "/(?P<x>a)(?P<y>b)(?P=x)/.test('abb')",
       "aba,a,b|ab1|false"},
      {"var m = /(?P<x>a)|(?P<y>b)/.exec('b'); m.x + ',' + m.y + ',' + ('x' in m)", "undefined,b,true"},
      {"/[]/.test('a') + ',' + /[]/.test('\\n') + ',' + /[^]/.test('a')", "true,false,false"},
      {"new RegExp('a/b') + String(/a\\0b/) + new RegExp('a\\u0000b').test('a\\u0000b')", "/a/b//a\\0b/true"},
      {"Object.prototype.toString.call(RegExp.prototype) + RegExp.prototype.source + RegExp.prototype.global + "
       "RegExp.prototype.exec('xy').index",
       "[object RegExp](?:)false0"},
      {"var r = new RegExp(/a/gim); var c = RegExp(r); (c === r) + ',' + r.global + r.ignoreCase + r.multiline + "
       "',' + (new RegExp(r) === r)",
       "true,truetruetrue,false"},
      {"var r = /a/; r.compile(); r.source + ',' + r.compile(undefined, 'g').source + r.global", "/a/,true"},
      {"/a/.exec() + ',' + /^$/.exec().length + ',' + /undefined/.test(undefined)", "null,1,true"},
      {"var n = ''; for (var k in RegExp.prototype) n += k; n + RegExp.prototype.hasOwnProperty('exec') + "
       "RegExp.prototype.propertyIsEnumerable('exec') + this.propertyIsEnumerable('RegExp') + "
       "(RegExp.prototype.test === /a/.test)",
       "truefalsefalsetrue"},
      // The statics: enumerable and writable, but never deleted.
      {"(delete RegExp.$1) + ',' + RegExp.$1.length + ',' + (RegExp.$1 = 'q') + RegExp.$1 + ',' + "
       "(/(z)/.exec('z') && RegExp.$1) + ',' + RegExp.hasOwnProperty('$9') + RegExp.propertyIsEnumerable('$9')",
       "false,0,qq,z,truetrue"},
      {"'b'.replace(/(a)?b/, 'x'); RegExp.$1.length + RegExp.leftContext + RegExp.rightContext + '!'", "0!"},
      // The flag properties keep their attributes; lastIndex is the page's.
      {"var r = /a/g; (delete r.global) + ',' + (delete r.lastIndex) + ',' + r.propertyIsEnumerable('source') + "
       "',' + r.lastIndex",
       "false,false,false,0"},
      {"var r = /a/g; r.lastIndex = '1'; r.exec('aa').index + ',' + r.lastIndex + ',' + (r.lastIndex = -1, "
       "r.test('a')) + r.lastIndex",
       "1,2,false0"},
      // Patterns and flags that are objects are converted.
      {"var p = {toString: function () { return 'b+'; }}; var f = {toString: function () { return 'g'; }}; "
       "var r = new RegExp(p, f); r.source + r.global + 'abbb'.match(r)",
       "b+truebbb"},
      {"'a-b-c'.replace(/-/g, function () { return RegExp.$1 + arguments.length; }) + ',' + "
       "'xyz'.search({toString: function () { return 'z'; }})",
       "a3b3c,2"},
      // A setter by index sees the statics of the match being stored.
      {"var seen = ''; Array.prototype.__defineSetter__('1', function (v) { seen += RegExp.$1 + v; }); "
       "var m = 'x1y2z3'.match(/([a-z])\\d/g); delete Array.prototype[1]; seen + m.length + RegExp.$1",
       "yy23z"},
      // A global replacement function at empty matches, beside matches and
      // with an unset group.
      {"'abc'.replace(/x*/g, function (m, i, s) { return '[' + i + m + s.length + ']'; }) + ',' + "
       "'aXbX'.replace(/X|/g, function (m, i) { return i; }) + ',' + "
       "'ab'.replace(/(z)?b|$/g, function (m, z, i) { return typeof z + i; })",
       "[03]a[13]b[23]c[33],0a12b34,aundefined1undefined2"},
      // A replacement function sees the statics of its own match.
      {"'m1n2'.replace(/(\\w)(\\d)/g, function (m) { return m + RegExp.$1 + RegExp.rightContext; })", "m1mn2n2n"},
  });
}

// The errors the class raises, caught by the page, through the context's
// own run loop: once in one long run, once a step at a time with a
// collection before every step.
TEST(RegExpLibraryTest, ErrorsReachThePagesCatch) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {Caught("RegExp()"), "TypeError: RegExp was called with the wrong number of arguments"},
      {Caught("RegExp('a', 'g', 1)"), "TypeError: RegExp was called with the wrong number of arguments"},
      {Caught("new RegExp(/a/g, 'i')"),
       "TypeError: new RegExp cannot be called on both a RegExp and a defined set of flags"},
      {Caught("RegExp(/a/, 'g')"),
       "TypeError: new RegExp cannot be called on both a RegExp and a defined set of flags"},
      {Caught("/a/.test()"), "TypeError: RegExp.prototype.test was called with the wrong number of arguments"},
      {Caught("/a/.test('a', 'b')"), "TypeError: RegExp.prototype.test was called with the wrong number of arguments"},
      {Caught("RegExp.prototype.compile.call({})"), "TypeError: RegExp.prototype.compile requires a RegExp object"},
      {Caught("RegExp.prototype.test.call('a', 'a')"), "TypeError: RegExp.prototype.test requires a RegExp object"},
      {Caught("RegExp.prototype.exec.call(null, 'a')"), "TypeError: RegExp.prototype.exec requires a RegExp object"},
      {CaughtBadPattern("new RegExp('a', 'q')"), "SyntaxError: true"},
      {CaughtBadPattern("/a/.compile('a{2,1}')"), "SyntaxError: true"},
      // A failed compile keeps the previous program.
      {"var r = /a/i; try { r.compile('('); } catch (e) {} r.source + r.ignoreCase + r.test('A')", "atruetrue"},
      {CaughtBadPattern("new RegExp('(')"), "SyntaxError: true"},
      {"try { /a/.exec.call({}, 'a'); } catch (e) { e instanceof TypeError }", "true"},
  };
  for (const auto& [script, expected] : rows) {
    for (int32_t budget : {1000000, 1}) {
      LibraryShell shell;
      ASSERT_TRUE(shell.ready);
      EXPECT_EQ(shell.RunLoop(script, budget, budget == 1 ? 1 : 0), expected) << script << " budget " << budget;
    }
  }
}

// A backtracking pattern spends many slices, even under a large budget,
// before it fails; a step at a time with a collection before every step
// gives the same answer. Global replaces, by a fixed text and by one with
// groups, go on from where each slice stopped.
TEST(RegExpLibraryTest, ACatastrophicPatternCompletesAcrossManySlices) {
  const std::string script =
      "var s = ''; for (var i = 0; i < 20; i++) s += 'a'; var r = /(a|aa)+(b)/; "
      "var m = r.exec(s + 'cb'); var n = (s + 'b').replace(r, '[$2]'); m + ',' + n + ',' + RegExp.$2 + ',' + "
      "(s + 'b' + s + 'cb' + s + 'b').replace(/(a|aa)+b/g, 'x') + RegExp.leftContext.length + ',' + "
      "(s + 'cb' + s + 'b').replace(/(a|aa)+(b)/g, '[$2$1]') + RegExp.leftContext.length";
  LibraryShell whole;
  ASSERT_TRUE(whole.ready);
  const std::string expected = whole.Evaluate(script, 100000000, false);
  const std::string a20(20, 'a');
  EXPECT_EQ(expected, "null,[b],b,x" + a20 + "cbx43," + a20 + "cb[ba]22");
  LibraryShell sliced;
  ASSERT_TRUE(sliced.ready);
  EXPECT_EQ(sliced.Evaluate(script, 1, true), expected);
  EXPECT_GT(whole.rounds, 50);
}

// The native routine itself: the index, the statics and `lastIndex`; a
// match out of steps answers REGEXP_EXEC_SUSPENDED until it finishes.
TEST(RegExpLibraryTest, TheExecRoutineAnswersTheIndexAndResumes) {
  LibraryShell shell;
  ASSERT_TRUE(shell.ready);
  auto* prototype = static_cast<ScriptObjectCell*>(shell.runtime->prototypes[BUILTIN_REGEXP]);
  const std::u16string_view global = u"g";
  ScriptObjectCell* regexp = RegExpObject::Create(shell.g, prototype, u"(b)(x)?", &global);
  ASSERT_NE(regexp, nullptr);
  shell.DefineGlobal("re", regexp);
  StringCell* text = MakeString8(shell.g, "abcb");
  shell.g.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&text));
  ScriptObjectCell* array = nullptr;
  EXPECT_EQ(RegExpExecToArray(shell.g, &shell.context, shell.runtime, regexp, text, &array), 1);
  ASSERT_NE(array, nullptr);
  shell.DefineGlobal("m", array);
  EXPECT_EQ(shell.Evaluate("m + '|' + m.length + m.index + m.input + re.lastIndex + RegExp.$1 + RegExp.rightContext",
                           1000000, false),
            "b,b,|31abcb2bcb");
  EXPECT_EQ(RegExpExecToArray(shell.g, &shell.context, shell.runtime, regexp, text, nullptr), 3);
  EXPECT_EQ(RegExpExecToArray(shell.g, &shell.context, shell.runtime, regexp, text, &array), REGEXP_EXEC_NO_MATCH);
  EXPECT_EQ(array, nullptr);
  EXPECT_EQ(shell.Evaluate("re.lastIndex", 1000000, false), "0");

  ScriptObjectCell* slow = RegExpObject::Create(shell.g, prototype, u"(a|aa)+b", nullptr);
  ASSERT_NE(slow, nullptr);
  shell.DefineGlobal("slow", slow);
  // Every start in the run of a's backtracks before the match at its end.
  StringCell* as = MakeString8(shell.g, "aaaaaaaaaaaaaaaaaacab");
  shell.g.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&as));
  int suspended = 0;
  int32_t index;
  while ((index = RegExpExecToArray(shell.g, &shell.context, shell.runtime, slow, as, &array)) ==
         REGEXP_EXEC_SUSPENDED) {
    ++suspended;
    ASSERT_LT(suspended, 100000);
  }
  EXPECT_GT(suspended, 0);
  EXPECT_EQ(index, 19);
  ASSERT_NE(array, nullptr);
  shell.DefineGlobal("m", array);
  EXPECT_EQ(shell.Evaluate("m + ',' + m.index", 1000000, false), "ab,a,19");
}

}  // namespace
