#include "platforms/winmob/port/port_time.h"

#include <atomic>

#include <wince/file.h>
#include <wince/kernel.h>

#include "core/base/memory/own.h"
#include "core/base/messages/core_timer.h"
#include "core/base/strings/uni_cstring.h"

namespace {

std::atomic<uint32_t> g_calibration_point{0};
std::atomic<int32_t> g_time_zone_bias{0};
std::atomic<uint64_t> g_last_tick{0};

std::atomic<bool> g_stop_calibration{false};
wince::HANDLE g_calibration_thread = nullptr;

// Waits up to a second for the wall clock's next second; a stop leaves the
// point as it was.
uint32_t CalibrationThread(void*) noexcept {
  wince::SetThreadPriority(wince::GetCurrentThread(), wince::THREAD_PRIORITY_ABOVE_NORMAL);
  wince::SYSTEMTIME first, now;
  wince::GetSystemTime(&first);
  do {
    if (g_stop_calibration) return 0;
    wince::Sleep(0);
    wince::GetSystemTime(&now);
  } while (now.wSecond == first.wSecond);
  g_calibration_point = wince::GetTickCount();
  return 0;
}

class TimeZoneRefresher : public CoreTimerListener {
 public:
  void OnTimeout(CoreTimer*) override {
    g_time_zone_bias = GetTimeZoneBiasSeconds(true);
    timer_.Start(TIME_ZONE_REFRESH_MS);
  }

