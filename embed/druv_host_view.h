// DruvHostView: a host view object of the globals' view list: a pixel
// buffer the core paints into for the host. Each links itself into the list
// and is deleted with it. A view made while the platform gives screens has
// one: the root of a compositor tree over the host's pixels, whose desktop
// holds the embedded windows and the child views.
//
// Threads: the thread that runs implementations. The paint callback (the
// view's owner) is called on that thread after each paint.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/port/compositor_root.h"
#include "core/port/pixel_rect.h"
#include "embed/druv_call_types.h"

class DruvBitmapView;
class DruvHostView;

// What a screen's thumbnail reads of its window: the window's rectangle on
// the screen, its document's scroll position and its zoom in percent.
class DruvThumbnailSource {
 public:
  virtual ~DruvThumbnailSource() = default;
  virtual void GetThumbnailView(PixelRect* window, int32_t* scroll_x, int32_t* scroll_y,
                                int32_t* zoom) = 0;
};

// The host's function behind a view's owner word: the changed rectangles
// {x, y, width, height} of one paint, their count and the view.
using DruvViewPaintCallback = void (*)(const PixelRect* rects, int32_t count, void* view);

// The host's pointer image as the sprite takes it (not copied): the hot
// spot, the size, the row length in bytes, the pixel kind, the pixels and
// the palette, and the blend mode (2 when the image carries alpha, else 1).
struct DruvPointerImage {
  int32_t hot_x = 0;
  int32_t hot_y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint32_t format = 0;
  uint8_t* pixels = nullptr;
  uint8_t* palette = nullptr;
  int32_t blend_mode = 1;
};

// The compositor tree a host view paints through: the platform's screen
// over the view's pixels. The port makes it; the view owns it.
class DruvViewScreen {
 public:
  virtual ~DruvViewScreen() = default;
  virtual CompositorRoot* Root() = 0;
  // Where windows and child views are placed.
  virtual CompositorView* Desktop() = 0;
  // 1 while a paint runs (nothing changed then), else 0.
  virtual int32_t Resize(int32_t width, int32_t height, int32_t row_length, void* pixels) = 0;
  // Where no window covers the screen.
  virtual void SetBackground(uint32_t colour) = 0;
  // The pointer sprite, made on first use: shown (the default sprite when
  // no image was set) or hidden: 0, or -2 when it cannot be made.
  virtual int32_t ShowPointer(bool show) = 0;
  // 0; -1 when the sprite refuses the image, -2 when it cannot be made.
  virtual int32_t SetPointerImage(const DruvPointerImage& image) = 0;
  // The hot spot goes to the screen point; nothing without a sprite.
  virtual void MovePointer(int32_t x, int32_t y) = 0;
  virtual bool HasPointer() = 0;
  // The host's overlay record of one window becomes the screen's thumbnail:
  // every paint keeps a one-eighth copy of the window's document in the
  // record's pixels. Null takes the thumbnail off the screen. The screen
  // keeps the last record's thumbnail while it is off, so the record set
  // again goes on with what it holds. 0, or -2 when it cannot be made (the
  // screen then has none).
  virtual int32_t SetThumbnail(const DruvWindowOverlay* overlay, DruvThumbnailSource* source) = 0;
  // The record is about to be freed: the screen keeps nothing of it.
  virtual void ForgetThumbnail(const DruvWindowOverlay* overlay) = 0;
  // The record of the thumbnail on the screen, null when none is on.
  virtual const DruvWindowOverlay* ThumbnailRecord() = 0;
};

class DruvViewScreenFactory {
 public:
  virtual ~DruvViewScreenFactory() = default;
  // Over the pixels (row_length bytes a row, kind's layout); after each
  // paint the screen calls owner->ReportPainted. Null when memory ran out.
  virtual Own<DruvViewScreen> NewScreen(DruvHostView* owner, int32_t width, int32_t height,
                                        int32_t row_length, int32_t kind, void* pixels) = 0;
};

// Not owned; null removes (views then have no screen).
void DruvSetViewScreenFactory(DruvViewScreenFactory* factory);
DruvViewScreenFactory* DruvViewScreens();

