// The host's direct viewport calls on the UI thread while the core thread
// repaints without pause: python3.11-doc's tutorial/introduction.html shown
// by the whole program in a 480 x 640 RGB565 screen, repainted whole again
// and again from a second thread, while the UI thread pans the viewport
// (DRUV_PanViewport), reads the visible rectangle (DRUV_GetVisibleRect) and
// copies the visible part out under the screen lock. Reported: the median
// and the 99th percentile of one pan, read and copy, beside the median of
// one full repaint measured in the same run. Targets: the 99th percentile
// at most one repaint (the lock is never held longer), the median under
// 50 microseconds. The "moved" counter is the share of pans that moved
// the view.
#include <benchmark/benchmark.h>
#include <wince/stand_in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/druv_device_core_setup.h"
#include "app/druv_device_instance_setup.h"
#include "app/druv_device_platform.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_interface.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_viewport_calls.h"

namespace {

constexpr int W = 480, H = 640;
constexpr intptr_t RGB565 = 3;
constexpr int32_t LOAD_FINISHED = 8;
constexpr int32_t VIEW_PAINTED = 64;
constexpr const char* PAGE = "/usr/share/doc/python3.11/html/tutorial/introduction.html";
constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteDeviceFile(const std::string& root, const std::string& relative,
                     const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(root) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// What the host hears, from the core thread.
struct Host {
  std::mutex lock;
  std::condition_variable changed;
  int loads = 0;
  int paints = 0;

  static int32_t Callback(void*, void*, int32_t code, DruvHostMessage*) {
    Host& host = *current;
    std::lock_guard<std::mutex> hold(host.lock);
    if (code == LOAD_FINISHED) ++host.loads;
    if (code == VIEW_PAINTED) ++host.paints;
    host.changed.notify_all();
    return 0;
  }
  bool WaitForPaints(int count) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(30), [&] { return paints >= count; });
  }
  static Host* current;
};
Host* Host::current = nullptr;

// The program with the page shown in a window of the screen, viewport made.
struct Program {
  DruvDevicePlatform platform;
  DruvDeviceCoreSetup core_setup;
  DruvDeviceInstanceSetup instance_setup;
  DruvEmbedding embedding{&core_setup, &instance_setup};
  Host host;
  void* instance = nullptr;
  void* view = nullptr;
  void* window = nullptr;
  uint8_t* pixels = nullptr;
  std::string failure;

  bool Start() {
    char pattern[] = "/tmp/nimbo-druv-viewport-XXXXXX";
    if (!mkdtemp(pattern)) return Fail("no device folder");
    wince::StandIn::Reset();
    wince::StandIn::SetDeviceRoot(pattern);
    WriteDeviceFile(pattern, std::string(PROFILE) + "locale/english.lng",
                    FileBytes(NIMBO_SOURCE_DIR "/data/english.lng"));
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                             "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
      WriteDeviceFile(pattern, std::string("Windows/Fonts/") + font,
                      FileBytes(std::string("/usr/share/fonts/truetype/dejavu/") + font));
    }
    const std::string page = FileBytes(PAGE);
    if (page.empty()) return Fail("python3.11-doc is not installed");
    WriteDeviceFile(pattern, "introduction.html", page);
    Host::current = &host;
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(&platform, &embedding);
    if (DRUV_Start() != 0) return Fail("no start");
    if (DRUV_CreateInstance(&instance, &Host::Callback, nullptr) != 0) return Fail("no instance");
    void* context = nullptr;
    void* buffer = nullptr;
    if (DRUV_CreateBitmapView(W, H, RGB565, nullptr, &context, &buffer, &view) != 0 || !buffer)
      return Fail("no view");
    pixels = static_cast<uint8_t*>(buffer);
    if (DRUV_AttachScreen(view, W, H, W) != 0) return Fail("no screen");
    // The shared screen over the view, as a host with a pan-and-zoom screen sets it up.
    if (DRUV_SetupScreen(0, 0, W, H, W, H, W, RGB565, 2, nullptr) != 0)
      return Fail("no screen set-up");
    DRUV_SetMaxZoom(200);
    if (DRUV_CreateWindow(instance, &window, view) != 0) return Fail("no window");
    DruvRect rect{0, 0, W, H};
    DRUV_SetWindowRect(window, &rect);
    DRUV_ShowWindow(window);
    DRUV_Wake(instance);
    if (DRUV_OpenUrl(window, "file:///introduction.html") != 0) return Fail("not opened");
    {
      std::unique_lock<std::mutex> hold(host.lock);
      if (!host.changed.wait_for(hold, std::chrono::seconds(60), [&] { return host.loads > 0; }))
        return Fail("the page did not load");
    }
    if (DRUV_EnsureHostViewport(window) != 0) return Fail("no viewport");
    // The page's size as the host learns it.
    DRUV_PaintView(view);
    intptr_t width = 0;
    intptr_t height = 0;
    DRUV_GetDocumentSize(window, &width, &height);
    if (height <= H) return Fail("the page is no longer than the screen");
    intptr_t changed = 0;
    DRUV_SetDocumentGeometry(window, 0, 0, 100, width, height, &changed, 0);
    // Zoomed onto the page's top left quarter, with the core's answer to the
    // zoom given back: the page reaches past the screen and a pan moves it.
    const DruvRect quarter{0, 0, W / 2, H / 2};
    DRUV_SetViewportRects(window, &quarter, &quarter);
    DRUV_ZoomViewport(window, 0, W / 4, H / 4, 0);
    // The host's timer tick takes the zoom's step.
    DRUV_TakeViewportChanged(window, 0, &changed);
    DRUV_SetDocumentGeometry(window, 0, 0, 200, width, height, &changed, 0);
    intptr_t percent = 0;
    if (DRUV_GetViewportZoom(window, &percent) != 0 || percent <= 100) return Fail("no zoom");
    return true;
  }
  bool Fail(const char* why) {
    failure = why;
    return false;
  }
  // Posts a whole repaint and waits until the host is told it is done.
  void RepaintWhole() {
    int seen = 0;
    {
      std::lock_guard<std::mutex> hold(host.lock);
      seen = host.paints;
    }
    DruvRect all{0, 0, W, H};
    DRUV_InvalidateView(&all, view);
    DRUV_PaintView(view);
    host.WaitForPaints(seen + 1);
  }
};

