#include "core/widgets/skin/skin_part.h"

#include <algorithm>
#include <cstring>

#include "core/port/port_bitmap.h"
#include "core/port/port_ui_defaults.h"
#include "core/widgets/skin/skin_canvas.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_file.h"

void SkinPartState::SetDefaults(const SkinPartState* first) noexcept {
  if (first == nullptr) return;
  std::memcpy(margin, first->margin, sizeof(margin));
  std::memcpy(padding, first->padding, sizeof(padding));
  spacing = first->spacing;
  stretch_border = first->stretch_border;
}

SkinPart::SkinPart(SkinFile* file, int32_t position, int32_t size) noexcept : file_(file) {
  key_.name = "";
  key_.position = position;
  key_.size = size;
}

SkinPart::~SkinPart() {
  SkinPart* listed = nullptr;
  if (file_ != nullptr && file_->part_table_.GetData(&key_, &listed).IsOk() && listed == this) {
    (void)file_->part_table_.Remove(&key_, nullptr);
  }
}

Status SkinPart::Load(const char* name) {
  RETURN_IF_ERROR(name_.Set(name));
  key_.name = name_.CStr();
  for (int32_t flags = 0; flags < 256; ++flags) {
    if (flags & SKIN_STATE_MINI) continue;
    const Status status = LoadState(static_cast<uint8_t>(flags));
    if (status == STATUS_NO_MEMORY || (flags == 0 && status.IsError())) return status;
  }
  return STATUS_OK;
}

Status SkinPart::LoadState(uint8_t flags) {
  ByteString key_name;
  RETURN_IF_ERROR(BuildSkinKeyName(name_.CStr(), key_.position, key_.size, flags, &key_name));
  if (!file_->HasVariant(key_name.CStr())) return STATUS_ERROR;
  Own<SkinPartState> state = MakeOwn<SkinPartState>();
  if (state == nullptr) return STATUS_NO_MEMORY;
  state->SetDefaults(states_.GetCount() > 0 ? states_.Get(0) : nullptr);
  if (PortUiDefaults* ui = file_->GetUi()) {
    if (std::strcmp(name_.CStr(), "Scrollbar Vertical Skin") == 0) state->width = ui->GetScrollbarWidth();
    if (std::strcmp(name_.CStr(), "Scrollbar Horizontal Skin") == 0) state->height = ui->GetScrollbarHeight();
  }
  state->state_flags = flags;
  state->owner = this;
  int32_t budget = SkinFile::MAX_STATES_PER_PART;
  RETURN_IF_ERROR(file_->ReadVariant(state.get(), key_name.CStr(), nullptr, 0, &budget));
  if (state->text_bold != -1 && state->text_bold != 0) has_bold_ = true;
  if (flags & SKIN_STATE_HOVER) has_hover_ = true;
  return InsertState(std::move(state));
}

Status SkinPart::InsertState(Own<SkinPartState> state) {
  int32_t at = 0;
  while (at < states_.GetCount() && states_.Get(at)->state_flags <= state->state_flags) ++at;
  return states_.Insert(at, std::move(state));
}

SkinPartState* SkinPart::FindState(uint8_t flags, bool fallback) {
  if ((flags & SKIN_STATE_MINI) && !mini_loaded_) {
    mini_loaded_ = true;
    (void)LoadState(flags);
  }
  const int32_t count = states_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    SkinPartState* state = states_.Get(i);
    if (state->state_flags == flags) return state;
    if (state->state_flags > flags) break;
  }
  if (!fallback) return nullptr;
  for (int32_t i = count - 1; i >= 1; --i) {
    SkinPartState* state = states_.Get(i);
    if (state->state_flags <= flags && (state->state_flags & ~flags) == 0) return state;
  }
  return count > 0 ? states_.Get(0) : nullptr;
}

int32_t SkinPart::GetEdgeSizes(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  auto width_of = [](PortBitmap* image) { return image ? image->GetWidth() : 0; };
  auto height_of = [](PortBitmap* image) { return image ? image->GetHeight() : 0; };
  *left = width_of(state->images[SKIN_IMAGE_LEFT]);
  *top = height_of(state->images[SKIN_IMAGE_TOP]);
  *right = width_of(state->images[SKIN_IMAGE_RIGHT]);
  *bottom = height_of(state->images[SKIN_IMAGE_BOTTOM]);
  return 0;
}

