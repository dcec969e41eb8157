/*
 * Wraps the host's buffer as the back buffer of one compositor tree. A paint runs from BeginPaint,
 * through the tree's drawing and the overlay calls around it, to EndPaint, which joins both sets
 * of changed rectangles, feeds the thumbnail and calls the host back. When an overlay's rectangle
 * cannot be recorded, full_repaint_ is set and the end of the paint invalidates the whole screen.
 * The pointer sprite is an overlay that the screen itself owns.
 */
#include "platforms/winmob/port/views/screen_view.h"

#include "core/port/pixel_format.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/views/pointer_sprite.h"
#include "platforms/winmob/port/views/screen_overlay.h"
#include "platforms/winmob/port/views/screen_thumbnail.h"

ScreenView::ScreenView(int32_t width, int32_t height, int32_t stride, uint32_t format,
                       uint8_t* pixels)
    : width_(width), height_(height), stride_(stride), format_(format), pixels_(pixels) {
  CompositorView::MakeRoot(this, width, height);
  desktop_.rect = PixelRect{0, 0, width, height};
  CompositorView::AddChild(this, &desktop_, nullptr);
}

ScreenView::~ScreenView() {
  // Taking overlays off invalidates their area; with this flag set, no message goes to the host
  // naming a screen that is going away.
  destroying_ = true;
  // The sprite unlinks itself while the list still exists. Overlays left after it belong to others
  // and are just unlinked.
  sprite_.reset();
  while (overlays) ScreenOverlay::Remove(this, overlays);
  // The desktop is a member, not an owned child; its own destructor deletes
  // what is still placed in it.
  CompositorView::RemoveChild(this, &desktop_, false);
}

void ScreenView::Paint(const PixelRect& bounds, PixelBuffer* target) {
  FillPixelBufferRect(target, bounds, 0);
}

void ScreenView::OnPaintRequested() {
  if (destroying_) return;
  intptr_t words[1] = {reinterpret_cast<intptr_t>(this)};
  GetPortEnvironment()->SendHostMessage(HOST_MESSAGE_SCREEN_PAINT_REQUEST, words, 1);
}

void ScreenView::RequestFullRepaint() {
  full_repaint_ = true;
  if (!painting_) InvalidateAll();
}

void ScreenView::InvalidateAll() {
  full_repaint_ = false;
  // Without memory the dirty list stays empty and the bounds alone cover
  // the screen.
  CompositorView::Invalidate(this, PixelRect{0, 0, width_, height_}, true);
}

PixelBuffer* ScreenView::BeginPaint() {
  painting_ = true;
  full_repaint_ = false;
  // Described anew for each paint, since Resize may have replaced the buffer.
  PixelBuffer::Init(width_, height_, stride_, format_, pixels_, nullptr, &back_);
  if (!ignore_destination_alpha_ && (format_ == 0 || format_ == 2 || format_ == 7 || format_ == 8))
    back_.blitMode = BLIT_ALPHA;
  return &back_;
}

void ScreenView::TakeDownOverlaysOver(const PixelRect& rect) {
  // Outside a paint back_ may still describe a buffer that the host has since replaced.
  if (painting_ && !ScreenOverlay::TakeDownOver(this, &back_, &overlay_updates_, rect))
    RequestFullRepaint();
}

void ScreenView::RepaintOverlays() {
  if (painting_ && !ScreenOverlay::RepaintAll(this, &back_, &overlay_updates_))
    RequestFullRepaint();
}

