// Runs the record and table fuzz targets over their seed corpora and every
// truncation of each seed, so they run with every test build.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LLVMFuzzerTestOneInput FuzzRecordStreamOneInput
#include "fuzz/record_stream.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput FuzzPackedTableIndexOneInput
#include "fuzz/packed_table_index.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

std::vector<std::vector<uint8_t>> Seeds(const char* target) {
  std::vector<std::vector<uint8_t>> seeds;
  std::filesystem::path folder = std::filesystem::path(NIMBO_SOURCE_DIR) / "fuzz" / "corpus" / target;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

template <class Target>
void RunWithTruncations(const char* target, Target run) {
  std::vector<std::vector<uint8_t>> seeds = Seeds(target);
  ASSERT_FALSE(seeds.empty());
  for (const std::vector<uint8_t>& seed : seeds) {
    for (size_t cut = 0; cut <= seed.size(); ++cut) {
      // A copy of exactly cut bytes, so AddressSanitizer sees any over-read.
      std::vector<uint8_t> input(seed.begin(), seed.begin() + cut);
      EXPECT_EQ(run(input.data(), input.size()), 0);
    }
  }
}

TEST(FuzzSeedsTest, RecordStream) { RunWithTruncations("record_stream", FuzzRecordStreamOneInput); }

TEST(FuzzSeedsTest, PackedTableIndex) {
  RunWithTruncations("packed_table_index", FuzzPackedTableIndexOneInput);
}

}  // namespace
