// Calls across the embedding interface over the device platform: a
// synchronous round trip (call type 271 without window) beside a plain
// two-thread hand-off over std::mutex and std::condition_variable, a million
// asynchronous posts beside a plain locked queue, and a flood of pointer
// moves at a busy core thread, which must leave one queued move at most.
#include "embed/druv_calls.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/druv_device_platform.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_implementation.h"
#include "embed/druv_interface.h"
#include "embed/druv_numbers.h"

namespace {

constexpr uint32_t HOLD = 41;  // keeps the core thread busy until released

// Answers 271 as the call's contract does without a window; no core.
class BenchImplementation : public DruvImplementation {
 public:
  int32_t InitGlobals() override { return 0; }
  int32_t DestroyGlobals() override { return 0; }
  // Hands out the address of a member as the instance, so DestroyInstance has nothing to free.
  int32_t CreateInstance(void** out, DruvHostCallback, const void*) override {
    *out = &token_;
    return 0;
  }
  int32_t DestroyInstance(void*) override { return 0; }
  int32_t RunCoreSlice(void*, bool* handled) override {
    *handled = false;
    return -1;
  }
  // For HOLD, this parks the core thread: it reports held, then sleeps until holding is cleared.
  // If holding is already false the wait returns at once, so holding must be set before the call
  // is posted.
  void Run(DruvCallRecord* record) override {
    if (record->call_type == DRUV_CALL_GET_WINDOW_TYPE)
      record->result = record->arguments[0] ? 1 : 20;
    if (record->call_type == HOLD) {
      std::unique_lock<std::mutex> guard(lock);
      held = true;
      changed.notify_all();
      // The wait gives up the lock while it sleeps, which lets the benchmark thread see held and
      // later clear holding.
      changed.wait(guard, [this] { return !holding; });
      held = false;
    }
  }
  // Guards holding and held, which the core thread and the benchmark thread both use.
  std::mutex lock;
  std::condition_variable changed;
  bool holding = false;
  bool held = false;

 private:
  int token_ = 0;
};

// One marshalled interface for the whole program.
struct Interface {
  // The members are built before this body runs, so DruvInstall gets pointers to finished objects.
  Interface() {
    DruvInstall(&platform, &implementation);
    static_cast<void>(DRUV_Start());
    void* instance = nullptr;
    static_cast<void>(DRUV_CreateInstance(&instance, nullptr, nullptr));
    DRUV_Wake(instance);
  }
  // Runs before the members are destroyed, so the platform and implementation still exist during
  // the shutdown and until they are uninstalled.
  ~Interface() {
    DRUV_Shutdown();
    DruvInstall(nullptr, nullptr);
  }
  DruvDevicePlatform platform;
  BenchImplementation implementation;
};

Interface& Druv() {
  static Interface interface;
  return interface;
}

void BM_SyncCall(benchmark::State& state) {
  Druv();
  for (auto _ : state) benchmark::DoNotOptimize(DRUV_GetWindowType(nullptr));
}
// Real time is used because the benchmark thread's CPU time leaves out what it spends asleep
// waiting for the other thread.
BENCHMARK(BM_SyncCall)
    ->Iterations(100000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The baseline: one request and one answer between two threads.
void BM_HandOff(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable changed;
  int request = 0;
  int answer = 0;
  bool stop = false;
  std::thread server([&] {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      // Unequal counters mean an unanswered request. Both start at 0; the client raises request to
      // 1, the server copies it to answer, and the equal values then wake the client and put the
      // server back to sleep.
      changed.wait(guard, [&] { return request != answer || stop; });
      if (stop) return;
      answer = request;
      changed.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> guard(lock);
    ++request;
    changed.notify_all();
    changed.wait(guard, [&] { return answer == request; });
  }
  {
    // Setting stop under the lock keeps it from falling between the server's check and its sleep,
    // where the wake-up would be lost.
    std::lock_guard<std::mutex> guard(lock);
    stop = true;
    changed.notify_all();
  }
  server.join();
}
BENCHMARK(BM_HandOff)
    ->Iterations(100000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_AsyncPosts(benchmark::State& state) {
  Druv();
  for (auto _ : state) {
    for (int i = 0; i < 1000000; ++i) {
      DruvCallArguments arguments;
      arguments.count = 1;
      static_cast<void>(
          DruvMakeCall(DRUV_CALL_GET_WINDOW_TYPE, &arguments, DruvCallMode::ASYNC, -1));
    }
    // Until the core thread has run them all.
    benchmark::DoNotOptimize(DRUV_GetWindowType(nullptr));
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_AsyncPosts)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The baseline queue: a locked deque drained by a consumer thread.
void BM_AsyncPostsBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<int*> queue;
    bool done = false;
    long taken = 0;
    std::thread consumer([&] {
      std::unique_lock<std::mutex> guard(lock);
      for (;;) {
        changed.wait(guard, [&] { return !queue.empty() || done; });
        // Drains everything queued under one hold of the lock, so a single wake-up can serve many
        // posts.
        while (!queue.empty()) {
          delete queue.front();
          queue.pop_front();
          ++taken;
        }
        // Tested only after the queue is empty, so items posted before done are still freed and
        // counted.
        if (done) return;
      }
    });
    for (int i = 0; i < 1000000; ++i) {
      // Allocated before the lock is taken; the consumer thread deletes it.
      int* item = new int(i);
      std::lock_guard<std::mutex> guard(lock);
      queue.push_back(item);
      changed.notify_one();
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      done = true;
      changed.notify_all();
    }
    consumer.join();
    benchmark::DoNotOptimize(taken);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_AsyncPostsBaseline)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PointerFloodAtABusyCoreThread(benchmark::State& state) {
  Interface& druv = Druv();
  size_t most = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // Must come before HOLD is posted. Otherwise Run could set and clear held without releasing
      // the lock, and the wait below would never see it.
      std::lock_guard<std::mutex> guard(druv.implementation.lock);
      druv.implementation.holding = true;
    }
    DruvCallArguments hold;
    static_cast<void>(DruvMakeCall(HOLD, &hold, DruvCallMode::ASYNC, -1));
    {
      std::unique_lock<std::mutex> guard(druv.implementation.lock);
      // The flood starts only once the core thread is parked inside Run.
      druv.implementation.changed.wait(guard, [&] { return druv.implementation.held; });
    }
    state.ResumeTiming();
    for (int i = 0; i < 100000; ++i) DRUV_SendPointerEvent(0, i, i, 0, 0, nullptr, nullptr);
    state.PauseTiming();
    // Read while the core thread is still parked, since after the release it could empty the
    // queue. The highest count over the iterations is kept.
    most = std::max(most, DruvAsyncQueue::Get().QueuedRecords());
    {
      std::lock_guard<std::mutex> guard(druv.implementation.lock);
      druv.implementation.holding = false;
      druv.implementation.changed.notify_all();
    }
    // A synchronous call returns only after the core thread has left HOLD, so the next iteration
    // cannot set holding again too early or see a stale held.
    benchmark::DoNotOptimize(DRUV_GetWindowType(nullptr));
    state.ResumeTiming();
  }
  state.counters["queued_moves"] = static_cast<double>(most);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PointerFloodAtABusyCoreThread)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
