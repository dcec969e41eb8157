#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "wince/kernel.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"
#include "wince/window.h"

namespace wince {
namespace {

using KernelTest = DeviceFixture;

// Atomic because device threads raise it while the test thread reads it. It outlives a single
// test, so an exact count holds only after a reset.
std::atomic<int> g_runs{0};

// Hands its parameter back as the exit code: a 7 passed in as a pointer comes out of
// GetExitCodeThread as 7.
DWORD CountRun(void* parameter) {
  ++g_runs;
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST_F(KernelTest, ThreadStartsSuspendedAndRunsAfterResume) {
  g_runs = 0;
  HANDLE thread = CreateThread(nullptr, 16 * 1024, &CountRun, reinterpret_cast<void*>(uintptr_t{7}),
                               CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(StandIn::ThreadStackRequest(thread), 16u * 1024);
  // The wait is bounded but not zero, so a thread that wrongly started has 50 ms to end and show
  // itself.
  EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
  EXPECT_EQ(g_runs, 0);
  // Suspend and resume both answer the count from before the call. Created at 1, the suspend
  // answers 1 and leaves 2, the first resume answers 2 and leaves 1, and the second answers 1 and
  // leaves 0, where the thread starts.
  EXPECT_EQ(SuspendThread(thread), 1u);  // still held: the count rises
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(g_runs, 1);
  // An ended thread cannot be suspended, and 0xFFFFFFFF is the failure answer. The handle itself
  // stays valid until it is closed, which is why this check comes before the close.
  EXPECT_EQ(SuspendThread(thread), 0xFFFFFFFFu);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(CloseHandle(thread));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(KernelTest, ThreadCreationFaultAnswersNull) {
  StandIn::InjectFault(Fault::THREAD_CREATE, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateThread(nullptr, 0, &CountRun, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(KernelTest, ThreadCreationOutOfMemoryAnswersNullAndLeaksNothing) {
  // The body has to accept both outcomes: a null handle with the out-of-memory error, or a thread
  // that really runs to its end. A handle to a thread that cannot start would hang in the endless
  // wait.
  uint64_t failures = SweepAllocationFailures([] {
    HANDLE thread = CreateThread(nullptr, 0, &CountRun, nullptr, 0, nullptr);
    if (!thread) {
      EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
      return;
    }
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
  });
  // More than one failure means the sweep got past the first allocation, so cleaning up after a
  // partly finished creation was tried too.
  EXPECT_GT(failures, 1u);
}

// What a device thread saw of itself at its start.
struct FirstLook {
  // Optional gate: when null the thread ends without waiting.
  HANDLE go = nullptr;
  // The defaults differ from the values a fresh thread should show (1 against 0 here, -1 against 0
  // for host_nice), so a field that was not written fails its check.
  DWORD last_error = 1;
  DWORD id = 0;
  int priority = -1;
  int host_nice = -1;
  pid_t host_id = 0;
};

// Reads first and dirties last: the 77 it leaves behind would appear as last_error in the next
// device thread on the same host thread if that state were carried over. The last error is read
// before the other calls, which might change it.
DWORD LookThenDirty(void* parameter) {
  auto* look = static_cast<FirstLook*>(parameter);
  look->last_error = GetLastError();
  look->id = GetCurrentThreadId();
  look->priority = GetThreadPriority(GetCurrentThread());
  // On Linux, PRIO_PROCESS with a thread id gives the nice value of that one thread, not of the
  // whole process.
  look->host_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  look->host_id = gettid();
  if (look->go) WaitForSingleObject(look->go, INFINITE);
  SetLastError(77);
  return 0;
}

// Parked host threads, counted from another thread, come only after the
// device thread's end is seen: wait for the count, giving up only after a
// bound no loaded machine reaches (a count of yields ran out under load).
bool AwaitIdleHosts(int count) {
  // A steady clock keeps the bound independent of changes to the wall clock.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (StandIn::IdleHostThreads() < count && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Asks again, because the loop may have ended through the time bound and not through the count.
  return StandIn::IdleHostThreads() >= count;
}

TEST_F(KernelTest, AThreadOnAParkedHostThreadStartsAfresh) {
  FirstLook first;
  DWORD first_id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &LookThenDirty, &first, 0, &first_id);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  ASSERT_TRUE(AwaitIdleHosts(1));
  EXPECT_EQ(first.id, first_id);

  // The next thread takes a parked host thread (the count falls while it
  // runs) and none of the last one's state.
  const int idle = StandIn::IdleHostThreads();
  FirstLook second;
  // The gate keeps the second thread on its host thread while the count is taken. Without it the
  // thread could end and park again first, and the count would look unchanged.
  second.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD second_id = 0;
  thread = CreateThread(nullptr, 0, &LookThenDirty, &second, 0, &second_id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(StandIn::IdleHostThreads(), idle - 1);
  SetEvent(second.go);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(second.go);
  EXPECT_EQ(second.id, second_id);
  // The id belongs to the device thread, so it is new even when the host thread below it is
  // reused.
  EXPECT_NE(second_id, first_id);
  EXPECT_EQ(second.last_error, 0u);
  EXPECT_EQ(second.priority, THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(second.host_nice, 0);

  // A thread whose priority was lowered ends with its host thread: the host
  // may not let its priority be raised again.
  ASSERT_TRUE(AwaitIdleHosts(idle));
  FirstLook lowered;
  lowered.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Created suspended so that the priority is already lowered when the thread records what it
  // sees.
  thread = CreateThread(nullptr, 0, &LookThenDirty, &lowered, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_IDLE));
  ResumeThread(thread);
  SetEvent(lowered.go);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(lowered.go);
  EXPECT_EQ(lowered.priority, THREAD_PRIORITY_IDLE);
  // The device priority reaches the host as a nice value above 0, which Linux takes as a lower
  // priority.
  EXPECT_GT(lowered.host_nice, 0);
  // Every host thread that waits (at most eight) runs the next ones at the
  // normal priority.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Nine is one more than the number that can be parked, and one gate holds all nine at once, so
  // each needs its own host thread. Had the lowered one been parked, a probe would have landed on
  // it and shown a nice value above 0.
  FirstLook probes[9];
  HANDLE probe_threads[9];
  for (int i = 0; i < 9; ++i) {
    probes[i].go = go;
    probe_threads[i] = CreateThread(nullptr, 0, &LookThenDirty, &probes[i], 0, nullptr);
    ASSERT_NE(probe_threads[i], nullptr);
  }
  // The gate is a manual-reset event, so this one set lets all nine through.
  SetEvent(go);
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(WaitForSingleObject(probe_threads[i], INFINITE), WAIT_OBJECT_0);
    CloseHandle(probe_threads[i]);
    EXPECT_EQ(probes[i].host_nice, 0) << i;
    EXPECT_EQ(probes[i].last_error, 0u) << i;
  }
  CloseHandle(go);
}

TEST_F(KernelTest, EventsResetAutomaticallyOrByHand) {
  HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  // A successful wait takes an automatic event, so the second wait times out. The manual one
  // satisfies any number of waits until it is reset.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  HANDLE both[2] = {automatic, manual};
  SetEvent(automatic);
  // A wait for both must take nothing while one is still missing. If this time-out used up the
  // automatic event, the wait after SetEvent(manual) would time out as well.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  CloseHandle(automatic);
  CloseHandle(manual);
}

TEST_F(KernelTest, NamedObjectsAreShared) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"_TEST_EVENT_");
  // Creation under a name gives a valid handle whether or not the object existed, so the last
  // error is the only way to tell. It must therefore be cleared to ERROR_SUCCESS for a new object.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, u"_TEST_EVENT_");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // Events and mutexes share one set of names, so a name held by an event cannot be given to a
  // mutex.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"_TEST_EVENT_"), nullptr);  // another kind
  HANDLE mutex = CreateMutexW(nullptr, TRUE, u"_TEST_MUTEX_");
  HANDLE again = CreateMutexW(nullptr, FALSE, u"_TEST_MUTEX_");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Both handles name one mutex, created as owned by this thread. Releasing through the second
  // handle gives up the ownership taken through the first, so the next release finds nothing to
  // give up.
  EXPECT_TRUE(ReleaseMutex(again));
  EXPECT_FALSE(ReleaseMutex(mutex));  // released already
  for (HANDLE h : {first, second, mutex, again}) CloseHandle(h);
}

TEST_F(KernelTest, EventCreationFault) {
  // With these arguments the first creation goes through and the second one fails.
  StandIn::InjectFault(Fault::EVENT_CREATE, ERROR_NOT_ENOUGH_MEMORY, 1, 1);
  HANDLE ok = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, nullptr), nullptr);
  CloseHandle(ok);
}

CRITICAL_SECTION g_section;
// Has to run on another thread to mean anything, since the owner of the section would be let in
// again.
DWORD TryTheSection(void*) { return TryEnterCriticalSection(&g_section) ? 1 : 0; }

TEST_F(KernelTest, CriticalSectionIsRecursiveAndTriable) {
  InitializeCriticalSection(&g_section);
  EnterCriticalSection(&g_section);
  // The owner may enter again, but each entry needs its own leave: two entries here, two leaves
  // below.
  EXPECT_TRUE(TryEnterCriticalSection(&g_section));
  HANDLE thread = CreateThread(nullptr, 0, &TryTheSection, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  // 9 is neither of the thread's answers, so an exit code that was not filled in cannot pass for
  // the expected 0.
  DWORD code = 9;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(thread);
  LeaveCriticalSection(&g_section);
  LeaveCriticalSection(&g_section);
  DeleteCriticalSection(&g_section);
}

TEST_F(KernelTest, InterlockedOperations) {
  LONG value = 5;
  // Increment and decrement answer the new value, while the two exchanges answer the old one.
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  // The arguments are the target, the new value and the value compared with. 8 does not match 9,
  // so nothing is stored; the next call matches and stores 1. Both answer 9, so only the final
  // check of value tells them apart.
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
  EXPECT_EQ(value, 1);
}

HANDLE g_events[2];
DWORD SetSecondEvent(void*) {
  SetEvent(g_events[1]);
  return 0;
}
DWORD g_target_thread = 0;
// Posts to a thread and not to a window, so g_target_thread must be set before this thread is
// created.
DWORD PostToTarget(void*) { return PostThreadMessageW(g_target_thread, WM_USER + 1, 0, 0) ? 0 : 1; }

TEST_F(KernelTest, WaitOnTwoEventsAndMessagesWakesOnTheFirst) {
  g_events[0] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_events[1] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
  EXPECT_EQ(MsgWaitForMultipleObjects(2, g_events, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

  HANDLE setter = CreateThread(nullptr, 0, &SetSecondEvent, nullptr, 0, nullptr);
  // The answer is the index of the event that was set, here 1. The wait also resets that automatic
  // event, so the later wait can end only through the posted message.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, g_events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  WaitForSingleObject(setter, INFINITE);
  CloseHandle(setter);

  g_target_thread = GetCurrentThreadId();
  HANDLE poster = CreateThread(nullptr, 0, &PostToTarget, nullptr, 0, nullptr);
  // A message is reported as the index just past the handles: two handles, so WAIT_OBJECT_0 + 2.
  // The message stays in the queue and is fetched separately.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, g_events, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 2);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 1);
  WaitForSingleObject(poster, INFINITE);
  CloseHandle(poster);
  CloseHandle(g_events[0]);
  CloseHandle(g_events[1]);
}

TEST_F(KernelTest, ManualClockDrivesTimedWaitsAndWrapsTheTickCount) {
  // The start is 256 ms short of the 32-bit wrap. Advancing by 0x200 (512) gives 0x100000100, and
  // the tick count keeps the low 32 bits, 0x100.
  StandIn::UseManualClock(0xFFFFFF00ull, 1600000000000);
  EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  StandIn::AdvanceClock(0x200);
  EXPECT_EQ(GetTickCount(), 0x100u);
  CloseHandle(event);
}

int g_timer_calls = 0;
void CountTimer(HWND, UINT, uintptr_t, DWORD) { ++g_timer_calls; }

TEST_F(KernelTest, TimerFiresOnTheManualClockAcrossTheWrap) {
  // The start is 4096 ms before the wrap, so a 5000 ms timer comes due at tick 904 after it.
  // Comparing the wrapped counts directly would make it look due at once.
  StandIn::UseManualClock(0xFFFFF000ull, 0);
  g_timer_calls = 0;
  // Without a window the system picks the id, so the returned value is the one KillTimer needs.
  uintptr_t id = SetTimer(nullptr, 0, 5000, &CountTimer);
  ASSERT_NE(id, 0u);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  StandIn::AdvanceClock(4999);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  StandIn::AdvanceClock(1);
  // GetMessageW blocks until there is something to fetch, and the manual clock moves only when
  // advanced, so this call must follow the step that makes the timer due.
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.message, WM_TIMER);
  // The callback runs on dispatch; fetching the message alone does not raise the count.
  DispatchMessageW(&message);
  EXPECT_EQ(g_timer_calls, 1);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));  // re-armed for 5000 more
  StandIn::AdvanceClock(5000);
  // With no handles the index for messages is 0, so a due timer answers WAIT_OBJECT_0.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_TRUE(KillTimer(nullptr, id));
  // The second firing was due but not yet fetched, and killing the timer must take that one away
  // too.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

// The yield gives the waiter a chance to be waiting first. The test holds in either order, because
// the event stays set until a wait takes it.
DWORD SignalAfterYield(void* event) {
  Sleep(0);
  SetEvent(event);
  return 0;
}

TEST_F(KernelTest, FixedClockEndsEachTimedWaitAtOnceByMovingToItsEnd) {
  constexpr int64_t WALL = 1700000000000;
  StandIn::UseFixedClock(1000, WALL);
  SYSTEMTIME wall{};
  // Wall time in milliseconds since 1970, read through the device's own calls. A FILETIME counts
  // 100 ns steps since 1601, so dividing by 10000 gives milliseconds and the constant removes the
  // years from 1601 to 1970.
  auto wall_ms = [&] {
    GetSystemTime(&wall);
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&wall, &file));
    return static_cast<int64_t>(((uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime) / 10000) -
           11644473600000LL;
  };
  Sleep(250);
  EXPECT_EQ(GetTickCount(), 1250u);
  EXPECT_EQ(wall_ms(), WALL + 250);

  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Nobody sets the event, so the clock jumps to the end of the wait: 1250 + 5000 = 6250.
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_TIMEOUT);
  EXPECT_EQ(GetTickCount(), 6250u);
  // A wait that is answered at once takes no time.
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount(), 6250u);

