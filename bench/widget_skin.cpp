// Our standard skin as the program opens it: SkinRegistry::Load of the
// built skin.ini and images from memory, then element look-ups repeated as
// widgets make them on every paint, a found element and a remembered miss.
// Reported, with no target of their own.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/base/memory/own.h"
#include "core/widgets/skin/skin_image_decoder.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/skin/skin_storage.h"

namespace {

// The files the build drew, but the archive.
const std::map<std::string, std::string>& SkinFiles() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> read;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(NIMBO_SKIN_DIR, error)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".zip") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      read[entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return files;
}

Own<SkinStorage> Storage() {
  Own<MemorySkinStorage> storage = MakeOwn<MemorySkinStorage>();
  if (storage == nullptr) return nullptr;
  for (const auto& [name, bytes] : SkinFiles()) {
    if (storage->AddFile(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())).IsError()) return nullptr;
  }
  return storage;
}

void LoadStandardSkin(benchmark::State& state) {
  if (SkinFiles().count(SKIN_INI_NAME) == 0) {
    state.SkipWithError("the built skin is missing");
    return;
  }
  PngSkinImageDecoder decoder;
  for (auto _ : state) {
    state.PauseTiming();
    Own<SkinStorage> storage = Storage();
    SkinRegistry registry(&decoder, nullptr);
    state.ResumeTiming();
    if (registry.Load(SkinPreferences(), std::move(storage), nullptr).IsError()) {
      state.SkipWithError("the skin did not load");
      break;
    }
    benchmark::DoNotOptimize(registry.FindElement("Push Button Skin"));
  }
}

void LookUpElements(benchmark::State& state) {
  PngSkinImageDecoder decoder;
  SkinRegistry registry(&decoder, nullptr);
  if (registry.Load(SkinPreferences(), Storage(), nullptr).IsError()) {
    state.SkipWithError("the skin did not load");
    return;
  }
  // Found, then missed: the second and later misses are remembered.
  const char* name = state.range(0) == 0 ? "Push Button Skin" : "No Such Element Skin";
  for (auto _ : state) benchmark::DoNotOptimize(registry.FindElement(name));
}

BENCHMARK(LoadStandardSkin)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookUpElements)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
