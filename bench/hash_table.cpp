// PtrHashTable insert and look-up against std::unordered_map, for pointer
// keys and for 16-bit string keys.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/containers/string_key_table.h"

namespace {

// Times filling and searching the pointer and string hash tables beside std::unordered_map with
// the same keys. Keys are made before the timed loops, so both sides of a pair see them in the
// same order. Insert runs build and destroy a fresh table in each iteration, so growth and freeing
// count; look-up runs fill one table first and then ask only for keys it was given.
std::vector<void*> PointerKeys(size_t count) {
  std::vector<void*> keys;
  keys.reserve(count);
  // Starting at 48 keeps null out of the keys, and steps of 48 leave the low four bits zero, as in
  // typical heap addresses. Nothing here dereferences them.
  for (size_t i = 0; i < count; ++i) keys.push_back(reinterpret_cast<void*>((i + 1) * 48));
  return keys;
}

std::vector<std::u16string> TextKeys(size_t count) {
  std::vector<std::u16string> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::u16string key = u"font-face-";
    // Digits go on lowest first: 120 gives font-face-021. Keys stay distinct because the last
    // digit added is never zero; 0 skips the loop and leaves the bare prefix.
    for (size_t n = i; n; n /= 10) key += char16_t(u'0' + n % 10);
    keys.push_back(key);
  }
  return keys;
}

void PtrTableInsert(benchmark::State& state) {
  auto keys = PointerKeys(size_t(state.range(0)));
  for (auto _ : state) {
    PtrHashTable table;
    for (void* key : keys) benchmark::DoNotOptimize(table.Add(key, key).Value());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapInsert(benchmark::State& state) {
  auto keys = PointerKeys(size_t(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<const void*, void*> map;
    for (void* key : keys) benchmark::DoNotOptimize(map.emplace(key, key).second);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PtrTableLookup(benchmark::State& state) {
  auto keys = PointerKeys(size_t(state.range(0)));
  PtrHashTable table;
  for (void* key : keys) (void)table.Add(key, key);
  for (auto _ : state) {
    for (void* key : keys) {
      void* data = nullptr;
      benchmark::DoNotOptimize(table.GetData(key, &data).Value());
      benchmark::DoNotOptimize(data);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapLookup(benchmark::State& state) {
  auto keys = PointerKeys(size_t(state.range(0)));
  std::unordered_map<const void*, void*> map;
  for (void* key : keys) map.emplace(key, key);
  for (auto _ : state) {
    for (void* key : keys) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StringTableLookup(benchmark::State& state) {
  auto keys = TextKeys(size_t(state.range(0)));
  StringKeyTable table(state.range(1) != 0, nullptr);
  // `keys` is declared before the table and so outlives it, whether or not the table holds on to
  // these pointers.
  for (auto& key : keys) (void)table.Add(key.c_str(), nullptr);
  for (auto _ : state) {
    for (auto& key : keys) benchmark::DoNotOptimize(table.Contains(key.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapStringLookup(benchmark::State& state) {
  auto keys = TextKeys(size_t(state.range(0)));
  // The views point into the strings of `keys`, which must not change or move while the map lives.
  std::unordered_map<std::u16string_view, void*> map;
  for (auto& key : keys) map.emplace(key, nullptr);
  for (auto _ : state) {
    for (auto& key : keys) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(PtrTableInsert)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(StdMapInsert)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(PtrTableLookup)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(StdMapLookup)->Arg(100)->Arg(10000)->Arg(1000000);
// Second argument: 1 with case, 0 without.
BENCHMARK(StringTableLookup)->Args({10000, 1})->Args({10000, 0});
BENCHMARK(StdMapStringLookup)->Arg(10000);

}  // namespace
