// The program started as a host starts it: the embedding layer over the
// device's setup, the real modules, a window opening a page.
#include <gtest/gtest.h>
#include <wince/connmgr.h>
#include <wince/gdi.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/core_composition.h"
#include "app/druv_core_startup.h"
#include "app/druv_device_core_setup.h"
#include "app/druv_device_instance_setup.h"
#include "app/druv_device_platform.h"
#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/port_ui_defaults.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/script_engine_globals.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_cached_calls.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_instance.h"
#include "embed/druv_interface.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/lists/druv_hotlists.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/tests/memory_surfaces.h"
#include "embed/tests/tree_hotlist.h"
#include "embed/window_control/embedded_window_control.h"
#include "embed/window_control/window_control_manager.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/port_time.h"
#include "testing/nginx_peer.h"
#include "testing/test_peer.h"

namespace {

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";

std::string SourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

using druv_test::MemorySurfaces;

// Records every code the host is sent and wakes a waiter; answers 0.
struct RecordingHost {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int32_t> codes;
  std::vector<void*> windows;
  std::vector<intptr_t> finished_phases;
  intptr_t finished_bytes = 0;
  std::vector<intptr_t> contexts;
  // Titles (code 12) and security levels (code 16) the window sent.
  std::vector<std::string> titles;
  std::vector<intptr_t> security_levels;
  std::vector<intptr_t> menu_flags;
  std::vector<std::string> menu_links;
  std::vector<std::string> downloads;
  // The status line of the loading records (codes 9 and 11).
  std::vector<std::string> progress_texts;
  bool keeps_clipboard = false;
  std::string clipboard;
  // The host's answer by code; 0 for the others.
  std::map<int32_t, int32_t> answers;

  static int32_t Callback(void*, void* window, int32_t code, DruvHostMessage* message) {
    RecordingHost& host = *current;
    std::lock_guard<std::mutex> hold(host.lock);
    host.codes.push_back(code);
    host.windows.push_back(window);
    if (code == 5 && message) host.contexts.push_back(message->words[0]);
    if (code == 12 && message && message->words[0])
      host.titles.emplace_back(reinterpret_cast<const char*>(message->words[0]));
    if (code == 16 && message) host.security_levels.push_back(message->words[0]);
    // A context menu's flags and link, a download's address, type and
    // handler word.
    if (code == 25 && message) {
      host.menu_flags.push_back(message->words[2]);
      host.menu_links.emplace_back(
          message->words[3] ? reinterpret_cast<const char*>(message->words[3]) : "");
    }
    if ((code == 9 || code == 11) && message && message->words[4])
      host.progress_texts.emplace_back(reinterpret_cast<const char*>(message->words[4]));
    if (code == 22 && message && message->words[0]) {
      host.downloads.push_back(std::string(reinterpret_cast<const char*>(message->words[0])) + " " +
                               reinterpret_cast<const char*>(message->words[2]) + " " +
                               std::to_string(message->words[4]));
    }
    // The clipboard's new text, in UTF-8, for a test that sends real text.
    if (host.keeps_clipboard && code == 42 && message && message->words[0])
      host.clipboard = reinterpret_cast<const char*>(message->words[0]);
    if (code == 8 && message && message->words[7] != 3) {
      host.finished_phases.push_back(message->words[7]);
      host.finished_bytes = message->words[3];
    }
    host.changed.notify_all();
    const auto answer = host.answers.find(code);
    return answer == host.answers.end() ? 0 : answer->second;
  }
  bool WaitForFinish(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, limit, [this] { return !finished_phases.empty(); });
  }
  std::vector<int32_t> Codes() {
    std::lock_guard<std::mutex> hold(lock);
    return codes;
  }
  static RecordingHost* current;
};
RecordingHost* RecordingHost::current = nullptr;

class DruvEmbeddingStartTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    InstallFonts();
    WriteHostFile(std::string(PROFILE) + "locale/english.lng",
                  SourceFile(NIMBO_SOURCE_DIR "/data/english.lng"));
    DruvAsyncQueue::Get().ResetForTests();
    DruvSetBitmapSurfaceFactory(&surfaces_);
    DruvInstall(&platform_, &embedding_);
    RecordingHost::current = &host_;
  }
  void TearDown() override {
    DRUV_Shutdown();
    DRUV_Cleanup();
    if (Core::Exists()) Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    DruvSetBitmapSurfaceFactory(nullptr);
    RecordingHost::current = nullptr;
    wince::DeviceFixture::TearDown();
  }

  // Started, an instance and a window on a 240 x 320 bitmap view.
  void StartWindow() {
    ASSERT_EQ(DRUV_Start(), 0);
    ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
    void* context = nullptr;
    void* pixels = nullptr;
    ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    ASSERT_NE(window_, nullptr);
  }

  // The same window on a screen, at the screen's size and shown; the host
  // hears it through the callback.
  void StartShownWindow(DruvHostCallback callback = &RecordingHost::Callback) {
    ASSERT_EQ(DRUV_Start(), 0);
    ASSERT_EQ(DRUV_CreateInstance(&instance_, callback, nullptr), 0);
    void* context = nullptr;
    void* pixels = nullptr;
    ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
    ASSERT_EQ(DRUV_AttachScreen(view_, 240, 320, 240), 0);
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    DruvRect rect{0, 0, 240, 320};
    ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
    ASSERT_EQ(DRUV_ShowWindow(window_), 0);
    static_cast<void>(DRUV_Wake(instance_));
  }

  // A shown window with two paragraphs for the find rows, loaded.
  void ShowFindPage() {
    WriteHostFile("find.html",
                  "<html><body><p>alpha needle beta</p><p>gamma Needle delta</p></body></html>");
    ASSERT_NO_FATAL_FAILURE(StartShownWindow());
    ASSERT_EQ(DRUV_OpenUrl(window_, "file:///find.html"), 0);
    ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  }
  // The window's selection as the host reads it back.
  std::u16string SelectedText() {
    uni_char* text = nullptr;
    if (DRUV_GetSelectionText(window_, &text) != 0 || !text) return std::u16string();
    std::u16string copy(text);
    CoreFree(text);
    return copy;
  }

  DruvDevicePlatform platform_;
  DruvDeviceCoreSetup core_setup_;
  DruvDeviceInstanceSetup instance_setup_;
  DruvEmbedding embedding_{&core_setup_, &instance_setup_};
  // The program's own implementation, with the host's keys going to its
  // input manager; a test installs it in place of the embedding alone.
  DruvCoreStartup startup_;
  MemorySurfaces surfaces_;
  RecordingHost host_;
  void* instance_ = nullptr;
  void* view_ = nullptr;
  void* window_ = nullptr;
};

TEST_F(DruvEmbeddingStartTest, AWindowOpeningAFilePageTellsTheHostItStartedAndFinished) {
  WriteHostFile("page.html",
                "<html><head><title>Hello</title></head><body><p>Some text</p></body></html>");
  StartWindow();
  EXPECT_EQ(DRUV_Wake(instance_), -2);
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///page.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  const std::vector<int32_t> codes = host_.Codes();
  const auto started = std::find(codes.begin(), codes.end(), 7);
  const auto finished = std::find(codes.begin(), codes.end(), 8);
  ASSERT_NE(started, codes.end());
  EXPECT_LT(started, finished);
  EXPECT_EQ(host_.finished_phases.front(), 0);  // the top URL loaded
  EXPECT_EQ(host_.finished_bytes, 75);          // the page's bytes
  // The backlight stays on a while after the load; the core's end lets the
  // device dim at once.
  ASSERT_EQ(wince::StandIn::PowerRequirements().size(), 1u);
  EXPECT_EQ(wince::StandIn::PowerRequirements()[0].device, u"BKL1:");
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  DRUV_Shutdown();
  EXPECT_TRUE(wince::StandIn::PowerRequirements().empty());
}

// The host's tap on a link of the shown page opens the link's page.
TEST_F(DruvEmbeddingStartTest, ATapOnALinkOpensItsPage) {
  WriteHostFile("first.html",
                "<html><body style=\"margin:0\"><a href=\"second.html\" style=\"display:block;"
                "height:120px;font-size:40px\">next</a></body></html>");
  const std::string second =
      "<html><head><title>Second</title></head><body><p>there</p></body></html>";
  WriteHostFile("second.html", second);
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///first.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
    host_.finished_bytes = 0;
  }
  ASSERT_EQ(DRUV_SendPointerEvent(1, 30, 40, 1, 1, view_, nullptr), 0);
  ASSERT_EQ(DRUV_SendPointerEvent(2, 30, 40, 1, 1, view_, nullptr), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(30))) << "the tap opened nothing";
  EXPECT_EQ(host_.finished_bytes, static_cast<intptr_t>(second.size()));
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// The host's title bar follows the pages: a page without a title shows its
// address, one with a title the title.
TEST_F(DruvEmbeddingStartTest, TheHostIsToldEachShownPagesTitle) {
  WriteHostFile("untitled.html", "<html><body><p>no title</p></body></html>");
  WriteHostFile("titled.html",
                "<html><head><title>  Second page \n</title></head><body></body></html>");
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  for (const char* url : {"file:///untitled.html", "file:///titled.html"}) {
    {
      std::lock_guard<std::mutex> hold(host_.lock);
      host_.finished_phases.clear();
    }
    ASSERT_EQ(DRUV_OpenUrl(window_, url), 0);
    ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60))) << url;
  }
  std::lock_guard<std::mutex> hold(host_.lock);
  ASSERT_FALSE(host_.titles.empty());
  EXPECT_NE(host_.titles.front().find("untitled.html"), std::string::npos) << host_.titles.front();
  EXPECT_EQ(host_.titles.back(), "Second page");
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// The window's icon is the one its page names, once loaded: the host reads
// its pixels and its address.
TEST_F(DruvEmbeddingStartTest, TheHostReadsTheIconThePageNamed) {
  // Two pixels, red then blue.
  static const char gif[] =
      "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
      ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00;";
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["page.html"] =
      "<html><head><link rel=icon href=/icon.gif><title>Icon</title></head><body>x</body></html>";
  options.files["icon.gif"] = std::string(gif, sizeof(gif) - 1);
  options.server_directives = "location ~ \\.gif$ { types { } default_type image/gif; }";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port());
  ASSERT_EQ(DRUV_OpenUrl(window_, (base + "/page.html").c_str()), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  void* pixels = nullptr;
  intptr_t width = 0;
  intptr_t height = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (DRUV_GetWindowIcon(window_, &pixels, &width, &height) != 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(pixels, nullptr) << "no icon";
  ASSERT_EQ(width, 2);
  ASSERT_EQ(height, 1);
  // The device's bitmaps keep five bits of red and blue.
  const auto* colours = static_cast<const uint32_t*>(pixels);
  EXPECT_EQ(colours[0] & 0xF8F8F8, 0xF80000u);
  EXPECT_EQ(colours[1] & 0xF8F8F8, 0x0000F8u);
  const char* url = nullptr;
  ASSERT_EQ(DRUV_GetWindowIconUrl(window_, &url), 0);
  EXPECT_EQ(std::string(url), base + "/icon.gif");
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    EXPECT_NE(std::find(host_.codes.begin(), host_.codes.end(), 14), host_.codes.end())
        << "no icon message";
  }
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  nginx.Stop();
}

