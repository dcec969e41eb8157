// Drives the JPEG decoder with the input whole and cut at points the first
// byte picks, each cut presenting the unconsumed bytes again, under a heap
// limit. A sequential image gives the calls, rows and answer of the whole;
// a progressive one renders what it has after every call, so there the
// answer and, once the image has ended well, the frame and every row's last
// pixels agree. The size peek runs too.
#include "core/graphics/decoders/jpeg_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "fuzz/fuzz_support.h"

namespace {

// While one input runs, the decoder may use this much beyond what is in use.
constexpr size_t HEAP_ROOM = size_t{24} << 20;

class HeapRoom {
 public:
  HeapRoom() : heap_(CoreAllocator::HeapLimit()), allocation_(CoreAllocator::AllocationLimit()) {
    CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + HEAP_ROOM, allocation_);
  }
  ~HeapRoom() { CoreAllocator::SetLimits(heap_, allocation_); }
  HeapRoom(const HeapRoom&) = delete;
  HeapRoom& operator=(const HeapRoom&) = delete;

 private:
  size_t heap_;
  size_t allocation_;
};

// The target's own memory stays outside the decoder's heap limit.
template <class T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <class U>
  MallocAllocator(const MallocAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = std::malloc(n * sizeof(T));
    fuzz::Check(p != nullptr);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  bool operator==(const MallocAllocator&) const { return true; }
};
template <class T>
using Vector = std::vector<T, MallocAllocator<T>>;

class RecordingListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    fuzz::Check(line >= 0 && line < height_ && repeat == 1);
    const auto* p = static_cast<const uint32_t*>(pixels);
    uint64_t row = 14695981039346656037u;
    for (int32_t x = 0; x < width_; ++x) row = (row ^ p[x]) * 1099511628211u;
    Mix(&calls_, 1);
    Mix(&calls_, line);
    Mix(&calls_, int64_t(row));
    last_rows_[size_t(line)] = row;
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    fuzz::Check(sized_++ == 0 && w > 0 && h > 0);
    width_ = w;
    height_ = h;
    last_rows_.assign(size_t(h), 0);
    Mix(&frame_, w);
    Mix(&frame_, h);
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    fuzz::Check(info->width == width_ && info->height == height_);
    interlaced_ = info->interlaced;
    Mix(&frame_, info->interlaced);
    Mix(&frame_, info->bitsPerPixel);
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override { fuzz::Check(false); }
  void OnImageDone() override { Mix(&calls_, 99); }

  uint64_t Calls() const { return calls_; }
  uint64_t Frame() const { return frame_; }
  int32_t Interlaced() const { return interlaced_; }
  const Vector<uint64_t>& LastRows() const { return last_rows_; }

 private:
  static void Mix(uint64_t* hash, int64_t v) { *hash = (*hash ^ uint64_t(v)) * 1099511628211u; }
  uint64_t calls_ = 14695981039346656037u;
  uint64_t frame_ = 14695981039346656037u;
  int32_t width_ = 0, height_ = 0, sized_ = 0, interlaced_ = 0;
  Vector<uint64_t> last_rows_;
};

struct Outcome {
  int32_t answer;
  int32_t finished;
};

Outcome Run(const uint8_t* data, size_t size, size_t step, RecordingListener* listener) {
  JpegDecoder decoder(listener);
  Vector<uint8_t> pending;
  for (size_t at = 0;;) {
    const size_t n = size - at < step ? size - at : step;
    pending.insert(pending.end(), data + at, data + at + n);
    at += n;
    const int32_t more = at < size;
    const int32_t answer = decoder.Decode(pending.data(), int32_t(pending.size()), more);
    if (answer < 0) return {answer, decoder.IsFinished()};
    fuzz::Check(size_t(answer) <= pending.size());
    pending.erase(pending.begin(), pending.end() - answer);
    if (!more) return {0, decoder.IsFinished()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const HeapRoom room;
  const size_t step = size_t(data[0]) + 1;
  data += 1;
  size -= 1;
  RecordingListener whole_listener, cut_listener;
  const Outcome whole = Run(data, size, size ? size : 1, &whole_listener);
  const Outcome cut = Run(data, size, step, &cut_listener);
  fuzz::Check(whole.answer == cut.answer);
  fuzz::Check(whole.finished == cut.finished);
  if (!whole_listener.Interlaced() && !cut_listener.Interlaced()) {
    fuzz::Check(whole_listener.Calls() == cut_listener.Calls());
  } else if (whole.answer == 0 && whole.finished) {
    fuzz::Check(whole_listener.Frame() == cut_listener.Frame());
    fuzz::Check(whole_listener.LastRows() == cut_listener.LastRows());
  }
  int32_t w = 0, h = 0;
  if (JpegPeekSize(data, int32_t(size), &w, &h) == 1) fuzz::Check(w > 0 && h > 0);
  return 0;
}
