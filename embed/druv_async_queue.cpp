#include "embed/druv_async_queue.h"

#include <new>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "embed/druv_implementation.h"
#include "embed/druv_message_loop_hook.h"
#include "embed/druv_numbers.h"
#include "embed/druv_platform.h"

namespace {

// The wait event of a thread other than the one that started the core
// thread, closed when the thread ends.
struct CallerEvent {
  DruvPlatform* platform = nullptr;
  void* event = nullptr;
  ~CallerEvent() {
    if (event) platform->CloseHandle(event);
  }
};
thread_local CallerEvent t_caller_event;

// Wrap-safe: whether the tick count has not yet reached the deadline.
bool Before(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) < 0; }

}  // namespace

DruvAsyncQueue& DruvAsyncQueue::Get() {
  // Constructed on first use and destroyed at process exit, so the lock
  // outlives every late call.
  static DruvAsyncQueue queue;
  return queue;
}

DruvAsyncQueue::~DruvAsyncQueue() {
  if (!platform_) return;
  if (wait_event_) platform_->CloseHandle(wait_event_);
  if (resume_event_) platform_->CloseHandle(resume_event_);
  if (ui_thread_) platform_->CloseHandle(ui_thread_);
}

void DruvAsyncQueue::ResetForTests() {
  Stop();
  for (DruvCallRecord* record : records_) DruvFreeRecord(record);
  // A fresh deque holds what a new queue holds, so tests can count bytes.
  std::deque<DruvCallRecord*>().swap(records_);
  pending_pointer_ = nullptr;
  if (platform_) {
    if (wait_event_) platform_->CloseHandle(wait_event_);
    if (resume_event_) platform_->CloseHandle(resume_event_);
    if (ui_thread_) platform_->CloseHandle(ui_thread_);
  }
  wait_event_ = nullptr;
  resume_event_ = nullptr;
  ui_thread_ = nullptr;
  ui_thread_id_ = 0;
  quit_ = false;
  instance_ = nullptr;
  started_ = false;
  interacting_ = false;
  last_input_time_ = 0;
  had_input_ = false;
  priority_lowered_ = false;
  core_thread_id_ = 0;
  busy_ = false;
  host_callback_ = nullptr;
  stopped_ = false;
  services_status_ = STATUS_OK;
}

void DruvAsyncQueue::Install(DruvPlatform* platform, DruvImplementation* implementation) {
  platform_ = platform;
  implementation_ = implementation;
}

bool DruvAsyncQueue::OnCoreThread() const {
  uint32_t id = core_thread_id_.load(std::memory_order_acquire);
  return id != 0 && platform_ && platform_->CurrentThreadId() == id;
}

size_t DruvAsyncQueue::QueuedRecords() {
  std::lock_guard<std::mutex> guard(lock_);
  return records_.size();
}

void* DruvAsyncQueue::CallerWaitEvent() {
  if (!platform_) return nullptr;
  if (platform_->CurrentThreadId() == ui_thread_id_) return wait_event_;
  CallerEvent& own = t_caller_event;
  if (!own.event || own.platform != platform_) {
    if (own.event) own.platform->CloseHandle(own.event);
    own.platform = platform_;
    own.event = platform_->CreateEvent(nullptr);
  }
  return own.event;
}

int32_t DruvAsyncQueue::StartCoreThread() {
  if (!platform_ || !implementation_ || CoreThreadHandle() || Stopped()) return -2;
  wait_event_ = platform_->CreateEvent(WAIT_EVENT_NAME);
  if (!wait_event_) return -2;
  resume_event_ = platform_->CreateEvent(RESUME_EVENT_NAME);
  services_event_ = resume_event_ ? platform_->CreateEvent(nullptr) : nullptr;
  if (!services_event_) {
    if (resume_event_) platform_->CloseHandle(resume_event_);
    platform_->CloseHandle(wait_event_);
    resume_event_ = nullptr;
    wait_event_ = nullptr;
    return -2;
  }
  ui_thread_ = platform_->DuplicateCurrentThread();
  ui_thread_id_ = platform_->CurrentThreadId();
  platform_->SetThreadPriority(ui_thread_, DRUV_PRIORITY_UI);
  uint32_t id = 0;
  void* thread = platform_->StartThread(&DruvAsyncQueue::ThreadProc, this, &id);
  core_thread_.store(thread, std::memory_order_release);
  if (thread) {
    core_thread_id_.store(id, std::memory_order_release);
    // The network window and the power manager exist before the first call.
    if (!platform_->WaitForEvent(services_event_)) services_status_ = STATUS_ERROR;
  }
  platform_->CloseHandle(services_event_);
  services_event_ = nullptr;
  if (thread && services_status_.IsOk()) return 0;
  if (thread) {
    // The core thread ends on its own once its services failed.
    platform_->WaitForThread(thread);
    platform_->CloseHandle(thread);
    core_thread_.store(nullptr, std::memory_order_release);
    core_thread_id_.store(0, std::memory_order_release);
  }
  platform_->CloseHandle(resume_event_);
  platform_->CloseHandle(wait_event_);
  resume_event_ = nullptr;
  wait_event_ = nullptr;
  return -2;
}

