// Window classes, windows and one message queue per thread. Sent messages
// across threads are handed to the owner's queue and answered by it while it
// waits for or peeks at messages; the sender keeps answering its own.
#include "wince/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "platforms/wince/src/internal.h"
#include "wince/kernel.h"

namespace wince {

using namespace internal;

namespace {

// The name keeps the spelling it was registered with; the map key beside it is the lowered form.
struct ClassRecord {
  std::u16string name;
  WNDPROC procedure = nullptr;
};

// The procedure is a copy taken from the class at creation, so it outlives UnregisterClassW and
// can be replaced for one window alone. The thread is the creator, whose queue serves the window
// for its whole life.
struct WindowRecord {
  std::u16string class_name;
  std::u16string title;
  WNDPROC procedure = nullptr;
  DWORD thread = 0;
  std::map<std::u16string, HANDLE> properties;
};

// Lives in the sender's frame in SendMessageW, while the owner's queue holds only a pointer to it.
// The sender must not return before done is set or the pointer is taken out of the queue. The
// flags and the result change only under the kernel lock.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
  bool taken = false;  // the owner is handling it: the sender must wait for its answer
  bool done = false;
};

struct Timer {
  HWND window;
  uintptr_t id;
  UINT period;
  uint64_t due;
  TIMERPROC procedure;
};

// A post that joins the queue once the stand-in clock reaches its due time.
struct DelayedPost {
  uint64_t due;
  // Breaks ties between posts due at the same tick, so they join the queue in the order they were
  // made.
  uint64_t order;
  uintptr_t tag;
  MSG message;
};

// Held by shared pointer: a thread that waits on a queue keeps it alive even after DropThreadQueue
// takes it out of the map. The contents are guarded by the kernel lock.
struct Queue {
  std::deque<MSG, internal::SystemAllocator<MSG>> posted;
  std::vector<DelayedPost> delayed;
  std::deque<SentMessage*> sent;
  std::vector<Timer> timers;
  // A flag rather than a posted message, so WM_QUIT comes out only when no matching post or due
  // timer is left.
  bool quit = false;
  int quit_code = 0;
};

struct WindowState {
  std::map<std::u16string, ClassRecord> classes;  // by lowered name
  std::unordered_map<uintptr_t, WindowRecord> windows;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  // Grows by two for each window and is not handed back, so the handle of a destroyed window does
  // not come to mean a newer one.
  uintptr_t next_window = 0x10000;
  uintptr_t next_timer = 1;
  uint64_t next_delayed = 0;
  HWND foreground = nullptr;
};

WindowState& State() {
  static WindowState state;
  return state;
}

// Under the kernel lock. The queue is made before its slot, so running out
// of memory leaves no empty slot behind.
std::shared_ptr<Queue> QueueFor(DWORD thread) {
  auto found = State().queues.find(thread);
  if (found != State().queues.end()) return found->second;
  auto queue = std::make_shared<Queue>();
  State().queues.emplace(thread, queue);
  return queue;
}

Queue& QueueOf(DWORD thread) { return *QueueFor(thread); }

// Call it under the kernel lock. The pointer holds only until the lock is released, since a window
// procedure may destroy the window; callers copy what they need first.
WindowRecord* FindWindow(HWND window) {
  auto found = State().windows.find(reinterpret_cast<uintptr_t>(window));
  return found == State().windows.end() ? nullptr : &found->second;
}

// The thread whose queue serves the window, the caller's own for none;
// false with the last error set when the window does not exist.
bool ThreadOfWindow(HWND window, DWORD* thread) {
  *thread = CurrentThreadId();
  if (!window) return true;
  WindowRecord* record = FindWindow(window);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *thread = record->thread;
  return true;
}

// The earliest tick at which a timer or delayed post needs attention, or NO_DEADLINE for none. It
// may lie in the past when something is overdue.
uint64_t NextDue(const Queue& queue) {
  uint64_t due = NO_DEADLINE;
  for (const Timer& timer : queue.timers) due = std::min(due, timer.due);
  for (const DelayedPost& post : queue.delayed) due = std::min(due, post.due);
  return due;
}

bool HasInput(const Queue& queue) {
  return !queue.sent.empty() || !queue.posted.empty() || queue.quit || NextDue(queue) <= NowTick();
}

// Answers the messages sent to this thread; takes and gives back the lock.
void AnswerSent(std::unique_lock<std::mutex>& lock, Queue& queue) {
  // The queue is tested afresh each round, because the lock is free while a procedure runs and
  // other threads may add messages then.
  while (!queue.sent.empty()) {
    SentMessage* sent = queue.sent.front();
    queue.sent.pop_front();
    // Set before the lock is released, so the sender cannot withdraw the message while the
    // procedure runs, even if that procedure destroys the window.
    sent->taken = true;
    WindowRecord* record = FindWindow(sent->window);
    // Copied out because the record may be gone once the lock is released. A window destroyed
    // before its message was answered yields 0.
    WNDPROC procedure = record ? record->procedure : nullptr;
    // The procedure may itself send, post or destroy windows, all of which take this lock, so it
    // must run without it.
    lock.unlock();
    LRESULT result =
        procedure ? procedure(sent->window, sent->message, sent->wparam, sent->lparam) : 0;
    lock.lock();
    sent->result = result;
    // After this the message must not be touched once the lock is free: the sender may return and
    // its frame ends.
    sent->done = true;
    WakeAll();
  }
}

// A null window matches messages for any window, and a range of 0 to 0 matches any message.
// Otherwise both ends of the range are included.
bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
  if (window && message.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

// Under the lock: due delayed posts join the posted ones, earliest first.
void ReleaseDuePosts(Queue& queue) {
  if (queue.delayed.empty()) return;
  uint64_t now = NowTick();
  // The sort is not stable, so equal due times need the order number to keep their sequence.
  std::sort(queue.delayed.begin(), queue.delayed.end(),
            [](const DelayedPost& a, const DelayedPost& b) {
              return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
  size_t due = 0;
  while (due < queue.delayed.size() && queue.delayed[due].due <= now) {
    MSG message = queue.delayed[due].message;
    // The message carries the time at which it joined the queue, not the time it was asked for; it
    // was stored with 0.
    message.time = static_cast<DWORD>(now);
    queue.posted.push_back(message);
    ++due;
  }
  queue.delayed.erase(queue.delayed.begin(),
                      queue.delayed.begin() + static_cast<std::ptrdiff_t>(due));
}

// Under the lock: takes (or, without remove, copies) the next message.
bool TakeMessage(Queue& queue, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  // Comes first so that a post already due is found in the scan below and goes ahead of timers.
  ReleaseDuePosts(queue);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    // Messages that do not match stay where they are and keep their order for a later call.
    if (!Matches(*it, window, first, last)) continue;
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  uint64_t now = NowTick();
  for (Timer& timer : queue.timers) {
    // A filter on a window also passes over timers that have no window.
    if (timer.due > now || (window && timer.window != window)) continue;
    // Timer messages are made on demand and never stored in the queue, so a killed timer leaves
    // none behind there.
    MSG message{timer.window,
                WM_TIMER,
                timer.id,
                reinterpret_cast<LPARAM>(timer.procedure),
                static_cast<DWORD>(now),
                {0, 0}};
    if (!Matches(message, window, first, last)) continue;
    *out = message;
    // The next period counts from now, so missed periods merge into one message. A timer of 100 ms
    // due at 1000 but taken at 1350 is next due at 1450. Without remove it stays due and is seen
    // again.
    if (remove) timer.due = now + timer.period;
    return true;
  }
  // The window and range filters do not apply here. Taking the message clears the flag, so one
  // PostQuitMessage ends one loop.
  if (queue.quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, static_cast<DWORD>(now),
               {0, 0}};
    if (remove) queue.quit = false;
    return true;
  }
  return false;
}

// Needs the kernel lock held by the caller. It makes the queue if the thread has none yet, so a
// caller that wants only existing queues must check beforehand.
bool PostTo(DWORD thread, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Queue& queue = QueueOf(thread);
  queue.posted.push_back(
      MSG{window, message, wparam, lparam, static_cast<DWORD>(NowTick()), {0, 0}});
  WakeThread(thread);
  return true;
}

}  // namespace

namespace internal {
// The serving thread is settled now and the delay runs from now. A null window means the calling
// thread's own queue.
bool PostMessageAfter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD delay_ms,
                      uintptr_t tag) {
  return Guarded<bool>(false, [&]() -> bool {
    std::lock_guard<std::mutex> guard(KernelLock());
    DWORD thread;
    if (!ThreadOfWindow(window, &thread)) return false;
    Queue& queue = QueueOf(thread);
    queue.delayed.push_back(DelayedPost{NowTick() + delay_ms, State().next_delayed++, tag,
                                        MSG{window, message, wparam, lparam, 0, {0, 0}}});
    // The owner may be waiting with a later deadline or none; waking it makes it work out NextDue
    // again.
    WakeThread(thread);
    return true;
  });
}

// Reaches only posts that are still waiting. One that ReleaseDuePosts has already moved to the
// posted messages is still delivered.
void CancelDelayedPosts(uintptr_t tag) {
  std::lock_guard<std::mutex> guard(KernelLock());
  for (auto& [thread, queue] : State().queues) {
    auto& delayed = queue->delayed;
    delayed.erase(std::remove_if(delayed.begin(), delayed.end(),
                                 [&](const DelayedPost& d) { return d.tag == tag; }),
                  delayed.end());
  }
}

// Posts and timers go with the queue unless a waiting call still holds it. Windows of the thread
// keep their records, and a later SendMessageW from another thread finds no queue and returns 0.
void DropThreadQueue(DWORD thread) {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto found = State().queues.find(thread);
  if (found == State().queues.end()) return;
  // Senders still waiting on this thread get 0.
  for (SentMessage* sent : found->second->sent) sent->done = true;
  State().queues.erase(found);
  WakeAll();
}
}  // namespace internal

WORD RegisterClassW(const WNDCLASSW* window_class) noexcept {
  if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FaultFires(Fault::CLASS_REGISTER)) return 0;
  return Guarded<WORD>(0, [&]() -> WORD {
    std::lock_guard<std::mutex> guard(KernelLock());
    std::u16string key = Lowered(window_class->lpszClassName);
    // The key is lowered, so names that differ only in case count as the same class.
    if (State().classes.count(key)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
    State().classes[key] = ClassRecord{window_class->lpszClassName, window_class->lpfnWndProc};
    // The count already includes the new class, so the first one gets 0xC001 and a success is
    // never 0.
    return static_cast<WORD>(0xC000 + State().classes.size());
  });
}

// Windows already made from the class go on working, since each holds its own copy of the
// procedure.
BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) noexcept {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(KernelLock());
    std::u16string key = Lowered(class_name ? class_name : u"");
    if (!State().classes.erase(key)) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return FALSE;
    }
    return TRUE;
  });
}

