// MediaQuery and MediaQueryExpression: one query of a media list (a media
// type, "not", and the feature tests joined by "and") and one feature test.
// Both are list items with packed words, counted against the document
// memory budget while they live. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class TextBuffer;

// Query word bits above the 12-bit media-type set.
inline constexpr uint32_t MEDIA_QUERY_TYPES = 0xFFF;
inline constexpr uint32_t MEDIA_QUERY_NOT = 0x1000;
inline constexpr uint32_t MEDIA_QUERY_INVALID = 0x2000;

// Feature codes (positions in the feature name table).
enum MediaFeature : int32_t {
  MEDIA_GRID = 0,
  MEDIA_SCAN = 1,
  MEDIA_COLOR = 2,
  MEDIA_WIDTH = 3,
  MEDIA_HEIGHT = 4,
  MEDIA_UNKNOWN_FEATURE = 5,
  MEDIA_MAX_COLOR = 6,
  MEDIA_MAX_WIDTH = 7,
  MEDIA_MIN_COLOR = 8,
  MEDIA_MIN_WIDTH = 9,
  MEDIA_MAX_HEIGHT = 10,
  MEDIA_MIN_HEIGHT = 11,
  MEDIA_MONOCHROME = 12,
  MEDIA_RESOLUTION = 13,
  MEDIA_COLOR_INDEX = 14,
  MEDIA_ASPECT_RATIO = 15,
  MEDIA_DEVICE_WIDTH = 16,
  MEDIA_DEVICE_HEIGHT = 17,
  MEDIA_MAX_MONOCHROME = 18,
  MEDIA_MAX_RESOLUTION = 19,
  MEDIA_MIN_MONOCHROME = 20,
  MEDIA_MIN_RESOLUTION = 21,
  MEDIA_WIDGET_MODE = 22,
  MEDIA_MAX_COLOR_INDEX = 23,
  MEDIA_MIN_COLOR_INDEX = 24,
  MEDIA_MAX_ASPECT_RATIO = 25,
  MEDIA_MAX_DEVICE_WIDTH = 26,
  MEDIA_MIN_ASPECT_RATIO = 27,
  MEDIA_MIN_DEVICE_WIDTH = 28,
  MEDIA_MAX_DEVICE_HEIGHT = 29,
  MEDIA_MIN_DEVICE_HEIGHT = 30,
  MEDIA_DEVICE_ASPECT_RATIO = 31,
  MEDIA_MAX_DEVICE_ASPECT_RATIO = 32,
  MEDIA_MIN_DEVICE_ASPECT_RATIO = 33,
  MEDIA_FEATURE_COUNT = 34,
};

// What evaluation compares with: the viewport, the device screen, and the
// size em lengths are measured in.
struct MediaValues {
  int32_t width = 0;
  int32_t height = 0;
  int32_t device_width = 0;
  int32_t device_height = 0;
  int32_t depth = 0;  // bits per pixel
  int32_t dpi_x = 96;
  int32_t dpi_y = 96;
  int32_t font_size = 16;
};

class MediaQueryExpression : public ListItem {
 public:
  static constexpr uint32_t HAS_VALUE = 0x40;

  // A feature without a value.
  explicit MediaQueryExpression(int32_t feature) noexcept;
  ~MediaQueryExpression() override;

  // The value: a number type (CSS_VALUE_NUMBER, the lengths, CSS_VALUE_DPI)
  // with its number, a keyword id, or a ratio.
  void SetNumber(uint32_t type, float number) noexcept;
  void SetKeyword(int32_t keyword) noexcept;
  void SetRatio(int32_t numerator, int32_t denominator) noexcept;

  int32_t Feature() const noexcept { return static_cast<int32_t>(word_ & 0x3F); }
  bool HasValue() const noexcept { return (word_ & HAS_VALUE) != 0; }
  uint32_t ValueType() const noexcept { return (word_ >> 7) & 0xFFFF; }
  float Number() const noexcept;
  int32_t Keyword() const noexcept { return static_cast<int32_t>(value_ & 0xFFFF); }
  int32_t Numerator() const noexcept { return static_cast<int16_t>(value_ >> 16); }
  int32_t Denominator() const noexcept { return static_cast<int16_t>(value_ & 0xFFFF); }
  uint32_t Word() const noexcept { return word_; }

  bool Equals(const MediaQueryExpression& other) const noexcept;
  // Null when memory ran out.
  Own<MediaQueryExpression> Copy() const noexcept;
  bool Evaluate(const MediaValues& values) const noexcept;
  // " and (feature[: value])".
  Status Serialize(TextBuffer* out) const noexcept;

 private:
  void SetValueType(uint32_t type) noexcept;

  uint32_t word_;
  uint32_t value_ = 0;
};

class MediaQuery : public ListItem {
 public:
  explicit MediaQuery(uint32_t word) noexcept;
  ~MediaQuery() override;

  uint32_t Word() const noexcept { return word_; }
  int32_t Types() const noexcept { return static_cast<int32_t>(word_ & MEDIA_QUERY_TYPES); }
  bool IsNegated() const noexcept { return (word_ & MEDIA_QUERY_NOT) != 0; }
  bool IsInvalid() const noexcept { return (word_ & MEDIA_QUERY_INVALID) != 0; }
  void MarkInvalid() noexcept { word_ |= MEDIA_QUERY_INVALID; }

  // Takes the expression, which goes last.
  void AddExpression(MediaQueryExpression* expression) noexcept;
  MediaQueryExpression* FirstExpression() const noexcept {
    return static_cast<MediaQueryExpression*>(expressions_.First());
  }
  int32_t ExpressionCount() const noexcept { return expressions_.Count(); }

  bool Equals(const MediaQuery& other) const noexcept;
  // Null when memory ran out.
  Own<MediaQuery> Copy() const noexcept;
  // The media-type set this query matches, with bit 128 standing for all.
  int32_t Evaluate(const MediaValues& values) const noexcept;
  Status Serialize(TextBuffer* out) const noexcept;

 private:
  ListHead expressions_;
  uint32_t word_;
};

// The name written for a media type bit: "unknown" for any other set.
const char* MediaTypeName(int32_t type) noexcept;
// The feature's name in lower case; nothing for a code outside the table.
Status AppendMediaFeatureName(int32_t feature, TextBuffer* out) noexcept;
// Whole pixels of a length value, halves upward; vertical picks the
// vertical resolution. False for a type that is no length (or a number
// other than 0).
bool MediaLengthToPixels(uint32_t type, float value, const MediaValues& values, bool vertical,
                         int32_t* pixels) noexcept;
// A number as CSS writes it: no exponent, the fewest digits that read back
// to the same single-precision value.
Status AppendCssFloat(float value, TextBuffer* out) noexcept;
