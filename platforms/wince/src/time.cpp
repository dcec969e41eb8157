// System time from the stand-in's clock, the settable time zone and the
// calendar arithmetic between system times and file times.
#include "wince/time.h"

#include <ctime>
#include <cstring>

#include "platforms/wince/src/internal.h"
#include "wince/stand_in.h"

namespace wince {
namespace {

constexpr int64_t TICKS_PER_MS = 10000;
// This is 134774 days of 86400 seconds at ten million ticks a second. It is added on the way into
// a file time and subtracted on the way out.
constexpr int64_t UNIX_EPOCH_TICKS = 116444736000000000LL;  // 1601 to 1970

// While from_host holds, zone and state are only defaults. CurrentZone then fills a copy from the
// host at each call, so a switch to or from daylight time shows up without a reset.
struct ZoneState {
  TIME_ZONE_INFORMATION zone{};
  DWORD state = TIME_ZONE_ID_UNKNOWN;
  bool from_host = true;
};

ZoneState& Zone() {
  static ZoneState state;
  return state;
}

// The host counts seconds east of UTC and the bias counts minutes west, hence the sign change.
// With daylight time on and an offset of 7200 seconds, Bias is -60 and DaylightBias -60, which add
// up to -120. The sum matches the host even where the real shift is not one hour.
void ReadHostZone(ZoneState* out) {
  time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  LONG offset_minutes = static_cast<LONG>(local.tm_gmtoff / 60);
  out->zone = TIME_ZONE_INFORMATION{};
  if (local.tm_isdst > 0) {
    out->zone.DaylightBias = -60;
    out->zone.Bias = -offset_minutes + 60;
    out->state = TIME_ZONE_ID_DAYLIGHT;
  } else {
    out->zone.Bias = -offset_minutes;
    out->state = TIME_ZONE_ID_STANDARD;
  }
}

// The zone as it stands now, read under the kernel lock.
ZoneState CurrentZone() {
  std::lock_guard<std::mutex> guard(internal::KernelLock());
  ZoneState state = Zone();
  if (state.from_host) ReadHostZone(&state);
  return state;
}

// Minutes to add to local time to get UTC. With TIME_ZONE_ID_UNKNOWN the plain Bias counts alone.
int64_t BiasMinutes(const ZoneState& state) {
  int64_t bias = state.zone.Bias;
  if (state.state == TIME_ZONE_ID_STANDARD) bias += state.zone.StandardBias;
  if (state.state == TIME_ZONE_ID_DAYLIGHT) bias += state.zone.DaylightBias;
  return bias;
}

// Days from 1970-01-01, negative before it. The year is taken to start in March, so the leap day
// falls at its end and the month lengths follow one formula. For 1970-01-01, y becomes 1969, era
// 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to land in the era below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year; January and February are moved
// back into the next calendar year at the end.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked.
unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : DAYS[m - 1];
}

// Milliseconds since 1970 into a system time.
void FromUnixMs(int64_t ms, SYSTEMTIME* out) {
  // Rounds down, so that rest is never negative. For ms = -1, days is -1 and rest 86399999, which
  // gives 23:59:59.999 on 31 December 1969.
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t rest = ms - days * 86400000;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  out->wYear = static_cast<WORD>(year);
  out->wMonth = static_cast<WORD>(month);
  out->wDay = static_cast<WORD>(day);
  // The remainder may be as low as -6, and adding 11 keeps it positive. Day 0 gives 4, Thursday
  // counted from Sunday as 0, and day -1 gives 3.
  out->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  out->wHour = static_cast<WORD>(rest / 3600000);
  out->wMinute = static_cast<WORD>(rest / 60000 % 60);
  out->wSecond = static_cast<WORD>(rest / 1000 % 60);
  out->wMilliseconds = static_cast<WORD>(rest % 1000);
}

// A file time with its top bit set comes out negative, which FileTimeToSystemTime refuses.
int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

void SetTicks(int64_t ticks, FILETIME* out) {
  out->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
}

}  // namespace

namespace internal {
// Takes the kernel lock through CurrentZone, so a caller must not hold it already.
int64_t CurrentBiasMinutes() { return BiasMinutes(CurrentZone()); }

void FileTimeFromUnixSeconds(int64_t seconds, int64_t nanoseconds, FILETIME* out) {
  SetTicks(seconds * 10000000 + nanoseconds / 100 + UNIX_EPOCH_TICKS, out);
}

void ResetTimeZone() {
  std::lock_guard<std::mutex> guard(KernelLock());
  Zone() = ZoneState{};
}
}  // namespace internal

void GetSystemTime(SYSTEMTIME* time) noexcept { FromUnixMs(internal::NowWallMs(), time); }

void GetLocalTime(SYSTEMTIME* time) noexcept {
  FromUnixMs(internal::NowWallMs() - internal::CurrentBiasMinutes() * 60000, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* in, FILETIME* out) noexcept {
  // The order matters: the pointers are tested before they are read, and the month before
  // DaysInMonth uses it as an index. The day of the week is not looked at.
  if (!in || !out || in->wYear < 1601 || in->wYear > 30827 || in->wMonth < 1 || in->wMonth > 12 ||
      in->wDay < 1 || in->wDay > DaysInMonth(in->wYear, in->wMonth) || in->wHour > 23 || in->wMinute > 59 ||
      in->wSecond > 59 || in->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(in->wYear, in->wMonth, in->wDay);
  int64_t ms = days * 86400000 + in->wHour * 3600000LL + in->wMinute * 60000LL + in->wSecond * 1000LL +
               in->wMilliseconds;
  SetTicks(ms * TICKS_PER_MS + UNIX_EPOCH_TICKS, out);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* in, SYSTEMTIME* out) noexcept {
  if (!in || !out || Ticks(*in) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t since = Ticks(*in) - UNIX_EPOCH_TICKS;
  // Rounds down for times before 1970 too: one tick before the epoch is millisecond -1, not 0.
  int64_t ms = since / TICKS_PER_MS - (since % TICKS_PER_MS < 0 ? 1 : 0);
  FromUnixMs(ms, out);
  return TRUE;
}

// Shifts by the bias in force now, not the one on the date being converted, as
// LocalFileTimeToFileTime does. The two therefore undo each other as long as the zone does not
// change in between.
BOOL FileTimeToLocalFileTime(const FILETIME* in, FILETIME* out) noexcept {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t local = Ticks(*in) - internal::CurrentBiasMinutes() * 60 * 10000000LL;
  if (local < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetTicks(local, out);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* in, FILETIME* out) noexcept {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetTicks(Ticks(*in) + internal::CurrentBiasMinutes() * 60 * 10000000LL, out);
  return TRUE;
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* information) noexcept {
  if (!information) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  // One snapshot supplies both the zone and the returned state, so they belong together even if
  // another thread sets the zone meanwhile.
  ZoneState state = CurrentZone();
  *information = state.zone;
  return state.state;
}

void StandIn::SetTimeZone(const TIME_ZONE_INFORMATION& zone, DWORD state) {
  std::lock_guard<std::mutex> guard(internal::KernelLock());
  Zone().zone = zone;
  Zone().state = state;
  // From here on the host is no longer asked, until ResetTimeZone puts the defaults back.
  Zone().from_host = false;
}

void StandIn::UseHostTimeZone() { internal::ResetTimeZone(); }

}  // namespace wince