Program* TheProgram() {
  static Program* program = [] {
    auto* made = new Program;  // kept to the end of the process
    made->Start();
    // The core thread ends before the process does.
    std::atexit([] {
      DRUV_Shutdown();
      DRUV_Cleanup();
    });
    return made;
  }();
  return program;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(fraction * double(values.size())))];
}

void BM_PanReadAndCopyWhileTheCoreRepaints(benchmark::State& state) {
  Program* program = TheProgram();
  if (!program->failure.empty()) {
    state.SkipWithError(program->failure.c_str());
    return;
  }
  std::vector<double> repaints;
  std::atomic<bool> stop{false};
  std::mutex repaint_lock;
  std::thread painter([&] {
    while (!stop) {
      const auto start = std::chrono::steady_clock::now();
      program->RepaintWhole();
      const std::chrono::duration<double, std::micro> took =
          std::chrono::steady_clock::now() - start;
      std::lock_guard<std::mutex> hold(repaint_lock);
      repaints.push_back(took.count());
    }
  });

  std::vector<double> latencies;
  std::vector<uint16_t> copy(size_t(W) * H);
  const size_t stride = size_t(W) * 2;
  int step = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Down the page and back, in strokes of 40 moves.
    const intptr_t dy = (step++ / 40) % 2 == 0 ? 12 : -12;
    intptr_t moved = 0;
    DRUV_PanViewport(program->window, 0, dy, &moved);
    DruvRect visible;
    DruvRect in_window;
    DRUV_GetVisibleRect(program->window, &visible, &in_window);
    const int x = std::clamp(visible.x, 0, W);
    const int y = std::clamp(visible.y, 0, H);
    const int width = std::clamp(visible.width, 0, W - x);
    const int height = std::clamp(visible.height, 0, H - y);
    DRUV_LockScreen();
    for (int row = 0; row < height; ++row) {
      std::memcpy(copy.data() + size_t(row) * W,
                  program->pixels + size_t(y + row) * stride + size_t(x) * 2, size_t(width) * 2);
    }
    DRUV_UnlockScreen();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    latencies.push_back(took.count());
    benchmark::DoNotOptimize(copy.data());
    moves += moved;
  }
  stop = true;
  painter.join();
  DRUV_EndPan(program->window);

  const double median = Percentile(latencies, 0.5);
  const double p99 = Percentile(latencies, 0.99);
  std::lock_guard<std::mutex> hold(repaint_lock);
  const double repaint = Percentile(repaints, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  state.counters["repaint_us"] = repaint;
  state.counters["repaints"] = double(repaints.size());
  // Pans that moved the view: the viewport has a page to move over.
  state.counters["moved"] = double(moves) / double(std::max<size_t>(1, latencies.size()));
  // 1 where the target is met.
  state.counters["p99_within_repaint"] = p99 <= repaint ? 1 : 0;
  state.counters["median_under_50us"] = median < 50 ? 1 : 0;
}
BENCHMARK(BM_PanReadAndCopyWhileTheCoreRepaints)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
