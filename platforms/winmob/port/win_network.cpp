/*
 * Carries socket events from Winsock to the core thread. The event thread in
 * PortSocketManager::Run waits on one event object per registered socket, reads what Winsock
 * recorded and posts it to the hidden network window, whose procedure hands it to the socket or
 * resolver code. The registration table is shared by that thread and the callers and is guarded by
 * table_lock_, while start_lock_ keeps Start and Stop apart. Whoever changes the table signals
 * changed_, which makes the event thread build its wait list anew. CreateNetworkWindow must make
 * the window before the manager starts, and DestroyNetworkWindow stops the manager before the
 * window goes.
 */
#include "platforms/winmob/port/win_network.h"

#include "core/base/status/raise.h"
#include "platforms/winmob/port/lock_guard.h"
#include "platforms/winmob/port/platform_folders.h"
#include "platforms/winmob/port/port_time.h"
#include "platforms/winmob/port/win_port_socket.h"

namespace {

constexpr const char16_t* NETWORK_CLASS = u"NimboNetwork";
constexpr uint32_t EVENT_THREAD_STACK = 16 * 1024;

DataConnection* g_data_connection = nullptr;
wince::HWND g_network_window = nullptr;
bool g_class_registered = false;
bool g_winsock_started = false;

}  // namespace

DataConnection* CurrentDataConnection() { return g_data_connection; }
void SetDataConnection(DataConnection* connection) { g_data_connection = connection; }

// The manager's constructor and destructor are private; this friend is what lets Get keep one as a
// function static.
struct PortSocketManagerHolder {
  PortSocketManager manager;
};

PortSocketManager* PortSocketManager::Get() {
  static PortSocketManagerHolder holder;
  return &holder.manager;
}

PortSocketManager::PortSocketManager() {
  wince::InitializeCriticalSection(&table_lock_);
  wince::InitializeCriticalSection(&start_lock_);
}

PortSocketManager::~PortSocketManager() {
  Stop();
  // Stop has ended the event thread by now, so the table is read without its lock.
  for (int i = 0; i < count_; ++i) wince::WSACloseEvent(table_[i].event);
  count_ = 0;
  wince::DeleteCriticalSection(&table_lock_);
  wince::DeleteCriticalSection(&start_lock_);
}

Status PortSocketManager::Start(wince::HWND window) {
  LockGuard guard(&start_lock_);
  if (running_) return STATUS_OK;
  stop_ = wince::CreateEventW(nullptr, wince::FALSE, wince::FALSE, nullptr);
  // Created signalled and reset further down, once the thread has been started.
  stopped_ = wince::CreateEventW(nullptr, wince::FALSE, wince::TRUE, nullptr);
  changed_ = wince::CreateEventW(nullptr, wince::FALSE, wince::FALSE, nullptr);
  auto close_events = [this] {
    for (wince::HANDLE* event : {&stop_, &stopped_, &changed_}) {
      if (*event) wince::CloseHandle(*event);
      *event = nullptr;
    }
  };
  if (!stop_ || !stopped_ || !changed_) {
    close_events();
    return STATUS_ERROR;
  }
  window_ = window;
  if (PortThread::Start(nullptr, true, true, EVENT_THREAD_STACK).IsError()) {
    close_events();
    return STATUS_ERROR;
  }
  // Reset before Resume, so that the signal Run gives when it ends cannot be wiped out. window_ is
  // likewise set before the thread runs, because PostNow reads it without start_lock_.
  wince::ResetEvent(stopped_);
  SetPriority(wince::THREAD_PRIORITY_NORMAL);
  Resume();
  running_ = true;
  return STATUS_OK;
}

void PortSocketManager::Stop() {
  LockGuard guard(&start_lock_);
  if (!running_) return;
  // start_lock_ is held through both waits, which works because Run takes only table_lock_. A
  // caller that held table_lock_ here would wait for ever, since Run needs that lock before it
  // signals stopped_.
  wince::SetEvent(stop_);
  wince::WaitForSingleObject(stopped_, wince::INFINITE);
  // The thread has let go of the table; it ends without touching anything else.
  wince::WaitForSingleObject(Handle(), wince::INFINITE);
  CloseThreadHandle();
  for (wince::HANDLE* event : {&stop_, &stopped_, &changed_}) {
    wince::CloseHandle(*event);
    *event = nullptr;
  }
  running_ = false;
}

