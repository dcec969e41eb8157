// One run of the program as a front end drives it, over pages nginx serves:
// every call made through the marshalled interface from this (the UI)
// thread while the core runs on its own, and every effect read back through
// the calls or the host messages the front end would see.
#include <gtest/gtest.h>
#include <wince/connmgr.h>
#include <wince/testing/device_fixture.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/druv_core_startup.h"
#include "app/druv_device_core_setup.h"
#include "app/druv_device_instance_setup.h"
#include "app/druv_device_platform.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_string.h"
#include "core/pages/document/page_document.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/resource/url_attributes.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_cached_calls.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_interface.h"
#include "embed/druv_window.h"
#include "embed/lists/cookie_listing.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_viewport_calls.h"
#include "embed/tests/memory_surfaces.h"
#include "testing/nginx_peer.h"

namespace {

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";
constexpr auto LOAD_LIMIT = std::chrono::seconds(60);

std::string SourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// What the front end hears: every code with its window, the addresses of
// code 6, the history counts of code 45, the loads that finished (code 8)
// and the windows code 3 announced.
struct FrontEndHost {
  struct Counts {
    intptr_t back, forward;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int32_t, void*>> codes;
  std::vector<std::string> addresses;
  std::vector<Counts> history_counts;
  std::vector<void*> new_windows;
  std::vector<void*> finished_windows;
  int finished = 0;

  static int32_t Callback(void*, void* window, int32_t code, DruvHostMessage* message) {
    FrontEndHost& host = *current;
    std::lock_guard<std::mutex> hold(host.lock);
    host.codes.emplace_back(code, window);
    if (code == 6 && message && message->words[0])
      host.addresses.emplace_back(reinterpret_cast<const char*>(message->words[0]));
    if (code == 45 && message)
      host.history_counts.push_back({message->words[0], message->words[1]});
    if (code == 3) host.new_windows.push_back(window);
    // A finished load (no URL is handed over in this run).
    if (code == 8) {
      ++host.finished;
      host.finished_windows.push_back(window);
    }
    host.changed.notify_all();
    return 0;
  }
  template <class Test>
  bool WaitFor(Test test, std::chrono::seconds limit = LOAD_LIMIT) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [&] { return test(*this); });
  }
  int Finished() {
    std::lock_guard<std::mutex> hold(lock);
    return finished;
  }
  std::string LastAddress() {
    std::lock_guard<std::mutex> hold(lock);
    return addresses.empty() ? "" : addresses.back();
  }
  bool Heard(int32_t code) {
    std::lock_guard<std::mutex> hold(lock);
    return std::any_of(codes.begin(), codes.end(), [&](const auto& c) { return c.first == code; });
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock);
    codes.clear();
    addresses.clear();
    finished_windows.clear();
    history_counts.clear();
  }
  static FrontEndHost* current;
};
FrontEndHost* FrontEndHost::current = nullptr;

// The address of the window's shown page, read on the core thread.
void ReadAddress(intptr_t window_word, intptr_t out_word, intptr_t) {
  auto* out = reinterpret_cast<std::string*>(out_word);
  BrowserWindow* browser = DruvBrowserWindowOf(reinterpret_cast<DruvWindow*>(window_word));
  auto* page = browser ? dynamic_cast<PageDocument*>(browser->GetCurrentDocument()) : nullptr;
  UniString name;
  if (page && page->GetUrl().CopyUniStringAttribute(URL_USTR_NAME, &name).IsOk())
    out->assign(name.CStr(), name.CStr() + name.Length());
}

// Holds the core thread until released: calls that must not reach it are
// seen to answer while it is held.
struct CoreHold {
  std::mutex lock;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  static void Run(void* data, intptr_t, const char*, const char*) {
    auto* hold = static_cast<CoreHold*>(data);
    std::unique_lock<std::mutex> guard(hold->lock);
    hold->holding = true;
    hold->changed.notify_all();
    hold->changed.wait_for(guard, std::chrono::seconds(30), [&] { return hold->released; });
  }
};

class FrontEndRunTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    InstallFonts();
    WriteHostFile(std::string(PROFILE) + "locale/english.lng",
                  SourceFile(NIMBO_SOURCE_DIR "/data/english.lng"));
    WriteHostFile(std::string(PROFILE) + "input.ini",
                  SourceFile(NIMBO_SOURCE_DIR "/data/input.ini"));
    DruvAsyncQueue::Get().ResetForTests();
    DruvClearCachesForTests();
    DruvSetBitmapSurfaceFactory(&surfaces_);
    // The program's own start, with the host's keys going to its input.
    DruvInstall(&platform_, &startup_);
    FrontEndHost::current = &host_;
  }
  void TearDown() override {
    DRUV_Shutdown();
    DRUV_Cleanup();
    if (Core::Exists()) Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    DruvSetBitmapSurfaceFactory(nullptr);
    DruvClearCachesForTests();
    FrontEndHost::current = nullptr;
    wince::DeviceFixture::TearDown();
  }

  // Runs the step that opens the address and waits until the front end
  // was told the address (code 6) and the window shows its page.
  void Load(const std::function<void()>& step, const std::string& address, bool loads = true) {
    host_.Forget();
    step();
    ASSERT_TRUE(host_.WaitFor([&](FrontEndHost& h) {
      return std::find(h.addresses.begin(), h.addresses.end(), address) != h.addresses.end();
    })) << "the front end was never told of "
        << address;
    const auto limit = std::chrono::steady_clock::now() + LOAD_LIMIT;
    while (ShownAddress() != address && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ShownAddress(), address);
    // The history counts come after a load.
    if (!loads) return;
    ASSERT_TRUE(host_.WaitFor([](FrontEndHost& h) { return !h.history_counts.empty(); }))
        << "no history counts after " << address;
  }
  std::string ShownAddress() {
    std::string address;
    EXPECT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ReadAddress),
                                        reinterpret_cast<intptr_t>(window_),
                                        reinterpret_cast<intptr_t>(&address), 0),
              0);
    return address;
  }
  std::pair<intptr_t, intptr_t> HistoryCounts() {
    intptr_t back = -1;
    intptr_t forward = -1;
    EXPECT_EQ(DRUV_GetHistoryCounts(window_, &back, &forward), 0);
    return {back, forward};
  }
  std::u16string Selected() {
    uni_char* text = nullptr;
    if (DRUV_GetSelectionText(window_, &text) != 0 || !text) return u"";
    std::u16string copy(text);
    CoreFree(text);
    return copy;
  }
  intptr_t ScrollY() {
    intptr_t x = -1;
    intptr_t y = -1;
    EXPECT_EQ(DRUV_GetScrollPosition(window_, &x, &y), 0);
    return y;
  }
  void Key(intptr_t host_key) {
    EXPECT_EQ(DRUV_SendKeyEvent(0, host_key, 0), 0);
    EXPECT_EQ(DRUV_SendKeyEvent(1, host_key, 0), 0);
  }

  DruvDevicePlatform platform_;
  DruvCoreStartup startup_;
  druv_test::MemorySurfaces surfaces_;
  FrontEndHost host_;
  void* instance_ = nullptr;
  void* view_ = nullptr;
  void* window_ = nullptr;
};

// The search requests' completions, counted on the core thread.
std::atomic<int> g_searches_done{0};
void SearchDone(DruvSearchRequest*, void* data) {
  if (data == &g_searches_done) ++g_searches_done;
}

