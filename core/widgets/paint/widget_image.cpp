/*
 * Holds up to three sources for one picture (a pair of element names, a bitmap and an effect
 * bitmap) and shows the one that ranks highest. The setters store a source and call Resolve, which
 * records the winner in kind_; measuring and painting then branch on kind_ alone. Skin elements
 * are fetched anew by FindPart for each request, while bitmaps are used through the pointers the
 * caller gave.
 */
#include "core/widgets/paint/widget_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/port/port_bitmap.h"
#include "core/widgets/skin/skin_canvas.h"
#include "core/widgets/skin/skin_part.h"
#include "core/widgets/skin/skin_registry.h"

namespace {

bool SameText(const ByteString& held, const char* text) {
  return std::strcmp(held.CStr(), text ? text : "") == 0;
}

}  // namespace

void WidgetImage::Reset(SkinRegistry* registry) noexcept {
  listener_ = nullptr;
  registry_ = registry;
  state_ = 0;
  state_value_ = 0;
  effect_ = 0;
  effect_value_ = 0;
  document_icon_ = false;
  position_ = 0;
  size_ = 0;
}

// kind_ decides which name is tried, and it dates from the last Resolve. If the first name's
// element has since gone, this returns null and doesn't move on to the fallback name, so callers
// must test the result.
SkinPart* WidgetImage::FindPart() {
  if (registry_ == nullptr) return nullptr;
  if (kind_ == KIND_SKIN) return registry_->FindElement(name_.CStr(), position_, size_, foreground_);
  if (kind_ == KIND_FALLBACK_SKIN) return registry_->FindElement(fallback_name_.CStr(), position_, size_, foreground_);
  return nullptr;
}

// Ranks the sources: effect bitmap, bitmap, first name, fallback name. A name wins only if the
// registry has its element now. GetSize and Paint use the bitmap pointers without a null test,
// trusting kind_, so code that changes a source must call this before either runs.
void WidgetImage::Resolve() {
  if (effect_image_ != nullptr) {
    kind_ = KIND_EFFECT_IMAGE;
  } else if (image_ != nullptr) {
    kind_ = KIND_IMAGE;
  } else if (!name_.IsEmpty() && registry_ != nullptr &&
             registry_->FindElement(name_.CStr(), position_, size_, foreground_) != nullptr) {
    kind_ = KIND_SKIN;
  } else if (!fallback_name_.IsEmpty() && registry_ != nullptr &&
             registry_->FindElement(fallback_name_.CStr(), position_, size_, foreground_) != nullptr) {
    kind_ = KIND_FALLBACK_SKIN;
  } else {
    kind_ = KIND_NONE;
  }
}

void WidgetImage::SetRegistry(SkinRegistry* registry) noexcept {
  if (registry == registry_) return;
  registry_ = registry;
  // Bitmaps don't come from the registry, so their kind stands; only a choice made by name can
  // turn out differently.
  if (kind_ == KIND_IMAGE || kind_ == KIND_EFFECT_IMAGE) return;
  Resolve();
}

Status WidgetImage::SetSkin(const char* name, int32_t position, int32_t size, const char* fallback_name) {
  // SameText treats null and the empty string alike, so passing null for a name that is already
  // empty counts as no change.
  if (SameText(name_, name) && SameText(fallback_name_, fallback_name) && position == position_ && size == size_) {
    return STATUS_OK;
  }
  // Both copies are made before any member changes, so a failed one returns with the old names and
  // content intact.
  ByteString new_name, new_fallback;
  RETURN_IF_ERROR(new_name.Set(name ? name : ""));
  RETURN_IF_ERROR(new_fallback.Set(fallback_name ? fallback_name : ""));
  name_.StealFrom(new_name);
  fallback_name_.StealFrom(new_fallback);
  // A bitmap outranks names and would hide the new element. An effect bitmap isn't dropped here
  // and keeps covering it.
  image_ = nullptr;
  position_ = position;
  size_ = size;
  Resolve();
  if (kind_ != KIND_NONE) Notify();
  return STATUS_OK;
}

