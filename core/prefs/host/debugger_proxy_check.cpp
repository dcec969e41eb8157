// The debugger group's check of its proxy host.
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/pref_groups.h"

DebuggerProxyWarning::~DebuggerProxyWarning() = default;

bool DebuggerPrefGroup::IsLoopbackHost(const uni_char* host) noexcept {
  if (!host) return false;
  if (UniStrCompareNoCase8(host, "localhost") == 0 || UniStrEquals8(host, "::1")) return true;
  // 127.0.0.0/8, written as four decimal parts.
  if (UniStrNCompare8(host, "127.", 4) != 0) return false;
  int parts = 1;
  int digits = 0;
  int value = 0;
  for (const uni_char* p = host + 4;; ++p) {
    // A fourth digit in a part fails this test and the next, and so ends in the refusal.
    if (*p >= u'0' && *p <= u'9' && digits < 3) {
      value = value * 10 + (*p - u'0');
      ++digits;
    } else if ((*p == u'.' || *p == 0) && digits > 0 && value <= 255) {
      ++parts;
      if (*p == 0) return parts == 4;
      digits = 0;
      value = 0;
    } else {
      return false;
    }
  }
}

Status DebuggerPrefGroup::CheckString(int32_t index, UniString* value) const {
  if (index != PROXY_HOST) return STATUS_OK;
  value->Strip();
  // Must come before the colon test, which would refuse "::1". That test is needed because
  // NormaliseHostKey alone would accept a ":port".
  if (IsLoopbackHost(value->CStr())) return STATUS_OK;
  if (value->FindChar(u':') >= 0) return STATUS_BAD_FORMAT;
  UniString key;
  Status status = NormaliseHostKey(value->CStr(), &key);
  if (status.IsError()) return status;
  *value = static_cast<UniString&&>(key);
  return STATUS_OK;
}

void DebuggerPrefGroup::OnStringChanged(int32_t index, const uni_char* value) {
  // The warning object is optional, and the value is only reported here, not refused.
  if (index == PROXY_HOST && warning_ && !IsLoopbackHost(value)) warning_->ProxyHostNotLoopback(value);
}
