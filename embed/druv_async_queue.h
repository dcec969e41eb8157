// DruvAsyncQueue: the one process-wide spine between the calling threads
// and the core thread. It owns the core thread, the queue of call records,
// the two named events and the flags both sides read.
//
// Threads: Post, Wake and the flag setters from any thread; Dispatch,
// RunSlice and CoreThreadMain on the core thread only (RunSlice also on the
// calling thread in direct mode, for the core's own run request). The queue
// lock guards the record queue, the pending pointer record and the records'
// done and abandoned marks; no implementation runs under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "core/base/messages/core_scheduler_hook.h"
#include "core/base/status/status.h"
#include "embed/druv_call_record.h"
#include "embed/druv_host_message.h"

class DruvImplementation;
class DruvPlatform;

class DruvAsyncQueue {
 public:
  static constexpr int32_t SLICE_PHASE_MS = 50;
  static constexpr int32_t WAIT_WITHOUT_INSTANCE_MS = 1000;
  static constexpr int32_t SHORTEST_SLEEP_MS = 10;
  static constexpr uint32_t LOWERED_AFTER_INPUT_MS = 2000;
  static constexpr const char16_t* WAIT_EVENT_NAME = u"DRUV_ASync_Event";
  static constexpr const char16_t* RESUME_EVENT_NAME = u"DRUV_ASync_Resume";

  static DruvAsyncQueue& Get();
  virtual ~DruvAsyncQueue();

  // Before DRUV_Start (not owned; both outlive the queue's use).
  void Install(DruvPlatform* platform, DruvImplementation* implementation);
  DruvPlatform* Platform() const { return platform_; }
  DruvImplementation* Implementation() const { return implementation_; }

  // UI thread. 0, or -2 when an event or the thread could not be made or
  // the core thread could not make its services; returns once they exist.
  int32_t StartCoreThread();
  // DRUV_CreateInstance's work: the host callback, the instance, its run hook.
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void* startup_info);
  // First call: marshalled mode. Later calls: Wake.
  void WakeOrSwitch();
  void Wake();
  void BeginUserInput();
  void EndUserInput();
  // Sets the quit flag, wakes the core thread, waits for it to end and
  // closes its handle. Every call afterwards answers -2.
  void Stop();

  // Appends the record; a synchronous one (it carries a wait event) is
  // waited for. 0 for an asynchronous record, else its result, 1 when the
  // wait failed, -2 after Stop (with the record freed). When the queue
  // cannot take the record for want of memory, the record is freed and
  // *out_of_memory set; the caller answers its own failure value. A synchronous record
  // with the keep flag comes back to the caller only when *taken_back is
  // set; otherwise, and for every other record, it is not the caller's any
  // more. note_pointer makes the record the pending pointer record.
  int32_t Post(DruvCallRecord* record, bool* taken_back = nullptr, bool note_pointer = false,
               bool* out_of_memory = nullptr);
  // Runs a record made on a thread that must not wait for the core thread
  // (direct mode, or the core thread itself): no queue, no copies freed
  // that the caller did not mark.
  int32_t RunNow(DruvCallRecord* record);

  // Call type 11 in marshalled mode: a move overwrites the position of a
  // queued move; answers true when it did (nothing to post). Any other kind
  // forgets the pending record.
  bool CoalescePointerEvent(uintptr_t kind, uintptr_t x, uintptr_t y);

  // Core thread only.
  void Dispatch(DruvCallRecord* record);
  // One run slice: the core's wait time in ms. A nested slice (the core's
  // own request to run now) never sleeps, and off the core thread it runs
  // only the core's messages.
  int32_t RunSlice(bool nested = false);
  uint32_t CoreThreadMain();

  // The instance's callback: code 58 is the core's run request, every other
  // code goes to the host.
  static int32_t HostCallbackHook(void* instance_data, void* window, int32_t code,
                                  DruvHostMessage* message);

  bool Marshalled() const { return started_.load(std::memory_order_acquire); }
  bool Stopped() const { return stopped_.load(std::memory_order_acquire); }
  bool OnCoreThread() const;
  // The wait event of the calling thread: the named one for the thread that
  // started the core thread, one of its own for any other; null when none
  // can be made.
  void* CallerWaitEvent();

  // For the platform view's animations and for tests.
  void* CoreThreadHandle() const { return core_thread_.load(std::memory_order_acquire); }
  void* UiThreadHandle() const { return ui_thread_; }
  void* Instance() const { return instance_; }
  bool PriorityLowered() const { return priority_lowered_.load(std::memory_order_relaxed); }
  size_t QueuedRecords();

  // Tests run many lives of the process: a queue that was stopped, or never
  // started, becomes new (its platform and implementation stay).
  void ResetForTests();

 private:
  DruvAsyncQueue() = default;
  static uint32_t ThreadProc(void* queue) noexcept;
  // Under the lock: the front record, forgotten as pending pointer record.
  DruvCallRecord* TakeFront();
  // Under the lock: the newest record becomes the pending pointer record.
  void NotePendingPointerMove();
  void RunImplementation(DruvCallRecord* record);
  void ApplyPriorityRule();
  void Teardown();

  DruvCallRecord* pending_pointer_ = nullptr;
  std::deque<DruvCallRecord*> records_;
  void* wait_event_ = nullptr;
  void* resume_event_ = nullptr;
  std::atomic<void*> core_thread_{nullptr};
  void* ui_thread_ = nullptr;
  // Lives as long as the queue, which lives to process exit.
  std::mutex lock_;
  std::atomic<bool> quit_{false};
  void* instance_ = nullptr;
  std::atomic<bool> started_{false};
  std::atomic<bool> interacting_{false};
  std::atomic<uint32_t> last_input_time_{0};
  std::atomic<bool> priority_lowered_{false};
  std::atomic<uint32_t> core_thread_id_{0};
  std::atomic<bool> busy_{false};
  DruvHostCallback host_callback_ = nullptr;

  DruvPlatform* platform_ = nullptr;
  DruvImplementation* implementation_ = nullptr;
  std::atomic<bool> stopped_{false};
  // Whether DRUV_EndUserInput was ever called: before it the last input
  // time means nothing.
  std::atomic<bool> had_input_{false};
  uint32_t ui_thread_id_ = 0;
  // Set by the core thread once its services exist (or failed).
  void* services_event_ = nullptr;
  Status services_status_ = STATUS_OK;
  CoreSchedulerHook* run_hook_ = nullptr;
};
