// The Accept-Language preference made from the device's own language list,
// answered while the user has not set one.
#pragma once

#include "core/base/status/status.h"

class PortSystemInfo;
class PrefGroup;

// [Network] "HTTP Accept Language", the network group's text.
inline constexpr const char* ACCEPT_LANGUAGE_SECTION = "Network";
inline constexpr const char* ACCEPT_LANGUAGE_KEY = "HTTP Accept Language";

// Makes the value composed from the system's language list the run-time
// default of the network group's "HTTP Accept Language": read while the
// user's text is empty, never written to the preference file, so it follows
// the system's languages at the next start. 0 also when there was nothing
// to do (no system list); -2 when memory runs out.
Status FillAcceptLanguage(PrefGroup* network, PortSystemInfo* system);
