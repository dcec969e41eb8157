// What the image decoders' fuzz targets share: a listener that folds every
// call into one hash, and feeding a decoder in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graphics/images/image_decoder.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// Folds every call and its arguments into one hash.
class HashingListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    fuzz::Check(line >= 0 && line < height_);
    Mix(line);
    Mix(repeat);
    const auto* p = static_cast<const uint32_t*>(pixels);
    for (int32_t x = 0; x < width_; ++x) Mix(p[x]);
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    width_ = w;
    height_ = h;
    Mix(w);
    Mix(h);
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    Mix(info->width);
    Mix(info->height);
    Mix(info->bitsPerPixel);
    Mix(info->alpha);
    return STATUS_OK;
  }
  void SetLoopCount(int32_t count) override { Mix(count); }
  void OnImageDone() override { Mix(99); }
  uint64_t Hash() const { return hash_; }

 private:
  void Mix(int64_t v) { hash_ = (hash_ ^ uint64_t(v)) * 1099511628211u; }
  uint64_t hash_ = 14695981039346656037u;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

struct Outcome {
  int32_t answer;
  uint64_t hash;
};

// Feeds the data in pieces of step bytes, each call presenting the bytes
// not yet consumed again.
template <class Decoder>
Outcome RunInPieces(const uint8_t* data, size_t size, size_t step) {
  HashingListener listener;
  Decoder decoder(&listener);
  std::vector<uint8_t> pending;
  for (size_t at = 0;;) {
    const size_t n = size - at < step ? size - at : step;
    pending.insert(pending.end(), data + at, data + at + n);
    at += n;
    const int32_t more = at < size;
    const int32_t answer = decoder.Decode(pending.data(), int32_t(pending.size()), more);
    if (answer < 0) return {answer, listener.Hash()};
    fuzz::Check(size_t(answer) <= pending.size());
    pending.erase(pending.begin(), pending.end() - answer);
    if (!more) return {0, listener.Hash()};
  }
}

}  // namespace fuzz