// The host's find selects each match in turn and select-all the whole
// page; the selected text is what the host reads back.
TEST_F(DruvEmbeddingStartTest, FindAndSelectAllSelectTheShownPagesText) {
  ASSERT_NO_FATAL_FAILURE(ShowFindPage());
  EXPECT_EQ(SelectedText(), u"");
  // Forwards, any case, no wrap: the first match, then the second.
  static_cast<void>(DRUV_FindText(window_, "needle", 1, 0, 0, 0));
  EXPECT_EQ(SelectedText(), u"needle");
  static_cast<void>(DRUV_FindText(window_, "needle", 1, 0, 0, 0));
  EXPECT_EQ(SelectedText(), u"Needle");
  // Backwards with the case matched, then whole words only.
  static_cast<void>(DRUV_FindText(window_, "needle", 0, 1, 0, 0));
  EXPECT_EQ(SelectedText(), u"needle");
  static_cast<void>(DRUV_FindText(window_, "elt", 1, 0, 1, 1));
  EXPECT_EQ(SelectedText(), u"") << "a whole-word search matched inside a word";
  static_cast<void>(DRUV_FindText(window_, "delta", 1, 0, 1, 1));
  EXPECT_EQ(SelectedText(), u"delta");
  static_cast<void>(DRUV_SelectAll(window_));
  const std::u16string all = SelectedText();
  EXPECT_NE(all.find(u"alpha needle beta"), std::u16string::npos)
      << std::string(all.begin(), all.end());
  EXPECT_NE(all.find(u"gamma Needle delta"), std::u16string::npos);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// A search that ran past the last match without wrap leaves the search
// where it was: the next one with wrap comes round to the first match, and
// after a reset a search starts at the selection, finding its match again.
TEST_F(DruvEmbeddingStartTest, AFindPastTheLastMatchWithoutWrapStillWrapsAndStartsOver) {
  ASSERT_NO_FATAL_FAILURE(ShowFindPage());
  // Each search in any case: its direction and wrap switch, whether the
  // search is reset first, and the selection after it.
  struct Step {
    intptr_t forward;
    intptr_t wrap;
    bool reset;
    const char16_t* selected;
  };
  const Step steps[] = {
      {1, 0, false, u"needle"},
      {1, 0, false, u"Needle"},
      {1, 0, false, u""},
      {1, 0, false, u""},
      {1, 1, false, u"needle"},
      {1, 1, false, u"Needle"},
      {1, 0, false, u""},
      {1, 0, true, u"Needle"},
      {1, 0, false, u""},
      {1, 1, false, u"needle"},
      {1, 0, true, u"needle"},
      {1, 0, false, u"Needle"},
      // Backwards after a miss past the end: the match before the last one.
      {1, 0, false, u""},
      {0, 0, false, u"needle"},
      {0, 0, false, u""},
      {0, 1, false, u"Needle"},
  };
  int32_t row = 0;
  for (const Step& step : steps) {
    if (step.reset) static_cast<void>(DRUV_ResetFind(window_));
    static_cast<void>(DRUV_FindText(window_, "needle", step.forward, 0, 0, step.wrap));
    EXPECT_EQ(SelectedText(), step.selected) << "step " << row;
    ++row;
  }
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// Keypad moves highlight the page's links, and the host reads the
// highlighted element's description.
TEST_F(DruvEmbeddingStartTest, KeypadMovesHighlightThePagesLinks) {
  WriteHostFile("links.html",
                "<html><body style=\"margin:0;font-size:30px\">"
                "<p><a href=\"first.html\">first</a></p>"
                "<p><a href=\"second.html\">second</a></p></body></html>");
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///links.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  intptr_t flags = -1;
  ASSERT_EQ(DRUV_GetFocusFlags(window_, &flags), 0);
  EXPECT_EQ(flags, 0) << "something was highlighted before any move";
  // Down (direction 3), scrolling allowed.
  static_cast<void>(DRUV_NavigateDirection(window_, 3, 0, 0, 0, 1));
  ASSERT_EQ(DRUV_GetFocusFlags(window_, &flags), 0);
  EXPECT_NE(flags, 0) << "the move highlighted nothing";
  const intptr_t on_link = flags;
  static_cast<void>(DRUV_NavigateDirection(window_, 3, 0, 0, 0, 1));
  ASSERT_EQ(DRUV_GetFocusFlags(window_, &flags), 0);
  EXPECT_EQ(flags, on_link) << "the second link is described as the first";
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

TEST_F(DruvEmbeddingStartTest, TheHostListsAndChoosesTheDevicesConnectionDestinations) {
  const wince::GUID internet = {
      0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
  const wince::GUID work = {0xA1B2C3D4, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  wince::ConnectionPlanner::SetDestinations({{internet, u"The Internet"}, {work, u"Work"}});
  StartWindow();
  static_cast<void>(DRUV_Wake(instance_));
  intptr_t count = -1;
  ASSERT_EQ(DRUV_ListConnections(nullptr, 0, &count), 0);
  ASSERT_EQ(count, 2);
  uni_char* names[2] = {};
  ASSERT_EQ(DRUV_ListConnections(names, 2, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(names[0]), u"The Internet");
  EXPECT_EQ(std::u16string(names[1]), u"Work");
  for (uni_char* name : names) CoreFree(name);
  // A fresh profile connects to the Internet; a choice is read back.
  intptr_t current = -9;
  ASSERT_EQ(DRUV_GetCurrentConnection(&current), 0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(DRUV_SelectConnection(1), 0);
  ASSERT_EQ(DRUV_GetCurrentConnection(&current), 0);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(DRUV_SelectConnection(-1), -3);
  ASSERT_EQ(DRUV_GetCurrentConnection(&current), 0);
  EXPECT_EQ(current, 1);
  wince::ConnectionPlanner::Reset();
}

TEST_F(DruvEmbeddingStartTest, AFontFileTheHostAddsReachesTheFontEngine) {
  const std::string font = SourceFile(std::string(wince::kDejaVuFolder) + wince::kDejaVuFiles[0]);
  ASSERT_FALSE(font.empty());
  WriteHostFile("Storage/extra.ttf", font);
  WriteHostFile("Storage/notes.ttf", "not a font");
  // Before the first wake the call runs at once and its answer is seen;
  // later it is queued, as every asynchronous call.
  StartWindow();
  EXPECT_EQ(DRUV_AddFontResource("\\Storage\\extra.ttf"), 0);
  EXPECT_EQ(DRUV_AddFontResource("\\Storage\\missing.ttf"), 1);
  EXPECT_EQ(DRUV_AddFontResource("\\Storage\\notes.ttf"), 1);
  EXPECT_EQ(DRUV_AddFontResource(nullptr), 1);
}

TEST_F(DruvEmbeddingStartTest, SkinColoursAndValuesComeFromTheStandardSkin) {
  StartWindow();
  // The skin file's #3c6ec8, as skin colours are kept: 0x00BBGGRR.
  uint32_t colour = 0x12345678;
  EXPECT_EQ(DRUV_GetSkinColor(u"Generic", u"Selected Text bgcolor", &colour), 1);
  EXPECT_EQ(colour, 0x00C86E3Cu);
  uint32_t missing = 0x12345678;
  EXPECT_EQ(DRUV_GetSkinColor(u"Generic", u"No Such Color", &missing), 0);
  EXPECT_EQ(missing, 0x12345678u);
  EXPECT_EQ(DRUV_GetSkinValue("Button Text Padding", 9), 2);
  // The checkbox's 13 x 13 picture, read through the address the host gets.
  DruvSkinImage image;
  ASSERT_EQ(DRUV_GetSkinImage(u"Checkbox Skin", &image, 0), 1);
  EXPECT_EQ(image.words[1], 13);
  EXPECT_EQ(image.words[2], 13);
  EXPECT_EQ(image.words[3], 4);
  const auto* pixels = reinterpret_cast<const uint32_t*>(image.words[0]);
  ASSERT_NE(pixels, nullptr);
  bool drawn = false;
  for (int i = 0; i < 13 * 13; ++i) drawn = drawn || pixels[i] != pixels[0];
  EXPECT_TRUE(drawn) << "the picture is not one colour";
  DruvSkinImage none;
  none.words[1] = 7;
  EXPECT_EQ(DRUV_GetSkinImage(u"No Such Skin", &none, 0), 0);
  EXPECT_EQ(none.words[1], 7);
  EXPECT_EQ(DRUV_GetSkinImage(nullptr, &none, 0), 0);

  // The same picture as a device bitmap the host owns and deletes.
  intptr_t bitmap = -1;
  intptr_t width = 0;
  intptr_t height = 0;
  ASSERT_EQ(DRUV_GetSkinBitmap(u"Checkbox Skin", &bitmap, &width, &height), 1);
  ASSERT_NE(bitmap, 0);
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 13);
  EXPECT_TRUE(wince::DeleteObject(reinterpret_cast<wince::HBITMAP>(bitmap)));
  bitmap = -1;
  EXPECT_EQ(DRUV_GetSkinBitmap(u"No Such Skin", &bitmap, &width, &height), 0);
  EXPECT_EQ(bitmap, 0);
  EXPECT_EQ(DRUV_GetSkinValue("No Such Option", 9), 9);
}

TEST_F(DruvEmbeddingStartTest, FeedAndWidgetLinksOfTheShownPageAreFoundByTheirType) {
  // Made before the core thread starts and gone after the window, which
  // forgets its link-element context in it.
  InputRouter router;
  ASSERT_EQ(InputRouter::Current(), &router);
  const struct {
    const char* head;
    intptr_t feeds;
    intptr_t widgets;
  } cases[] = {
      {"<link rel=alternate type=\"application/atom+xml\" href=a.xml>", 1, 0},
      {"<link rel=alternate type=\"Application/RSS+XML\" href=r.xml>", 1, 0},
      {"<link rel=alternate type=\"application/x-nimbo-widgets\" href=w.xml>", 0, 1},
      {"<link rel=stylesheet type=\"text/css\" href=s.css><link rel=alternate href=a.xml>", 0, 0},
      {"<meta name=x content=\"application/rss+xml\">", 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "links" + std::to_string(i) + ".html";
    WriteHostFile(name, std::string("<html><head>") + cases[i].head +
                            "</head><body><p>text</p></body></html>");
  }
  StartWindow();
  static_cast<void>(DRUV_Wake(instance_));
  ASSERT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  // A window a page each: the layout of a page navigated away from is not
  // what this checks.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].head);
    {
      std::lock_guard<std::mutex> hold(host_.lock);
      host_.finished_phases.clear();
    }
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    ASSERT_EQ(DRUV_OpenUrl(window_, ("file:///links" + std::to_string(i) + ".html").c_str()), 0);
    ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
    intptr_t feeds = -1;
    intptr_t widgets = -1;
    EXPECT_EQ(DRUV_HasFeedLinks(window_, &feeds), 0);
    EXPECT_EQ(DRUV_HasWidgetLinks(window_, &widgets), 0);
    EXPECT_EQ(feeds, cases[i].feeds);
    EXPECT_EQ(widgets, cases[i].widgets);
    ASSERT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  }
}

// What the core holds of a page: a form field's text by its id, and the
// script messages of the console.
struct PageRead {
  const char* id = nullptr;
  std::u16string text;
  bool found = false;
  std::vector<std::string> script_messages;
};

void ReadPage(intptr_t window_word, intptr_t out_word, intptr_t) {
  auto* out = reinterpret_cast<PageRead*>(out_word);
  BrowserWindow* browser = DruvBrowserWindowOf(reinterpret_cast<DruvWindow*>(window_word));
  auto* page = browser ? dynamic_cast<PageDocument*>(browser->GetCurrentDocument()) : nullptr;
  for (TreeNode* node = page && out->id ? page->GetRootElement() : nullptr; node;
       node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    const uni_char* id = element->IsElement() ? element->GetIdValue() : nullptr;
    if (!id || std::string(id, id + std::char_traits<uni_char>::length(id)) != out->id) continue;
    FieldValue* value = FieldValue::Of(element);
    if (!value) continue;
    UniString text;
    if (value->GetText(element, &text).IsOk() && text.CStr()) out->text = text.CStr();
    out->found = true;
    break;
  }
  if (MessageConsole* console = GetCoreConsole()) {
    for (uint32_t s = console->Oldest(); s <= console->Newest(); ++s) {
      const ConsoleEntry* entry = console->GetEntry(s);
      if (!entry || entry->source != CONSOLE_SOURCE_SCRIPT || !entry->message.CStr()) continue;
      const uni_char* text = entry->message.CStr();
      out->script_messages.emplace_back(text, text + entry->message.Length());
    }
  }
}

// As the form's submit button would.
void SubmitFirstForm(intptr_t window_word, intptr_t, intptr_t) {
  BrowserWindow* browser = DruvBrowserWindowOf(reinterpret_cast<DruvWindow*>(window_word));
  auto* page = browser ? dynamic_cast<PageDocument*>(browser->GetCurrentDocument()) : nullptr;
  for (TreeNode* node = page ? page->GetRootElement() : nullptr; node; node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    if (element->IsElement() && element->Type() == HTML_ELEMENT_FORM) {
      EXPECT_EQ(page->SubmitFormFromElement(element, nullptr, -1, -1, false, 0, false), STATUS_OK);
      return;
    }
  }
  ADD_FAILURE() << "no form";
}

void ClearConsole(intptr_t, intptr_t, intptr_t) {
  if (MessageConsole* console = GetCoreConsole()) console->Clear();
}

PageRead ReadOnCore(void* window, const char* id = nullptr) {
  PageRead read;
  read.id = id;
  EXPECT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ReadPage),
                                      reinterpret_cast<intptr_t>(window),
                                      reinterpret_cast<intptr_t>(&read), 0),
            0);
  return read;
}

std::pair<intptr_t, intptr_t> EditSelection() {
  intptr_t start = -2;
  intptr_t end = -2;
  EXPECT_EQ(DRUV_GetEditSelection(&start, &end), 0);
  return {start, end};
}

intptr_t FocusedKind(void* instance) {
  intptr_t kind = -1;
  const int32_t answer = DRUV_GetFocusedInputKind(instance, &kind);
  return answer == 0 ? kind : -answer;
}

constexpr intptr_t EDIT_KIND = 4096;
constexpr intptr_t NO_FOCUS = -1;

// Fields one under the other from the top of the page: 0 to 40 px, 40 to
// 100 and, outside the form, 100 to 140 and a read-only one to 180.
const char* FIELDS_PAGE =
    "<html><head><style>input, textarea { display: block; box-sizing: border-box; margin: 0;"
    " width: 200px; height: 40px }</style></head><body style=\"margin:0\">"
    "<form action=\"sent.html\" target=\"side\" style=\"margin:0\">"
    "<input id=single name=q value=\"hello\">"
    "<textarea id=multi name=t style=\"height:60px\">one</textarea></form>"
    "<input id=loose value=\"free\"><input id=fixed readonly value=\"kept\">"
    "<iframe name=side></iframe></body></html>";

void Tap(void* view, int32_t x, int32_t y) {
  ASSERT_EQ(DRUV_SendPointerEvent(1, x, y, 1, 1, view, nullptr), 0);
  ASSERT_EQ(DRUV_SendPointerEvent(2, x, y, 1, 1, view, nullptr), 0);
}

// A right press and release on a link asks the host for the context menu
// with the link's part and address; following a link to content the core
// does not show asks the host what to do with the download.
TEST_F(DruvEmbeddingStartTest, TheHostIsAskedForALinksMenuAndForADownload) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files = {{"menu.html",
                    "<html><body style=\"margin:0\"><a href=\"pack.zip\" style=\"display:block;"
                    "height:120px;font-size:40px\">pack</a></body></html>"},
                   {"pack.zip", std::string("PK\x03\x04", 4) + std::string(60, 'z')}};
  options.server_directives = "location ~ \\.zip$ { types { } default_type application/zip; }";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
  ASSERT_EQ(DRUV_OpenUrl(window_, (base + "menu.html").c_str()), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  constexpr intptr_t RIGHT = 2;
  ASSERT_EQ(DRUV_SendPointerEvent(1, 30, 40, RIGHT, 1, view_, nullptr), 0);
  ASSERT_EQ(DRUV_SendPointerEvent(2, 30, 40, RIGHT, 1, view_, nullptr), 0);
  {
    std::unique_lock<std::mutex> hold(host_.lock);
    ASSERT_TRUE(host_.changed.wait_for(hold, std::chrono::seconds(30), [&] {
      return !host_.menu_flags.empty();
    })) << "no context menu";
    EXPECT_EQ(host_.menu_flags[0], 1 | 2);
    EXPECT_EQ(host_.menu_links[0], base + "pack.zip");
  }
  ASSERT_NO_FATAL_FAILURE(Tap(view_, 30, 40));
  {
    std::unique_lock<std::mutex> hold(host_.lock);
    ASSERT_TRUE(host_.changed.wait_for(hold, std::chrono::seconds(30), [&] {
      return !host_.downloads.empty();
    })) << "no download question";
    EXPECT_EQ(host_.downloads[0], base + "pack.zip application/zip 2");
  }
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  nginx.Stop();
}

// Over the network the loading records carry the window's status line
// (the address being received), and a page's paints end its view's update
// lock, which the host hears as code 53 without a window.
TEST_F(DruvEmbeddingStartTest, TheHostHearsTheStatusLineAndTheViewsRepaints) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files = {{"page.html", "<html><body><p>words</p></body></html>"}};
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(
      DRUV_OpenUrl(window_,
                   ("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/page.html").c_str()),
      0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  ASSERT_EQ(DRUV_PaintView(view_), 0);
  std::unique_lock<std::mutex> hold(host_.lock);
  ASSERT_TRUE(host_.changed.wait_for(hold, std::chrono::seconds(30), [&] {
    return std::find(host_.codes.begin(), host_.codes.end(), 53) != host_.codes.end();
  })) << "no repaint heard";
  const auto repainted = std::find(host_.codes.begin(), host_.codes.end(), 53);
  EXPECT_EQ(host_.windows[static_cast<size_t>(repainted - host_.codes.begin())], nullptr);
  ASSERT_FALSE(host_.progress_texts.empty());
  EXPECT_EQ(host_.progress_texts.front(), "Receiving 127.0.0.1");
  hold.unlock();
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  nginx.Stop();
}

// The host reads and changes the focused field through its edit calls; a
// multi-line field keeps its caret after the text it is given.
TEST_F(DruvEmbeddingStartTest, TheHostEditsTheFocusedFieldsTextSelectionAndCaret) {
  WriteHostFile("fields.html", FIELDS_PAGE);
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///fields.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  // The fields' widgets are made as the page is first painted.
  ASSERT_EQ(DRUV_PaintView(view_), 0);
  EXPECT_EQ(FocusedKind(instance_), NO_FOCUS);
  EXPECT_EQ(EditSelection(), std::make_pair(intptr_t{-1}, intptr_t{-1}));
  ASSERT_NO_FATAL_FAILURE(Tap(view_, 100, 20));
  ASSERT_EQ(FocusedKind(instance_), EDIT_KIND) << "the tap focused no field";

  const struct {
    intptr_t from, to;
    std::pair<intptr_t, intptr_t> selection;
  } selections[] = {
      {5, 2, {2, 5}},    // taken in order
      {0, -1, {0, 5}},   // everything
      {1, 1, {2, 2}},    // nothing selected: the caret, past the pair
      {-1, 3, {2, 2}},   // nothing, the caret kept
      {2, 400, {2, 5}},  // cut at the text's end
  };
  for (const auto& c : selections) {
    EXPECT_EQ(DRUV_SetEditSelection(c.from, c.to), 0);
    EXPECT_EQ(EditSelection(), c.selection) << c.from << ", " << c.to;
  }

  const struct {
    intptr_t from, to;
    intptr_t replace;
    const char16_t* text;
    const char16_t* field;
  } edits[] = {
      {-1, -1, 0, u"world", u"world"},
      {1, 3, 1, u"XY", u"wXYld"},    // the selection only
      {-1, -1, 1, u"!", u"wXY!ld"},  // at the caret, after the text put in
      {-1, -1, 0, u"", u""},
  };
  for (const auto& c : edits) {
    SCOPED_TRACE(std::string(c.field, c.field + std::char_traits<char16_t>::length(c.field)));
    if (c.from >= 0) {
      EXPECT_EQ(DRUV_SetEditSelection(c.from, c.to), 0);
    }
    EXPECT_EQ(DRUV_SetEditText(c.replace, reinterpret_cast<const uni_char*>(c.text)), 0);
    const PageRead read = ReadOnCore(window_, "single");
    ASSERT_TRUE(read.found);
    EXPECT_EQ(read.text, c.field);
  }

  // The multi-line field below it.
  ASSERT_NO_FATAL_FAILURE(Tap(view_, 100, 70));
  ASSERT_EQ(FocusedKind(instance_), EDIT_KIND);
  EXPECT_EQ(DRUV_SetEditText(0, u"two\nlines"), 0);
  const PageRead multi = ReadOnCore(window_, "multi");
  EXPECT_EQ(multi.text, u"two\r\nlines");
  EXPECT_EQ(EditSelection(), std::make_pair(intptr_t{10}, intptr_t{10}));
  EXPECT_EQ(ReadOnCore(window_, "single").text, u"") << "the field that lost focus changed";
  // The host's text is the user's typing, which a read-only field refuses.
  ASSERT_NO_FATAL_FAILURE(Tap(view_, 100, 160));
  EXPECT_EQ(DRUV_SetEditText(0, u"changed"), 0);
  EXPECT_EQ(ReadOnCore(window_, "fixed").text, u"kept");

  DRUV_LeaveInputField(instance_);
  EXPECT_EQ(FocusedKind(instance_), NO_FOCUS);
  EXPECT_EQ(DRUV_SetEditText(0, u"gone"), 0);
  EXPECT_EQ(ReadOnCore(window_, "multi").text, u"two\r\nlines");
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// A form the user changed is pending until it is sent; a field outside
// any form never marks the page, and a new page starts unmarked.
TEST_F(DruvEmbeddingStartTest, AChangedFormIsPendingUntilItIsSentOrThePageIsLeft) {
  WriteHostFile("fields.html", FIELDS_PAGE);
  WriteHostFile("sent.html", "<html><body>sent</body></html>");
  WriteHostFile("other.html", "<html><body>other</body></html>");
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///fields.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  // The fields' widgets are made as the page is first painted.
  ASSERT_EQ(DRUV_PaintView(view_), 0);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
  EXPECT_EQ(DRUV_HasPendingForm(nullptr), 0);
  // The field outside the form.
  ASSERT_NO_FATAL_FAILURE(Tap(view_, 100, 120));
  ASSERT_EQ(FocusedKind(instance_), EDIT_KIND);
  EXPECT_EQ(DRUV_SetEditText(0, u"typed"), 0);
  ASSERT_EQ(ReadOnCore(window_, "loose").text, u"typed");
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);

  ASSERT_NO_FATAL_FAILURE(Tap(view_, 100, 20));
  ASSERT_EQ(FocusedKind(instance_), EDIT_KIND);
  EXPECT_EQ(DRUV_SetEditText(0, u"query"), 0);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 1);
  // Sent into the frame: the page stays, its form data gone out.
  ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&SubmitFirstForm),
                                      reinterpret_cast<intptr_t>(window_), 0, 0),
            0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (DRUV_HasPendingForm(window_) == 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0) << "sending the form left it pending";
  EXPECT_EQ(ReadOnCore(window_, "single").text, u"query");

  EXPECT_EQ(DRUV_SetEditText(0, u"again"), 0);
  EXPECT_EQ(DRUV_HasPendingForm(window_), 1);
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
  }
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///other.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
  // Back on the form page, its tree made again from the file once the
  // budget dropped it: the changed text is gone and nothing is pending.
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
  }
  ASSERT_EQ(DRUV_GoBack(window_), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  const PageRead back = ReadOnCore(window_, "single");
  ASSERT_TRUE(back.found);
  EXPECT_EQ(back.text, u"hello");
  EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// A form posted to nginx: the window tells the host its body's transfer
// started (code 10) and, once the body is all sent, that it ended (code
// 11), once each.
TEST_F(DruvEmbeddingStartTest, AFormPostTellsTheHostItsTransferStartedAndEnded) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["form.html"] =
      "<html><body><form method=post action=\"/got\">"
      "<input name=q value=\"" +
      std::string(3000, 'v') + "\"></form></body></html>";
  // nginx answers a post to a static file with 405: this location reads
  // the body and answers with a page.
  options.server_directives =
      "location = /got { default_type text/html; return 200 \"<html><body>got</body></html>\"; }";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port());
  ASSERT_EQ(DRUV_OpenUrl(window_, (base + "/form.html").c_str()), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  size_t before = 0;
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
    before = host_.codes.size();
  }
  ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&SubmitFirstForm),
                                      reinterpret_cast<intptr_t>(window_), 0, 0),
            0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  const std::vector<int32_t> all = host_.Codes();
  const std::vector<int32_t> codes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  const auto started = std::find(codes.begin(), codes.end(), 10);
  ASSERT_NE(started, codes.end()) << "no transfer start";
  const auto ended = std::find(started, codes.end(), 11);
  ASSERT_NE(ended, codes.end()) << "no transfer end after the start";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 10), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 11), 1);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  nginx.Stop();
}

