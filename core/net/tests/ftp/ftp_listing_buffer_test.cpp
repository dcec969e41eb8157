#include "core/net/loaders/ftp_listing_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of a listing read `piece` bytes at a time (0: as much as fits).
std::vector<std::string> Lines(const std::string& listing, size_t size, size_t piece) {
  FtpListingBuffer buffer;
  EXPECT_TRUE(buffer.Init(size).IsOk());
  std::vector<std::string> lines;
  auto each = [&lines](std::string_view line) { lines.emplace_back(line); };
  for (size_t at = 0; at < listing.size();) {
    size_t take = std::min(buffer.Room(), listing.size() - at);
    if (piece) take = std::min(take, piece);
    std::memcpy(buffer.FreeEnd(), listing.data() + at, take);
    buffer.Commit(take);
    at += take;
    buffer.TakeLines(false, each);
  }
  buffer.TakeLines(true, each);
  return lines;
}

TEST(FtpListingBufferTest, LinesAreTheSameHoweverTheListingArrives) {
  struct Case {
    const char* name;
    std::string listing;
    size_t size;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF lines", "one\r\ntwo\r\n", 64, {"one", "two"}},
      {"runs of line ends between lines are skipped", "\r\n\r\none\n\n\r\rtwo\r\n\r\n", 64, {"one", "two"}},
      {"a last line without its end", "one\ntwo", 64, {"one", "two"}},
      {"a line that fills the buffer is cut, its rest skipped", "short\n" + std::string(40, 'L') + "\nafter\n", 16,
       {"short", std::string(16, 'L'), "after"}},
      {"a line of exactly the buffer's size", std::string(16, 'x') + "\nnext\n", 16, {std::string(16, 'x'), "next"}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {0, 1, 3, 5}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(c.lines, Lines(c.listing, c.size, piece));
    }
  }
}

}  // namespace
