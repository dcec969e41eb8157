// A scripted image format for the image tests. Its data starts with "SCR1",
// the width and the height (one byte each); the factory's script says what
// the decoder reports once the bytes up to each step's offset have arrived:
// the size, frames, rows (with repeats), the end or a failure. A test
// provider holds the bytes and lets them arrive in parts.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"

enum class ScriptKind { SIZE, FRAME, ROW, LOOP, DONE, FAIL };

struct ScriptStep {
  int32_t at;  // reported once this many bytes have arrived
  ScriptKind kind;
  int32_t a = 0, b = 0, c = 0;  // SIZE: width, height; ROW: line, repeat, colour; FAIL: status
  const ImageFrameInfo* frame = nullptr;
};

class ScriptedImageDecoder final : public ImageDecoder {
 public:
  ScriptedImageDecoder(const ScriptStep* steps, int32_t count) : steps_(steps), count_(count) {}
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }
  // Takes every byte; runs the steps its bytes reach.
  int32_t Decode(const uint8_t*, int32_t length, int32_t) override {
    seen_ += length;
    while (next_ < count_ && steps_[next_].at <= seen_) {
      const ScriptStep& step = steps_[next_++];
      switch (step.kind) {
        case ScriptKind::SIZE: (void)listener_->OnSize(step.a, step.b); break;
        case ScriptKind::FRAME: (void)listener_->OnFrameStart(step.frame); break;
        case ScriptKind::ROW: Row(step); break;
        case ScriptKind::LOOP: listener_->SetLoopCount(step.a); break;
        case ScriptKind::DONE: listener_->OnImageDone(); break;
        case ScriptKind::FAIL: return step.a;
      }
    }
    return 0;
  }

 private:
  void Row(const ScriptStep& step) {
    uint32_t colors[256];
    uint8_t indices[256];
    for (int i = 0; i < 256; ++i) {
      colors[i] = uint32_t(step.c);
      indices[i] = uint8_t(step.c);
    }
    const bool indexed = last_frame_palette_ != nullptr;
    listener_->OnLineReady(indexed ? static_cast<const void*>(indices) : colors, step.a, step.b);
  }

 public:
  const uint8_t* last_frame_palette_ = nullptr;

 private:
  const ScriptStep* steps_;
  int32_t count_;
  int32_t next_ = 0;
  int64_t seen_ = 0;
  ImageDecoderListener* listener_ = nullptr;
};

class ScriptedDecoderFactory final : public ImageDecoderFactory {
 public:
  static constexpr int32_t CONTENT_TYPE = 90;

  void SetScript(const ScriptStep* steps, int32_t count, bool indexed_rows = false) {
    steps_ = steps;
    count_ = count;
    indexed_rows_ = indexed_rows;
  }
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override {
    ScriptedImageDecoder* decoder = new (std::nothrow) ScriptedImageDecoder(steps_, count_);
    if (!decoder) return nullptr;
    decoder->SetListener(listener);
    static const uint8_t palette_marker[3] = {};
    if (indexed_rows_) decoder->last_frame_palette_ = palette_marker;
    ++decoders_made;
    return decoder;
  }
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override {
    if (length < 6) return -1;
    if (CheckType(data, length) != 1) return 0;
    *width = data[4];
    *height = data[5];
    return refuse_size ? 0 : 1;
  }
  int32_t CheckType(const uint8_t* data, int32_t length) override {
    if (length < 4) return -1;
    return std::memcmp(data, "SCR1", 4) == 0;
  }

  bool refuse_size = false;
  int32_t decoders_made = 0;

 private:
  const ScriptStep* steps_ = nullptr;
  int32_t count_ = 0;
  bool indexed_rows_ = false;
};

// Bytes in memory that arrive in parts; it has no buffer to grow.
class TestImageProvider final : public ImageContentProvider {
 public:
  static constexpr int32_t CAPACITY = 4096;

  void Arrive(const uint8_t* data, int32_t length) {
    std::memcpy(bytes_ + arrived_, data, size_t(length));
    arrived_ += length;
  }
  void ArriveText(const char* text) { Arrive(reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text))); }
  void SetLoaded() { loaded_ = true; }

  Status GetData(const uint8_t** data, int32_t* length, bool* more) override {
    ++reads;
    if (fail_reads) return STATUS_NO_MEMORY;
    *data = bytes_ + position_;
    *length = arrived_ - position_;
    *more = false;
    return STATUS_OK;
  }
  Status GrowBuffer() override { return STATUS_ERROR; }
  void Consume(int32_t count) override { position_ += count; }
  int32_t GetContentType() override { return content_type; }
  void SetContentType(int32_t type) override { content_type = type; }
  void Rewind() override { position_ = 0; }
  bool IsSameSource(ImageContentProvider* other) override { return other == this; }
  bool IsLoaded() override { return loaded_; }
  int32_t Position() const { return position_; }

  int32_t content_type = ScriptedDecoderFactory::CONTENT_TYPE;
  bool fail_reads = false;
  int32_t reads = 0;

 private:
  uint8_t bytes_[CAPACITY] = {};
  int32_t arrived_ = 0;
  int32_t position_ = 0;
  bool loaded_ = false;
};
