// ScreenOverlay: a bitmap that floats above every view of a screen (the
// pointer sprite). It is drawn straight into the back buffer after the
// views, with the pixels under it saved so that it can be taken down again
// before views are repainted beneath it or content scrolls under it. The
// screen lists its overlays, newest first; whoever made an overlay owns it.
//
// Core thread only, like the tree.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/pixel_rect.h"
#include "core/port/rect_list.h"

class ScreenView;

class ScreenOverlay {
 public:
  ScreenOverlay() = default;
  // Leaves its screen first.
  virtual ~ScreenOverlay();
  ScreenOverlay(const ScreenOverlay&) = delete;
  ScreenOverlay& operator=(const ScreenOverlay&) = delete;

  // Draws the image into target, whose (0, 0) is the overlay's top left.
  virtual void Paint(const PixelRect& rect, PixelBuffer* target) = 0;

  // The image's size in the screen's pixel format: a new save buffer, or
  // STATUS_NO_MEMORY with the old one kept. Only while not shown.
  Status SetSize(int32_t width, int32_t height, uint32_t format);

  // Nothing when the overlay already has a screen.
  static void Add(ScreenView* root, ScreenOverlay* overlay);
  static void Remove(ScreenView* root, ScreenOverlay* overlay);
  static void MarkDirty(ScreenOverlay* overlay);
  // (x, y): where the hot spot goes.
  static void MoveTo(ScreenOverlay* overlay, int32_t x, int32_t y);
  static void SetHotSpot(ScreenOverlay* overlay, int32_t hot_x, int32_t hot_y);
  // Takes down the shown overlays over rect (root coordinates), last to
  // first; what they uncover is added to the updates. False when an update
  // could not be added: the rest are skipped.
  static bool TakeDownOver(ScreenView* root, PixelBuffer* back, RectList* updates,
                           const PixelRect& rect);
  // Draws again what is dirty or taken down. False as above.
  static bool RepaintAll(ScreenView* root, PixelBuffer* back, RectList* updates);

  ScreenView* Owner() const { return owner_; }
  bool IsShown() const { return shown_; }
  bool IsDirty() const { return dirty_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const PixelRect& ShownRect() const { return shown_rect_; }
  ScreenOverlay* Next() const { return next_; }

 private:
  bool TakeDown(const PixelBuffer& back, RectList* updates);
  bool Draw(const PixelBuffer& back, RectList* updates);

  PixelBuffer* save_ = nullptr;
  ScreenView* owner_ = nullptr;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  PixelRect shown_rect_;
  bool shown_ = false;
  bool dirty_ = false;
  bool coming_down_ = false;  // during TakeDownOver
  ScreenOverlay* next_ = nullptr;
  int32_t hot_x_ = 0;
  int32_t hot_y_ = 0;
};
