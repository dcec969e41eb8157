// Whole cores of the embedding over one device folder that outlives them.
// Each is started as the host starts one, through the embedding's own
// instance start-up (folders, preferences, modules, the instance's
// listeners) with the URL, security, markup, language and window modules,
// the HTTP loader over the port's real sockets and one window. A test stops
// a core and starts a new one over the same profile, as at the program's
// next start.
#pragma once

#include <gtest/gtest.h>
#include <wince/window.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/language/language_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/net/http_info.h"
#include "core/net/http_server_entry.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/testing/reader_charsets.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_instance_setup.h"
#include "embed/druv_interface.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"
#include "embed/window_control/window_control_manager.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/tests/always_connected.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"

namespace druv_test {

// What the instance's start-up asks of the device, for one core: its
// modules, then the network and the https loader once they run.
class HttpsInstanceSetup final : public DruvInstanceSetup {
 public:
  using Prepare = std::function<Status(TlsSettings&)>;
  explicit HttpsInstanceSetup(Prepare prepare) : prepare_(std::move(prepare)) {}

  Status PrepareFolders(const FolderTable&) override { return STATUS_OK; }
  Status ChooseLanguageFile(UniString* name) override { return name->Set(u""); }
  bool FileExists(const uni_char*) override { return false; }
  // The core is handed raw pointers to modules that are members of this object, so this object has
  // to outlive the core. StopCore keeps to that by deleting the core before it resets core_. The
  // first module that fails to install ends the loop and its status is returned.
  Status InstallModules() override {
    const std::pair<int, CoreModule*> modules[] = {{ConsoleModule::SLOT, &console_},
                                                   {UrlModule::SLOT, &urls_},
                                                   {MarkupModule::SLOT, &markup_},
                                                   {PrefModule::SLOT, &prefs_},
                                                   {BrowserWindowListModule::SLOT, &windows_},
                                                   {SecurityModule::SLOT, &security_},
                                                   {LanguageModule::SLOT, &language_}};
    for (const auto& [slot, module] : modules) RETURN_IF_ERROR(g_core.InstallModule(slot, module));
    return STATUS_OK;
  }
  // Runs after InstallModules and ends with the test's own settings, because prepare_ needs the
  // global TLS settings to exist. It uses manager_ without a null check, so MakeWindowControls
  // must have succeeded before the instance is created.
  Status ModulesReady() override {
    const std::string path = std::string(NIMBO_SOURCE_DIR) + "/data/english.lng";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. A file that did not open gives an empty string, and the load below then gets a
    // size of 0.
    const std::string texts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!manager_->Register()) return STATUS_ERROR;
    RETURN_IF_ERROR(language_.Manager()->LoadFromBytes(texts.data(), texts.size()));
    RETURN_IF_ERROR(RecoveryFrame::Run([this] { loaders_.Init(CoreStartupInfo()); }));
    RETURN_IF_ERROR(RecoveryFrame::Run([this] { charsets_.Init(CoreStartupInfo()); }));
    // Set before the network window and the TLS settings are made, so that a start which fails in
    // one of those steps or in prepare_ still gets its hooks taken down by StopNetwork.
    loaders_running_ = true;
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeUrlHttpLoader);
    SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeUrlHttpLoader);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    // This hook and the data connection below point at members of this object, so they must be
    // cleared before it is destroyed.
    SetUrlReaderHook(&reader_charsets_);
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    SetDataConnection(&connection_);
    RETURN_IF_ERROR(CreateNetworkWindow());
    if (!TlsSettings::EnsureGlobal()) return STATUS_ERROR;
    return prepare_(*TlsSettings::Global());
  }
  void FoldersGone() override {}
  DruvWindowControlManager* WindowControls() override { return manager_.get(); }

  bool MakeWindowControls() {
    manager_ = MakeOwn<WindowControlManager>();
    return manager_ != nullptr;
  }
  // Before the modules go: the loaders, the sockets and the network.
  void StopNetwork() {
    // Makes a second call harmless, as well as a call after a start that never got as far as the
    // loaders.
    if (!loaders_running_) return;
    loaders_running_ = false;
    for (int i = 0; i < 3; ++i) {
      // The state is looked up again in each round, and a round without one does nothing. The core
      // must still exist here, which is why StopCore calls this ahead of Core::Delete.
      if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
    }
    loaders_.Destroy();
    charsets_.Destroy();
    DestroyNetworkWindow();
    SetDataConnection(nullptr);
    SetUrlSocketAddressFactory(nullptr);
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    SetUrlReaderHook(nullptr);
    // ModulesReady sets no link maker. Clearing it here keeps one that was set while the core ran
    // from passing to the next core.
    SetHttpTlsLinkMaker(nullptr);
  }
  // Kept apart from StopNetwork because the instance got the bare pointer from WindowControls, so
  // the manager may go only after the instance is destroyed.
  void DropWindowControls() { manager_.reset(); }

 private:
  // Called without a check for an empty function, which would throw, so a callable must always be
  // given.
  Prepare prepare_;
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  PrefModule prefs_;
  BrowserWindowListModule windows_;
  SecurityModule security_;
  LanguageModule language_;
  // This module and charsets_ are not in the InstallModules table: ModulesReady initialises them
  // by hand and StopNetwork destroys them by hand.
  HttpLoaderModule loaders_;
  CharsetModule charsets_;
  ReaderCharsets reader_charsets_;
  bool loaders_running_ = false;
  network_testing::AlwaysConnected connection_;
  Own<WindowControlManager> manager_;
};

class HttpsWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.SetUp();
    // PrepareFolders creates nothing, so the folders are made here, once per test and not once per
    // core. That is what lets a restarted core find the files of the one before.
    for (const char16_t* name : {u"\\Profile", u"\\Application Data\\Nimbo 1.0"}) {
      std::filesystem::create_directories(folder_.Host(name));
    }
    StartCore();
  }
  void TearDown() override {
    // Also runs after a StartCore that failed half way, since gtest calls TearDown even when SetUp
    // had a fatal failure. StopCore therefore copes with a core that is only partly made.
    StopCore();
    folder_.TearDown();
  }

  // A core as the host starts one; its window is window_.
  void StartCore() {
    SetCoreClock(&clock_);
    UrlHostSecurityHooks hooks;
    hooks.delete_server_info = &TlsDeleteHostServerInfo;
    SetUrlHostSecurityHooks(hooks);
    // Set before the instance is created, so a host message sent during its creation already
    // reaches OnHost.
    current_ = this;
    core_ = std::make_unique<Parts>(
        [this](TlsSettings& settings) { return PrepareSettings(settings); });
    DruvAsyncQueue::Get().ResetForTests();
    PortPixelRoutines::Install();
    WindowViewTree::Install(CompositorWindowTree::Get());
    DruvInstall(&core_->platform, &core_->embedding);
    // A failed ASSERT here leaves StartCore only. A test that calls RestartCore goes on running
    // unless it checks for the failure itself.
    ASSERT_EQ(DruvGlobals::Init(&core_->core_setup), 0);
    ASSERT_TRUE(core_->setup.MakeWindowControls());
    DruvInstance* instance = nullptr;
    ASSERT_EQ(DruvInstance::Create(&instance, &HostTrampoline, nullptr, &core_->setup), 0);
    // Stored only once creation has succeeded, so StopCore never destroys an instance that was not
    // fully made.
    instance_ = instance;
    ASSERT_EQ(DRUV_CreateWindow(instance_, &window_, &view_tag_), 0);
    ASSERT_NE(window_, nullptr);
    DruvRect rect{0, 0, 240, 320};
    EXPECT_EQ(DRUV_SetWindowRect(window_, &rect), 0);
  }

  // Everything StartCore made goes; the device folder stays.
  void StopCore() {
    // Lets a test stop the core itself and still go through TearDown.
    if (!core_) return;
    // The window goes first, while its instance and the network are still there.
    if (instance_ && window_) {
      EXPECT_EQ(DRUV_DestroyWindow(instance_, window_), 0);
    }
    window_ = nullptr;
    core_->setup.StopNetwork();
    if (instance_) {
      EXPECT_EQ(DruvInstance::Destroy(instance_), 0);
    }
    instance_ = nullptr;
    core_->setup.DropWindowControls();
    // The answer is dropped because Init may have failed or never run, and Destroy then answers
    // with an error.
    static_cast<void>(DruvGlobals::Destroy(&core_->core_setup));
    // Must come before core_.reset(), which destroys the modules the core points at.
    if (Core::Exists()) Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    WindowViewTree::Install(nullptr);
    core_.reset();
    // Cleared after the parts are gone, so messages sent during the shutdown still reach OnHost.
    current_ = nullptr;
    SetUrlHostSecurityHooks(UrlHostSecurityHooks());
    SetCoreClock(nullptr);
  }

  void RestartCore() {
    // The clock and the device folder carry over, but window_ gets a new value, so a copy taken
    // before the restart is stale.
    StopCore();
    StartCore();
  }

  // What every core sets in its global settings once its modules run.
  virtual Status PrepareSettings(TlsSettings&) { return STATUS_OK; }
  // The host's answer to each message it is sent.
  virtual int32_t OnHost(void* /*window*/, int32_t /*code*/, DruvHostMessage* /*message*/) {
    return 0;
  }

  // The network window's messages and the core's slices until done, the
  // core clock stepping 10 ms a round.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 20000) {
    // The limit is in real time because the sockets are real, while the core's timers follow
    // clock_. The condition is tested first, so one that already holds returns true without
    // pumping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Waits at most 10 ms and returns early when a message arrives. The core clock still gains
      // 10 ms a round, so five quick rounds add 50 ms of core time in far less real time.
      wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 10, wince::QS_ALLINPUT);
      wince::MSG message;
      while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE))
        wince::DispatchMessageW(&message);
      clock_.Advance(10);
      // Runs slices until one returns something other than 0. The value of handled is not used,
      // and the time limit is not checked inside this loop.
      for (;;) {
        bool handled = false;
        if (g_core.RunSlice(&handled) != 0) break;
      }
    }
    return true;
  }

  // Belongs to the fixture and not to Parts, so core time never jumps back at a restart.
  ManualClock clock_{1000, 1.6e12};
  void* window_ = nullptr;

 private:
  // One core's embedding; made anew for each core.
  struct Parts {
    explicit Parts(HttpsInstanceSetup::Prepare prepare) : setup(std::move(prepare)) {}
    FakeDruvPlatform platform;
    FakeCoreSetup core_setup;
    HttpsInstanceSetup setup;
    // Declared last because it takes the addresses of core_setup and setup: they are built before
    // it and destroyed after it.
    DruvEmbedding embedding{&core_setup, &setup};
  };

  static int32_t HostTrampoline(void*, void* window, int32_t code, DruvHostMessage* message) {
    // The callback is a plain static function, so it finds the fixture through current_. That
    // allows one running fixture at a time.
    return current_ ? current_->OnHost(window, code, message) : 0;
  }

  static inline HttpsWindowFixture* current_ = nullptr;
  DeviceFolder folder_;
  std::unique_ptr<Parts> core_;
  DruvInstance* instance_ = nullptr;
  int view_tag_ = 0;
};

}  // namespace druv_test
