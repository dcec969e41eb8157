// PortMainThread over the hidden window "NBMAINTHREAD". Window messages are
// reachable by anything that can post to the window, so a code reaches the
// router only when allowed, and a code whose parameters are pointers only
// when it came through PostCoreMessage, whose parameters wait in a record
// that no one else can forge.
#include <atomic>
#include <new>

#include <wince/kernel.h>
#include <wince/window.h>

#include "core/base/module/core.h"
#include "core/base/memory/core_alloc.h"
#include "core/port/port_main_thread.h"
#include "platforms/winmob/port/lock_guard.h"

using namespace wince;

namespace {

constexpr const uni_char* CLASS_NAME = u"NBMAINTHREAD";
// Core code n travels as window message 1024 + n, so code 5 is message 1029. Lower numbers are
// left to DefWindowProcW.
constexpr UINT FIRST_CORE_MESSAGE = 1024;
// lParam of a message whose parameters wait in a record; wParam is its serial.
constexpr LPARAM RECORD_MARK = 0x4E424D54;

// The parameters of one posted message. The pending list owns the record from PostCoreMessage
// until TakeRecord unlinks it.
struct PendingMessage {
  uintptr_t serial;
  MessageId code;
  MessageParam first;
  MessageParam second;
  PendingMessage* next;
};

struct AllowedCode {
  MessageId code;
  bool carries_pointers;
};

class WinMainThread;
// The window procedure is a static function, so it finds its object through this pointer.
WinMainThread* g_main_thread = nullptr;

class WinMainThread : public PortMainThread {
 public:
  WinMainThread() { InitializeCriticalSection(&pending_lock_); }

  ~WinMainThread() override {
    // window_ is emptied before the window goes, so new posts are refused and the messages sent
    // during DestroyWindow fall through to DefWindowProcW. The class can be unregistered only
    // after its window is gone.
    if (HWND window = window_.exchange(nullptr)) {
      DestroyWindow(window);
      UnregisterClassW(CLASS_NAME, nullptr);
    }
    if (g_main_thread == this) g_main_thread = nullptr;
    // Records still here belong to messages that were posted but not delivered.
    while (pending_) {
      PendingMessage* next = pending_->next;
      CoreFree(pending_);
      pending_ = next;
    }
    CoreFree(allowed_);
    DeleteCriticalSection(&pending_lock_);
  }

  void* Alloc(size_t size) override { return CoreAlloc(size); }
  void Free(void* block) override { CoreFree(block); }

  Status PostCoreMessage(MessageId code, MessageParam first, MessageParam second) override {
    HWND window = window_;
    // A negative code would land below FIRST_CORE_MESSAGE, among the system's own messages.
    if (!window || code < 0) return STATUS_ERROR;
    auto* record = static_cast<PendingMessage*>(CoreAlloc(sizeof(PendingMessage)));
    if (!record) return STATUS_ERROR;
    uintptr_t serial = static_cast<uintptr_t>(InterlockedIncrement(&next_serial_));
    *record = PendingMessage{serial, code, first, second, nullptr};
    {
      // The record is linked before the message is posted, because the window's thread may handle
      // the message before PostMessageW returns. New records go to the front; the order of
      // delivery comes from the message queue, not from this list.
      LockGuard guard(&pending_lock_);
      record->next = pending_;
      pending_ = record;
    }
    if (PostMessageW(window, FIRST_CORE_MESSAGE + static_cast<UINT>(code), serial, RECORD_MARK)) return STATUS_OK;
    // No message will come to collect the record, so it is taken back here. It is searched for by
    // serial, since other threads may have put theirs in front meanwhile.
    CoreFree(TakeRecord(serial, code));
    return STATUS_ERROR;
  }

