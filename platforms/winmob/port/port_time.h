// The port's time support: the calibrated millisecond clock, the time-zone
// bias kept by a refresher on the core's timer, a tick that survives the
// 32-bit wrap, the device clock the core reads, stat of a path and 64-bit
// number text.
#pragma once

#include <cstdint>

#include <wince/time.h>

#include "core/base/time/core_clock.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

// Starts the calibration thread (16 KB stack) unless it was started and
// not stopped since.
void StartClockCalibration();
// Ends the calibration thread early if it still runs and waits for it to
// end; before the stand-in goes, since the thread uses it to its end.
void StopClockCalibration();
// Stops the calibration and forgets its point and the extended tick, as
// before the first start (a test leaves no clock state behind).
void ForgetClockState();
// The tick count when the wall-clock second last changed; 0 before.
uint32_t ClockCalibrationPoint();
// (tick count - calibration point) mod 1000.
uint32_t GetMillisecondsInSecond();

// The tick count extended to 64 bits: it keeps rising across the wrap of
// the 32-bit count as long as it is read at least once every 24 days (half
// the wrap, so that readings from two threads can be told apart).
uint64_t GetTickCount64Ms();
// UTC milliseconds since 1970 whose millisecond part is calibrated.
double GetCalibratedTimeMs();

// STATUS_OK, or STATUS_NO_MEMORY when memory runs out. Only one refresher
// runs.
Status StartTimeZoneRefresher();
void StopTimeZoneRefresher();
bool IsTimeZoneRefresherRunning();
inline constexpr uint32_t TIME_ZONE_REFRESH_MS = 15000;
// The bias (seconds, UTC = local + bias) the refresher last stored; 0 before.
int32_t GetCachedTimeZoneBias();
// Read from the system now; without the base bias only the standard or
// daylight part counts.
int32_t GetTimeZoneBiasSeconds(bool with_base_bias);

// Local system time to seconds since 1970 UTC, using the refresher's bias;
// false when the time does not convert.
bool LocalSystemTimeToUnix(const wince::SYSTEMTIME& time, int64_t* seconds);

// The C library's stat layout.
struct PortStatRecord {
  uint32_t device;
  uint16_t inode;
  uint16_t mode;
  uint16_t link_count;
  uint16_t user_id;
  uint16_t group_id;
  uint32_t special_device;
  uint32_t size;
  int32_t access_time;
  int32_t modification_time;
  int32_t change_time;
};
// STATUS_OK, or STATUS_ERROR when the path does not exist or a time does not convert.
Status PortStat(const uni_char* path, PortStatRecord* record);

// Digits 0-9 then a-z, "-" for a negative value in radix 10 (other radixes
// write the value's 64 bits unsigned); buffer must hold 66 characters.
// Answers buffer, or null with buffer empty for a radix outside 2 to 36.
char* Int64ToText(int64_t value, char* buffer, int radix);

// The clock the core reads on the device: the extended tick, the calibrated
// wall clock and the refresher's bias.
class DeviceClock : public CoreClock {
 public:
  double TickMs() override;
  double WallMs() override;
  int32_t TimeZoneBiasSeconds() override;
};
