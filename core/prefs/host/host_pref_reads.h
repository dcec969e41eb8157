// Reads of a preference for the host of a URL or of a host source, on any
// group: a HostPrefGroup answers the host's own value when it has one, any
// other group its global value.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/host/host_name.h"

class PrefGroup;

// url is the URL's text; a URL without a host reads the global value.
int32_t GetIntForUrl(const PrefGroup* group, int32_t index, const uni_char* url, bool* overridden = nullptr);
Status GetStringForUrl(const PrefGroup* group, int32_t index, const uni_char* url, UniString* out);
bool IsStringOverriddenForUrl(const PrefGroup* group, int32_t index, const uni_char* url);
// A null source reads the global value.
int32_t ReadHostIntegerPref(const PrefGroup* group, int32_t index, const PrefHostSource* host);
Status ReadHostStringPref(const PrefGroup* group, UniString* out, int32_t index, const PrefHostSource* host);
