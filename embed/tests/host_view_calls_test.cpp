// Host views, the shared screen and the window calls that show a page, made
// as a host makes them: a bitmap view, the screen attached to it, a window
// placed in it, painted through the compositor tree into the host's pixels,
// read back under the screen lock. The window's page is a double that
// paints one colour; the window controls are doubles.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/painter_view.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/port_window.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_view.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_instance.h"
#include "embed/druv_instance_setup.h"
#include "embed/druv_interface.h"
#include "embed/druv_system_colour_hook.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_screen_device.h"
#include "embed/screen/druv_screen_module.h"
#include "embed/tests/counting_screen_lock.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"
#include "platforms/winmob/port/views/screen_thumbnail.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

using namespace druv_test;

// Pixels are compared as whole 32-bit words, top byte included: the desktop is expected with a top
// byte of 0 and the page with 0xFF. The tests need only that these three words differ from one
// another.
constexpr uint32_t DESKTOP_WHITE = 0x00FFFFFF;
constexpr uint32_t PAGE_RED = 0xFF112233;
constexpr uint32_t PAGE_BLUE = 0xFF4455AA;
// The message code that RecordHost receives when a paint of the view is done; PaintAndWait counts
// its arrivals.
constexpr int32_t HOST_VIEW_PAINTED = 64;

// The page of a window: one colour over what it is asked to paint.
class OneColourPage : public CompositorView {
 public:
  // Both pointers are borrowed from the PageState of the Session, which therefore has to outlive
  // every page.
  explicit OneColourPage(std::atomic<uint32_t>* colour, std::atomic<int>* paints)
      : colour_(colour), paints_(paints) {
    // Larger than any window the tests place (the largest is 16 x 16), so the page covers its
    // window whole and the window decides where the colour ends.
    rect = PixelRect{0, 0, 1000, 1000};
  }
  // Runs on whichever thread paints, often the core thread, so the count and the colour are
  // atomics. The colour is read at the moment of painting: changing it alters no pixel until some
  // area is invalidated and painted again.
  void Paint(const PixelRect& bounds, PixelBuffer* target) override {
    ++*paints_;
    FillPixelBufferRect(target, bounds, colour_->load());
  }
  // Events are kept as text in the page's own coordinates. A double press of button 1 at the
  // page's point (1, 2) becomes "down 1,2 b1 c2", which the tests compare word for word.
  void OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t clicks) override {
    Record("down " + Point(x, y) + " b" + std::to_string(button) + " c" + std::to_string(clicks));
  }
  void OnPointerUp(int32_t x, int32_t y, int32_t button) override {
    Record("up " + Point(x, y) + " b" + std::to_string(button));
  }
  void OnPointerMove(int32_t x, int32_t y) override { Record("move " + Point(x, y)); }
  void OnPointerLeave() override { Record("leave"); }
  bool OnWheel(int32_t amount, bool direction) override {
    Record("wheel " + std::to_string(amount) + (direction ? " forward" : " back"));
    return true;
  }

  // What reached the page, in order; taken by the test.
  static std::vector<std::string> TakeEvents() {
    // The swap hands over the storage as well as the strings, so the static list holds no heap
    // memory afterwards and the next call answers only what came in between. The list is shared by
    // all pages and outlives each test, so the event tests empty it before they send anything.
    std::lock_guard<std::mutex> guard(events_mutex_);
    std::vector<std::string> taken;
    taken.swap(events_);
    return taken;
  }

 private:
  static std::string Point(int32_t x, int32_t y) {
    return std::to_string(x) + "," + std::to_string(y);
  }
  static void Record(std::string event) {
    std::lock_guard<std::mutex> guard(events_mutex_);
    events_.push_back(std::move(event));
  }

  std::atomic<uint32_t>* colour_;
  std::atomic<int>* paints_;
  // Static because a page is made deep inside PageControl and the tests hold no pointer to it. The
  // mutex is needed as events can be recorded on the core thread while the test thread takes them.
  static inline std::mutex events_mutex_;
  static inline std::vector<std::string> events_;
};

// What the test and the doubles share. The test thread writes it while the core thread may be
// reading, hence atomics throughout. The rendering mode starts at 0, which the layout call reports
// as 6; ShowWindow relies on that.
struct PageState {
  std::atomic<uint32_t> colour{PAGE_RED};
  std::atomic<int> paints{0};
  std::atomic<int32_t> rendering_mode{0};
  std::atomic<int32_t> loading{0};
};

// Most of the control's duties are empty here. What has an effect is the page put into the window,
// and the rendering mode and loading state passed to and from PageState.
class PageControl : public DruvWindowControl {
 public:
  explicit PageControl(PageState* state) : state_(state) {}
  int32_t OpenUrl(const uni_char*, int32_t, int32_t) override { return 1; }
  void PrepareTypedOpen() override {}
  // The page paints in the window's view.
  void SetPortWindow(PortWindow* window) override {
    // A null window, or one without a view, is passed over quietly, so the call can also be made
    // to take a window away. Each call with a real window adds a further page.
    if (!window || !window->GetView()) return;
    // Allocation may be made to fail here. This method has no answer to report it with, so the
    // window is then simply left without a page.
    auto* page = new (std::nothrow) OneColourPage(&state_->colour, &state_->paints);
    if (page) CompositorView::AddChild(window->GetView(), page, nullptr);  // the view owns it
  }
  void FocusDocumentView() override {}
  void SetShowScrollbars(bool) override {}
  void SetScaleOption(int32_t) override {}
  void SetScale(int32_t) override {}
  void ToggleSetting() override { setting_ = !setting_; }
  bool GetSettingValue() override { return setting_; }
  void DropListenersAndClose() override {}
  void SetRenderingMode(int32_t mode) override { state_->rendering_mode = mode; }
  int32_t GetRenderingMode() const override { return state_->rendering_mode; }
  // Any value but 0 counts as loading, so a state of 7 reaches the host as 1.
  bool IsLoading() const override { return state_->loading != 0; }

 private:
  PageState* state_;
  bool setting_ = false;
};

// Real platform windows in the host view's screen.
class PlatformWindows : public DruvWindowControlManager {
 public:
  explicit PlatformWindows(PageState* state) : state_(state) {}
  Status NewWindowControl(void*, int32_t, DruvWindowControl** out) override {
    // If memory runs out the pointer is null, and the next lines pass it on as a null *out with
    // STATUS_NO_MEMORY.
    Own<PageControl> control = MakeOwn<PageControl>(state_);
    *out = control.release();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  void ReleaseWindowControl(DruvWindowControl* control) override {
    // The cast is valid because NewWindowControl makes nothing but PageControl objects. Another
    // kind of control made there would need its own way of being deleted here.
    delete static_cast<PageControl*>(control);  // made here
  }
  Status CreatePortWindow(void* view, PortWindow** out) override {
    *out = nullptr;
    // The handle is looked up among the known host views first. A view without a screen root is
    // refused too, so a host has to attach the screen to its view before it creates a window
    // there.
    DruvHostView* host_view = DruvGlobals::FindHostView(view);
    if (!host_view || !host_view->ScreenRoot()) return STATUS_ERROR;
    // Own holds the window until Init has succeeded; if either step fails, the early return
    // deletes it and *out stays null.
    Own<PortWindow> window;
    RETURN_IF_ERROR(PortWindow::Create(&window));
    RETURN_IF_ERROR(window->Init(1, 79, nullptr, nullptr, host_view->ScreenRoot()));
    *out = window.release();
    return STATUS_OK;
  }
  void DeletePortWindow(PortWindow* window) override { delete window; }  // made here
  bool IsScreenView(void*) override { return false; }
  Status CreateHostViewport(PortWindow*, void** out) override {
    *out = nullptr;
    return STATUS_ERROR;
  }
  void DeleteHostViewport(void*) override {}
  void SetPortWindowListener(PortWindow*, void*) override {}
  int32_t DefaultScale() override { return 100; }

 private:
  PageState* state_;
};

// Answers the start-up questions without touching any folder or file, and installs the screen
// module as the one module of the instance. Core and the instance receive pointers to the two
// members, so this object must live until Session::Stop has shut both down.
class ScreenSetup : public DruvInstanceSetup {
 public:
  explicit ScreenSetup(PageState* state) : windows(state) {}
  Status PrepareFolders(const FolderTable&) override { return STATUS_OK; }
  Status ChooseLanguageFile(UniString* name) override { return name->Set(u"english.lng"); }
  bool FileExists(const uni_char*) override { return false; }
  Status InstallModules() override { return g_core.InstallModule(DruvScreenModule::SLOT, &screen); }
  Status ModulesReady() override { return STATUS_OK; }
  void FoldersGone() override {}
  DruvWindowControlManager* WindowControls() override { return &windows; }

