// The host's copy of a 480 x 640 screen buffer out of the shared screen, row
// by row under the screen lock as a host reads it while the core may paint:
// a kind 0 buffer copied as it is (its rows unpadded, in one block), and an RGB565 buffer turned into RGBA by
// the port's row routine. Both beside one memcpy of the same bytes, which
// knows neither lock nor rows. Target: the plain copy within 1.1x of memcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/memory/own.h"
#include "core/port/pixel_format.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_screen_device.h"
#include "embed/tests/counting_screen_lock.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"

namespace {

constexpr int W = 480, H = 640;

// The shared screen for one benchmark.
struct Screen {
  Screen() {
    if (DruvScreen::Make(&device, &screen).IsOk()) DruvScreen::SetCurrent(screen.get());
  }
  ~Screen() { DruvScreen::SetCurrent(nullptr); }
  // The stand-in's critical sections, as the program's screen takes them.
  druv_test::CountingScreenLock device;
  Own<DruvScreen> screen;
};

// Rows of row_bytes from one buffer to another; rows that follow each other
// without padding on both sides go as one block.
void CopyRows(uint8_t* out, size_t out_stride, const uint8_t* from, size_t from_stride,
              size_t row_bytes, int rows) {
  if (out_stride == row_bytes && from_stride == row_bytes) {
    std::memcpy(out, from, row_bytes * size_t(rows));
    return;
  }
  for (int y = 0; y < rows; ++y) std::memcpy(out + y * out_stride, from + y * from_stride, row_bytes);
}

template <class T>
std::vector<T> Picture(size_t count) {
  std::vector<T> pixels(count);
  for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<T>(i * 2654435761u);
  return pixels;
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint32_t> source = Picture<uint32_t>(size_t(W) * H);
  std::vector<uint32_t> out(source.size());
  for (auto _ : state) {
    std::memcpy(out.data(), source.data(), source.size() * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_Memcpy);

void BM_CopyKind0UnderLock(benchmark::State& state) {
  Screen screen;
  const std::vector<uint32_t> source = Picture<uint32_t>(size_t(W) * H);
  std::vector<uint32_t> out(source.size());
  for (auto _ : state) {
    DRUV_LockScreen();
    CopyRows(reinterpret_cast<uint8_t*>(out.data()), size_t(W) * 4,
             reinterpret_cast<const uint8_t*>(source.data()), size_t(W) * 4, size_t(W) * 4, H);
    DRUV_UnlockScreen();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_CopyKind0UnderLock);

void BM_Rgb565ToRgbaUnderLock(benchmark::State& state) {
  Screen screen;
  PortPixelRoutines::Install();
  const std::vector<uint16_t> source = Picture<uint16_t>(size_t(W) * H);
  std::vector<uint32_t> out(source.size());
  BlendInfo from;
  from.format = 3;
  BlendInfo to;
  to.format = 8;
  const LineCopyFn copy = PixelFormat::GetCopyFn(&to, 3);
  for (auto _ : state) {
    DRUV_LockScreen();
    for (int y = 0; y < H; ++y) {
      copy(reinterpret_cast<uint8_t*>(out.data() + size_t(y) * W),
           reinterpret_cast<const uint8_t*>(source.data() + size_t(y) * W), W, &from, &to);
    }
    DRUV_UnlockScreen();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_Rgb565ToRgbaUnderLock);

}  // namespace

namespace {

// What the lock alone costs a copy.
void BM_LockAndUnlock(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    DRUV_LockScreen();
    DRUV_UnlockScreen();
  }
}
BENCHMARK(BM_LockAndUnlock);

}  // namespace
