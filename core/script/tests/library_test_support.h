// Test support: the library's rows run through the test shell, and rows
// compared with node.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/time/core_clock.h"
#include "core/script/testing/script_test_shell.h"
#include "core/script/tests/peer_runner.h"

namespace library_testing {

// The test shell has the library's records and built-in classes.
using LibraryShell = script_testing::Shell;

// The core's clock while it lives: 2006-03-15 12:00 UTC, in a zone of the
// given bias (seconds west of UTC).
class ZoneClock {
 public:
  explicit ZoneClock(int32_t bias_seconds) : clock_(0, 1142424000000.0) {
    clock_.SetTimeZoneBiasSeconds(bias_seconds);
    SetCoreClock(&clock_);
  }
  ~ZoneClock() { SetCoreClock(nullptr); }
  ZoneClock(const ZoneClock&) = delete;
  ZoneClock& operator=(const ZoneClock&) = delete;

 private:
  ManualClock clock_;
};

struct Row {
  const char* script;
  const char* expected;
};

// Each row once in one long run, once a step at a time with a collection
// before every step.
inline void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    for (int32_t budget : {1000000, 1}) {
      LibraryShell shell;
      ASSERT_TRUE(shell.ready);
      EXPECT_EQ(shell.Evaluate(row.script, budget, budget == 1), row.expected) << row.script << " budget " << budget;
    }
  }
}

// As RunRows, through the context's run loop, which turns raised errors
// into exceptions.
inline void RunRowsInTheRunLoop(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    for (int32_t budget : {1000000, 1}) {
      LibraryShell shell;
      ASSERT_TRUE(shell.ready);
      EXPECT_EQ(shell.RunLoop(row.script, budget, budget == 1 ? 1 : 0), row.expected)
          << row.script << " budget " << budget;
    }
  }
}

// Each row a step at a time with a collection before every step gives what
// one long run gives.
template <class Rows>
void ExpectSlicedRunsAgree(const Rows& rows) {
  for (const char* row : rows) {
    LibraryShell whole, sliced;
    ASSERT_TRUE(whole.ready && sliced.ready);
    EXPECT_EQ(sliced.Evaluate(row, 1, true), whole.Evaluate(row, 1000000, false)) << row;
  }
}

// Each line's String() under node (with the zone of the command), each in
// a realm of its own: what a line does to the built-ins or the globals
// reaches neither the lines after it nor node's own code, which some
// versions of node do not survive.
inline PeerRun NodeLines(const char* node_command, const std::vector<std::string>& input) {
  return RunPeer(node_command, R"(
const fs = require("fs");
const vm = require("vm");
for (const line of fs.readFileSync(process.argv[2], "utf8").split("\n")) {
  if (line === "") continue;
  const evaluate = vm.runInNewContext("eval");
  console.log(String(evaluate(line)));
}
)",
                 input);
}

// Each line under node and under the library in a zone of the same bias.
inline void ExpectNodeAgrees(const char* node_command, int32_t bias_seconds, const std::vector<std::string>& input) {
  PeerRun node = NodeLines(node_command, input);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), input.size());
  ZoneClock clock(bias_seconds);
  for (size_t i = 0; i < input.size(); ++i) {
    LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    EXPECT_EQ(shell.Evaluate(input[i], 1000000, false), node.lines[i]) << input[i];
  }
}

}  // namespace library_testing
