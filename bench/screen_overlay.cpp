// The pointer sprite following 10,000 pointer moves over a painted 480 x 640
// RGB565 screen: each move takes the sprite down, saves what lies under its
// new place and draws it there. Against pixman copying the same restore,
// save and draw rectangles with PIXMAN_OP_SRC. Target: within 1.5x of pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/port/compositor_view.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/pointer_sprite.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

// Times a 16 x 16 sprite moving over a 480 x 640 buffer of 16-bit pixels in two ways. One
// benchmark moves it through ScreenView and repaints after each move; the other does the restore,
// save and draw itself with three pixman copies. Both follow the path Positions() builds from a
// fixed seed and start from the same sprite and background pixels, so their item rates can be
// compared directly.
constexpr int W = 480, H = 640, MOVES = 10000, SPRITE = 16;

// The stylus's path: short strokes across the whole screen.
std::vector<PixelRect> Positions() {
  std::mt19937 random(7);
  std::vector<PixelRect> out;
  int x = W / 2, y = H / 2;
  for (int i = 0; i < MOVES; ++i) {
    // A step is -8 to 8 on either axis, less than the sprite's 16, so the new place always
    // overlaps the last one. The clamp keeps the whole sprite on the screen: x within 0 to 464, y
    // within 0 to 624.
    x = std::clamp(x + int(random() % 17) - 8, 0, W - SPRITE);
    y = std::clamp(y + int(random() % 17) - 8, 0, H - SPRITE);
    out.push_back(PixelRect{x, y, SPRITE, SPRITE});
  }
  return out;
}

std::vector<uint16_t> SpriteImage() {
  std::vector<uint16_t> image(SPRITE * SPRITE);
  // The top five bits stay set and the low bits count up, from 0xF800 to 0xF8FF, so no two sprite
  // pixels are equal.
  for (int i = 0; i < SPRITE * SPRITE; ++i) image[size_t(i)] = uint16_t(0xF800 | (i & 0x7FF));
  return image;
}

void BM_PointerSpriteMoves(benchmark::State& state) {
  PortPixelRoutines::Install();
  std::vector<uint16_t> pixels(W * H);
  std::vector<uint16_t> image = SpriteImage();
  ScreenView screen(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(pixels.data()));
  CompositorView::PaintNow(&screen, true);
  // Filled after the first paint, so the moves run over this pattern whatever that paint wrote.
  // Values wrap at 16 bits: pixel 1772 gets 65564 - 65536 = 28.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 37);
  if (screen.SetPointerImage(0, 0, SPRITE, SPRITE, SPRITE * 2, 3,
                             reinterpret_cast<uint8_t*>(image.data()), nullptr, 1) != 0 ||
      screen.ShowPointer(1) != 0) {
    state.SkipWithError("no sprite");
    return;
  }
  PointerSprite* sprite = screen.GetPointerSprite();
  const std::vector<PixelRect> moves = Positions();
  for (auto _ : state) {
    for (const PixelRect& to : moves) {
      ScreenOverlay::MoveTo(sprite, to.x, to.y);
      CompositorView::PaintNow(&screen, true);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * MOVES);
}
BENCHMARK(BM_PointerSpriteMoves)->Unit(benchmark::kMillisecond);

void BM_PixmanSaveRestore(benchmark::State& state) {
  std::vector<uint16_t> pixels(W * H);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 37);
  std::vector<uint16_t> image = SpriteImage();
  std::vector<uint16_t> saved(SPRITE * SPRITE);
  // pixman draws straight into the vectors' memory, so they must outlive the images. Strides are
  // in bytes and must be multiples of 4: 960 here, 32 for the sprite.
  pixman_image_t* screen = pixman_image_create_bits(
      PIXMAN_r5g6b5, W, H, reinterpret_cast<uint32_t*>(pixels.data()), W * 2);
  pixman_image_t* sprite = pixman_image_create_bits(
      PIXMAN_r5g6b5, SPRITE, SPRITE, reinterpret_cast<uint32_t*>(image.data()), SPRITE * 2);
  pixman_image_t* save = pixman_image_create_bits(
      PIXMAN_r5g6b5, SPRITE, SPRITE, reinterpret_cast<uint32_t*>(saved.data()), SPRITE * 2);
  const std::vector<PixelRect> moves = Positions();
  for (auto _ : state) {
    // A width of 0 means no sprite is up yet, so the first move has nothing to restore.
    PixelRect shown{-1, -1, 0, 0};
    for (const PixelRect& to : moves) {
      if (shown.width > 0)
        pixman_image_composite32(PIXMAN_OP_SRC, save, nullptr, screen, 0, 0, 0, 0, shown.x, shown.y,
                                 SPRITE, SPRITE);
      // The save must come after the restore and before the draw; as the places overlap, it would
      // otherwise pick up sprite pixels.
      pixman_image_composite32(PIXMAN_OP_SRC, screen, nullptr, save, to.x, to.y, 0, 0, 0, 0, SPRITE,
                               SPRITE);
      pixman_image_composite32(PIXMAN_OP_SRC, sprite, nullptr, screen, 0, 0, 0, 0, to.x, to.y,
                               SPRITE, SPRITE);
      shown = to;
    }
    // Takes the last sprite down, so each iteration starts from the plain background.
    pixman_image_composite32(PIXMAN_OP_SRC, save, nullptr, screen, 0, 0, 0, 0, shown.x, shown.y,
                             SPRITE, SPRITE);
    benchmark::DoNotOptimize(pixels.data());
  }
  pixman_image_unref(save);
  pixman_image_unref(sprite);
  pixman_image_unref(screen);
  state.SetItemsProcessed(state.iterations() * MOVES);
}
BENCHMARK(BM_PixmanSaveRestore)->Unit(benchmark::kMillisecond);

}  // namespace
