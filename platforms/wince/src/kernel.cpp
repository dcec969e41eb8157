// Kernel objects over pthreads, all guarded by one lock. Each waiting thread
// has a condition variable of its own and says what it waits for, so a
// signal wakes only the threads that care about it.
#include "wince/kernel.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platforms/wince/src/internal.h"

namespace wince {
namespace internal {
namespace {

// A thread in a wait, listed while it sleeps.
struct Waiter {
  std::condition_variable wake;
  // Borrowed from the sleeping caller, as with the raw array in WaitForObjects, so it means
  // something only while this waiter is listed.
  const KernelObject* const* objects = nullptr;
  DWORD count = 0;
  bool any = true;    // woken by every change
  bool input = false;  // woken by posts to its thread
  DWORD thread = 0;
  Waiter* next = nullptr;  // the sleeping ones, linked without allocating
  Waiter* previous = nullptr;
};

// Hands out the list head by reference so that SleepListed can rewrite it when linking and
// unlinking at the front. Read and change it only under the kernel lock.
Waiter*& FirstWaiter() {
  static Waiter* first = nullptr;
  return first;
}

// A thread sleeps in at most one wait at a time, so one node per thread is enough and going to
// sleep needs no memory.
thread_local Waiter t_waiter;

// The fields are atomic because NowTick and DeadlineAfter are also called without the kernel lock.
// Changes are made under that lock and followed by WakeAll, so sleepers look at the clock again.
struct ClockState {
  std::atomic<bool> manual{false};
  std::atomic<uint64_t> manual_tick{0};
  std::atomic<int64_t> manual_wall{0};
  // Fixed mode: a timed wait on the manual clock ends by moving it to the
  // wait's end instead of blocking.
  std::atomic<bool> skip_waits{false};
  // Added to the real tick only; the manual tick and both wall clocks ignore it.
  std::atomic<uint64_t> offset{0};
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
};

ClockState& Clock() {
  static ClockState state;
  return state;
}

// The skip passes are used up first, then the count failures. With count 2 and skip 1, the first
// call goes through, the second and third fail, and the fourth goes through again.
struct FaultState {
  DWORD error = 0;
  int count = 0;
  int skip = 0;
};

// Apart from the kernel lock, so a fault point can be asked whether or not that one is held.
// Nothing done under this lock takes the kernel lock.
std::mutex& FaultLock() {
  static std::mutex lock;
  return lock;
}

FaultState* Faults() {
  static FaultState faults[static_cast<int>(Fault::COUNT)];
  return faults;
}

// Each entry owns a share of its object, so several handles can name one object, which lives at
// least until the last of them is removed. Values climb by 4 from 0x1000 and a removed one is not
// handed out again, so a stale handle finds nothing.
struct HandleTable {
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

thread_local DWORD t_last_error = 0;
// Zero means no id has been given yet; real ids start at 0x100. A host thread that runs several
// device threads in turn takes the id of each.
thread_local DWORD t_thread_id = 0;
thread_local int t_priority = THREAD_PRIORITY_NORMAL;
std::atomic<DWORD> g_next_thread_id{0x100};

}  // namespace

std::mutex& KernelLock() {
  static std::mutex lock;
  return lock;
}

// One notification per waiter is enough, since each condition variable has a single thread
// sleeping on it. The caller must hold the kernel lock, which also keeps the list still during the
// walk.
void WakeAll() {
  for (Waiter* waiter = FirstWaiter(); waiter; waiter = waiter->next) waiter->wake.notify_one();
}

// Objects are matched by address. A waiter is notified once even if it lists the object twice, and
// a woken waiter still has to test the object itself, since another may have consumed the signal
// first.
void WakeWaitersOf(const KernelObject* object) {
  for (Waiter* waiter = FirstWaiter(); waiter; waiter = waiter->next) {
    bool wanted = waiter->any;
    for (DWORD i = 0; i < waiter->count && !wanted; ++i) wanted = waiter->objects[i] == object;
    if (wanted) waiter->wake.notify_one();
  }
}

// A wait on objects alone has input off and sleeps through posts, even those to its own thread.
void WakeThread(DWORD thread_id) {
  for (Waiter* waiter = FirstWaiter(); waiter; waiter = waiter->next) {
    if (waiter->any || (waiter->input && waiter->thread == thread_id)) waiter->wake.notify_one();
  }
}

// On the real clock this is the time since the epoch plus the offset: 5000 ms after the epoch with
// an offset of 1000 gives 6000.
uint64_t NowTick() {
  ClockState& clock = Clock();
  if (clock.manual.load()) return clock.manual_tick.load();
  auto elapsed = std::chrono::steady_clock::now() - clock.epoch;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) +
         clock.offset.load();
}

int64_t NowWallMs() {
  ClockState& clock = Clock();
  if (clock.manual.load()) return clock.manual_wall.load();
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

// The sum is 64 bits wide, so a deadline does not suffer from the wrap that GetTickCount shows. A
// delay of 0 gives the present tick, which callers treat as already due.
uint64_t DeadlineAfter(DWORD milliseconds) {
  if (milliseconds == INFINITE) return NO_DEADLINE;
  return NowTick() + milliseconds;
}

namespace {
// Sleeps once at most and may come back early or for no reason, so callers loop and test their own
// condition again. The lock must be held on entry and is held again on return.
void SleepListed(std::unique_lock<std::mutex>& lock, uint64_t deadline_tick) {
  Waiter& waiter = t_waiter;
  // Listed for the sleep only: a wake comes only while the lock is let go
  // inside the wait, so none is lost.
  Waiter*& first = FirstWaiter();
  waiter.previous = nullptr;
  waiter.next = first;
  if (first) first->previous = &waiter;
  first = &waiter;
  ClockState& clock = Clock();
  // Fixed mode does not sleep or let go of the lock. At tick 1000 with a deadline of 1250, the
  // tick becomes 1250, the wall clock gains 250 ms, and the others are woken because their
  // deadlines may have passed too.
  if (deadline_tick != NO_DEADLINE && clock.manual.load() && clock.skip_waits.load()) {
    uint64_t now = clock.manual_tick.load();
    // A deadline already behind the clock leaves it alone; otherwise the tick would run backwards.
    if (deadline_tick > now) {
      clock.manual_tick = deadline_tick;
      clock.manual_wall += static_cast<int64_t>(deadline_tick - now);
      WakeAll();
    }
  } else if (deadline_tick == NO_DEADLINE || clock.manual.load()) {
    // On a manual clock host time says nothing about the deadline, so the sleep has no time limit
    // and relies on AdvanceClock waking everyone to look again.
    waiter.wake.wait(lock);
  } else {
    // Turns the tick back into a host time by taking off the offset that NowTick adds: a deadline
    // of 6000 with an offset of 1000 is 5000 ms after the epoch. If the offset exceeds the
    // deadline, the result is the epoch itself, which is past, and the wait ends at once.
    uint64_t base = clock.offset.load();
    uint64_t since_epoch = deadline_tick > base ? deadline_tick - base : 0;
    waiter.wake.wait_until(lock, clock.epoch + std::chrono::milliseconds(since_epoch));
  }
  // Neighbours may have come and gone during the sleep, so the links are read afresh here, under
  // the lock again.
  if (waiter.previous) waiter.previous->next = waiter.next;
  else first = waiter.next;
  if (waiter.next) waiter.next->previous = waiter.previous;
}
}  // namespace

void WaitForChange(std::unique_lock<std::mutex>& lock, uint64_t deadline_tick) {
  Waiter& waiter = t_waiter;
  waiter.any = true;
  // The node is reused, so what an earlier WaitForChangeOf left must go: its array may no longer
  // exist.
  waiter.count = 0;
  waiter.objects = nullptr;
  waiter.input = false;
  SleepListed(lock, deadline_tick);
}

// The array must outlive the call. With a count of 0 and input off, only WakeAll or the deadline
// ends the sleep, which is what Sleep and a suspended thread want.
void WaitForChangeOf(std::unique_lock<std::mutex>& lock, uint64_t deadline_tick, const KernelObject* const* objects,
                     DWORD count, bool input) {
  Waiter& waiter = t_waiter;
  waiter.any = false;
  waiter.objects = objects;
  waiter.count = count;
  waiter.input = input;
  waiter.thread = CurrentThreadId();
  SleepListed(lock, deadline_tick);
}

// Sets the last error only when it fires, so a caller can return its failure value straight away.
// Each call uses up a skip or a count, so ask once per operation.
bool FaultFires(Fault point) {
  std::lock_guard<std::mutex> guard(FaultLock());
  FaultState& fault = Faults()[static_cast<int>(point)];
  if (fault.count <= 0) return false;
  if (fault.skip > 0) {
    --fault.skip;
    return false;
  }
  --fault.count;
  SetLastError(fault.error);
  return true;
}

void ClearAllFaults() {
  std::lock_guard<std::mutex> guard(FaultLock());
  for (int i = 0; i < static_cast<int>(Fault::COUNT); ++i) Faults()[i] = FaultState{};
}

// If the insertion runs out of memory, the exception leaves only a gap in the values and no
// handle. Callers turn it into an error through Guarded.
HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Handles();
  uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

// Returns a share of the object, so it stays alive for the caller even if another thread closes
// the handle meanwhile.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
  HandleTable& table = Handles();
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.objects.end()) return nullptr;
  return found->second;
}

// Passes the table's share to the caller, who thereby decides where the object may be destroyed;
// CloseHandle uses this to do so outside the lock.
std::shared_ptr<KernelObject> TakeHandle(HANDLE handle) {
  HandleTable& table = Handles();
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.objects.end()) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(found->second);
  table.objects.erase(found);
  return object;
}