HWND CreateWindowExW(DWORD, LPCWSTR class_name, LPCWSTR title, DWORD, int x, int y, int width,
                     int height, HWND, void*, HINSTANCE, void*) noexcept {
  if (FaultFires(Fault::WINDOW_CREATE)) return nullptr;
  // The lock lasts only for this block. WM_CREATE below goes through SendMessageW, which takes the
  // lock itself.
  HWND window = Guarded<HWND>(nullptr, [&]() -> HWND {
    std::lock_guard<std::mutex> guard(KernelLock());
    auto found = State().classes.find(Lowered(class_name ? class_name : u""));
    if (found == State().classes.end()) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    uintptr_t value = State().next_window;
    State().next_window += 2;
    State().windows[value] = WindowRecord{
        found->second.name, title ? title : u"", found->second.procedure, CurrentThreadId(), {}};
    // Makes sure the creating thread has a queue; without one, SendMessageW from another thread
    // would give up with 0.
    QueueOf(CurrentThreadId());
    return reinterpret_cast<HWND>(value);
  });
  if (window) PlaceWindow(window, x, y, width, height);
  // The window is already registered when its procedure sees WM_CREATE, so the procedure can use
  // the handle. An answer of -1 refuses the window, which then also gets WM_DESTROY.
  if (window && SendMessageW(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

// Works in two locked steps with WM_DESTROY between them. The procedure runs on the calling
// thread, whichever thread owns the window, and still finds the window in place.
BOOL DestroyWindow(HWND window) noexcept {
  WNDPROC procedure;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    WindowRecord* record = FindWindow(window);
    if (!record) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    procedure = record->procedure;
  }
  procedure(window, WM_DESTROY, 0, 0);
  ForgetWindowSurface(window);
  std::lock_guard<std::mutex> guard(KernelLock());
  // Looked up again because the procedure ran without the lock and may have destroyed the window
  // itself; that counts as success.
  WindowRecord* record = FindWindow(window);
  if (!record) return TRUE;
  auto queue = State().queues.find(record->thread);
  if (queue != State().queues.end()) {
    // Posts, timers and delayed posts for the window are dropped. Sent messages are left in the
    // queue: the owner answers them with 0, or their sender takes them back.
    auto& posted = queue->second->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [&](const MSG& m) { return m.hwnd == window; }),
                 posted.end());
    auto& timers = queue->second->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window; }),
                 timers.end());
    auto& delayed = queue->second->delayed;
    delayed.erase(std::remove_if(delayed.begin(), delayed.end(),
                                 [&](const DelayedPost& d) { return d.message.hwnd == window; }),
                  delayed.end());
  }
  State().windows.erase(reinterpret_cast<uintptr_t>(window));
  if (State().foreground == window) State().foreground = nullptr;
  // Lets senders that wait on this window notice that it is gone and withdraw.
  WakeAll();
  return TRUE;
}