  DruvScreenModule screen;
  PlatformWindows windows;
};

// What reached the host, from the core thread.
struct HostLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int32_t> codes;
  std::vector<PixelRect> painted;

  // Takes the mutex itself, so it must not be called by code that already holds it. WaitFor counts
  // in its own predicate for that reason.
  int Count(int32_t code) {
    std::lock_guard<std::mutex> guard(mutex);
    int n = 0;
    for (int32_t c : codes) n += c == code;
    return n;
  }
  // Waits for a total since the session began, not for so many new messages. If the total is
  // already reached it returns at once; after ten seconds without it the answer is false, so a
  // lost message fails the test rather than hanging it.
  bool WaitFor(int32_t code, int count) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] {
      int n = 0;
      for (int32_t c : codes) n += c == code;
      return n >= count;
    });
  }
};
// The callbacks below are plain functions that find their log only through this pointer. It is set
// before the instance exists and cleared after shutdown, as they use it without a check for null.
HostLog* g_log = nullptr;

// Called on the thread that sends the message. It writes only within the capacity reserved in
// Start, so it never allocates, not even in the middle of an allocation sweep; codes beyond that
// room are dropped, though waiters are still woken.
int32_t RecordHost(void*, void*, int32_t code, DruvHostMessage*) {
  std::lock_guard<std::mutex> guard(g_log->mutex);
  if (g_log->codes.size() < g_log->codes.capacity()) g_log->codes.push_back(code);
  g_log->changed.notify_all();
  return 0;
}

// Keeps to the reserved room in the same way. It wakes nobody: the tests wait for the paint-done
// code, which comes after these rectangles.
void RecordPainted(const PixelRect* rects, int32_t count, void*) {
  std::lock_guard<std::mutex> guard(g_log->mutex);
  for (int32_t i = 0; i < count && g_log->painted.size() < g_log->painted.capacity(); ++i) {
    g_log->painted.push_back(rects[i]);
  }
}

// One host's session: the interface started over the doubles, and the
// host's own steps.
class Session {
 public:
  // The order matters. The pixel routines and the window tree are installed before the bytes are
  // counted, so whatever they keep is not taken for a leak. The lock device and the factories must
  // be in place before DRUV_Start and the first view.
  void Start() {
    DruvAsyncQueue::Get().ResetForTests();
    PortPixelRoutines::Install();
    WindowViewTree::Install(CompositorWindowTree::Get());
    bytes_ = CoreAllocator::BytesInUse();
    // Room up front: the host is told of paints while allocations fail.
    log_.codes.reserve(4096);
    log_.painted.reserve(4096);
    g_log = &log_;
    DruvScreenDevice::Install(&device_);
    DruvSetBitmapSurfaceFactory(&surfaces_);
    DruvSetViewScreenFactory(&screens_);
    platform_ = std::make_unique<FakeDruvPlatform>();
    DruvInstall(platform_.get(), &embedding_);
    ASSERT_EQ(DRUV_Start(), 0);
    // From here on the host callback can be called, so g_log has to be set already. The instance
    // made here is the one the tests pass as instance_.
    ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordHost, nullptr), 0);
    ASSERT_NE(DruvScreen::Get(), nullptr);
  }
  // Answers the bytes still in use beyond those at the start.
  int64_t Stop() {
    // Shutdown comes first, while the log, the factories and the lock device are still installed,
    // since it takes down the windows and views a test left behind and those may still use them.
    EXPECT_EQ(DRUV_Shutdown(), 0);
    {
      std::lock_guard<std::mutex> guard(log_.mutex);
      // Their storage too: the bytes are counted.
      std::vector<int32_t>().swap(log_.codes);
      std::vector<PixelRect>().swap(log_.painted);
    }
    Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    platform_.reset();
    DruvSetViewScreenFactory(nullptr);
    DruvSetBitmapSurfaceFactory(nullptr);
    DruvScreenDevice::Install(nullptr);
    WindowViewTree::Install(nullptr);
    // Each bitmap surface the factory gave out must have come back by now, whether the test
    // destroyed its view or left that to the shutdown.
    EXPECT_EQ(surfaces_.live, 0);
    g_log = nullptr;
    // The counts are unsigned, so they are made signed before the subtraction: with fewer bytes in
    // use than at the start the answer is negative rather than a huge number. TearDown asks for
    // exactly 0.
    return static_cast<int64_t>(CoreAllocator::BytesInUse()) - static_cast<int64_t>(bytes_);
  }

  // Leaves the start-up loop: from here calls run on the core thread.
  void Marshal() {
    // Until the wake, calls run directly on the test's thread and answer with their own result.
    // Afterwards they are queued for the core thread, and a queued call answers 0 before it has
    // run.
    DRUV_Wake(instance_);
    // A synchronous call with a null window: it answers 6 once the core thread has served it,
    // which shows that the thread is taking calls.
    ASSERT_EQ(DRUV_GetLayoutMode(nullptr), 6);
  }

  // A kind 0 bitmap view of 8 x 6 with the screen on it and a window at
  // (1, 1) of 4 x 3, shown.
  void ShowWindow() {
    // An ASSERT in this helper leaves only the helper, not the test that called it. The order is
    // fixed: the screen needs the view, and the window needs a view that already has the screen.
    void* context = nullptr;
    ASSERT_EQ(DRUV_CreateBitmapView(8, 6, 0, &host_context_, &context, &pixels_, &view_), 0);
    ASSERT_EQ(DRUV_AttachScreen(view_, 8, 6, 8), 0);
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    ASSERT_NE(window_, nullptr);
    DruvRect rect{1, 1, 4, 3};
    ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
    ASSERT_EQ(DRUV_ShowWindow(window_), 0);
    // A synchronous call: whatever was queued has run.
    EXPECT_EQ(DRUV_GetLayoutMode(window_), 6);
    // RowLength is in bytes and a row may be longer than its 8 visible pixels. Dividing by 4 gives
    // the 32-bit words from one row to the next, which is what Pixels steps by.
    row_words_ = static_cast<DruvHostView*>(view_)->RowLength() / 4;
  }

  // Paints and waits for the host's paint-done message.
  void PaintAndWait() {
    // A paint with nothing invalid is reported as well, so each call here can expect one more
    // message. A test that paints view_ by itself does not move paints_seen_ on; a later
    // PaintAndWait could then be satisfied by that earlier message and return too soon.
    ASSERT_EQ(DRUV_PaintView(view_), 0);
    ++paints_seen_;
    ASSERT_TRUE(log_.WaitFor(HOST_VIEW_PAINTED, paints_seen_));
  }

  // The host's copy of its pixels, read under the screen lock.
  std::vector<uint32_t> Pixels() {
    // Answers 48 words packed 8 to a row, with any row padding left out, so pixel (x, y) is at y *
    // 8 + x. It is made for the 8 x 6 view with 32-bit pixels of ShowWindow only. Without the lock
    // the core thread could be painting during the copy.
    EXPECT_EQ(DRUV_LockScreen(), 0);
    std::vector<uint32_t> copy;
    const auto* words = static_cast<const uint32_t*>(pixels_);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) copy.push_back(words[y * row_words_ + x]);
    }
    EXPECT_EQ(DRUV_UnlockScreen(), 0);
    return copy;
  }
  // The rectangle {1, 1, 4, 3} is x, y, width and height, so the window covers columns 1 to 4 and
  // rows 1 to 3: (4, 3) is inside, (5, 3) is not.
  static bool InWindow(int x, int y) { return x >= 1 && x < 5 && y >= 1 && y < 4; }

  HostLog log_;
  // Declared ahead of the setups and the embedding that point to it, and so destroyed after them.
  PageState page_;
  CountingScreenLock device_;
  FakeCoreSetup core_setup_;
  ScreenSetup instance_setup_{&page_};
  DruvEmbedding embedding_{&core_setup_, &instance_setup_};
  FakeSurfaceFactory surfaces_;
  DruvPlatformViewScreens<ScreenView> screens_;
  std::unique_ptr<FakeDruvPlatform> platform_;
  void* instance_ = nullptr;
  void* view_ = nullptr;
  void* pixels_ = nullptr;
  void* window_ = nullptr;
  intptr_t row_words_ = 0;
  int paints_seen_ = 0;
  int host_context_ = 0;
  size_t bytes_ = 0;
};

