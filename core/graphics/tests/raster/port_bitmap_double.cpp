// Every graphics test makes its platform bitmaps as memory bitmaps.
#include "core/graphics/testing/memory_bitmap.h"

namespace {
const bool installed = (MemoryBitmap::Install(), true);
}  // namespace