int32_t DruvAsyncQueue::CreateInstance(void** out, DruvHostCallback callback,
                                       const void* startup_info) {
  if (out) *out = nullptr;
  if (!implementation_ || Stopped()) return -2;
  host_callback_ = callback;
  void* instance = nullptr;
  int32_t status =
      implementation_->CreateInstance(&instance, &DruvAsyncQueue::HostCallbackHook, startup_info);
  if (status != 0 || !instance) {
    if (out) *out = nullptr;
    return status != 0 ? status : -1;
  }
  if (Core::Exists()) {
    Own<DruvMessageLoopHook> hook =
        MakeOwn<DruvMessageLoopHook>(instance, &DruvAsyncQueue::HostCallbackHook);
    if (!hook) {
      static_cast<void>(implementation_->DestroyInstance(instance));
      return -1;
    }
    run_hook_ = hook.release();
    g_core.SetSchedulerHook(run_hook_);
  }
  instance_ = instance;
  if (out) *out = instance;
  return 0;
}

void DruvAsyncQueue::WakeOrSwitch() {
  if (!Marshalled()) {
    started_.store(true, std::memory_order_release);
    return;
  }
  Wake();
}

void DruvAsyncQueue::Wake() {
  if (core_thread_.load(std::memory_order_acquire) && resume_event_)
    platform_->SetEvent(resume_event_);
}

void DruvAsyncQueue::BeginUserInput() { interacting_.store(true, std::memory_order_relaxed); }

void DruvAsyncQueue::EndUserInput() {
  if (platform_) last_input_time_.store(platform_->TickCount(), std::memory_order_relaxed);
  had_input_.store(true, std::memory_order_relaxed);
  interacting_.store(false, std::memory_order_relaxed);
}

void DruvAsyncQueue::Stop() {
  if (stopped_.exchange(true, std::memory_order_acq_rel)) return;
  quit_.store(true, std::memory_order_release);
  void* thread = core_thread_.load(std::memory_order_acquire);
  if (!thread) return;
  platform_->SetEvent(resume_event_);
  // This thread owns the handle: the core thread never closes it.
  platform_->WaitForThread(thread);
  core_thread_.store(nullptr, std::memory_order_release);
  platform_->CloseHandle(thread);
}

DruvCallRecord* DruvAsyncQueue::TakeFront() {
  if (records_.empty()) return nullptr;
  DruvCallRecord* record = records_.front();
  records_.pop_front();
  if (record == pending_pointer_) pending_pointer_ = nullptr;
  return record;
}

void DruvAsyncQueue::NotePendingPointerMove() {
  DruvCallRecord* newest = records_.empty() ? nullptr : records_.back();
  // Only a plain move may have its position words overwritten: a word that
  // holds a copy must stay the copy's.
  bool move = newest && newest->call_type == DRUV_CALL_SEND_POINTER_EVENT &&
              newest->arguments[0] == DRUV_POINTER_MOVE && newest->copies == 0;
  pending_pointer_ = move ? newest : nullptr;
}

bool DruvAsyncQueue::CoalescePointerEvent(uintptr_t kind, uintptr_t x, uintptr_t y) {
  std::lock_guard<std::mutex> guard(lock_);
  if (kind != DRUV_POINTER_MOVE) {
    pending_pointer_ = nullptr;
    return false;
  }
  if (!pending_pointer_) return false;
  pending_pointer_->arguments[1] = x;
  pending_pointer_->arguments[2] = y;
  return true;
}