// Every test here is a leak test too: the session is started and stopped around each one, and the
// bytes in use must come back to where they were. A test may leave its view_ and window_ for the
// shutdown to take down.
class HostViewCallsTest : public ::testing::Test, protected Session {
 protected:
  // Runs before the first Start of the suite takes its byte count. An object made on first use and
  // kept would otherwise show up as a leak of whichever test touched it first.
  static void SetUpTestSuite() { MakeFirstUseObjects(); }

  void SetUp() override { Start(); }
  void TearDown() override { EXPECT_EQ(Stop(), 0); }
};

TEST_F(HostViewCallsTest, APaintedWindowFillsTheHostsPixelsAndThenTheHostIsTold) {
  Marshal();
  ShowWindow();
  // The paint callback is given to the view before the paint, so that it hears of that one. It is
  // handed over as a bare pointer, and RecordPainted therefore has to keep the signature the view
  // calls it with.
  EXPECT_EQ(DRUV_SetViewOwner(reinterpret_cast<void*>(&RecordPainted), view_), 0);
  PaintAndWait();
  const std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(pixels[y * 8 + x], InWindow(x, y) ? PAGE_RED : DESKTOP_WHITE) << x << "," << y;
    }
  }
  // The paint callback heard of the whole screen before the message came.
  std::lock_guard<std::mutex> guard(log_.mutex);
  // One paint may be told in several rectangles, so their union is checked and not their number.
  PixelRect covered;
  for (const PixelRect& r : log_.painted) covered.UnionWith(r);
  EXPECT_TRUE(covered.ContainsRect(PixelRect{0, 0, 8, 6}));
}

TEST_F(HostViewCallsTest, AnInvalidatedAreaIsAllThatIsPaintedAgain) {
  Marshal();
  ShowWindow();
  PaintAndWait();
  // The page's colour changes without anyone invalidating the window, so blue may appear only
  // where an area is declared dirty later on.
  page_.colour = PAGE_BLUE;
  // Nothing invalid: a paint changes no pixel.
  PaintAndWait();
  for (uint32_t pixel : Pixels()) EXPECT_NE(pixel, PAGE_BLUE);
  // Given in the view's coordinates: columns 2 and 3 of row 2, wholly inside the window. The rest
  // of the window must stay red although the page would now paint it blue.
  DruvRect dirty{2, 2, 2, 1};
  EXPECT_EQ(DRUV_InvalidateView(&dirty, view_), 0);
  PaintAndWait();
  const std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool dirty_pixel = y == 2 && (x == 2 || x == 3);
      const uint32_t expected = dirty_pixel ? PAGE_BLUE : InWindow(x, y) ? PAGE_RED : DESKTOP_WHITE;
      EXPECT_EQ(pixels[y * 8 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(HostViewCallsTest, TheHostsScreenLockHoldsTheCoresPaintBack) {
  Marshal();
  ShowWindow();
  // The host takes the lock before it asks for the paint, so the core thread cannot have got past
  // it. The entry count is read while the lock is held, which makes the next entry by another
  // thread the one waited for.
  ASSERT_EQ(DRUV_LockScreen(), 0);
  const int entries = device_.OtherEntries();
  const int paints = page_.paints;
  ASSERT_EQ(DRUV_PaintView(view_), 0);
  // The core thread is at the lock: nothing painted, nothing told.
  ASSERT_TRUE(device_.WaitForOtherEntries(entries + 1));
  EXPECT_EQ(page_.paints, paints);
  EXPECT_EQ(log_.Count(HOST_VIEW_PAINTED), 0);
  for (int y = 0; y < 6; ++y) {
    // Column 2 lies in the window in rows 1 to 3, so a paint that had slipped through would show
    // here. The pixels are read directly because this thread already holds the screen lock.
    EXPECT_NE(static_cast<const uint32_t*>(pixels_)[y * row_words_ + 2], PAGE_RED);
  }
  ASSERT_EQ(DRUV_UnlockScreen(), 0);
  ASSERT_TRUE(log_.WaitFor(HOST_VIEW_PAINTED, 1));
  EXPECT_GT(page_.paints, paints);
  EXPECT_EQ(Pixels()[2 * 8 + 2], PAGE_RED);
}

TEST_F(HostViewCallsTest, LayoutModesMapBothWaysAndOthersChangeNothing) {
  Marshal();
  ShowWindow();
  struct Case {
    intptr_t host;
    int32_t core;  // -1: the call changes nothing
  };
  // Host modes 0 to 4 are the core's 1 to 5, and host mode 6 is the core's 0. Modes 5, 7 and -1
  // have no counterpart: the call still answers 0 but leaves the core's mode alone.
  const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 0}, {5, -1}, {7, -1}, {-1, -1}};
  int32_t expected_host = 0;
  for (const Case& c : cases) {
    // Each case starts from core mode 3, which reads as host 2. For host 5 nothing is changed and
    // 2 is read back; for host 6 the core gets 0 and 6 is read back.
    page_.rendering_mode = 3;  // host 2, unless the call changes it
    expected_host = c.core < 0 ? 2 : static_cast<int32_t>(c.host);
    ASSERT_EQ(DRUV_SetLayoutMode(window_, c.host), 0);
    EXPECT_EQ(DRUV_GetLayoutMode(window_), expected_host) << c.host;
    if (c.core >= 0) {
      EXPECT_EQ(page_.rendering_mode, c.core) << c.host;
    }
  }
  // A core mode without a host name reads as 6.
  page_.rendering_mode = 9;
  EXPECT_EQ(DRUV_GetLayoutMode(window_), 6);
  int not_a_window = 0;
  // An unknown handle is answered like a mode without a name, so a host cannot tell the two apart
  // by the 6.
  EXPECT_EQ(DRUV_GetLayoutMode(&not_a_window), 6);
}

TEST_F(HostViewCallsTest, LoadingAndTheSynchronousCoreThreadCall) {
  Marshal();
  ShowWindow();
  EXPECT_EQ(DRUV_IsLoading(window_), 0);
  page_.loading = 7;
  EXPECT_EQ(DRUV_IsLoading(window_), 1);
  int not_a_window = 0;
  EXPECT_EQ(DRUV_IsLoading(&not_a_window), 0);

  // Statics, because only a lambda without captures converts to the plain function pointer the
  // call takes. The thread id is compared with the test's own to show where the function ran.
  static std::atomic<std::thread::id> ran_on;
  static intptr_t words[3];
  auto function = [](intptr_t a, intptr_t b, intptr_t c) {
    ran_on = std::this_thread::get_id();
    words[0] = a;
    words[1] = b;
    words[2] = c;
  };
  void (*pointer)(intptr_t, intptr_t, intptr_t) = function;
  EXPECT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(pointer), 0, 0, 2), 0);
  // Done when the call returns, on the core thread, words in their order.
  EXPECT_NE(ran_on.load(), std::this_thread::get_id());
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[2], 2);
  // With no function there is nothing to run, and the call still answers 0.
  EXPECT_EQ(DRUV_CallOnCoreThreadSync(nullptr, 1, 2, 3), 0);
}

