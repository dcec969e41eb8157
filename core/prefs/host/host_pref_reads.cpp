/*
 * Turns a URL or a host source into a host name, or null where there is none, and hands it to the
 * group's own read. FindUrlHost answers a start and a length while the groups take terminated
 * text, so the URL forms first copy the host into a stack buffer that lives until the read
 * returns.
 */
#include "core/prefs/host/host_pref_reads.h"

#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_group.h"

namespace {

// The host of a URL as its own text, in a buffer on the stack; empty when
// the URL names none or the name is longer than any host key.
class UrlHostText {
 public:
  explicit UrlHostText(const uni_char* url) noexcept {
    const uni_char* start = nullptr;
    int32_t length = 0;
    FindUrlHost(url, &start, &length);
    // A refused length leaves the buffer zeroed, so Host() answers null and the global value is
    // read; a name cut to fit could match another host's key.
    if (length <= 0 || length > HOST_KEY_MAX_LENGTH) return;
    for (int32_t i = 0; i < length; ++i) text_[i] = start[i];
    text_[length] = 0;
  }
  const uni_char* Host() const noexcept { return text_[0] ? text_ : nullptr; }

 private:
  uni_char text_[HOST_KEY_MAX_LENGTH + 1] = {};
};

const uni_char* HostOf(const PrefHostSource* host) {
  return host ? host->GetHostName() : nullptr;
}

}  // namespace

int32_t GetIntForUrl(const PrefGroup* group, int32_t index, const uni_char* url, bool* overridden) {
  UrlHostText host(url);
  return group->GetInt(index, host.Host(), overridden);
}

Status GetStringForUrl(const PrefGroup* group, int32_t index, const uni_char* url, UniString* out) {
  UrlHostText host(url);
  return group->GetString(out, index, host.Host(), nullptr);
}

bool IsStringOverriddenForUrl(const PrefGroup* group, int32_t index, const uni_char* url) {
  // Asked of any other kind of group, the answer is false without the URL being looked at.
  const HostPrefGroup* host_group = dynamic_cast<const HostPrefGroup*>(group);
  if (!host_group) return false;
  UrlHostText host(url);
  return host_group->HasStringOverride(index, host.Host());
}

int32_t ReadHostIntegerPref(const PrefGroup* group, int32_t index, const PrefHostSource* host) {
  return group->GetInt(index, HostOf(host), nullptr);
}

Status ReadHostStringPref(const PrefGroup* group, UniString* out, int32_t index, const PrefHostSource* host) {
  return group->GetString(out, index, HostOf(host), nullptr);
}
