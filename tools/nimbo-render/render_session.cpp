#include "tools/nimbo-render/render_session.h"

#include <wince/stand_in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/druv_core_startup.h"
#include "app/druv_device_platform.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_implementation.h"
#include "embed/druv_interface.h"
#include "embed/screen/druv_screen_calls.h"
#include "platforms/winmob/port/fonts/gdi_font_manager.h"
#include "platforms/winmob/tavik/start_core.h"
#include "tools/nimbo-render/render_host.h"
#include "tools/nimbo-render/render_profile.h"
#include "tools/nimbo-render/render_screen_calls.h"
#include "tools/nimbo-render/screen_png_writer.h"
#include "tools/nimbo-render/window_document.h"

namespace {

using Clock = RenderHost::Clock;

constexpr intptr_t BITMAP_VIEW_KIND = 0;
// How often the main thread asks again whether the window still loads.
constexpr auto LOADING_POLL = std::chrono::milliseconds(20);
// How long pictures may take to decode after the load; the page is written
// as it stands then.
constexpr auto SETTLE_LIMIT = std::chrono::seconds(10);
// Paints while the page keeps asking for more though all its pictures are
// decoded (an animation): the first frames are what is written.
constexpr int32_t SETTLED_REPAINTS = 4;

// The profile the watchdog removes when it ends the run.
std::atomic<RenderProfile*> g_profile{nullptr};

[[noreturn]] void EndWithTimeout(const char* where) {
  // The watchdog and the main thread may both find the time up: the second
  // waits here until the first has cleaned up and ended the process.
  static std::mutex ending;
  ending.lock();
  std::fprintf(stderr, "nimbo-render: timed out %s\n", where);
  if (RenderProfile* profile = g_profile.exchange(nullptr)) profile->Remove();
  std::_Exit(RENDER_EXIT_TIMEOUT);
}

// On the fixed clock, time passes only in waits; but the core thread does
// not sleep when the core's next message is due within the shortest sleep,
// it keeps asking, and a clock that never moves never brings the message
// due (a script's next slice, 1 ms away). Such a short wait moves the clock
// to its end at once, as a longer one does in the wait itself.
class FixedClockImplementation final : public DruvImplementation {
 public:
  explicit FixedClockImplementation(DruvImplementation* inner) noexcept : inner_(inner) {}
  int32_t InitGlobals() override { return inner_->InitGlobals(); }
  int32_t DestroyGlobals() override { return inner_->DestroyGlobals(); }
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void* startup_info) override {
    return inner_->CreateInstance(out, callback, startup_info);
  }
  int32_t DestroyInstance(void* instance) override { return inner_->DestroyInstance(instance); }
  int32_t RunCoreSlice(void* instance, bool* handled) override {
    const int32_t wait = inner_->RunCoreSlice(instance, handled);
    if (wait > 0 && wait <= DruvAsyncQueue::SHORTEST_SLEEP_MS) {
      wince::StandIn::AdvanceClock(static_cast<uint64_t>(wait));
    }
    return wait;
  }
  void Run(DruvCallRecord* record) override { inner_->Run(record); }

 private:
  DruvImplementation* inner_;
};

