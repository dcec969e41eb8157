// The core allocator against plain malloc, for small and mixed sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/base/memory/core_alloc.h"

namespace {

template <void* (*Alloc)(size_t), void (*Free)(void*)>
void AllocFreeBatch(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  void* blocks[64];
  for (auto _ : state) {
    for (void*& b : blocks) b = Alloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) Free(b);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}

void* CoreAllocFn(size_t n) { return CoreAlloc(n); }
void CoreFreeFn(void* p) { CoreFree(p); }
void* MallocFn(size_t n) { return std::malloc(n); }
void FreeFn(void* p) { std::free(p); }

BENCHMARK(AllocFreeBatch<CoreAllocFn, CoreFreeFn>)->Name("CoreAlloc")->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(AllocFreeBatch<MallocFn, FreeFn>)->Name("malloc")->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
