// The canvas's colour words: the script side hands colours with red in the
// low byte (0xAABBGGRR); the rasterizer works in 0xAARRGGBB. One swap serves
// both ways.
#pragma once

#include <cstdint>

inline uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }
