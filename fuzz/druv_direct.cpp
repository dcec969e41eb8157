// Byte-coded host view and direct screen calls with extreme values over one
// live view and the shared screen: attach, sizes, set-up with a view of
// the screen's own, zoom limits, the width limit, the host's lock taken and
// left in any order, invalidation, painting, resizing, colours and child
// views. No call may overflow or fault, the screen's size stays inside its
// view and its zoom inside its limits, the lock is free after every call
// but for the host's own holds, and every byte is back at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_core_setup.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_embedding.h"
#include "embed/druv_interface.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_screen_device.h"
#include "embed/tests/counting_screen_lock.h"
#include "embed/tests/fake_druv_platform.h"
#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/screen_thumbnail.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

const intptr_t WORDS[] = {0,      1,         -1,        7,          16,        0x7FFF,
                          0x8000, INT32_MAX, INT32_MIN, INTPTR_MAX, INTPTR_MIN, 0x10000};
constexpr size_t WORD_COUNT = sizeof(WORDS) / sizeof(WORDS[0]);

// The host's own pixels: any view the input names lies inside them.
constexpr size_t HOST_BYTES = 64 * 1024;
alignas(8) uint8_t g_host_pixels[HOST_BYTES];

// The globals over the core alone.
class CoreOnly : public DruvCoreSetup {
 public:
  void StartClockCalibration() override {}
  Status CreateCore() override { return Core::Exists() ? STATUS_OK : Core::Create(); }
  Status CreateFontEngine() override { return STATUS_OK; }
  void DestroyFontEngine() override {}
  uint32_t WindowTextColour() override { return 0; }
};

void PaintedNowhere(const PixelRect* rects, int32_t count, void*) {
  for (int32_t i = 0; i < count; ++i) fuzz::Check(!rects[i].IsEmpty());
}

// After a screen call that answered 0: its size inside its view.
void CheckScreenSize(DruvScreen* screen) {
  int32_t view_width = 0;
  int32_t view_height = 0;
  screen->GetViewSize(&view_width, &view_height);
  fuzz::Check(screen->Width() >= 0 && screen->Width() <= view_width);
  fuzz::Check(screen->Height() >= 0 && screen->Height() <= view_height);
}

