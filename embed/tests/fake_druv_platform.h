// Test doubles of the embedding layer's platform and implementation: events,
// threads and window messages over the standard library with a manual
// clock, a wait that can be made to fail, and a record of what ran on which
// thread. Every wait is bounded by the test's own deadline helpers, never by
// sleeps.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "embed/druv_implementation.h"
#include "embed/druv_numbers.h"
#include "embed/druv_platform.h"

namespace druv_test {

inline uint32_t ThisThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local uint32_t id = next.fetch_add(1);
  return id;
}

class FakeDruvPlatform : public DruvPlatform {
 public:
  struct Event {
    std::u16string name;
    bool signalled = false;
  };
  struct Thread {
    // Room up front: the core thread sets its priority every slice, also
    // while a test makes allocations fail.
    Thread() { priorities.reserve(1 << 14); }
    uint32_t id = 0;
    std::thread thread;  // empty for a duplicated handle
    int priority = DRUV_PRIORITY_CORE;
    std::vector<int> priorities;
    bool finished = false;
    uint32_t closed_by = 0;
  };

  FakeDruvPlatform() { idle_timeouts_.reserve(1 << 16); }
  ~FakeDruvPlatform() override {
    for (auto& thread : threads_) {
      if (thread->thread.joinable()) thread->thread.join();
    }
  }