BOOL IsWindow(HWND window) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  return FindWindow(window) ? TRUE : FALSE;
}

HWND FindWindowW(LPCWSTR class_name, LPCWSTR title) noexcept {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    std::lock_guard<std::mutex> guard(KernelLock());
    // The map has no order, so when several windows match, which one is returned is not fixed. A
    // null class name or title matches any.
    for (auto& [value, record] : State().windows) {
      if (class_name && !EqualsIgnoringCase(record.class_name, class_name)) continue;
      if (title && record.title != title) continue;
      return reinterpret_cast<HWND>(value);
    }
    return nullptr;
  });
}

HWND GetForegroundWindow() noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  return State().foreground;
}

BOOL SetForegroundWindow(HWND window) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  if (!FindWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  State().foreground = window;
  return TRUE;
}

// Only WM_CLOSE has an effect. A procedure that handles it without calling this keeps its window
// open.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) noexcept {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (FaultFires(Fault::POST_MESSAGE)) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(KernelLock());
    DWORD thread;
    if (!ThreadOfWindow(window, &thread)) return FALSE;
    return PostTo(thread, window, message, wparam, lparam) ? TRUE : FALSE;
  });
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (FaultFires(Fault::POST_MESSAGE)) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(KernelLock());
    // A thread gets a queue at its first use of one, for example through PeekMessageW, GetMessageW
    // or CreateWindowExW. Until then, posts to it are refused rather than kept.
    if (!State().queues.count(thread_id)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return PostTo(thread_id, nullptr, message, wparam, lparam) ? TRUE : FALSE;
  });
}

