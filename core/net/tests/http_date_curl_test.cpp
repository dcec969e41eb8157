#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/net/http_date.h"

namespace {

// The 10,000 instants of http_dates.txt in their three forms, read by
// libcurl's curl_getdate. Where the two readings part, ours keeps its
// rules: curl takes the two-digit year 70 as 2070 (here 70 to 99 are
// 1970-1999), and the start of 1970 answers 1 here by design.
TEST(HttpDateCurlTest, AgreesWithCurlGetdateOnRandomInstants) {
  std::unique_ptr<CoreScratchBuffers> scratch = std::make_unique<CoreScratchBuffers>();
  CoreScratchBuffers::SetShared(scratch.get());
  std::ifstream file(NIMBO_TEST_DATA "/http_dates.txt");
  ASSERT_TRUE(file.is_open());
  std::string line;
  int count = 0;
  int lines_70 = 0;
  int year_70 = 0;
  int mismatches = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string text = line.substr(line.find('\t') + 1);
    ++count;
    time_t theirs = curl_getdate(text.c_str(), nullptr);
    constexpr time_t FEBRUARY_1970 = 31 * 86400;
    constexpr time_t YEAR_1971 = 365 * 86400;
    constexpr time_t CENTURY = time_t{100 * 365 + 25} * 86400;  // 1970 to 2070
    const bool two_digit_70 = text.find("-70 ") != std::string::npos;
    lines_70 += two_digit_70;
    if (two_digit_70 && theirs >= CENTURY) {
      theirs -= CENTURY;
      ++year_70;
    }
    if (theirs < FEBRUARY_1970 || (theirs < YEAR_1971 && theirs % 86400 == 0)) theirs = 1;
    if (static_cast<time_t>(ParseHttpDate(text)) != theirs && ++mismatches <= 10) {
      ADD_FAILURE() << text << ": curl " << curl_getdate(text.c_str(), nullptr) << ", ours " << ParseHttpDate(text);
    }
  }
  CoreScratchBuffers::SetShared(nullptr);
  EXPECT_EQ(30000, count);
  EXPECT_EQ(0, mismatches);
  // curl reads every RFC 850 date of 1970 a century on.
  EXPECT_GT(lines_70, 0);
  EXPECT_EQ(lines_70, year_70);
}

}  // namespace
