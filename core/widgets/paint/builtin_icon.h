// BuiltinIcon: the two pictures the program carries for its input fields:
// 0 an envelope (e-mail fields), 1 a page with a star (URL fields), each a
// 24 x 22 PNG drawn by the build, decoded once when the icon is made.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class PortBitmap;
class SkinImageDecoder;

class BuiltinIcon {
 public:
  static constexpr int32_t ENVELOPE = 0;
  static constexpr int32_t PAGE_WITH_STAR = 1;

  BuiltinIcon() noexcept = default;
  ~BuiltinIcon();
  BuiltinIcon(const BuiltinIcon&) = delete;
  BuiltinIcon& operator=(const BuiltinIcon&) = delete;

  // The PNG file of the icon; false for any other number.
  [[nodiscard]] static bool GetData(int32_t which, const uint8_t** data, int32_t* length) noexcept;
  // Decodes the icon; -1 for an unknown icon, -2 when memory runs out.
  [[nodiscard]] Status Load(int32_t which, SkinImageDecoder* decoder);
  // Null before a successful Load.
  PortBitmap* GetBitmap() const noexcept { return bitmap_; }

 private:
  PortBitmap* bitmap_ = nullptr;
};