int32_t SkinPart::GetSize(int32_t* width, int32_t* height, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  *width = state->width;
  *height = state->height;
  return 0;
}

int32_t SkinPart::GetMinSize(int32_t* width, int32_t* height, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  *width = state->min_width;
  *height = state->min_height;
  return 0;
}

int32_t SkinPart::GetMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  *left = state->margin[0];
  *top = state->margin[1];
  *right = state->margin[2];
  *bottom = state->margin[3];
  return 0;
}

int32_t SkinPart::GetPadding(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  *left = state->padding[0];
  *top = state->padding[1];
  *right = state->padding[2];
  *bottom = state->padding[3];
  return 0;
}

int32_t SkinPart::GetBorderWidths(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  *left = *top = *right = *bottom = state->border;
  return 0;
}

int32_t SkinPart::GetSpacing(int32_t* spacing, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  *spacing = state->spacing;
  return 0;
}

int32_t SkinPart::GetColor(int32_t* color, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr || state->color == -1) return -1;
  *color = ResolveSkinColor(state->color, file_->GetUi());
  return 0;
}

int32_t SkinPart::GetTextColor(int32_t* color, uint8_t flags) {
  SkinPartState* state = FindState(flags, false);
  if (state == nullptr && (flags & SKIN_STATE_DISABLED)) state = FindState(SKIN_STATE_DISABLED, false);
  if (state == nullptr) state = FindState(flags, true);
  if (state == nullptr || state->text_color == -1) return -1;
  *color = ResolveSkinColor(state->text_color, file_->GetUi());
  return 0;
}

int32_t SkinPart::GetOption(int32_t SkinPartState::*field, int32_t* value, uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr || state->*field == -1) return -1;
  *value = state->*field;
  return 0;
}

int32_t SkinPart::GetButtonTextPadding(int32_t* value, uint8_t flags) {
  return GetOption(&SkinPartState::button_text_padding, value, flags);
}
int32_t SkinPart::GetTextBold(int32_t* value, uint8_t flags) {
  return GetOption(&SkinPartState::text_bold, value, flags);
}
int32_t SkinPart::GetTextUnderline(int32_t* value, uint8_t flags) {
  return GetOption(&SkinPartState::text_underline, value, flags);
}
int32_t SkinPart::GetTextZoom(int32_t* value, uint8_t flags) {
  return GetOption(&SkinPartState::text_zoom, value, flags);
}

PortBitmap* SkinPart::GetStateImage(uint8_t flags) {
  SkinPartState* state = FindState(flags, true);
  return state ? state->images[SKIN_IMAGE_CENTER] : nullptr;
}

int32_t SkinPart::Draw(SkinCanvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t flags,
                       int32_t hover_amount, const PixelRect* clip) {
  const bool blend = (hover_amount != 0 || (flags & SKIN_STATE_HOVER)) && has_hover_;
  const uint8_t lookup = blend ? static_cast<uint8_t>(flags | SKIN_STATE_HOVER) : flags;
  SkinPartState* state = FindState(lookup, true);
  if (state == nullptr) return -1;
  int32_t amount = hover_amount;
  if (!file_->GetSpecialEffects()) amount = (flags & SKIN_STATE_HOVER) ? 100 : 0;
  PixelRect rect{x, y, width, height};
  PortUiDefaults* ui = file_->GetUi();
  if (blend) {
    const uint8_t normal = static_cast<uint8_t>(flags & ~SKIN_STATE_HOVER);
    (void)Draw(canvas, x, y, width, height, normal, 0, clip);
    state->Draw(canvas, ui, &rect, SKIN_EFFECT_OPACITY, amount * state->blend / 100, clip);
    return 0;
  }
  int32_t effect = SKIN_EFFECT_NONE;
  int32_t value = 0;
  if (flags & SKIN_STATE_DISABLED) {
    effect = SKIN_EFFECT_HALF_TRANSPARENT;
  } else if (amount != 0) {
    effect = SKIN_EFFECT_BRIGHTEN;
    value = amount;
  }
  state->Draw(canvas, ui, &rect, effect, value, clip);
  return 0;
}

int32_t SkinPart::DrawAt(SkinCanvas* canvas, int32_t x, int32_t y, uint8_t flags, int32_t amount,
                         const PixelRect* clip) {
  SkinPartState* state = FindState(flags, true);
  if (state == nullptr) return -1;
  return Draw(canvas, x, y, state->width, state->height, flags, amount, clip);
}

namespace {

bool Meets(const PixelRect& rect, const PixelRect* clip) {
  return clip == nullptr || PixelRect::Intersects(rect, *clip);
}

int32_t WidthOf(PortBitmap* image) { return image ? image->GetWidth() : 0; }
int32_t HeightOf(PortBitmap* image) { return image ? image->GetHeight() : 0; }

void DrawScaled(SkinCanvas* canvas, PortBitmap* image, const PixelRect& source, const PixelRect& destination,
                int32_t effect, int32_t value, const PixelRect* clip) {
  if (image == nullptr || destination.IsEmpty() || !Meets(destination, clip)) return;
  canvas->DrawImageScaled(image, source, destination, effect, value);
}

void DrawNatural(SkinCanvas* canvas, PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value,
                 const PixelRect* clip) {
  if (image == nullptr) return;
  if (!Meets(PixelRect{x, y, image->GetWidth(), image->GetHeight()}, clip)) return;
  canvas->DrawImage(image, x, y, effect, value);
}

// The strip is cut to the clip, the phase advanced by what was cut off, so
// the pattern stays anchored to the strip.
void DrawTiled(SkinCanvas* canvas, PortBitmap* image, const PixelRect& strip, int32_t phase_x, int32_t phase_y,
               int32_t effect, int32_t value, const PixelRect* clip) {
  if (image == nullptr || strip.IsEmpty()) return;
  PixelRect area = strip;
  if (clip != nullptr) {
    if (!PixelRect::Intersects(strip, *clip)) return;
    PixelRect::Intersection(&area, strip, *clip);
    phase_x += area.x - strip.x;
    phase_y += area.y - strip.y;
  }
  canvas->DrawImageTiled(image, area, phase_x, phase_y, effect, value);
}

}  // namespace

int32_t SkinPart::DrawPiece(SkinCanvas* canvas, const PixelRect& rect, int32_t index) {
  SkinPartState* state = FindState(SKIN_STATE_NONE, true);
  if (state == nullptr) return -1;
  if (index < 0 || index >= SKIN_IMAGE_COUNT) return 0;
  PortBitmap* image = state->images[index];
  if (index <= SKIN_IMAGE_BOTTOM) {
    DrawTiled(canvas, image, rect, 0, 0, SKIN_EFFECT_NONE, 0, nullptr);
  } else {
    DrawNatural(canvas, image, rect.x, rect.y, SKIN_EFFECT_NONE, 0, nullptr);
  }
  return 0;
}

void SkinPartState::Draw(SkinCanvas* canvas, PortUiDefaults* ui, PixelRect* rect, int32_t effect, int32_t value,
                         const PixelRect* clip) const {
  const int32_t x = rect->x, y = rect->y, w = rect->width, h = rect->height;
  if (w <= 0 || h <= 0) return;
  auto fill = [&](int32_t color, const PixelRect& area) {
    PixelRect cut = area;
    if (clip != nullptr) PixelRect::Intersection(&cut, area, *clip);
    if (!cut.IsEmpty()) canvas->FillRect(color, cut);
  };
  if (color != -1) fill(ResolveSkinColor(color, ui), *rect);
  DrawImages(canvas, *rect, effect, value, clip);
  if (border > 0) {
    const int32_t bc = ResolveSkinColor(border_color, ui);
    const int32_t bh = std::min(border, h);
    const int32_t bw = std::min(border, w);
    fill(bc, PixelRect{x, y, w, bh});
    fill(bc, PixelRect{x, y + h - bh, w, bh});
    fill(bc, PixelRect{x, y, bw, h});
    fill(bc, PixelRect{x + w - bw, y, bw, h});
  }
  *rect = PixelRect{x + padding[0], y + padding[1], w - padding[0] - padding[2], h - padding[1] - padding[3]};
  for (const SkinPartState* child : children) {
    PixelRect inner{x + child->margin[0], y + child->margin[1], w - child->margin[0] - child->margin[2],
                    h - child->margin[1] - child->margin[3]};
    child->Draw(canvas, ui, &inner, effect, value, clip);
  }
}