void PostQuitMessage(int exit_code) noexcept {
  Guarded<int>(0, [&] {
    std::lock_guard<std::mutex> guard(KernelLock());
    Queue& queue = QueueOf(CurrentThreadId());
    // A second call before the quit is taken only replaces the exit code; it does not produce a
    // second WM_QUIT.
    queue.quit = true;
    queue.quit_code = exit_code;
    WakeAll();
    return 0;
  });
}

// A window of the calling thread gets a direct call, ahead of anything in its queue. For another
// thread's window, the message is put in the owner's queue and the caller blocks until it is
// answered.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  return Guarded<LRESULT>(0, [&]() -> LRESULT {
    DWORD self = CurrentThreadId();
    std::unique_lock<std::mutex> lock(KernelLock());
    WindowRecord* record = FindWindow(window);
    if (!record) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (record->thread == self) {
      // Copied before the lock is released, since the record may change or vanish after that.
      WNDPROC procedure = record->procedure;
      lock.unlock();
      return procedure(window, message, wparam, lparam);
    }
    SentMessage sent{window, message, wparam, lparam};
    auto target = State().queues.find(record->thread);
    if (target == State().queues.end()) return 0;
    // Keeps the owner's queue alive for the withdrawal below, even if its thread ends meanwhile.
    std::shared_ptr<Queue> keep = target->second;
    // Everything that may run out of memory comes before the message is handed
    // over: once the owner holds it, this frame must wait for its answer.
    std::shared_ptr<Queue> own_keep = QueueFor(self);
    Queue& own = *own_keep;
    keep->sent.push_back(&sent);
    WakeAll();
    while (!sent.done) {
      // Answering its own messages here prevents a deadlock when two threads send to each other at
      // the same time.
      AnswerSent(lock, own);
      // AnswerSent gives up the lock while procedures run, so the answer may have arrived
      // meanwhile. Waiting without this test could miss the wake-up that announced it.
      if (sent.done) break;
      // If the window has gone and the owner has not begun, nobody needs to answer. The pointer
      // must leave the queue before this frame ends. Once taken is set, the sender has to wait
      // even though the window is gone.
      if (!sent.taken && !FindWindow(window)) {
        auto& pending = keep->sent;
        pending.erase(std::remove(pending.begin(), pending.end(), &sent), pending.end());
        return 0;
      }
      WaitForChange(lock, NO_DEADLINE);
    }
    return sent.result;
  });
}

