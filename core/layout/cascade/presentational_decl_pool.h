// PresentationalDeclPool: the 57 built-in declarations through which
// element defaults and presentational attributes reach a winner record.
// They are made once and rewritten for each element, so collecting an
// element's defaults allocates nothing; a record's pointers into the pool
// stay meaningful only until the next element is collected. Core thread
// only (the shared pool makes its users non-reentrant).
#pragma once

#include <cstdint>
#include <optional>

#include "core/style/declarations/style_decl.h"

// Margins that came from a quirks-mode default or from vspace.
inline constexpr uint32_t STYLE_DECL_QUIRK_MARGIN = 0x800;

// Internal ids beyond the CSS properties.
inline constexpr int32_t STYLE_PROPERTY_TABLE_RULES = 209;
inline constexpr int32_t STYLE_PROPERTY_SCRIPT_FAMILY = 210;

// Float codes of the pool's float declaration.
inline constexpr int32_t PRESENTATIONAL_FLOAT_LEFT = 768;
inline constexpr int32_t PRESENTATIONAL_FLOAT_RIGHT = 769;
// Marquee directions beyond ltr and rtl.
inline constexpr int32_t PRESENTATIONAL_MARQUEE_UP = 770;
inline constexpr int32_t PRESENTATIONAL_MARQUEE_DOWN = 771;
// Text decoration flag bits.
inline constexpr int32_t DECORATION_UNDERLINE = 0x10;
inline constexpr int32_t DECORATION_OVERLINE = 0x20;
inline constexpr int32_t DECORATION_LINE_THROUGH = 0x40;
inline constexpr int32_t DECORATION_BLINK = 0x80;

// A keyword declaration whose code is rewritten in place.
class PoolKeywordDecl : public StyleDecl {
 public:
  PoolKeywordDecl(int32_t property, int32_t code) noexcept;
  void SetCode(int32_t code) noexcept { SetField(static_cast<uint32_t>(code)); }
};

class PoolLongDecl : public StyleDecl {
 public:
  PoolLongDecl(int32_t property, int32_t value) noexcept;
  void SetValue(int32_t value) noexcept { value_ = value; }

  int32_t GetKind() const noexcept override { return STYLE_DECL_LONG; }
  int32_t GetCode() const noexcept override { return 0; }
  int32_t GetValue() const noexcept override { return value_; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  int32_t value_;
};

class PoolNumberDecl : public StyleDecl {
 public:
  PoolNumberDecl(int32_t property, float number, uint32_t unit) noexcept;
  void Set(float number, uint32_t unit) noexcept {
    number_ = number;
    SetField(unit);
  }

  int32_t GetKind() const noexcept override { return STYLE_DECL_NUMBER; }
  float GetNumber(int32_t) const noexcept override { return number_; }
  int32_t GetUnit(int32_t) const noexcept override { return static_cast<int32_t>(Field() | 0x100); }
  int32_t GetCode() const noexcept override { return 0; }
  bool Equals(const StyleDecl* other) const noexcept override;

 private:
  float number_;
};

// A font-family list of one font number.
class PoolFontFamilyDecl : public StyleDecl {
 public:
  explicit PoolFontFamilyDecl(int32_t property) noexcept;
  void SetFontNumber(int16_t number) noexcept { entry_ = number; }

  int32_t GetKind() const noexcept override { return STYLE_DECL_SHORT_LIST; }
  int32_t GetCode() const noexcept override { return 0; }
  const int16_t* GetShortList() const noexcept override { return &entry_; }
  int32_t GetCount() const noexcept override { return 1; }
  bool Equals(const StyleDecl*) const noexcept override { return false; }

 private:
  int16_t entry_ = 0;
};

class PresentationalDeclPool {
 public:
  static constexpr int32_t SLOTS = 57;
  enum Slot : int32_t {
    DISPLAY = 0,
    LIST_STYLE_TYPE = 1,
    LIST_STYLE_POSITION = 2,
    MARQUEE_DIR = 3,
    MARQUEE_STYLE = 4,
    MARQUEE_LOOP_NUMBER = 5,
    OVERFLOW_X = 6,
    OVERFLOW_Y = 7,
    WHITE_SPACE = 8,
    LINE_HEIGHT = 9,
    WORD_SPACING = 10,
    LETTER_SPACING = 11,
    MARGIN_LEFT_AUTO = 12,
    MARGIN_RIGHT_AUTO = 13,
    MARQUEE_LOOP_INFINITE = 14,
    BORDER_COLLAPSE = 15,
    VERTICAL_ALIGN = 16,
    TEXT_DECORATION = 17,
    TEXT_ALIGN = 18,
    CAPTION_SIDE = 19,
    CLEAR = 20,
    BOX_SIZING = 21,
    UNICODE_BIDI = 22,
    DIRECTION = 23,
    HEIGHT = 24,
    WIDTH = 25,
    BORDER_SPACING = 26,
    BACKGROUND_IMAGE = 27,
    BACKGROUND_ATTACHMENT = 28,
    BACKGROUND_COLOR = 29,
    COLOR = 30,
    SCRIPT_FAMILY = 31,
    BORDER_COLOR = 32,
    BORDER_LEFT_STYLE = 33,  // then right, top, bottom
    BORDER_LEFT_WIDTH = 37,  // then right, top, bottom
    FLOAT = 41,
    FONT_COLOR = 42,
    FONT_STYLE = 43,
    FONT_SIZE = 44,
    FONT_WEIGHT = 45,
    FONT_FAMILY = 46,
    TABLE_RULES = 47,
    TEXT_TRANSFORM = 48,
    MARGIN_LEFT = 49,  // then margin right, top, bottom, padding left, right, top, bottom
  };

  // The pool of the core; made on first use and kept to the end.
  static PresentationalDeclPool* Shared() noexcept;

  PresentationalDeclPool() noexcept;
  PresentationalDeclPool(const PresentationalDeclPool&) = delete;
  PresentationalDeclPool& operator=(const PresentationalDeclPool&) = delete;

  StyleDecl* At(int32_t slot) noexcept { return decls_[slot]; }
  PoolKeywordDecl* Keyword(int32_t slot) noexcept {
    return static_cast<PoolKeywordDecl*>(decls_[slot]);
  }
  PoolLongDecl* Long(int32_t slot) noexcept { return static_cast<PoolLongDecl*>(decls_[slot]); }
  PoolNumberDecl* Number(int32_t slot) noexcept {
    return static_cast<PoolNumberDecl*>(decls_[slot]);
  }
  StyleStringDecl* BackgroundImage() noexcept { return &background_image_; }
  // The colour of one border side (left, right, top, bottom): the built-in
  // look's border colour reaches each side's own property, which the sheets
  // and the item compiler read.
  PoolLongDecl* SideColor(int32_t side) noexcept { return &*side_colors_[side]; }
  PoolFontFamilyDecl* FontFamily() noexcept { return &font_family_; }

 private:
  // Storage by kind; decls_ points at them in slot order.
  std::optional<PoolKeywordDecl> keywords_[32];
  std::optional<PoolLongDecl> longs_[5];
  std::optional<PoolNumberDecl> numbers_[18];
  std::optional<PoolLongDecl> side_colors_[4];
  StyleStringDecl background_image_;
  PoolFontFamilyDecl font_family_;
  StyleDecl* decls_[SLOTS] = {};
};