// Each colour call changes the words the port paints with and has every host
// view painted again whole.
TEST_F(HostViewCallsTest, ColourCallsSetTheirWordsAndRepaintEveryView) {
  struct Case {
    const char* name;
    std::function<int32_t(void*)> call;
    std::vector<std::pair<int, uint32_t>> words;
  };
  // The cases run in this order on one session and build on each other. The background case
  // expects word 9 to be 0x100000 as the highlight case left it, and the font case expects word 5
  // from the text case. Most colours lose their lowest byte, 0x11223344 becoming 0x112233, while
  // the text colours are stored with their bytes reversed, as 0x44332211.
  const Case cases[] = {
      {"link",
       [](void* i) { return DRUV_SetLinkColors(i, 0x11223344, 0x55667788, 0x99AABBCC); },
       {{10, 0x112233}, {11, 0x00102030}, {12, 0x556677}}},
      {"text",
       [](void* i) { return DRUV_SetTextColors(i, 0x11223344, 0xAABBCCDD, 0x01020304); },
       {{3, 0x44332211}, {4, 0xDDCCBBAA}, {5, 0x04030201}, {6, 13}}},
      {"highlight",
       [](void* i) {
         return DRUV_SetHighlightColors(i, 0x10000001, 0x20000002, 0x30000003, 0x40000004);
       },
       {{8, 0}, {9, 0x100000}, {10, 0x200000}, {11, 0x300000}, {12, 0x400000}, {13, 0xC0C0C0}}},
      {"focus",
       [](void* i) {
         return DRUV_SetFocusColors(i, 0x50000005, 0x60000006, 0x70000007, 0x80000008);
       },
       {{13, 0x500000}, {14, 0x600000}, {15, 0x700000}, {16, 0x800000}}},
      {"background",
       [](void* i) { return DRUV_SetBackgroundColor(i, 0xC0B0A000, 0x12345678); },
       {{6, 13}, {7, 0xC0B0A000}, {8, 0x123456}, {9, 0x100000}}},
      {"default font",
       [](void* i) { return DRUV_SetDefaultFont(i, 21); },
       {{5, 0x04030201}, {6, 21}}},
  };
  Marshal();
  ShowWindow();
  PaintAndWait();
  for (const Case& c : cases) {
    // The page's colour is switched for each case and nothing here invalidates the view. If the
    // whole window shows the new colour after the paint, the colour call itself must have marked
    // it dirty.
    const uint32_t page = page_.colour == PAGE_RED ? PAGE_BLUE : PAGE_RED;
    page_.colour = page;
    EXPECT_EQ(c.call(instance_), 0) << c.name;
    PaintAndWait();
    const std::vector<uint32_t> pixels = Pixels();
    for (int y = 1; y < 4; ++y) {
      for (int x = 1; x < 5; ++x)
        EXPECT_EQ(pixels[y * 8 + x], page) << c.name << " " << x << "," << y;
    }
    // Read only after PaintAndWait: the colour call was queued, and the finished paint shows that
    // it has run.
    const uint32_t* words = DruvGlobals::Get()->ColourWords();
    for (const auto& [index, value] : c.words)
      EXPECT_EQ(words[index], value) << c.name << " w" << index;
  }
}

class RecordingColourHook final : public DruvSystemColourHook {
 public:
  void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { rgba = {r, g, b, a}; }
  // Stays empty until the hook is called, which is how the test sees that a refused call did not
  // reach it.
  std::vector<uint8_t> rgba;
};

TEST_F(HostViewCallsTest, SystemColourGoesToTheHookAsRedGreenBlueAlpha) {
  EXPECT_EQ(DRUV_SetSystemColor(instance_, 0x44332211), 1);  // no hook
  RecordingColourHook hook;
  SetDruvSystemColourHook(&hook);
  // With a hook in place, a null instance is refused with the same answer, 1, as a missing hook.
  EXPECT_EQ(DRUV_SetSystemColor(nullptr, 0x44332211), 1);
  EXPECT_TRUE(hook.rgba.empty());
  EXPECT_EQ(DRUV_SetSystemColor(instance_, 0x44332211), 0);
  // In memory order the word 0x44332211 is the bytes 11, 22, 33, 44. The first is the alpha and
  // the other three are red, green and blue, so the hook gets 22, 33, 44 and then 11.
  EXPECT_EQ(hook.rgba, (std::vector<uint8_t>{0x22, 0x33, 0x44, 0x11}));
  // The hook is a local of this test and has to be taken out before it goes out of scope.
  SetDruvSystemColourHook(nullptr);
}

// The getters the port reads: a shaded background limited to a byte, the
// scrollbar colour from the text colour's bytes, and a font size that only
// the instance may change.
TEST_F(HostViewCallsTest, ColourGettersShadeAndUnpackTheWords) {
  DruvGlobals* globals = DruvGlobals::Get();
  EXPECT_EQ(globals->ScrollbarColour(), 0xC0C0C0u);
  EXPECT_EQ(globals->ShadedBackground(0), 0xC8CDD0u);
  // Bytes 0, 200, 100, 0 in memory order.
  EXPECT_EQ(DRUV_SetBackgroundColor(instance_, 0x0064C800, 0), 0);
  // Each step of shade is an eighth of the colour. Step 1 makes 200 into 225 (0xE1) and 100 into
  // 112 (0x70), rounded down; step -2 leaves six eighths, 150 (0x96) and 75 (0x4B).
  EXPECT_EQ(globals->ShadedBackground(1), 0x0070E1u);
  EXPECT_EQ(globals->ShadedBackground(-2), 0x004B96u);
  EXPECT_EQ(DRUV_SetBackgroundColor(instance_, 0x0000F000, 0), 0);
  // 240 and an eighth of it would be 270, which is held at 255 and does not carry into the next
  // colour. Step -3 leaves five eighths, 150.
  EXPECT_EQ(globals->ShadedBackground(1), 0x0000FFu);
  EXPECT_EQ(globals->ShadedBackground(-3), 0x000096u);
  EXPECT_EQ(DRUV_SetTextColors(instance_, 0x11223344, 0, 0), 0);
  EXPECT_EQ(globals->ScrollbarColour(), 0x112233u);
  // An index one past the last word answers 0 instead of reading beyond the table.
  EXPECT_EQ(globals->ColourWord(DruvGlobals::COLOUR_WORD_COUNT), 0u);
  int other = 0;
  EXPECT_EQ(DRUV_SetDefaultFont(&other, 5), -2);
  EXPECT_EQ(DRUV_SetDefaultFont(instance_, 13), 0);
  EXPECT_EQ(globals->ColourWord(6), 13u);
}

TEST_F(HostViewCallsTest, AViewWithAWindowStaysUntilTheWindowGoes) {
  ShowWindow();  // direct: the answers of asynchronous calls are seen
  // The answer 1 means the view was kept because a window is still in it; it also remains the
  // default view. The host has to destroy the window first and then ask again.
  EXPECT_EQ(DRUV_DestroyView(view_), 1);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), view_);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  EXPECT_EQ(DRUV_DestroyView(view_), 0);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  // The screen shows no view any more, rather than a freed one.
  void* shown = &shown;
  EXPECT_EQ(DRUV_GetScreenView(&shown), 0);
  EXPECT_EQ(shown, nullptr);
}

TEST_F(HostViewCallsTest, ChildViewsAreKnownByIdAndKeepTheirParent) {
  uint32_t pixels[4 * 4] = {};
  void* view = nullptr;
  ASSERT_EQ(DRUV_CreateView(4, 4, 16, 0, pixels, &view), 0);
  DruvRect rect{1, 1, 2, 2};
  const int32_t child = DRUV_CreateChildView(&rect, 11, 12, view);
  ASSERT_GT(child, 0);
  // Without a parent no child is made, and 0 is the answer, which is never a child's id in this
  // test.
  EXPECT_EQ(DRUV_CreateChildView(&rect, 11, 12, nullptr), 0);
  const DruvChildView* made = static_cast<DruvHostView*>(view)->FindChildView(child);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->WordA(), 11);
  EXPECT_EQ(made->WordB(), 12);
  EXPECT_EQ(DRUV_DestroyView(view), 1);
  int not_a_view = 0;
  // A child is named by its id carried in a pointer-sized argument. Neither the right id with an
  // unknown parent nor an unknown id with the right parent removes anything, as the next refusal
  // to destroy the view shows.
  DRUV_DestroyChildView(reinterpret_cast<void*>(intptr_t{child}), &not_a_view);
  DRUV_DestroyChildView(reinterpret_cast<void*>(intptr_t{child + 1}), view);
  EXPECT_EQ(DRUV_DestroyView(view), 1);
  DRUV_DestroyChildView(reinterpret_cast<void*>(intptr_t{child}), view);
  EXPECT_EQ(DRUV_DestroyView(view), 0);
}