void WidgetImage::SetImage(PortBitmap* image, bool force) {
  if (image == image_ || (image == nullptr && !force)) return;
  // The names go too, so taking this bitmap away later leaves no content instead of bringing the
  // former element back.
  name_.Clear();
  fallback_name_.Clear();
  effect_image_ = nullptr;
  image_ = image;
  Resolve();
  Notify();
}

void WidgetImage::SetEffectImage(PortBitmap* image, int32_t effect, int32_t value) {
  if (image == effect_image_ && effect == effect_ && value == effect_value_) return;
  // The bitmap and names underneath are kept. Passing a null image therefore uncovers whatever
  // they resolve to.
  effect_image_ = image;
  effect_ = effect;
  effect_value_ = value;
  Resolve();
  Notify();
}

void WidgetImage::SetState(uint32_t value, uint32_t mask, int32_t state_value) {
  // Only bits inside the mask change. With state 1, value 4 and mask 6 the result is 4 | 1 = 5:
  // bit 0 survives because the mask leaves it out.
  const uint32_t state = (value & mask) | (state_ & ~mask);
  if (state == state_ && state_value == state_value_) return;
  state_ = state;
  state_value_ = state_value;
  Notify();
}

const char* WidgetImage::GetName() const noexcept {
  if (kind_ == KIND_SKIN) return name_.CStr();
  if (kind_ == KIND_FALLBACK_SKIN) return fallback_name_.CStr();
  return nullptr;
}

void WidgetImage::GetSize(int32_t* width, int32_t* height) {
  *width = *height = 0;
  const uint8_t flags = static_cast<uint8_t>(state_);
  switch (kind_) {
    case KIND_SKIN:
    case KIND_FALLBACK_SKIN:
      if (SkinPart* part = FindPart()) (void)part->GetSize(width, height, flags);
      return;
    case KIND_IMAGE:
      *width = image_->GetWidth();
      *height = image_->GetHeight();
      return;
    case KIND_EFFECT_IMAGE:
      *width = effect_image_->GetWidth();
      *height = effect_image_->GetHeight();
      return;
    default:
      return;
  }
}

// Width and height are limited separately, so proportions may change. A 10 x 40 image with a 24 x
// 24 cap gives 16 x 24. Without a registry the cap stays 0 x 0 and the result is 16 x 16.
void WidgetImage::GetDisplaySize(int32_t* width, int32_t* height) {
  GetSize(width, height);
  if (!document_icon_) return;
  int32_t cap_w = 0, cap_h = 0;
  if (registry_ != nullptr) {
    (void)registry_->GetElementSize("Window Document Icon", &cap_w, &cap_h, static_cast<uint8_t>(state_), position_,
                                    size_, foreground_);
  }
  *width = std::max(std::min(*width, cap_w), 16);
  *height = std::max(std::min(*height, cap_h), 16);
}

void WidgetImage::GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  *left = *top = *right = *bottom = 0;
  if (SkinPart* part = FindPart()) (void)part->GetMargins(left, top, right, bottom, static_cast<uint8_t>(state_));
}

// Bitmaps and missing elements get 2 pixels a side here, whereas GetMargins gives them 0.
void WidgetImage::GetPadding(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  *left = *top = *right = *bottom = 2;
  if (SkinPart* part = FindPart()) (void)part->GetPadding(left, top, right, bottom, static_cast<uint8_t>(state_));
}

void WidgetImage::GetSpacing(int32_t* spacing) {
  *spacing = 0;
  if (SkinPart* part = FindPart()) (void)part->GetSpacing(spacing, static_cast<uint8_t>(state_));
}

// The result isn't clamped: margins of 6 and 6 on a width of 10 leave -2. FitRect turns such a box
// into an empty rectangle.
void WidgetImage::ApplyMargins(PixelRect* rect) {
  int32_t l, t, r, b;
  GetMargins(&l, &t, &r, &b);
  *rect = PixelRect{rect->x + l, rect->y + t, rect->width - l - r, rect->height - t - b};
}

void WidgetImage::ApplyPadding(PixelRect* rect) {
  int32_t l, t, r, b;
  GetPadding(&l, &t, &r, &b);
  *rect = PixelRect{rect->x + l, rect->y + t, rect->width - l - r, rect->height - t - b};
}