PortSocketManager::Registration* PortSocketManager::Find(wince::SOCKET socket) {
  // The pointer returned is good only while table_lock_ is held and until the next RemoveAt, which
  // moves entries.
  for (int i = 0; i < count_; ++i) {
    if (table_[i].socket == socket) return &table_[i];
  }
  return nullptr;
}

void PortSocketManager::RemoveAt(Registration* registration) {
  // The last entry fills the gap, so the table stays dense but its order changes. With three
  // entries, removing the first moves the third into its place and leaves count_ at 2.
  if (registration->event) wince::WSACloseEvent(registration->event);
  *registration = table_[--count_];
}

int PortSocketManager::SelectEvents(wince::SOCKET socket, wince::UINT message, long mask) {
  LockGuard guard(&table_lock_);
  Registration* registration = Find(socket);
  if (registration) {
    wince::WSACloseEvent(registration->event);
    // Cleared so that RemoveAt does not close the same event a second time.
    registration->event = nullptr;
    if (mask == 0) {
      // A null event with mask 0 ends Winsock's own record of interest in the socket.
      wince::WSAEventSelect(socket, nullptr, 0);
      RemoveAt(registration);
      if (changed_) wince::SetEvent(changed_);
      return 0;
    }
    registration->message = message;
    registration->mask = mask;
  } else {
    if (mask == 0) return 0;
    // The wait covers only so many objects: a registration beyond them would
    // never be heard, so it is refused.
    if (count_ == MAX_REGISTRATIONS) return -1;
    registration = &table_[count_++];
    *registration = Registration{socket, nullptr, message, mask, false, false, false, 0, {}, {}};
  }
  // Each selection gets a fresh event, for a new socket and a known one alike. The event thread
  // may still hold the old handle in its wait list, which is why changed_ is signalled at the end.
  registration->event = wince::WSACreateEvent();
  int result = 0;
  // A failed selection drops the whole registration, even one that worked before, so no entry
  // stays in the table without a working event.
  if (!registration->event || wince::WSAEventSelect(socket, registration->event, mask) != 0) {
    wince::WSAEventSelect(socket, nullptr, 0);
    RemoveAt(registration);
    result = -1;
  }
  if (changed_) wince::SetEvent(changed_);
  return result;
}

void PortSocketManager::WakeAll() {
  LockGuard guard(&table_lock_);
  for (int i = 0; i < count_; ++i) {
    // The flag goes with the signal because the event alone tells nothing: PostEvents finds no
    // network event recorded and posts the wake only on account of woken.
    table_[i].woken = true;
    wince::SetEvent(table_[i].event);
  }
}

int PortSocketManager::RegistrationCount() {
  LockGuard guard(&table_lock_);
  return count_;
}

bool PortSocketManager::PostNow(const Registration& registration, int code, int error) {
  // Both values share lParam: a close (32) with error 10054 becomes 0x27460020, and
  // NetworkWindowProc takes the halves apart again. Only the low 16 bits of an error survive the
  // trip.
  return wince::PostMessageW(window_, registration.message, registration.socket,
                             static_cast<wince::LPARAM>((static_cast<uint32_t>(error) << 16) |
                                                        static_cast<uint32_t>(code))) !=
         wince::FALSE;
}

void PortSocketManager::Post(Registration& registration, int code, int error) {
  // Posting directly is allowed only when nothing is owed; otherwise a new event would overtake
  // older ones of the same socket.
  if (registration.owed_count == 0 && PostNow(registration, code, error)) return;
  for (int i = 0; i < registration.owed_count; ++i) {
    if (registration.owed_code[i] == code) {
      // A code already owed keeps its place in the order and takes the newer error.
      registration.owed_error[i] = error;
      return;
    }
  }
  // Each code is owed once at most, so the room never runs out.
  registration.owed_code[registration.owed_count] = code;
  registration.owed_error[registration.owed_count] = error;
  ++registration.owed_count;
  // The event thread may be waiting without a time limit.
  if (changed_) wince::SetEvent(changed_);
}

bool PortSocketManager::PostOwed(Registration& registration) {
  int posted = 0;
  // Stops at the first failure to keep the order. If three are owed and only the first can be
  // posted, the second and third move to places 0 and 1, and the answer is false.
  while (posted < registration.owed_count &&
         PostNow(registration, registration.owed_code[posted], registration.owed_error[posted])) {
    ++posted;
  }
  for (int i = posted; i < registration.owed_count; ++i) {
    registration.owed_code[i - posted] = registration.owed_code[i];
    registration.owed_error[i - posted] = registration.owed_error[i];
  }
  registration.owed_count -= posted;
  return registration.owed_count == 0;
}