TEST_F(HostViewCallsTest, HostViewsOverTheirOwnPixels) {
  // Rows are 24 bytes, six pixels, for a view four pixels wide. The last two pixels of each row
  // are padding that must stay 0.
  uint32_t pixels[6 * 3] = {};
  void* view = nullptr;
  ASSERT_EQ(DRUV_CreateView(4, 3, 24, 0, pixels, &view), 0);
  EXPECT_EQ(DRUV_SetViewVisible(view, 1), 0);
  // The first byte is not part of the colour; the three after it make up the background word
  // 0x00808080.
  const uint8_t grey[4] = {0x00, 0x80, 0x80, 0x80};
  EXPECT_EQ(DRUV_SetViewColor(view, grey), 0);
  EXPECT_EQ(static_cast<DruvHostView*>(view)->Background(), 0x00808080u);
  EXPECT_EQ(DRUV_PaintView(view), 0);
  EXPECT_EQ(pixels[0], 0x00808080u);
  EXPECT_EQ(pixels[2 * 6 + 3], 0x00808080u);
  EXPECT_EQ(pixels[4], 0u);  // past the view's width, in the row's padding
  // A new buffer: all of it is painted again.
  uint32_t larger[5 * 5] = {};
  EXPECT_EQ(DRUV_ResizeView(5, 5, 20, larger, view), 0);
  EXPECT_EQ(DRUV_PaintView(view), 0);
  // The last pixel of the 5 x 5 buffer, outside the old 4 x 3 view, so it is filled only if the
  // resize made the whole new area dirty.
  EXPECT_EQ(larger[24], 0x00808080u);
  // Hidden: the desktop is not painted.
  EXPECT_EQ(DRUV_SetViewVisible(view, 0), 0);
  EXPECT_FALSE(static_cast<DruvHostView*>(view)->Visible());
  EXPECT_EQ(DRUV_DestroyView(view), 0);
}

TEST_F(HostViewCallsTest, BadSizesAndHandlesAreRefused) {
  uint32_t pixels[16] = {};
  struct Case {
    const char* what;
    // Sizes are pointer wide, as the host passes them, so that values past 32 bits can be tried
    // and are seen to be refused rather than cut down.
    intptr_t width, height, row_length, kind;
    void* pixels;
    int32_t answer;
  };
  // A row must hold its pixels: four of 32 bits need 16 bytes, so 15 is refused, and four of 16
  // bits need 8, so 7 is. A width of 0x40000000 needs 2^32 bytes, which would wrap to 0 and match
  // the row of 0. 0x7FFF rows of 0x10000 bytes stay just below 2^31 and are accepted; that view is
  // never painted, as the array behind it has only 16 words.
  const Case cases[] = {
      {"fits", 4, 4, 16, 0, pixels, 0},
      {"kind 4", 4, 4, 16, 4, pixels, 1},
      {"kind 9", 4, 4, 16, 9, pixels, 1},
      {"row shorter than the width", 4, 4, 15, 0, pixels, -3},
      {"row short for 565", 4, 4, 7, 3, pixels, -3},
      {"negative width", -4, 4, 16, 0, pixels, -3},
      {"negative row", 4, 4, -16, 0, pixels, -3},
      {"width past 32 bits", intptr_t{INT32_MAX} + 1, 1, 16, 0, pixels, -3},
      {"row past 32 bits", 4, 4, intptr_t{INT32_MAX} + 1, 0, pixels, -3},
      {"width whose row wraps", 0x40000000, 1, 0, 0, pixels, -3},
      {"buffer past 2 GB", 0x10000, 0x10000, 0x40000, 0, pixels, -3},
      {"buffer of 2 GB less a row", 0x4000, 0x7FFF, 0x10000, 0, pixels, 0},
      {"no pixels", 4, 4, 16, 0, nullptr, -3},
      {"empty without pixels", 0, 0, 0, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Set to something other than null beforehand, so that the check after a -3 proves the call
    // cleared it.
    void* view = &view;
    EXPECT_EQ(DRUV_CreateView(c.width, c.height, c.row_length, c.kind, c.pixels, &view), c.answer)
        << c.what;
    if (c.answer == 0) {
      EXPECT_EQ(DRUV_DestroyView(view), 0) << c.what;
    } else if (c.answer == -3) {
      EXPECT_EQ(view, nullptr) << c.what;
    }
  }
  EXPECT_EQ(DRUV_CreateView(4, 4, 16, 0, pixels, nullptr), -3);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);

  void* view = nullptr;
  ASSERT_EQ(DRUV_CreateView(4, 4, 16, 0, pixels, &view), 0);
  // Eight pixels need 32 bytes and the row has 16. The refused resize leaves the view as it was,
  // still 4 wide.
  EXPECT_EQ(DRUV_ResizeView(8, 4, 16, pixels, view), -3);
  EXPECT_EQ(static_cast<DruvHostView*>(view)->Width(), 4);
  int not_a_view = 0;
  DruvRect rect{0, 0, 1, 1};
  EXPECT_EQ(DRUV_ResizeView(4, 4, 16, pixels, &not_a_view), -2);
  EXPECT_EQ(DRUV_SetViewOwner(nullptr, &not_a_view), -2);
  EXPECT_EQ(DRUV_SetViewVisible(&not_a_view, 1), -2);
  EXPECT_EQ(DRUV_InvalidateView(&rect, &not_a_view), -2);
  EXPECT_EQ(DRUV_InvalidateView(nullptr, view), -3);
  EXPECT_EQ(DRUV_PaintView(&not_a_view), -2);
  EXPECT_EQ(DRUV_DestroyView(&not_a_view), -2);
  const uint8_t bytes[4] = {};
  // A colour for an unknown view answers -3, where the calls above answer -2.
  EXPECT_EQ(DRUV_SetViewColor(&not_a_view, bytes), -3);

  // The screen refuses a virtual width of 0, sizes past its view and a
  // buffer of its own past what can be addressed.
  EXPECT_EQ(DRUV_SetupScreen(0, 0, 4, 4, 0x7FFF, 0x7FFF, 800, 0, 4, nullptr), 1);
  EXPECT_EQ(DRUV_SetupScreen(0, 0, 4, 4, 0x8000, 4, 800, 0, 4, nullptr), -3);
  EXPECT_EQ(DRUV_SetupScreen(0, 0, 4, 4, 4, 4, 800, 0, 2, nullptr), -3);
  EXPECT_EQ(DRUV_AttachScreen(view, 4, 4, 0), -3);
  EXPECT_EQ(DRUV_AttachScreen(nullptr, 4, 4, 800), -3);
  EXPECT_EQ(DRUV_AttachScreen(&not_a_view, 4, 4, 800), -3);
  EXPECT_EQ(DRUV_AttachScreen(view, 5, 4, 800), 1);
  ASSERT_EQ(DRUV_AttachScreen(view, 4, 4, 800), 0);
  // One row more than the view's four. After the refused sizes the screen must still have its old
  // width; only the later 2 x 2, which fits, changes it.
  EXPECT_EQ(DRUV_SetScreenSize(nullptr, 4, 5), -3);
  EXPECT_EQ(DRUV_SetScreenSize(nullptr, -1, 2), -3);
  EXPECT_EQ(DRUV_SetScreenSize(nullptr, intptr_t{1} << 40, 2), -3);
  EXPECT_EQ(DruvScreen::Get()->Width(), 4);
  EXPECT_EQ(DRUV_SetScreenSize(nullptr, 2, 2), 0);
  EXPECT_EQ(DruvScreen::Get()->Width(), 2);
  EXPECT_EQ(DRUV_SetupScreen(0, 0, 4, 4, 4, 4, 0, 0, 4, view), -3);
  EXPECT_EQ(DRUV_SetupScreen(0, 0, 4, 4, 4, 4, 800, 0, 4, &not_a_view), -3);
  void* shown = nullptr;
  ASSERT_EQ(DRUV_GetScreenView(&shown), 0);
  EXPECT_EQ(shown, view);
  EXPECT_EQ(DRUV_GetScreenView(nullptr), 1);

  // Windows: no handle, a bad rectangle.
  EXPECT_EQ(DRUV_SetWindowRect(&not_a_view, &rect), -2);
  EXPECT_EQ(DRUV_ShowWindow(&not_a_view), -2);
  EXPECT_EQ(DRUV_SetLayoutMode(&not_a_view, 0), -2);
  ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view), 0);
  EXPECT_EQ(DRUV_SetWindowRect(window_, nullptr), -3);
  DruvRect negative{0, 0, -2, 3};
  EXPECT_EQ(DRUV_SetWindowRect(window_, &negative), -3);
  // An empty rectangle is accepted, unlike a negative one, but its position is not kept: the
  // window ends up at x 0 with width 0, not at x 1.
  DruvRect no_width{1, 1, 0, 3};
  EXPECT_EQ(DRUV_SetWindowRect(window_, &no_width), 0);
  PixelRect placed;
  static_cast<DruvWindow*>(window_)->GetRect(&placed);
  EXPECT_EQ(placed.x, 0);
  EXPECT_EQ(placed.width, 0);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  EXPECT_EQ(DRUV_DestroyView(view), 0);
}

