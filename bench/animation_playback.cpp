// Playback of a 120x120 animation of 60 transparent 40x40 frames with
// disposals 1, 2 and 3 in turn: the time per step (advance and compose the
// next picture from the one the cursor holds), the time to show a frame
// after a jump (the chain replayed), and the composed bytes per cursor. No
// peer does this; track it against the project's history.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/graphics/images/animated_image_source.h"
#include "core/graphics/images/image_listener.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace {

constexpr int32_t SIDE = 120;
constexpr int32_t FRAME = 40;
constexpr int32_t FRAMES = 60;

struct Quiet : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

Own<AnimatedImageSource> MakeAnimation() {
  MemoryBitmap::Install();
  Own<AnimatedImageSource> animation = MakeOwn<AnimatedImageSource>(nullptr, SIDE, SIDE, 0);
  std::vector<uint32_t> row(FRAME);
  for (int32_t i = 0; i < FRAMES; ++i) {
    const bool full = i == 0;
    const int32_t width = full ? SIDE : FRAME;
    Own<MemoryBitmap> bitmap = MemoryBitmap::Make(width, width, false, true, 0, false);
    row.resize(size_t(width));
    for (int32_t y = 0; y < width; ++y) {
      for (int32_t x = 0; x < width; ++x)
        row[size_t(x)] = (x + y + i) % 3 ? 0xFF000000u | uint32_t(i * 4000 + x) : 0;
      (void)bitmap->SetLine(row.data(), y);
    }
    Own<PortBitmap> owned(bitmap.release());
    const PixelRect rect =
        full ? PixelRect{0, 0, SIDE, SIDE} : PixelRect{(i * 7) % 80, (i * 13) % 80, FRAME, FRAME};
    (void)animation->AddFrame(owned, rect, 10, full ? 1 : 1 + i % 3, false);
  }
  animation->SetComplete();
  return animation;
}

void BM_AnimationStep(benchmark::State& state) {
  Own<AnimatedImageSource> animation = MakeAnimation();
  Quiet listener;
  (void)animation->AddListener(&listener);
  for (auto _ : state) {
    (void)animation->Advance(&listener);
    benchmark::DoNotOptimize(animation->GetBitmap(&listener));
  }
  int64_t composed = 0;
  for (AnimationFrame* frame = animation->FirstFrame(); frame; frame = frame->NextFrame()) {
    if (frame->composed) composed += PortBitmap::GetByteCount(SIDE, SIDE, true, false, false);
  }
  state.counters["composed_bytes_per_cursor"] = double(composed);
  animation->RemoveListener(&listener);
}
BENCHMARK(BM_AnimationStep);

void BM_AnimationJump(benchmark::State& state) {
  Own<AnimatedImageSource> animation = MakeAnimation();
  Quiet leader, follower;
  (void)animation->AddListener(&leader);
  (void)animation->AddListener(&follower);
  for (int32_t i = 0; i < FRAMES - 1; ++i) (void)animation->Advance(&leader);
  for (auto _ : state) {
    // The follower drops what it holds and shows the last frame from scratch.
    animation->SyncAnimation(&follower, &leader);
    benchmark::DoNotOptimize(animation->GetBitmap(&follower));
    animation->SyncAnimation(&follower, &follower);
    state.PauseTiming();
    animation->RemoveListener(&follower);
    (void)animation->AddListener(&follower);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AnimationJump);

}  // namespace