// The host's script runs in the shown page; with the window's scripts
// switched off it never runs.
TEST_F(DruvEmbeddingStartTest, TheHostsScriptRunsInTheShownPageUnlessItsScriptsAreOff) {
  WriteHostFile("script.html", "<html><body><script>var base = 40;</script>text</body></html>");
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///script.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  auto messages = [&](size_t at_least) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    PageRead read = ReadOnCore(window_);
    while (read.script_messages.size() < at_least && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      read = ReadOnCore(window_);
    }
    return read.script_messages;
  };
  ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ClearConsole), 0, 0, 0), 0);
  ASSERT_EQ(DRUV_RunScript(window_, "throw new Error('ran ' + (base + 2))"), 0);
  std::vector<std::string> seen = messages(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("ran 42"), std::string::npos) << seen[0];

  ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ClearConsole), 0, 0, 0), 0);
  ASSERT_EQ(DRUV_SetWindowValue(window_, 1), 0);
  ASSERT_EQ(DRUV_RunScript(window_, "throw new Error('switched off')"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(messages(0).empty()) << messages(0)[0];
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// A self-signed certificate for localhost, made by the crypto library's
// own tool: cert.pem and key.pem.
std::map<std::string, std::string> SelfSignedFiles() {
  char folder[] = "/tmp/nimbo-self-XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string dir = folder;
  const std::string command =
      "cd " + dir +
      " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
      " -addext subjectAltName=DNS:localhost -keyout key.pem -out cert.pem"
      " >/dev/null 2>&1";
  std::map<std::string, std::string> files;
  if (std::system(command.c_str()) == 0) {
    files["cert.pem"] = SourceFile(dir + "/cert.pem");
    files["key.pem"] = SourceFile(dir + "/key.pem");
  }
  std::filesystem::remove_all(dir);
  return files;
}

// openssl's own web server over TLS 1.0 with the certificate and key files
// given to the peer, serving those files.
std::vector<std::string> OpensslWwwServer() {
  return {"openssl",    "s_server", "-tls1",   "-cipher",          "AES128-SHA:@SECLEVEL=0",
          "-no_ticket", "-WWW",     "-accept", "127.0.0.1:{port}", "-cert",
          "cert.pem",   "-key",     "key.pem"};
}

// The host of the certificate test: it answers the certificate question
// inside its callback, on the core thread, as the request's answer
// function asks.
struct CertificateHost {
  static int32_t Callback(void* data, void* window, int32_t code, DruvHostMessage* message) {
    // Kind 7 in word 1, its certificates in words 12 and 13, the request id
    // in word 8 and its answer function in word 9.
    if (code == 31 && message && message->words[1] == 7) {
      ++current->questions;
      current->certificates = message->words[12];
      auto answer = reinterpret_cast<int32_t (*)(void*, int32_t, const char*)>(message->words[9]);
      current->answered =
          answer(reinterpret_cast<void*>(message->words[8]), current->button, nullptr);
    }
    return RecordingHost::Callback(data, window, code, message);
  }
  static CertificateHost* current;
  int32_t button = 1;
  std::atomic<int> questions{0};
  intptr_t certificates = -1;
  int32_t answered = -9;
};
CertificateHost* CertificateHost::current = nullptr;

TEST_F(DruvEmbeddingStartTest, ASelfSignedServersPageLoadsOnlyWhenTheHostAcceptsItsCertificate) {
  std::map<std::string, std::string> files = SelfSignedFiles();
  ASSERT_EQ(files.size(), 2u);
  const std::string page = "<html><body><p>secure</p></body></html>";
  files["page.html"] = page;
  CertificateHost host;
  CertificateHost::current = &host;
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &CertificateHost::Callback, nullptr), 0);
  void* context = nullptr;
  void* pixels = nullptr;
  ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
  static_cast<void>(DRUV_Wake(instance_));
  const struct {
    const char* name;
    int32_t button;
    bool loads;
  } cases[] = {{"accepted", 1, true}, {"refused", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own each time, so nothing the first answer left for
    // its host and port decides the second.
    nimbo_testing::TestPeer server;
    ASSERT_TRUE(server.Start(OpensslWwwServer(), files)) << server.Error();
    host.button = c.button;
    host.questions = 0;
    {
      std::lock_guard<std::mutex> hold(host_.lock);
      host_.finished_phases.clear();
      host_.finished_bytes = 0;
    }
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
    const std::string url = "https://localhost:" + std::to_string(server.Port()) + "/page.html";
    ASSERT_EQ(DRUV_OpenUrl(window_, url.c_str()), 0);
    ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
    EXPECT_EQ(host.questions.load(), 1);
    EXPECT_EQ(host.certificates, 1);
    EXPECT_EQ(host.answered, 0);
    if (c.loads) {
      EXPECT_EQ(host_.finished_phases.front(), 0);
      EXPECT_EQ(host_.finished_bytes, static_cast<intptr_t>(page.size()));
      // The secure page's level reached the host once it fell from the
      // reset's.
      std::lock_guard<std::mutex> hold(host_.lock);
      EXPECT_FALSE(host_.security_levels.empty());
    } else {
      EXPECT_EQ(host_.finished_phases.front(), 4);  // the load failed
      EXPECT_EQ(host_.finished_bytes, 0);
    }
    EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  }
  DRUV_Shutdown();
  CertificateHost::current = nullptr;
}

// The host of the insecure-form test: it takes the self-signed
// certificate and keeps the request word of each host message 26.
struct InsecureFormHost {
  static int32_t Callback(void* data, void* window, int32_t code, DruvHostMessage* message) {
    if (code == 31 && message && message->words[1] == 7) {
      auto answer = reinterpret_cast<int32_t (*)(void*, int32_t, const char*)>(message->words[9]);
      static_cast<void>(answer(reinterpret_cast<void*>(message->words[8]), 1, nullptr));
    }
    if (code == 26 && message) {
      std::lock_guard<std::mutex> hold(current->lock);
      current->requests.push_back(reinterpret_cast<void*>(message->words[0]));
    }
    return RecordingHost::Callback(data, window, code, message);
  }
  size_t Asked() {
    std::lock_guard<std::mutex> hold(lock);
    return requests.size();
  }
  static InsecureFormHost* current;
  std::mutex lock;
  std::vector<void*> requests;
};
InsecureFormHost* InsecureFormHost::current = nullptr;

// A typed form on an https page bound for plain http goes only with the
// host's word: host message 26 asks and the host answers through
// DRUV_AnswerMessageBox. A no sends nothing and leaves the form pending
// with its text; a yes sends it and the mark goes.
TEST_F(DruvEmbeddingStartTest, AFormLeavingAnHttpsPageForPlainHttpGoesOnlyWithTheHostsYes) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["got.html"] = "<html><body>got</body></html>";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  std::map<std::string, std::string> files = SelfSignedFiles();
  ASSERT_EQ(files.size(), 2u);
  files["form.html"] =
      "<html><body style=\"margin:0\"><form method=get style=\"margin:0\" "
      "action=\"http://127.0.0.1:" +
      std::to_string(nginx.Port()) +
      "/got.html\"><input id=single name=q value=v style=\"display:block;box-sizing:border-box;"
      "margin:0;width:200px;height:40px\"></form></body></html>";
  nimbo_testing::TestPeer server;
  ASSERT_TRUE(server.Start(OpensslWwwServer(), files)) << server.Error();
  InsecureFormHost host;
  InsecureFormHost::current = &host;
  ASSERT_NO_FATAL_FAILURE(StartShownWindow(&InsecureFormHost::Callback));
  const std::string url = "https://localhost:" + std::to_string(server.Port()) + "/form.html";
  const struct {
    const char* name;
    intptr_t yes;
  } cases[] = {{"refused", 0}, {"sent", 1}};
  ASSERT_EQ(DRUV_OpenUrl(window_, url.c_str()), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  ASSERT_EQ(DRUV_PaintView(view_), 0);
  ASSERT_NO_FATAL_FAILURE(Tap(view_, 100, 20));
  ASSERT_EQ(FocusedKind(instance_), EDIT_KIND);
  ASSERT_EQ(DRUV_SetEditText(0, u"typed"), 0);
  ASSERT_EQ(DRUV_HasPendingForm(window_), 1);
  // The same typed form, refused first and then sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t asked = host.Asked();
    {
      std::lock_guard<std::mutex> hold(host_.lock);
      host_.finished_phases.clear();
    }
    ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&SubmitFirstForm),
                                        reinterpret_cast<intptr_t>(window_), 0, 0),
              0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.Asked() == asked && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(host.Asked(), asked + 1) << "the host was not asked";
    // Asked, nothing has gone yet.
    EXPECT_TRUE(nginx.Requests(0, 0).empty());
    EXPECT_EQ(DRUV_HasPendingForm(window_), 1);
    void* request = nullptr;
    {
      std::lock_guard<std::mutex> hold(host.lock);
      request = host.requests.back();
    }
    ASSERT_EQ(DRUV_AnswerMessageBox(request, c.yes), 0);
    if (c.yes) {
      // The form's request first; the new page's icon may follow.
      const std::vector<nimbo_testing::NginxPeer::Request> got = nginx.Requests(1, 30000);
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got[0].request_line.rfind("GET /got.html?q=typed ", 0), 0u) << got[0].request_line;
      ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
      EXPECT_EQ(DRUV_HasPendingForm(window_), 0);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_TRUE(nginx.Requests(0, 0).empty());
      EXPECT_EQ(DRUV_HasPendingForm(window_), 1) << "a refused form is no longer pending";
      EXPECT_EQ(ReadOnCore(window_, "single").text, u"typed");
    }
  }
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  DRUV_Shutdown();
  InsecureFormHost::current = nullptr;
  nginx.Stop();
}