TEST_F(HostViewCallsTest, ScreenZoomLimitsAndWidthLimit) {
  EXPECT_EQ(DRUV_SetMaxZoom(150), 0);
  // Zoom is given in percent and kept with 16 bits of fraction, so 150 becomes 1.5 * 0x10000 =
  // 0x18000. A refused value leaves it there, and 0 brings back the default.
  EXPECT_EQ(DruvScreen::Get()->MaxZoom(), 0x18000);
  EXPECT_EQ(DRUV_SetMaxZoom(-5), -3);
  EXPECT_EQ(DRUV_SetMaxZoom(0x8000), -3);
  EXPECT_EQ(DruvScreen::Get()->MaxZoom(), 0x18000);
  EXPECT_EQ(DRUV_SetMaxZoom(0), 0);
  EXPECT_EQ(DruvScreen::Get()->MaxZoom(), DruvScreen::DEFAULT_MAX_ZOOM);
  EXPECT_EQ(DRUV_SetMaxZoom(150), 0);
  EXPECT_EQ(DRUV_ResetScreenZoom(), 0);
  EXPECT_EQ(DruvScreen::Get()->MaxZoom(), DruvScreen::DEFAULT_MAX_ZOOM);
  intptr_t flag = -1;
  EXPECT_EQ(DRUV_GetWidthLimit(&flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(DRUV_SetWidthLimit(0), 0);
  EXPECT_EQ(DRUV_GetWidthLimit(&flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(DRUV_GetWidthLimit(nullptr), 1);
}

TEST_F(HostViewCallsTest, AViewThatCannotBeMadeLeavesNothingHalfMade) {
  uint32_t pixels[16] = {};
  // The body runs again for each allocation that is made to fail, so each run has to clean up
  // after itself whichever way it ends. Both outcomes are checked: a whole view, or -1 with a null
  // handle and no default view.
  const uint64_t failures = SweepAllocationFailures([&] {
    void* view = &view;
    const int32_t answer = DRUV_CreateView(4, 4, 16, 0, pixels, &view);
    if (answer == 0) {
      EXPECT_EQ(DRUV_DestroyView(view), 0);
      return;
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  });
  // Guards the sweep itself: if no allocation had been made to fail, the checks above would have
  // shown nothing.
  EXPECT_GE(failures, 2u);
}

}  // namespace

namespace {

TEST_F(HostViewCallsTest, WindowViewsSeeTheScreenThroughTheEmbeddingLayer) {
  ShowWindow();  // direct: the views ask on this thread
  PortViewHost* host = PortViewHost::Installed();
  ASSERT_NE(host, nullptr);
  // 200 percent is expected below as a maxScale of 0x20000, and the width limit set to 0 as
  // fitToScreen being false: the views read the same settings the host's calls write.
  ASSERT_EQ(DRUV_SetMaxZoom(200), 0);
  ASSERT_EQ(DRUV_SetWidthLimit(0), 0);
  const PortViewScreen& screen = host->GetScreen();
  EXPECT_EQ(screen.display.width, 8);
  EXPECT_EQ(screen.display.height, 6);
  EXPECT_EQ(screen.layoutWidth, 8);
  EXPECT_EQ(screen.bufferWidth, 8);
  EXPECT_EQ(screen.bufferHeight, 6);
  EXPECT_EQ(screen.maxScale, 0x20000);
  EXPECT_EQ(screen.zoomOutScale, DruvScreen::DEFAULT_MIN_ZOOM);
  EXPECT_EQ(screen.minScale, DruvScreen::Get()->OverviewZoom());
  EXPECT_FALSE(screen.fitToScreen);

  PortWindow* placed = static_cast<DruvWindow*>(window_)->GetPortWindow();
  int32_t x = -1;
  int32_t y = -1;
  ASSERT_TRUE(host->GetWindowPosition(placed, &x, &y));
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  // A window that was never placed in the screen. It has no position to give, and scrolling by it
  // is refused with -2, as zooming is for a null window.
  Own<PortWindow> stranger;
  ASSERT_TRUE(PortWindow::Create(&stranger).IsOk());
  EXPECT_FALSE(host->GetWindowPosition(stranger.get(), &x, &y));
  EXPECT_EQ(host->ScrollCore(stranger.get(), 0, 0), -2);
  EXPECT_EQ(host->ZoomCore(nullptr, 100), -2);

  // The views' lock is the host's screen lock.
  host->Lock();
  // Read after this thread has the lock, so the next entry counted is the other thread's attempt.
  // That the device counts it at all shows that both ways lead to one lock.
  const int entries = device_.OtherEntries();
  std::atomic<bool> locked{false};
  std::thread other([&] {
    ASSERT_EQ(DRUV_LockScreen(), 0);
    locked = true;
    ASSERT_EQ(DRUV_UnlockScreen(), 0);
  });
  ASSERT_TRUE(device_.WaitForOtherEntries(entries + 1));  // the other thread waits
  EXPECT_FALSE(locked.load());
  host->Unlock();
  // Joined before the last check, which is what makes it certain that the other thread has had the
  // lock and given it back.
  other.join();
  EXPECT_TRUE(locked.load());
}

}  // namespace

namespace {

// Each step a host takes to show a page, with memory running out at each
// allocation in turn: the step that fails answers -1 and leaves nothing of
// itself; what was made before it comes down whole.
TEST_F(HostViewCallsTest, ShowingAWindowWithoutMemoryLeavesNothingHalfMade) {
  const uint64_t failures = SweepAllocationFailures([&] {
    void* context = nullptr;
    void* pixels = nullptr;
    void* view = nullptr;
    void* window = nullptr;
    const int32_t made = DRUV_CreateBitmapView(8, 6, 0, &host_context_, &context, &pixels, &view);
    if (made != 0) {
      EXPECT_EQ(made, -1);
      EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
      return;
    }
    // Attaching the screen, placing, showing and painting the window must answer 0 in every run,
    // whichever allocation fails. Only creating the view and creating the window may answer -1.
    EXPECT_EQ(DRUV_AttachScreen(view, 8, 6, 8), 0);
    const int32_t opened = DRUV_CreateWindow(instance_, &window, view);
    if (opened == 0) {
      DruvRect rect{1, 1, 4, 3};
      EXPECT_EQ(DRUV_SetWindowRect(window, &rect), 0);
      EXPECT_EQ(DRUV_ShowWindow(window), 0);
      EXPECT_EQ(DRUV_PaintView(view), 0);
      EXPECT_EQ(DRUV_DestroyWindow(instance_, window), 0);
    } else {
      EXPECT_EQ(opened, -1);
      EXPECT_EQ(window, nullptr);
      // A window that could not be opened must not stay in the instance's list, or the view below
      // would refuse to go and a later run would meet the remains.
      EXPECT_EQ(DruvInstance::Get()->Windows()->First(), nullptr);
    }
    EXPECT_EQ(DRUV_DestroyView(view), 0);
    // Checked within each run, so a surface left over is reported for the failure that caused it
    // and not only at the end.
    EXPECT_EQ(surfaces_.live, 0);
  });
  EXPECT_GE(failures, 5u);
}

}  // namespace

namespace {

TEST_F(HostViewCallsTest, AScreenViewOfItsOwnStillHoldingAWindowIsEmptiedBeforeItsPixelsGo) {
  // With no view given, the screen makes one with pixels of its own, which the host can ask for
  // and use like any other.
  ASSERT_EQ(DRUV_SetupScreen(0, 0, 8, 6, 8, 6, 8, 0, 4, nullptr), 0);
  void* own = nullptr;
  ASSERT_EQ(DRUV_GetScreenView(&own), 0);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, own), 0);
  DruvRect rect{0, 0, 8, 6};
  ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  ASSERT_EQ(DRUV_PaintView(own), 0);
  uint32_t pixels[4 * 4] = {};
  void* other = nullptr;
  ASSERT_EQ(DRUV_CreateView(4, 4, 16, 0, pixels, &other), 0);
  // The screen lets go of its own buffer; the view keeps its window.
  ASSERT_EQ(DRUV_AttachScreen(other, 4, 4, 8), 0);
  // The pointer stays valid after the screen has moved on, because the window still in the view
  // keeps it alive. Only its size and pixels are gone.
  auto* kept = static_cast<DruvHostView*>(own);
  EXPECT_EQ(kept->Width(), 0);
  EXPECT_EQ(kept->Pixels(), nullptr);
  // The page changes: nothing paints into the freed pixels.
  static_cast<DruvWindow*>(window_)->GetPortWindow()->InvalidateAll();
  const int paints = page_.paints;
  // The paint is accepted but has no area to cover, so the page must not be asked to paint. The
  // window goes before its view, as always.
  EXPECT_EQ(DRUV_PaintView(own), 0);
  EXPECT_EQ(page_.paints, paints);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  EXPECT_EQ(DRUV_DestroyView(own), 0);
  EXPECT_EQ(DRUV_DestroyView(other), 0);
}

}  // namespace

using Events = std::vector<std::string>;

TEST_F(HostViewCallsTest, PointerEventsReachTheWindowUnderThemAtItsOwnPoints) {
  ShowWindow();
  OneColourPage::TakeEvents();
  // A press moves the pointer there first; the click count goes with it.
  EXPECT_EQ(DRUV_SendPointerEvent(1, 2, 3, 1, 2, view_, nullptr), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), (Events{"move 1,2", "down 1,2 b1 c2"}));
  // The press captured the pointer: the page hears the release outside it.
  EXPECT_EQ(DRUV_SendPointerEvent(2, 7, 5, 1, 1, view_, nullptr), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), (Events{"move 6,4", "up 6,4 b1"}));
  // Released, nothing outside the window reaches it but the leave.
  EXPECT_EQ(DRUV_SendPointerEvent(1, 7, 5, 1, 1, view_, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(2, 7, 5, 1, 1, view_, nullptr), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), Events{});
  EXPECT_EQ(DRUV_SendPointerEvent(0, 4, 2, 0, 0, view_, nullptr), 0);
  // A move to where the pointer is already is no move.
  EXPECT_EQ(DRUV_SendPointerEvent(0, 4, 2, 0, 0, view_, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 0, 0, 0, 0, view_, nullptr), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), (Events{"move 3,1", "leave"}));
}