bool RemoveHandle(HANDLE handle) { return TakeHandle(handle) != nullptr; }

DWORD CurrentThreadId() noexcept {
  if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
  return t_thread_id;
}

void DropThreadQueue(DWORD thread_id);  // window.cpp

}  // namespace internal

using namespace internal;

namespace {

// Fields change under the kernel lock once the handle is out. A thread goes from suspended to
// started to finished, and its exit code reads STILL_ACTIVE until the last step.
struct ThreadObject : KernelObject {
  DWORD id = 0;
  int suspend_count = 0;
  bool started = false;
  bool finished = false;
  DWORD exit_code = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD stack_request = 0;
  size_t host_stack = 0;
  // The host thread's id, 0 until one has picked this thread up; ApplyPriority does nothing for 0.
  // A pooled host thread runs several device threads, so the id no longer speaks for this one
  // after it has finished.
  pid_t system_id = 0;
  LPTHREAD_START_ROUTINE start = nullptr;
  void* parameter = nullptr;
};

struct EventObject : KernelObject {
  bool manual_reset = false;
  bool signalled = false;
  std::u16string name;
};

// An owner of 0 means free. The count is how often the owner has taken it, and as many releases
// are needed to free it.
struct MutexObject : KernelObject {
  DWORD owner = 0;
  DWORD count = 0;
  std::u16string name;
};

// Events and mutexes share one set of names. The references are weak, so a name does not keep its
// object alive; once the object has gone, CreateNamed treats the name as unused and replaces the
// entry.
std::unordered_map<std::u16string, std::weak_ptr<KernelObject>>& NamedObjects() {
  static std::unordered_map<std::u16string, std::weak_ptr<KernelObject>> names;
  return names;
}

// Device priorities 0 (urgent) to 7 (idle) as Linux nice values; raising a
// thread above normal needs privilege, so a refusal is ignored.
void ApplyPriority(pid_t system_id, int priority) {
  // Indexed directly, so the priority must already be within 0 to 7, which SetThreadPriority
  // checks. Priority 1 becomes nice -10, 3 becomes 0 and 7 becomes 19.
  static const int NICE[8] = {-15, -10, -5, 0, 5, 10, 15, 19};
  if (system_id != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(system_id), NICE[priority]);
}

// Stands for whichever thread uses it and has no entry in the handle table, so functions that
// accept it must test for it before FindHandle.
HANDLE const CURRENT_THREAD = reinterpret_cast<HANDLE>(intptr_t{-2});
HANDLE const CURRENT_PROCESS = reinterpret_cast<HANDLE>(intptr_t{-1});

// Every device thread by id, so a duplicated pseudo-handle names the same
// object as the handle CreateThread gave. Under the kernel lock.
std::unordered_map<DWORD, std::weak_ptr<ThreadObject>>& ThreadsById() {
  static std::unordered_map<DWORD, std::weak_ptr<ThreadObject>> threads;
  return threads;
}

// A host thread that CreateThread did not make (the program's first
// thread) gets its object when a handle of it is first asked for; the
// object reads as ended once the host thread is gone.
struct AdoptedThread {
  // Weak, so the object lives only as long as handles to it do; the thread itself needs it just to
  // report its end.
  std::weak_ptr<ThreadObject> object;
  ~AdoptedThread();
};
thread_local AdoptedThread t_adopted;

// Runs one device thread to its end on the calling host thread.
void RunDeviceThread(std::shared_ptr<ThreadObject>* holder) noexcept {
  std::shared_ptr<ThreadObject> self = std::move(*holder);
  delete holder;  // came through pthread_create or the pool as a bare pointer
  // A reused host thread still carries the identity and last error of the device thread before, so
  // both are replaced before any program code runs.
  t_thread_id = self->id;
  t_last_error = 0;
  {
    std::unique_lock<std::mutex> lock(KernelLock());
    self->system_id = gettid();
    // Only a resume (which wakes all) ends it.
    while (self->suspend_count > 0) WaitForChangeOf(lock, NO_DEADLINE, nullptr, 0, false);
    // Set under the same hold of the lock that saw the suspend count at zero, so a SuspendThread
    // either comes before and is obeyed or comes after and is refused.
    self->started = true;
    t_priority = self->priority;
    if (self->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(self->system_id, self->priority);
  }
  // Runs without the kernel lock, which the program's own calls into this file need to take.
  DWORD code = self->start(self->parameter);
  DropThreadQueue(self->id);
  std::lock_guard<std::mutex> guard(KernelLock());
  // Set together with the exit code under the lock, so a waiter that sees the thread finished also
  // reads its final code.
  self->finished = true;
  self->exit_code = code;
  ThreadsById().erase(self->id);
  // Let go before the waiters wake: one that closes the handle then frees
  // the object at once, not this thread some moments later.
  self.reset();
  WakeAll();
}

// A host thread whose device thread has ended waits here for the next one:
// starting a host thread costs the host far more than a device thread costs
// the device, and a connection starts one each.
struct IdleHost {
  // Lives on the parked thread's own stack. The pool points to it only while it is parked, and
  // next is both the work handed over and the sign that the sleep may end.
  std::condition_variable wake;
  std::shared_ptr<ThreadObject>* next = nullptr;
  size_t stack = 0;
};

// A host thread that finds all eight places taken ends instead of parking.
constexpr int IDLE_HOSTS = 8;

struct HostPool {
  std::mutex lock;
  IdleHost* idle[IDLE_HOSTS] = {};
};

// Never destroyed: parked host threads still wait on it while the process
// ends.
HostPool& Pool() {
  alignas(HostPool) static unsigned char storage[sizeof(HostPool)];
  static HostPool* pool = new (storage) HostPool;
  return *pool;
}

// Hands the device thread to a parked host thread with a stack of at least
// the size; false when none waits.
bool HandToIdleHost(std::shared_ptr<ThreadObject>* holder, size_t stack) {
  HostPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  for (IdleHost*& slot : pool.idle) {
    // Takes the first fit, not the tightest. A request for 512 KB passes over a host thread made
    // with 256 KB, since its stack cannot grow.
    if (!slot || slot->stack < stack) continue;
    slot->next = holder;
    // Notified under the pool lock: the parked thread cannot return, and so end the life of this
    // condition variable, until the lock is let go.
    slot->wake.notify_one();
    // Clears the place at once, so a second CreateThread cannot overwrite the work just handed
    // over before the thread wakes.
    slot = nullptr;
    return true;
  }
  return false;
}

// The next device thread for this host thread, or null when it should end:
// the pool is full, or its scheduling priority was changed (lowering it
// again needs a privilege the host may not give).
std::shared_ptr<ThreadObject>* AwaitNextDeviceThread(size_t stack) {
  // Both checks are needed: a thread that changes its own priority updates t_priority, but a
  // change made through its handle by another thread shows only in the host's nice value.
  if (t_priority != THREAD_PRIORITY_NORMAL || getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) != 0) {
    return nullptr;
  }
  HostPool& pool = Pool();
  IdleHost self;
  self.stack = stack;
  std::unique_lock<std::mutex> lock(pool.lock);
  IdleHost** place = nullptr;
  for (IdleHost*& slot : pool.idle) {
    if (!slot) {
      place = &slot;
      break;
    }
  }
  if (!place) return nullptr;
  *place = &self;
  // The condition guards against a wake without work. Whoever set next has already cleared the
  // place, so nothing in the pool points to self when it goes out of scope.
  self.wake.wait(lock, [&] { return self.next != nullptr; });
  return self.next;
}

void* HostThreadMain(void* argument) noexcept {
  auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(argument);
  // Read before the first run, which deletes the holder. The host thread keeps this stack size for
  // life, whatever the later device threads asked for.
  const size_t stack = (*holder)->host_stack;
  while (holder) {
    RunDeviceThread(holder);
    holder = AwaitNextDeviceThread(stack);
  }
  return nullptr;
}

// Runs as the host thread ends. Host threads made by CreateThread have nothing adopted here and
// fall through. There is no return value to be had, so the exit code is 0.
AdoptedThread::~AdoptedThread() {
  std::lock_guard<std::mutex> guard(KernelLock());
  if (auto thread = object.lock()) {
    thread->finished = true;
    thread->exit_code = 0;
    WakeAll();
  }
}

// Under the kernel lock: the calling thread's object, made when it has none.
std::shared_ptr<ThreadObject> CurrentThreadObject() {
  DWORD self = CurrentThreadId();
  auto& threads = ThreadsById();
  auto found = threads.find(self);
  if (found != threads.end()) {
    // A running device thread is found here, since RunDeviceThread holds its object. An adopted
    // thread whose handles have all been closed has an expired entry and gets a new object under
    // the same id.
    if (auto existing = found->second.lock()) return existing;
  }
  auto thread = std::make_shared<ThreadObject>();
  thread->id = self;
  // Already running, so SuspendThread refuses it.
  thread->started = true;
  thread->priority = t_priority;
  thread->system_id = gettid();
  threads[self] = thread;
  t_adopted.object = thread;
  return thread;
}

// A mutex also counts as signalled for the thread that owns it, which is what lets an owner take
// it again without blocking itself. A finished thread stays signalled for good.
bool IsSignalled(KernelObject* object, DWORD thread_id) {
  if (auto* event = dynamic_cast<EventObject*>(object)) return event->signalled;
  if (auto* mutex = dynamic_cast<MutexObject*>(object)) return mutex->owner == 0 || mutex->owner == thread_id;
  if (auto* thread = dynamic_cast<ThreadObject*>(object)) return thread->finished;
  return false;
}

// Call only after IsSignalled said yes, under the same hold of the lock. Clearing an auto-reset
// event here is what lets a single waiter through: the others wake, find it clear and sleep again.
void Consume(KernelObject* object, DWORD thread_id) {
  if (auto* event = dynamic_cast<EventObject*>(object)) {
    if (!event->manual_reset) event->signalled = false;
  } else if (auto* mutex = dynamic_cast<MutexObject*>(object)) {
    mutex->owner = thread_id;
    ++mutex->count;
  }
}

// The handle table can hold other kinds of object. IsSignalled is false for those, so a wait on
// one has to be refused up front or it could not succeed.
bool IsWaitable(KernelObject* object) {
  return dynamic_cast<EventObject*>(object) || dynamic_cast<MutexObject*>(object) ||
         dynamic_cast<ThreadObject*>(object);
}

}  // namespace

