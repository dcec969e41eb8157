// UtilitiesModule: module 4 of g_core. It owns the shared scratch buffers and
// the text-shaping buffer, and keeps the C library's special numbers at hand.
#pragma once

#include "core/base/module/core_module.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/base/unicode/text_shaping_buffer.h"

class UtilitiesModule : public CoreModule {
 public:
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  // The shaping buffer's storage goes back; the next shaping call grows it again.
  int ReleaseCaches(bool aggressive) override;

  // Null outside Init..Destroy.
  static UtilitiesModule* Active() noexcept;

  CoreScratchBuffers& Scratch() noexcept { return scratch_; }
  TextShapingBuffer& ShapingBuffer() noexcept { return shaping_; }
  double QuietNaN() const noexcept { return quiet_nan_; }
  double PlusInfinity() const noexcept { return plus_infinity_; }

 private:
  CoreScratchBuffers scratch_;
  TextShapingBuffer shaping_;
  double quiet_nan_ = 0;
  double plus_infinity_ = 0;
};