TEST_F(FrontEndRunTest, APageSessionAsTheFrontEndDrivesIt) {
  constexpr intptr_t HOST_TAB = 0xE035, HOST_ENTER = 0xE037;
  // Two pixels, red then blue.
  static const char gif[] =
      "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
      ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;";
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["one.html"] =
      "<html><head><title>First page</title><link rel=icon href=/icon.gif></head>"
      "<body style=\"margin:0\">"
      "<a href=\"two.html\" style=\"display:block;height:100px;font-size:40px\">second</a>"
      "</body></html>";
  // Two matches apart, told by their case.
  options.files["two.html"] =
      "<html><head><title>Second page</title></head><body style=\"margin:0;font-size:20px\">"
      "<p><a href=\"three.html\" tabindex=0>third</a></p><p>alpha Needle</p>"
      "<div style=\"height:3000px\"></div><p>omega needle</p></body></html>";
  options.files["three.html"] =
      "<html><head><title>Third page</title></head><body>end</body></html>";
  // A page that comes slowly enough to be stopped.
  options.files["slow.html"] = "<html><body>" + std::string(400000, 'x') + "</body></html>";
  options.files["icon.gif"] = std::string(gif, sizeof(gif) - 1);
  options.server_directives =
      "add_header Set-Cookie \"visit=yes; Path=/\";"
      "location ~ \\.gif$ { types { } default_type image/gif; }"
      "location = /slow.html { limit_rate 2k; }";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
  const wince::GUID internet = {
      0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
  wince::ConnectionPlanner::SetDestinations({{internet, u"The Internet"}});

  // Started, an instance and a window shown on a 240 x 320 screen.
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &FrontEndHost::Callback, nullptr), 0);
  void* context = nullptr;
  void* pixels = nullptr;
  ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
  ASSERT_EQ(DRUV_AttachScreen(view_, 240, 320, 240), 0);
  DRUV_SetMaxZoom(200);
  ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
  DruvRect rect{0, 0, 240, 320};
  ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  static_cast<void>(DRUV_Wake(instance_));

  // Two pages: the address bar follows each, the history counts come after
  // each load.
  ASSERT_NO_FATAL_FAILURE(
      Load([&] { ASSERT_EQ(DRUV_OpenUrl(window_, (base + "one.html").c_str()), 0); },
           base + "one.html"));
  const char* title = nullptr;
  ASSERT_EQ(DRUV_GetWindowTitle(window_, &title), 0);
  EXPECT_STREQ(title, "First page");
  EXPECT_EQ(host_.LastAddress(), base + "one.html");

  // The page's icon, once it came.
  void* icon = nullptr;
  intptr_t icon_width = 0;
  intptr_t icon_height = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (DRUV_GetWindowIcon(window_, &icon, &icon_width, &icon_height) != 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(icon, nullptr) << "no icon";
  EXPECT_EQ(icon_width, 2);
  EXPECT_EQ(icon_height, 1);
  EXPECT_EQ(static_cast<const uint32_t*>(icon)[0] & 0xF8F8F8, 0xF80000u);
  const char* icon_url = nullptr;
  ASSERT_EQ(DRUV_GetWindowIconUrl(window_, &icon_url), 0);
  EXPECT_EQ(std::string(icon_url), base + "icon.gif");
  EXPECT_TRUE(host_.Heard(14));

  // nginx's cookie is in the list.
  const DruvCookieRecord* cookies = nullptr;
  int32_t cookie_count = -1;
  ASSERT_EQ(DRUV_GetCookieList(instance_, &cookies, &cookie_count), 0);
  ASSERT_EQ(cookie_count, 1);
  EXPECT_STREQ(cookies[0].name, "visit");
  EXPECT_STREQ(cookies[0].value, "yes");
  EXPECT_STREQ(cookies[0].domain, "127.0.0.1");
  ASSERT_EQ(DRUV_FreeCookieList(instance_), 0);

  // A tap on the link follows it: the address bar hears the new address,
  // then the history counts.
  ASSERT_EQ(DRUV_ScrollTo(window_, 0, 0), 0);
  host_.Forget();
  ASSERT_NO_FATAL_FAILURE(Load(
      [&] {
        ASSERT_EQ(DRUV_SendPointerEvent(1, 30, 40, 1, 1, view_, nullptr), 0);
        ASSERT_EQ(DRUV_SendPointerEvent(2, 30, 40, 1, 1, view_, nullptr), 0);
      },
      base + "two.html"));
  ASSERT_TRUE(host_.WaitFor([](FrontEndHost& h) { return !h.history_counts.empty(); }));
  EXPECT_EQ(host_.LastAddress(), base + "two.html");
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{1, 0}));
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    EXPECT_EQ(host_.history_counts.back().back, 1);
    EXPECT_EQ(host_.history_counts.back().forward, 0);
  }

  // Find: the first match, then the one far below, which scrolls to it;
  // past the last one nothing without wrap.
  EXPECT_EQ(DRUV_FindText(window_, "needle", 1, 0, 0, 0), 0);
  EXPECT_EQ(Selected(), u"Needle");
  EXPECT_EQ(ScrollY(), 0);
  EXPECT_EQ(DRUV_FindText(window_, "needle", 1, 0, 0, 0), 0);
  EXPECT_EQ(Selected(), u"needle");
  // Past the last match nothing is found: the page stays where it is.
  const intptr_t at_last = ScrollY();
  EXPECT_GT(at_last, 3000 - 320);
  EXPECT_EQ(DRUV_FindText(window_, "needle", 1, 0, 0, 0), 0);  // queued: no answer seen
  EXPECT_EQ(ScrollY(), at_last);
  // The request search, forwards with wrap: a new search starts at the
  // selection the last find left, on the last match; the next goes round
  // to the first, the one after to the last again. The front end hears
  // each end.
  ASSERT_EQ(DRUV_ScrollTo(window_, 0, 0), 0);
  DruvSearchRequest request;
  request.option_a = 1;
  request.wrap = 1;
  request.completion = reinterpret_cast<void*>(&SearchDone);
  request.user_data = &g_searches_done;
  g_searches_done = 0;
  for (const char16_t* expected : {u"needle", u"Needle", u"needle"}) {
    const int before_search = g_searches_done;
    ASSERT_EQ(DRUV_SearchPage(window_, u"needle", &request), 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_searches_done == before_search && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(g_searches_done, before_search + 1);
    EXPECT_EQ(Selected(), expected) << before_search;
  }

  // Select all and the selection's text.
  ASSERT_EQ(DRUV_SelectAll(window_), 0);
  const std::u16string all = Selected();
  EXPECT_NE(all.find(u"alpha Needle"), std::u16string::npos) << Narrow(all);
  EXPECT_NE(all.find(u"omega needle"), std::u16string::npos) << Narrow(all);

  // Zoom: the page's own, then the viewport's, onto the page's top left
  // quarter and a step back out, and a pan down the page.
  ASSERT_EQ(DRUV_ScrollTo(window_, 0, 0), 0);
  ASSERT_EQ(DRUV_SetZoom(window_, 150), 0);
  intptr_t zoom = 0;
  ASSERT_EQ(DRUV_GetZoom(window_, &zoom), 0);
  EXPECT_EQ(zoom, 150);
  ASSERT_EQ(DRUV_SetZoom(window_, 100), 0);
  ASSERT_EQ(DRUV_EnsureHostViewport(window_), 0);
  intptr_t width = 0;
  intptr_t height = 0;
  ASSERT_EQ(DRUV_GetDocumentSize(window_, &width, &height), 0);
  EXPECT_GT(height, 3000);
  intptr_t changed = 0;
  ASSERT_EQ(DRUV_SetDocumentGeometry(window_, 0, 0, 100, width, height, &changed, 0), 0);
  const DruvRect quarter{0, 0, 120, 160};
  ASSERT_EQ(DRUV_SetViewportRects(window_, &quarter, &quarter), 0);
  ASSERT_EQ(DRUV_ZoomViewport(window_, 0, 60, 80, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  intptr_t percent = 0;
  ASSERT_EQ(DRUV_GetViewportZoom(window_, &percent), 0);
  EXPECT_EQ(percent, 200);
  ASSERT_EQ(DRUV_SetDocumentGeometry(window_, 0, 0, percent, width, height, &changed, 0), 0);
  ASSERT_EQ(DRUV_ZoomViewport(window_, 4, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  ASSERT_EQ(DRUV_GetViewportZoom(window_, &percent), 0);
  EXPECT_NEAR(percent, 180, 2);
  ASSERT_EQ(DRUV_SetDocumentGeometry(window_, 0, 0, percent, width, height, &changed, 0), 0);
  DruvRect before{};
  ASSERT_EQ(DRUV_GetViewportRect(window_, &before), 0);
  intptr_t moved = 0;
  ASSERT_EQ(DRUV_PanViewport(window_, 0, -200, &moved), 0);
  ASSERT_EQ(DRUV_EndPan(window_), 0);
  DruvRect after{};
  ASSERT_EQ(DRUV_GetViewportRect(window_, &after), 0);
  EXPECT_GT(after.y, before.y) << "the pan moved nothing " << moved << " " << before.x << ","
                               << before.y << " " << before.width << "x" << before.height;
  EXPECT_EQ(after.height, before.height);
  EXPECT_LE(after.y + after.height, height);
  DruvRect visible{};
  DruvRect in_window{};
  ASSERT_EQ(DRUV_GetVisibleRect(window_, &visible, &in_window), 0);
  EXPECT_GT(visible.width, 0);
  EXPECT_GT(visible.height, 0);

  // Keys follow the next one: Tab to the link, Enter.
  ASSERT_EQ(DRUV_FocusDocumentView(window_), 0);
  host_.Forget();
  ASSERT_NO_FATAL_FAILURE(Load(
      [&] {
        Key(HOST_TAB);
        Key(HOST_ENTER);
      },
      base + "three.html"));
  EXPECT_EQ(host_.LastAddress(), base + "three.html");
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{2, 0}));

  // Back twice and forward once, with the counts and entries at each step.
  ASSERT_NO_FATAL_FAILURE(
      Load([&] { ASSERT_EQ(DRUV_GoBack(window_), 0); }, base + "two.html", false));
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{1, 1}));
  ASSERT_NO_FATAL_FAILURE(
      Load([&] { ASSERT_EQ(DRUV_GoBack(window_), 0); }, base + "one.html", false));
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{0, 2}));
  // Nothing before the first page: the window stays.
  ASSERT_EQ(DRUV_GoBack(window_), 0);  // queued: its 1 is not seen here
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{0, 2}));
  EXPECT_EQ(ShownAddress(), base + "one.html");
  ASSERT_NO_FATAL_FAILURE(
      Load([&] { ASSERT_EQ(DRUV_GoForward(window_), 0); }, base + "two.html", false));
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{1, 1}));
  EXPECT_EQ(host_.LastAddress(), base + "two.html");
  const char* entry_url = nullptr;
  const char* entry_title = nullptr;
  ASSERT_EQ(DRUV_GetHistoryEntry(window_, -1, &entry_url, &entry_title), 0);
  EXPECT_STREQ(entry_url, (base + "one.html").c_str());
  EXPECT_STREQ(entry_title, "First page");
  ASSERT_EQ(DRUV_GetHistoryEntry(window_, 1, &entry_url, &entry_title), 0);
  EXPECT_STREQ(entry_url, (base + "three.html").c_str());

  // Reload asks nginx again.
  const auto requests_of = [&](const std::string& path) {
    const auto all_requests = nginx.Requests();
    return std::count_if(all_requests.begin(), all_requests.end(), [&](const auto& r) {
      return r.request_line.find("GET /" + path + " ") == 0;
    });
  };
  const auto two_before = requests_of("two.html");
  ASSERT_NO_FATAL_FAILURE(Load([&] { ASSERT_EQ(DRUV_Reload(window_), 0); }, base + "two.html"));
  const auto reload_limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (requests_of("two.html") == two_before && std::chrono::steady_clock::now() < reload_limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(requests_of("two.html"), two_before + 1);
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{1, 1})) << "a reload is no new entry";

  // The primary window is type 16; a copy of the page opens in a new
  // window the front end is told of, which cannot be primary too.
  EXPECT_NE(DRUV_GetWindowType(window_), 16);
  ASSERT_EQ(DRUV_SetPrimaryWindow(window_), 0);
  EXPECT_EQ(DRUV_GetWindowType(window_), 16);
  host_.Forget();
  ASSERT_EQ(DRUV_OpenGeneratedPage(window_), 0);
  void* copy = nullptr;
  ASSERT_TRUE(host_.WaitFor([&](FrontEndHost& h) {
    if (h.new_windows.size() != 1) return false;
    copy = h.new_windows[0];
    return std::find(h.finished_windows.begin(), h.finished_windows.end(), copy) !=
           h.finished_windows.end();
  })) << "the copy never loaded in its own window";
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, window_);
  EXPECT_EQ(DRUV_SetPrimaryWindow(copy), 1);
  EXPECT_NE(DRUV_GetWindowType(copy), 16);
  EXPECT_EQ(DRUV_GetWindowType(window_), 16);

  // A slow page is stopped: the window stops loading.
  host_.Forget();
  ASSERT_EQ(DRUV_OpenUrl(window_, (base + "slow.html").c_str()), 0);
  ASSERT_TRUE(host_.WaitFor([](FrontEndHost& h) {
    return std::any_of(h.codes.begin(), h.codes.end(), [](const auto& c) { return c.first == 7; });
  })) << "the slow page never started";
  EXPECT_EQ(DRUV_IsLoading(window_), 1);
  ASSERT_EQ(DRUV_StopLoading(window_), 0);
  const auto stop_limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (DRUV_IsLoading(window_) != 0 && std::chrono::steady_clock::now() < stop_limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(DRUV_IsLoading(window_), 0) << "still loading after the stop";

  // Clearing the history tells the front end the counts are none.
  host_.Forget();
  ASSERT_EQ(DRUV_ClearHistory(window_), 0);
  ASSERT_TRUE(host_.WaitFor([](FrontEndHost& h) { return !h.history_counts.empty(); }));
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    EXPECT_EQ(host_.history_counts.back().back, 0);
    EXPECT_EQ(host_.history_counts.back().forward, 0);
  }
  EXPECT_EQ(HistoryCounts(), (std::pair<intptr_t, intptr_t>{0, 0}));

  // A forced encoding reads back; one past the table is automatic again.
  ASSERT_EQ(DRUV_SetEncoding(window_, 22), 0);
  intptr_t encoding = -1;
  ASSERT_EQ(DRUV_GetEncoding(window_, &encoding), 0);
  EXPECT_EQ(encoding, 22);
  ASSERT_EQ(DRUV_SetEncoding(window_, 45), 0);  // queued: its 1 is not seen here
  ASSERT_EQ(DRUV_GetEncoding(window_, &encoding), 0);
  EXPECT_EQ(encoding, 0);

  // Clearing the cache drops the loaded data of the page no longer shown:
  // it saves before, and has nothing to save after.
  const std::u16string first_url = std::u16string(base.begin(), base.end()) + u"one.html";
  ASSERT_EQ(DRUV_SaveUrlData(first_url.c_str(), u"\\kept.htm"), 0);
  EXPECT_EQ(ReadHostFile("kept.htm"), options.files["one.html"]);
  ASSERT_EQ(DRUV_ClearCache(instance_), 0);
  EXPECT_EQ(DRUV_SaveUrlData(first_url.c_str(), u"\\gone.htm"), 1);
  EXPECT_FALSE(HostFileExists("gone.htm"));

  // A UI string and a skin colour come from the core the first time and
  // from this thread's caches after: they answer while the core is held.
  uni_char text[64] = {};
  ASSERT_EQ(DRUV_GetUiString(21002, 64, text), 0);
  const std::u16string first_text(text);
  EXPECT_EQ(first_text, u"The type of this file could not be determined.");
  uint32_t colour = 0;
  ASSERT_EQ(DRUV_GetSkinColor(u"Generic", u"Selected Text bgcolor", &colour), 1);
  EXPECT_EQ(colour, 0x00C86E3Cu);
  CoreHold hold;
  ASSERT_EQ(
      DRUV_CallOnCoreThread(reinterpret_cast<void*>(&CoreHold::Run), &hold, 0, nullptr, nullptr),
      0);
  {
    std::unique_lock<std::mutex> guard(hold.lock);
    ASSERT_TRUE(
        hold.changed.wait_for(guard, std::chrono::seconds(10), [&] { return hold.holding; }));
  }
  std::fill(std::begin(text), std::end(text), u'#');
  EXPECT_EQ(DRUV_GetUiString(21002, 9, text), 0);
  EXPECT_EQ(std::u16string(text), first_text.substr(0, 8));
  colour = 0;
  EXPECT_EQ(DRUV_GetSkinColor(u"Generic", u"Selected Text bgcolor", &colour), 1);
  EXPECT_EQ(colour, 0x00C86E3Cu);
  {
    std::lock_guard<std::mutex> guard(hold.lock);
    EXPECT_TRUE(hold.holding);
    hold.released = true;
    hold.changed.notify_all();
  }

  // The stand-in's connections.
  intptr_t count = -1;
  ASSERT_EQ(DRUV_ListConnections(nullptr, 0, &count), 0);
  ASSERT_EQ(count, 1);
  uni_char* names[1] = {};
  ASSERT_EQ(DRUV_ListConnections(names, 1, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::u16string(names[0]), u"The Internet");
  CoreFree(names[0]);

  EXPECT_EQ(DRUV_DestroyWindow(instance_, copy), 0);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  wince::ConnectionPlanner::Reset();
  nginx.Stop();
}

}  // namespace