DWORD internal::WaitForObjects(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds,
                               const InputWatch* input) noexcept {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (FaultFires(Fault::WAIT)) return WAIT_FAILED;
  // Fixed once, so waking early and going round the loop does not stretch the timeout.
  uint64_t deadline = DeadlineAfter(milliseconds);
  DWORD self = CurrentThreadId();
  std::unique_lock<std::mutex> lock(KernelLock());
  // These shares keep the objects alive through the sleep even if another thread closes the
  // handles; the raw pointers listed for wake-ups depend on it.
  std::shared_ptr<KernelObject> objects[MAXIMUM_WAIT_OBJECTS];
  const KernelObject* raw[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = FindHandle(handles[i]);
    if (!objects[i] || !IsWaitable(objects[i].get())) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    raw[i] = objects[i].get();
  }
  for (;;) {
    if (wait_all && count > 0) {
      bool all = true;
      // Tests them all before consuming any. Otherwise a wait for an event and a busy mutex would
      // eat the event's signal and then go on sleeping.
      for (DWORD i = 0; i < count && all; ++i) all = IsSignalled(objects[i].get(), self);
      if (all) {
        for (DWORD i = 0; i < count; ++i) Consume(objects[i].get(), self);
        return WAIT_OBJECT_0;
      }
    } else {
      // The lowest index wins and only that object is consumed: with objects 1 and 2 both
      // signalled the answer is WAIT_OBJECT_0 + 1, and object 2 keeps its signal for a later wait.
      for (DWORD i = 0; i < count; ++i) {
        if (IsSignalled(objects[i].get(), self)) {
          Consume(objects[i].get(), self);
          return WAIT_OBJECT_0 + i;
        }
      }
    }
    // Asked after the objects, so a signalled object goes before input. Even when waiting for all
    // objects, input alone ends the wait; with three objects it answers WAIT_OBJECT_0 + 3.
    if (input && input->ready(input->context)) return WAIT_OBJECT_0 + count;
    uint64_t now = NowTick();
    // Comes after the tests above, so a timeout of 0 is a poll that still takes what is ready.
    if (now >= deadline) return WAIT_TIMEOUT;
    uint64_t wake = deadline;
    if (input) {
      uint64_t due = input->next_due(input->context);
      // A timer only shortens this sleep and leaves the deadline as it is: with a deadline of 5000
      // and a timer due at 1200, the thread wakes at 1200 and asks for input again.
      if (due < wake) wake = due;
    }
    WaitForChangeOf(lock, wake, raw, count, input != nullptr);
  }
}

