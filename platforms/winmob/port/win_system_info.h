// WinSystemInfo: PortSystemInfo over the Windows CE clock, locale, registry
// and shell calls.
#pragma once

#include "core/base/strings/byte_string.h"
#include "core/port/port_system_info.h"

class WinSystemInfo : public PortSystemInfo {
 public:
  double GetTickTime(uint32_t* seconds, uint32_t* milliseconds) override;
  double GetCurrentTimeMs() override;
  double GetTickCountMs() override;
  int32_t GetTimeZoneBias() override;
  double GetTimeZoneBiasDouble() override;
  void GetProxyForScheme(const uni_char* scheme, int32_t* enabled, UniString* proxy) override;
  void GetProxyOverride(UniString* text, bool* non_empty) override;
  Status GetPluginPath(UniString* path) override;
  const char* GetSystemCharset() override;
  Status GetFileTypeName(const uni_char* path, uni_char* out, int size) override;
  const uni_char* GetSourceViewer() override { return u"write.exe"; }
  Status ShellExecute(const uni_char* file, const uni_char* parameters) override;
  const char* GetOsName() override { return "Microsoft Windows"; }
  const char* GetPlatformName() override { return "Windows Mobile"; }
  Status FormatInt64(int64_t value, ByteString* text) override;
  Status ParseInt64(const char* text, int64_t* value) override;
  Status GetSystemLanguages(ByteString* languages) override;
  void GetCountryCode(uni_char out[4]) override;

 private:
  ByteString charset_;
};

// The code of the UI-language table for the country fallback, null when absent.
const char* UiLanguageCode(uint16_t language_id);