void SkinPartState::DrawImages(SkinCanvas* canvas, const PixelRect& rect, int32_t effect, int32_t value,
                               const PixelRect* clip) const {
  switch (kind) {
    case SKIN_ELEMENT_IMAGE: {
      PortBitmap* image = images[SKIN_IMAGE_CENTER];
      DrawScaled(canvas, image, PixelRect{0, 0, WidthOf(image), HeightOf(image)}, rect, effect, value, clip);
      return;
    }
    case SKIN_ELEMENT_BOX_STRETCH:
      DrawStretchBox(canvas, rect, effect, value, clip);
      return;
    default:
      DrawNineImages(canvas, rect, effect, value, clip);
      return;
  }
}

void SkinPartState::DrawStretchBox(SkinCanvas* canvas, const PixelRect& r, int32_t effect, int32_t value,
                                   const PixelRect* clip) const {
  PortBitmap* image = images[SKIN_IMAGE_CENTER];
  if (image == nullptr) return;
  const int32_t t = stretch_border;
  const int32_t iw = image->GetWidth(), ih = image->GetHeight();
  const int32_t x = r.x, y = r.y, w = r.width, h = r.height;
  auto piece = [&](int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
    DrawScaled(canvas, image, PixelRect{sx, sy, sw, sh}, PixelRect{dx, dy, dw, dh}, effect, value, clip);
  };
  if (t < w && t < h) {
    piece(0, 0, t, t, x, y, t, t);
    piece(iw - t, 0, t, t, x + w - t, y, t, t);
    piece(0, ih - t, t, t, x, y + h - t, t, t);
    piece(iw - t, ih - t, t, t, x + w - t, y + h - t, t, t);
  }
  if (t < h) {
    piece(0, t, t, ih - 2 * t, x, y + t, t, h - 2 * t);
    piece(iw - t, t, t, ih - 2 * t, x + w - t, y + t, t, h - 2 * t);
  }
  if (t < w) {
    piece(t, 0, iw - 2 * t, t, x + t, y, w - 2 * t, t);
    piece(t, ih - t, iw - 2 * t, t, x + t, y + h - t, w - 2 * t, t);
  }
  if (w - 2 * t > 0 && h - 2 * t > 0) piece(t, t, iw - 2 * t, ih - 2 * t, x + t, y + t, w - 2 * t, h - 2 * t);
}

namespace {

// The first non-zero of the measures.
int32_t FirstSize(int32_t a, int32_t b, int32_t c) { return a ? a : b ? b : c; }

void Reduce(int32_t* first, int32_t* second, int32_t room) {
  const int32_t sum = *first + *second;
  if (sum <= 0) return;
  const int32_t s_first = *first * 1000 / sum;
  const int32_t s_second = *second * 1000 / sum;
  const int32_t excess = sum - room;
  *first = std::max(0, *first - s_first * excess / 1000);
  *second = std::max(0, *second - s_second * excess / 1000);
}

}  // namespace

