// ScreenView: the root of one compositor tree, over a pixel buffer the host
// owns (its address, size, row stride and pixel format). It asks the host to
// repaint when the tree has work, hands the tree the buffer as its back
// buffer, and tells the host's paint callback which rectangles changed. Its
// one child, the DesktopView, covers the screen and holds the platform
// windows of the embedded browser windows. The embedding layer keeps all
// screens in a list, through the ListItem part.
//
// Core thread only; the UI thread reads the host buffer under the embedding
// layer's screen lock.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/compositor_root.h"
#include "core/port/rect_list.h"

class PointerSprite;
class ScreenOverlay;
class ScreenThumbnail;

// White with alpha 0 where no window covers the screen.
class DesktopView : public CompositorView {
 public:
  void Paint(const PixelRect& bounds, PixelBuffer* target) override {
    FillPixelBufferRect(target, bounds, backgroundColor);
  }

  uint32_t backgroundColor = 0x00FFFFFF;
};

class ScreenView;

// The host's: the changed rectangles (root coordinates) after a paint.
using ScreenPaintCallback = void (*)(const PixelRect* rects, int32_t count, ScreenView* screen);

inline constexpr int32_t HOST_MESSAGE_SCREEN_PAINT_REQUEST = 52;

class ScreenView : public CompositorRoot, public ListItem {
 public:
  ScreenView(int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* pixels);
  ~ScreenView() override;

  void Paint(const PixelRect& bounds, PixelBuffer* target) override;
  // Asks the host (message 52, the screen in its first word) to arrange a
  // paint.
  void OnPaintRequested() override;
  // Outside a paint the whole screen is invalidated at once; during one,
  // when the paint ends.
  void RequestFullRepaint() override;
  uint32_t GetPixelFormat() override { return format_; }
  PixelBuffer* BeginPaint() override;
  void EndPaint(const RectList* updates) override;
  CompositorView* GetDesktopView() override { return &desktop_; }
  // The overlays are taken down and drawn again around the tree's work;
  // what they change is reported with the tree's own updates.
  void TakeDownOverlaysOver(const PixelRect& rect) override;
  void RepaintOverlays() override;

  // 1 while a paint runs (the host may not replace the buffer then), else 0.
  int32_t Resize(int32_t width, int32_t height, int32_t stride, uint8_t* pixels);
  void SetPaintCallback(ScreenPaintCallback callback) { callback_ = callback; }
  // Whatever the callback needs to find its owner by.
  void SetPaintData(void* data) { paint_data_ = data; }
  void* PaintData() const { return paint_data_; }
  // 0xAARRGGBB where no window covers the screen.
  void SetBackgroundColor(uint32_t color) { desktop_.backgroundColor = color; }
  void SetIgnoreDestinationAlpha(bool ignore) { ignore_destination_alpha_ = ignore; }
  bool IsPainting() const { return painting_; }
  bool IsFullRepaintRequested() const { return full_repaint_; }

  // The host's pointer image (not copied): 0; -1 when the size differs from
  // the sprite's or the image's rows do not fit its stride; -2 when the
  // sprite cannot be made. blend_mode 2: the image carries alpha.
  int32_t SetPointerImage(int32_t hot_x, int32_t hot_y, int32_t width, int32_t height,
                          int32_t stride, uint32_t format, uint8_t* pixels, uint8_t* palette,
                          int32_t blend_mode);
  // 1 shows the sprite (the default one when none was set), 0 hides it: 0,
  // or -2 when the default sprite cannot be made.
  int32_t ShowPointer(int32_t flag);
  // The sprite's hot spot goes to (x, y); nothing without a sprite.
  void MovePointer(int32_t x, int32_t y);
  // Not owned; null for none. Brought up to date after every paint.
  void SetThumbnail(ScreenThumbnail* thumbnail) { thumbnail_ = thumbnail; }
  ScreenThumbnail* GetThumbnail() const { return thumbnail_; }
  // Null until an image was set or the pointer shown.
  PointerSprite* GetPointerSprite() { return sprite_.get(); }

  // The overlays, newest first (ScreenOverlay keeps the list).
  ScreenOverlay* overlays = nullptr;

 private:
  void InvalidateAll();

  int32_t width_;
  int32_t height_;
  int32_t stride_;
  uint32_t format_;
  uint8_t* pixels_;
  // Made and sized, or null when memory ran out.
  Own<PointerSprite> MakeSprite(int32_t width, int32_t height);

  PixelBuffer back_;
  Own<PointerSprite> sprite_;
  ScreenThumbnail* thumbnail_ = nullptr;
  RectList overlay_updates_;
  DesktopView desktop_;
  ScreenPaintCallback callback_ = nullptr;
  void* paint_data_ = nullptr;
  bool full_repaint_ = false;
  bool painting_ = false;
  bool ignore_destination_alpha_ = true;
  bool destroying_ = false;
};
