// A plain driver for the fuzz targets where libFuzzer is not available (GCC):
// runs the named target over every file below the folders or files given,
// then over a fixed number of pseudo-random inputs from a fixed seed, so a
// run is repeatable and bounded by count, not by time.
//
//   nimbo_fuzz_targets NAME [--random=N] [--seed=S] [--max-length=L] PATH...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace {

int (*g_target)(const uint8_t* data, size_t size) = nullptr;

bool SelectTarget(const char* name) {
  for (size_t i = 0; i < kFuzzTargetCount; ++i) {
    if (std::strcmp(kFuzzTargets[i].name, name) == 0) {
      g_target = kFuzzTargets[i].run;
      return true;
    }
  }
  std::fprintf(stderr, "no fuzz target %s\n", name);
  return false;
}

struct Options {
  uint64_t random_count = 1000;
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  size_t max_length = 256;
  std::vector<std::string> paths;
};

bool ParseNumber(const char* text, uint64_t* value) {
  char* end = nullptr;
  unsigned long long parsed = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0') return false;
  *value = parsed;
  return true;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    uint64_t value = 0;
    if (std::strncmp(arg, "--random=", 9) == 0 && ParseNumber(arg + 9, &value)) {
      options->random_count = value;
    } else if (std::strncmp(arg, "--seed=", 7) == 0 && ParseNumber(arg + 7, &value)) {
      options->seed = value;
    } else if (std::strncmp(arg, "--max-length=", 13) == 0 && ParseNumber(arg + 13, &value)) {
      options->max_length = static_cast<size_t>(value);
    } else if (std::strncmp(arg, "--", 2) == 0) {
      std::fprintf(stderr, "unknown or malformed option %s\n", arg);
      return false;
    } else {
      options->paths.emplace_back(arg);
    }
  }
  return true;
}

bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  g_target(data.data(), data.size());
  return true;
}

// Answers the number of inputs run, or -1 when a path is missing.
long RunPath(const std::string& name) {
  std::filesystem::path path(name);
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) return RunFile(path) ? 1 : -1;
  if (!std::filesystem::is_directory(path, error)) {
    std::fprintf(stderr, "no such file or folder %s\n", name.c_str());
    return -1;
  }
  long count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    if (!entry.is_regular_file()) continue;
    if (!RunFile(entry.path())) return -1;
    ++count;
  }
  return count;
}

uint64_t NextRandom(uint64_t* state) {
  // xorshift64*: small, fast and the same on every host.
  uint64_t x = *state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  *state = x;
  return x * 0x2545F4914F6CDD1Dull;
}

void RunRandom(const Options& options) {
  uint64_t state = options.seed ? options.seed : 1;
  std::vector<uint8_t> data;
  for (uint64_t i = 0; i < options.random_count; ++i) {
    size_t length = options.max_length ? NextRandom(&state) % (options.max_length + 1) : 0;
    data.resize(length);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(NextRandom(&state) >> 56);
    g_target(data.data(), data.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strncmp(argv[1], "--", 2) == 0) {
    std::fprintf(stderr, "usage: %s NAME [--random=N] [--seed=S] [--max-length=L] PATH...\n",
                 argv[0]);
    return 2;
  }
  if (!SelectTarget(argv[1])) return 2;
  Options options;
  if (!ParseOptions(argc - 1, argv + 1, &options)) return 2;
  long files = 0;
  for (const std::string& path : options.paths) {
    long count = RunPath(path);
    if (count < 0) return 1;
    files += count;
  }
  RunRandom(options);
  std::printf("ran %ld corpus inputs and %llu random inputs\n", files,
              static_cast<unsigned long long>(options.random_count));
  return 0;
}