DWORD GetLastError() noexcept { return t_last_error; }
void SetLastError(DWORD error) noexcept { t_last_error = error; }

// The handle is registered before a host thread gets the work, so the new thread can already be
// found when its code starts. A suspended one gets its host thread too, which then sleeps in
// RunDeviceThread until resumed.
HANDLE CreateThread(void*, DWORD stack_size, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* thread_id) noexcept {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (FaultFires(Fault::THREAD_CREATE)) return nullptr;
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    auto thread = std::make_shared<ThreadObject>();
    thread->id = internal::g_next_thread_id.fetch_add(1);
    thread->start = start;
    thread->parameter = parameter;
    thread->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
    thread->stack_request = stack_size;
    // Owned here until the new thread takes it over: the handle table may
    // still run out of memory.
    auto holder = std::make_unique<std::shared_ptr<ThreadObject>>(thread);
    HANDLE handle;
    {
      std::lock_guard<std::mutex> guard(KernelLock());
      handle = AddHandle(thread);
      ThreadsById()[thread->id] = thread;
    }
    // The device's 16 KB reservations are far too small for sanitizer builds,
    // so the request is recorded and a sane floor is used.
    thread->host_stack = stack_size < 256 * 1024 ? 256 * 1024 : stack_size;
    if (!HandToIdleHost(holder.get(), thread->host_stack)) {
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      pthread_attr_setstacksize(&attributes, thread->host_stack);
      // Nobody joins the host thread; its end is told through the finished flag of the thread
      // object.
      pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
      pthread_t native;
      int error = pthread_create(&native, &attributes, HostThreadMain, holder.get());
      pthread_attr_destroy(&attributes);
      if (error != 0) {
        std::lock_guard<std::mutex> guard(KernelLock());
        // Takes back the handle registered above, so a failed start leaves none behind.
        RemoveHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
    }
    // The new thread may already have deleted the holder, and release only forgets the pointer.
    // The local share of the thread object keeps the id below readable even if the thread has
    // ended.
    holder.release();  // the new thread's now
    if (thread_id) *thread_id = thread->id;
    SetLastError(ERROR_SUCCESS);
    return handle;
  });
}