  // Timers come due in order of their times, each at its own tick.
  g_timer_calls = 0;
  // From tick 6250 this one is due at 6950 and the next at 6550. The early one is re-armed for
  // 6850, and killing it after that leaves 6950 as the next time. The later timer is made first,
  // so order of creation cannot pass for order of time.
  uintptr_t late = SetTimer(nullptr, 0, 700, &CountTimer);
  uintptr_t early = SetTimer(nullptr, 0, 300, &CountTimer);
  MSG message;
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
  // A timer message carries the id of its timer in wParam.
  EXPECT_EQ(message.wParam, early);
  EXPECT_EQ(GetTickCount(), 6550u);
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);  // re-armed, due before the later one
  EXPECT_EQ(message.wParam, early);
  EXPECT_EQ(GetTickCount(), 6850u);
  EXPECT_TRUE(KillTimer(nullptr, early));
  ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
  EXPECT_EQ(message.wParam, late);
  EXPECT_EQ(GetTickCount(), 6950u);
  EXPECT_TRUE(KillTimer(nullptr, late));

  // A wait without a time-out still waits for its object.
  HANDLE signaller = CreateThread(nullptr, 0, &SignalAfterYield, event, 0, nullptr);
  // An endless wait has no end to move the clock to, so it really waits for the other thread and
  // the tick count stays at 6950.
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(GetTickCount(), 6950u);
  WaitForSingleObject(signaller, INFINITE);
  CloseHandle(signaller);

