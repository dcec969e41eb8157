// Per-host preference fixtures: an override file whose bytes outlive the
// store (so a test can restart over them) and a network group over a
// preference file in memory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/strings/byte_string.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"

// The bytes of a file kept by the test; the ini file owns only this face.
class SharedIniSource : public IniFileSource {
 public:
  explicit SharedIniSource(std::string* bytes, bool* exists) : bytes_(bytes), exists_(exists) {}
  Status ReadAll(ByteString* out, int32_t* length) override {
    if (!*exists_) return STATUS_FILE_NOT_FOUND;
    *length = static_cast<int32_t>(bytes_->size());
    return out->Set(bytes_->data(), *length);
  }
  Status WriteAll(const char* bytes, int32_t length) override {
    if (fail_) return fail_status_;
    bytes_->assign(bytes, static_cast<size_t>(length));
    *exists_ = true;
    return STATUS_OK;
  }
  static bool fail_;
  static inline Status fail_status_ = STATUS_DISK_FULL;

 private:
  std::string* bytes_;
  bool* exists_;
};

inline bool SharedIniSource::fail_ = false;

// One start of the program: the preference file, the network group and the
// override store over the kept bytes of "override.ini".
struct HostPrefsStart {
  IniFile prefs;
  NetworkPrefGroup network;
  HostOverrideStore store;

  HostPrefsStart(std::string* override_bytes, bool* override_exists, const char* fixed_text = nullptr) {
    auto* user = new MemoryIniSource();
    prefs.CreateParts();
    prefs.SetFile(user);
    if (fixed_text) {
      auto* fixed = new MemoryIniSource();
      EXPECT_EQ(STATUS_OK, fixed->Init(fixed_text));
      prefs.SetFixedFile(fixed);
    }
    EXPECT_EQ(STATUS_OK, prefs.Load());
    EXPECT_EQ(STATUS_OK, network.Load(&prefs));
    store.SetFile(new SharedIniSource(override_bytes, override_exists));
    EXPECT_EQ(STATUS_OK, store.Load());
    EXPECT_EQ(STATUS_OK, network.SetOverrideStore(&store));
  }
};

inline constexpr int32_t NET_ENABLE_REFERRER = 70;
inline constexpr int32_t NET_ENABLE_COOKIES = 69;
inline constexpr int32_t NET_SPOOF_ID = 63;
inline constexpr int32_t NET_FREE_ROW = 9;
inline constexpr int32_t NET_POST_PLATFORM = 9;
inline constexpr int32_t NET_PHONE_SOFTWARE = 17;
