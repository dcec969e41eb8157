// The native sort against the script version it stands for: each
// sort runs once natively and once through the script version (an
// inherited element makes every array take it), and the two must make
// the same comparisons, conversions and calls in the same order and leave
// the same array; both in one long run and a unit at a time. Then node
// for comparisons that are consistent, and one unit a comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/native_test_support.h"

namespace {

using native_testing::ExpectNodeAgreesInRounds;
using native_testing::RunInRounds;

struct Sort {
  const char* items;
  const char* compare;
};

std::string BothWays(const Sort& sort) {
  return std::string("var log = '', target;"
                     " function o(v) { return {toString: function () { log += v; return v; }}; }"
                     " function show(a) { var s = ''; for (var k = 0; k < a.length; k++) s += (k in a ? String(a[k]) : '_') + ',';"
                     " return a.length + ':' + s; }"
                     " function run() { log = ''; target = ") +
         sort.items + "; var out; try { out = (target.sort(" + sort.compare +
         ") === target) + show(target); } catch (e) { out = 'threw ' + e + ' ' + show(target); } return log + '|' + out; }"
         " var native = run(); Array.prototype[1000000] = 0; var script = run(); native == script ? native : native + ' != ' + script";
}

TEST(NativeSortTest, TheNativeSortDoesWhatItsScriptVersionDoes) {
  const char* const many = "(function () { var a = []; for (var i = 0; i < 120; i++) a.push((i * 7919) % 211); return a; })()";
  const char* const equal = "(function () { var a = []; for (var i = 0; i < 40; i++) a.push((i * 13) % 40); return a; })()";
  const Sort sorts[] = {
      {"[5, 1, 4, 2, 3]", "void 0"},
      {"[10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12]", "void 0"},
      {"[10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12]",
       "function (x, y) { log += x + '' + y + ';'; return x - y; }"},
      {"[, 8, , , 3, undefined, 1, , 2, 9, 4, 7, 6, 5]", "void 0"},
      {"[, 8, , , 3, undefined, 1, , 2, 9, 4, 7, 6, 5]",
       "function (x, y) { log += x; return y - x; }"},
      {"[o('c'), o('a'), o('b'), 'b', o('d'), 1, o('a'), 'z', o('e'), o('f'), o('g')]", "void 0"},
      {"[true, null, 'b', 3, undefined, 'a', NaN, -1, 'B', 0, 'aa', -0]", "void 0"},
      // A compare function that throws, cuts the array, grows it, or
      // answers an object, a text or NaN.
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]",
       "function (x, y) { if (log.length > 12) throw 'stop'; log += x; return x - y; }"},
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]",
       "function (x, y) { log += x; if (log.length == 5) target.length = 3; return y - x; }"},
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]",
       "function (x, y) { if (target.length < 30) target.push(x); return x - y; }"},
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]",
       "function (x, y) { delete target[3]; target[0] = y; return x - y; }"},
      {"[4, 1, 3, 2, 8, 5, 7, 6, 9]",
       "function (x, y) { return {valueOf: function () { log += 'v'; return x - y; }}; }"},
      {"[4, 1, 3, 2, 8, 5, 7, 6, 9]", "function (x, y) { return String(x - y); }"},
      {"[4, 1, 3, 2, 8, 5, 7, 6, 9]", "function () { log += 'n'; return NaN; }"},
      {"[2, 1]", "5"},
      {"[o('b'), o('a')]", "function (x, y) { return x < y ? -1 : 1; }"},
      {many, "void 0"},
      {many, "function (x, y) { return x - y; }"},
      // Equal keys, also when the compare function writes the elements
      // compared, with another value or the same.
      {equal, "function (x, y) { return (x >> 3) - (y >> 3); }"},
      {equal,
       "function (x, y) { var k = target.indexOf(x); if (k >= 0) target[k] = k % 2 ? x : x + 100; "
       "return 0; }"},
      {equal,
       "function (x, y) { var k = target.indexOf(x); if (k % 3 == 1) target[k] = -x; return (x >> "
       "4) - (y >> 4); }"},
      {equal,
       "function (x, y) { log += 'c'; target[log.length % 40] = log.length % 3 ? x : y; return 0; "
       "}"},
      // Elements that move out of their dense blocks in the middle of the
      // sort: a far index, then every element written anew.
      {many,
       "function (x, y) { log += 'c'; if (log.length == 30) target[70000] = 1; return (x >> 5) - "
       "(y >> 5); }"},
      {equal,
       "function (x, y) { log += 'c'; if (log.length == 20) { var t = target.slice(0); "
       "target.length = 0;"
       " for (var k = t.length; k-- > 0;) target[k] = t[k]; } return (x >> 3) - (y >> 3); }"},
  };
  for (const Sort& sort : sorts) {
    for (int32_t budget : {1000000, 1}) {
      library_testing::LibraryShell shell;
      ASSERT_TRUE(shell.ready);
      const std::string result = RunInRounds(shell, BothWays(sort), budget);
      EXPECT_EQ(result.find(" != "), std::string::npos) << sort.items << " " << sort.compare << ": " << result;
      EXPECT_NE(result.find('|'), std::string::npos) << sort.items << " " << sort.compare << ": " << result;
    }
  }
}