DWORD ResumeThread(HANDLE handle) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto thread = FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  DWORD previous = static_cast<DWORD>(thread->suspend_count);
  // Only the step to zero lets the thread run: from 2 this returns 2 and leaves it asleep, and the
  // next call returns 1 and wakes it. It sleeps without listing any object, so WakeAll is what
  // reaches it.
  if (thread->suspend_count > 0 && --thread->suspend_count == 0) WakeAll();
  return previous;
}

DWORD SuspendThread(HANDLE handle) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto thread = FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFFu;
  }
  // Only a thread that has not begun its start routine can be held back, because the count is
  // looked at just once, in RunDeviceThread.
  if (thread->started) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0xFFFFFFFFu;
  }
  return static_cast<DWORD>(thread->suspend_count++);
}

BOOL SetThreadPriority(HANDLE handle, int priority) noexcept {
  if (priority < 0 || priority > 7) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (handle == CURRENT_THREAD) {
    t_priority = priority;
    ApplyPriority(gettid(), priority);
    std::lock_guard<std::mutex> guard(KernelLock());
    auto found = ThreadsById().find(CurrentThreadId());
    // Keeps the object in step, so the priority reads the same through a real handle. A thread
    // without an object has only t_priority.
    if (found != ThreadsById().end()) {
      if (auto thread = found->second.lock()) thread->priority = priority;
    }
    return TRUE;
  }
  std::lock_guard<std::mutex> guard(KernelLock());
  auto thread = FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  thread->priority = priority;
  // A thread not yet started picks the value up in RunDeviceThread. A finished one must be left
  // alone, since its host thread may by now be running another device thread.
  if (thread->started && !thread->finished) ApplyPriority(thread->system_id, priority);
  return TRUE;
}

