// The style item pool and the computed style record on page-sized loads:
// 10,000 elements whose compiled arrays come from 500 distinct styles of 3
// to 12 items are interned and released again, and 10,000 records are
// reset from a parent. Reports the time per element, the pool records per
// element and the pool's bytes per element. No peer does this; track it
// against the project's history.
#include "core/style/computed/style_item_pool.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "core/style/computed/computed_style.h"

namespace {

constexpr int ELEMENTS = 10000;
constexpr int STYLES = 500;

struct Page {
  Page() {
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    styles.resize(STYLES);
    for (std::vector<StyleItem>& style : styles) {
      const int count = 3 + int(next() % 10);
      uint8_t type = 0;
      for (int i = 0; i < count; ++i) {
        type = uint8_t(type + 1 + next() % 6);
        if (type > STYLE_ITEM_TYPE_LAST) break;
        style.push_back(StyleItem::Make(type, uint16_t(next() & 0x3), next()));
      }
    }
    for (int e = 0; e < ELEMENTS; ++e) element_style.push_back(int(next() % STYLES));
  }
  std::vector<std::vector<StyleItem>> styles;
  std::vector<int> element_style;
};

void BM_InternAndRelease(benchmark::State& state) {
  static const Page page;
  Own<StyleItemPool> pool = StyleItemPool::Create();
  std::vector<StyleItemRecord*> records(ELEMENTS);
  int32_t record_count = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (int e = 0; e < ELEMENTS; ++e) {
      const std::vector<StyleItem>& items = page.styles[size_t(page.element_style[size_t(e)])];
      const int32_t length = int32_t(items.size() * sizeof(StyleItem));
      benchmark::DoNotOptimize(pool->Intern(&records[size_t(e)], items.data(), length));
    }
    state.PauseTiming();
    record_count = pool->RecordCount();
    bytes = 0;
    for (const std::vector<StyleItem>& items : page.styles) {
      StyleItemRecord* record =
          pool->Find(items.data(), int32_t(items.size() * sizeof(StyleItem)), false);
      if (record) bytes += record->Charge();
    }
    state.ResumeTiming();
    for (StyleItemRecord* record : records) StyleItemPool::Release(record);
  }
  state.SetItemsProcessed(state.iterations() * ELEMENTS);
  state.counters["records_per_element"] = double(record_count) / ELEMENTS;
  state.counters["bytes_per_element"] = double(bytes) / ELEMENTS;
}
BENCHMARK(BM_InternAndRelease)->Unit(benchmark::kMicrosecond);

void BM_ResetFromParent(benchmark::State& state) {
  ComputedStyle root;
  root.Reset(nullptr, nullptr, false);
  Own<ComputedStyle[]> styles = MakeOwnArray<ComputedStyle>(ELEMENTS);
  for (auto _ : state) {
    const ComputedStyle* parent = &root;
    for (int e = 0; e < ELEMENTS; ++e) {
      styles[e].Reset(parent, nullptr, false);
      parent = &styles[e];
      benchmark::DoNotOptimize(styles[e].display);
    }
  }
  state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_ResetFromParent)->Unit(benchmark::kMicrosecond);

}  // namespace