PixelRect WidgetImage::FitRect(const PixelRect& box, bool centre_x, bool centre_y) {
  int32_t w = 0, h = 0;
  GetDisplaySize(&w, &h);
  // Shrinks to the width first, then to the height, and never enlarges. A 40 x 20 image in a 20 x
  // 5 box becomes 20 x 10, then 10 x 5. The products are taken in 64 bits because two large 32-bit
  // sizes could overflow.
  int64_t width = w, height = h;
  if (w != 0 && box.width < w) {
    width = box.width;
    height = int64_t{h} * box.width / w;
  }
  if (height != 0 && box.height < height) {
    width = width * box.height / height;
    height = box.height;
  }
  if (width < 0 || height < 0) width = height = 0;
  const int32_t fw = static_cast<int32_t>(width), fh = static_cast<int32_t>(height);
  return PixelRect{centre_x ? box.x + (box.width - fw) / 2 : box.x, centre_y ? box.y + (box.height - fh) / 2 : box.y,
                   fw, fh};
}

void WidgetImage::Paint(SkinCanvas* canvas, const PixelRect& rect, const PixelRect* clip,
                        uint32_t extra_state) {
  const uint32_t state = state_ | extra_state;
  switch (kind_) {
    case KIND_SKIN:
    case KIND_FALLBACK_SKIN:
      if (SkinPart* part = FindPart()) {
        (void)part->Draw(canvas, rect.x, rect.y, rect.width, rect.height,
                         static_cast<uint8_t>(state), state_value_, clip);
      }
      return;
    case KIND_IMAGE: {
      // For bitmaps the clip only decides whether to paint at all; it isn't passed to the canvas,
      // unlike the element's Draw above.
      if (clip != nullptr && !PixelRect::Intersects(rect, *clip)) return;
      // Disabled wins over brightening, and the state value is passed on only when brightening. A
      // disabled image with state value 30 is drawn half transparent with amount 0.
      const int32_t effect = (state & SKIN_STATE_DISABLED) ? SKIN_EFFECT_HALF_TRANSPARENT
                             : state_value_ != 0           ? SKIN_EFFECT_BRIGHTEN
                                                           : SKIN_EFFECT_NONE;
      canvas->DrawImageScaled(image_, PixelRect{0, 0, image_->GetWidth(), image_->GetHeight()}, rect, effect,
                              effect == SKIN_EFFECT_BRIGHTEN ? state_value_ : 0);
      return;
    }
    case KIND_EFFECT_IMAGE:
      // The effect and its amount come from SetEffectImage; the widget state, disabled included,
      // has no influence here.
      if (clip != nullptr && !PixelRect::Intersects(rect, *clip)) return;
      canvas->DrawImageScaled(effect_image_, PixelRect{0, 0, effect_image_->GetWidth(), effect_image_->GetHeight()},
                              rect, effect_, effect_value_);
      return;
    default:
      return;
  }
}

// The variant comes from the caller's flags, not from the state held here, so a caller wanting the
// current state must pass it.
int32_t WidgetImage::GetTextColor(uint8_t flags, int32_t* color) {
  const char* name = GetName();
  if (name == nullptr || registry_ == nullptr) return -1;
  return registry_->GetElementTextColor(name, color, flags, position_, size_, foreground_);
}

void FitImageToBox(int32_t image_width, int32_t image_height, const PixelRect& box, int32_t* width,
                   int32_t* height) noexcept {
  *width = *height = 0;
  if (image_width <= 0 || image_height <= 0) return;
  // Unlike FitRect this also enlarges. In a 100 x 40 box a 10 x 10 image has ratios 5 and 4 and
  // becomes 40 x 40, while a 100 x 50 image has 0.5 and 0.8 and becomes 50 x 25.
  const double scale = std::min(box.width / 2.0 / image_width, static_cast<double>(box.height) / image_height);
  *width = static_cast<int32_t>(std::lround(image_width * scale));
  *height = static_cast<int32_t>(std::lround(image_height * scale));
}