TEST_F(DruvEmbeddingStartTest, AHandedOffFileReachesTheDevicesDrmStoreWithItsHeader) {
  WriteHostFile("My Documents/tune.dcf", "DCF");
  StartWindow();
  ASSERT_EQ(DRUV_HandOffContent("\\My Documents\\tune.dcf", "http://a.test/tune.dcf",
                                "application/vnd.oma.drm.content", 0),
            0);
  // The call runs later on the core thread.
  const std::string stored = wince::StandIn::HostPath(u"\\DRM Store\\tune.dcf");
  const std::string expected = "Content-Type: application/vnd.oma.drm.content\r\n\r\nDCF";
  for (int i = 0; i < 600 && SourceFile(stored) != expected; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(SourceFile(stored), expected);
  EXPECT_EQ(SourceFile(wince::StandIn::HostPath(u"\\My Documents\\tune.dcf")), "DCF");
}

}  // namespace

namespace {

TEST_F(DruvEmbeddingStartTest, AWindowThatRunsOutOfMemoryIsNotMadeAndLeavesNothingBehind) {
  StartWindow();
  // The first window warmed what windows share; each further one comes and
  // goes whole.
  ASSERT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  // The clock's calibration thread, started with the core, frees its
  // thread record when the wall clock's second turns, which on a loaded
  // machine falls inside the count: it is let finish and joined first.
  for (int i = 0; i < 500 && ClockCalibrationPoint() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(ClockCalibrationPoint(), 0u);
  StopClockCalibration();
  const int64_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    void* window = nullptr;
    const int32_t answer = DRUV_CreateWindow(instance_, &window, view_);
    if (answer == 0) {
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(DRUV_DestroyWindow(instance_, window), 0);
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(window, nullptr);
    }
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace

namespace {

EmbeddedWindowControl* ControlOf(void* window) {
  return dynamic_cast<EmbeddedWindowControl*>(static_cast<DruvWindow*>(window)->Control());
}

TEST_F(DruvEmbeddingStartTest, TheWindowControlKeepsItsScaleSecurityLevelAndScriptSwitch) {
  StartWindow();
  EmbeddedWindowControl* control = ControlOf(window_);
  ASSERT_NE(control, nullptr);
  BrowserWindow* window = control->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(control->GetScale(), 100);  // the display preference "Scale"
  const struct { int32_t asked, kept; } scales[] = {{5, 20}, {5000, 1000}, {150, 150}, {20, 20}};
  for (const auto& c : scales) {
    control->SetScale(c.asked);
    EXPECT_EQ(control->GetScale(), c.kept) << c.asked;
  }
  const struct {
    int32_t level, reported;
  } levels[] = {{0, 0}, {3, 3}, {4, 4}, {5, 5}, {-1, 5}, {9, 5}};
  for (const auto& c : levels) {
    // Only a fall below the level held counts; 10 starts again.
    window->SetSecurityState(10);
    window->SetSecurityState(c.level);
    EXPECT_EQ(control->GetSecurityLevel(), c.reported) << c.level;
  }
  control->SetWindowValue(1);
  EXPECT_TRUE(control->ScriptsDisabled());
  window->SetType(EmbeddedWindowControl::SCRIPTS_ALWAYS_TYPE);
  EXPECT_FALSE(control->ScriptsDisabled());
  const struct { int32_t mode, read; } modes[] = {{5, 5}, {2, 2}, {4, 4}, {7, 0}, {-1, 0}, {1, 1}};
  for (const auto& c : modes) {
    control->SetRenderingMode(c.mode);
    EXPECT_EQ(control->GetRenderingMode(), c.read) << c.mode;
  }
}

TEST_F(DruvEmbeddingStartTest, AWindowThePageOpensIsAskedForOfferedAndRemovedWhenRefused) {
  StartWindow();
  BrowserWindowList* list = BrowserWindowList::Current();
  ASSERT_NE(list, nullptr);
  WindowHost* host = list->GetHost();
  ASSERT_NE(host, nullptr);
  EmbeddedWindowControl* opener = ControlOf(window_);
  const int32_t windows_before = list->Count();
  const struct {
    int32_t wanted_answer, made_answer, result;
    std::vector<int32_t> codes;
  } cases[] = {{0, 0, 0, {4, 3}}, {1, 0, -1, {4}}, {0, 1, -1, {4, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted_answer << " " << c.made_answer);
    host_.codes.clear();
    host_.windows.clear();
    host_.answers = {{4, c.wanted_answer}, {3, c.made_answer}};
    Own<WindowControl> control = host->MakeWindowControl();
    ASSERT_NE(control, nullptr);
    WindowHost::NewWindowRequest request;
    request.opener = opener;
    request.width = 200;
    request.height = 100;
    EXPECT_EQ(host->OpenNewWindow(&control, request), c.result);
    EXPECT_EQ(host_.codes, c.codes);
    EXPECT_EQ(host_.windows.front(), window_);  // asked with the opener
    if (c.result == 0) {
      EXPECT_EQ(control, nullptr);
      EXPECT_EQ(list->Count(), windows_before + 1);
      void* made = host_.windows.back();
      EXPECT_NE(made, window_);
      host_.codes.clear();
      host->CloseWindow(ControlOf(made));
      EXPECT_EQ(host_.codes, std::vector<int32_t>{1});
    }
    EXPECT_EQ(list->Count(), windows_before);
  }
}

TEST_F(DruvEmbeddingStartTest, IgnoreTargetLoadsInTheOpenerAndWithoutOneOpensNormally) {
  WriteHostFile("page.html", "<p>x</p>");
  StartWindow();
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_UI)->WriteInt(10, 1), STATUS_OK);
  WindowHost* host = BrowserWindowList::Current()->GetHost();
  for (bool with_opener : {true, false}) {
    SCOPED_TRACE(with_opener);
    host_.codes.clear();
    Own<WindowControl> control = host->MakeWindowControl();
    WindowHost::NewWindowRequest request;
    request.opener = with_opener ? ControlOf(window_) : nullptr;
    request.pending_url = u"file:///page.html";
    const int32_t result = host->OpenNewWindow(&control, request);
    if (with_opener) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(std::count(host_.codes.begin(), host_.codes.end(), 4), 0);
      EXPECT_EQ(std::count(host_.codes.begin(), host_.codes.end(), 3), 0);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(std::count(host_.codes.begin(), host_.codes.end(), 3), 1);
    }
  }
}

TEST_F(DruvEmbeddingStartTest, AWindowTheCoreClosesGoesBeforeTheNextSliceWithCodeOne) {
  StartWindow();
  BrowserWindow* window = ControlOf(window_)->GetWindow();
  host_.codes.clear();
  host_.windows.clear();
  EXPECT_EQ(window->Close(), 1);
  // The close runs inside the window's own message: nothing goes yet.
  auto* instance = static_cast<DruvInstance*>(instance_);
  EXPECT_TRUE(instance->HasWindow(window_));
  EXPECT_TRUE(host_.codes.empty());
  bool handled = false;
  static_cast<void>(instance->RunCoreSlice(&handled));
  EXPECT_FALSE(instance->HasWindow(window_));
  EXPECT_EQ(host_.codes, std::vector<int32_t>{1});
  EXPECT_EQ(host_.windows, std::vector<void*>{window_});
  EXPECT_EQ(BrowserWindowList::Current()->Count(), 0);
}

TEST_F(DruvEmbeddingStartTest, HistoryEncodingAndImageModesOfAFreshWindow) {
  StartWindow();
  EmbeddedWindowControl* control = ControlOf(window_);
  BrowserWindow* window = control->GetWindow();
  const int32_t position = window->GetCurrentHistoryPosition();
  EXPECT_EQ(control->GoBack(), 0);
  EXPECT_EQ(control->GoForward(), 0);
  EXPECT_EQ(window->GetCurrentHistoryPosition(), position);
  EXPECT_EQ(control->CanStop(), 1);
  EXPECT_EQ(control->GetEncodingIndex(), 0);
  const struct {
    int32_t index;
    const char* forced;
    int32_t read;
  } encodings[] = {{1, "utf-8", 1},
                   {22, "windows-1252", 22},
                   {44, "autodetect-zh", 44},
                   {0, "", 0},
                   {45, "", 0}};
  for (const auto& c : encodings) {
    ASSERT_EQ(control->SetEncoding(c.index), STATUS_OK);
    EXPECT_STREQ(window->GetForcedEncoding().CStr(), c.forced) << c.index;
    EXPECT_EQ(control->GetEncodingIndex(), c.read) << c.index;
  }
  // A charset the table does not list reads as none.
  ASSERT_EQ(window->SetForcedEncoding("x-mac-roman"), STATUS_OK);
  EXPECT_EQ(control->GetEncodingIndex(), 0);
  const struct { int32_t mode, read; } images[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-3, 0}};
  for (const auto& c : images) {
    control->SetImageMode(c.mode);
    EXPECT_EQ(control->GetImageMode(), c.read) << c.mode;
  }
  control->SetUserMode(true);
  EXPECT_TRUE(control->IsUserMode());
  control->SetUserMode(false);
  EXPECT_FALSE(control->IsUserMode());
}

TEST_F(DruvEmbeddingStartTest, ACredentialQuestionIsAnsweredOnceByItsContextWord) {
  StartWindow();
  auto* instance = static_cast<DruvInstance*>(instance_);
  UrlModule* urls = UrlModule::Current();
  ASSERT_NE(urls, nullptr);
  UrlHost* host = nullptr;
  ASSERT_EQ(urls->Service()->GetHost("www.example.com", true, &host), STATUS_OK);
  UrlHandle url;
  ASSERT_EQ(urls->Facade()->GetUrl(&url, u"http://www.example.com/private"), STATUS_OK);
  AuthChallengeInfo challenge;
  challenge.scheme_flags = AUTH_FLAG_BASIC;
  challenge.realm = "Staff";
  challenge.host = host;
  challenge.port = 80;
  challenge.url_type = URL_TYPE_HTTP;
  ASSERT_EQ(urls->AuthQueue()->Add(url, challenge, false), 1);
  ASSERT_EQ(host_.contexts.size(), 1u);
  EXPECT_EQ(urls->AuthQueue()->PendingCount(), 1);
  const auto context = static_cast<uintptr_t>(host_.contexts[0]);
  EXPECT_FALSE(DruvAuthenticationListener::Supply(instance, context + 1, "alice", "pw"));
  EXPECT_FALSE(DruvAuthenticationListener::Cancel(instance, 0));
  EXPECT_TRUE(DruvAuthenticationListener::Supply(instance, context, "alice", "pw"));
  EXPECT_FALSE(DruvAuthenticationListener::Cancel(instance, context));
  EXPECT_EQ(urls->AuthQueue()->PendingCount(), 0);
  // A question the host does not take is refused at once.
  host_.answers = {{5, 1}};
  ASSERT_EQ(urls->AuthQueue()->Add(url, challenge, false), 1);
  EXPECT_EQ(urls->AuthQueue()->PendingCount(), 0);
  EXPECT_EQ(instance->PendingRequests().Count(), 0);
}

// The host's own calls answer a credential question by its word, whichever
// window they name: with credentials, or cancelled.
TEST_F(DruvEmbeddingStartTest, TheHostsCredentialCallsAnswerTheQuestionOfTheirWordOnce) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    if (cancel) {
      TearDown();
      SetUp();
    }
    StartWindow();
    UrlModule* urls = UrlModule::Current();
    UrlHost* host = nullptr;
    ASSERT_EQ(urls->Service()->GetHost("www.example.com", true, &host), STATUS_OK);
    UrlHandle url;
    ASSERT_EQ(urls->Facade()->GetUrl(&url, u"http://www.example.com/private"), STATUS_OK);
    AuthChallengeInfo challenge;
    challenge.scheme_flags = AUTH_FLAG_BASIC;
    challenge.realm = "Staff";
    challenge.host = host;
    challenge.port = 80;
    challenge.url_type = URL_TYPE_HTTP;
    const size_t asked = host_.contexts.size();
    ASSERT_EQ(urls->AuthQueue()->Add(url, challenge, false), 1);
    ASSERT_EQ(host_.contexts.size(), asked + 1);
    void* request = reinterpret_cast<void*>(host_.contexts.back());
    void* stale = reinterpret_cast<void*>(host_.contexts.back() + 1);
    EXPECT_EQ(DRUV_SendAuthentication(window_, "bob", "secret", stale), 0);
    EXPECT_EQ(DRUV_CancelAuthentication(window_, stale), 0);
    EXPECT_EQ(urls->AuthQueue()->PendingCount(), 1);
    if (cancel) {
      EXPECT_EQ(DRUV_CancelAuthentication(nullptr, request), 0);
    } else {
      EXPECT_EQ(DRUV_SendAuthentication(nullptr, "bob", "secret", request), 0);
    }
    EXPECT_EQ(urls->AuthQueue()->PendingCount(), 0);
    EXPECT_EQ(static_cast<DruvInstance*>(instance_)->PendingRequests().Count(), 0);
    // Answered once: the other call finds nothing.
    EXPECT_EQ(DRUV_SendAuthentication(window_, "eve", "x", request), 0);
    EXPECT_EQ(DRUV_CancelAuthentication(window_, request), 0);
  }
}

