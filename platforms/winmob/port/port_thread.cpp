#include "core/port/port_thread.h"

#include <wince/kernel.h>

#include "core/base/status/raise.h"

PortThread::~PortThread() { CloseThreadHandle(); }

void PortThread::CloseThreadHandle() {
  if (!handle_) return;
  if (registry_) registry_->Remove(&registration_);
  wince::CloseHandle(handle_);
  handle_ = nullptr;
}

uint32_t PortThread::ThreadProcedure(void* argument) noexcept {
  auto* thread = static_cast<PortThread*>(argument);
  // A thread the registry has no room for still runs; it is only left out
  // when the others are held.
  if (thread->registry_) thread->registry_->Add(&thread->registration_).Ignore();
  uint32_t code = 0;
  Status status = RecoveryFrame::Run([&] { code = thread->Run(); });
  if (status.IsError()) code = static_cast<uint32_t>(status.Value());
  thread->OnFinished();
  // A self-deleting thread owns itself: nobody else may delete it.
  if (thread->self_delete_) delete thread;
  return code;
}

Status PortThread::Start(ThreadRegistry* registry, bool suspended, bool use_stack_size, uint32_t stack_size) {
  CloseThreadHandle();
  registry_ = registry;
  // Always created held, so the handle is stored before a self-deleting
  // thread can end and free this object.
  wince::DWORD flags = wince::CREATE_SUSPENDED | (use_stack_size ? wince::STACK_SIZE_PARAM_IS_A_RESERVATION : 0);
  void* handle = wince::CreateThread(nullptr, use_stack_size ? stack_size : 0,
                                     &ThreadProcedure, this,
                                     flags, nullptr);
  if (!handle) return STATUS_ERROR;
  handle_ = handle;
  if (!suspended) wince::ResumeThread(handle);  // this may be gone from here on
  return STATUS_OK;
}

int32_t PortThread::Resume() {
  if (!handle_) return -1;
  wince::DWORD previous = wince::ResumeThread(handle_);
  return previous == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(previous);
}

int32_t PortThread::Suspend() {
  if (!handle_) return -1;
  wince::DWORD previous = wince::SuspendThread(handle_);
  return previous == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(previous);
}

int32_t PortThread::SetPriority(int priority) {
  if (!handle_) return 0;
  return wince::SetThreadPriority(handle_, priority);
}
