// WinConnectionManager: brings up the device's data connection through the
// platform's connection planner when the first socket or look-up needs it,
// holds those that wait for it, follows its status messages on a window of
// the core thread, and answers the connection's proxy configuration.
#pragma once

#include <wince/connmgr.h>
#include <wince/kernel.h>
#include <wince/window.h>

#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/base/strings/uni_string.h"
#include "core/port/connection_manager.h"
#include "core/prefs/connection_settings_watcher.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_system_info.h"

// Statuses of this program's own, beside the planner's.
inline constexpr wince::DWORD CONNECTION_STATUS_ATTEMPT_TIMEOUT = 1024;
inline constexpr wince::DWORD CONNECTION_STATUS_SETTINGS_CHANGED = 1025;

inline constexpr int32_t HOST_MESSAGE_MESSAGE_BOX = 35;
// Host message 35's words: 0 the status, 2 the title, 3 the text (both
// UTF-8), 5 an empty text, 7 the flags; the others 0.
inline constexpr int HOST_MESSAGE_BOX_WORDS = 19;

// Told to read the proxy preferences from the connection again.
class ProxyRereader {
 public:
  virtual ~ProxyRereader() = default;
  virtual void RereadProxy() = 0;
};

// The URL layer's normalisation of a typed address; without one the URL is
// taken as given. An empty result also means the URL as given.
using TypedAddressNormalizer = Status (*)(std::u16string_view url, UniString* normalized);
void SetTypedAddressNormalizer(TypedAddressNormalizer normalizer);

// The platform's form of a GUID and the settings' one hold the same bytes.
wince::GUID ToPlatformGuid(const ConnectionGuid& guid);
ConnectionGuid ToConnectionGuid(const wince::GUID& guid);

class WinConnectionManager : public ConnectionManager, public DataConnection {
 public:
  WinConnectionManager();
  ~WinConnectionManager() override;

  // 0, or -1 when no notifier window could be had. A live window is
  // subclassed; otherwise the manager makes its own notifier window.
  int Attach(wince::HWND window);
  void Detach();
  wince::HWND Window() const { return window_; }

  // The settings it follows (not owned; null goes back to its own defaults).
  void UseSettings(ConnectionSettings* settings) { settings_ = settings ? settings : &own_settings_; }
  ConnectionSettings* Settings() { return settings_; }
  void SetProxyRereader(ProxyRereader* rereader) { rereader_ = rereader; }

  // ConnectionManager.
  bool IsConnected() override { return status_ == wince::CONNMGR_STATUS_CONNECTED; }
  bool CheckUrlDestination(std::u16string_view url) override;
  bool IsDeclined() override { return declined_; }
  void ClearDeclined() override { declined_ = false; }
  void Disconnect(int status) override;
  Status FillDestinationList(ConnectionDestinationList* list) override;
  void OnSettingsChanged() override;
  void SetNetworkStatusListener(NetworkStatusListener* listener) override { network_listener_ = listener; }

  // DataConnection.
  Status RequestConnection() override;
  Status AddWaitingSocket(WinPortSocket* socket) override { return waiting_sockets_.Add(socket); }
  Status AddWaitingResolver(WinPortResolver* resolver) override { return waiting_resolvers_.Add(resolver); }
  void RemoveWaitingSocket(WinPortSocket* socket) override { waiting_sockets_.RemoveByItem(socket).Ignore(); }
  void RemoveWaitingResolver(WinPortResolver* resolver) override {
    waiting_resolvers_.RemoveByItem(resolver).Ignore();
  }
  void AddUse() override;
  void DropUse() override;

  void OnStatus(wince::DWORD status);
  // STATUS_OK with the outputs set (empty when the planner has no proxy),
  // or STATUS_ERROR without a connection or scheme.
  Status GetProxyConfig(const uni_char* scheme, int32_t* enabled, UniString* proxy, UniString* user,
                        UniString* password);
  // The connection's proxy record as the planner gives it; false without one.
  bool ReadProxyRecord(PortProxyConfig* config);

  wince::DWORD LastStatus() const { return status_; }
  bool IsConnecting() const { return connecting_; }
  int UseCount() const { return use_count_; }

 private:
  static wince::LRESULT WindowProc(wince::HWND window, wince::UINT message, wince::WPARAM wparam,
                                   wince::LPARAM lparam);
  static void AttemptTimerProc(wince::HWND window, wince::UINT message, uintptr_t id, wince::DWORD time);

  bool MakeNotifierWindow();
  // The planner's proxy record for the connection; null without one.
  Own<wince::PROXY_CONFIG> FetchProxyRecord();
  void StartAttemptTimer();
  void StopAttemptTimer();
  void TellSuccess();
  void TellFailure();
  void ShowConnectionError(wince::DWORD status);
  void SetPriority(uint32_t priority);

  wince::WNDPROC previous_procedure_ = nullptr;
  wince::CRITICAL_SECTION lock_;
  wince::HANDLE connection_ = nullptr;
  wince::HWND window_ = nullptr;
  bool own_window_ = false;
  wince::DWORD status_ = wince::CONNMGR_STATUS_UNKNOWN;
  bool connecting_ = false;
  bool status_handling_ = false;
  bool declined_ = false;
  bool message_shown_ = false;
  int use_count_ = 0;
  uintptr_t attempt_timer_ = 0;
  PtrVector<WinPortSocket> waiting_sockets_;
  PtrVector<WinPortResolver> waiting_resolvers_;
  ConnectionSettings own_settings_;
  ConnectionSettings* settings_ = &own_settings_;
  NetworkStatusListener* network_listener_ = nullptr;
  ProxyRereader* rereader_ = nullptr;
};

// The one manager; null outside module 56's Init..Destroy.
WinConnectionManager* CurrentConnectionManager();

// Module 56 of g_core: the connection manager, attached to the network
// window when there is one, the connection settings it follows and the
// network group's proxy values, read again at each up and down.
class ConnectionsModule : public CoreModule, public ConnectionSettingsListener, public ProxyRereader {
 public:
  ~ConnectionsModule() override { Destroy(); }
  // The network group to watch (not owned); without one, the preferences'.
  void SetNetworkGroup(PrefGroup* group) { network_group_ = group; }
  // Where the proxy values are read (not owned); without one, the port's
  // own system information.
  void SetSystemInfo(PortSystemInfo* system) { system_info_ = system; }
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  WinConnectionManager* Manager() const { return manager_.get(); }
  ConnectionSettingsWatcher* Watcher() const { return watcher_.get(); }

  // The connection made with the old settings is let go.
  void OnConnectionSettingsChanged() override;
  void RereadProxy() override;

 private:
  PrefGroup* network_group_ = nullptr;
  PrefGroup* watched_group_ = nullptr;
  PortSystemInfo* system_info_ = nullptr;
  WinSystemInfo own_system_info_;
  Own<ConnectionSettingsWatcher> watcher_;
  Own<WinConnectionManager> manager_;
};
