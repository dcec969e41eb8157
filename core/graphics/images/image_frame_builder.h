// ImageFrameBuilder: the image's side of one decode pass. It hands the
// provider's bytes to the format's decoder and turns what the decoder
// reports into frame bitmaps, accounted to the image, and a still source.
// The first failure stays; later reports of the pass are ignored.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"
#include "core/port/pixel_rect.h"
#include "core/port/port_bitmap.h"

class AnimatedImageSource;
class ImageContentProvider;
class ImageData;
class PortBitmap;
class StillImageSource;

class ImageFrameBuilder final : public ImageDecoderListener {
 public:
  // Frames wider or taller than this need their sizes' bit lengths to add
  // up to at most 30.
  static constexpr int32_t LARGE_SIDE = 16383;

  // Null without a factory for the provider's type or memory.
  static Own<ImageFrameBuilder> Create(ImageData* image, ImageContentProvider* provider);
  ~ImageFrameBuilder() override;

  [[nodiscard]] Status DecodeAvailable(ImageContentProvider* provider);

  // Whether a frame of that size may be made: the size rule, and a frame of
  // 32-bit pixels must fit in the heap limit. A refusal is a decode error,
  // so a tiny hostile file cannot start the low-memory cycle.
  static bool IsFrameSizeAllowed(int32_t width, int32_t height);
  // A side above LARGE_SIDE only while the sides' bit lengths add up to at most 30.
  static bool PassesSizeRule(int32_t width, int32_t height);

  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override;
  int32_t OnSize(int32_t width, int32_t height) override;
  [[nodiscard]] Status OnFrameStart(const ImageFrameInfo* info) override;
  void SetLoopCount(int32_t count) override { loop_count_ = count; }
  void OnImageDone() override;

  Status GetStatus() const { return status_; }
  int32_t FrameCount() const { return frame_count_; }
  int32_t LoopCount() const { return loop_count_; }

  ImageFrameBuilder(ImageData* image, ImageContentProvider* provider)
      : image_(image), provider_(provider) {}

 private:
  Status StartFirstFrame(const ImageFrameInfo* info);
  Status StartLaterFrame(const ImageFrameInfo* info);
  Status AddDecodedFrame();
  AnimatedImageSource* Animation() const;
  StillImageSource* FirstFrameSource() const;
  PortBitmap* CurrentBitmap() const;

  ImageData* image_;
  Own<ImageDecoder> decoder_;
  ImageContentProvider* provider_;
  PortBitmap* bitmap_ = nullptr;  // belongs to the still source from the first frame on
  Own<PortBitmap> later_bitmap_;  // a later frame's, until the animation takes it
  bool later_indexed_ = false;
  bool indexed_rows_ = false;
  PixelRect frame_;
  int32_t frame_count_ = 0;
  int32_t loop_count_ = 1;
  Status status_ = STATUS_OK;
  int32_t previous_disposal_ = 0;
  int32_t previous_delay_ = 0;
  int32_t previous_replace_ = 0;
  int32_t rows_written_ = 0;
};
