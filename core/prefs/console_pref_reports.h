// The preferences' reports to the message console: ConsoleSiteOverrideLog
// tells of entries a downloaded site list was refused, and
// ConsoleDebuggerProxyWarning of a debugger proxy set off this device. Both
// find the core's console when they report, so they may be made before it;
// without a console the report is dropped.
#pragma once

#include "core/prefs/host/site_override_loader.h"
#include "core/prefs/pref_groups.h"

class ConsoleSiteOverrideLog : public SiteOverrideLog {
 public:
  void Refused(const char* host, const char* entry, const char* reason) override;
};

class ConsoleDebuggerProxyWarning : public DebuggerProxyWarning {
 public:
  void ProxyHostNotLoopback(const uni_char* host) override;
};
