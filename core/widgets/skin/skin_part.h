// SkinPart: one named skin element at one position and size, with its
// state variants (SkinPartState) sorted by their state flags. A variant
// holds the element's kind, nine images, sizes, margins, paddings, colours,
// text options, border and child elements; drawing picks the variant for a
// widget's state, blends a hover variant over the normal one and paints
// colour, images, border and children.
//
// Parts belong to their SkinFile and die when it is flushed: callers look
// them up for every paint and never keep them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/port/pixel_rect.h"
#include "core/widgets/skin/skin_element_type.h"

class PortBitmap;
class PortUiDefaults;
class SkinCanvas;
class SkinFile;
class SkinPart;
struct SkinReadContext;

class SkinPartState {
 public:
  // New variants take these before their keys are read.
  static constexpr int32_t DEFAULT_SIZE = 16;
  static constexpr int32_t DEFAULT_MIN_SIZE = 8;
  static constexpr int32_t DEFAULT_PADDING = 2;
  static constexpr uint8_t DEFAULT_STRETCH_BORDER = 2;

  SkinPartState() noexcept = default;
  SkinPartState(const SkinPartState&) = delete;
  SkinPartState& operator=(const SkinPartState&) = delete;

  // The defaults; margins, paddings, spacing and stretch border come from
  // first when given.
  void SetDefaults(const SkinPartState* first) noexcept;

  // Draws into rect, which becomes the content rectangle inside the
  // paddings. clip may be null.
  void Draw(SkinCanvas* canvas, PortUiDefaults* ui, PixelRect* rect, int32_t effect, int32_t value,
            const PixelRect* clip) const;

  SkinElementType kind = SKIN_ELEMENT_IMAGE;
  PortBitmap* images[SKIN_IMAGE_COUNT] = {};  // the file's image cache owns them
  int32_t width = DEFAULT_SIZE;
  int32_t height = DEFAULT_SIZE;
  int32_t min_width = DEFAULT_MIN_SIZE;
  int32_t min_height = DEFAULT_MIN_SIZE;
  int32_t margin[4] = {};  // left, top, right, bottom
  int32_t padding[4] = {DEFAULT_PADDING, DEFAULT_PADDING, DEFAULT_PADDING, DEFAULT_PADDING};
  int32_t spacing = 0;
  int32_t color = -1;
  int32_t text_color = -1;
  int32_t text_bold = -1;
  int32_t text_underline = -1;
  int32_t text_zoom = -1;
  int32_t button_text_padding = -1;
  int32_t blend = 100;
  int32_t border = 0;
  int32_t border_color = 0;
  uint8_t stretch_border = DEFAULT_STRETCH_BORDER;
  uint8_t state_flags = 0;
  OwningPtrVector<SkinPartState> children;
  SkinPart* owner = nullptr;

 private:
  friend class SkinPart;
  void DrawImages(SkinCanvas* canvas, const PixelRect& rect, int32_t effect, int32_t value,
                  const PixelRect* clip) const;
  void DrawStretchBox(SkinCanvas* canvas, const PixelRect& rect, int32_t effect, int32_t value,
                      const PixelRect* clip) const;
  void DrawNineImages(SkinCanvas* canvas, const PixelRect& rect, int32_t effect, int32_t value,
                      const PixelRect* clip) const;
};

// Key of the element table: name (case-sensitive), position, size.
struct SkinPartKey {
  const char* name = nullptr;
  int32_t position = 0;
  int32_t size = 0;
};

class SkinPart {
 public:
  SkinPart(SkinFile* file, int32_t position, int32_t size) noexcept;
  virtual ~SkinPart();
  SkinPart(const SkinPart&) = delete;
  SkinPart& operator=(const SkinPart&) = delete;

  // Reads every non-mini variant; -2 when memory runs out, -1 when the base
  // variant could not be made for another reason; 0 otherwise (also when
  // the element does not exist: IsLoaded then answers 0).
  [[nodiscard]] virtual Status Load(const char* name);
  // 0, or -1 when no variant is found.
  virtual int32_t Draw(SkinCanvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t flags,
                       int32_t hover_amount, const PixelRect* clip);
  // The getters answer 0, or -1 when no variant is found (outputs untouched).
  virtual int32_t GetEdgeSizes(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags);
  virtual int32_t GetSize(int32_t* width, int32_t* height, uint8_t flags);
  virtual int32_t GetMinSize(int32_t* width, int32_t* height, uint8_t flags);
  virtual int32_t GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags);
  virtual int32_t GetPadding(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags);
  virtual int32_t GetSpacing(int32_t* spacing, uint8_t flags);
  // -1 when the colour is unset too; the window forms become UI colours.
  virtual int32_t GetTextColor(int32_t* color, uint8_t flags);
  virtual int32_t Reserved() { return -9; }
  virtual int32_t IsLoaded() { return states_.GetCount() > 0 ? 1 : 0; }

  // The variant for exactly these flags; with fallback the highest one
  // whose flags all lie within them, else the base variant.
  SkinPartState* FindState(uint8_t flags, bool fallback);
  int32_t DrawAt(SkinCanvas* canvas, int32_t x, int32_t y, uint8_t flags, int32_t amount, const PixelRect* clip);
  // One image of the base variant: indexes 0-4 tiled over rect, 5-8 at
  // their size at its corner. -1 without a base variant.
  int32_t DrawPiece(SkinCanvas* canvas, const PixelRect& rect, int32_t index);
  int32_t GetButtonTextPadding(int32_t* value, uint8_t flags);
  int32_t GetTextBold(int32_t* value, uint8_t flags);
  int32_t GetTextUnderline(int32_t* value, uint8_t flags);
  int32_t GetTextZoom(int32_t* value, uint8_t flags);
  // The border widths, four sides alike.
  int32_t GetBorderWidths(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags);
  // The fill colour as a colour value, -1 when unset or no variant.
  int32_t GetColor(int32_t* color, uint8_t flags);
  // The main image of the found variant, or null.
  PortBitmap* GetStateImage(uint8_t flags);

  const char* GetName() const noexcept { return name_.CStr(); }
  const SkinPartKey& GetKey() const noexcept { return key_; }
  int32_t GetStateCount() const noexcept { return states_.GetCount(); }
  bool HasHover() const noexcept { return has_hover_; }
  bool HasBold() const noexcept { return has_bold_; }

 private:
  [[nodiscard]] Status LoadState(uint8_t flags);
  [[nodiscard]] Status InsertState(Own<SkinPartState> state);
  int32_t GetOption(int32_t SkinPartState::*field, int32_t* value, uint8_t flags);

  ByteString name_;
  SkinPartKey key_;
  SkinFile* file_;
  OwningPtrVector<SkinPartState> states_;
  bool mini_loaded_ = false;
  bool has_bold_ = false;
  bool has_hover_ = false;
};