  // Leaving the mode: the manual clock holds a timed wait again.
  StandIn::UseManualClock(0, WALL);
  // WAIT_FAILED serves as the mark for no answer yet, as the wait itself should end in a time-out.
  std::atomic<DWORD> answer{WAIT_FAILED};
  std::thread waiter([&] { answer = WaitForSingleObject(event, 100); });
  // Real time passes here but the manual clock stands still, so the 100 ms wait must not have
  // ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(answer.load(), WAIT_FAILED);
  EXPECT_EQ(GetTickCount(), 0u);
  StandIn::AdvanceClock(100);
  waiter.join();
  EXPECT_EQ(answer.load(), WAIT_TIMEOUT);
  CloseHandle(event);
}

// Doubling wparam shows that the parameter reached the procedure and that its result came back: 4
// gives 8, and 21 from the other thread gives 42.
LRESULT EchoProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER) return static_cast<LRESULT>(wparam * 2);
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND g_window = nullptr;
DWORD SendFromOtherThread(void*) { return static_cast<DWORD>(SendMessageW(g_window, WM_USER, 21, 0)); }

TEST_F(KernelTest, WindowsGetPostedAndSentMessages) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &EchoProc;
  window_class.lpszClassName = u"TestEcho";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  EXPECT_EQ(RegisterClassW(&window_class), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  // Class names match without regard to case, both here and in FindWindowW.
  g_window = CreateWindowExW(0, u"testecho", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(g_window, nullptr);
  EXPECT_EQ(FindWindowW(u"TESTECHO", nullptr), g_window);
  EXPECT_EQ(SendMessageW(g_window, WM_USER, 4, 0), 8);

  // The sender blocks until this thread, which owns the window, handles the message. An endless
  // wait on the sender would therefore stop both threads, so the loop alternates a zero wait with
  // a look at the queue.
  HANDLE sender = CreateThread(nullptr, 0, &SendFromOtherThread, nullptr, 0, nullptr);
  // The sent message is answered while this thread looks at its messages.
  MSG message;
  while (WaitForSingleObject(sender, 0) == WAIT_TIMEOUT) PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
  DWORD code = 0;
  GetExitCodeThread(sender, &code);
  EXPECT_EQ(code, 42u);
  CloseHandle(sender);

  EXPECT_TRUE(PostMessageW(g_window, WM_USER + 5, 1, 2));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, g_window);
  EXPECT_EQ(message.message, WM_USER + 5);
  // This post fails on a window that still exists; the one after DestroyWindow fails because the
  // window is gone.
  StandIn::InjectFault(Fault::POST_MESSAGE, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(PostMessageW(g_window, WM_USER, 0, 0));
  EXPECT_TRUE(DestroyWindow(g_window));
  EXPECT_FALSE(IsWindow(g_window));
  EXPECT_FALSE(PostMessageW(g_window, WM_USER, 0, 0));
  EXPECT_TRUE(UnregisterClassW(u"TestEcho", nullptr));
}

// Set once the owner thread has stored g_self_closing, so the test must not read the window handle
// before this event.
HANDLE g_window_ready = nullptr;
// Set by the test only after its send has returned.
HANDLE g_proceed = nullptr;
HWND g_self_closing = nullptr;

// Destroys its own window while handling a sent message, then answers it.
LRESULT SelfClosingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_USER + 7) return DefWindowProcW(window, message, wparam, lparam);
  DestroyWindow(window);
  // Gives a sender that wrongly stops waiting when the window is destroyed 300 ms to return
  // without the answer. When all is well the sender is still blocked, nobody sets the event, and
  // the full time passes.
  WaitForSingleObject(g_proceed, 300);
  // The window is gone, so the quit message is what ends the owner's message loop.
  PostQuitMessage(0);
  return 42;
}