TEST_F(DruvEmbeddingStartTest, ThePortsOwnHostMessagesGoThroughTheInstanceWithoutWindow) {
  StartWindow();
  host_.codes.clear();
  host_.windows.clear();
  host_.answers = {{41, 0}, {42, 1}};
  EXPECT_EQ(GetPortEnvironment()->SendHostMessage(41, nullptr, 0), 0);
  intptr_t words[25] = {7};
  EXPECT_EQ(GetPortEnvironment()->SendHostMessage(42, words, 25), 1);
  EXPECT_EQ(host_.codes, (std::vector<int32_t>{41, 42}));
  EXPECT_EQ(host_.windows, (std::vector<void*>{nullptr, nullptr}));
}

// Button faces, frames and the CSS system colours come from the embedding's
// colour words: grey faces and white highlight text before any colour call,
// and the host's colours after one.
TEST_F(DruvEmbeddingStartTest, UiColoursComeFromTheEmbeddingsColourWords) {
  StartWindow();
  Own<PortUiDefaults> ui;
  ASSERT_EQ(PortUiDefaults::Create(&ui), STATUS_OK);
  struct Case {
    int32_t index;
    uint32_t colour;
  };
  const Case before[] = {
      {0, 0xC8CDD0},  // the base colour (208, 205, 200), red lowest
      {1, 0xE1E6EA},  {2, 0xAFB3B6},  {3, 0x96999C},  {5, 0xFFFFFF},  {6, 0x3366FF},
      {10, 0xC0C0C0}, {13, 0xFFFF66}, {17, 0x808080}, {20, 0xC0C0C0},  // the scrollbar colour
  };
  for (const Case& c : before) EXPECT_EQ(ui->GetUiColor(c.index), c.colour) << c.index;
  EXPECT_EQ(ui->GetScrollbarWidth(), 13);
  EXPECT_EQ(ui->GetCssSystemColor(4128), 0x6464FFu);  // Highlight
  EXPECT_EQ(ui->GetCssSystemColor(4129), 0xFFFFFFu);  // HighlightText
  EXPECT_EQ(ui->GetCssSystemColor(4145), 0xD0CDC8u);  // ThreeDFace

  // The background's bytes in memory order: 0, red, green, blue.
  EXPECT_EQ(DRUV_SetBackgroundColor(instance_, 0x30201000u, 0), 0);
  EXPECT_EQ(ui->GetUiColor(0), 0x302010u);
  EXPECT_EQ(DRUV_SetTextColors(instance_, 0x11223344u, 0, 0), 0);
  EXPECT_EQ(ui->GetUiColor(20), 0x112233u);
  EXPECT_EQ(DRUV_SetHighlightColors(instance_, 0xAABBCC00u, 0x11223300u, 0x44556600u, 0x77889900u),
            0);
  EXPECT_EQ(ui->GetUiColor(5), 0xAABBCCu);
  EXPECT_EQ(ui->GetUiColor(6), 0x112233u);
  EXPECT_EQ(DRUV_SetDefaultFont(instance_, 17), 0);
  EXPECT_EQ(ui->GetScrollbarHeight(), 17);
}

}  // namespace

