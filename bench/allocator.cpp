// The core allocator against plain malloc, for small, medium and page-sized
// blocks. Each run holds a working set of live blocks and replaces some of
// them per iteration, so the heap stays in steady use and the figures measure
// the allocators rather than the kernel growing and trimming the heap.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "core/base/memory/core_alloc.h"

namespace {

constexpr int WORKING_SET = 1024;
constexpr int REPLACED_PER_ITERATION = 64;

template <void* (*Alloc)(size_t), void (*Free)(void*)>
void ReplaceInWorkingSet(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<void*> live(WORKING_SET);
  for (void*& block : live) block = Alloc(size);
  std::mt19937 random(3);
  std::vector<int> slots(4096);
  for (int& slot : slots) slot = static_cast<int>(random() % WORKING_SET);
  size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < REPLACED_PER_ITERATION; ++i) {
      void*& block = live[static_cast<size_t>(slots[next++ % slots.size()])];
      Free(block);
      block = Alloc(size);
      benchmark::DoNotOptimize(block);
    }
  }
  for (void* block : live) Free(block);
  state.SetItemsProcessed(state.iterations() * REPLACED_PER_ITERATION);
}

// One block taken and given back at once, as a short-lived object's room is:
// the cost is the allocator's fixed overhead per call, its accounting included.
// With a second argument of 1 a thread is started and joined first, which
// leaves the process threaded for good (and so every row after it).
template <void* (*Alloc)(size_t), void (*Free)(void*)>
void AllocateAndFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  if (state.range(1) == 1 && state.thread_index() == 0) std::thread([] {}).join();
  for (auto _ : state) {
    void* block = Alloc(size);
    benchmark::DoNotOptimize(block);
    Free(block);
  }
  state.SetItemsProcessed(state.iterations());
}

void* CoreAllocFn(size_t n) { return CoreAlloc(n); }
void CoreFreeFn(void* p) { CoreFree(p); }
void* MallocFn(size_t n) { return std::malloc(n); }
void FreeFn(void* p) { std::free(p); }

BENCHMARK(ReplaceInWorkingSet<CoreAllocFn, CoreFreeFn>)->Name("CoreAlloc")->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(ReplaceInWorkingSet<MallocFn, FreeFn>)->Name("malloc")->Arg(16)->Arg(256)->Arg(4096);
// Alone in the process first, then threaded: one thread, then four at once.
BENCHMARK(AllocateAndFree<CoreAllocFn, CoreFreeFn>)->Name("CoreAlloc/pair")->Args({16, 0});
BENCHMARK(AllocateAndFree<MallocFn, FreeFn>)->Name("malloc/pair")->Args({16, 0});
BENCHMARK(AllocateAndFree<CoreAllocFn, CoreFreeFn>)
    ->Name("CoreAlloc/pair/threaded")
    ->Args({16, 1})
    ->Threads(1)
    ->Threads(4);
BENCHMARK(AllocateAndFree<MallocFn, FreeFn>)->Name("malloc/pair/threaded")->Args({16, 1})->Threads(1)->Threads(4);

}  // namespace
