// The native quick sort against the script version it stands for: each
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

TEST(NativeSortTest, TheQuickSortDoesWhatItsScriptVersionDoes) {
  const char* const many = "(function () { var a = []; for (var i = 0; i < 120; i++) a.push((i * 7919) % 211); return a; })()";
  const char* const equal = "(function () { var a = []; for (var i = 0; i < 40; i++) a.push((i * 13) % 40); return a; })()";
  const Sort sorts[] = {
      {"[5, 1, 4, 2, 3]", "void 0"},
      {"[10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12]", "void 0"},
      {"[10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12]", "function (x, y) { log += x + '' + y + ';'; return x - y; }"},
      {"[, 8, , , 3, undefined, 1, , 2, 9, 4, 7, 6, 5]", "void 0"},
      {"[, 8, , , 3, undefined, 1, , 2, 9, 4, 7, 6, 5]", "function (x, y) { log += x; return y - x; }"},
      {"[o('c'), o('a'), o('b'), 'b', o('d'), 1, o('a'), 'z', o('e'), o('f'), o('g')]", "void 0"},
      {"[true, null, 'b', 3, undefined, 'a', NaN, -1, 'B', 0, 'aa', -0]", "void 0"},
      // A compare function that throws, cuts the array, grows it, or
      // answers an object, a text or NaN.
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]", "function (x, y) { if (log.length > 12) throw 'stop'; log += x; return x - y; }"},
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]", "function (x, y) { log += x; if (log.length == 5) target.length = 3; return y - x; }"},
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]", "function (x, y) { if (target.length < 30) target.push(x); return x - y; }"},
      {"[12, 3, 7, 1, 9, 4, 11, 2, 8, 6, 10, 5]", "function (x, y) { delete target[3]; target[0] = y; return x - y; }"},
      {"[4, 1, 3, 2, 8, 5, 7, 6, 9]", "function (x, y) { return {valueOf: function () { log += 'v'; return x - y; }}; }"},
      {"[4, 1, 3, 2, 8, 5, 7, 6, 9]", "function (x, y) { return String(x - y); }"},
      {"[4, 1, 3, 2, 8, 5, 7, 6, 9]", "function () { log += 'n'; return NaN; }"},
      {"[2, 1]", "5"},
      {"[o('b'), o('a')]", "function (x, y) { return x < y ? -1 : 1; }"},
      {many, "void 0"},
      {many, "function (x, y) { return x - y; }"},
      // Equal keys, where most swaps are of an element with itself: also
      // when the compare function writes that element, with another value
      // or the same.
      {equal, "function (x, y) { return (x >> 3) - (y >> 3); }"},
      {equal, "function (x, y) { var k = target.indexOf(x); if (k >= 0) target[k] = k % 2 ? x : x + 100; return 0; }"},
      {equal, "function (x, y) { var k = target.indexOf(x); if (k % 3 == 1) target[k] = -x; return (x >> 4) - (y >> 4); }"},
      {equal, "function (x, y) { log += 'c'; target[log.length % 40] = log.length % 3 ? x : y; return 0; }"},
      // Elements that move out of their dense blocks in the middle of a
      // partition: a far index, then every element written anew.
      {many, "function (x, y) { log += 'c'; if (log.length == 30) target[70000] = 1; return (x >> 5) - (y >> 5); }"},
      {equal, "function (x, y) { log += 'c'; if (log.length == 20) { var t = target.slice(0); target.length = 0;"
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
      "[5, 1, 4, 2, 3].sort().join() + '|' + [10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12].sort().join()",
      "[10, 9, 1, 100, 25, 3, 8, 7, 6, 5, 4, 2, 0, 11, 12].sort(function (x, y) { return x - y; }).join()",
      "var a = [, 8, , , 3, 1, , 2]; a.sort(); a.length + ':' + a.join() + ':' + (4 in a) + (5 in a)",
      "['b', 'B', 'a', 'aa', '', 'ab', 'A'].sort().join() + '|' + [3, 20, 100].sort().join()",
      "var s = []; for (var i = 0; i < 300; i++) s.push((i * 7919) % 311); s.sort(function (x, y) { return y - x; });"
      " s.slice(0, 5).join() + '|' + s.slice(-3).join()",
      "try { [3, 1, 2].sort(function () { throw 'out'; }) } catch (e) { e }",
      "Array.prototype.sort.call({length: 3, 0: 'c', 1: 'a', 2: 'b'}).join === undefined",
      "(function () { return Array.prototype.sort.call(arguments)[0]; })(3, 1, 2)",
  });
}

// The partition's order of comparisons is fixed: every key equal to the
// pivot goes to the left part, so n equal keys take (n - 1) + (n - 2) + ...
// calls down to the insertion sort's 6 for the last 7.
TEST(NativeSortTest, EqualKeysAllGoToOneSide) {
  library_testing::LibraryShell shell;
  ASSERT_TRUE(shell.ready);
  EXPECT_EQ(shell.Evaluate("var n = 0, a = []; for (var i = 0; i < 1000; i++) a.push('x');"
                           " a.sort(function () { n++; return 0; }); n",
                           1000000, false),
            "499485");
  // A comparator answering NaN puts every key on the other side: as many calls.
  EXPECT_EQ(shell.Evaluate("var n = 0, a = []; for (var i = 0; i < 100; i++) a.push(100 - i);"
                           " a.sort(function () { n++; return NaN; }); n",
                           1000000, false),
            "4935");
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
