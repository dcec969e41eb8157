// Drives the BMP decoder with the input whole and cut at points the first
// byte picks, each cut presenting the unconsumed bytes again: every cut
// gives the calls, rows and answer of the whole.
#include "core/graphics/decoders/bmp_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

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
  BmpDecoder decoder(&listener);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  const Outcome whole = Run(data + 1, size - 1, size - 1);
  const Outcome cut = Run(data + 1, size - 1, step);
  fuzz::Check(whole.answer == cut.answer);
  fuzz::Check(whole.hash == cut.hash);
  return 0;
}