DWORD RunSelfClosingWindow(void*) {
  // A window belongs to the thread that creates it, so it is created on the thread that runs the
  // message loop.
  g_self_closing =
      CreateWindowExW(0, u"TestSelfClosing", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Set even if the creation failed, so that the test goes on to its null check and does not hang.
  SetEvent(g_window_ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

TEST_F(KernelTest, ASenderWaitsForTheAnswerOfAWindowDestroyedWhileHandlingIt) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &SelfClosingProc;
  window_class.lpszClassName = u"TestSelfClosing";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  g_window_ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_proceed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE owner = CreateThread(nullptr, 0, &RunSelfClosingWindow, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(g_window_ready, INFINITE), WAIT_OBJECT_0);
  ASSERT_NE(g_self_closing, nullptr);
  LRESULT answer = SendMessageW(g_self_closing, WM_USER + 7, 0, 0);
  SetEvent(g_proceed);
  EXPECT_EQ(WaitForSingleObject(owner, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(answer, 42);
  for (HANDLE h : {owner, g_window_ready, g_proceed}) CloseHandle(h);
  EXPECT_TRUE(UnregisterClassW(u"TestSelfClosing", nullptr));
}

// A plain int is enough: the procedure runs on the thread that owns the window, which is the test
// thread that also reads the count.
int g_answered = 0;
LRESULT CountingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_USER + 9) return DefWindowProcW(window, message, wparam, lparam);
  ++g_answered;
  return 42;
}

HWND g_counting = nullptr;
uint64_t g_fail_nth = 0;
bool g_failure_hit = false;
// A fresh thread, so its own queue is made by the send.
DWORD SendWithFailingAllocation(void*) {
  // Armed right before the send, so the counted allocations start with those of the send and of
  // this thread's queue. The hit is read before the call with 0 disarms it.
  CoreAllocator::FailNthAllocation(g_fail_nth);
  LRESULT answer = SendMessageW(g_counting, WM_USER + 9, 0, 0);
  g_failure_hit = CoreAllocator::InjectedFailureHit();
  CoreAllocator::FailNthAllocation(0);
  return static_cast<DWORD>(answer);
}

TEST_F(KernelTest, ASendThatRunsOutOfMemoryLeavesNothingForTheOwnerToAnswer) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &CountingProc;
  window_class.lpszClassName = u"TestCounting";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  g_counting = CreateWindowExW(0, u"TestCounting", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(g_counting, nullptr);
  MSG message;
  // Fails the first allocation of a send, then the second, and so on. A round in which no failure
  // was hit means the send needs fewer allocations than that, and it ends the loop.
  for (g_fail_nth = 1; g_fail_nth < 50; ++g_fail_nth) {
    g_answered = 0;
    HANDLE sender = CreateThread(nullptr, 0, &SendWithFailingAllocation, nullptr, 0, nullptr);
    ASSERT_NE(sender, nullptr);
    while (WaitForSingleObject(sender, 0) == WAIT_TIMEOUT) PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    // A message still queued by a failed send would be handled inside this look and raise
    // g_answered.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // anything the sender left behind
    DWORD answer = 0;
    GetExitCodeThread(sender, &answer);
    CloseHandle(sender);
    // An answer of 42 goes with one handling and a failed send with none, so a sender told of
    // failure can trust that the owner did not act.
    EXPECT_EQ(g_answered, answer == 42 ? 1 : 0) << "failing allocation " << g_fail_nth;
    if (!g_failure_hit) break;
  }
  // Past 1 only if the first round hit a failure, which shows that the injection reached the send.
  EXPECT_GT(g_fail_nth, 1u);
  EXPECT_TRUE(DestroyWindow(g_counting));
  EXPECT_TRUE(UnregisterClassW(u"TestCounting", nullptr));
}

}  // namespace
}  // namespace wince

