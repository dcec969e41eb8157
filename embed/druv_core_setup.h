// DruvCoreSetup: the device steps of building and tearing down the globals:
// the clock calibration, g_core's construction, the font engine and the
// system's text colour. app/ fills it from the platform port; tests use a
// double.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class DruvCoreSetup {
 public:
  virtual ~DruvCoreSetup() = default;

  virtual void StartClockCalibration() = 0;
  // g_core in its static storage: every module built, none initialised.
  // Does nothing when it exists.
  [[nodiscard]] virtual Status CreateCore() = 0;
  // STATUS_NO_MEMORY when memory ran out, another error when the engine
  // failed otherwise.
  [[nodiscard]] virtual Status CreateFontEngine() = 0;
  virtual void DestroyFontEngine() = 0;
  // The window text colour as the system's colour query answers it.
  virtual uint32_t WindowTextColour() = 0;
};
