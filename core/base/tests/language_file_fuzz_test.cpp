// Runs the language-file fuzz target over its seeds, and over every prefix of
// each seed, so the target and the reader stay working between fuzzing runs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "fuzz/language_file.cpp"

namespace {

TEST(LanguageFileFuzzTest, SeedsAndTheirPrefixes) {
  const std::filesystem::path corpus = NIMBO_SOURCE_DIR "/fuzz/corpus/language_file";
  int seeds = 0;
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    std::ifstream file(item.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ++seeds;
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      // Exactly cut bytes, so the sanitizer catches a read past the end.
      auto* copy = static_cast<uint8_t*>(CoreAlloc(cut ? cut : 1));
      ASSERT_NE(copy, nullptr);
      std::memcpy(copy, bytes.data(), cut);
      EXPECT_EQ(LLVMFuzzerTestOneInput(copy, cut), 0) << item.path() << " cut at " << cut;
      CoreFree(copy);
    }
  }
  EXPECT_GE(seeds, 5);
}

}  // namespace