void DruvAsyncQueue::RunImplementation(DruvCallRecord* record) {
  if (!DruvCallHasCase(record->call_type) || !implementation_) return;
  implementation_->Run(record);
  DruvFreeRecordCopies(record);
  if (record->call_type == DRUV_CALL_PAINT_VIEW) {
    static_cast<void>(HostCallbackHook(instance_, nullptr, DRUV_HOST_VIEW_PAINTED, nullptr));
  }
}

int32_t DruvAsyncQueue::RunNow(DruvCallRecord* record) {
  RunImplementation(record);
  return record->result;
}

void DruvAsyncQueue::Dispatch(DruvCallRecord* record) {
  RunImplementation(record);
  DruvFreeRecordCopies(record);
  std::unique_lock<std::mutex> guard(lock_);
  if (record->abandoned || !record->wait_event) {
    guard.unlock();
    DruvFreeRecord(record);
    return;
  }
  // Set under the lock: the caller can take the record back only after
  // seeing the mark, so the event is never set after the caller has gone.
  record->done = true;
  platform_->SetEvent(record->wait_event);
}

int32_t DruvAsyncQueue::Post(DruvCallRecord* record, bool* taken_back, bool note_pointer,
                             bool* out_of_memory) {
  if (taken_back) *taken_back = false;
  if (out_of_memory) *out_of_memory = false;
  if (Stopped() || !platform_) {
    DruvFreeRecord(record);
    return -2;
  }
  const bool synchronous = record->wait_event != nullptr;
  if (OnCoreThread()) {
    // The core thread cannot wait for itself: the call runs at once.
    int32_t result = RunNow(record);
    DruvFreeRecordCopies(record);
    if (synchronous && record->keep && taken_back) {
      *taken_back = true;
      return result;
    }
    DruvFreeRecord(record);
    return synchronous ? result : 0;
  }
  bool refused = false;
  try {
    std::lock_guard<std::mutex> guard(lock_);
    // Checked under the lock: once the core thread has emptied the queue
    // for the last time, no record may join it.
    refused = Stopped();
    if (!refused) {
      records_.push_back(record);
      if (note_pointer) NotePendingPointerMove();
    }
  } catch (const std::bad_alloc&) {
    DruvFreeRecord(record);
    if (out_of_memory) *out_of_memory = true;
    return 1;
  }
  if (refused) {
    DruvFreeRecord(record);
    return -2;
  }
  Wake();
  if (!synchronous) return 0;
  void* event = record->wait_event;
  for (;;) {
    bool woken = platform_->WaitForEvent(event);
    std::unique_lock<std::mutex> guard(lock_);
    if (record->done) break;
    if (woken) continue;  // a set left over from an earlier call
    // The wait failed: the record is the core thread's to free, unless it
    // has not left the queue yet.
    for (auto it = records_.begin(); it != records_.end(); ++it) {
      if (*it != record) continue;
      records_.erase(it);
      if (pending_pointer_ == record) pending_pointer_ = nullptr;
      guard.unlock();
      DruvFreeRecord(record);
      return 1;
    }
    record->abandoned = true;
    return 1;
  }
  int32_t result = record->result;
  if (record->keep && taken_back) {
    *taken_back = true;
    return result;
  }
  DruvFreeRecord(record);
  return result;
}

uint32_t DruvAsyncQueue::ThreadProc(void* queue) noexcept {
  if (!queue) return 1;
  return static_cast<DruvAsyncQueue*>(queue)->CoreThreadMain();
}

void DruvAsyncQueue::ApplyPriorityRule() {
  uint32_t since = platform_->TickCount() - last_input_time_.load(std::memory_order_relaxed);
  bool lowered = interacting_.load(std::memory_order_relaxed) ||
                 (had_input_.load(std::memory_order_relaxed) && since <= LOWERED_AFTER_INPUT_MS);
  if (lowered == priority_lowered_.load(std::memory_order_relaxed)) return;
  platform_->SetThreadPriority(core_thread_.load(std::memory_order_relaxed),
                               lowered ? DRUV_PRIORITY_CORE_LOWERED : DRUV_PRIORITY_CORE);
  priority_lowered_.store(lowered, std::memory_order_relaxed);
}