// Never waits. Sent messages are answered even when no message is returned. WM_QUIT gives TRUE
// here, unlike in GetMessageW, so the caller has to check for it.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) noexcept {
  if (!message) return FALSE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::unique_lock<std::mutex> lock(KernelLock());
    std::shared_ptr<Queue> keep = QueueFor(CurrentThreadId());
    AnswerSent(lock, *keep);
    return TakeMessage(*keep, message, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE
                                                                                       : FALSE;
  });
}

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) noexcept {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // The error value is not zero, so a loop that tests only for zero does not stop on it.
    return -1;
  }
  return Guarded<BOOL>(-1, [&]() -> BOOL {
    std::unique_lock<std::mutex> lock(KernelLock());
    std::shared_ptr<Queue> keep = QueueFor(CurrentThreadId());
    // Each wake-up starts over: sent messages are answered first, then a matching message is
    // looked for. A message that does not match the filter leaves the thread waiting.
    for (;;) {
      AnswerSent(lock, *keep);
      if (TakeMessage(*keep, message, window, first, last, true))
        return message->message == WM_QUIT ? 0 : 1;
      // The deadline is worked out anew each round, because timers and delayed posts may have
      // changed while the lock was free.
      WaitForChangeOf(lock, NextDue(*keep), nullptr, 0, true);
    }
  });
}

LRESULT DispatchMessageW(const MSG* message) noexcept {
  if (!message) return 0;
  // TakeMessage puts the timer's procedure in lParam. If there is one it gets the tick directly,
  // and the window procedure does not see the message.
  if (message->message == WM_TIMER && message->lParam) {
    auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  WNDPROC procedure = nullptr;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    // Posts to a thread have a null window, which is never found, so they fall through to 0 here;
    // the message loop must handle them itself.
    if (WindowRecord* record = FindWindow(message->hwnd)) procedure = record->procedure;
  }
  return procedure ? procedure(message->hwnd, message->message, message->wParam, message->lParam)
                   : 0;
}

BOOL TranslateMessage(const MSG*) noexcept { return FALSE; }

uintptr_t SetTimer(HWND window, uintptr_t id, UINT milliseconds, TIMERPROC procedure) noexcept {
  return Guarded<uintptr_t>(0, [&]() -> uintptr_t {
    std::lock_guard<std::mutex> guard(KernelLock());
    DWORD thread;
    if (!ThreadOfWindow(window, &thread)) return 0;
    // Without a window the given id is ignored and a new one assigned, so the caller needs the
    // returned value for KillTimer. Each such call therefore adds a timer.
    if (!window) id = State().next_timer++;
    Queue& queue = QueueOf(thread);
    uint64_t due = NowTick() + milliseconds;
    for (Timer& timer : queue.timers) {
      if (timer.window == window && timer.id == id) {
        // The same window and id restart the existing timer with the new period and procedure,
        // instead of adding a second one.
        timer = Timer{window, id, milliseconds, due, procedure};
        WakeAll();
        return id;
      }
    }
    queue.timers.push_back(Timer{window, id, milliseconds, due, procedure});
    WakeAll();
    return id;
  });
}