bool PortSocketManager::PostEvents(Registration& registration) {
  // The events are left recorded and the event object signalled. Run must therefore stop waiting
  // on it, or each wait would return at once until the read ends.
  if (registration.reading) {
    registration.held = true;
    return true;
  }
  PostOwed(registration);
  wince::WSANETWORKEVENTS events{};
  // WSAEnumNetworkEvents copies the recorded events, clears them and resets the event object in
  // one step. If it fails, a wake is posted below in place of the events.
  const bool enumerated = wince::WSAEnumNetworkEvents(registration.socket, registration.event, &events) == 0;
  if (!enumerated) events.lNetworkEvents = 0;
  for (int bit = wince::FD_READ_BIT; bit <= wince::FD_CLOSE_BIT; ++bit) {
    if (events.lNetworkEvents & (1L << bit)) Post(registration, 1 << bit, events.iErrorCode[bit]);
  }
  // A wake that met a real event in the same reset would otherwise be lost.
  // Nothing recorded is no wake: the core thread may have taken the events
  // since the signal.
  if (!enumerated || registration.woken) Post(registration, SOCKET_EVENT_WAKE, 0);
  registration.woken = false;
  return false;
}

void PortSocketManager::BeginRead(wince::SOCKET socket) {
  LockGuard guard(&table_lock_);
  if (Registration* registration = Find(socket)) registration->reading = true;
}

void PortSocketManager::EndRead(wince::SOCKET socket) {
  LockGuard guard(&table_lock_);
  Registration* registration = Find(socket);
  if (!registration) return;
  registration->reading = false;
  if (!registration->held) return;
  registration->held = false;
  // The rebuild puts the socket's event back on the wait list. If events were left recorded the
  // object is still signalled, so the next wait returns for it at once.
  if (changed_) wince::SetEvent(changed_);
}

bool PortSocketManager::TakeReadEvent(wince::SOCKET socket, int* error) {
  LockGuard guard(&table_lock_);
  Registration* registration = Find(socket);
  if (!registration || !registration->event) return false;
  wince::WSANETWORKEVENTS events{};
  // This resets the event object, which is also how a wake is signalled, hence the renewed signal
  // below when one is owed.
  if (wince::WSAEnumNetworkEvents(socket, registration->event, &events) != 0) return false;
  // A wake still owed stays with the event thread.
  if (registration->woken) wince::SetEvent(registration->event);
  // Starts at the write bit because the read event goes to the caller instead of the queue. *error
  // is written whenever the enumeration worked, and left alone on the two early returns.
  for (int bit = wince::FD_WRITE_BIT; bit <= wince::FD_CLOSE_BIT; ++bit) {
    if (events.lNetworkEvents & (1L << bit)) Post(*registration, 1 << bit, events.iErrorCode[bit]);
  }
  *error = events.iErrorCode[wince::FD_READ_BIT];
  return (events.lNetworkEvents & wince::FD_READ) != 0;
}

void PortSocketManager::PostReadEvent(wince::SOCKET socket, int error) {
  LockGuard guard(&table_lock_);
  if (Registration* registration = Find(socket)) Post(*registration, wince::FD_READ, error);
}