namespace wince {
namespace {

using ThreadHandleTest = DeviceFixture;

TEST_F(ThreadHandleTest, DuplicatedCurrentThreadNamesTheCallerFromAnotherThread) {
  // A host thread the stand-in did not make, as the program's first thread is.
  HANDLE handle = nullptr;
  // Handshake between the two threads: 1 says the handle is made, 2 says the priority has been
  // changed.
  std::atomic<int> step{0};
  int read_back = -1;
  std::thread caller([&] {
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Only a duplicate
    // names this thread when used from another one.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                &handle, 0, FALSE, DUPLICATE_SAME_ACCESS));
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    read_back = GetThreadPriority(GetCurrentThread());
  });
  while (step.load() != 1) std::this_thread::yield();
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle, GetCurrentThread());
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT);  // still running
  EXPECT_TRUE(SetThreadPriority(handle, THREAD_PRIORITY_BELOW_NORMAL));
  step = 2;
  caller.join();
  EXPECT_EQ(read_back, THREAD_PRIORITY_BELOW_NORMAL);
  // Once the host thread is gone its handle reads as ended.
  EXPECT_EQ(WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(handle));

  HANDLE none = nullptr;
  EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(uintptr_t{0x77777}),
                               GetCurrentProcess(), &none, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Answers 5 or 6 and not 1 or 0, so the exit code cannot be confused with a default of 0. The
// handle it writes belongs to the process and outlives the thread.
DWORD DuplicateSelf(void* out) {
  auto* handle = static_cast<HANDLE*>(out);
  return DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), handle, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)
             ? 5
             : 6;
}

