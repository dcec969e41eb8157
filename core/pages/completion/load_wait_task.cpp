/*
 * Runs a page's restore as a script thread: Evaluate takes one step and marks the thread finished
 * unless Yield was called during it, while Signal and the destructor cut the link with the page.
 */
#include "core/pages/completion/load_wait_task.h"

#include "core/pages/document/page_document.h"

LoadWaitTask::~LoadWaitTask() {
  if (page_ && page_->GetLoadWaitTask() == this) page_->ForgetLoadWaitTask();
}

Status LoadWaitTask::Evaluate() {
  if (!page_) {
    SetTaskFlags(SCRIPT_TASK_FLAG_FINISHED);
    return STATUS_OK;
  }
  evaluating_ = true;
  yielded_ = false;
  Status status = page_->RestoreStep(false);
  evaluating_ = false;
  if (!yielded_) SetTaskFlags(SCRIPT_TASK_FLAG_FINISHED);
  return status;
}

Status LoadWaitTask::Signal(int32_t code) {
  if (code >= SCRIPT_THREAD_COMPLETED && code <= SCRIPT_THREAD_FAILED && page_) {
    if (page_->GetLoadWaitTask() == this) page_->ForgetLoadWaitTask();
    page_ = nullptr;
  }
  // The listeners learn how the thread ended.
  Status answer = STATUS_OK;
  // Unlinking first makes the loop advance; a failing listener does not keep the others from being
  // told.
  while (ListItem* item = Listeners()->First()) {
    item->Unlink();
    Status status = static_cast<ScriptTaskListener*>(item)->Signal(code);
    if (status.IsError() && answer.IsOk()) answer = status;
  }
  return answer;
}
