#include "app/druv_device_core_setup.h"

#include "app/core_composition.h"
#include "core/base/module/core.h"
#include "core/port/font_engine.h"

namespace {
// The device's window text colour: the stand-in has no system colour
// query, and its scheme is the system's default one (black text).
constexpr uint32_t DEFAULT_WINDOW_TEXT = 0x000000;
}  // namespace

DruvDeviceCoreSetup::~DruvDeviceCoreSetup() {
  if (clock_ && CurrentCoreClock() == clock_.get()) SetCoreClock(nullptr);
  if (calibrating_) StopClockCalibration();
}

void DruvDeviceCoreSetup::StartClockCalibration() {
  if (calibrating_) return;
  if (!clock_) clock_ = MakeOwn<DeviceClock>();
  // Before any timer: the core reads the device's calibrated clock.
  ::StartClockCalibration();
  calibrating_ = true;
  if (clock_) SetCoreClock(clock_.get());
}

Status DruvDeviceCoreSetup::CreateCore() {
  if (Core::Exists()) return STATUS_OK;
  return Core::Create();
}

Status DruvDeviceCoreSetup::CreateFontEngine() {
  // The engine lives in the font engine module, which is the program's own.
  RETURN_IF_ERROR(InstallCoreModules());
  return FontEngine::Create();
}

void DruvDeviceCoreSetup::DestroyFontEngine() { FontEngine::Destroy(); }

uint32_t DruvDeviceCoreSetup::WindowTextColour() {
  return DEFAULT_WINDOW_TEXT;
}
