// Test support for the natives: programs through the context's own run
// loop, where a raised error reaches the script's handlers, in rounds of a
// budget with a collection before each round.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/tests/library_test_support.h"

namespace native_testing {

// The result's text, or "round N" for a run that did not finish; *used
// gets the budget units the whole run took.
inline std::string RunInRounds(library_testing::LibraryShell& shell, const std::string& text, int32_t budget,
                               int64_t* used = nullptr) {
  CompiledFunctionCell* program = shell.CompileText(text);
  if (program == nullptr) return "compile error";
  if (!RecoveryFrame::Run([&] { shell.context.PrepareProgram(program, nullptr, 0); }).IsOk()) return "no frame";
  int answer = ROUND_CONTINUE;
  int64_t total = 0;
  for (int rounds = 0; answer == ROUND_CONTINUE || answer == ROUND_SUSPENDED; ++rounds) {
    if (rounds > 50000000) return "endless";
    if (budget == 1) shell.g.heap.Collect(false);
    int32_t units = budget;
    answer = shell.context.Run(&units, true, false);
    total += budget - units;
  }
  if (used != nullptr) *used = total;
  if (answer == ROUND_FINISHED || answer == ROUND_UNDEFINED) return shell.Text(*shell.context.stack_top);
  return "round " + std::to_string(answer);
}

// Each row once in one long run and once a unit at a time.
inline void RunRowsInRounds(const std::vector<library_testing::Row>& rows) {
  for (const library_testing::Row& row : rows) {
    for (int32_t budget : {1000000, 1}) {
      library_testing::LibraryShell shell;
      ASSERT_TRUE(shell.ready);
      EXPECT_EQ(RunInRounds(shell, row.script, budget), row.expected) << row.script << " budget " << budget;
    }
  }
}

// Each expression's String() under node, then the same text from the
// library in one long run and a unit at a time.
inline void ExpectNodeAgreesInRounds(const std::vector<std::string>& input) {
  PeerRun node = library_testing::NodeLines("TZ=UTC node", input);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    for (int32_t budget : {1000000, 1}) {
      library_testing::LibraryShell shell;
      ASSERT_TRUE(shell.ready);
      EXPECT_EQ(RunInRounds(shell, input[i], budget), node.lines[i]) << input[i] << " budget " << budget;
    }
  }
}

}  // namespace native_testing
