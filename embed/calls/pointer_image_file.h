// The pointer image of a PNG file in the profile's images folder: decoded
// into 32-bit 0xAARRGGBB pixels, rows without gaps, a palette's colours
// opaque but for its transparent entry.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

struct DecodedPointerImage {
  uint32_t* pixels = nullptr;  // CoreAlloc'd; the caller frees it
  int32_t width = 0;
  int32_t height = 0;
};

// The largest side a pointer may have.
inline constexpr int32_t MAX_POINTER_IMAGE_SIDE = 1024;

// The bytes of a PNG: STATUS_OK with the pixels, STATUS_NO_MEMORY, or
// STATUS_ERROR for bytes that are no PNG of a pointer's size.
[[nodiscard]] Status DecodePointerImage(const uint8_t* bytes, int64_t length,
                                        DecodedPointerImage* out);

// Only a plain name counts: no folders, no drive, no ".." (a host text must
// not reach files outside the folder).
bool IsPlainPointerFileName(const char* name);

// The whole file of that name in the images folder, decoded.
[[nodiscard]] Status DecodePointerImageFile(const char* name, DecodedPointerImage* out);
