// The vocabulary of skin elements: state flags and the suffixes that name
// a state variant, position and size qualifiers, element kinds and the
// indexes of the nine images.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class ByteString;

inline constexpr uint8_t SKIN_STATE_NONE = 0;
inline constexpr uint8_t SKIN_STATE_DISABLED = 1;
inline constexpr uint8_t SKIN_STATE_ATTENTION = 2;
inline constexpr uint8_t SKIN_STATE_HOVER = 4;
inline constexpr uint8_t SKIN_STATE_FOCUSED = 8;
inline constexpr uint8_t SKIN_STATE_OPEN = 16;
inline constexpr uint8_t SKIN_STATE_SELECTED = 32;
inline constexpr uint8_t SKIN_STATE_PRESSED = 64;
inline constexpr uint8_t SKIN_STATE_MINI = 128;

inline constexpr int32_t SKIN_POSITION_NONE = 0;
inline constexpr int32_t SKIN_POSITION_LEFT = 1;
inline constexpr int32_t SKIN_POSITION_TOP = 2;
inline constexpr int32_t SKIN_POSITION_RIGHT = 3;
inline constexpr int32_t SKIN_POSITION_BOTTOM = 4;
inline constexpr int32_t SKIN_SIZE_NONE = 0;
inline constexpr int32_t SKIN_SIZE_LARGE = 1;

enum SkinElementType : int32_t {
  SKIN_ELEMENT_IMAGE = 0,
  SKIN_ELEMENT_BOX = 1,
  SKIN_ELEMENT_BOX_TILE = 2,
  SKIN_ELEMENT_BOX_TILE_VERTICAL = 3,
  SKIN_ELEMENT_BOX_TILE_HORIZONTAL = 4,
  SKIN_ELEMENT_BOX_STRETCH = 5,
};

inline constexpr int SKIN_IMAGE_COUNT = 9;
inline constexpr int SKIN_IMAGE_CENTER = 0;
inline constexpr int SKIN_IMAGE_LEFT = 1;
inline constexpr int SKIN_IMAGE_TOP = 2;
inline constexpr int SKIN_IMAGE_RIGHT = 3;
inline constexpr int SKIN_IMAGE_BOTTOM = 4;
inline constexpr int SKIN_IMAGE_TOP_LEFT = 5;
inline constexpr int SKIN_IMAGE_TOP_RIGHT = 6;
inline constexpr int SKIN_IMAGE_BOTTOM_RIGHT = 7;
inline constexpr int SKIN_IMAGE_BOTTOM_LEFT = 8;

// The ini keys of the nine images, by index.
extern const char* const SKIN_IMAGE_KEYS[SKIN_IMAGE_COUNT];

// The key name of a variant: the name, the size suffix, the position suffix,
// then the state suffixes in their fixed order.
[[nodiscard]] Status BuildSkinKeyName(const char* name, int32_t position, int32_t size, uint8_t flags,
                                      ByteString* out);

// The kind a "Type" text names (any other text is a plain image).
[[nodiscard]] SkinElementType SkinElementTypeFromText(const char* text) noexcept;