 private:
  CoreTimer timer_{this};
};

// Stopped by whoever started it, before the core's queue goes.
Own<TimeZoneRefresher> g_refresher;

constexpr int64_t UNIX_EPOCH_TICKS = 116444736000000000LL;
constexpr int64_t TICKS_PER_SECOND = 10000000;

int64_t Ticks(const wince::FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Seconds since 1970 of a UTC file time, through local time as the device does.
bool FileTimeToUnix(const wince::FILETIME& time, int32_t* seconds) {
  wince::FILETIME local;
  wince::SYSTEMTIME system;
  int64_t result;
  if (!wince::FileTimeToLocalFileTime(&time, &local) || !wince::FileTimeToSystemTime(&local, &system) ||
      !LocalSystemTimeToUnix(system, &result))
    return false;
  *seconds = static_cast<int32_t>(result);
  return true;
}

bool IsRootOrEmpty(const uni_char* path) {
  if (path[0] && path[1] == u':') path += 2;
  return path[0] == 0 || ((path[0] == u'\\' || path[0] == u'/') && path[1] == 0);
}

bool HasExecutableSuffix(const uni_char* path) {
  const uni_char* dot = UniStrChr(path, u'.');
  if (!dot) return false;
  static const uni_char* const SUFFIXES[] = {u".exe", u".cmd", u".bat", u".com"};
  for (const uni_char* suffix : SUFFIXES) {
    if (UniStrCompareNoCase(dot, suffix) == 0) return true;
  }
  return false;
}

}  // namespace

void StartClockCalibration() {
  if (g_calibration_thread) return;
  g_stop_calibration = false;
  g_calibration_thread = wince::CreateThread(nullptr, 16 * 1024, &CalibrationThread, nullptr,
                                             wince::STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

void StopClockCalibration() {
  if (!g_calibration_thread) return;
  g_stop_calibration = true;
  wince::WaitForSingleObject(g_calibration_thread, wince::INFINITE);
  wince::CloseHandle(g_calibration_thread);
  g_calibration_thread = nullptr;
}

void ForgetClockState() {
  StopClockCalibration();
  g_calibration_point = 0;
  g_last_tick = 0;
}

uint32_t ClockCalibrationPoint() { return g_calibration_point; }

uint32_t GetMillisecondsInSecond() { return (wince::GetTickCount() - g_calibration_point.load()) % 1000u; }

// A reading at most half the 32-bit range behind the last answer is one that
// another thread overtook, not a wrap: the count never jumps by 49.7 days.
uint64_t GetTickCount64Ms() {
  uint32_t now = wince::GetTickCount();
  uint64_t last = g_last_tick.load();
  for (;;) {
    uint32_t ahead = now - static_cast<uint32_t>(last);
    if (last != 0 && ahead >= 0x80000000u) return last;
    uint64_t extended = last == 0 ? now : last + ahead;
    if (extended == last) return last;
    if (g_last_tick.compare_exchange_weak(last, extended)) return extended;
  }
}

double GetCalibratedTimeMs() {
  wince::SYSTEMTIME now;
  wince::GetSystemTime(&now);
  now.wMilliseconds = 0;
  wince::FILETIME file_time;
  if (!wince::SystemTimeToFileTime(&now, &file_time)) return 0;
  int64_t seconds = (Ticks(file_time) - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND;
  return static_cast<double>(seconds) * 1000.0 + GetMillisecondsInSecond();
}

Status StartTimeZoneRefresher() {
  if (g_refresher) return STATUS_OK;
  g_refresher = MakeOwn<TimeZoneRefresher>();
  if (!g_refresher) return STATUS_NO_MEMORY;
  g_refresher->OnTimeout(nullptr);
  return STATUS_OK;
}

void StopTimeZoneRefresher() { g_refresher.reset(); }

bool IsTimeZoneRefresherRunning() { return g_refresher != nullptr; }

int32_t GetCachedTimeZoneBias() { return g_time_zone_bias; }

int32_t GetTimeZoneBiasSeconds(bool with_base_bias) {
  wince::TIME_ZONE_INFORMATION zone;
  wince::DWORD state = wince::GetTimeZoneInformation(&zone);
  int32_t minutes = with_base_bias ? zone.Bias : 0;
  if (state == wince::TIME_ZONE_ID_STANDARD) minutes += zone.StandardBias;
  if (state == wince::TIME_ZONE_ID_DAYLIGHT) minutes += zone.DaylightBias;
  return minutes * 60;
}

bool LocalSystemTimeToUnix(const wince::SYSTEMTIME& time, int64_t* seconds) {
  wince::FILETIME file_time;
  if (!wince::SystemTimeToFileTime(&time, &file_time)) return false;
  int64_t ticks = Ticks(file_time) + static_cast<int64_t>(GetCachedTimeZoneBias()) * TICKS_PER_SECOND;
  *seconds = (ticks - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND;
  return true;
}

Status PortStat(const uni_char* path, PortStatRecord* record) {
  *record = PortStatRecord{};
  wince::WIN32_FIND_DATAW entry;
  void* search = wince::FindFirstFileW(path, &entry);
  if (search == wince::INVALID_HANDLE_VALUE) return STATUS_ERROR;
  wince::FindClose(search);

  if (!FileTimeToUnix(entry.ftLastWriteTime, &record->modification_time)) return STATUS_ERROR;
  record->access_time = record->change_time = record->modification_time;
  if (Ticks(entry.ftLastAccessTime) != 0 && !FileTimeToUnix(entry.ftLastAccessTime, &record->access_time))
    return STATUS_ERROR;
  if (Ticks(entry.ftCreationTime) != 0 && !FileTimeToUnix(entry.ftCreationTime, &record->change_time))
    return STATUS_ERROR;

  uint16_t mode;
  if (IsRootOrEmpty(path) || (entry.dwFileAttributes & wince::FILE_ATTRIBUTE_DIRECTORY)) mode = 0x4000 | 0x40;
  else mode = 0x8000;
  mode |= 0x100;
  if (!(entry.dwFileAttributes & wince::FILE_ATTRIBUTE_READONLY)) mode |= 0x80;
  if (HasExecutableSuffix(path)) mode |= 0x40;
  uint16_t owner = mode & 0x1C0;
  record->mode = static_cast<uint16_t>(mode | (owner >> 3) | (owner >> 6));
  record->size = entry.nFileSizeLow;
  record->link_count = 1;
  return STATUS_OK;
}

char* Int64ToText(int64_t value, char* buffer, int radix) {
  buffer[0] = 0;
  if (radix < 2 || radix > 36) return nullptr;
  char digits[66];
  int count = 0;
  bool negative = value < 0 && radix == 10;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    uint64_t digit = magnitude % static_cast<uint64_t>(radix);
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    magnitude /= static_cast<uint64_t>(radix);
  } while (magnitude);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (count) *out++ = digits[--count];
  *out = 0;
  return buffer;
}

double DeviceClock::TickMs() { return static_cast<double>(GetTickCount64Ms()); }
double DeviceClock::WallMs() { return GetCalibratedTimeMs(); }
int32_t DeviceClock::TimeZoneBiasSeconds() { return GetCachedTimeZoneBias(); }