int GetThreadPriority(HANDLE handle) noexcept {
  if (handle == CURRENT_THREAD) {
    std::lock_guard<std::mutex> guard(KernelLock());
    auto found = ThreadsById().find(CurrentThreadId());
    if (found != ThreadsById().end()) {
      // The object goes first because another thread may have changed the priority through a
      // handle, which leaves t_priority behind.
      if (auto thread = found->second.lock()) return thread->priority;
    }
    return t_priority;
  }
  std::lock_guard<std::mutex> guard(KernelLock());
  auto thread = FindHandleOf<ThreadObject>(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return thread->priority;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exit_code) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto thread = FindHandleOf<ThreadObject>(handle);
  if (!thread || !exit_code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exit_code = thread->exit_code;
  return TRUE;
}

HANDLE GetCurrentThread() noexcept { return CURRENT_THREAD; }
HANDLE GetCurrentProcess() noexcept { return CURRENT_PROCESS; }

BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                     DWORD, BOOL, DWORD options) noexcept {
  if (!target || source_process != CURRENT_PROCESS || target_process != CURRENT_PROCESS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *target = nullptr;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::lock_guard<std::mutex> guard(KernelLock());
    std::shared_ptr<KernelObject> object;
    // Turns the pseudo-handle, which means a different thread to each user, into a real handle
    // that other threads can use for this one.
    if (source == CURRENT_THREAD) {
      object = CurrentThreadObject();
    } else {
      object = FindHandle(source);
    }
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    *target = AddHandle(std::move(object));
    // Removed only after the new handle exists, so the object is owned throughout and survives
    // even if the source was its last handle.
    if ((options & DUPLICATE_CLOSE_SOURCE) && source != CURRENT_THREAD) RemoveHandle(source);
    return TRUE;
  });
}
DWORD GetCurrentThreadId() noexcept { return CurrentThreadId(); }

BOOL CloseHandle(HANDLE handle) noexcept {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> guard(KernelLock());
    object = TakeHandle(handle);
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object.reset();  // outside the lock: a file's destructor closes its descriptor
  return TRUE;
}