void SkinPartState::DrawNineImages(SkinCanvas* canvas, const PixelRect& r, int32_t effect, int32_t value,
                                   const PixelRect* clip) const {
  PortBitmap* const* im = images;
  const int32_t x = r.x, y = r.y, w = r.width, h = r.height;
  int32_t left = FirstSize(WidthOf(im[1]), WidthOf(im[5]), WidthOf(im[8]));
  int32_t top = FirstSize(HeightOf(im[2]), HeightOf(im[5]), HeightOf(im[6]));
  int32_t right = FirstSize(WidthOf(im[3]), WidthOf(im[6]), WidthOf(im[7]));
  int32_t bottom = FirstSize(HeightOf(im[4]), HeightOf(im[8]), HeightOf(im[7]));
  const int32_t r0 = right, b0 = bottom;
  // Equal sides are not reduced: a symmetric box keeps its look and overlaps.
  if (left + right > w && left != right) Reduce(&left, &right, w);
  if (top + bottom > h) Reduce(&top, &bottom, h);
  const int32_t cw = w - left - right;
  const int32_t ch = h - top - bottom;
  const bool tile_sides = kind == SKIN_ELEMENT_BOX_TILE || kind == SKIN_ELEMENT_BOX_TILE_VERTICAL;
  const bool tile_rows = kind == SKIN_ELEMENT_BOX_TILE || kind == SKIN_ELEMENT_BOX_TILE_HORIZONTAL;
  if (left > 0 && ch > 0) {
    if (tile_sides) {
      DrawTiled(canvas, im[1], PixelRect{x, y + top, left, ch}, 0, 0, effect, value, clip);
    } else {
      DrawNatural(canvas, im[1], x, y + top + ch / 2 - HeightOf(im[1]) / 2, effect, value, clip);
    }
  }
  if (top > 0 && cw > 0) {
    if (tile_rows) {
      DrawTiled(canvas, im[2], PixelRect{x + left, y, cw, top}, 0, 0, effect, value, clip);
    } else {
      DrawNatural(canvas, im[2], x + left + cw / 2 - WidthOf(im[2]) / 2, y, effect, value, clip);
    }
  }
  if (right > 0 && ch > 0) {
    if (tile_sides) {
      DrawTiled(canvas, im[3], PixelRect{x + w - right, y + top, right, ch}, 0, 0, effect, value, clip);
    } else {
      DrawNatural(canvas, im[3], x + w - right, y + top + ch / 2 - HeightOf(im[3]) / 2, effect, value, clip);
    }
  }
  if (bottom > 0 && cw > 0) {
    if (tile_rows) {
      DrawTiled(canvas, im[4], PixelRect{x + left, y + h - bottom, cw, bottom}, 0, b0 - bottom, effect, value, clip);
    } else {
      DrawNatural(canvas, im[4], x + left + cw / 2 - WidthOf(im[4]) / 2, y + h - bottom, effect, value, clip);
    }
  }
  if (cw > 0 && ch > 0 && im[0] != nullptr) {
    const PixelRect centre{x + left, y + top, cw, ch};
    const int32_t iw = WidthOf(im[0]), ih = HeightOf(im[0]);
    if (kind == SKIN_ELEMENT_BOX_TILE) {
      DrawTiled(canvas, im[0], centre, 0, 0, effect, value, clip);
    } else if (kind == SKIN_ELEMENT_BOX_TILE_VERTICAL) {
      const PixelRect column = iw < cw ? PixelRect{x + left + cw / 2 - iw / 2, y + top, iw, ch} : centre;
      DrawTiled(canvas, im[0], column, 0, 0, effect, value, clip);
    } else if (kind == SKIN_ELEMENT_BOX_TILE_HORIZONTAL) {
      const PixelRect row = ih < ch ? PixelRect{x + left, y + top + ch / 2 - ih / 2, cw, ih} : centre;
      DrawTiled(canvas, im[0], row, 0, 0, effect, value, clip);
    } else {
      DrawNatural(canvas, im[0], x + left + cw / 2 - iw / 2, y + top + ch / 2 - ih / 2, effect, value, clip);
    }
  }
  if (left > 0 && top > 0) DrawScaled(canvas, im[5], PixelRect{0, 0, left, top}, PixelRect{x, y, left, top}, effect, value, clip);
  if (right > 0 && top > 0) {
    DrawScaled(canvas, im[6], PixelRect{r0 - right, 0, right, top}, PixelRect{x + w - right, y, right, top}, effect,
               value, clip);
  }
  if (right > 0 && bottom > 0) {
    DrawScaled(canvas, im[7], PixelRect{r0 - right, b0 - bottom, right, bottom},
               PixelRect{x + w - right, y + h - bottom, right, bottom}, effect, value, clip);
  }
  if (left > 0 && bottom > 0) {
    DrawScaled(canvas, im[8], PixelRect{0, b0 - bottom, left, bottom}, PixelRect{x, y + h - bottom, left, bottom},
               effect, value, clip);
  }
}
