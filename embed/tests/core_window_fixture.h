// A real core for the embedding calls: the window list, the core's window
// controls and their browser windows, each on a platform window of its
// own, an instance that hands them out, and every DRUV_ call run through
// the router in direct mode. The host's callback records what it is sent.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/prefs/input/input_action_names.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_globals.h"
#include "embed/druv_implementation.h"
#include "embed/druv_instance.h"
#include "embed/druv_instance_setup.h"
#include "embed/druv_interface.h"
#include "embed/druv_window.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"
#include "embed/tests/null_instance_setup.h"
#include "embed/tests/routing_implementation.h"
#include "embed/window_control/embedded_window_control.h"
#include "embed/window_control/window_control_manager.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"

namespace druv_test {

struct HostCall {
  void* window;
  int32_t code;
  intptr_t first_words[2];
};

inline std::vector<HostCall>* g_host_calls = nullptr;
// A test's own host, called after the record is made; its answer is the
// host's.
inline DruvHostCallback g_host_answer = nullptr;

inline int32_t RecordHost(void*, void* window, int32_t code, DruvHostMessage* message) {
  HostCall call{window, code, {-1, -1}};
  if (message) {
    call.first_words[0] = message->words[0];
    call.first_words[1] = message->words[1];
  }
  if (g_host_calls) g_host_calls->push_back(call);
  return g_host_answer ? g_host_answer(nullptr, window, code, message) : 0;
}

class CoreWindowFixture : public PagesFixture {
 protected:
  // The embedding's call queue and the table of input action names live
  // for the process once made.
  CoreWindowFixture() {
    MadeForTheProcess([] {
      DruvAsyncQueue::Get();
      int32_t id = 0;
      (void)GetActionIdByName(u"", &id);
    });
  }
  Status InstallMore() override {
    return g_core.InstallModule(BrowserWindowListModule::SLOT, &list_module_);
  }

  void SetUp() override {
    // A suite before this one in the same program may leave its core.
    if (Core::Exists()) Core::Delete();
    PagesFixture::SetUp();
    if (HasFatalFailure()) return;
    DruvAsyncQueue::Get().ResetForTests();
    PortPixelRoutines::Install();
    WindowViewTree::Install(CompositorWindowTree::Get());
    g_host_calls = &host_calls_;
    platform_ = std::make_unique<FakeDruvPlatform>();
    DruvInstall(platform_.get(), &implementation_);
    ASSERT_EQ(DruvGlobals::Init(&core_setup_), 0);
    manager_ = MakeOwn<WindowControlManager>();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(manager_->Register());
    setup_.manager = manager_.get();
    instance_ = MakeOwn<DruvInstance>(&RecordHost, &setup_);
    DruvEmbeddingModule::Get().instance = instance_.get();
    window_ = OpenWindow();
  }
  void TearDown() override {
    if (instance_) {
      for (void* window : windows_) EXPECT_EQ(DRUV_DestroyWindow(instance_.get(), window), 0);
    }
    instance_.reset();
    DruvEmbeddingModule::Get().instance = nullptr;
    manager_.reset();
    static_cast<void>(DruvGlobals::Destroy(&core_setup_));
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    platform_.reset();
    g_host_calls = nullptr;
    g_host_answer = nullptr;
    WindowViewTree::Install(nullptr);
    PagesFixture::TearDown();
  }

  void* OpenWindow() {
    void* window = nullptr;
    EXPECT_EQ(DRUV_CreateWindow(instance_.get(), &window, &view_tag_), 0);
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    windows_.push_back(window);
    DruvRect rect{0, 0, 240, 320};
    EXPECT_EQ(DRUV_SetWindowRect(window, &rect), 0);
    return window;
  }
  BrowserWindow* Browser(void* window) {
    return DruvBrowserWindowOf(static_cast<DruvWindow*>(window));
  }
  EmbeddedWindowControl* Control(void* window) {
    return DruvEmbeddedControlOf(static_cast<DruvWindow*>(window));
  }
  // Entries at positions 1 to count, as pages the window went through,
  // with the window at the given position.
  void MakeHistory(void* window, int32_t count, int32_t current) {
    BrowserWindow* browser = Browser(window);
    ASSERT_NE(browser, nullptr);
    NavigationManager* manager = browser->GetNavigationManager();
    for (int32_t i = 1; i <= count; ++i) {
      const std::string name = "http://pages.test/p" + std::to_string(i) + ".html";
      const std::u16string title = i == 2 ? u"" : u"Page \u00e9" + std::u16string(1, u'0' + i);
      ASSERT_EQ(manager->AddEntryForUrl(Url(name.c_str()), false, i, title), STATUS_OK);
    }
    browser->SetHistoryBounds(1, count);
    browser->SetHistoryPosition(current, false);
  }
  void Counts(void* window, intptr_t* back, intptr_t* forward) {
    *back = *forward = -1;
    ASSERT_EQ(DRUV_GetHistoryCounts(window, back, forward), 0);
  }

  BrowserWindowListModule list_module_;
  std::unique_ptr<FakeDruvPlatform> platform_;
  RoutingImplementation implementation_;
  FakeCoreSetup core_setup_;
  NullInstanceSetup setup_;
  Own<WindowControlManager> manager_;
  Own<DruvInstance> instance_;
  std::vector<void*> windows_;
  std::vector<HostCall> host_calls_;
  int view_tag_ = 0;
  void* window_ = nullptr;
};

}  // namespace druv_test
