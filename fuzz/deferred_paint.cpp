// Byte-coded backgrounds, opaque and see-through content, element ends,
// flushes and clips over a recording piece painter: the picture at the end
// equals painting every background and every content in order, under the
// same clips.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/display/deferred/background_piece_painter.h"
#include "core/display/deferred/deferred_paint_state.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int N = 40;

class Canvas : public BackgroundPiecePainter {
 public:
  void Fill(const PixelRect& rect, uint32_t color) {
    for (int64_t y = std::max(rect.y, 0); y < std::min<int64_t>(rect.Bottom(), N); ++y) {
      for (int64_t x = std::max(rect.x, 0); x < std::min<int64_t>(rect.Right(), N); ++x) {
        pixels[size_t(y) * N + size_t(x)] = color;
      }
    }
  }
  void PaintBackgroundPiece(const PixelRect& piece, const BackgroundRecord& record) override {
    // A piece outside its own record would fill what the record never had.
    fuzz::Check(record.rectangle.ContainsRect(piece));
    // As a painter would, under the clip of the moment.
    PixelRect shown = piece;
    if (clips && !clips->empty()) PixelRect::Intersection(&shown, piece, clips->back());
    Fill(shown, record.color);
  }
  std::vector<uint32_t> pixels = std::vector<uint32_t>(N * N, 0);
  const std::vector<PixelRect>* clips = nullptr;
};

PixelRect Cut(const PixelRect& r, const std::vector<PixelRect>& clips) {
  if (clips.empty()) return r;
  PixelRect out;
  PixelRect::Intersection(&out, r, clips.back());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Canvas deferred, reference;
  DeferredPaintState state;
  state.Init(&deferred);
  fuzz::Check(state.AllocateRecords() == STATUS_OK);
  std::vector<PixelRect> clips;
  deferred.clips = &clips;
  uint32_t color = 1;
  for (size_t at = 0; at + 5 <= size && at < 5 * 96; at += 5) {
    const PixelRect r{int32_t(data[at + 1] % (N + 8)) - 4, int32_t(data[at + 2] % (N + 8)) - 4,
                      int32_t(data[at + 3] % N), int32_t(data[at + 4] % N)};
    const PixelRect shown = Cut(r, clips);
    switch (data[at] % 8) {
      case 0:
      case 1:
        // A box background hides the older ones under it.
        state.Cover(r, false);
        state.AddColorBackground(nullptr, color, r);
        reference.Fill(shown, color++);
        break;
      case 2:
        state.Cover(r, false);
        deferred.Fill(shown, color);
        reference.Fill(shown, color++);
        break;
      case 3:
        state.Cover(r, true);
        state.FlushUnder(r);
        deferred.Fill(shown, color);
        reference.Fill(shown, color++);
        break;
      case 4:
        state.FlushElement(nullptr);
        break;
      case 5:
        // The view paints what is queued before a clip changes.
        state.FlushUnder(r);
        if (state.PushClip(r) == STATUS_OK) clips.push_back(Cut(r, clips));
        break;
      case 6:
        if (!clips.empty()) {
          state.PopClip();
          clips.pop_back();
        }
        break;
      default:
        state.FlushAll();
        break;
    }
    fuzz::Check(state.PendingCount() <= DEFERRED_MAX_PENDING);
  }
  state.FlushAll();
  fuzz::Check(deferred.pixels == reference.pixels);
  return 0;
}
