// Per-host preference reads by the host of a URL (none for a URL without
// one, or when the host cannot be copied).
#pragma once

#include "core/base/strings/uni_string.h"
#include "core/prefs/host/host_name.h"

class UrlHandle;

class UrlHostSource final : public PrefHostSource {
 public:
  explicit UrlHostSource(const UrlHandle& url);
  const uni_char* GetHostName() const override {
    return host_.Length() > 0 ? host_.CStr() : nullptr;
  }

 private:
  UniString host_;
};