namespace {

// Shows a file page in a 240 x 320 window on its screen and waits for it.
void ShowFilePage(void* instance, void** view, void** window, const char* url,
                  RecordingHost* host) {
  void* context = nullptr;
  void* pixels = nullptr;
  ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, view), 0);
  ASSERT_EQ(DRUV_AttachScreen(*view, 240, 320, 240), 0);
  ASSERT_EQ(DRUV_CreateWindow(instance, window, *view), 0);
  DruvRect rect{0, 0, 240, 320};
  ASSERT_EQ(DRUV_SetWindowRect(*window, &rect), 0);
  ASSERT_EQ(DRUV_ShowWindow(*window), 0);
  static_cast<void>(DRUV_Wake(instance));
  ASSERT_EQ(DRUV_OpenUrl(*window, url), 0);
  ASSERT_TRUE(host->WaitForFinish(std::chrono::seconds(60)));
  ASSERT_EQ(DRUV_PaintView(*view), 0);
}

TEST_F(DruvEmbeddingStartTest, ThePageBackgroundReadsAsItsRedGreenAndBlueBytes) {
  struct Case {
    const char* what;
    const char* markup;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"html element",
       "<html style='background:#123456'><body>x</body></html>",
       {255, 0x12, 0x34, 0x56}},
      {"body colour on the canvas",
       "<html><body bgcolor='#a0b0c0'>x</body></html>",
       {255, 0xA0, 0xB0, 0xC0}},
      {"named colour", "<html style='background:navy'><body>x</body></html>", {255, 0, 0, 0x80}},
      {"none", "<html><body>x</body></html>", {255, 255, 255, 255}},
  };
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "bg" + std::to_string(n++) + ".html";
    WriteHostFile(name, c.markup);
    {
      std::lock_guard<std::mutex> hold(host_.lock);
      host_.finished_phases.clear();
    }
    void* view = nullptr;
    void* window = nullptr;
    ShowFilePage(instance_, &view, &window, ("file:///" + name).c_str(), &host_);
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(DRUV_GetBackgroundColor(window, bytes), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), c.bytes);
    EXPECT_EQ(DRUV_GetBackgroundColor(window, nullptr), 1);
    EXPECT_EQ(DRUV_DestroyWindow(instance_, window), 0);
    uint8_t untouched[4] = {1, 2, 3, 4};
    EXPECT_EQ(DRUV_GetBackgroundColor(window, untouched), -2) << "a window gone";
    EXPECT_EQ(untouched[0], 1);
  }
}

// The host serves a scheme of its own: registered, its page's load asks
// the host (code 44), the host hands over the type, the markup in two
// pieces and the end, and the window shows and paints the page.
struct ProtocolHost {
  static int32_t Callback(void* data, void* window, int32_t code, DruvHostMessage* message) {
    if (code == 44 && message) {
      std::lock_guard<std::mutex> hold(current->lock);
      current->requests.push_back(reinterpret_cast<void*>(message->words[2]));
      current->urls.emplace_back(reinterpret_cast<const char*>(message->words[0]));
    }
    return RecordingHost::Callback(data, window, code, message);
  }
  static ProtocolHost* current;
  std::mutex lock;
  std::vector<void*> requests;
  std::vector<std::string> urls;
};
ProtocolHost* ProtocolHost::current = nullptr;