uint32_t PortSocketManager::Run() {
  // Slots 0 and 1 hold stop_ and changed_, and the socket events follow. When several are
  // signalled the wait reports the lowest slot, so stopping and table changes go ahead of socket
  // traffic.
  wince::HANDLE handles[wince::MAXIMUM_WAIT_OBJECTS];
  wince::DWORD count = 2;
  handles[0] = stop_;
  handles[1] = changed_;
  auto rebuild = [&] {
    LockGuard guard(&table_lock_);
    count = 2;
    for (int i = 0; i < count_; ++i) {
      // Held sockets are left out until EndRead. MAX_REGISTRATIONS leaves room for the two fixed
      // slots, so the array cannot overflow.
      if (!table_[i].held) handles[count++] = table_[i].event;
    }
  };
  for (;;) {
    // Owed events are tried again before every wait, so a busy socket
    // cannot keep another's waiting.
    wince::DWORD timeout = wince::INFINITE;
    {
      LockGuard guard(&table_lock_);
      for (int i = 0; i < count_; ++i) {
        if (!PostOwed(table_[i])) timeout = OWED_RETRY_MS;
      }
    }
    wince::DWORD result = wince::WaitForMultipleObjects(count, handles, wince::FALSE, timeout);
    if (result == wince::WAIT_OBJECT_0) {
      LockGuard guard(&table_lock_);
      // Signalled under the lock, so no caller is halfway through a table change when the thread
      // gives the table up.
      wince::SetEvent(stopped_);
      return 0;
    }
    if (result >= wince::WAIT_OBJECT_0 + 2 && result < wince::WAIT_OBJECT_0 + count) {
      LockGuard guard(&table_lock_);
      // The entry is found by its event handle and not by its slot, because RemoveAt may have
      // moved entries since the list was built. If it is gone, nothing is posted and the pending
      // changed_ signal brings the rebuild.
      wince::HANDLE event = handles[result - wince::WAIT_OBJECT_0];
      bool held = false;
      for (int i = 0; i < count_; ++i) {
        if (table_[i].event == event) {
          held = PostEvents(table_[i]);
          break;
        }
      }
      // The list needs rebuilding only when this socket was just held. A change, a timeout or a
      // failed wait goes straight to the rebuild.
      if (!held) continue;
    }
    // List changed, or a wait on an event closed meanwhile: wait on the
    // table as it is now.
    rebuild();
  }
}

void AxRegisterWindowClasses() {}

Status CreateNetworkWindow() {
  // Each step has its own flag or handle, so a call after a partial failure goes on from the step
  // that failed and does not repeat the earlier ones.
  if (!g_class_registered) {
    wince::WNDCLASSW window_class{};
    window_class.lpfnWndProc = &NetworkWindowProc;
    window_class.lpszClassName = NETWORK_CLASS;
    if (!wince::RegisterClassW(&window_class)) return STATUS_ERROR;
    g_class_registered = true;
  }
  AxRegisterWindowClasses();
  if (!g_network_window) {
    g_network_window = wince::CreateWindowExW(0, NETWORK_CLASS, NETWORK_CLASS, wince::WS_POPUP, 0, 0, 0, 0, nullptr,
                                              nullptr, nullptr, nullptr);
    if (!g_network_window) return STATUS_ERROR;
  }
  if (!g_winsock_started) {
    wince::WSADATA data;
    wince::WSAStartup(wince::MAKEWORD(1, 1), &data);
    g_winsock_started = true;
  }
  return PortSocketManager::Get()->Start(g_network_window);
}

wince::HWND NetworkWindow() { return g_network_window; }

wince::LRESULT NetworkWindowProc(wince::HWND window, wince::UINT message, wince::WPARAM wparam,
                                 wince::LPARAM lparam) {
  // Going through uint32_t keeps the shift free of sign extension, so the error arrives as 0 to
  // 65535.
  auto high = static_cast<int>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
  switch (message) {
    case WM_SOCKET_EVENT:
      WinPortSocket::DispatchNetworkEvent(static_cast<wince::SOCKET>(wparam), static_cast<int>(lparam & 0xFFFF), high);
      return 0;
    case WM_LOOKUP_RESULT:
      WinPortResolver::DispatchLookupResult(static_cast<uint64_t>(wparam), high);
      return 0;
    default:
      return wince::DefWindowProcW(window, message, wparam, lparam);
  }
}

void DestroyNetworkWindow() {
  StopTimeZoneRefresher();
  FreePlatformFolders();
  // The event thread posts to the window and calls Winsock, so it ends before either is taken
  // away. The class follows its window, since a class in use cannot be unregistered. Cleared flags
  // make a second call pass over these steps.
  PortSocketManager::Get()->Stop();
  if (g_network_window && wince::IsWindow(g_network_window)) wince::DestroyWindow(g_network_window);
  g_network_window = nullptr;
  if (g_class_registered) wince::UnregisterClassW(NETWORK_CLASS, nullptr);
  g_class_registered = false;
  if (g_winsock_started) wince::WSACleanup();
  g_winsock_started = false;
}

// Only the time zone refresher starts here. The window and the socket manager come from
// CreateNetworkWindow, although Destroy takes all of them down.
void NetworkModule::Init(const CoreStartupInfo&) {
  // PortSystemInfo may have started it already; there is only ever one.
  RaiseIfError(StartTimeZoneRefresher());
}

void NetworkModule::Destroy() { DestroyNetworkWindow(); }
