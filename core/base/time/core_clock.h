// CoreClock: where the core reads the time. The message queue, timers and run
// slices use the monotonic tick; calendars and console stamps use the wall
// clock. The port installs the device clock; tests install a ManualClock.
#pragma once

#include <cstdint>

class CoreClock {
 public:
  virtual ~CoreClock();
  // Monotonic milliseconds.
  virtual double TickMs() = 0;
  // UTC milliseconds since 1970.
  virtual double WallMs() = 0;
  // Seconds such that UTC = local + bias.
  virtual int32_t TimeZoneBiasSeconds() = 0;
};

// The clock of the host process: a steady tick, the system wall clock, bias 0.
class SystemClock : public CoreClock {
 public:
  double TickMs() override;
  double WallMs() override;
  int32_t TimeZoneBiasSeconds() override { return 0; }
};

// A clock that moves only when told to.
class ManualClock : public CoreClock {
 public:
  explicit ManualClock(double tick_ms = 0, double wall_ms = 0) : tick_ms_(tick_ms), wall_ms_(wall_ms) {}
  double TickMs() override { return tick_ms_; }
  double WallMs() override { return wall_ms_; }
  int32_t TimeZoneBiasSeconds() override { return bias_seconds_; }

  // Moves both the tick and the wall clock.
  void Advance(double ms) {
    tick_ms_ += ms;
    wall_ms_ += ms;
  }
  void SetTickMs(double ms) { tick_ms_ = ms; }
  void SetWallMs(double ms) { wall_ms_ = ms; }
  void SetTimeZoneBiasSeconds(int32_t seconds) { bias_seconds_ = seconds; }

 private:
  double tick_ms_;
  double wall_ms_;
  int32_t bias_seconds_ = 0;
};

// Installs the clock the core reads (not owned); null goes back to the
// process's SystemClock.
void SetCoreClock(CoreClock* clock) noexcept;
CoreClock* CurrentCoreClock() noexcept;