uint32_t DruvAsyncQueue::CoreThreadMain() {
  core_thread_id_.store(platform_->CurrentThreadId(), std::memory_order_release);
  services_status_ = platform_->StartCoreThreadServices();
  const bool services = services_status_.IsOk();
  platform_->SetEvent(services_event_);
  if (!services) return 1;

  // Direct mode: the calling thread runs the core, so only posted records
  // run here; the core's window messages wait for marshalled mode.
  while (!Marshalled() && !quit_.load(std::memory_order_acquire)) {
    DruvCallRecord* record;
    {
      std::lock_guard<std::mutex> guard(lock_);
      record = TakeFront();
    }
    if (record) {
      Dispatch(record);
    } else {
      static_cast<void>(platform_->WaitForEvent(resume_event_));
    }
  }

  if (!quit_.load(std::memory_order_acquire)) {
    static_cast<void>(platform_->CreateCoreMessageWindow());
    busy_.store(true, std::memory_order_relaxed);
    // Only the quit flag ends the loop: an empty core queue means sleep
    // until woken, not the end of the core.
    while (!quit_.load(std::memory_order_acquire) || busy_.load(std::memory_order_relaxed)) {
      ApplyPriorityRule();
      static_cast<void>(RunSlice());
    }
  }
  Teardown();
  return 0;
}

void DruvAsyncQueue::Teardown() {
  // Records still queued are answered so that no caller waits for ever.
  for (;;) {
    DruvCallRecord* record;
    {
      std::lock_guard<std::mutex> guard(lock_);
      record = TakeFront();
    }
    if (!record) break;
    Dispatch(record);
  }
  if (instance_) {
    if (run_hook_ && Core::Exists()) g_core.SetSchedulerHook(nullptr);
    static_cast<void>(implementation_->DestroyInstance(instance_));
    instance_ = nullptr;
    delete run_hook_;  // made by MakeOwn and released to this member
    run_hook_ = nullptr;
  }
  static_cast<void>(implementation_->DestroyGlobals());
  platform_->EndCoreThreadServices();
}

int32_t DruvAsyncQueue::RunSlice(bool nested) {
  const bool core_thread = OnCoreThread();
  if (core_thread) {
    const uint32_t deadline = platform_->TickCount() + SLICE_PHASE_MS;
    do {
      busy_.store(false, std::memory_order_relaxed);
      DruvCallRecord* record;
      {
        std::lock_guard<std::mutex> guard(lock_);
        record = TakeFront();
      }
      if (record) {
        busy_.store(true, std::memory_order_relaxed);
        Dispatch(record);
      }
      if (platform_->DispatchWindowMessage()) busy_.store(true, std::memory_order_relaxed);
    } while (busy_.load(std::memory_order_relaxed) && Before(platform_->TickCount(), deadline));
  }

  const uint32_t deadline = platform_->TickCount() + SLICE_PHASE_MS;
  int32_t wait = WAIT_WITHOUT_INSTANCE_MS;
  int handled_count = 0;
  for (;;) {
    if (!instance_) break;
    bool handled = false;
    wait = implementation_->RunCoreSlice(instance_, &handled);
    if (handled) ++handled_count;
    if (wait != 0) break;
    if (!Before(platform_->TickCount(), deadline)) {
      busy_.store(true, std::memory_order_relaxed);
      break;
    }
  }

  // A phase that stopped at its deadline left work behind: the posts that
  // brought it may have set the resume event long ago, so no sleep.
  const bool sleepy = handled_count == 0 && (wait == -1 || wait > SHORTEST_SLEEP_MS) &&
                      !busy_.load(std::memory_order_relaxed);
  if (sleepy && core_thread && !nested && !quit_.load(std::memory_order_acquire)) {
    platform_->WaitForEventOrInput(resume_event_, wait);
  }
  return wait;
}

int32_t DruvAsyncQueue::HostCallbackHook(void* instance_data, void* window, int32_t code,
                                         DruvHostMessage* message) {
  DruvAsyncQueue& queue = Get();
  if (code == DRUV_HOST_RUN_REQUEST) {
    if (message && message->words[0] == -1) {
      static_cast<void>(queue.RunSlice(true));
    } else {
      queue.Wake();
    }
    return 0;
  }
  DruvHostCallback host = queue.host_callback_;
  return host ? host(instance_data, window, code, message) : 0;
}