namespace {

// Stopping a load before its page showed leaves the window on the page it
// had; a copy of that page then either opens in a new window that loads
// it, or is refused without a window: the front end is never offered a
// window that stays empty.
TEST_F(FrontEndRunTest, ACopyAfterAStoppedLoadOpensOnlyAWindowThatShowsIt) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["page.html"] = "<html><body>the page</body></html>";
  options.files["slow.html"] = "<html><body>" + std::string(100000, 'x') + "</body></html>";
  options.server_directives = "location = /slow.html { limit_rate 1; }";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &FrontEndHost::Callback, nullptr), 0);
  void* context = nullptr;
  void* pixels = nullptr;
  ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
  ASSERT_EQ(DRUV_AttachScreen(view_, 240, 320, 240), 0);
  ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
  DruvRect rect{0, 0, 240, 320};
  ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  static_cast<void>(DRUV_Wake(instance_));
  ASSERT_NO_FATAL_FAILURE(
      Load([&] { ASSERT_EQ(DRUV_OpenUrl(window_, (base + "page.html").c_str()), 0); },
           base + "page.html"));
  host_.Forget();
  ASSERT_EQ(DRUV_OpenUrl(window_, (base + "slow.html").c_str()), 0);
  ASSERT_TRUE(host_.WaitFor([](FrontEndHost& h) {
    return std::any_of(h.codes.begin(), h.codes.end(), [](const auto& c) { return c.first == 7; });
  })) << "the slow page never started";
  ASSERT_EQ(DRUV_StopLoading(window_), 0);
  const auto stop_limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (DRUV_IsLoading(window_) != 0 && std::chrono::steady_clock::now() < stop_limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(DRUV_IsLoading(window_), 0);

  host_.Forget();
  ASSERT_EQ(DRUV_OpenGeneratedPage(window_), 0);
  // A synchronous call runs after the queued copy.
  intptr_t back = -1;
  intptr_t forward = -1;
  ASSERT_EQ(DRUV_GetHistoryCounts(window_, &back, &forward), 0);
  void* copy = nullptr;
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    if (!host_.new_windows.empty()) copy = host_.new_windows[0];
  }
  if (copy) {
    EXPECT_TRUE(host_.WaitFor([&](FrontEndHost& h) {
      return std::find(h.finished_windows.begin(), h.finished_windows.end(), copy) !=
             h.finished_windows.end();
    })) << "the front end was given a window that never loaded";
    EXPECT_EQ(DRUV_DestroyWindow(instance_, copy), 0);
  } else {
    EXPECT_FALSE(host_.Heard(4)) << "a window was asked for and never made";
  }
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  nginx.Stop();
}

}  // namespace