TEST(NativeSortTest, SortsGiveWhatNodeGives) {
  ExpectNodeAgreesInRounds({
      "[5, 1, 4, 2, 3].sort().join() + '|' + [10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, "
      "12].sort().join()",
      "[10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12].sort(function (x, y) { return x - y; "
      "}).join()",
      "var a = [, 8, , , 3, 1, , 2]; a.sort(); a.length + ':' + a.join() + ':' + (4 in a) + (5 in "
      "a)",
      "['b', 'B', 'a', 'aa', '', 'ab', 'A'].sort().join() + '|' + [3, 20, 100].sort().join()",
      "var s = []; for (var i = 0; i < 300; i++) s.push((i * 7919) % 311); s.sort(function (x, y) "
      "{ return y - x; });"
      " s.slice(0, 5).join() + '|' + s.slice(-3).join()",
      // Equal keys keep their order.
      "var s = []; for (var i = 0; i < 40; i++) s.push({k: (i * 7) % 4, i: i});"
      " s.sort(function (x, y) { return x.k - y.k; }); var t = ''; for (i = 0; i < 40; i++) t += "
      "s[i].i + ' '; t",
      "try { [3, 1, 2].sort(function () { throw 'out'; }) } catch (e) { e }",
      "Array.prototype.sort.call({length: 3, 0: 'c', 1: 'a', 2: 'b'}).join === undefined",
      "(function () { return Array.prototype.sort.call(arguments)[0]; })(3, 1, 2)",
  });
}

// The sort's promises, natively and through the script version (an
// inherited element sends every array there), in one long run and a unit
// at a time. same(a, b): a holds each element of b once.
constexpr const char* kSame =
    "function same(a, b) { if (a.length != b.length) return false; var seen = {}, k;"
    " for (k = 0; k < b.length; k++) seen['_' + b[k]] = (seen['_' + b[k]] || 0) + 1;"
    " for (k = 0; k < a.length; k++) if (!(seen['_' + a[k]] > 0)) return false; else seen['_' + "
    "a[k]]--;"
    " return true; }"
    " function made(n) { var a = []; for (var i = 0; i < n; i++) a.push((i * 37) % 61); return a; "
    "}";

void ExpectRowsBothWays(const std::vector<library_testing::Row>& rows, bool in_rounds) {
  for (const library_testing::Row& row : rows) {
    for (const char* way : {"", "Array.prototype[1000000] = 0; "}) {
      for (int32_t budget : {1000000, 1}) {
        if (budget == 1 && !in_rounds) continue;
        library_testing::LibraryShell shell;
        ASSERT_TRUE(shell.ready);
        EXPECT_EQ(RunInRounds(shell, std::string(kSame) + way + row.script, budget), row.expected)
            << way << row.script << " budget " << budget;
      }
    }
  }
}

