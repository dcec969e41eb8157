// Loading the registry file and enumerating one key's values, from 1,000
// to 200,000 values: both should grow in a straight line.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <stdlib.h>

#include <string>

#include "wince/registry.h"
#include "wince/stand_in.h"

namespace {

// A device root of its own, removed when the program ends.
struct Device {
  Device() {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's in place, so
    // root then holds the real path.
    root = std::string(base && *base ? base : "/tmp") + "/nimbo-bench-XXXXXX";
    if (!mkdtemp(root.data())) abort();
    wince::StandIn::SetDeviceRoot(root);
  }
  ~Device() {
    // FTW_DEPTH visits a folder's contents before the folder, so remove finds it empty; FTW_PHYS
    // keeps the walk from following links out of the root.
    nftw(root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  std::string root;
};

// Seeds the registry with count values of the three kinds, under one key.
void Seed(int64_t count) {
  // Made by the first call, before any text is loaded, and shared by all later ones.
  static Device device;
  std::string text = "[HKEY_CURRENT_USER\\Software\\Nimbo\\Bench]\n";
  for (int64_t i = 0; i < count; ++i) {
    const std::string name = "\"Value " + std::to_string(i) + "\"=";
    switch (i % 3) {
      case 0: text += name + "dword:" + std::to_string(i) + "\n"; break;
      case 1: text += name + "sz:\"text of value " + std::to_string(i) + "\"\n"; break;
      default: text += name + "hex(3):01,02,03,04,05,06,07,08\n"; break;
    }
  }
  if (!wince::StandIn::LoadRegistryText(text)) abort();
}

void RegistryLoad(benchmark::State& state) {
  Seed(state.range(0));
  for (auto _ : state) wince::StandIn::ReloadRegistry();
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RegistryLoad)->RangeMultiplier(2)->Range(1000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void RegistryEnumerate(benchmark::State& state) {
  Seed(state.range(0));
  wince::HKEY key;
  if (wince::RegOpenKeyExW(wince::HKEY_CURRENT_USER, u"Software\\Nimbo\\Bench", 0, wince::KEY_READ, &key) != 0) abort();
  for (auto _ : state) {
    int64_t seen = 0;
    for (wince::DWORD index = 0;; ++index) {
      // Large enough for the longest entries: "Value 199999" has 12 characters, and its longest
      // possible text, 20 characters and a terminator, takes 42 bytes.
      char16_t name[32];
      wince::BYTE data[64];
      // Set afresh for each value, because the call replaces the sizes with the lengths it found.
      wince::DWORD name_size = 32, type = 0, size = sizeof data;
      if (wince::RegEnumValueW(key, index, name, &name_size, nullptr, &type, data, &size) != 0) break;
      ++seen;
    }
    // Any error ends the loop above, so the count tells a real end from an early failure.
    if (seen != state.range(0)) abort();
  }
  wince::RegCloseKey(key);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RegistryEnumerate)->RangeMultiplier(2)->Range(1000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
