// ConnectionSettingsWatcher: the connection settings as the network group
// holds them, read again whenever one of their keys changes, and a listener
// (the connection manager's side) told of each such change.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/connection_destination_list.h"
#include "core/prefs/pref_group.h"

class ConnectionSettingsListener {
 public:
  virtual ~ConnectionSettingsListener() = default;
  virtual void OnConnectionSettingsChanged() = 0;
};

struct ConnectionSettings {
  // "{436EF144-B4FB-4863-A041-8F905A62C572}", the Internet destination.
  static const ConnectionGuid INTERNET;
  static constexpr uint32_t ESTABLISH_PRIORITY = 8192;

  ConnectionGuid destination = INTERNET;
  bool map_urls = false;
  int32_t settings_mode = 2;
  uint32_t step_up_priority = 32768;
  uint32_t step_down_priority = 512;
  int32_t cache_seconds = 1;
  uint32_t attempt_timeout_ms = 30000;
  uint32_t disconnect_timeout_ms = 300000;
  UniString proxy_port;  // at most PROXY_PORT_BYTES; empty for none
  ConnectionDestinationList destinations;
};

class ConnectionSettingsWatcher : public PrefListener {
 public:
  // The network group's rows that hold the settings.
  static constexpr int32_t FIRST_INT = 24;  // "Conn Cache Timeout"
  static constexpr int32_t LAST_INT = 30;   // "Conn Settings Source"
  static constexpr int32_t DESTINATION_STRING = 0;
  static constexpr int PROXY_PORT_BYTES = 256;

  ConnectionSettingsWatcher() = default;
  ConnectionSettingsWatcher(const ConnectionSettingsWatcher&) = delete;
  ConnectionSettingsWatcher& operator=(const ConnectionSettingsWatcher&) = delete;
  ~ConnectionSettingsWatcher() override;

  // Reads the settings and listens to the group (neither is owned; the
  // listener may be null). -2 when the group cannot keep the listener.
  Status Start(PrefGroup* network, ConnectionSettingsListener* listener);
  ConnectionSettings* Settings() { return &settings_; }

  void PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value) override;
  void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;

 private:
  void Read();

  PrefGroup* group_ = nullptr;
  ConnectionSettingsListener* listener_ = nullptr;
  ConnectionSettings settings_;
};
