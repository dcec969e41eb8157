// DruvDeviceCoreSetup: the device's steps of the embedding globals: the
// calibrated device clock, g_core, the font engine over the real modules
// and the system's window text colour.
//
// Threads: the thread that runs implementations.
#pragma once

#include "core/base/memory/own.h"
#include "embed/druv_core_setup.h"
#include "platforms/winmob/port/port_time.h"

class DruvDeviceCoreSetup final : public DruvCoreSetup {
 public:
  DruvDeviceCoreSetup() noexcept = default;
  // Leaves no clock behind that reads a freed object.
  ~DruvDeviceCoreSetup() override;
  DruvDeviceCoreSetup(const DruvDeviceCoreSetup&) = delete;
  DruvDeviceCoreSetup& operator=(const DruvDeviceCoreSetup&) = delete;

  void StartClockCalibration() override;
  [[nodiscard]] Status CreateCore() override;
  [[nodiscard]] Status CreateFontEngine() override;
  void DestroyFontEngine() override;
  uint32_t WindowTextColour() override;

 private:
  Own<DeviceClock> clock_;
  bool calibrating_ = false;
};
