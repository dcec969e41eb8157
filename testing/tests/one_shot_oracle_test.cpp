/*
 * Checks that a program's standard output comes back from a run, and that a missing program, a
 * non-zero exit and an overrun limit each make the run fail with a reason in Error.
 */
#include "testing/one_shot_oracle.h"

#include <gtest/gtest.h>

namespace nimbo_testing {
namespace {

TEST(OneShotOracleTest, CapturesTheOutputOfAProgramRunInItsFolder) {
  OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython("import sys, os\nprint(open(os.path.join(sys.argv[1], 'in.txt')).read() + sys.argv[2])\n",
                               {{"in.txt", "abc"}}, {"def"}))
      << oracle.Error();
  EXPECT_EQ(oracle.Output(), "abcdef\n");
}

TEST(OneShotOracleTest, FailsWhenTheProgramFailsOrRunsTooLong) {
  OneShotOracle oracle;
  EXPECT_FALSE(oracle.Run({"nimbo-no-such-program"}, {}));
  EXPECT_FALSE(oracle.Error().empty());
  EXPECT_FALSE(oracle.RunPython("import sys\nsys.stderr.write('broken')\nsys.exit(3)\n", {}));
  EXPECT_NE(oracle.Error().find("broken"), std::string::npos) << oracle.Error();
  // The script sleeps 30 seconds against a limit of 1000 ms, so the expected error can only come
  // from the limit.
  EXPECT_FALSE(oracle.RunPython("import time\ntime.sleep(30)\n", {}, {}, 1000));
  EXPECT_NE(oracle.Error().find("limit"), std::string::npos) << oracle.Error();
}

}  // namespace
}  // namespace nimbo_testing
