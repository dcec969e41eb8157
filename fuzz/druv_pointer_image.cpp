// The host's pointer images over one live view: image words of extreme
// values with pixels of exactly the bytes the words claim, palettes, the
// pointer shown, hidden and moved to extreme points, and pictures decoded
// from the input's bytes as a pointer file is. Painting reads no byte
// outside an image (the sanitizer sees the exact buffers), writes nothing
// past the view's rows in the host's pixels, every decoded picture stays
// inside its own size, and every byte is back at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/image_factories.h"
#include "embed/calls/pointer_image_file.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_core_setup.h"
#include "embed/druv_embedding.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_interface.h"
#include "embed/tests/fake_druv_platform.h"
#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/screen_thumbnail.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

const intptr_t WORDS[] = {0,  1,      2,         3,         5,          8,
                          -1, 0x7FFF, INT32_MAX, INT32_MIN, INTPTR_MAX, INTPTR_MIN};
constexpr size_t WORD_COUNT = sizeof(WORDS) / sizeof(WORDS[0]);
// The largest image buffer the target hands over.
constexpr uint64_t MAX_IMAGE_BYTES = 64 * 1024;

// The view's rows, then a guard no paint may touch.
constexpr int32_t VIEW_SIDE = 24;
constexpr size_t VIEW_BYTES = VIEW_SIDE * VIEW_SIDE * 4;
constexpr size_t GUARD_BYTES = 256;
constexpr uint8_t GUARD = 0xA5;
alignas(8) uint8_t g_host[VIEW_BYTES + GUARD_BYTES];

class CoreOnly : public DruvCoreSetup {
 public:
  void StartClockCalibration() override {}
  Status CreateCore() override { return Core::Exists() ? STATUS_OK : Core::Create(); }
  Status CreateFontEngine() override { return STATUS_OK; }
  void DestroyFontEngine() override {}
  uint32_t WindowTextColour() override { return 0; }
};

void CheckGuard() {
  for (size_t i = VIEW_BYTES; i < sizeof g_host; ++i) fuzz::Check(g_host[i] == GUARD);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PortPixelRoutines::Install();
  PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
  if (!Core::Exists()) fuzz::Check(Core::Create().IsOk());
  DruvAsyncQueue::Get().ResetForTests();
  std::memset(g_host + VIEW_BYTES, GUARD, GUARD_BYTES);
  const size_t bytes = CoreAllocator::BytesInUse();
  {
    auto platform = std::make_unique<druv_test::FakeDruvPlatform>();
    CoreOnly setup;
    DruvEmbedding routing(&setup, nullptr);
    DruvPlatformViewScreens<ScreenView> screens;
    DruvInstall(platform.get(), &routing);
    DruvSetViewScreenFactory(&screens);
    fuzz::Check(DruvGlobals::Init(&setup) == 0);
    void* view = nullptr;
    fuzz::Check(DRUV_CreateView(VIEW_SIDE, VIEW_SIDE, VIEW_SIDE * 4, 0, g_host, &view) == 0);
    // The images the pointer may still draw from stay until the view goes.
    std::vector<std::unique_ptr<uint8_t[]>> images;
    std::vector<uint32_t*> decoded;

    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto word = [&]() { return WORDS[next() % WORD_COUNT]; };
    while (at < size) {
      const uint8_t op = next();
      switch (op % 6) {
        case 0: {
          const intptr_t hot_x = word(), hot_y = word(), width = word(), height = word();
          // A row of the width and a little more, or any word.
          const bool near_width = next() % 2 == 0 && width > 0 && width < 0x10000;
          const intptr_t stride = near_width ? width * 4 + next() % 8 : word();
          const intptr_t kind = next() % 10;
          intptr_t claimed = 0;
          const bool fits = width > 0 && height > 0 && stride > 0 &&
                            !__builtin_mul_overflow(stride, height, &claimed) &&
                            static_cast<uint64_t>(claimed) <= MAX_IMAGE_BYTES;
          // Exactly the bytes the words claim, so any read past them is seen.
          const size_t length = fits ? static_cast<size_t>(claimed) : 1;
          images.emplace_back(new uint8_t[length]);
          for (size_t i = 0; i < length; ++i) images.back()[i] = static_cast<uint8_t>(i * 31 + op);
          uint8_t palette[3 * 256];
          std::memset(palette, next(), sizeof palette);
          const bool with_palette = next() % 2;
          const int has_alpha = next() % 2;
          static_cast<void>(DRUV_SetPointerImage(hot_x, hot_y, width, height, stride, kind,
                                                 fits ? images.back().get() : nullptr, has_alpha,
                                                 with_palette ? palette : nullptr, view));
          break;
        }
        case 1:
          static_cast<void>(next() % 2 ? DRUV_ShowPointer(view) : DRUV_HidePointer(view));
          break;
        case 2: {
          const intptr_t y = word();
          const intptr_t x = word();
          fuzz::Check(DRUV_SendPointerEvent(0, x, y, 0, 0, view, nullptr) == 0);
          break;
        }
        case 3: {
          // The rest of the input, or a piece of it, as a pointer file.
          const bool whole = next() % 2 != 0;
          const size_t piece = next() * 4u;
          const size_t length = whole ? size - at : std::min<size_t>(size - at, piece);
          DecodedPointerImage picture;
          const Status status =
              DecodePointerImage(data + at, static_cast<int64_t>(length), &picture);
          at += length;
          if (status.IsError()) {
            fuzz::Check(picture.pixels == nullptr);
            break;
          }
          fuzz::Check(picture.width >= 1 && picture.width <= MAX_POINTER_IMAGE_SIDE);
          fuzz::Check(picture.height >= 1 && picture.height <= MAX_POINTER_IMAGE_SIDE);
          decoded.push_back(picture.pixels);
          static_cast<void>(DRUV_SetPointerImage(0, 0, picture.width, picture.height,
                                                 intptr_t{picture.width} * 4, 0, picture.pixels, 1,
                                                 nullptr, view));
          break;
        }
        case 4: {
          const DruvRect rect{0, 0, VIEW_SIDE, VIEW_SIDE};
          static_cast<void>(DRUV_InvalidateView(&rect, view));
          fuzz::Check(DRUV_PaintView(view) == 0);
          CheckGuard();
          break;
        }
        default:
          fuzz::Check(DRUV_PaintView(view) == 0);
          CheckGuard();
          break;
      }
    }
    fuzz::Check(DRUV_PaintView(view) == 0);
    CheckGuard();
    fuzz::Check(DRUV_DestroyView(view) == 0);
    for (uint32_t* pixels : decoded) CoreFree(pixels);
    fuzz::Check(DruvGlobals::Destroy(&setup) == 0);
    DruvSetViewScreenFactory(nullptr);
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
  }
  fuzz::Check(CoreAllocator::BytesInUse() == bytes);
  return 0;
}
