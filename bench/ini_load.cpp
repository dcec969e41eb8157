// Loading and writing one large ini section: the load reads the file from
// disk and parses it, and should grow in a straight line with the keys.
// Python's configparser reads the same file in a child process, which times
// itself, so both figures come from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/strings/byte_string.h"
#include "core/prefs/ini_file.h"

namespace {

// One section of numbered keys, without the header line so that
// configparser takes the same bytes.
std::string SectionText(int keys) {
  std::string text = "[User Prefs]\r\n";
  for (int i = 0; i < keys; ++i) text += "Key " + std::to_string(i) + "=value of key " + std::to_string(i) + "\r\n";
  return text;
}

std::string WriteTempFile(int keys) {
  std::string path = "/tmp/nimbo-bench-ini-" + std::to_string(keys) + ".ini";
  std::ofstream(path, std::ios::binary) << SectionText(keys);
  return path;
}

std::vector<char> ReadFile(const std::string& path) {
  std::vector<char> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  std::fseek(file, 0, SEEK_END);
  bytes.resize(static_cast<size_t>(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  std::fclose(file);
  return bytes;
}

void BM_IniLoad(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string path = WriteTempFile(keys);
  for (auto _ : state) {
    std::vector<char> bytes = ReadFile(path);
    IniFile file;
    file.CreateParts();
    if (file.LoadLayer(IniFile::LAYER_USER, bytes.data(), static_cast<int32_t>(bytes.size())).IsError()) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(file.GetValue("User Prefs", "Key 1"));
  }
  std::remove(path.c_str());
  state.SetComplexityN(keys);
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_IniLoad)->RangeMultiplier(5)->Range(1000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_IniSerialise(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string text = SectionText(keys);
  IniFile file;
  file.CreateParts();
  if (file.LoadLayer(IniFile::LAYER_USER, text.data(), static_cast<int32_t>(text.size())).IsError()) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    ByteString out;
    if (file.Serialise(&out).IsError()) {
      state.SkipWithError("serialise failed");
      break;
    }
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetComplexityN(keys);
}
BENCHMARK(BM_IniSerialise)->RangeMultiplier(5)->Range(1000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The child reads the file with configparser and prints its own seconds.
void BM_PythonConfigParserRead(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string path = WriteTempFile(keys);
  const std::string command =
      "python3 -c \"import configparser,sys,time\n"
      "t=time.perf_counter()\n"
      "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "print(time.perf_counter()-t)\" " +
      path;
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    double seconds = -1;
    if (!child || std::fscanf(child, "%lf", &seconds) != 1) seconds = -1;
    if (child) pclose(child);
    if (seconds < 0) {
      state.SkipWithError("python3 configparser did not run");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_PythonConfigParserRead)->Arg(200000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