TEST_F(HostViewCallsTest, RefusedPointerEventsMoveNothingAndClearNoModifiers) {
  ShowWindow();
  OneColourPage::TakeEvents();
  int not_a_view = 0;
  struct Case {
    const char* what;
    intptr_t kind, button;
    void* view;
    int32_t answer;
  };
  const Case cases[] = {
      {"kind 3", 3, 0, view_, -3},
      {"kind -1", -1, 0, view_, -3},
      {"press of button 4", 1, 4, view_, -3},
      {"release of button 4", 2, 4, view_, -3},
      {"no view", 1, 1, nullptr, -2},
      {"not a view", 1, 1, &not_a_view, -2},
  };
  // Set once before all the cases: had any refused event cleared the modifiers, the check after
  // the loop would find 0 and not 0x05.
  DruvGlobals::Get()->SetKeyModifiers(0x05);
  for (const Case& c : cases) {
    EXPECT_EQ(DRUV_SendPointerEvent(c.kind, 3, 2, c.button, 1, c.view, nullptr), c.answer)
        << c.what;
  }
  EXPECT_EQ(OneColourPage::TakeEvents(), Events{});
  EXPECT_EQ(DruvGlobals::Get()->KeyModifiers(), 0x05);
  // A move with button 4 held is a move; every event taken clears them.
  EXPECT_EQ(DRUV_SendPointerEvent(0, 3, 2, 4, 0, view_, nullptr), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), Events{"move 2,1"});
  EXPECT_EQ(DruvGlobals::Get()->KeyModifiers(), 0);
  // Points far outside 32 bits are kept to the screen's far side.
  EXPECT_EQ(DRUV_SendPointerEvent(1, INTPTR_MAX, INTPTR_MIN, 1, 1, view_, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(2, INTPTR_MAX, INTPTR_MIN, 1, 1, view_, nullptr), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), Events{"leave"});
}

TEST_F(HostViewCallsTest, WheelEventsGoWhereThePointerIsWithTheirDirection) {
  ShowWindow();
  OneColourPage::TakeEvents();
  // Kind 3 turns the wheel forward and kind 4 back. The amount is passed on as it is, 120 or 40,
  // with the direction beside it.
  EXPECT_EQ(DRUV_SendWheelEvent(3, 2, 2, 120, view_), 0);
  EXPECT_EQ(DRUV_SendWheelEvent(4, 2, 2, 40, view_), 0);
  // Outside the window no view takes it.
  EXPECT_EQ(DRUV_SendWheelEvent(3, 7, 5, 120, view_), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), (Events{"wheel 120 forward", "wheel 40 back"}));
  EXPECT_EQ(DRUV_SendWheelEvent(2, 2, 2, 120, view_), -3);
  EXPECT_EQ(DRUV_SendWheelEvent(5, 2, 2, 120, view_), -3);
  int not_a_view = 0;
  EXPECT_EQ(DRUV_SendWheelEvent(3, 2, 2, 120, &not_a_view), -2);
  EXPECT_EQ(DRUV_SendWheelEvent(3, 2, 2, 120, nullptr), -2);
  EXPECT_EQ(OneColourPage::TakeEvents(), Events{});
  // Once the view shows a pointer, the wheel goes where it stands.
  EXPECT_EQ(DRUV_ShowPointer(view_), 0);
  // The pointer now stands outside the window, so the next wheel event is lost although its own
  // point (2, 2) is inside. After the move to (3, 3) the reverse holds: a wheel event at (7, 5)
  // reaches the page.
  EXPECT_EQ(DRUV_SendPointerEvent(0, 7, 5, 0, 0, view_, nullptr), 0);
  EXPECT_EQ(DRUV_SendWheelEvent(3, 2, 2, 120, view_), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 3, 3, 0, 0, view_, nullptr), 0);
  EXPECT_EQ(DRUV_SendWheelEvent(4, 7, 5, 10, view_), 0);
  EXPECT_EQ(OneColourPage::TakeEvents(), (Events{"move 2,2", "wheel 10 back"}));
}

TEST_F(HostViewCallsTest, ThePointerImageIsDrawnWithItsHotSpotAtThePointer) {
  ShowWindow();
  PaintAndWait();
  constexpr uint32_t GREEN = 0xFF00FF00;
  // A row is three pixels, 12 bytes, but the image is only two wide; the zeros in the third column
  // are padding and must not be drawn.
  const uint32_t image[2 * 3] = {GREEN, GREEN, 0, GREEN, GREEN, 0};
  // Two pixels wide in rows of three; hot spot on its second column.
  EXPECT_EQ(
      DRUV_SetPointerImage(1, 0, 2, 2, 12, 0, const_cast<uint32_t*>(image), 0, nullptr, view_), 0);
  EXPECT_EQ(DRUV_ShowPointer(view_), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 4, 2, 0, 0, view_, nullptr), 0);
  PaintAndWait();
  std::vector<uint32_t> pixels = Pixels();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The hot spot (1, 0) is laid on the pointer at (4, 2), so the image starts at (3, 2) and
      // covers columns 3 and 4 of rows 2 and 3.
      const bool under = (x == 3 || x == 4) && (y == 2 || y == 3);
      const uint32_t expected = under ? GREEN : InWindow(x, y) ? PAGE_RED : DESKTOP_WHITE;
      EXPECT_EQ(pixels[y * 8 + x], expected) << x << "," << y;
    }
  }
  // Hidden, what lay under it shows again.
  EXPECT_EQ(DRUV_HidePointer(view_), 0);
  PaintAndWait();
  pixels = Pixels();
  EXPECT_EQ(pixels[2 * 8 + 3], PAGE_RED);
  EXPECT_EQ(pixels[3 * 8 + 4], PAGE_RED);
  // Throws away the events of this test. The list is static, so its storage would still be in use
  // when TearDown compares the bytes.
  OneColourPage::TakeEvents();
}

