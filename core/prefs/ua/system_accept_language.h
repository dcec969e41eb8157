// The Accept-Language preference made from the device's own language list
// when the user has not set one.
#pragma once

#include "core/base/status.h"

class PortSystemInfo;
class PrefGroup;

// [Network] "HTTP Accept Language", the network group's text.
inline constexpr const char* ACCEPT_LANGUAGE_SECTION = "Network";
inline constexpr const char* ACCEPT_LANGUAGE_KEY = "HTTP Accept Language";

// When the network group's "HTTP Accept Language" is empty, writes the
// value composed from the system's language list (its listeners hear of
// it). 0 also when there was nothing to do (a value set, no system list);
// -2 when memory runs out, other failures of the write.
Status FillAcceptLanguage(PrefGroup* network, PortSystemInfo* system);
