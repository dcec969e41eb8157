// WidgetImage: what a widget paints as a picture: a named skin element
// (with a second name to fall back on) or a decoded image, with the state
// that picks the element's variant. The element is looked up by name when
// needed, so an image follows its skin across flushes and skin changes;
// measuring and painting answer defaults while no skin has the name.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/port/pixel_rect.h"

class PortBitmap;
class SkinCanvas;
class SkinPart;
class SkinRegistry;

// Told of every visible change of the image.
class WidgetImageListener {
 public:
  virtual ~WidgetImageListener() = default;
  virtual void OnWidgetImageChanged() = 0;
};

class WidgetImage {
 public:
  enum Kind : int32_t { KIND_NONE = 0, KIND_SKIN = 1, KIND_FALLBACK_SKIN = 2, KIND_IMAGE = 3, KIND_EFFECT_IMAGE = 4 };

  explicit WidgetImage(bool foreground, SkinRegistry* registry = nullptr) noexcept
      : foreground_(foreground), registry_(registry) {}

  void Reset(SkinRegistry* registry) noexcept;
  void SetListener(WidgetImageListener* listener) noexcept { listener_ = listener; }
  // A new registry looks the element up again.
  void SetRegistry(SkinRegistry* registry) noexcept;
  // Same arguments again change nothing and tell no one.
  [[nodiscard]] Status SetSkin(const char* name, int32_t position, int32_t size, const char* fallback_name);
  // The image is the caller's and must outlive its use here; an empty one
  // (null) without force keeps the current content.
  void SetImage(PortBitmap* image, bool force);
  void SetEffectImage(PortBitmap* image, int32_t effect, int32_t value);
  void SetState(uint32_t value, uint32_t mask, int32_t state_value);
  void SetDocumentIconLimit(bool on) noexcept { document_icon_ = on; }

  Kind GetKind() const noexcept { return kind_; }
  bool HasContent() const noexcept { return kind_ != KIND_NONE; }
  // The element name in use (kind 1 or 2), else null.
  const char* GetName() const noexcept;
  uint32_t GetState() const noexcept { return state_; }

  void GetSize(int32_t* width, int32_t* height);
  // The size, capped by the document icon's and raised to 16 when limited.
  void GetDisplaySize(int32_t* width, int32_t* height);
  void GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  void GetPadding(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  void GetSpacing(int32_t* spacing);
  void ApplyMargins(PixelRect* rect);
  void ApplyPadding(PixelRect* rect);
  // The display size fitted into the box, optionally centred.
  PixelRect FitRect(const PixelRect& box, bool centre_x, bool centre_y);
  // extra_state joins the image's own state for this paint only.
  void Paint(SkinCanvas* canvas, const PixelRect& rect, const PixelRect* clip,
             uint32_t extra_state = 0);
  // The text colour the element gives for the state, in its own position
  // and size variants; -1 when the image names no element or the element
  // sets no text colour.
  int32_t GetTextColor(uint8_t flags, int32_t* color);

 private:
  SkinPart* FindPart();
  void Resolve();
  void Notify() {
    if (listener_ != nullptr) listener_->OnWidgetImageChanged();
  }

  ByteString name_;
  ByteString fallback_name_;
  PortBitmap* image_ = nullptr;
  PortBitmap* effect_image_ = nullptr;
  int32_t effect_ = 0;
  int32_t effect_value_ = 0;
  WidgetImageListener* listener_ = nullptr;
  bool foreground_;
  SkinRegistry* registry_;
  uint32_t state_ = 0;
  int32_t state_value_ = 0;
  bool document_icon_ = false;
  Kind kind_ = KIND_NONE;
  int32_t position_ = 0;
  int32_t size_ = 0;
};

// The size an image takes in a box: scaled by the smaller of half the box
// width over its width and the box height over its height, rounded.
void FitImageToBox(int32_t image_width, int32_t image_height, const PixelRect& box, int32_t* width,
                   int32_t* height) noexcept;
