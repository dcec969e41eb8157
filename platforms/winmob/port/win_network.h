// The port's network plumbing: the hidden network window that the core
// thread owns, the socket event thread that turns socket events into its
// messages, and module 53 that tears them down.
#pragma once

#include <wince/kernel.h>
#include <wince/window.h>
#include <wince/winsock.h>

#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/port/port_thread.h"

class WinPortSocket;
class WinPortResolver;

inline constexpr wince::UINT WM_SOCKET_EVENT = wince::WM_USER + 1;   // wParam socket, lParam error << 16 | event
inline constexpr wince::UINT WM_LOOKUP_RESULT = wince::WM_USER + 2;  // wParam look-up serial, lParam error << 16
// Event code of a wake-up with no network event: the connection went down.
inline constexpr int SOCKET_EVENT_WAKE = 11;

// What the port's sockets and resolvers ask of the data connection.
class DataConnection {
 public:
  virtual ~DataConnection() = default;
  virtual bool IsConnected() = 0;
  // STATUS_OK when connected or an establish is under way; STATUS_ERROR when
  // no connection can be had now.
  virtual Status RequestConnection() = 0;
  // A waiter is told through StartConnect or StartLookup once the outcome is
  // known. STATUS_NO_MEMORY when it cannot be held.
  virtual Status AddWaitingSocket(WinPortSocket* socket) = 0;
  virtual Status AddWaitingResolver(WinPortResolver* resolver) = 0;
  virtual void RemoveWaitingSocket(WinPortSocket* socket) = 0;
  virtual void RemoveWaitingResolver(WinPortResolver* resolver) = 0;
  // A connected socket uses the connection from its connect to its end.
  virtual void AddUse() = 0;
  virtual void DropUse() = 0;
};

// Null without one; the connection manager sets itself (not owned).
DataConnection* CurrentDataConnection();
void SetDataConnection(DataConnection* connection);

class PortSocketManager : public PortThread {
 public:
  // Two wait slots are the manager's own.
  static constexpr int MAX_REGISTRATIONS = wince::MAXIMUM_WAIT_OBJECTS - 2;
  // How long the event thread waits before posting owed events again.
  static constexpr wince::DWORD OWED_RETRY_MS = 20;

  // Made on first use and destroyed at process exit.
  static PortSocketManager* Get();

  // STATUS_OK, or STATUS_ERROR when its events or thread cannot be had.
  Status Start(wince::HWND window);
  void Stop();
  bool IsRunning() const { return running_; }
  // 0, or -1 when the registration or the event selection failed (also for
  // a socket beyond MAX_REGISTRATIONS); a mask of 0 removes it.
  int SelectEvents(wince::SOCKET socket, wince::UINT message, long mask);
  // Every registered socket gets SOCKET_EVENT_WAKE.
  void WakeAll();
  // While the core thread reads a socket in a row its events are the core
  // thread's: an event thread woken by them stops waiting on them instead
  // of posting, so a receive that leaves bytes waiting costs no message.
  // Once the read ends, what is still recorded is the event thread's again.
  void BeginRead(wince::SOCKET socket);
  void EndRead(wince::SOCKET socket);
  // Takes the socket's recorded events on the caller's thread: true when a
  // read is among them (*error its code); the others are posted as the
  // event thread would post them.
  bool TakeReadEvent(wince::SOCKET socket, int* error);
  // Posts a read event for the socket from the caller's thread, as the
  // event thread would.
  void PostReadEvent(wince::SOCKET socket, int error);
  int RegistrationCount();

  uint32_t Run() override;

 private:
  // Every event bit and the wake.
  static constexpr int OWED_EVENTS = wince::FD_CLOSE_BIT + 2;
  struct Registration {
    wince::SOCKET socket;
    wince::WSAEVENT event;
    wince::UINT message;
    long mask;
    bool woken;  // a wake is owed, even when real events come with it
    bool reading;  // by the core thread
    bool held;     // not waited on until the read ends
    // Events whose message could not be posted, in order, each code once;
    // they go before any newer one.
    int owed_count;
    int owed_code[OWED_EVENTS];
    int owed_error[OWED_EVENTS];
  };

  PortSocketManager();
  ~PortSocketManager() override;
  friend struct PortSocketManagerHolder;

  // Under the table lock.
  Registration* Find(wince::SOCKET socket);
  void RemoveAt(Registration* registration);
  // True when it held the registration.
  bool PostEvents(Registration& registration);
  // A message that cannot be posted (its queue out of memory) is owed and
  // posted again later, never lost: a lost read or close would leave its
  // connection waiting for ever.
  void Post(Registration& registration, int code, int error);
  bool PostNow(const Registration& registration, int code, int error);
  // False while some stay owed.
  bool PostOwed(Registration& registration);

  Registration table_[MAX_REGISTRATIONS];
  int count_ = 0;
  wince::HANDLE stop_ = nullptr;
  wince::HANDLE changed_ = nullptr;
  wince::HANDLE stopped_ = nullptr;
  wince::HWND window_ = nullptr;
  bool running_ = false;
  wince::CRITICAL_SECTION table_lock_;
  wince::CRITICAL_SECTION start_lock_;
};

// Kept for the ActiveX host's window classes; it has none to register yet.
void AxRegisterWindowClasses();

// On the core thread at its start: the "NimboNetwork" window, Winsock and the
// socket manager. STATUS_ERROR when the class or the window cannot be made,
// or the manager does not start.
Status CreateNetworkWindow();
wince::HWND NetworkWindow();
wince::LRESULT NetworkWindowProc(wince::HWND window, wince::UINT message, wince::WPARAM wparam,
                                 wince::LPARAM lparam);
// Stops what CreateNetworkWindow started, in reverse; safe to call twice.
void DestroyNetworkWindow();

// Module 53 of g_core.
class NetworkModule : public CoreModule {
 public:
  ~NetworkModule() override { Destroy(); }
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
};
