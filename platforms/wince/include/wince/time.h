// Time and time-zone calls of the Windows CE stand-in: system and local time,
// file times (100 ns since 1601) and the time-zone information.
#pragma once

#include "wince/types.h"

namespace wince {

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes, UTC = local + bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

void GetSystemTime(SYSTEMTIME* time) noexcept;
void GetLocalTime(SYSTEMTIME* time) noexcept;
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time) noexcept;
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time) noexcept;
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local) noexcept;
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* file_time) noexcept;
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* information) noexcept;

}  // namespace wince