namespace {

// Opens or creates a named object of type T; init fills a new one.
template <class T, class Init>
HANDLE CreateNamed(LPCWSTR name, Init&& init) {
  std::lock_guard<std::mutex> guard(KernelLock());
  // A null or empty name makes an unnamed object, which no later call can open by name.
  if (name && *name) {
    std::u16string key(name);
    auto& names = NamedObjects();
    auto found = names.find(key);
    if (found != names.end()) {
      if (auto existing = found->second.lock()) {
        // The name belongs to an object of another kind, such as a mutex asked for as an event.
        if (!std::dynamic_pointer_cast<T>(existing)) {
          SetLastError(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        HANDLE handle = AddHandle(existing);
        // The handle is valid all the same; the error only tells the caller that the object was
        // there before. Its state is left as it is, since init does not run for it.
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
      }
    }
    auto object = std::make_shared<T>();
    object->name = key;
    init(*object);
    names[key] = object;
    HANDLE handle = AddHandle(object);
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  auto object = std::make_shared<T>();
  init(*object);
  HANDLE handle = AddHandle(object);
  SetLastError(ERROR_SUCCESS);
  return handle;
}

}  // namespace

HANDLE CreateEventW(void*, BOOL manual_reset, BOOL initial_state, LPCWSTR name) noexcept {
  if (FaultFires(Fault::EVENT_CREATE)) return nullptr;
  return Guarded<HANDLE>(nullptr, [&] {
    return CreateNamed<EventObject>(name, [&](EventObject& event) {
      event.manual_reset = manual_reset != FALSE;
      event.signalled = initial_state != FALSE;
    });
  });
}

namespace {
BOOL ChangeEvent(HANDLE handle, bool signalled, bool pulse) {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto event = FindHandleOf<EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->signalled = signalled;
  // Wakes every thread waiting on the event. For an auto-reset event the first to get the lock
  // takes the signal, and the rest go back to sleep.
  if (signalled) WakeWaitersOf(event.get());
  // A pulse releases only waiters already there; with one lock and a
  // broadcast that cannot be told apart, so it is a set that nobody saw.
  if (pulse) event->signalled = false;
  return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) noexcept { return ChangeEvent(event, true, false); }
BOOL ResetEvent(HANDLE event) noexcept { return ChangeEvent(event, false, false); }
BOOL PulseEvent(HANDLE event) noexcept { return ChangeEvent(event, true, true); }

HANDLE CreateMutexW(void*, BOOL initial_owner, LPCWSTR name) noexcept {
  DWORD self = CurrentThreadId();
  return Guarded<HANDLE>(nullptr, [&] {
    HANDLE handle = CreateNamed<MutexObject>(name, [&](MutexObject& mutex) {
      // Runs for a new mutex only, so opening an existing one by name gives no ownership, whatever
      // initial_owner says.
      if (initial_owner) {
        mutex.owner = self;
        mutex.count = 1;
      }
    });
    return handle;
  });
}

BOOL ReleaseMutex(HANDLE handle) noexcept {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto mutex = FindHandleOf<MutexObject>(handle);
  if (!mutex || mutex->owner != CurrentThreadId()) {
    SetLastError(mutex ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A mutex taken twice stays owned after the first release and is freed by the second, which is
  // when waiters are woken.
  if (--mutex->count == 0) {
    mutex->owner = 0;
    WakeAll();
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) noexcept {
  return WaitForObjects(1, &object, false, milliseconds, nullptr);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds) noexcept {
  return WaitForObjects(count, objects, wait_all != FALSE, milliseconds, nullptr);
}

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::lock_storage));
static_assert(alignof(std::recursive_mutex) <= 16);

namespace {
// The mutex is built by placement new inside raw storage, so launder is needed to reach the object
// there through a pointer to the bytes.
std::recursive_mutex* SectionLock(CRITICAL_SECTION* section) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(section->lock_storage));
}
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept {
  new (section->lock_storage) std::recursive_mutex();
  section->initialized = true;
  section->owner_thread = 0;
  section->recursion = 0;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept {
  // A second delete does nothing, as the mutex was already destroyed by the first.
  if (!section->initialized) return;
  SectionLock(section)->~recursive_mutex();
  section->initialized = false;
}

void EnterCriticalSection(CRITICAL_SECTION* section) noexcept {
  SectionLock(section)->lock();
  // The owner and the recursion count are written only with the section held, so they need no
  // protection of their own. Entering twice from one thread leaves a recursion of 2.
  section->owner_thread = CurrentThreadId();
  ++section->recursion;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) noexcept {
  if (!SectionLock(section)->try_lock()) return FALSE;
  section->owner_thread = CurrentThreadId();
  ++section->recursion;
  return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept {
  // Must come before the unlock: afterwards another thread may hold the section and be writing the
  // same fields.
  if (--section->recursion == 0) section->owner_thread = 0;
  SectionLock(section)->unlock();
}

LONG InterlockedIncrement(LONG volatile* value) noexcept {
  return __atomic_add_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(LONG volatile* value) noexcept {
  return __atomic_sub_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(LONG volatile* target, LONG value) noexcept {
  return __atomic_exchange_n(const_cast<LONG*>(target), value, __ATOMIC_SEQ_CST);
}
// Answers the value found, whether or not it swapped. With 5 in the target, a comparand of 5 and
// an exchange of 9 store 9 and answer 5; a comparand of 4 stores nothing and also answers 5,
// because the failed exchange writes the found value into expected.
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) noexcept {
  LONG expected = comparand;
  __atomic_compare_exchange_n(const_cast<LONG*>(target), &expected, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) noexcept {
  // Answers the value before the addition, unlike the increment and decrement above: adding 3 to
  // 10 answers 10.
  return __atomic_fetch_add(const_cast<LONG*>(target), value, __ATOMIC_SEQ_CST);
}

void Sleep(DWORD milliseconds) noexcept {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // INFINITE becomes NO_DEADLINE, which the tick does not reach. On a fixed clock the first pass
  // moves the clock to the deadline and the sleep returns without blocking.
  uint64_t deadline = DeadlineAfter(milliseconds);
  std::unique_lock<std::mutex> lock(KernelLock());
  // Signals and posts are nothing to a sleep; a clock step wakes all.
  while (NowTick() < deadline) WaitForChangeOf(lock, deadline, nullptr, 0, false);
}

// Keeps the low 32 bits, so it wraps after about 49.7 days: tick 0x100000005 reads as 5.
DWORD GetTickCount() noexcept { return static_cast<DWORD>(NowTick()); }

DWORD ThreadStackRequestOf(HANDLE handle) {
  std::lock_guard<std::mutex> guard(KernelLock());
  auto thread = FindHandleOf<ThreadObject>(handle);
  return thread ? thread->stack_request : 0;
}

int IdleHostCount() {
  HostPool& pool = Pool();
  std::lock_guard<std::mutex> guard(pool.lock);
  int count = 0;
  for (IdleHost* slot : pool.idle) count += slot ? 1 : 0;
  return count;
}

// Clock control.
void StandIn::UseManualClock(uint64_t tick_ms, int64_t wall_ms_since_1970) {
  std::lock_guard<std::mutex> guard(KernelLock());
  ClockState& clock = internal::Clock();
  // The values go in before manual is switched on, because NowTick and NowWallMs read without the
  // lock and would otherwise see the manual clock with its old time.
  clock.manual_tick = tick_ms;
  clock.manual_wall = wall_ms_since_1970;
  clock.skip_waits = false;
  clock.manual = true;
  WakeAll();
}

void StandIn::UseFixedClock(uint64_t tick_ms, int64_t wall_ms_since_1970) {
  std::lock_guard<std::mutex> guard(KernelLock());
  ClockState& clock = internal::Clock();
  clock.manual_tick = tick_ms;
  clock.manual_wall = wall_ms_since_1970;
  // The one difference from UseManualClock: timed waits move the clock themselves instead of
  // blocking until AdvanceClock.
  clock.skip_waits = true;
  clock.manual = true;
  WakeAll();
}

void StandIn::UseRealClock() {
  std::lock_guard<std::mutex> guard(KernelLock());
  // The tick goes back to host time plus the offset, so it can jump either way from the manual
  // value; sleepers are woken to measure against it.
  internal::Clock().manual = false;
  internal::Clock().skip_waits = false;
  WakeAll();
}

bool StandIn::IsManualClock() { return internal::Clock().manual.load(); }

void StandIn::AdvanceClock(uint64_t ms) {
  std::lock_guard<std::mutex> guard(KernelLock());
  ClockState& clock = internal::Clock();
  // Advancing by 250 moves a manual tick from 1000 to 1250 and the manual wall clock by as much.
  // On the real clock only the tick moves, through the offset.
  if (clock.manual) {
    clock.manual_tick += ms;
    clock.manual_wall += static_cast<int64_t>(ms);
  } else {
    clock.offset += ms;
  }
  WakeAll();
}

void StandIn::SetTickOffset(uint64_t offset_ms) {
  std::lock_guard<std::mutex> guard(KernelLock());
  // Replaces the offset, including whatever AdvanceClock has added to it.
  internal::Clock().offset = offset_ms;
  WakeAll();
}

void StandIn::InjectFault(Fault point, DWORD error, int count, int skip) {
  std::lock_guard<std::mutex> guard(FaultLock());
  // Replaces whatever was armed at this point, including failures still to come; a count of 0
  // disarms it.
  Faults()[static_cast<int>(point)] = FaultState{error, count, skip};
}

void StandIn::ClearFaults() { ClearAllFaults(); }

DWORD StandIn::ThreadStackRequest(HANDLE thread) { return ThreadStackRequestOf(thread); }

int StandIn::IdleHostThreads() { return IdleHostCount(); }

}  // namespace wince