  void* CreateEvent(const char16_t* name) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (fail_event_creates_ > 0 && event_creates_before_failure_-- <= 0) {
      --fail_event_creates_;
      return nullptr;
    }
    auto* event = new Event;
    if (name) event->name = name;
    events_.insert(event);
    return event;
  }
  void SetEvent(void* event) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!events_.count(static_cast<Event*>(event))) {
      ++bad_handles_;
      return;
    }
    static_cast<Event*>(event)->signalled = true;
    changed_.notify_all();
  }
  bool WaitForEvent(void* handle) override { return Wait(static_cast<Event*>(handle), -1, false); }
  void CloseHandle(void* handle) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (events_.erase(static_cast<Event*>(handle))) {
      delete static_cast<Event*>(handle);
      return;
    }
    for (auto& thread : threads_) {
      if (thread.get() != handle) continue;
      if (thread->closed_by != 0) ++bad_handles_;
      thread->closed_by = ThisThreadId();
      return;
    }
    ++bad_handles_;
  }

  void* StartThread(ThreadEntry entry, void* parameter, uint32_t* thread_id) override {
    Thread* raw;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (fail_thread_start_) return nullptr;
      threads_.push_back(std::make_unique<Thread>());
      raw = threads_.back().get();
    }
    std::thread started([this, raw, entry, parameter] {
      {
        std::lock_guard<std::mutex> guard(lock_);
        raw->id = ThisThreadId();
        changed_.notify_all();
      }
      entry(parameter);
      std::lock_guard<std::mutex> guard(lock_);
      raw->finished = true;
      changed_.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock_);
    raw->thread = std::move(started);
    changed_.wait(guard, [raw] { return raw->id != 0; });
    if (thread_id) *thread_id = raw->id;
    return raw;
  }
  void* DuplicateCurrentThread() override {
    std::lock_guard<std::mutex> guard(lock_);
    auto thread = std::make_unique<Thread>();
    thread->id = ThisThreadId();
    threads_.push_back(std::move(thread));
    return threads_.back().get();
  }
  void WaitForThread(void* handle) override {
    auto* thread = static_cast<Thread*>(handle);
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [thread] { return thread->finished; });
    guard.unlock();
    if (thread->thread.joinable()) thread->thread.join();
  }
  uint32_t CurrentThreadId() override { return ThisThreadId(); }
  void SetThreadPriority(void* handle, int priority) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto* thread = static_cast<Thread*>(handle);
    thread->priority = priority;
    thread->priorities.push_back(priority);
  }
  uint32_t TickCount() override {
    std::lock_guard<std::mutex> guard(lock_);
    return tick_;
  }

  bool DispatchWindowMessage() override {
    std::function<void()> message;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Looked up, not inserted: the core thread asks every slice, also
      // while a test makes allocations fail.
      auto found = messages_.find(ThisThreadId());
      if (found == messages_.end() || found->second.empty()) return false;
      message = std::move(found->second.front());
      found->second.pop_front();
    }
    message();
    return true;
  }
  void WaitForEventOrInput(void* event, int32_t timeout_ms) override {
    static_cast<void>(Wait(static_cast<Event*>(event), timeout_ms, true));
  }

  Status StartCoreThreadServices() override {
    // Allocates while the calling thread builds the globals: the allocator's
    // lock must already be there.
    for (int i = 0; i < 200; ++i) CoreFree(CoreAlloc(64));
    std::lock_guard<std::mutex> guard(lock_);
    services_thread_ = ThisThreadId();
    return fail_services_ ? STATUS_ERROR : STATUS_OK;
  }
  Status CreateCoreMessageWindow() override {
    std::lock_guard<std::mutex> guard(lock_);
    message_window_thread_ = ThisThreadId();
    ++message_windows_;
    changed_.notify_all();
    return STATUS_OK;
  }

  void EndCoreThreadServices() override {
    std::lock_guard<std::mutex> guard(lock_);
    services_ended_thread_ = ThisThreadId();
  }

  // Test controls.
  void Advance(uint32_t ms) {
    std::lock_guard<std::mutex> guard(lock_);
    tick_ += ms;
    changed_.notify_all();
  }
  // Ends the waits now blocked on the event as failed.
  void BreakWait(void* event) {
    std::lock_guard<std::mutex> guard(lock_);
    broken_.insert(static_cast<Event*>(event));
    changed_.notify_all();
  }
  void FailNextWaitOn(void* event) {
    std::lock_guard<std::mutex> guard(lock_);
    fail_wait_on_ = event;
  }
  void PostWindowMessage(uint32_t thread_id, std::function<void()> message) {
    std::lock_guard<std::mutex> guard(lock_);
    messages_[thread_id].push_back(std::move(message));
    changed_.notify_all();
  }
  // Waits (at most ten seconds, failing the test otherwise) until the
  // condition, read under the platform's lock, holds.
  bool WaitUntil(const std::function<bool()>& condition) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), condition);
  }
  // Calls into the core thread's idle wait so far; a test waits for the next.
  int IdleWaits() {
    std::lock_guard<std::mutex> guard(lock_);
    return idle_waits_;
  }
  bool WaitForIdleWaitAfter(int count) {
    return WaitUntil([this, count] { return idle_waits_ > count && idle_waiting_; });
  }
  // Blocked in a plain event wait, for the start-up loop.
  bool WaitForBlockedIn(void* event) {
    return WaitUntil([this, event] { return IsBlockedOn(event); });
  }
  void* EventNamed(const std::u16string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    for (Event* event : events_) {
      if (event->name == name) return event;
    }
    return nullptr;
  }
  void Notify() {
    std::lock_guard<std::mutex> guard(lock_);
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::set<Event*> events_;
  std::vector<std::unique_ptr<Thread>> threads_;
  std::map<uint32_t, std::deque<std::function<void()>>> messages_;
  // The events threads are blocked on now, kept without allocating so that
  // a test may fail allocations while threads wait.
  Event* blocked_[64] = {};
  int blocked_count_ = 0;
  bool IsBlockedOn(void* event) const {
    for (int i = 0; i < blocked_count_; ++i) {
      if (blocked_[i] == event) return true;
    }
    return false;
  }
  std::set<Event*> broken_;
  uint32_t tick_ = 500000;
  void* fail_wait_on_ = nullptr;
  int fail_event_creates_ = 0;
  int event_creates_before_failure_ = 0;
  bool fail_thread_start_ = false;
  bool fail_services_ = false;
  int bad_handles_ = 0;
  uint32_t services_thread_ = 0;
  uint32_t services_ended_thread_ = 0;
  uint32_t message_window_thread_ = 0;
  int message_windows_ = 0;
  int idle_waits_ = 0;
  bool idle_waiting_ = false;
  std::vector<int32_t> idle_timeouts_;

 private:
  bool Wait(Event* event, int32_t timeout_ms, bool input) {
    std::unique_lock<std::mutex> guard(lock_);
    if (fail_wait_on_ && fail_wait_on_ == event) {
      fail_wait_on_ = nullptr;
      return false;
    }
    const uint32_t self = ThisThreadId();
    const uint32_t start = tick_;
    if (input) {
      ++idle_waits_;
      idle_waiting_ = true;
      idle_timeouts_.push_back(timeout_ms);
    }
    blocked_[blocked_count_++] = event;
    changed_.notify_all();
    changed_.wait(guard, [&] {
      if (broken_.count(event)) return true;
      if (events_.count(event) && event->signalled) return true;
      if (input) {
        auto found = messages_.find(self);  // looked up, not inserted
        if (found != messages_.end() && !found->second.empty()) return true;
      }
      return timeout_ms >= 0 && tick_ - start >= static_cast<uint32_t>(timeout_ms);
    });
    for (int i = 0; i < blocked_count_; ++i) {
      if (blocked_[i] != event) continue;
      blocked_[i] = blocked_[--blocked_count_];
      break;
    }
    if (input) idle_waiting_ = false;
    if (broken_.erase(event)) return false;
    if (events_.count(event) && event->signalled) event->signalled = false;
    return true;
  }
};

