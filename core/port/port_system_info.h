// PortSystemInfo: the device's clocks, time zone, proxy settings, folders,
// character set, language and country, shell hand-offs and 64-bit number
// text, as the core asks for them.
#pragma once

#include <cstdint>

#include "core/base/strings/byte_string.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class PortSystemInfo {
 public:
  // STATUS_OK, or STATUS_NO_MEMORY when memory runs out. Creating one starts
  // the time-zone refresher.
  static Status Create(Own<PortSystemInfo>* out);

  virtual ~PortSystemInfo() = default;
  // The tick count in milliseconds, also split into seconds and the rest.
  virtual double GetTickTime(uint32_t* seconds, uint32_t* milliseconds) = 0;
  // UTC milliseconds since 1970 with a calibrated millisecond part.
  virtual double GetCurrentTimeMs() = 0;
  // Monotonic milliseconds; keeps counting across the 32-bit tick's wrap.
  virtual double GetTickCountMs() = 0;
  // Seconds, UTC = local + bias.
  virtual int32_t GetTimeZoneBias() = 0;
  virtual double GetTimeZoneBiasDouble() = 0;
  virtual void GetProxyForScheme(const uni_char* scheme, int32_t* enabled, UniString* proxy) = 0;
  virtual void GetProxyOverride(UniString* text, bool* non_empty) = 0;
  virtual Status GetPluginPath(UniString* path) = 0;
  virtual const char* GetSystemCharset() = 0;
  virtual Status GetFileTypeName(const uni_char* path, uni_char* out, int size) = 0;
  virtual const uni_char* GetSourceViewer() = 0;
  // STATUS_ERROR when the shell could not start it.
  virtual Status ShellExecute(const uni_char* file, const uni_char* parameters) = 0;
  virtual const char* GetOsName() = 0;
  virtual const char* GetPlatformName() = 0;
  virtual Status FormatInt64(int64_t value, ByteString* text) = 0;
  virtual Status ParseInt64(const char* text, int64_t* value) = 0;
  // The list the Accept-Language header is built from, such as "en_US,en".
  virtual Status GetSystemLanguages(ByteString* languages) = 0;
  // Up to three units and a terminator.
  virtual void GetCountryCode(uni_char out[4]) = 0;
};
