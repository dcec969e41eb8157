// PortPixelRoutines: the device's row routines for every (destination,
// source) pair the painter may ask for, with the copy, colour-key, alpha,
// alpha-mask and global-alpha blends and their integer rounding. Stateless;
// any thread may call the routines.
#pragma once

#include "core/port/pixel_format.h"

class PortPixelRoutines : public PixelRoutineTable {
 public:
  LineCopyFn GetCopyFn(uint32_t destination_format, uint32_t source_format) override;
  LineScaleFn GetScaleFn(uint32_t destination_format, uint32_t source_format) override;
  LineFillFn GetFillFn(uint32_t destination_format) override;
  LineInvertFn GetInvertFn(uint32_t destination_format) override;

  // Makes the one table of the process the painter's.
  static void Install();
};
