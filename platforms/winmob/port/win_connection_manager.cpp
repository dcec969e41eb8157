/*
 * Asks the Windows Mobile connection planner for a data connection and follows its progress on one
 * window. RequestConnection returns without waiting; the planner later reports through WM_USER
 * messages, which WindowProc hands to OnStatus. The attempt timer and changed settings reach
 * OnStatus too, as two extra status codes, so ends of an attempt are dealt with in one place. A
 * success or failure empties the lists of waiting sockets and resolvers by calling each one back.
 * ConnectionsModule builds the manager, publishes it and links it to the watched settings, which
 * must outlive it.
 */
#include "platforms/winmob/port/win_connection_manager.h"

#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/prefs/connection_destination_list.h"
#include "core/prefs/network_proxy_reread.h"
#include "core/prefs/pref_module.h"
#include "platforms/winmob/port/win_port_socket.h"

namespace {

// This window property leads the static WindowProc back to its manager. It is set when a window is
// taken on and removed in Detach.
constexpr const char16_t* MANAGER_PROPERTY = u"WCEConMgr";
constexpr const char16_t* NOTIFIER_CLASS = u"WINCE_CONN_NOTIFIER";
// Upper limit on how long SetPriority blocks its calling thread.
constexpr wince::DWORD API_READY_WAIT_MS = 1000;
constexpr wince::UINT CS_VREDRAW = 0x1;
constexpr wince::UINT CS_HREDRAW = 0x2;
constexpr intptr_t WHITE_BRUSH = 0;
constexpr intptr_t MESSAGE_BOX_FLAGS = 257;
constexpr const char* ERROR_TITLE = "Connection Error";
constexpr const char* ERROR_TEXT = "Could not able to connect! Kindly check your connection settings.";

// The timer callback gets no context pointer, so it finds the manager through this.
WinConnectionManager* g_manager = nullptr;
TypedAddressNormalizer g_normalizer = nullptr;

// Finds a planner function by ordinal. The cast is unchecked, so Proc must match the ordinal's
// real signature, and callers test the result for null before calling it.
template <class Proc>
Proc Cellcore(wince::WORD ordinal) {
  return reinterpret_cast<Proc>(wince::GetCellcoreProc(ordinal));
}

// Statuses that end an attempt and make OnStatus let the connection go. WAITINGFORPHONE counts as
// a failure, while WAITINGCONNECTION and WAITINGFORRESOURCE keep the attempt alive. DISCONNECTED
// is left out because OnStatus handles it separately, without telling the waiters.
bool IsFailureStatus(wince::DWORD status) {
  switch (status) {
    case wince::CONNMGR_STATUS_UNKNOWN:
    case wince::CONNMGR_STATUS_CONNECTIONFAILED:
    case wince::CONNMGR_STATUS_CONNECTIONCANCELED:
    case wince::CONNMGR_STATUS_NOPATHTODESTINATION:
    case wince::CONNMGR_STATUS_WAITINGFORPHONE:
    case wince::CONNMGR_STATUS_PHONEOFF:
    case wince::CONNMGR_STATUS_EXCLUSIVECONFLICT:
    case wince::CONNMGR_STATUS_CONNECTIONLINKFAILED:
    case CONNECTION_STATUS_ATTEMPT_TIMEOUT:
    case CONNECTION_STATUS_SETTINGS_CHANGED:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Both conversions below copy raw bytes, so a difference in size must stop the build.
static_assert(sizeof(wince::GUID) == sizeof(ConnectionGuid::bytes));

ConnectionGuid ToConnectionGuid(const wince::GUID& guid) {
  ConnectionGuid bytes;
  std::memcpy(bytes.bytes, &guid, sizeof(bytes.bytes));
  return bytes;
}

wince::GUID ToPlatformGuid(const ConnectionGuid& guid) {
  wince::GUID platform;
  std::memcpy(&platform, guid.bytes, sizeof(platform));
  return platform;
}

void SetTypedAddressNormalizer(TypedAddressNormalizer normalizer) { g_normalizer = normalizer; }

WinConnectionManager* CurrentConnectionManager() { return g_manager; }

WinConnectionManager::WinConnectionManager() {
  wince::InitializeCriticalSection(&lock_);
  g_manager = this;
}

WinConnectionManager::~WinConnectionManager() {
  // The timer and the window can both call into the manager, so they are cut off before the lock
  // is deleted.
  StopAttemptTimer();
  Detach();
  if (g_manager == this) g_manager = nullptr;
  wince::DeleteCriticalSection(&lock_);
}

int WinConnectionManager::Attach(wince::HWND window) {
  if (window && wince::IsWindow(window)) {
    // The property goes on before the procedure is swapped, so the first message through
    // WindowProc already finds the manager.
    if (!wince::SetPropW(window, MANAGER_PROPERTY, this)) return -1;
    previous_procedure_ = reinterpret_cast<wince::WNDPROC>(
        wince::SetWindowLongPtrW(window, wince::GWL_WNDPROC, reinterpret_cast<intptr_t>(&WindowProc)));
    window_ = window;
    // Makes Detach restore the old procedure instead of destroying a window that belongs to
    // someone else.
    own_window_ = false;
    return 0;
  }
  return MakeNotifierWindow() ? 0 : -1;
}

void WinConnectionManager::Detach() {
  if (!window_) return;
  // The window's owner may have destroyed it already; then only the fields are cleared.
  if (wince::IsWindow(window_)) {
    // Removed first, so messages sent while the window is being destroyed no longer reach the
    // manager.
    wince::RemovePropW(window_, MANAGER_PROPERTY);
    if (own_window_) {
      wince::DestroyWindow(window_);
      // A class can be unregistered only once its windows are gone, hence after DestroyWindow.
      wince::UnregisterClassW(NOTIFIER_CLASS, nullptr);
    } else if (previous_procedure_) {
      wince::SetWindowLongPtrW(window_, wince::GWL_WNDPROC, reinterpret_cast<intptr_t>(previous_procedure_));
    }
  }
  window_ = nullptr;
  previous_procedure_ = nullptr;
  own_window_ = false;
}

bool WinConnectionManager::MakeNotifierWindow() {
  if (window_) return true;
  // Another instance's notifier means the system has one already.
  if (wince::FindWindowW(NOTIFIER_CLASS, nullptr)) return false;
  wince::WNDCLASSW window_class{};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &WindowProc;
  window_class.hbrBackground = reinterpret_cast<void*>(WHITE_BRUSH);
  window_class.lpszClassName = NOTIFIER_CLASS;
  // A class left registered from earlier is good enough and is used as it is.
  if (!wince::RegisterClassW(&window_class) && wince::GetLastError() != wince::ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  wince::HWND window = wince::CreateWindowExW(0, NOTIFIER_CLASS, u"Nimbo", wince::WS_CLIPCHILDREN, wince::CW_USEDEFAULT,
                                              wince::CW_USEDEFAULT, wince::CW_USEDEFAULT, wince::CW_USEDEFAULT,
                                              nullptr, nullptr, nullptr, nullptr);
  // The clean-up keeps the failure's last error for the caller.
  auto give_up = [](wince::HWND made) {
    wince::DWORD error = wince::GetLastError();
    if (made) wince::DestroyWindow(made);
    wince::UnregisterClassW(NOTIFIER_CLASS, nullptr);
    wince::SetLastError(error);
    return false;
  };
  if (!window) return give_up(nullptr);
  if (!wince::SetPropW(window, MANAGER_PROPERTY, this)) return give_up(window);
  window_ = window;
  own_window_ = true;
  return true;
}

wince::LRESULT WinConnectionManager::WindowProc(wince::HWND window, wince::UINT message, wince::WPARAM wparam,
                                                wince::LPARAM lparam) {
  // Null for messages that arrive during CreateWindowExW, before the property is set; those fall
  // through to DefWindowProcW.
  auto* manager = static_cast<WinConnectionManager*>(wince::GetPropW(window, MANAGER_PROPERTY));
  // WM_USER is consumed here, so the original procedure of a subclassed window does not see it
  // while the manager is attached. The status travels in wparam.
  if (manager && message == wince::WM_USER) {
    manager->OnStatus(static_cast<wince::DWORD>(wparam));
    return 0;
  }
  if (manager && manager->previous_procedure_) {
    return wince::CallWindowProcW(manager->previous_procedure_, window, message, wparam, lparam);
  }
  return wince::DefWindowProcW(window, message, wparam, lparam);
}

// STATUS_OK means connected or under way, not necessarily up; the outcome comes later through the
// waiting lists. The refusal during status handling stops a waiter that is just being told of a
// failure from starting a new attempt in the middle of it.
Status WinConnectionManager::RequestConnection() {
  if (status_handling_ || declined_) return STATUS_ERROR;
  if (IsConnected() || connecting_) return STATUS_OK;
  // Each failing path below must clear this again, or later requests would return STATUS_OK with
  // no attempt running.
  connecting_ = true;
  if (!window_ && !MakeNotifierWindow()) {
    connecting_ = false;
    return STATUS_ERROR;
  }
  wince::CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof(info);
  info.dwParams = wince::CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = wince::CONNMGR_FLAG_PROXY_HTTP | wince::CONNMGR_FLAG_PROXY_WAP;
  info.dwPriority = ConnectionSettings::ESTABLISH_PRIORITY;
  info.bExclusive = wince::FALSE;
  info.bDisabled = wince::FALSE;
  info.guidDestNet = ToPlatformGuid(settings_->destination);
  info.hWnd = window_;
  info.uMsg = wince::WM_USER;
  info.lParam = reinterpret_cast<wince::LPARAM>(this);
  // Stays E_FAIL when the lock is busy or the planner function is not found, so both end in the
  // same failure branch.
  wince::HRESULT result = wince::E_FAIL;
  // Another establish under way makes this one fail rather than wait.
  if (wince::TryEnterCriticalSection(&lock_)) {
    auto establish = Cellcore<wince::ConnMgrEstablishConnectionProc>(wince::CONNMGR_ORDINAL_ESTABLISH);
    if (establish) result = establish(&info, &connection_);
    wince::LeaveCriticalSection(&lock_);
  }
  if (result < 0) {
    connecting_ = false;
    return STATUS_ERROR;
  }
  return STATUS_OK;
}

// Reached from planner messages, the attempt timer and the settings notices. Statuses in none of
// the branches are only recorded, after stopping the timer.
void WinConnectionManager::OnStatus(wince::DWORD status) {
  status_ = status;
  bool waiting = status == wince::CONNMGR_STATUS_WAITINGCONNECTION || status == wince::CONNMGR_STATUS_WAITINGFORRESOURCE;
  if (!waiting) StopAttemptTimer();
  if (IsFailureStatus(status)) {
    status_handling_ = true;
    connecting_ = false;
    // The handle is released before the waiters are told, so their callbacks do not see the failed
    // connection as still held.
    Disconnect(static_cast<int>(status));
    TellFailure();
    // A timeout or a settings change comes from this program itself and brings up no message box.
    if (status != CONNECTION_STATUS_ATTEMPT_TIMEOUT && status != CONNECTION_STATUS_SETTINGS_CHANGED) {
      ShowConnectionError(status);
    }
    status_handling_ = false;
  } else if (status == wince::CONNMGR_STATUS_CONNECTED) {
    connecting_ = false;
    ShowConnectionError(status);
    TellSuccess();
  } else if (status == wince::CONNMGR_STATUS_DISCONNECTED) {
    connecting_ = false;
  } else if (waiting) {
    // Each waiting status restarts the timer, so the limit counts from the latest one, not from
    // the start of the attempt.
    StartAttemptTimer();
  }
}

void WinConnectionManager::TellSuccess() {
  // The proxy values are refreshed before the first waiter starts.
  if (rereader_) rereader_->RereadProxy();
  // Nothing in the core starts a load again that waits on its socket, so
  // forgetting the waiters would leave those loads hanging: each is told the
  // connection is up, one at a time as on failure.
  while (waiting_sockets_.GetCount() > 0) {
    // Taken off the list before the call, and the count is read afresh each round, so a callback
    // may change the list.
    auto* socket = static_cast<WinPortSocket*>(waiting_sockets_.Remove(0));
    socket->StartConnect(true);
  }
  while (waiting_resolvers_.GetCount() > 0) {
    auto* resolver = static_cast<WinPortResolver*>(waiting_resolvers_.Remove(0));
    resolver->StartLookup(true);
  }
  if (network_listener_) network_listener_->OnNetworkUp();
}

void WinConnectionManager::TellFailure() {
  // Every waiter is told, one at a time, so that one deleted by an earlier
  // callback has left the list before its turn.
  while (waiting_sockets_.GetCount() > 0) {
    auto* socket = static_cast<WinPortSocket*>(waiting_sockets_.Remove(0));
    socket->StartConnect(false);
  }
  while (waiting_resolvers_.GetCount() > 0) {
    auto* resolver = static_cast<WinPortResolver*>(waiting_resolvers_.Remove(0));
    resolver->StartLookup(false);
  }
}

void WinConnectionManager::AttemptTimerProc(wince::HWND, wince::UINT, uintptr_t id, wince::DWORD) {
  // A timer message already queued when its timer was killed can still arrive; its id no longer
  // matches and it is dropped.
  if (!g_manager || id == 0 || id != g_manager->attempt_timer_) return;
  // Windows timers repeat until killed, so this makes it fire once.
  g_manager->StopAttemptTimer();
  g_manager->OnStatus(CONNECTION_STATUS_ATTEMPT_TIMEOUT);
}

void WinConnectionManager::StartAttemptTimer() {
  StopAttemptTimer();
  // With a null window the system picks the id. A failed SetTimer returns 0, which is also the
  // mark for no timer.
  attempt_timer_ = wince::SetTimer(nullptr, 0, settings_->attempt_timeout_ms, &AttemptTimerProc);
}

void WinConnectionManager::StopAttemptTimer() {
  if (!attempt_timer_) return;
  wince::KillTimer(nullptr, attempt_timer_);
  attempt_timer_ = 0;
}

// Without a handle this only clears declined_: status_ stays as it was and no listener is told.
// Otherwise the given status becomes the new status_.
void WinConnectionManager::Disconnect(int status) {
  declined_ = false;
  if (!connection_) return;
  StopAttemptTimer();
  // Must come before connection_ is cleared, since SetPriority does nothing without a handle.
  SetPriority(settings_->step_down_priority);
  if (auto release = Cellcore<wince::ConnMgrReleaseConnectionProc>(wince::CONNMGR_ORDINAL_RELEASE)) {
    release(connection_, settings_->cache_seconds);
  }
  // Cleared before the callbacks below, so a nested Disconnect returns early and a proxy read
  // finds no connection.
  connection_ = nullptr;
  connecting_ = false;
  status_ = static_cast<wince::DWORD>(status);
  if (network_listener_) network_listener_->OnNetworkDown();
  if (rereader_) rereader_->RereadProxy();
  PortSocketManager::Get()->WakeAll();
}

void WinConnectionManager::SetPriority(uint32_t priority) {
  if (!connection_) return;
  if (auto ready = Cellcore<wince::ConnMgrApiReadyEventProc>(wince::CONNMGR_ORDINAL_API_READY_EVENT)) {
    if (wince::HANDLE event = ready()) {
      wince::WaitForSingleObject(event, API_READY_WAIT_MS);
      // The event handle belongs to this call, so it is closed whether the wait succeeded or timed
      // out.
      wince::CloseHandle(event);
    }
  }
  if (auto set = Cellcore<wince::ConnMgrSetConnectionPriorityProc>(wince::CONNMGR_ORDINAL_SET_PRIORITY)) {
    set(connection_, priority);
  }
}

void WinConnectionManager::AddUse() {
  // Only the first user raises the priority and only the last lowers it: two AddUse and two
  // DropUse calls take the count through 1, 2, 1, 0 and call SetPriority twice.
  if (++use_count_ == 1) SetPriority(settings_->step_up_priority);
}

void WinConnectionManager::DropUse() {
  // A surplus drop is ignored, so the count cannot go below zero.
  if (use_count_ == 0) return;
  if (--use_count_ == 0) SetPriority(settings_->step_down_priority);
}

void WinConnectionManager::ShowConnectionError(wince::DWORD status) {
  // A status that arrives while a box is still being sent adds no second one.
  if (message_shown_) return;
  message_shown_ = true;
  intptr_t words[HOST_MESSAGE_BOX_WORDS] = {};
  words[0] = static_cast<intptr_t>(status);
  words[2] = reinterpret_cast<intptr_t>(ERROR_TITLE);
  words[3] = reinterpret_cast<intptr_t>(ERROR_TEXT);
  words[5] = reinterpret_cast<intptr_t>("");
  words[7] = MESSAGE_BOX_FLAGS;
  GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_MESSAGE_BOX, words, HOST_MESSAGE_BOX_WORDS);
  message_shown_ = false;
}

// True only when the URL maps to a different destination while a connection handle is held. False
// covers mapping switched off, an empty or unmappable URL, an unchanged destination, and the case
// with no handle yet.
bool WinConnectionManager::CheckUrlDestination(std::u16string_view url) {
  if (!settings_->map_urls || url.empty()) return false;
  UniString normalized;
  if (g_normalizer) g_normalizer(url, &normalized).Ignore();
  UniString given;
  if (normalized.IsEmpty()) {
    // The view need not end in a terminator, but the planner takes a C string, hence the copy.
    if (given.Set(url.data(), static_cast<int>(url.size())).IsError()) return false;
  }
  const uni_char* text = normalized.IsEmpty() ? given.CStr() : normalized.CStr();
  auto map = Cellcore<wince::ConnMgrMapURLProc>(wince::CONNMGR_ORDINAL_MAP_URL);
  wince::GUID destination;
  if (!map || map(text, &destination) < 0) return false;
  ConnectionGuid mapped = ToConnectionGuid(destination);
  if (!connection_) {
    // Nothing has to be dropped, so the next RequestConnection simply uses the new destination.
    settings_->destination = mapped;
    return false;
  }
  if (mapped == settings_->destination) return false;
  // Stored before the message goes out, so a request made after the old connection is dropped
  // already uses the new destination.
  settings_->destination = mapped;
  if (connecting_ || IsConnected()) {
    // Sent, not posted: OnStatus has let the old connection go and failed its waiters by the time
    // this returns.
    wince::SendMessageW(window_, wince::WM_USER, CONNECTION_STATUS_SETTINGS_CHANGED, 0);
  }
  return true;
}

Status WinConnectionManager::FillDestinationList(ConnectionDestinationList* list) {
  auto enumerate = Cellcore<wince::ConnMgrEnumDestinationsProc>(wince::CONNMGR_ORDINAL_ENUM_DESTINATIONS);
  list->Clear();
  wince::CONNMGR_DESTINATION_INFO info;
  // Walks the indexes from 0 until the planner refuses one. Without the planner function the list
  // is left empty.
  for (int index = 0; enumerate && enumerate(index, &info) >= 0; ++index) {
    // Ends the fixed array by force, so that Add cannot read past it.
    info.szDescription[sizeof(info.szDescription) / sizeof(info.szDescription[0]) - 1] = 0;
    RETURN_IF_ERROR(list->Add(ToConnectionGuid(info.guid), info.szDescription));
  }
  list->SetSelected(settings_->destination);
  return STATUS_OK;
}

void WinConnectionManager::OnSettingsChanged() {
  // Posted, so the connection is dropped later from the message loop and not inside the settings
  // callback. Without a window there is nothing to tell.
  if (window_) wince::PostMessageW(window_, wince::WM_USER, CONNECTION_STATUS_SETTINGS_CHANGED, 0);
}

Own<wince::PROXY_CONFIG> WinConnectionManager::FetchProxyRecord() {
  if (!IsConnected() || !connection_) return nullptr;
  auto message = Cellcore<wince::ConnMgrProviderMessageProc>(wince::CONNMGR_ORDINAL_PROVIDER_MESSAGE);
  Own<wince::PROXY_CONFIG> record = MakeOwn<wince::PROXY_CONFIG>();
  if (!message || !record) return nullptr;
  // Fields the provider leaves alone then read as zero or as empty strings.
  std::memset(record.get(), 0, sizeof(wince::PROXY_CONFIG));
  // Set before the call to name the proxy kinds wanted; callers read the same field afterwards for
  // the kind returned.
  record->dwType = wince::CONNMGR_FLAG_PROXY_HTTP | wince::CONNMGR_FLAG_PROXY_WAP;
  if (message(connection_, &wince::CONNMGR_PROXY_PROVIDER, reinterpret_cast<wince::BYTE*>(record.get()),
              sizeof(wince::PROXY_CONFIG)) < 0) {
    return nullptr;
  }
  // Forces an end on each string, since the callers' Set reads up to a terminator.
  record->szProxyServer[255] = 0;
  record->szUsername[31] = 0;
  record->szPassword[31] = 0;
  return record;
}

bool WinConnectionManager::ReadProxyRecord(PortProxyConfig* config) {
  Own<wince::PROXY_CONFIG> record = FetchProxyRecord();
  if (!record) return false;
  config->type = static_cast<int32_t>(record->dwType);
  config->enable = static_cast<int32_t>(record->dwEnable);
  // Copies as many bytes as the destination holds, so szProxyServer must be at least that large.
  std::memcpy(config->server, record->szProxyServer, sizeof(config->server));
  return true;
}

Status WinConnectionManager::GetProxyConfig(const uni_char* scheme, int32_t* enabled, UniString* proxy,
                                            UniString* user, UniString* password) {
  // The scheme is only tested for null; the answer is the same for each one.
  if (!IsConnected() || !scheme) return STATUS_ERROR;
  *enabled = 0;
  proxy->Delete(0);
  user->Delete(0);
  password->Delete(0);
  // A provider that fails (or no memory for its record) leaves the outputs empty.
  Own<wince::PROXY_CONFIG> record = FetchProxyRecord();
  if (!record) return STATUS_OK;
  *enabled = static_cast<int32_t>(record->dwEnable);
  if (record->dwType & (wince::CONNMGR_FLAG_PROXY_HTTP | wince::CONNMGR_FLAG_PROXY_WAP)) {
    RETURN_IF_ERROR(proxy->Set(record->szProxyServer));
    int colon = proxy->FindChar(u':');
    // For a WAP proxy the configured port replaces the one given: with "proxy:8080" and port
    // "9201", colon is 5, the text is cut to "proxy:" and becomes "proxy:9201". An address without
    // a colon stays as it is.
    if ((record->dwType & wince::CONNMGR_FLAG_PROXY_WAP) && !settings_->proxy_port.IsEmpty() && colon >= 0) {
      proxy->Delete(colon + 1);
      RETURN_IF_ERROR(proxy->Append(settings_->proxy_port.CStr()));
    }
  }
  RETURN_IF_ERROR(user->Set(record->szUsername));
  return password->Set(record->szPassword);
}

void ConnectionsModule::Init(const CoreStartupInfo&) {
  manager_ = MakeOwn<WinConnectionManager>();
  if (!manager_) RaiseIfError(STATUS_NO_MEMORY);
  if (manager_->Attach(NetworkWindow()) != 0) {
    // Read before the reset, because the manager's destructor makes system calls that could
    // overwrite the last error.
    bool memory = wince::GetLastError() == wince::ERROR_NOT_ENOUGH_MEMORY;
    manager_.reset();
    RaiseIfError(memory ? STATUS_NO_MEMORY : STATUS_ERROR);
  }
  SetDataConnection(manager_.get());
  PrefGroup* network = network_group_ ? network_group_ : CurrentPrefGroup(PREF_GROUP_NETWORK);
  // Without a network group the manager still works, on its own default settings and with no
  // watcher.
  if (!network) return;
  watched_group_ = network;
  manager_->SetProxyRereader(this);
  watcher_ = MakeOwn<ConnectionSettingsWatcher>();
  if (!watcher_) RaiseIfError(STATUS_NO_MEMORY);
  RaiseIfError(watcher_->Start(network, this));
  // From here the manager reads and writes the watcher's settings object, which it does not own.
  // The destination list is filled after this, so its selection comes from those settings.
  manager_->UseSettings(watcher_->Settings());
  RaiseIfError(manager_->FillDestinationList(&watcher_->Settings()->destinations));
}

void ConnectionsModule::OnConnectionSettingsChanged() {
  if (manager_) manager_->OnSettingsChanged();
}

void ConnectionsModule::RereadProxy() {
  // Out of memory keeps the values read before; the next up or down reads again.
  RereadNetworkProxy(watched_group_, system_info_ ? system_info_ : &own_system_info_).Ignore();
}

// May run twice, once by hand and again from the destructor; the second run finds both owners
// empty. The published connection is withdrawn only if it is still this module's manager.
void ConnectionsModule::Destroy() {
  // The manager follows the watcher's settings: it goes first.
  if (manager_ && CurrentDataConnection() == manager_.get()) SetDataConnection(nullptr);
  manager_.reset();
  watcher_.reset();
  watched_group_ = nullptr;
}
