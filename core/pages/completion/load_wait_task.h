// LoadWaitTask: the script thread that holds a page's scripts back while
// its saved element state is restored, so that the "change" handlers the
// restore runs come before any other script. Owned by the script
// scheduler; the page only points at it, and tells it when the page goes
// first. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/doctree/hooks/script_load_queue_host.h"

class PageDocument;

// The thread has finished its work.
inline constexpr uint32_t SCRIPT_TASK_FLAG_FINISHED = 2;

class LoadWaitTask : public ScriptTask {
 public:
  explicit LoadWaitTask(PageDocument* page) noexcept : page_(page) {}
  ~LoadWaitTask() override;

  ScriptTaskQueue* Scheduler() const noexcept override { return scheduler_; }
  bool InterruptsThread(const ScriptTask*) const noexcept override { return false; }
  bool IsBlocked() const noexcept override { return blocked_ != 0; }
  int32_t BlockReason() const noexcept override { return blocked_; }
  void SetTaskFlags(uint32_t flags) noexcept override { flags_ |= flags; }
  uint32_t TaskFlags() const noexcept { return flags_; }

  // One step of the page's restore; the thread ends when the restore need
  // not wait for a handler.
  Status Evaluate();
  // Codes 1 to 3 end the thread: the page forgets it.
  Status Signal(int32_t code);

  void SetScheduler(ScriptTaskQueue* scheduler) noexcept { scheduler_ = scheduler; }
  void SetBlocked(int32_t reason) noexcept { blocked_ = reason; }
  void DetachPage() noexcept { page_ = nullptr; }
  PageDocument* Page() const noexcept { return page_; }
  // True while a restore step runs inside the thread.
  bool IsEvaluating() const noexcept { return evaluating_; }
  // The step must wait for a handler: the thread goes on later.
  void Yield() noexcept { yielded_ = true; }

 private:
  PageDocument* page_;
  ScriptTaskQueue* scheduler_ = nullptr;
  uint32_t flags_ = 0;
  int32_t blocked_ = 0;
  bool evaluating_ = false;
  bool yielded_ = false;
};
