// Drives the GIF decoder with the input whole and cut at points the first
// bytes pick, each cut presenting the unconsumed bytes again: every cut
// gives the calls, rows and answer of the whole.
#include "core/graphics/decoders/gif_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

// Folds every call and its arguments into one hash, so long rows need no log.
class HashingListener final : public ImageDecoderListener {
 public:
  // Reads width_ bytes of the row, one per pixel. The width comes from OnFrameStart, so a row
  // reported before any frame adds only its numbers and no pixels.
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    Mix(1, line, repeat);
    const auto* p = static_cast<const uint8_t*>(pixels);
    for (int32_t x = 0; x < width_; ++x) hash_ = (hash_ ^ p[x]) * 1099511628211u;
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    Mix(2, w, h);
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    width_ = info->width;
    Mix(3, info->left, info->top);
    Mix(4, info->width, info->height);
    Mix(5, info->delay, info->disposal);
    Mix(6, info->transparentIndex, info->paletteCount);
    for (int32_t i = 0; info->palette && i < 3 * info->paletteCount; ++i)
      Mix(7, info->palette[i], 0);
    return STATUS_OK;
  }
  void SetLoopCount(int32_t count) override { Mix(8, count, 0); }
  void OnImageDone() override { Mix(9, 0, 0); }
  uint64_t Hash() const { return hash_; }

 private:
  // The kind goes in first, so two different calls with equal arguments still hash differently.
  // Each xor is followed by a multiplication, which makes the order of calls count too.
  void Mix(int kind, int32_t a, int32_t b) {
    for (int64_t v : {int64_t(kind), int64_t(a), int64_t(b)})
      hash_ = (hash_ ^ uint64_t(v)) * 1099511628211u;
  }
  uint64_t hash_ = 14695981039346656037u;
  int32_t width_ = 0;
};

struct Outcome {
  int32_t answer;
  uint64_t hash;
};

// Feeds the decoder piece by piece. A negative answer is an error and ends the run; otherwise it
// is the number of bytes at the end of pending that were not consumed. A finished run reports 0
// whatever was left over, so whole and cut runs can be compared.
Outcome Run(const uint8_t* data, size_t size, const std::vector<size_t>& cuts) {
  HashingListener listener;
  GifDecoder decoder(&listener, 1);
  std::vector<uint8_t> pending;
  size_t start = 0;
  for (size_t i = 0; i <= cuts.size(); ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : size;
    pending.insert(pending.end(), data + start, data + end);
    start = end;
    const int32_t answer = decoder.Decode(pending.data(), int32_t(pending.size()), i < cuts.size());
    if (answer < 0) return {answer, listener.Hash()};
    fuzz::Check(size_t(answer) <= pending.size());
    // Keeps just the last answer bytes: with 10 pending and an answer of 3, the first 7 go and the
    // next piece is added after the other 3.
    pending.erase(pending.begin(), pending.end() - answer);
  }
  return {0, listener.Hash()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte sets the distance between cuts, 1 to 256. Byte 4 and 20 bytes of GIF give cuts
  // at 5, 10 and 15; a cut is never at the end, so no piece is empty.
  const size_t step = size_t(data[0]) + 1;
  data += 1;
  size -= 1;
  std::vector<size_t> cuts;
  for (size_t at = step; at < size; at += step) cuts.push_back(at);
  const Outcome whole = Run(data, size, {});
  const Outcome cut = Run(data, size, cuts);
  fuzz::Check(whole.answer == cut.answer);
  fuzz::Check(whole.hash == cut.hash);
  int32_t w = 0, h = 0;
  (void)GifPeekSize(data, int32_t(size), &w, &h);
  return 0;
}