TEST_F(HostViewCallsTest, PointerImagesOutsideTheirOwnSizesAreRefused) {
  ShowWindow();
  uint32_t image[16] = {};
  int not_a_view = 0;
  struct Case {
    const char* what;
    intptr_t hot_x, hot_y, width, height, stride, kind;
    void* pixels;
    void* view;
    int32_t answer;
  };
  // Two 32-bit pixels need a row of 8 bytes, so 7 is refused. The hot spot has to lie within the
  // image: in one two wide, column 2 is already outside. Bad images answer 1, bad views -2.
  const Case cases[] = {
      {"fits", 1, 1, 2, 2, 8, 0, image, view_, 0},
      {"kind 4", 0, 0, 2, 2, 8, 4, image, view_, 1},
      {"row shorter than the width", 0, 0, 2, 2, 7, 0, image, view_, 1},
      {"no width", 0, 0, 0, 2, 8, 0, image, view_, 1},
      {"negative height", 0, 0, 2, -2, 8, 0, image, view_, 1},
      {"hot spot past the right", 2, 0, 2, 2, 8, 0, image, view_, 1},
      {"hot spot above", 0, -1, 2, 2, 8, 0, image, view_, 1},
      {"width past 32 bits", 0, 0, intptr_t{1} << 32, 1, 8, 0, image, view_, 1},
      {"row past any pointer", 0, 0, 2, 2, INTPTR_MAX, 0, image, view_, 1},
      {"no pixels", 0, 0, 2, 2, 8, 0, nullptr, view_, 1},
      {"not a view", 0, 0, 2, 2, 8, 0, image, &not_a_view, -2},
      {"no view", 0, 0, 2, 2, 8, 0, image, nullptr, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DRUV_SetPointerImage(c.hot_x, c.hot_y, c.width, c.height, c.stride, c.kind, c.pixels,
                                   0, nullptr, c.view),
              c.answer)
        << c.what;
  }
  // The sprite keeps the size it was made with.
  EXPECT_EQ(DRUV_SetPointerImage(0, 0, 3, 2, 12, 0, image, 0, nullptr, view_), 1);
  EXPECT_EQ(DRUV_ShowPointer(&not_a_view), -2);
  EXPECT_EQ(DRUV_HidePointer(nullptr), -2);
}

TEST_F(HostViewCallsTest, APointerFileOutsideTheImagesFolderOrMissingSetsNoImage) {
  ShowWindow();
  int not_a_view = 0;
  // A name that leads to another folder, one with a drive, a missing file and an empty name all
  // get the same answer, 1. An unknown view is told apart by -2.
  for (const char* name : {"../secret.png", "sub/p.png", "c:p.png", "missing.png", ""}) {
    EXPECT_EQ(DRUV_SetPointerImageFromFile(0, 0, 2, 2, 8, 0, name, 0, nullptr, view_), 1) << name;
  }
  EXPECT_EQ(DRUV_SetPointerImageFromFile(0, 0, 2, 2, 8, 0, nullptr, 0, nullptr, view_), 1);
  EXPECT_EQ(DRUV_SetPointerImageFromFile(0, 0, 2, 2, 8, 0, "p.png", 0, nullptr, &not_a_view), -2);
  // None of the refused files may have left a pointer behind on the view's screen.
  EXPECT_FALSE(static_cast<DruvHostView*>(view_)->Screen()->HasPointer());
}

namespace {

// A 16-bit view of 16 x 16 pixels with a window over all of it, whose
// thumbnail is the host's 2 x 2 overlay: each thumbnail pixel stands for an
// 8 x 8 block of the window's document.
class ThumbnailTest : public HostViewCallsTest {
 protected:
  void MakeWindow() {
    Marshal();
    void* context = nullptr;
    // Kind 2 gives 16-bit pixels, so PaintAll and Read are used here in place of Pixels, which
    // reads 32-bit words.
    ASSERT_EQ(DRUV_CreateBitmapView(16, 16, 2, &host_context_, &context, &pixels_, &view_), 0);
    ASSERT_EQ(DRUV_AttachScreen(view_, 16, 16, 16), 0);
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    DruvRect rect{0, 0, 16, 16};
    ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
    // The overlay's rows are 4 bytes, two 16-bit pixels. It is attached before the window is
    // shown, and being a queued call it needs the Sync below before thumbnail_ may be looked at.
    ASSERT_EQ(DRUV_SetHostViewport(window_, thumbnail_, 2, 2, 4), 0);
    Sync();
  }
  // A synchronous call: whatever was queued has run.
  void Sync() { EXPECT_EQ(DRUV_GetLayoutMode(window_), 6); }
  void PaintAll() {
    DruvRect all{0, 0, 16, 16};
    ASSERT_EQ(DRUV_InvalidateView(&all, view_), 0);
    PaintAndWait();
  }
  // The screen's first pixel and the four thumbnail pixels, under the lock.
  std::vector<uint16_t> Read() {
    EXPECT_EQ(DRUV_LockScreen(), 0);
    // The pixel at (0, 0) is inside the window while that is shown, and belongs to the desktop
    // once it is hidden or gone.
    std::vector<uint16_t> read{static_cast<const uint16_t*>(pixels_)[0]};
    read.insert(read.end(), thumbnail_, thumbnail_ + 4);
    EXPECT_EQ(DRUV_UnlockScreen(), 0);
    return read;
  }
  static std::vector<uint16_t> All(uint16_t screen, uint16_t thumbnail) {
    return {screen, thumbnail, thumbnail, thumbnail, thumbnail};
  }

  // Neither white nor 0, so that the overlay being made white on attaching can be seen. The host
  // owns these pixels and must keep them as long as the window may paint into them.
  uint16_t thumbnail_[4] = {0x1111, 0x1111, 0x1111, 0x1111};
};

TEST_F(ThumbnailTest, AShownWindowsOverlayKeepsAnEighthOfWhatThePaintsShowed) {
  MakeWindow();
  EXPECT_EQ(Read(), All(Read()[0], 0xFFFF)) << "made white";
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  PaintAll();
  // The page's colour in 16 bits is taken from the screen and not worked out here. It has to
  // differ from white for the thumbnail check to mean anything.
  const uint16_t red = Read()[0];
  ASSERT_NE(red, 0xFFFF);
  EXPECT_EQ(Read(), All(red, red));

  // Hidden, the window's thumbnail is no longer the screen's: the desktop
  // paints over the window's place and the thumbnail keeps the page.
  ASSERT_EQ(DRUV_HideWindow(window_), 0);
  PaintAll();
  const uint16_t white = Read()[0];
  ASSERT_NE(white, red);
  EXPECT_EQ(Read(), All(white, red));

  // Shown again, the same record goes on where it was, not made white.
  page_.colour = PAGE_BLUE;
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  Sync();
  EXPECT_EQ(Read(), All(white, red));
  PaintAll();
  const uint16_t blue = Read()[0];
  ASSERT_NE(blue, red);
  EXPECT_EQ(Read(), All(blue, blue));

  // Taking the overlay away ends the copies.
  ASSERT_EQ(DRUV_SetHostViewport(window_, nullptr, 0, 0, 0), 0);
  page_.colour = PAGE_RED;
  PaintAll();
  // The screen has the new red while the overlay keeps the last blue: its pixels are left as they
  // were and not cleared.
  EXPECT_EQ(Read(), All(red, blue));
}

TEST_F(ThumbnailTest, ANewRecordOrAGoneWindowLeavesTheScreenNoFreedRecord) {
  MakeWindow();
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  // A second record replaces the first at once, also on the screen.
  uint16_t second[4] = {0, 0, 0, 0};
  ASSERT_EQ(DRUV_SetHostViewport(window_, second, 2, 2, 4), 0);
  PaintAll();
  const uint16_t red = Read()[0];
  EXPECT_EQ(std::vector<uint16_t>(second, second + 4), std::vector<uint16_t>(4, red));
  // The first overlay was made white when attached, and no paint came before it was replaced, so
  // white is what it must still hold.
  EXPECT_EQ(Read(), All(red, 0xFFFF)) << "the first record is no longer painted";
  // The window goes with its record shown: the screen paints on without it
  // (a freed record read here is what the sanitizer sees).
  ASSERT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  // The handle is no longer valid, so it is cleared; PaintAll uses only the view.
  window_ = nullptr;
  PaintAll();
  EXPECT_NE(Read()[0], red);
}

}  // namespace