BOOL KillTimer(HWND window, uintptr_t id) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  // Looks through the queues of all threads, so a timer can be stopped from a thread other than
  // the one it serves.
  for (auto& [thread, queue] : State().queues) {
    auto& timers = queue->timers;
    auto found = std::find_if(timers.begin(), timers.end(),
                              [&](const Timer& t) { return t.window == window && t.id == id; });
    if (found != timers.end()) {
      timers.erase(found);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all,
                                DWORD milliseconds, DWORD) noexcept {
  // The shared pointer stays in this frame for the whole wait, because the watch below holds only
  // a raw pointer to the queue.
  std::shared_ptr<Queue> queue = Guarded<std::shared_ptr<Queue>>(nullptr, [&] {
    std::lock_guard<std::mutex> guard(KernelLock());
    return QueueFor(CurrentThreadId());
  });
  if (!queue) return WAIT_FAILED;
  // The watch reports sent and posted messages, a quit and due timers alike; the wake mask is not
  // consulted. The second function tells the wait when the next timer or delayed post falls due.
  InputWatch watch{[](void* context) { return HasInput(*static_cast<Queue*>(context)); },
                   [](void* context) { return NextDue(*static_cast<Queue*>(context)); },
                   queue.get()};
  return WaitForObjects(count, objects, wait_all != FALSE, milliseconds, &watch);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* objects, DWORD milliseconds,
                                  DWORD wake_mask, DWORD flags) noexcept {
  return MsgWaitForMultipleObjects(count, objects, (flags & MWMO_WAITALL) ? TRUE : FALSE,
                                   milliseconds, wake_mask);
}

BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) noexcept {
  // Null data is refused because GetPropW returns null to mean that there is no such property.
  if (name == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(KernelLock());
    WindowRecord* record = FindWindow(window);
    if (!record) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Names are compared exactly, case included, and an existing value is replaced. The handle is
    // only stored; the record does not close it.
    record->properties[name] = data;
    return TRUE;
  });
}

namespace {
// Serves both GetPropW and RemovePropW. A missing window, a missing name and a null name all give
// null, without an error being set here.
HANDLE TakeProperty(HWND window, LPCWSTR name, bool remove) {
  if (name == nullptr) return nullptr;
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    std::lock_guard<std::mutex> guard(KernelLock());
    WindowRecord* record = FindWindow(window);
    if (!record) return nullptr;
    auto found = record->properties.find(name);
    if (found == record->properties.end()) return nullptr;
    HANDLE data = found->second;
    if (remove) record->properties.erase(found);
    return data;
  });
}
}  // namespace

HANDLE GetPropW(HWND window, LPCWSTR name) noexcept { return TakeProperty(window, name, false); }
HANDLE RemovePropW(HWND window, LPCWSTR name) noexcept { return TakeProperty(window, name, true); }

intptr_t SetWindowLongPtrW(HWND window, int index, intptr_t value) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  WindowRecord* record = FindWindow(window);
  if (!record || index != GWL_WNDPROC || value == 0) {
    // A missing window is reported ahead of a bad index or value.
    SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WNDPROC previous = record->procedure;
  // Procedures are read from the record for each message, so the new one takes over from the next
  // message on, while a call in progress finishes in the old one.
  record->procedure = reinterpret_cast<WNDPROC>(value);
  // The caller keeps this to pass messages on through CallWindowProcW, or to put the old procedure
  // back later.
  return reinterpret_cast<intptr_t>(previous);
}

intptr_t GetWindowLongPtrW(HWND window, int index) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  WindowRecord* record = FindWindow(window);
  if (!record || index != GWL_WNDPROC) {
    SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return reinterpret_cast<intptr_t>(record->procedure);
}

// Calls straight through on the current thread, without the lock and without checking that the
// window exists; a null procedure gives 0.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) noexcept {
  return procedure ? procedure(window, message, wparam, lparam) : 0;
}

}  // namespace wince
