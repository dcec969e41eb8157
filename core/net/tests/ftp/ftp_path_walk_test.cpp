#include "core/net/ftp/ftp_path_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each step as "state:segment:rest" until the walk is past its end.
std::vector<std::string> Walk(std::string_view path) {
  FtpPathWalk walk;
  EXPECT_TRUE(walk.Reset(path).IsOk());
  std::vector<std::string> steps;
  for (int guard = 0; guard < 20; ++guard) {
    const FtpPathWalk::State state = walk.Step();
    steps.push_back(std::to_string(state) + ":" + std::string(walk.Segment()) + ":" + std::string(walk.Rest()));
    if (state == FtpPathWalk::PAST_END) break;
  }
  return steps;
}

TEST(FtpPathWalkTest, SegmentsAreFoldersUntilTheLastAndThenTheWalkIsPastItsEnd) {
  EXPECT_EQ((std::vector<std::string>{"1:pub/:pub/sub/a.txt", "1:sub/:sub/a.txt", "2:a.txt:a.txt", "3::"}),
            Walk("pub/sub/a.txt"));
  // A folder path ends at its last folder.
  EXPECT_EQ((std::vector<std::string>{"1:pub/:pub/", "3::"}), Walk("pub/"));
  EXPECT_EQ((std::vector<std::string>{"3::"}), Walk(""));
  EXPECT_EQ((std::vector<std::string>{"1:/:/x", "2:x:x", "3::"}), Walk("/x"));
  EXPECT_EQ((std::vector<std::string>{"1:a/:a//b", "1:/:/b", "2:b:b", "3::"}), Walk("a//b"));
}

}  // namespace
