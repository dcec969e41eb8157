// Certificate validity times as the user's local date and time text.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/base/strings/uni_char.h"

class PortLocale;

inline constexpr size_t TLS_TIME_TEXT_SIZE = 100;

// An ASN.1 UTCTime (YYMMDDhhmm[ss]; two-digit years below 70 are 2000 to
// 2069), or with generalized a GeneralizedTime (YYYYMMDDhhmm[ss], which
// certificates use from 2050 on), as "<date> <time> GMT" in out
// (TLS_TIME_TEXT_SIZE units). A zone suffix is not read: the time is UTC.
// False with "Bad time value" when the value is refused.
bool TlsUtcTimeText(uni_char* out, std::string_view value, PortLocale& locale,
                    bool generalized = false);
