// The shared values of an element's SVG style: paints and dash arrays are
// reference counted so that a child shares its parent's until it sets its
// own; the built-in black and none values are static, never counted and
// never freed. Colours and element references are small records kept by
// value. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"

// Declaration unit codes the SVG values use beside the CSS ones: a plain
// number, and the automatic glyph orientation.
inline constexpr uint32_t SVG_UNIT_NUMBER = 256;
inline constexpr uint32_t SVG_UNIT_AUTO = 12;

// The top bit of a reference count marks a static value.
inline constexpr uint32_t SVG_VALUE_STATIC = 0x80000000u;

struct SvgLength {
  float value = 0;
  uint32_t unit = SVG_UNIT_NUMBER;

  bool operator==(const SvgLength&) const noexcept = default;
};

class SvgPaint {
 public:
  enum Kind : uint8_t { NONE, COLOR, CURRENT_COLOR, URL };

  // Counted once; null when out of memory.
  static SvgPaint* Create(Kind kind, uint32_t color) noexcept;
  // A reference to another element's paint server, its text copied.
  static SvgPaint* CreateUrl(const uni_char* text, int32_t length) noexcept;
  static SvgPaint* Black() noexcept;
  static SvgPaint* None() noexcept;

  // A counted copy, or null when out of memory.
  SvgPaint* Clone() const noexcept;
  SvgPaint* Retain() noexcept;
  // The last reference deletes the value.
  void Release() noexcept;
  bool IsStatic() const noexcept { return (refs_ & SVG_VALUE_STATIC) != 0; }
  uint32_t RefCount() const noexcept { return refs_ & ~SVG_VALUE_STATIC; }

  Kind GetKind() const noexcept { return kind_; }
  // Red in bits 0-7, green 8-15, blue 16-23.
  uint32_t GetColor() const noexcept { return color_; }
  const uni_char* GetUrl() const noexcept { return url_.get(); }
  int32_t GetUrlLength() const noexcept { return url_length_; }

  SvgPaint(Kind kind, uint32_t color, uint32_t refs) noexcept
      : refs_(refs), kind_(kind), color_(color) {}

 private:
  uint32_t refs_;
  Kind kind_;
  uint32_t color_;
  Own<uni_char[]> url_;
  int32_t url_length_ = 0;
};

class SvgDashArray {
 public:
  // count dashes of {0, number}, counted once; null when out of memory.
  static SvgDashArray* Create(int32_t count) noexcept;
  // The empty array that stands for none.
  static SvgDashArray* None() noexcept;

  SvgDashArray* Retain() noexcept;
  void Release() noexcept;
  bool IsStatic() const noexcept { return (refs_ & SVG_VALUE_STATIC) != 0; }
  uint32_t RefCount() const noexcept { return refs_ & ~SVG_VALUE_STATIC; }

  int32_t Count() const noexcept { return count_; }
  SvgLength* Items() noexcept { return items_.get(); }
  const SvgLength* Items() const noexcept { return items_.get(); }

  explicit SvgDashArray(uint32_t refs) noexcept : refs_(refs) {}

 private:
  uint32_t refs_;
  int32_t count_ = 0;
  Own<SvgLength[]> items_;
};

struct SvgColor {
  static constexpr uint32_t TYPE_COLOR = 1;
  static constexpr uint32_t TYPE_CURRENT_COLOR = 3;
  static constexpr uint32_t TYPE_NONE = 4;

  uint32_t type = TYPE_COLOR;
  uint32_t value = 0;  // RGB as in SvgPaint
  uint32_t extra = 0;

  bool operator==(const SvgColor&) const noexcept = default;
};

// A reference to another element (mask, clip path, marker...). The text
// belongs to the attribute or declaration that gave it.
struct SvgUrlRef {
  static constexpr uint32_t NONE = 0x80000000u;
  static constexpr uint32_t LENGTH_MASK = 0x7FFFFFFFu;

  const uni_char* text = nullptr;
  uint32_t word = NONE;

  bool IsNone() const noexcept { return (word & NONE) != 0; }
  int32_t Length() const noexcept { return static_cast<int32_t>(word & LENGTH_MASK); }
  bool operator==(const SvgUrlRef&) const noexcept = default;
};

// The reference inside "url(...)" (quotes and spaces trimmed), or none for
// "none". False, with the reference left as it was, for any other text.
bool SvgParseUrlRef(const uni_char* text, int32_t length, SvgUrlRef* out) noexcept;