void ScreenView::EndPaint(const RectList* updates) {
  // Cleared first, so that a full repaint or a Resize asked for by the callback is carried out at
  // once.
  painting_ = false;
  const RectList* reported = updates;
  RectList joined;
  if (overlay_updates_.Count() > 0) {
    bool joined_all = true;
    for (int32_t i = 0; updates && i < updates->Count() && joined_all; ++i) {
      const PixelRect& r = (*updates)[i];
      joined_all = joined.AddWithoutOverlap(r.x, r.y, r.width, r.height) != 0;
    }
    for (int32_t i = 0; i < overlay_updates_.Count() && joined_all; ++i) {
      const PixelRect& r = overlay_updates_[i];
      joined_all = joined.AddWithoutOverlap(r.x, r.y, r.width, r.height) != 0;
    }
    // Emptied whether or not the join worked. When it failed, the tree's own list is reported now
    // and the full repaint covers the rest.
    overlay_updates_.Clear(false);
    if (joined_all)
      reported = &joined;
    else
      full_repaint_ = true;
  }
  // The thumbnail reads 16-bit pixels only.
  if (thumbnail_ && reported && PixelFormat::BytesPerPixel(format_) == 2) {
    for (int32_t i = 0; i < reported->Count(); ++i)
      thumbnail_->Update(pixels_, width_, height_, stride_, (*reported)[i]);
  }
  // The rectangles may lie in the local joined list, so the callback must not keep the pointer
  // after it returns.
  if (callback_ != nullptr && reported != nullptr && reported->Count() > 0)
    callback_(reported->Items(), reported->Count(), this);
  if (full_repaint_) InvalidateAll();
}

int32_t ScreenView::Resize(int32_t width, int32_t height, int32_t stride, uint8_t* pixels) {
  if (painting_) return 1;
  width_ = width;
  height_ = height;
  stride_ = stride;
  pixels_ = pixels;
  // The root keeps its place; the desktop starts at (0, 0) within it.
  CompositorView::SetRect(this, PixelRect{rect.x, rect.y, width, height}, true);
  CompositorView::SetRect(&desktop_, PixelRect{0, 0, width, height}, true);
  // A new buffer holds none of what was painted.
  InvalidateAll();
  return 0;
}

Own<PointerSprite> ScreenView::MakeSprite(int32_t width, int32_t height) {
  Own<PointerSprite> sprite = MakeOwn<PointerSprite>();
  if (!sprite || sprite->SetSize(width, height, format_).IsError()) return nullptr;
  return sprite;
}

int32_t ScreenView::SetPointerImage(int32_t hot_x, int32_t hot_y, int32_t width, int32_t height,
                                    int32_t stride, uint32_t format, uint8_t* pixels,
                                    uint8_t* palette, int32_t blend_mode) {
  if (width < 0 || height < 0) return -1;
  if (!sprite_) {
    Own<PointerSprite> made = MakeSprite(width, height);
    if (!made) return -2;
    sprite_ = std::move(made);
  }
  // The size given when the sprite was made stays: once ShowPointer has made the 5 x 5 one, a 16 x
  // 16 image gets -1.
  if (width != sprite_->Width() || height != sprite_->Height()) return -1;
  if (!sprite_->SetImage(width, height, stride, format, pixels, palette, blend_mode)) return -1;
  ScreenOverlay::SetHotSpot(sprite_.get(), hot_x, hot_y);
  // SetHotSpot marks the sprite only when its top left moves, but the image may have changed in
  // place.
  ScreenOverlay::MarkDirty(sprite_.get());
  return 0;
}

void ScreenView::MovePointer(int32_t x, int32_t y) {
  if (sprite_) ScreenOverlay::MoveTo(sprite_.get(), x, y);
}

int32_t ScreenView::ShowPointer(int32_t flag) {
  if (flag == 0) {
    // Hiding unlinks the sprite but keeps its image and position for the next show.
    if (sprite_) ScreenOverlay::Remove(this, sprite_.get());
    return 0;
  }
  if (!sprite_) {
    Own<PointerSprite> made = MakeSprite(5, 5);
    if (!made) return -2;
    static_cast<void>(made->SetImage(5, 5, 5, 0, nullptr, nullptr, 0));
    // The middle of the 5 x 5 ellipse; until the pointer is moved, its top left is (-2, -2).
    ScreenOverlay::SetHotSpot(made.get(), 2, 2);
    sprite_ = std::move(made);
  }
  ScreenOverlay::Add(this, sprite_.get());
  return 0;
}
