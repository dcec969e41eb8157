// AnimatedImageSource: every decoded frame of an animated image, and one
// playback cursor per listener that shows it. Frames that do not stand
// alone are composed on demand over the chain of earlier frames they are
// drawn on; composed bitmaps live only while a cursor holds them and are
// counted in the image manager's total.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/graphics/images/image_copies.h"
#include "core/graphics/images/image_source.h"
#include "core/port/pixel_rect.h"
#include "core/port/port_bitmap.h"

class ImageData;
class ImageListener;
class StillImageSource;

// Frame flags.
inline constexpr uint32_t ANIMATION_FRAME_CLEARS = 0x1;  // the canvas is clear again after it
inline constexpr uint32_t ANIMATION_FRAME_STANDS_ALONE =
    0x2;  // its own bitmap is the whole picture
inline constexpr uint32_t ANIMATION_FRAME_TRANSPARENT =
    0x4;  // the composed picture has transparent pixels
inline constexpr uint32_t ANIMATION_FRAME_ALPHA = 0x8;  // the composed picture has partial alpha

struct AnimationFrame : ListItem {
  Own<PortBitmap> bitmap;
  Own<PortBitmap> composed;
  int32_t users = 0;
  PixelRect rect;
  int32_t delay = 0;  // hundredths of a second
  bool replace = false;
  int32_t disposal = 1;  // 1 keep, 2 restore to background, 3 restore to previous
  int64_t accounted_bytes = 0;
  uint32_t flags = 0;
  AnimationFrame* base = nullptr;

  AnimationFrame* NextFrame() const { return static_cast<AnimationFrame*>(Next()); }
  AnimationFrame* PreviousFrame() const { return static_cast<AnimationFrame*>(Previous()); }
};

struct AnimationCursor {
  ImageListener* listener = nullptr;
  int32_t index = 0;
  int32_t previous_index = -1;
  int32_t loops = 0;
  AnimationFrame* held = nullptr;
  int32_t ref_count = 1;
};

class AnimatedImageSource final : public ImageSource {
 public:
  // Makes the animation from the image's still source and registers the
  // image's listeners. On success the image's source is the animation and
  // the still source is gone; on failure nothing changed.
  [[nodiscard]] static Status CreateFromStill(ImageData* image, int32_t loop_count,
                                              int32_t disposal, int32_t delay, bool replace,
                                              bool global_palette);

  AnimatedImageSource(ImageData* image, int32_t width, int32_t height, int32_t loop_count);
  ~AnimatedImageSource() override;

  // Takes the bitmap only on success; -2 leaves it with the caller.
  [[nodiscard]] Status AddFrame(Own<PortBitmap>& bitmap, const PixelRect& rect, int32_t delay,
                                int32_t disposal, bool replace);
  [[nodiscard]] Status AddListener(ImageListener* listener);
  void RemoveListener(ImageListener* listener);
  int32_t GetDelay(ImageListener* listener);
  // 1 moved, 0 at the end or without a cursor.
  int32_t Advance(ImageListener* listener);
  PixelRect GetUpdateRect(ImageListener* listener);
  void SetComplete() { complete_ = true; }

  int32_t GetType() const override { return 4; }
  PortBitmap* GetBitmap(ImageListener* listener) override;
  int32_t Width() override { return width_; }
  int32_t Height() override { return height_; }
  bool IsTransparent() override { return true; }
  bool IsInterlaced() override { return false; }
  int32_t FrameCount() override { return frame_count_; }
  int32_t BitsPerPixel() override;
  int32_t LastDecodedLine() override { return height_; }
  void SyncAnimation(ImageListener* listener, ImageListener* from_listener) override;
  PortBitmap* GetTileBitmap(ImageListener* listener, int32_t width, int32_t height) override;
  void ReleaseTileBitmap() override { tile_.Release(); }
  PortBitmap* GetEffectBitmap(PortBitmap* bitmap, int32_t effect_flags, int32_t amount) override {
    return effect_.Get(bitmap, effect_flags, amount);
  }
  void ReleaseEffectBitmap() override { effect_.Release(); }

  int32_t LoopCount() const { return loop_count_; }
  bool IsComplete() const { return complete_; }
  AnimationFrame* FirstFrame() const { return static_cast<AnimationFrame*>(frames_.First()); }
  AnimationCursor* FindCursor(ImageListener* listener) const;
  int32_t CursorCount() const { return cursors_.GetCount(); }

  // Drawing a frame's pixels over a picture at (x, y), and the blend of one
  // straight-alpha 0xAARRGGBB pixel over another.
  static bool DrawOver(PortBitmap* picture, PortBitmap* frame, int32_t x, int32_t y, bool replace);
  static uint32_t BlendPixel(uint32_t source, uint32_t destination);

 private:
  AnimationFrame* FrameAt(int32_t index) const;
  bool IsLoopingPossible(const AnimationCursor& cursor) const;
  Own<PortBitmap> MakeFullSize(const AnimationFrame* frame) const;
  Own<PortBitmap> Compose(AnimationFrame* frame);
  void Release(AnimationFrame* frame);
  void FreeComposed();
  Status GrowStack();

  ImageTileCopy tile_;
  ImageEffectCopy effect_;
  PtrHashTable cursors_{nullptr, DeleteHashData<AnimationCursor>};
  ListHead frames_;
  int32_t width_;
  int32_t height_;
  int32_t loop_count_;
  int32_t frame_count_ = 0;
  bool complete_ = false;
  Own<AnimationFrame*[]> stack_;
  int32_t stack_capacity_ = 0;
  ImageData* image_;
};
