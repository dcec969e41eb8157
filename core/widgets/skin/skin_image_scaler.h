// The sizes skin images take at a skin scale, and the bilinear scaling that
// makes them. Transparent pixels take the mean colour of their opaque
// neighbours first, so edges do not darken.
#pragma once

#include <cstdint>

class PortBitmap;

// The largest side a scaled skin image may have.
inline constexpr int32_t SKIN_IMAGE_MAX_SIDE = 4096;

// The size an image of width x height takes at percent (mini images pass
// their own reduced percent); false when it keeps its size.
[[nodiscard]] bool ComputeSkinImageScale(int32_t width, int32_t height, int32_t percent, int32_t* new_width,
                                         int32_t* new_height) noexcept;

void ScaleBitmapBilinear(PortBitmap* source, PortBitmap* destination) noexcept;
