// Message post and dispatch through the core's queue and main router, a timer
// restart, and timed posts from 1e3 to 1e6 pending against a binary-heap timer
// queue doing the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/messages/core_timer.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"

namespace {

class Sink : public MessageListener {
 public:
  void HandleMessage(MessageId, MessageParam first, MessageParam) override { sum += first; }
  MessageParam sum = 0;
};

// A core with every module initialised, and listeners on a few ids so the
// registration table is not trivially small.
class BenchCore {
 public:
  explicit BenchCore(int other_listeners) {
    (void)Core::Create();
    (void)RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); });
    g_core.Monitor()->Stop();
    others_ = new Sink[other_listeners > 0 ? other_listeners : 1];
    for (int i = 0; i < other_listeners; ++i) (void)g_core.MainRouter()->Subscribe(&others_[i], 1000 + i, i);
  }
  ~BenchCore() {
    g_core.DestroyModules();
    Core::Delete();
    delete[] others_;
  }

 private:
  Sink* others_;
};

void PostAndDispatch(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  BenchCore core(static_cast<int>(state.range(1)));
  Sink sink;
  MessageRouter* router = g_core.MainRouter();
  (void)router->Subscribe(&sink, 42, 0);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) (void)router->Post(42, i + 1, 0);
    while (g_core.RunSlice(nullptr) == 0) {
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PostAndDispatch)->Args({1, 0})->Args({64, 0})->Args({64, 500});

// Timed posts land in the middle of the queue.
void PostWithDelays(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  BenchCore core(0);
  Sink sink;
  MessageRouter* router = g_core.MainRouter();
  (void)router->Subscribe(&sink, 42, 0);
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) (void)router->Post(42, i + 1, 0, static_cast<uint32_t>((i * 37) % 100) + 100000);
    state.PauseTiming();
    g_core.Queue()->CancelAllFor(router);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PostWithDelays)->Arg(16)->Arg(64);

void DirectDelivery(benchmark::State& state) {
  BenchCore core(static_cast<int>(state.range(0)));
  Sink sink;
  MessageRouter* router = g_core.MainRouter();
  (void)router->Subscribe(&sink, 42, 7);
  (void)router->Subscribe(&sink, 42, 0);
  for (auto _ : state) router->HandleMessage(42, 7, 0);
  benchmark::DoNotOptimize(sink.sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DirectDelivery)->Arg(0)->Arg(500);

class Ticker : public CoreTimerListener {
 public:
  void OnTimeout(CoreTimer*) override { ++fired; }
  int fired = 0;
};

void TimerRestart(benchmark::State& state) {
  BenchCore core(0);
  Ticker ticker;
  CoreTimer timer(&ticker);
  for (auto _ : state) timer.Start(1000);
  benchmark::DoNotOptimize(timer.Stop());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TimerRestart);

// The same work for a plain binary-heap timer queue: records ordered by (due
// time, posting sequence), each dispatched to the sink when the clock reaches
// it. The peer the core's queue is measured against.
struct HeapRecord {
  double due_ms;
  uint64_t sequence;
  MessageId id;
  MessageParam first;
  bool operator>(const HeapRecord& other) const {
    return due_ms > other.due_ms || (due_ms == other.due_ms && sequence > other.sequence);
  }
};

uint32_t RandomDelay(std::mt19937& random) { return static_cast<uint32_t>(random() % 100000); }

// Posts n messages with random delays, then runs the clock forward and
// dispatches them all in due order.
void TimedPostsCore(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ManualClock clock(1000, 0);
  SetCoreClock(&clock);
  {
    BenchCore core(0);
    Sink sink;
    MessageRouter* router = g_core.MainRouter();
    (void)router->Subscribe(&sink, 42, 0);
    std::mt19937 random(7);
    for (auto _ : state) {
      for (int i = 0; i < n; ++i) (void)router->Post(42, i + 1, 0, RandomDelay(random));
      clock.Advance(100000);
      while (g_core.RunSlice(nullptr) == 0) {
      }
    }
    benchmark::DoNotOptimize(sink.sum);
  }
  SetCoreClock(nullptr);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

void TimedPostsHeapPeer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ManualClock clock(1000, 0);
  std::priority_queue<HeapRecord, std::vector<HeapRecord>, std::greater<HeapRecord>> queue;
  Sink sink;
  std::mt19937 random(7);
  uint64_t sequence = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) queue.push({clock.TickMs() + RandomDelay(random), sequence++, 42, i + 1});
    clock.Advance(100000);
    while (!queue.empty() && queue.top().due_ms <= clock.TickMs()) {
      HeapRecord record = queue.top();
      queue.pop();
      sink.HandleMessage(record.id, record.first, 0);
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

#define TIMED_SIZES RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond)
BENCHMARK(TimedPostsCore)->TIMED_SIZES;
BENCHMARK(TimedPostsHeapPeer)->TIMED_SIZES;
#undef TIMED_SIZES

}  // namespace
