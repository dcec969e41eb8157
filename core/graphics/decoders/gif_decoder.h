// GifDecoder: the image decoder of GIF87a and GIF89a streams, still and
// animated. It walks the stream with an explicit state machine, leaving an
// incomplete structure unconsumed for the next call, expands the LZW data
// into rows of palette indices, puts interlaced rows where they belong with
// a repeat hint for progressive display, and reports the size, each frame,
// the loop count and the end to its listener.
//
// GifLzwDecoder: the LZW stage, made once per decoder and reset per frame.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

// Where the LZW stage hands its strings.
class GifPixelSink {
 public:
  virtual ~GifPixelSink() = default;
  virtual void OnPixels(const uint8_t* bytes, int32_t count) = 0;
};

class GifLzwDecoder {
 public:
  static constexpr int32_t TABLE_SIZE = 4096;

  explicit GifLzwDecoder(GifPixelSink* sink) : sink_(sink) {}

  void Reset(int32_t palette_bits, int32_t minimum_code_size, int32_t transparent_index);
  // 0, or -1 for a code that is neither defined nor the next one.
  [[nodiscard]] int32_t Decode(const uint8_t* bytes, int32_t count);

 private:
  static constexpr int16_t ROOT = 4097;
  static constexpr int16_t UNDEFINED = 4098;
  static constexpr int16_t CLEAR = 4099;
  static constexpr int16_t END = 4100;

  struct Entry {
    int16_t prefix;
    uint8_t suffix;
  };

  void ResetTable();
  int32_t HandleCode(int32_t code);
  void AddEntry(int32_t prefix, uint8_t suffix);
  // Builds the string of code in the stack and hands it on; answers its
  // first byte as stored.
  uint8_t Output(int32_t code);

  uint32_t bits_ = 0;
  int32_t bit_count_ = 0;
  bool finished_ = false;
  bool has_previous_ = false;
  int32_t previous_code_ = 0;
  uint8_t previous_first_ = 0;
  Entry table_[TABLE_SIZE] = {};
  uint8_t stack_[TABLE_SIZE] = {};
  GifPixelSink* sink_;
  int16_t colour_count_ = 0;
  int16_t clear_code_ = 0;
  int16_t next_code_ = 0;
  int16_t code_size_ = 0;
  int32_t transparent_index_ = 0;
};

class GifDecoder final : public ImageDecoder, private GifPixelSink {
 public:
  // decode_pixels 0 makes a size probe: image data is skipped.
  GifDecoder(ImageDecoderListener* listener, int32_t decode_pixels)
      : listener_(listener), decode_pixels_(decode_pixels) {}

  int32_t Decode(const uint8_t* data, int32_t length, int32_t more_data) override;
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }

 private:
  void OnPixels(const uint8_t* bytes, int32_t count) override;

  // One step of the state machine at data[*position]; 1 to go on, 0 when
  // more bytes are needed, negative on failure.
  int32_t Step(const uint8_t* data, int32_t length, int32_t* position);
  int32_t ReadImageDescriptor(const uint8_t* p);
  int32_t StartFrame();
  int32_t StartPixelData(uint8_t minimum_code_size);
  void CorrectScreenSize();
  void FreeFrameBuffers();
  void AdvanceRow();

  Own<uint8_t[]> global_palette_;
  int32_t global_palette_bits_ = 0;
  Own<uint8_t[]> local_palette_;
  int32_t local_palette_bits_ = 0;
  int32_t screen_width_ = 0;
  int32_t screen_height_ = 0;
  int32_t has_global_palette_ = 0;
  int32_t is_gif89a_ = 0;
  ImageFrameInfo frame_;
  ImageDecoderListener* listener_;
  Own<GifLzwDecoder> lzw_;
  int32_t decode_pixels_;
  int32_t state_ = 0;
  int32_t frame_buffers_freed_ = 0;
  int32_t size_announced_ = 0;
  int32_t has_control_extension_ = 0;
  int32_t interlace_pass_ = 0;
  int32_t column_ = 0;
  int32_t row_ = 0;
  Own<uint8_t[]> row_buffer_;
  bool frame_has_local_table_ = false;
  int32_t descriptors_this_call_ = 0;
};

// The GIF factory's size peek: the screen size as the first frame corrects
// it, or the logical screen size when the stream cannot be read.
int32_t GifPeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height);
