// A sort of a long array gives the run loop back its turn: with or without
// a compare function it spans many small budgets and leaves what one
// long run leaves.
#include <gtest/gtest.h>

#include <string>

#include "core/script/tests/library_test_support.h"

namespace {

constexpr const char* kMake =
    "var a = []; for (var i = 0; i < 400; i++) a.push(String((i * 7919) % 401)); 'made'";

struct SortRun {
  std::string result;
  int rounds = -1;
};

// The array made in one run; then the sort alone in runs of the budget.
SortRun SortInRounds(const char* sort, int32_t budget) {
  SortRun run;
  library_testing::LibraryShell shell;
  if (!shell.ready || shell.Evaluate(kMake, 1000000, false) != "made") return run;
  shell.rounds = 0;
  run.result =
      shell.Evaluate(std::string(sort) + "; a.slice(0, 4) + '|' + a.slice(-2)", budget, false);
  run.rounds = shell.rounds;
  return run;
}

TEST(SortSlicesTest, ASortYieldsBetweenSlices) {
  for (const char* sort :
       {"a.sort()", "a.sort(function (x, y) { return x < y ? -1 : x > y ? 1 : 0; })"}) {
    const SortRun whole = SortInRounds(sort, 100000000);
    EXPECT_EQ(whole.rounds, 0) << sort;
    EXPECT_EQ(whole.result, "0,1,10,100|98,99") << sort;
    const SortRun sliced = SortInRounds(sort, 20);
    EXPECT_EQ(sliced.result, whole.result) << sort;
    // 400 elements take thousands of comparisons, a unit each at least.
    EXPECT_GT(sliced.rounds, 100) << sort;
  }
}

}  // namespace
