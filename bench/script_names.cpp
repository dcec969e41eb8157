// Interning and a 12-name property look-up against std::unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/script/interpreter/property_table.h"
#include "core/script/script_engine_globals.h"

namespace {

std::vector<std::u16string> Names(size_t count) {
  std::vector<std::u16string> names;
  for (size_t i = 0; i < count; ++i) {
    std::u16string name = u"property";
    for (size_t n = i; n; n /= 10) name += char16_t(u'0' + n % 10);
    names.push_back(name);
  }
  return names;
}

void IdentifierLookup(benchmark::State& state) {
  ScriptEngineGlobals globals;
  if (!globals.Init().IsOk()) return state.SkipWithError("no engine");
  auto names = Names(size_t(state.range(0)));
  for (const auto& name : names) globals.identifiers.FindOrIntern(std::u16string_view(name));
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(globals.identifiers.Find(name));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapTextLookup(benchmark::State& state) {
  auto names = Names(size_t(state.range(0)));
  std::unordered_map<std::u16string_view, int> map;
  for (const auto& name : names) map.emplace(name, 1);
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(map.find(name));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Twelve names: the most a table keeps in its linear layout.
void PropertyLookup(benchmark::State& state) {
  ScriptEngineGlobals globals;
  if (!globals.Init().IsOk()) return state.SkipWithError("no engine");
  ScriptCell* root = nullptr;
  globals.heap.AddRootSlot(&root);
  ArrayObjectCell* object = ScriptArray::Create(globals, nullptr);
  root = object;
  std::vector<ScriptCell*> keys;
  for (const auto& name : Names(11)) {
    keys.push_back(globals.identifiers.FindOrIntern(std::u16string_view(name)));
    PropertyTable::AddName(globals.heap, object->properties, keys.back(), 0, EngineValue::Int32(1));
  }
  keys.push_back(globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH));
  PropertyEntry entry;
  for (auto _ : state) {
    for (ScriptCell* key : keys) benchmark::DoNotOptimize(PropertyTable::FindName(object->properties, key, &entry));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}

void StdMapPropertyLookup(benchmark::State& state) {
  std::vector<int> cells(12);
  std::unordered_map<const void*, EngineValue> map;
  for (int& cell : cells) map.emplace(&cell, EngineValue::Int32(1));
  for (auto _ : state) {
    for (int& cell : cells) benchmark::DoNotOptimize(map.find(&cell));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(cells.size()));
}

}  // namespace

BENCHMARK(IdentifierLookup)->Arg(300)->Arg(5000);
BENCHMARK(StdMapTextLookup)->Arg(300)->Arg(5000);
BENCHMARK(PropertyLookup);
BENCHMARK(StdMapPropertyLookup);
