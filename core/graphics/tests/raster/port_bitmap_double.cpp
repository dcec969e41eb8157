// The platform's bitmap creation, for the painter's tests: memory bitmaps.
#include "core/graphics/testing/memory_bitmap.h"

Status PortBitmap::Create(PortBitmap** out, int32_t width, int32_t height, bool alpha, bool transparent,
                          uint32_t transparent_color, bool indexed, bool) {
  Own<MemoryBitmap> bitmap = MemoryBitmap::Make(width, height, alpha, transparent, transparent_color, indexed);
  *out = bitmap.release();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}