// Ends the process when the run is not over by the deadline, whatever the
// core thread is doing.
class Watchdog {
 public:
  explicit Watchdog(Clock::time_point deadline)
      : thread_([this, deadline] {
          std::unique_lock<std::mutex> lock(lock_);
          if (!wake_.wait_until(lock, deadline, [this] { return done_; })) {
            EndWithTimeout("(the core did not answer)");
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// The generic faces of a deterministic page: DejaVu's.
bool DejaVuFaces(FontGenericNames* out) {
  out->serif = "DejaVu Serif";
  out->sans_serif = "DejaVu Sans";
  out->monospace = "DejaVu Sans Mono";
  out->default_face = "DejaVu Sans";
  return true;
}

struct SettledRequest {
  bool (*page_settled)(void* window) = nullptr;
  void* window = nullptr;
  bool settled = false;
};

// Runs on the core thread inside call 277.
void AskSettledOnCoreThread(intptr_t request_word, intptr_t, intptr_t) {
  auto* request = reinterpret_cast<SettledRequest*>(request_word);
  request->settled = request->page_settled(request->window);
}

struct RectsRequest {
  void* window = nullptr;
  bool found = false;
  std::string lines;
};

// Runs on the core thread inside call 277.
void CollectRectsOnCoreThread(intptr_t request_word, intptr_t, intptr_t) {
  auto* request = reinterpret_cast<RectsRequest*>(request_word);
  RectsDocument document;
  request->found = FindWindowDocument(request->window, &document);
  if (request->found) request->lines = CollectElementRects(document);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !ok) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

int Fail(const char* what, int32_t answer) {
  std::fprintf(stderr, "nimbo-render: %s (%d)\n", what, answer);
  return RENDER_EXIT_LOAD_FAILED;
}

class Session {
 public:
  Session(const RenderOptions& options, const RenderEmbedding& embedding,
          Clock::time_point deadline)
      : options_(options), embedding_(embedding), deadline_(deadline) {}

  int Run();
  void End();

 private:
  int OpenAndLoad();
  int PaintAndWrite();
  // 0 or a failure's exit code.
  int Paint();
  int PaintUntilSettled();
  bool PageSettled();
  // Waits for the host's report or ends the run at the deadline.
  template <typename Predicate>
  RenderHostState Await(Predicate holds, const char* what) {
    RenderHostState seen;
    if (!RenderHost::Get().WaitUntil(holds, deadline_, &seen)) EndWithTimeout(what);
    return seen;
  }

  const RenderOptions& options_;
  const RenderEmbedding& embedding_;
  Clock::time_point deadline_;
  Clock::time_point opened_;
  bool started_ = false;
  void* instance_ = nullptr;
  void* view_ = nullptr;
  void* window_ = nullptr;
  void* pixels_ = nullptr;
};

int Session::Run() {
  int32_t answer = DRUV_Start();
  if (answer != 0) return Fail("the core did not start", answer);
  started_ = true;
  answer = DRUV_CreateInstance(&instance_, &RenderHost::OnHostMessage, nullptr);
  if (answer != 0 || !instance_) return Fail("the instance could not be made", answer);
  void* memory_context = nullptr;
  answer = DRUV_CreateBitmapView(options_.width, options_.height, BITMAP_VIEW_KIND, nullptr,
                                 &memory_context, &pixels_, &view_);
  if (answer != 0 || !view_ || !pixels_) return Fail("the bitmap view could not be made", answer);
  // The virtual width is the view's: the page shows at 100 %.
  answer = embedding_.attach_screen(view_, options_.width, options_.height, options_.width);
  if (answer != 0) return Fail("the screen could not be attached", answer);
  answer = DRUV_CreateWindow(instance_, &window_, view_);
  if (answer != 0 || !window_) return Fail("the window could not be made", answer);
  DruvRect rect{0, 0, options_.width, options_.height};
  answer = DRUV_SetWindowRect(window_, &rect);
  if (answer != 0) return Fail("the window could not be placed", answer);
  // A window on the screen's view starts without bars; the picture shows
  // the page as the device does, with its bars where it needs them.
  answer = DRUV_EnableScrolling(window_);
  if (answer != 0) return Fail("the window's scroll bars could not be turned on", answer);
  answer = DRUV_ShowWindow(window_);
  if (answer != 0) return Fail("the window could not be shown", answer);
  answer = DRUV_SetLayoutMode(window_, options_.mode);
  if (answer != 0) return Fail("the layout mode was refused", answer);
  DRUV_Wake(instance_);
  const int loaded = OpenAndLoad();
  if (loaded != RENDER_EXIT_WRITTEN) return loaded;
  return PaintAndWrite();
}

int Session::OpenAndLoad() {
  opened_ = Clock::now();
  const int32_t answer = DRUV_OpenUrl(window_, options_.url.c_str());
  if (answer != 0) return Fail("the URL could not be opened", answer);
  RenderHostState seen = Await([](const RenderHostState& s) { return s.loads_finished > 0; },
                               "waiting for the load to end");
  if (seen.last_phase == LOADING_PHASE_FAILED) {
    std::fprintf(stderr, "nimbo-render: loading %s failed\n", options_.url.c_str());
    return RENDER_EXIT_LOAD_FAILED;
  }
  // Inline loads may still run after the top document has ended; only 1
  // means loading (a stopped queue answers -2).
  while (DRUV_IsLoading(window_) == 1) {
    if (Clock::now() >= deadline_) EndWithTimeout("while the page was still loading");
    const int32_t before = seen.messages;
    RenderHost::Get().WaitUntil([before](const RenderHostState& s) { return s.messages > before; },
                                std::min(deadline_, Clock::now() + LOADING_POLL), &seen);
  }
  return RENDER_EXIT_WRITTEN;
}

int Session::PaintAndWrite() {
  const int painted = PaintUntilSettled();
  if (painted != RENDER_EXIT_WRITTEN) return painted;
  // After the paints: the passes a shrink-to-fit box asks for run as the
  // page settles, and the rectangles are those of the page as painted.
  if (!options_.rects_path.empty()) {
    RectsRequest request;
    request.window = window_;
    DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&CollectRectsOnCoreThread),
                              reinterpret_cast<intptr_t>(&request), 0, 0);
    if (!request.found) return Fail("the window shows no laid-out document", 0);
    if (!WriteText(options_.rects_path, request.lines)) {
      return Fail("the rectangles could not be written", 0);
    }
  }
  ScreenImage image;
  // The core paints under the same lock; the copy sees one whole frame.
  const bool locked = embedding_.lock_screen() == 0;
  const bool copied =
      image.CopyFrom(pixels_, options_.width, options_.height, int64_t{options_.width} * 4);
  if (locked) embedding_.unlock_screen();
  if (!locked) return Fail("the screen could not be locked", 1);
  if (!copied) return Fail("the view's pixels could not be copied", 1);
  std::string error;
  if (!WriteScreenPng(image, options_.out_path, &error)) return Fail(error.c_str(), 1);
  // The benchmark's figure, only when asked for.
  if (std::getenv("NIMBO_RENDER_TIMING")) {
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened_);
    std::fprintf(stderr, "nimbo-render: open to image %lld ms\n",
                 static_cast<long long>(spent.count()));
  }
  return RENDER_EXIT_WRITTEN;
}

int Session::Paint() {
  const int32_t paints = RenderHost::Get().State().paints_done;
  const int32_t answer = DRUV_PaintView(view_);
  if (answer != 0) return Fail("the view could not be painted", answer);
  Await([paints](const RenderHostState& s) { return s.paints_done > paints; },
        "waiting for the paint");
  return RENDER_EXIT_WRITTEN;
}

bool Session::PageSettled() {
  if (!embedding_.page_settled) return true;
  SettledRequest request;
  request.page_settled = embedding_.page_settled;
  request.window = window_;
  DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&AskSettledOnCoreThread),
                            reinterpret_cast<intptr_t>(&request), 0, 0);
  return request.settled;
}

