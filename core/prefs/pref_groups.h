// The preference groups by id, each a PrefGroup over its own table; those
// read per host keep host overrides. The folder group is in
// folder_pref_group.h.
#pragma once

#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_group.h"

class CorePrefGroup : public HostPrefGroup {
 public:
  CorePrefGroup() noexcept;
};

class NetworkPrefGroup : public HostPrefGroup {
 public:
  NetworkPrefGroup() noexcept;
};

class DisplayPrefGroup : public HostPrefGroup {
 public:
  static constexpr int32_t FALLBACK_ENCODING = 5;
  static constexpr int32_t FORCE_ENCODING = 6;
  DisplayPrefGroup() noexcept;

 protected:
  // "Force Encoding" holds an autodetection name (upper case), a charset
  // name (lower case) or nothing; any other text is stored empty.
  Status CheckString(int32_t index, UniString* value) const override;
};

class UiPrefGroup : public HostPrefGroup {
 public:
  UiPrefGroup() noexcept;
};

class FontColorPrefGroup : public HostPrefGroup {
 public:
  FontColorPrefGroup() noexcept;
};

class InstallPrefGroup : public PrefGroup {
 public:
  InstallPrefGroup() noexcept;
};

class ScriptPrefGroup : public HostPrefGroup {
 public:
  ScriptPrefGroup() noexcept;
};

// Told when the debugger's proxy is set to a host other than this device.
class DebuggerProxyWarning {
 public:
  virtual ~DebuggerProxyWarning();
  virtual void ProxyHostNotLoopback(const uni_char* host) = 0;
};

class DebuggerPrefGroup : public PrefGroup {
 public:
  static constexpr int32_t PROXY_HOST = 0;
  DebuggerPrefGroup() noexcept;
  // Not owned; null: no warning.
  void SetProxyWarning(DebuggerProxyWarning* warning) noexcept { warning_ = warning; }
  static bool IsLoopbackHost(const uni_char* host) noexcept;

 protected:
  // "Proxy Host" must be a host name; one off the device is taken with a
  // warning, since it hands control of every page to that host.
  Status CheckString(int32_t index, UniString* value) const override;
  void OnStringChanged(int32_t index, const uni_char* value) override;

 private:
  DebuggerProxyWarning* warning_ = nullptr;
};