// A view's screen over the platform's screen type, which takes the pixels
// at construction, resizes, keeps a paint callback with its data and a
// desktop background.
template <class PlatformScreen>
class DruvPlatformViewScreen : public DruvViewScreen {
 public:
  DruvPlatformViewScreen(DruvHostView* owner, int32_t width, int32_t height, int32_t row_length,
                         int32_t kind, void* pixels)
      : screen_(width, height, row_length, static_cast<uint32_t>(kind),
                static_cast<uint8_t*>(pixels)) {
    screen_.SetPaintData(owner);
    screen_.SetPaintCallback(&Painted);
  }
  CompositorRoot* Root() override { return &screen_; }
  CompositorView* Desktop() override { return screen_.GetDesktopView(); }
  int32_t Resize(int32_t width, int32_t height, int32_t row_length, void* pixels) override {
    return screen_.Resize(width, height, row_length, static_cast<uint8_t*>(pixels));
  }
  void SetBackground(uint32_t colour) override { screen_.SetBackgroundColor(colour); }
  int32_t ShowPointer(bool show) override { return screen_.ShowPointer(show ? 1 : 0); }
  int32_t SetPointerImage(const DruvPointerImage& image) override {
    return screen_.SetPointerImage(image.hot_x, image.hot_y, image.width, image.height,
                                   image.stride, image.format, image.pixels, image.palette,
                                   image.blend_mode);
  }
  void MovePointer(int32_t x, int32_t y) override { screen_.MovePointer(x, y); }
  bool HasPointer() override { return screen_.GetPointerSprite() != nullptr; }
  int32_t SetThumbnail(const DruvWindowOverlay* overlay, DruvThumbnailSource* source) override {
    screen_.SetThumbnail(nullptr);
    shown_ = false;
    if (!overlay) return 0;
    if (overlay != record_) {
      ForgetThumbnail(record_);
      reader_.source = source;
      thumbnail_ = MakeOwn<Thumbnail>(&reader_, overlay->pixels, overlay->width, overlay->height,
                                      overlay->stride);
      if (!thumbnail_) return -2;
      record_ = overlay;
    }
    screen_.SetThumbnail(thumbnail_.get());
    shown_ = true;
    return 0;
  }
  void ForgetThumbnail(const DruvWindowOverlay* overlay) override {
    if (!overlay || overlay != record_) return;
    screen_.SetThumbnail(nullptr);
    shown_ = false;
    thumbnail_.reset();
    record_ = nullptr;
  }
  const DruvWindowOverlay* ThumbnailRecord() override { return shown_ ? record_ : nullptr; }

 private:
  using Thumbnail = std::remove_pointer_t<decltype(std::declval<PlatformScreen&>().GetThumbnail())>;
  using ThumbnailWindow = std::remove_pointer_t<decltype(std::declval<Thumbnail&>().Window())>;
  // The platform thumbnail's window, read through the embedding's source.
  struct Reader final : ThumbnailWindow {
    void GetThumbnailView(PixelRect* window, int32_t* scroll_x, int32_t* scroll_y,
                          int32_t* zoom) override {
      source->GetThumbnailView(window, scroll_x, scroll_y, zoom);
    }
    DruvThumbnailSource* source = nullptr;
  };

  static void Painted(const PixelRect* rects, int32_t count, PlatformScreen* screen);

  PlatformScreen screen_;
  Reader reader_;
  Own<Thumbnail> thumbnail_;
  const DruvWindowOverlay* record_ = nullptr;
  bool shown_ = false;
};

template <class PlatformScreen>
class DruvPlatformViewScreens : public DruvViewScreenFactory {
 public:
  Own<DruvViewScreen> NewScreen(DruvHostView* owner, int32_t width, int32_t height,
                                int32_t row_length, int32_t kind, void* pixels) override {
    return MakeOwn<DruvPlatformViewScreen<PlatformScreen>>(owner, width, height, row_length, kind,
                                                           pixels);
  }
};

// A host's child view: a place in its parent's screen with the host's two
// words, known to the host by a small id (the call's answer is 32 bits).
class DruvChildView : public CompositorView {
 public:
  DruvChildView(int32_t id, intptr_t word_a, intptr_t word_b) noexcept
      : id_(id), word_a_(word_a), word_b_(word_b) {}
  // The host draws it; the tree only keeps its place.
  void Paint(const PixelRect&, PixelBuffer*) override {}

  int32_t Id() const { return id_; }
  intptr_t WordA() const { return word_a_; }
  intptr_t WordB() const { return word_b_; }

