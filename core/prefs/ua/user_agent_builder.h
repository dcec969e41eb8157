// UserAgentBuilder: composes the "User-Agent" text. It has four identities:
// the browser's own, identifying as another browser while naming itself,
// the same for a second browser, and masking as one of them without its own
// name. The identity for a host comes from the network group's "Spoof
// UserAgent ID" (the host's own value when it has overrides); the device's
// tokens ("UA Post Platform", "UA Phone Software", "UA MIDP Profile") and
// the names of the other browsers (the scripting group's application names)
// come from the preferences.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class HostPrefGroup;
class PrefGroup;
class PrefHostSource;

// Identity numbers, as kept in a host record and on a URL (three bits).
inline constexpr int32_t UA_IDENTITY_BY_HOST = 0;
inline constexpr int32_t UA_IDENTITY_NATIVE = 1;
inline constexpr int32_t UA_IDENTITY_AS_FIRST = 2;
inline constexpr int32_t UA_IDENTITY_AS_SECOND = 3;
inline constexpr int32_t UA_IDENTITY_MASK_FIRST = 4;
inline constexpr int32_t UA_IDENTITY_MASK_SECOND = 5;
// Any other number is the browser's own identity.

class UserAgentBuilder {
 public:
  // Network group rows read.
  static constexpr int32_t NETWORK_SPOOF_ID = 63;
  static constexpr int32_t NETWORK_POST_PLATFORM = 9;
  static constexpr int32_t NETWORK_MIDP_PROFILE = 16;
  static constexpr int32_t NETWORK_PHONE_SOFTWARE = 17;
  // Scripting group rows: the names of the first and second other browser.
  static constexpr int32_t SCRIPT_FIRST_NAME = 1;
  static constexpr int32_t SCRIPT_SECOND_NAME = 2;

  static constexpr const char* PRODUCT_NAME = "Nimbo";
  static constexpr const char* PRODUCT_VERSION = "9.70";
  static constexpr const char* COMPATIBLE_VERSION = "5.0";

  // Not owned; either may be null (then its values are missing).
  UserAgentBuilder(const HostPrefGroup* network, const PrefGroup* script) noexcept;

  // The language code named in the text ("en" until set) and the platform
  // ("Windows Mobile" until set). Printable ASCII only, up to 31 bytes;
  // STATUS_BAD_FORMAT otherwise.
  Status SetLanguage(const char* code) noexcept;
  Status SetPlatform(const char* name) noexcept;

  // 0 without a host; the host's own "Spoof UserAgent ID" when the network
  // group holds overrides for it and that value differs from the global
  // one; 0 otherwise.
  int32_t IdentityForUrl(const PrefHostSource* host) const;
  int32_t IdentityForHost(const uni_char* host) const;
  // The identity Compose uses: the given one, else the host's, else the
  // global "Spoof UserAgent ID".
  int32_t ResolveIdentity(const uni_char* host, int32_t identity) const;

  // Writes the text for the host (or none) and identity (0: chosen by host)
  // into buffer, size bytes with the terminator. The text is always
  // terminated and cut to fit; answers its length (0 when size is below 2
  // or nothing was composed). Never allocates.
  int32_t Compose(char* buffer, int32_t size, const PrefHostSource* host, int32_t identity) const;
  int32_t ComposeForHost(char* buffer, int32_t size, const uni_char* host, int32_t identity) const;

 private:
  const uni_char* OtherName(int32_t identity) const;

  const HostPrefGroup* network_;
  const PrefGroup* script_;
  char language_[32] = "en";
  char platform_[32] = "Windows Mobile";
};