TEST_F(ThreadHandleTest, DuplicateOfADeviceThreadEndsWithIt) {
  HANDLE duplicate = nullptr;
  HANDLE thread = CreateThread(nullptr, 0, &DuplicateSelf, &duplicate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  ASSERT_NE(duplicate, nullptr);
  // The copy names the same thread: it has ended, with its code.
  EXPECT_EQ(WaitForSingleObject(duplicate, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(duplicate, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(CloseHandle(duplicate));
  EXPECT_TRUE(CloseHandle(thread));
}

TEST_F(ThreadHandleTest, MessageWaitExAnswersQueuedInputAndTheEventAndFailsOnTheWaitFault) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const DWORD mask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER | QS_PAINT;
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 0, mask, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
  // A message already queued (and looked at) still counts as input.
  ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 5, 1, 2));
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  // MWMO_INPUTAVAILABLE is what makes this wait return; without the flag, input already looked at
  // does not count as new and the endless wait could hang.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, INFINITE, mask, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0 + 1);
  // Emptied so that the next wait can end only through the event.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  // A set from another thread ends an endless wait.
  std::thread setter([event] { SetEvent(event); });
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, INFINITE, mask, MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  setter.join();

  StandIn::InjectFault(Fault::WAIT, ERROR_INVALID_HANDLE);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The event was not taken by the failed wait.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // The wait just before took the event, so this endless wait has only the injected fault to end
  // it.
  StandIn::InjectFault(Fault::WAIT, ERROR_INVALID_HANDLE);
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, INFINITE, mask, MWMO_INPUTAVAILABLE),
            WAIT_FAILED);
  EXPECT_TRUE(CloseHandle(event));
}

}  // namespace
}  // namespace wince
