// Drives the ICO decoder with the whole input and with growing prefixes of
// it (each call presents the file from its start, as the image layer does
// for icons): both give the same calls, rows and answer; the size peek
// never reads past the data.
#include "core/graphics/decoders/ico_decoder.h"

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

namespace {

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

Outcome Run(const uint8_t* data, size_t size, size_t step) {
  HashingListener listener;
  IcoDecoder decoder(&listener);
  for (size_t have = step < size ? step : size;; have = have + step < size ? have + step : size) {
    const int32_t more = have < size;
    const int32_t answer = decoder.Decode(data, int32_t(have), more);
    if (answer < 0) return {answer, listener.Hash()};
    fuzz::Check(size_t(answer) <= have);
    if (!more) return {0, listener.Hash()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  const Outcome whole = Run(data + 1, size - 1, size - 1);
  const Outcome cut = Run(data + 1, size - 1, step);
  fuzz::Check(whole.answer == cut.answer);
  fuzz::Check(whole.hash == cut.hash);
  int32_t w = 0, h = 0;
  (void)IcoPeekSize(data + 1, int32_t(size - 1), &w, &h);
  return 0;
}