 private:
  int32_t id_;
  intptr_t word_a_;
  intptr_t word_b_;
};

class DruvHostView : public ListItem {
 public:
  static constexpr uint32_t DEFAULT_BACKGROUND = 0xFFFFFF;

  DruvHostView(int32_t width, int32_t height, int32_t kind) noexcept
      : width_(width), height_(height), kind_(kind) {}
  ~DruvHostView() override;

  virtual DruvBitmapView* AsBitmapView() { return nullptr; }

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  int32_t Kind() const noexcept { return kind_; }
  intptr_t RowLength() const noexcept { return row_length_; }
  void* Pixels() const noexcept { return pixels_; }
  // A locked view is being painted or read and cannot be resized.
  bool Locked() const noexcept { return lock_count_ > 0; }
  void Lock() noexcept { ++lock_count_; }
  void Unlock() noexcept {
    if (lock_count_ > 0) --lock_count_;
  }

  // The view takes the new size with the row length and pixels as its two
  // host words.
  void Resize(int32_t width, int32_t height, intptr_t row_length, void* pixels) noexcept {
    width_ = width;
    height_ = height;
    row_length_ = row_length;
    pixels_ = pixels;
  }

  // The pixel kinds a view may have.
  static constexpr bool IsKind(intptr_t kind) {
    return kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8;
  }
  // Bytes of one pixel of a kind; 0 for another kind.
  static constexpr int32_t BytesPerPixel(intptr_t kind) {
    switch (kind) {
      case 0:
      case 7:
      case 8:
        return 4;
      case 1:
        return 3;
      case 2:
      case 3:
        return 2;
      default:
        return 0;
    }
  }
  // Whether the host's size words describe a buffer the core may paint:
  // sizes of 31 bits, a row at least width pixels long, the whole buffer
  // within 2 GB, and pixels for any size that is not empty.
  static bool SizeFits(intptr_t width, intptr_t height, intptr_t row_length, intptr_t kind,
                       const void* pixels);

  // Makes the view's screen when the platform gives screens: false only
  // when memory ran out.
  [[nodiscard]] bool MakeScreen();
  DruvViewScreen* Screen() const { return screen_.get(); }
  CompositorRoot* ScreenRoot() const { return screen_ ? screen_->Root() : nullptr; }
  // Windows or child views still placed in it.
  bool HasChildren() const;
  // Resizes the view and its screen; false while the screen paints.
  bool ResizeAll(int32_t width, int32_t height, intptr_t row_length, void* pixels);

  // The owner is set on the host's thread (type 5 never marshals).
  void SetOwner(DruvViewPaintCallback owner) { owner_.store(owner); }
  DruvViewPaintCallback Owner() const { return owner_.load(); }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  uint32_t Background() const { return background_; }
  void SetBackground(uint32_t colour);
  // The view's rectangle (view coordinates) must be painted again.
  void Invalidate(const PixelRect& rect);
  // Paints what is invalid now into the pixels.
  void PaintNow();
  // From the screen after a paint.
  void ReportPainted(const PixelRect* rects, int32_t count);

  // The pixels of the pointer image made from a file (CoreAlloc'd), which
  // the pointer shows until the next one replaces them.
  void KeepPointerPixels(void* pixels);

  // Child views: null when memory ran out or without a screen.
  DruvChildView* AddChildView(const PixelRect& rect, intptr_t word_a, intptr_t word_b);
  DruvChildView* FindChildView(intptr_t id) const;
  void DeleteChildView(DruvChildView* child);

 private:
  int32_t width_;
  int32_t height_;
  int32_t kind_;
  intptr_t row_length_ = 0;
  void* pixels_ = nullptr;
  int32_t lock_count_ = 0;
  Own<DruvViewScreen> screen_;
  std::atomic<DruvViewPaintCallback> owner_{nullptr};
  bool visible_ = true;
  uint32_t background_ = DEFAULT_BACKGROUND;
  int32_t next_child_id_ = 1;
  void* pointer_pixels_ = nullptr;
};

template <class PlatformScreen>
void DruvPlatformViewScreen<PlatformScreen>::Painted(const PixelRect* rects, int32_t count,
                                                     PlatformScreen* screen) {
  static_cast<DruvHostView*>(screen->PaintData())->ReportPainted(rects, count);
}