// As a front end does: paints, and paints again whenever the screen asks,
// until the pictures the paints showed are decoded and nothing asks since
// the last paint. A picture starts decoding only once a paint shows it, so
// one paint is never enough.
int Session::PaintUntilSettled() {
  const Clock::time_point limit = std::min(deadline_, Clock::now() + SETTLE_LIMIT);
  int32_t settled_repaints = 0;
  int32_t asked = 0;
  bool paint = true;
  for (;;) {
    if (paint) {
      asked = RenderHost::Get().State().paint_requests;
      const int painted = Paint();
      if (painted != RENDER_EXIT_WRITTEN) return painted;
    }
    // Asked on the core thread: a decode that ends before the answer has
    // already asked for its paint.
    const bool settled = PageSettled();
    RenderHostState seen = RenderHost::Get().State();
    const bool asked_again = seen.paint_requests != asked;
    if (settled && !asked_again) return RENDER_EXIT_WRITTEN;
    if (settled && ++settled_repaints > SETTLED_REPAINTS) return RENDER_EXIT_WRITTEN;
    if (Clock::now() >= limit) {
      std::fprintf(stderr, "nimbo-render: pictures still decoding; written as painted\n");
      return RENDER_EXIT_WRITTEN;
    }
    if (!asked_again) {
      RenderHost::Get().WaitUntil(
          [asked](const RenderHostState& s) { return s.paint_requests != asked; },
          std::min(limit, Clock::now() + LOADING_POLL), &seen);
    }
    paint = seen.paint_requests != asked;
  }
}

void Session::End() {
  if (!started_) return;
  if (window_) static_cast<void>(DRUV_DestroyWindow(instance_, window_));
  if (view_) static_cast<void>(DRUV_DestroyView(view_));
  DRUV_Shutdown();
  DRUV_Cleanup();
}

}  // namespace

// For the integrator: what the interface runs on, as the program's own
// entry point installs it. When the program starts through the embedding
// layer's own globals and instance, this follows it.
RenderEmbedding ProgramEmbedding() {
  static DruvDevicePlatform platform;
  static DruvCoreStartup core(&PrepareDevice);
  RenderEmbedding embedding;
  embedding.platform = &platform;
  embedding.implementation = &core;
  embedding.attach_screen = &AttachRenderScreen;
  embedding.lock_screen = &DRUV_LockScreen;
  embedding.unlock_screen = &DRUV_UnlockScreen;
  embedding.page_settled = &IsPageSettled;
  return embedding;
}

int RunRender(const RenderOptions& options, const RenderEmbedding& embedding) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  // Made whole before the watchdog starts, so that a run it ends leaves no
  // folder behind, and outliving the watchdog's last look.
  RenderProfile profile;
  std::string error;
  if (!profile.Create(options, &error)) {
    std::fprintf(stderr, "nimbo-render: %s\n", error.c_str());
    return RENDER_EXIT_LOAD_FAILED;
  }
  g_profile = &profile;
  Watchdog watchdog(deadline);
  if (options.fixed_clock) {
    wince::StandIn::UseFixedClock(FIXED_CLOCK_TICK_MS, FIXED_CLOCK_WALL_MS);
  }
  GdiFontManager::SetSettingsHook(&DejaVuFaces);
  FixedClockImplementation fixed(embedding.implementation);
  RenderEmbedding installed = embedding;
  if (options.fixed_clock) installed.implementation = &fixed;
  DruvInstall(installed.platform, installed.implementation);
  RenderHost::Get().Reset();
  Session session(options, installed, deadline);
  const int code = session.Run();
  session.End();
  DruvInstall(nullptr, nullptr);
  g_profile = nullptr;
  return code;
}