// The screen as any host may see it between calls.
void CheckScreen(DruvScreen* screen) {
  const int32_t minimum = FixedDiv16(ToFixed16(screen->MinOverviewPercent()), ToFixed16(100));
  fuzz::Check(screen->OverviewZoom() >= std::min(minimum, screen->MaxZoom()) || screen->Width() == 0);
  fuzz::Check(screen->MaxZoom() > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PortPixelRoutines::Install();
  // The core stays for the program's life; each input counts its own bytes.
  if (!Core::Exists()) fuzz::Check(Core::Create().IsOk());
  DruvAsyncQueue::Get().ResetForTests();
  const size_t bytes = CoreAllocator::BytesInUse();
  {
    auto platform = std::make_unique<druv_test::FakeDruvPlatform>();
    CoreOnly setup;
    // Without an instance: the direct calls and host views need none.
    DruvEmbedding routing(&setup, nullptr);
    DruvPlatformViewScreens<ScreenView> screens;
    druv_test::CountingScreenLock device;
    DruvInstall(platform.get(), &routing);
    DruvSetViewScreenFactory(&screens);
    fuzz::Check(DruvGlobals::Init(&setup) == 0);
    Own<DruvScreen> screen;
    fuzz::Check(DruvScreen::Make(&device, &screen).IsOk());
    DruvScreen::SetCurrent(screen.get());

    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    auto word = [&]() { return WORDS[next() % WORD_COUNT]; };
    void* view = nullptr;
    fuzz::Check(DRUV_CreateView(32, 32, 128, 0, g_host_pixels, &view) == 0);
    int held = 0;
    int32_t child = 0;
    int garbage = 0;
    while (at < size) {
      const uint8_t op = next();
      const uint8_t pick = next();
      // The live view, none, or a word that is no view.
      void* target = pick % 4 == 0 ? nullptr : pick % 4 == 1 ? static_cast<void*>(&garbage) : view;
      switch (op % 17) {
        case 0: {
          const intptr_t w = word(), h = word(), vw = word();
          if (DRUV_AttachScreen(target, w, h, vw) == 0) CheckScreenSize(screen.get());
          break;
        }
        case 1: {
          const intptr_t w = word(), h = word();
          if (DRUV_SetScreenSize(nullptr, w, h) == 0) CheckScreenSize(screen.get());
          break;
        }
        case 2: {
          const intptr_t x = word(), y = word(), sw = word(), sh = word();
          const intptr_t w = word(), h = word(), vw = word();
          const intptr_t kind = next() % 10, bpp = word();
          if (DRUV_SetupScreen(x, y, sw, sh, w, h, vw, kind, bpp, pick & 4 ? target : nullptr) == 0) {
            CheckScreenSize(screen.get());
          }
          break;
        }
        case 3:
          static_cast<void>(DRUV_ResetScreenZoom());
          break;
        case 4:
          static_cast<void>(DRUV_SetMaxZoom(word()));
          break;
        case 5: {
          intptr_t flag = 0;
          static_cast<void>(DRUV_SetWidthLimit(word()));
          fuzz::Check(DRUV_GetWidthLimit(&flag) == 0 && (flag == 0 || flag == 1));
          break;
        }
        case 6: {
          void* shown = &shown;
          fuzz::Check(DRUV_GetScreenView(&shown) == 0);
          fuzz::Check(shown == nullptr || DruvGlobals::FindHostView(shown) != nullptr);
          break;
        }
        case 7:
          fuzz::Check(DRUV_LockScreen() == 0);
          ++held;
          break;
        case 8:
          if (held > 0) {
            fuzz::Check(DRUV_UnlockScreen() == 0);
            --held;
          }
          break;
        case 9: {
          const DruvRect rect{static_cast<int32_t>(word()), static_cast<int32_t>(word()),
                              static_cast<int32_t>(word()), static_cast<int32_t>(word())};
          static_cast<void>(DRUV_InvalidateView(pick & 8 ? nullptr : &rect, target));
          break;
        }
        case 10:
          static_cast<void>(DRUV_PaintView(target));
          break;
        case 11: {
          const intptr_t w = word(), h = word(), row = word(), kind = view ? static_cast<DruvHostView*>(view)->Kind() : 0;
          // Pixels only where the host's buffer holds the whole view.
          const bool fits = DruvHostView::SizeFits(w, h, row, kind, g_host_pixels) &&
                            static_cast<uint64_t>(row) * static_cast<uint64_t>(h) <= HOST_BYTES;
          static_cast<void>(DRUV_ResizeView(w, h, row, fits ? g_host_pixels : nullptr, target));
          break;
        }
        case 12: {
          const uint8_t colour[4] = {next(), next(), next(), next()};
          static_cast<void>(DRUV_SetViewColor(target, pick & 8 ? nullptr : colour));
          break;
        }
        case 13: {
          const DruvRect rect{static_cast<int32_t>(word()), static_cast<int32_t>(word()),
                              static_cast<int32_t>(word()), static_cast<int32_t>(word())};
          const intptr_t host_word_b = word();
          const intptr_t host_word_a = word();
          const int32_t made =
              DRUV_CreateChildView(const_cast<DruvRect*>(&rect), host_word_a, host_word_b, target);
          if (made > 0) child = made;
          break;
        }
        case 14:
          DRUV_DestroyChildView(reinterpret_cast<void*>(pick & 8 ? intptr_t{child} : word()), target);
          break;
        case 15:
          static_cast<void>(DRUV_SetViewVisible(target, word()));
          static_cast<void>(DRUV_SetViewOwner(pick & 8 ? reinterpret_cast<void*>(&PaintedNowhere) : nullptr, target));
          break;
        default:
          // The view goes and a new one of the input's kind comes.
          if (target == view && DRUV_DestroyView(view) == 0) {
            view = nullptr;
            child = 0;
            const intptr_t kind = next() % 9;
            static_cast<void>(DRUV_CreateView(16, 16, 64, kind, g_host_pixels, &view));
          }
          break;
      }
      fuzz::Check(device.depth == held);
      CheckScreen(screen.get());
    }
    while (held-- > 0) fuzz::Check(DRUV_UnlockScreen() == 0);
    DruvScreen::SetCurrent(nullptr);
    screen.reset();
    fuzz::Check(DruvGlobals::Destroy(&setup) == 0);
    DruvSetViewScreenFactory(nullptr);
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
  }
  fuzz::Check(CoreAllocator::BytesInUse() == bytes);
  return 0;
}
