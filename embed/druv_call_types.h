// The records the DRUV_ call functions take by pointer and copy.
#pragma once

#include <cstdint>

// A rectangle as the host passes it: four signed 32-bit values.
struct DruvRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The search request of DRUV_SearchPage: three option words, the wrap
// flag, the function called when the search ends and its user data.
struct DruvSearchRequest {
  intptr_t option_a = 0;
  intptr_t option_b = 0;
  intptr_t option_c = 0;
  intptr_t wrap = 0;
  void* completion = nullptr;
  void* user_data = nullptr;
};

// The three 8-bit texts of DRUV_AddCookie.
struct DruvCookieTexts {
  static constexpr int TEXT_COUNT = 3;
  const char* texts[TEXT_COUNT] = {};
};

// The record of DRUV_CallStoredFunction: a function a host message handed
// out and the data it is called with.
struct DruvStoredFunction {
  void (*function)(void* data, void* argument) = nullptr;
  void* data = nullptr;
};

// A size or a point as the host passes it for layers and bitmaps: two
// signed 32-bit values; "none" is (-1, -1).
struct DruvPair {
  int32_t first = -1;
  int32_t second = -1;
};

// The host's own pixels over a window (DRUV_SetHostViewport): 16-bit
// pixels in rows of the stride, made opaque white when given.
struct DruvWindowOverlay {
  void* window = nullptr;
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};