TEST(NativeSortTest, KeepsEveryElementOnceWhateverTheCompareFunctionDoes) {
  ExpectRowsBothWays(
      {
          // Equal keys keep their order, with a compare function or as texts.
          {"var a = []; for (var i = 0; i < 50; i++) a.push({k: (i * 7) % 3, i: i});"
           " a.sort(function (x, y) { return x.k - y.k; }); var ok = true;"
           " for (i = 1; i < 50; i++) ok = ok && (a[i - 1].k < a[i].k || a[i - 1].k == a[i].k && "
           "a[i - 1].i < a[i].i); ok",
           "true"},
          {"var a = ['2', 10, 2, '10', 1, '1', 2]; a.sort(); var s = '';"
           " for (var k = 0; k < a.length; k++) s += typeof a[k] == 'string' ? '\"' + a[k] + '\" ' "
           ": a[k] + ' '; s",
           "1 \"1\" 10 \"10\" \"2\" 2 2 "},
          // Holes go to the end and stay missing; a present undefined stays present.
          {"var a = [, 'b', , undefined, 'a', , 'c']; a.sort(); var s = a.length + ':';"
           " for (var k = 0; k < a.length; k++) s += (k in a ? a[k] : '_') + ','; s",
           "7:a,b,c,undefined,_,_,_,"},
          // A compare function that throws leaves every element once.
          {"var a = made(60), n = 0, e = ''; try { a.sort(function (x, y) { if (++n > 100) throw "
           "'stop'; return x - y; }); }"
           " catch (t) { e = t; } e + ' ' + same(a, made(60))",
           "stop true"},
          {"var a = made(60), e = ''; try { a.sort(function (x, y) { return x.y.z; }); } catch (t) "
           "{ e = t.name; }"
           " e + ' ' + same(a, made(60))",
           "TypeError true"},
          // Inconsistent answers: random, always one side, NaN, alternating,
          // texts and objects.
          {"var a = made(100); a.sort(function () { return Math.random() - 0.5; }); same(a, "
           "made(100))",
           "true"},
          {"var a = made(100); a.sort(function () { return 1; }); same(a, made(100))", "true"},
          {"var a = made(100); a.sort(function () { return -1; }); same(a, made(100))", "true"},
          {"var a = made(100); a.sort(function () { return NaN; }); same(a, made(100)) + ' ' + "
           "a.slice(0, 3)",
           "true 0,37,13"},
          {"var a = made(100), n = 0; a.sort(function () { return n++ % 2 ? 1 : -1; }); same(a, "
           "made(100))",
           "true"},
          {"var a = made(30); a.sort(function (x, y) { return {valueOf: function () { return y - "
           "x; }}; });"
           " same(a, made(30)) + ' ' + a.slice(0, 3)",
           "true 60,58,56"},
          // A compare function that changes the array: the sorted elements
          // are written over whatever it did.
          {"var a = [5, 3, 9, 1, 7]; a.sort(function (x, y) { a.length = 0; return x - y; }); "
           "a.join()",
           "1,3,5,7,9"},
          {"var a = [5, 3, 9, 1, 7]; a.sort(function (x, y) { delete a[2]; a[0] = 'w'; return x - "
           "y; }); a.join()",
           "1,3,5,7,9"},
          {"var a = [5, 3, 9, 1, 7]; a.sort(function (x, y) { if (a.length < 8) a.push('p'); "
           "return x - y; });"
           " a.join()",
           "1,3,5,7,9,p,p,p"},
      },
      true);
}

// Equal keys and a compare function answering NaN take n log n calls, not
// n squared (a sort of 10,000 elements of 3 values took 50 million).
TEST(NativeSortTest, FewDistinctKeysTakeNoMoreThanNLogNCalls) {
  ExpectRowsBothWays(
      {
          {"var n = 0, a = []; for (var i = 0; i < 10000; i++) a.push((i * 7) % 3);"
           " a.sort(function (x, y) { n++; return x - y; });"
           " (n < 10000 * Math.log(10000) / Math.LN2) + ' ' + a[0] + a[3333] + a[3334] + a[6666] + "
           "a[6667] + a[9999]",
           "true 001122"},
          {"var n = 0, a = []; for (var i = 0; i < 10000; i++) a.push(i % 2 ? 'x' : 'y'); a.sort();"
           " var b = a.slice(0); b.sort(function (x, y) { n++; return x < y ? -1 : x > y ? 1 : 0; "
           "});"
           " (n < 10000 * Math.log(10000) / Math.LN2) + ' ' + a[4999] + a[5000] + b[4999] + "
           "b[5000]",
           "true xyxy"},
          {"var n = 0, a = []; for (var i = 0; i < 10000; i++) a.push(i); a.sort(function () { "
           "n++; return NaN; });"
           " (n < 10000 * Math.log(10000) / Math.LN2) + ' ' + a[0] + ',' + a[9999]",
           "true 0,9999"},
      },
      false);
}

// Without a compare function each comparison takes one unit; with one,
// each call takes its unit as a call.
TEST(NativeSortTest, EachComparisonTakesAUnit) {
  library_testing::LibraryShell counted;
  ASSERT_TRUE(counted.ready);
  const std::string count = counted.Evaluate(
      "var n = 0; var a = []; for (var i = 0; i < 150; i++) a.push(String((i * 7919) % 151));"
      " a.sort(function (x, y) { n++; return x < y ? -1 : x > y ? 1 : 0; }); n",
      1000000, false);
  library_testing::LibraryShell sorted;
  library_testing::LibraryShell unsorted;
  ASSERT_TRUE(sorted.ready && unsorted.ready);
  const char* const make = "var a = []; for (var i = 0; i < 150; i++) a.push(String((i * 7919) % 151));";
  sorted.Evaluate(std::string(make) + " a.sort()", 1000000, false);
  unsorted.Evaluate(std::string(make) + " a.concat()", 1000000, false);
  EXPECT_GT(std::stoi(count), 150);
  EXPECT_EQ(unsorted.context.budget - sorted.context.budget + 150, std::stoi(count));
}

}  // namespace