TEST_F(DruvEmbeddingStartTest, APageOfASchemeTheHostServesIsShownAndPainted) {
  ProtocolHost host;
  ProtocolHost::current = &host;
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &ProtocolHost::Callback, nullptr), 0);
  ASSERT_EQ(DRUV_RegisterProtocol(instance_, "appdata"), 0);
  void* context = nullptr;
  void* pixels = nullptr;
  ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &view_), 0);
  ASSERT_EQ(DRUV_AttachScreen(view_, 240, 320, 240), 0);
  ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, view_), 0);
  DruvRect rect{0, 0, 240, 320};
  ASSERT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
  ASSERT_EQ(DRUV_ShowWindow(window_), 0);
  static_cast<void>(DRUV_Wake(instance_));
  ASSERT_EQ(DRUV_OpenUrl(window_, "appdata:start"), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  void* request = nullptr;
  while (!request && std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard<std::mutex> hold(host.lock);
      if (!host.requests.empty()) request = host.requests.front();
    }
    if (!request) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(request, nullptr) << "the host was not asked";
  EXPECT_EQ(host.urls.front(), "appdata:start");
  const std::string first = "<html><head><title>Served</title></head>";
  const std::string second = "<body style='margin:0;background:#123456'><p>x</p></body></html>";
  EXPECT_EQ(DRUV_SetProtocolContentType(request, "text/html"), 0);
  EXPECT_EQ(DRUV_AppendProtocolData(request, first.data(), static_cast<intptr_t>(first.size())), 0);
  EXPECT_EQ(DRUV_AppendProtocolData(request, second.data(), static_cast<intptr_t>(second.size())),
            0);
  EXPECT_EQ(DRUV_FinishProtocolData(request), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  EXPECT_EQ(host_.finished_phases.front(), 0);
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    EXPECT_NE(std::find(host_.titles.begin(), host_.titles.end(), "Served"), host_.titles.end());
  }
  ASSERT_EQ(DRUV_PaintView(view_), 0);
  uint8_t bytes[4] = {};
  EXPECT_EQ(DRUV_GetBackgroundColor(window_, bytes), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{255, 0x12, 0x34, 0x56}));
  // Below the text the page's background fills the view.
  const auto* screen = static_cast<const uint32_t*>(pixels);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen[300 * 240 + 120] & 0xFFFFFFu, 0x123456u);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  ProtocolHost::current = nullptr;
}

TEST_F(DruvEmbeddingStartTest, ASavedPageIsItsLoadedBytesUnderThePathOrInTheFolderByItsName) {
  const std::string page =
      "<html><head><title>Kept</title></head><body><p>kept text</p></body></html>";
  WriteHostFile("kept.html", page);
  WriteHostFile("Saved/.keep", "");
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
  ShowFilePage(instance_, &view_, &window_, "file:///kept.html", &host_);
  // Flag 0: the path is the file.
  EXPECT_EQ(DRUV_SavePage(window_, 0, "\\Saved\\copy.htm"), 0);
  EXPECT_EQ(ReadHostFile("Saved/copy.htm"), page);
  // Flag 1: the page's own name in the folder.
  EXPECT_EQ(DRUV_SavePage(window_, 1, "\\Saved"), 0);
  EXPECT_EQ(ReadHostFile("Saved/kept.html"), page);
  // As text under a .TXT name.
  EXPECT_EQ(DRUV_SavePage(window_, 0, "\\Saved\\copy.TXT"), 0);
  EXPECT_NE(ReadHostFile("Saved/copy.TXT").find("kept text"), std::string::npos);
  EXPECT_EQ(ReadHostFile("Saved/copy.TXT").find("<p>"), std::string::npos);
  // No path, an empty one, a folder as the file: nothing written.
  EXPECT_EQ(DRUV_SavePage(window_, 0, nullptr), 1);
  EXPECT_EQ(DRUV_SavePage(window_, 0, ""), 1);
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.codes.clear();
    host_.windows.clear();
  }
  EXPECT_EQ(DRUV_SavePage(window_, 0, "\\Saved"), 1);
  {
    // The failed copy is shown to the user in the window's own box.
    std::lock_guard<std::mutex> hold(host_.lock);
    const auto box = std::find(host_.codes.begin(), host_.codes.end(), 35);
    ASSERT_NE(box, host_.codes.end());
    EXPECT_EQ(host_.windows[box - host_.codes.begin()], window_);
  }
  EXPECT_EQ(DRUV_SavePage(nullptr, 0, "\\Saved\\none.htm"), 1);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// A store with so many bytes free.
class StoreWithRoom final : public DruvStoreSpace {
 public:
  explicit StoreWithRoom(int64_t bytes) : bytes_(bytes) {}
  int64_t FreeBytes(std::u16string_view) override { return bytes_; }

 private:
  int64_t bytes_;
};

TEST_F(DruvEmbeddingStartTest, AUrlsDataIsSavedOnlyWhereTheStoreHasRoomForIt) {
  const std::string page = "<html><body><p>data to keep</p></body></html>";
  WriteHostFile("data.html", page);
  WriteHostFile("Saved/.keep", "");
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
  ShowFilePage(instance_, &view_, &window_, "file:///data.html", &host_);
  EXPECT_EQ(DRUV_SaveUrlData(u"file:///data.html", u"\\Saved\\copy.htm"), 0);
  EXPECT_EQ(ReadHostFile("Saved/copy.htm"), page);
  // One byte short of the page.
  StoreWithRoom full(static_cast<int64_t>(page.size()) - 1);
  DruvSetStoreSpace(&full);
  EXPECT_EQ(DRUV_SaveUrlData(u"file:///data.html", u"\\Saved\\full.htm"), 1);
  EXPECT_FALSE(HostFileExists("Saved/full.htm"));
  StoreWithRoom room(static_cast<int64_t>(page.size()));
  DruvSetStoreSpace(&room);
  EXPECT_EQ(DRUV_SaveUrlData(u"file:///data.html", u"\\Saved\\room.htm"), 0);
  EXPECT_EQ(ReadHostFile("Saved/room.htm"), page);
  DruvSetStoreSpace(nullptr);
  // No URL or no file name, and a URL never loaded.
  EXPECT_EQ(DRUV_SaveUrlData(u"", u"\\Saved\\x.htm"), -3);
  EXPECT_EQ(DRUV_SaveUrlData(u"file:///data.html", nullptr), -3);
  EXPECT_EQ(DRUV_SaveUrlData(u"file:///never.html", u"\\Saved\\never.htm"), 1);
  EXPECT_FALSE(HostFileExists("Saved/never.htm"));
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

TEST_F(DruvEmbeddingStartTest, TheDevicesVolumesDecideWhetherAUrlsDataHasRoom) {
  const std::string page = "<html><body><p>data to keep</p></body></html>";
  WriteHostFile("data.html", page);
  WriteHostFile("Saved/.keep", "");
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
  ShowFilePage(instance_, &view_, &window_, "file:///data.html", &host_);
  const struct {
    int64_t free_bytes;
    const char16_t* file;
    int32_t answer;
  } cases[] = {{static_cast<int64_t>(page.size()) - 1, u"\\Saved\\full.htm", 1},
               {static_cast<int64_t>(page.size()), u"\\Saved\\room.htm", 0},
               {0, u"\\empty.htm", 1},
               {-1, u"\\Saved\\host.htm", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free_bytes);
    wince::StandIn::SetFreeDiskBytes(c.free_bytes);
    EXPECT_EQ(DRUV_SaveUrlData(u"file:///data.html", c.file), c.answer);
    const std::string stored = wince::StandIn::HostPath(c.file);
    EXPECT_EQ(SourceFile(stored), c.answer == 0 ? page : "");
  }
  // A volume that cannot tell its room does not stop the copy.
  wince::StandIn::SetFreeDiskBytes(0);
  wince::StandIn::InjectFault(wince::Fault::DISK_SPACE, wince::ERROR_NOT_SUPPORTED);
  EXPECT_EQ(DRUV_SaveUrlData(u"file:///data.html", u"\\Saved\\unknown.htm"), 0);
  wince::StandIn::SetFreeDiskBytes(-1);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// One bookmark list: a root and an entry in it.
class OneBookmark final : public DruvHotlists {
 public:
  OneBookmark() { marks.Entry(2, u"Daily", u"http://daily.test/"); }
  DruvHotlist* Bookmarks() override { return &marks; }
  DruvHotlist* SavedPages() override { return nullptr; }
  druv_test::TreeDouble marks{{{1, {0, DruvHotlist::FOLDER}}, {2, {1, DruvHotlist::ENTRY}}}};
};

TEST_F(DruvEmbeddingStartTest, EachHostThreadGetsItsOwnCopyOfABookmarksText) {
  StartWindow();
  OneBookmark lists;
  DruvHotlists::Install(&lists);
  static_cast<void>(DRUV_Wake(instance_));
  // The copies are made on the core thread, each into the asking thread's
  // buffer.
  const uni_char* mine = DRUV_GetBookmarkUrl(2);
  const uni_char* other = nullptr;
  std::u16string other_text;
  std::thread([&] {
    other = DRUV_GetBookmarkUrl(2);
    if (other) other_text = other;
  }).join();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(std::u16string(mine), u"http://daily.test/");
  EXPECT_EQ(other_text, u"http://daily.test/");
  EXPECT_NE(other, mine);
  const uni_char* title = DRUV_GetBookmarkTitle(2);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::u16string(title), u"Daily");
  EXPECT_EQ(DRUV_GetBookmarkShortName(1), nullptr);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  DRUV_Shutdown();
  DruvHotlists::Install(nullptr);
}

// What a page copy must leave out, and what it keeps.
constexpr const char* SNAPSHOT_SOURCE =
    "<html><head><title>T</title><script>var a=1</script>"
    "<meta http-equiv=Refresh content=\"0;url=javascript:evil()\"></head>"
    "<body onload=\"go()\"><p id=kept ONCLICK=\"x()\">kept text</p>"
    "<a href=\" JavaScript:evil()\">one</a><a href=\"page2.html\">two</a>"
    "<a href=\"java&#9;scr&#10;ipt:evil()\">three</a><img src=\"\x01vbscript:evil()\">"
    "<iframe srcdoc=\"<script>y()</script>\"></iframe>"
    "<svg><script>z()</script></svg><!-- \"><script>w()</script> --></body></html>";

struct ShownPage {
  BrowserWindow* browser = nullptr;
  std::string address;
  std::string markup;
};

// The markup and address of the browser window's page, read on the core
// thread; with no window given, of the newest window of the list.
void ReadShownPage(intptr_t window_word, intptr_t out_word, intptr_t) {
  auto* out = reinterpret_cast<ShownPage*>(out_word);
  BrowserWindow* browser =
      window_word ? DruvBrowserWindowOf(reinterpret_cast<DruvWindow*>(window_word)) : nullptr;
  if (!browser && BrowserWindowList::Current()) {
    for (BrowserWindow* w = BrowserWindowList::Current()->First(); w;
         w = static_cast<BrowserWindow*>(w->Next()))
      browser = w;
  }
  out->browser = browser;
  auto* page = browser ? dynamic_cast<PageDocument*>(browser->GetCurrentDocument()) : nullptr;
  if (!page || !page->GetRootElement()) return;
  TextBuffer text;
  if (page->GetRootElement()->SerializeMarkupSafe(&text, false, false, nullptr, false).IsOk())
    out->markup.assign(text.CStr(), text.CStr() + text.Length());
  UniString name;
  if (page->GetUrl().CopyUniStringAttribute(URL_USTR_NAME, &name).IsOk())
    out->address.assign(name.CStr(), name.CStr() + name.Length());
}

ShownPage Shown(void* window) {
  ShownPage page;
  EXPECT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ReadShownPage),
                                      reinterpret_cast<intptr_t>(window),
                                      reinterpret_cast<intptr_t>(&page), 0),
            0);
  return page;
}