  Status CreateWindow() override {
    if (window_) return STATUS_OK;
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &MainThreadWindowProc;
    window_class.lpszClassName = CLASS_NAME;
    if (!RegisterClassW(&window_class)) return STATUS_NO_MEMORY;
    // window_ is still null while CreateWindowExW runs, so the messages sent during creation go to
    // DefWindowProcW and not to Deliver.
    g_main_thread = this;
    HWND window = CreateWindowExW(0, CLASS_NAME, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    window_ = window;
    if (!window) {
      // Undoing the registration lets a later call register the class again.
      UnregisterClassW(CLASS_NAME, nullptr);
      g_main_thread = nullptr;
      return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
  }

  Status AllowCode(MessageId code, bool carries_pointers) override {
    // A code has one entry at most; allowing it again replaces its pointer flag. The table has no
    // lock, and Deliver reads it on the window's thread.
    for (int i = 0; i < allowed_count_; ++i) {
      if (allowed_[i].code == code) {
        allowed_[i].carries_pointers = carries_pointers;
        return STATUS_OK;
      }
    }
    // The result goes to a separate pointer first, so a failed reallocation leaves the old table
    // in use.
    auto* grown = static_cast<AllowedCode*>(CoreRealloc(allowed_, sizeof(AllowedCode) * (allowed_count_ + 1)));
    if (!grown) return STATUS_NO_MEMORY;
    allowed_ = grown;
    allowed_[allowed_count_++] = AllowedCode{code, carries_pointers};
    return STATUS_OK;
  }

  static LRESULT MainThreadWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    WinMainThread* self = g_main_thread;
    if (!self || window != self->window_ || message < FIRST_CORE_MESSAGE) {
      return DefWindowProcW(window, message, wparam, lparam);
    }
    self->Deliver(static_cast<MessageId>(message - FIRST_CORE_MESSAGE), wparam, lparam);
    return 0;
  }

 private:
  PendingMessage* TakeRecord(uintptr_t serial, MessageId code) {
    LockGuard guard(&pending_lock_);
    // Walking the links rather than the records lets the first one be unlinked like any other.
    // Serial and code must both match; otherwise the record stays for its own message. The caller
    // owns and frees what is returned.
    for (PendingMessage** link = &pending_; *link; link = &(*link)->next) {
      if ((*link)->serial != serial || (*link)->code != code) continue;
      PendingMessage* record = *link;
      *link = record->next;
      return record;
    }
    return nullptr;
  }

  const AllowedCode* FindAllowed(MessageId code) const {
    for (int i = 0; i < allowed_count_; ++i) {
      if (allowed_[i].code == code) return &allowed_[i];
    }
    return nullptr;
  }

  void Deliver(MessageId code, WPARAM wparam, LPARAM lparam) {
    MessageParam first = static_cast<MessageParam>(wparam);
    MessageParam second = lparam;
    bool from_this_process = false;
    if (lparam == RECORD_MARK) {
      // A copy of a posted message whose record is gone carries only our
      // serial and mark, no parameters of its own.
      PendingMessage* record = TakeRecord(wparam, code);
      if (!record) return;
      first = record->first;
      second = record->second;
      from_this_process = true;
      // The record is freed before the code is checked, so a refused code leaves nothing behind in
      // the list.
      CoreFree(record);
    }
    const AllowedCode* allowed = FindAllowed(code);
    // A message posted straight to the window still passes if its code is allowed and carries no
    // pointers; its wParam and lParam are then the parameters themselves. Refused messages are
    // dropped silently, and the window procedure answers 0 either way.
    if (!allowed || (allowed->carries_pointers && !from_this_process)) return;
    if (!Core::Exists()) return;
    if (MessageRouter* router = g_core.MainRouter()) router->Post(code, first, second, 0);
  }

  // Read by posting threads while the core thread sets it.
  std::atomic<HWND> window_{nullptr};
  // Guards pending_, which posting threads and the window's thread both change.
  CRITICAL_SECTION pending_lock_;
  PendingMessage* pending_ = nullptr;
  LONG next_serial_ = 0;
  AllowedCode* allowed_ = nullptr;
  int allowed_count_ = 0;
};

}  // namespace

Status PortMainThread::Create(Own<PortMainThread>* out) {
  *out = MakeOwn<WinMainThread>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}
