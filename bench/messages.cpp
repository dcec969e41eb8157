// Message post and dispatch through the core's queue and main router, and a
// timer restart, against a plain std::deque of the same records.
#include <benchmark/benchmark.h>

#include <deque>

#include "core/base/module/core.h"
#include "core/base/messages/core_timer.h"
#include "core/base/status/raise.h"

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

struct PlainMessage {
  MessageId id;
  MessageParam first;
  MessageParam second;
};

void StdDequePeer(benchmark::State& state) {
  const int batch = static_cast<int>(state.range(0));
  std::deque<PlainMessage> queue;
  Sink sink;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) queue.push_back({42, i + 1, 0});
    while (!queue.empty()) {
      PlainMessage m = queue.front();
      queue.pop_front();
      sink.HandleMessage(m.id, m.first, m.second);
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(StdDequePeer)->Arg(1)->Arg(64);

}  // namespace
