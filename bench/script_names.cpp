// Interning and a 12-name property look-up against std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/script/interpreter/property_table.h"
#include "core/script/script_engine_globals.h"

namespace {

// Names of 3 to 12 letters, as scripts write them.
std::vector<std::u16string> Names(size_t count) {
  std::vector<std::u16string> names;
  // A fixed seed gives the same names in every run, so results stay comparable.
  uint32_t seed = 2024;
  while (names.size() < count) {
    seed = seed * 1103515245 + 12345;
    std::u16string name;
    // The high half of the seed is used because the low bits of such a generator repeat after
    // short cycles. The remainder 0 to 9 gives lengths of 3 to 12: the first seed shifts down to
    // 2012, so the first name has 3 + 2 = 5 letters.
    for (size_t length = 3 + (seed >> 16) % 10; name.size() < length;) {
      seed = seed * 1103515245 + 12345;
      name += char16_t(u'a' + (seed >> 16) % 26);
    }
    // Duplicates are dropped, so the caller gets exactly count distinct names. The linear search
    // makes this quadratic, which is tolerable because it runs before timing starts.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// "item0", "item1", ...: sequences the 16-bit name hash spreads badly.
std::vector<std::u16string> NumberedNames(size_t count) {
  std::vector<std::u16string> names;
  for (size_t i = 0; i < count; ++i) {
    std::u16string name = u"item";
    // Digits are appended lowest first: 12 gives "item21" and 0 gives plain "item". Names stay
    // distinct because the last digit written is never zero.
    for (size_t n = i; n; n /= 10) name += char16_t(u'0' + n % 10);
    names.push_back(name);
  }
  return names;
}

void IdentifierLookup(benchmark::State& state) {
  ScriptEngineGlobals globals;
  if (!globals.Init().IsOk()) return state.SkipWithError("no engine");
  auto names = state.range(1) ? NumberedNames(size_t(state.range(0))) : Names(size_t(state.range(0)));
  // Everything is interned before the timed loop, so the loop measures look-ups of names already
  // present.
  for (const auto& name : names) globals.identifiers.FindOrIntern(std::u16string_view(name));
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(globals.identifiers.Find(name));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdMapTextLookup(benchmark::State& state) {
  auto names = state.range(1) ? NumberedNames(size_t(state.range(0))) : Names(size_t(state.range(0)));
  // The keys are views into the strings of names, which must stay alive and unchanged while the
  // map is used.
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
  // The slot is registered while still null and filled right after Create, so the object is rooted
  // before the names and properties below are added.
  globals.heap.AddRootSlot(&root);
  ArrayObjectCell* object = ScriptArray::Create(globals, nullptr);
  root = object;
  std::vector<ScriptCell*> keys;
  for (const auto& name : Names(11)) {
    keys.push_back(globals.identifiers.FindOrIntern(std::u16string_view(name)));
    PropertyTable::AddName(globals.heap, object->properties, keys.back(), 0, EngineValue::Int32(1));
  }
  // The twelfth key is the predefined length name; it is looked up with the others but not added
  // here.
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
  // Keys are the addresses of the ints, standing for cell pointers, so the vector must not be
  // resized after this.
  for (int& cell : cells) map.emplace(&cell, EngineValue::Int32(1));
  for (auto _ : state) {
    for (int& cell : cells) benchmark::DoNotOptimize(map.find(&cell));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(cells.size()));
}

}  // namespace

// Second argument 1: numbered names.
BENCHMARK(IdentifierLookup)->Args({300, 0})->Args({5000, 0})->Args({5000, 1});
// The same arguments as IdentifierLookup, so each row has its counterpart.
BENCHMARK(StdMapTextLookup)->Args({300, 0})->Args({5000, 0})->Args({5000, 1});
BENCHMARK(PropertyLookup);
BENCHMARK(StdMapPropertyLookup);