void ExpectASafeCopy(const ShownPage& copy) {
  SCOPED_TRACE(copy.address + " " + copy.markup);
  EXPECT_EQ(copy.address.rfind("nimbo:", 0), 0u) << copy.address;
  EXPECT_NE(copy.markup.find("kept text"), std::string::npos) << copy.markup;
  EXPECT_NE(copy.markup.find("id=\"kept\""), std::string::npos) << copy.markup;
  EXPECT_NE(copy.markup.find("href=\"page2.html\""), std::string::npos) << copy.markup;
  // Relative links resolve against the page the copy was made of.
  EXPECT_NE(copy.markup.find("<BASE href=\"file:///snap.html\">"), std::string::npos)
      << copy.markup;
  for (const char* gone : {"SCRIPT", "script", "onload", "ONCLICK", "onclick", "JavaScript",
                           "srcdoc", "var a", "w()", "evil", "Refresh"}) {
    EXPECT_EQ(copy.markup.find(gone), std::string::npos) << gone << " in " << copy.markup;
  }
}

TEST_F(DruvEmbeddingStartTest, APageCopyShownInAnotherWindowKeepsThePageButNothingThatRuns) {
  WriteHostFile("snap.html", SNAPSHOT_SOURCE);
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
  ShowFilePage(instance_, &view_, &window_, "file:///snap.html", &host_);
  void* context = nullptr;
  void* pixels = nullptr;
  void* other_view = nullptr;
  ASSERT_EQ(DRUV_CreateBitmapView(240, 320, 0, nullptr, &context, &pixels, &other_view), 0);
  void* other = nullptr;
  ASSERT_EQ(DRUV_CreateWindow(instance_, &other, other_view), 0);
  EXPECT_EQ(DRUV_ShowPageInfo(window_, nullptr), 1);
  EXPECT_EQ(DRUV_ShowPageInfo(nullptr, other), 1);
  EXPECT_EQ(DRUV_ShowPageInfo(other, window_), 1);  // the other window shows nothing
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
  }
  ASSERT_EQ(DRUV_ShowPageInfo(window_, other), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  ExpectASafeCopy(Shown(other));
  // The source still shows its own page.
  EXPECT_EQ(Shown(window_).address, "file:///snap.html");
  EXPECT_EQ(DRUV_DestroyWindow(instance_, other), 0);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

TEST_F(DruvEmbeddingStartTest, APageCopyOpensInANewWindowTheHostIsOffered) {
  WriteHostFile("snap.html", SNAPSHOT_SOURCE);
  ASSERT_EQ(DRUV_Start(), 0);
  ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordingHost::Callback, nullptr), 0);
  ShowFilePage(instance_, &view_, &window_, "file:///snap.html", &host_);
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
    host_.codes.clear();
  }
  ASSERT_EQ(DRUV_OpenGeneratedPage(window_), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  const std::vector<int32_t> codes = host_.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), 4), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 3), codes.end());
  const ShownPage copy = Shown(nullptr);
  EXPECT_NE(copy.browser, Shown(window_).browser);
  ExpectASafeCopy(copy);
  EXPECT_EQ(DRUV_OpenGeneratedPage(nullptr), 0);  // queued: the answer comes later
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

TEST_F(DruvEmbeddingStartTest, TheElementValueIsKeptByTheWindow) {
  StartWindow();
  EXPECT_EQ(DRUV_ScrollToElement(window_, 7, 0, 0), 1);
  EXPECT_EQ(DruvEmbeddedControlOf(static_cast<DruvWindow*>(window_))->GetElementValue(), 7);
  EXPECT_EQ(DRUV_ScrollToElement(nullptr, 7, 0, 0), -3);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// What the core thread sees of the script engine.
struct EngineSeen {
  bool given = false;
  uint64_t collections = 0;
};

void ReadEngine(intptr_t out_word, intptr_t post, intptr_t) {
  auto* out = reinterpret_cast<EngineSeen*>(out_word);
  ScriptEngineService* service = CoreScriptEngineService();
  ScriptEngineGlobals* engine = ScriptEngine::Globals();
  out->given = service && engine && service->Engine() == engine;
  if (engine) out->collections = engine->heap.Stats().collections;
  if (!post || !engine) return;
  // Unreachable cells enough for a requested collection to run.
  for (size_t made = 0; made < 2 * ScriptHeap::EXPLICIT_MINIMUM; made += 1024)
    engine->heap.AllocateCell(1024, KindBits(CELL_KIND_CHARS));
  static_cast<void>(g_core.MainRouter()->Post(MSG_SCRIPT_COLLECT, 0, 0));
}

// The engine runs from the instance's start, before any page, and its
// service has it: the collect message collects.
TEST_F(DruvEmbeddingStartTest, TheScriptEngineStartsWithTheInstanceAndHearsTheCollectMessage) {
  StartShownWindow();
  EngineSeen before;
  ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ReadEngine),
                                      reinterpret_cast<intptr_t>(&before), 1, 0),
            0);
  ASSERT_TRUE(before.given);
  EngineSeen after;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    // Calls one after another would keep the core thread on its calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ReadEngine),
                                        reinterpret_cast<intptr_t>(&after), 0, 0),
              0);
  } while (after.collections == before.collections && std::chrono::steady_clock::now() < limit);
  EXPECT_EQ(after.collections, before.collections + 1);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

// The page the keypad highlights opens when the host invokes the window's
// action, as its key would.
TEST_F(DruvEmbeddingStartTest, TheWindowsActionOpensTheLinkAKeypadMoveHighlighted) {
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  const std::string second = "<html><head><title>Second</title></head><body>there</body></html>";
  options.files = {{"links.html",
                    "<html><body style=\"margin:0;font-size:30px\">"
                    "<p><a href=\"first.html\">first</a></p>"
                    "<p><a href=\"second.html\">second</a></p></body></html>"},
                   {"first.html", "<html><body>first</body></html>"},
                   {"second.html", second}};
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
  ASSERT_EQ(DRUV_OpenUrl(window_, (base + "links.html").c_str()), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  // Down twice (direction 3, scrolling allowed): the second link.
  for (int i = 0; i < 2; ++i) static_cast<void>(DRUV_NavigateDirection(window_, 3, 0, 0, 0, 1));
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.finished_phases.clear();
    host_.finished_bytes = 0;
  }
  EXPECT_EQ(DRUV_InvokeWindowAction(window_), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(30))) << "the action opened nothing";
  EXPECT_EQ(host_.finished_bytes, static_cast<intptr_t>(second.size()));
  EXPECT_EQ(Shown(window_).address, base + "second.html");
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
  nginx.Stop();
}

// The id of the element the window's page highlights, read on the core
// thread; "<none>" without one.
void ReadHighlightedId(intptr_t window_word, intptr_t out_word, intptr_t) {
  auto* out = reinterpret_cast<std::string*>(out_word);
  BrowserWindow* browser = DruvBrowserWindowOf(reinterpret_cast<DruvWindow*>(window_word));
  auto* page = browser ? dynamic_cast<PageDocument*>(browser->GetCurrentDocument()) : nullptr;
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  const MarkupNode* element = host ? host->Document()->navigationElement : nullptr;
  const uni_char* id = element ? element->GetIdValue() : nullptr;
  *out = id ? std::string(id, id + std::u16string_view(id).size()) : "<none>";
}

std::string HighlightedId(void* window) {
  std::string id;
  EXPECT_EQ(DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&ReadHighlightedId),
                                      reinterpret_cast<intptr_t>(window),
                                      reinterpret_cast<intptr_t>(&id), 0),
            0);
  return id;
}

// The host's keys, pressed and released: Ctrl A selects the page, Ctrl C
// copies it to the clipboard, Tab steps through its fields and its link
// with a tab index.
TEST_F(DruvEmbeddingStartTest, TabCtrlAAndCtrlCStepSelectAndCopyOnTheShownPage) {
  constexpr intptr_t PRESS = 0, RELEASE = 1;
  constexpr intptr_t HOST_TAB = 0xE035, HOST_CONTROL = 0xE03A, CTRL = 0x01;
  WriteHostFile("keys.html",
                "<html><body><p>some words</p><p><input id=a> <a id=b href=x.html "
                "tabindex=0>x</a> <a id=n href=y.html>y</a> <input id=c></p></body></html>");
  // The program's shipped shortcuts.
  WriteHostFile(std::string(PROFILE) + "input.ini", SourceFile(NIMBO_SOURCE_DIR "/data/input.ini"));
  DruvInstall(&platform_, &startup_);
  ASSERT_NO_FATAL_FAILURE(StartShownWindow());
  ASSERT_EQ(DRUV_OpenUrl(window_, "file:///keys.html"), 0);
  ASSERT_TRUE(host_.WaitForFinish(std::chrono::seconds(60)));
  ASSERT_EQ(DRUV_FocusDocumentView(window_), 0);
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    host_.keeps_clipboard = true;
  }
  auto control_key = [&](intptr_t key) {
    EXPECT_EQ(DRUV_SendKeyEvent(PRESS, HOST_CONTROL, 0), 0);
    EXPECT_EQ(DRUV_SendKeyEvent(PRESS, key, CTRL), 0);
    EXPECT_EQ(DRUV_SendKeyEvent(RELEASE, key, CTRL), 0);
    EXPECT_EQ(DRUV_SendKeyEvent(RELEASE, HOST_CONTROL, CTRL), 0);
  };
  control_key('A');
  uni_char* selected = nullptr;
  ASSERT_EQ(DRUV_GetSelectionText(window_, &selected), 0) << "Ctrl A selected nothing";
  ASSERT_NE(selected, nullptr);
  EXPECT_NE(std::u16string(selected).find(u"some words"), std::u16string::npos);
  CoreFree(selected);
  control_key('C');
  EXPECT_NE(Shown(window_).address, "");
  {
    std::lock_guard<std::mutex> hold(host_.lock);
    EXPECT_NE(host_.clipboard.find("some words"), std::string::npos) << host_.clipboard;
  }
  for (const char* id : {"a", "b", "c", "a"}) {
    EXPECT_EQ(DRUV_SendKeyEvent(PRESS, HOST_TAB, 0), 0);
    EXPECT_EQ(DRUV_SendKeyEvent(RELEASE, HOST_TAB, 0), 0);
    EXPECT_EQ(HighlightedId(window_), id);
  }
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
}

}  // namespace