// The implementation behind the calls: a handler per call type, a scripted
// core slice, and a log of what ran where.
class FakeImplementation : public DruvImplementation {
 public:
  using Handler = std::function<void(DruvCallRecord&)>;

  // Room for the log up front, so that logging allocates nothing while a
  // test counts allocations.
  FakeImplementation() { runs_.reserve(1 << 16); }
  struct Ran {
    uint32_t type;
    uint32_t thread;
  };

  int32_t InitGlobals() override {
    for (int i = 0; i < 200; ++i) CoreFree(CoreAlloc(48));
    std::lock_guard<std::mutex> guard(lock_);
    globals_init_thread_ = ThisThreadId();
    ++globals_;
    return init_globals_answer_;
  }
  int32_t DestroyGlobals() override {
    std::lock_guard<std::mutex> guard(lock_);
    globals_destroy_thread_ = ThisThreadId();
    --globals_;
    return 0;
  }
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void*) override {
    std::lock_guard<std::mutex> guard(lock_);
    callback_ = callback;
    if (create_instance_answer_ != 0) {
      *out = nullptr;
      return create_instance_answer_;
    }
    instance_alive_ = true;
    *out = &instance_token_;
    return 0;
  }
  int32_t DestroyInstance(void* instance) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (instance != &instance_token_) return -2;
    instance_alive_ = false;
    instance_destroy_thread_ = ThisThreadId();
    return 0;
  }
  int32_t RunCoreSlice(void*, bool* handled) override {
    std::function<int32_t(bool*)> slice;
    {
      std::lock_guard<std::mutex> guard(lock_);
      runs_.push_back(Ran{CORE_SLICE, ThisThreadId()});
      slice = slice_;
    }
    if (slice) return slice(handled);
    *handled = false;
    return -1;
  }
  void Run(DruvCallRecord* record) override {
    Handler handler;
    {
      std::lock_guard<std::mutex> guard(lock_);
      runs_.push_back(Ran{record->call_type, ThisThreadId()});
      auto found = handlers_.find(record->call_type);
      if (found != handlers_.end()) handler = found->second;
    }
    if (handler) handler(*record);
  }

  void On(uint32_t type, Handler handler) {
    std::lock_guard<std::mutex> guard(lock_);
    handlers_[type] = std::move(handler);
  }
  std::vector<Ran> Runs() {
    std::lock_guard<std::mutex> guard(lock_);
    return runs_;
  }

  static constexpr uint32_t CORE_SLICE = 1000;

  std::mutex lock_;
  std::map<uint32_t, Handler> handlers_;
  std::vector<Ran> runs_;
  std::function<int32_t(bool*)> slice_;
  DruvHostCallback callback_ = nullptr;
  int instance_token_ = 0;
  bool instance_alive_ = false;
  int globals_ = 0;
  int32_t init_globals_answer_ = 0;
  int32_t create_instance_answer_ = 0;
  uint32_t globals_init_thread_ = 0;
  uint32_t globals_destroy_thread_ = 0;
  uint32_t instance_destroy_thread_ = 0;
};

}  // namespace druv_test
