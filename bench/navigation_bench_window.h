// A core with one browser window over the port's sockets, for the
// navigation benchmarks: the URL, HTTP and charset layers, the styles
// with the browser's own sheet, fonts of fixed advances, images, the
// window list with its cached-page list in the document budget, and the
// preferences over a fresh device folder. Pages load from an nginx the
// bench starts; the core clock jumps over the delays the core waits for,
// so a page costs its work, not its timers.
#pragma once

#include <wince/stand_in.h>
#include <wince/window.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/display/sheets/builtin_sheets_module.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/file/core_file.h"
#include "core/graphics/images/image_module.h"
#include "core/net/http_info.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/pages/document/page_document.h"
#include "core/pages/loading/document_support_module.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/recording_window_control.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/module/style_module.h"
#include "core/style/testing/fixed_font_manager.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/reader_charsets.h"
#include "core/widgets/base/widgets_module.h"
#include "platforms/winmob/port/tests/always_connected.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"
#include "testing/nginx_peer.h"

namespace navigation_bench {

// Since it does not return, callers can use it as the whole body of a failed check and go on as if
// the step had worked.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "navigation bench: %s\n", what.c_str());
  std::abort();
}

// The device folder the preferences read: a profile under a fresh root.
class DeviceRoot final : public CoreFolderResolver {
 public:
  // The object registers itself as the folder resolver, so it must stay at one address while it
  // lives. mkdtemp writes the folder's real name over the X's, which is why the pattern is a
  // writable array and is copied into root_ only afterwards.
  DeviceRoot() {
    char pattern[] = "/tmp/nimbo-navigation-bench-XXXXXX";
    if (!mkdtemp(pattern)) Fail("no device folder");
    root_ = pattern;
    wince::StandIn::SetDeviceRoot(root_);
    SetCoreFolderResolver(this);
  }
  ~DeviceRoot() override {
    // The resolver is withdrawn first, so no path is asked of an object that is going away; then
    // the tree is deleted with all that was written in it.
    SetCoreFolderResolver(nullptr);
    wince::StandIn::Reset();
    std::filesystem::remove_all(root_);
  }
  Status GetFolderPath(int32_t folder_id, UniString* path) override {
    // The profile is the one folder answered; any other id gets a not-found status.
    return folder_id == FOLDER_ID_PROFILE ? path->Set(u"\\Profile") : STATUS_FILE_NOT_FOUND;
  }
  // Takes a device path, maps it to the host's folder and makes the parent folders it needs. A
  // file already there is replaced.
  void PutFile(const uni_char* device_path, const std::string& bytes) {
    std::filesystem::path host = wince::StandIn::HostPath(std::u16string(device_path));
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }

 private:
  std::string root_;
};

// Owns the modules, hooks and server as members and hands their addresses to global setters, so it
// cannot be copied and two of them must not live at once. The constructor goes from clock to core,
// modules, hooks, window and server; callers then use Follow, or start a step on the window
// themselves and wait with PumpUntil.
class WindowCore {
 public:
  // The files nginx serves, path under its root -> content.
  explicit WindowCore(std::map<std::string, std::string> files) {
    // The clock goes in before the core is created and comes out after it is deleted, so the core
    // runs on the manual clock for its whole life.
    SetCoreClock(&clock_);
    if (Core::Create().IsError()) Fail("no core");
    for (const auto& [slot, module] : std::initializer_list<std::pair<int, CoreModule*>>{
             {ConsoleModule::SLOT, &console_},
             {UrlModule::SLOT, &urls_},
             {MarkupModule::SLOT, &markup_},
             {StyleModule::SLOT, &style_},
             {CascadePoolsModule::SLOT, &pools_},
             {StyleItemPoolModule::SLOT, &item_pool_},
             {FontsModule::SLOT, &fonts_},
             {BrowserWindowListModule::SLOT, &windows_},
             {MODULE_SLOT_WIDGETS, &widgets_},
             {MODULE_SLOT_IMAGES, &images_},
             {DocumentSupportModule::SLOT, &support_},
             {PrefModule::SLOT, &prefs_}}) {
      // Installing only ties a module to its slot; InitModules below starts them together, once
      // fonts and folders are ready.
      if (g_core.InstallModule(slot, module).IsError()) Fail("a module did not install");
    }
    // Pages no window shows stay in the budget's cached list, as in the
    // program.
    windows_.KeepCachedDocuments(nullptr);
    FixedFontManager::Plan plan;
    plan.make_fonts = true;
    FixedFontManager::Install(plan);
    // Must come before the loop that fills info, which reads each folder's path from this table.
    if (folders_.SetDefaults(u"\\Profile").IsError()) Fail("no folder table");
    CoreStartupInfo info;
    for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id)
      info.folders[id] = folders_.GetPath(id);
    if (RecoveryFrame::Run([&] { g_core.InitModules(info); }).IsError())
      Fail("the core did not start");
    // These two modules are not in the slot list above, so InitModules does not reach them. They
    // are started by hand here and need the matching Destroy calls in the destructor.
    if (RecoveryFrame::Run([this] { loaders_.Init(CoreStartupInfo()); }).IsError() ||
        RecoveryFrame::Run([this] { charsets_.Init(CoreStartupInfo()); }).IsError()) {
      Fail("the loaders did not start");
    }
    // From here the URL layer is given its sockets, connection state, loaders and reader hook.
    // connected_ and charsets_hook_ are members, so the destructor takes both out again before
    // they are destroyed.
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    SetDataConnection(&connected_);
    if (CreateNetworkWindow().IsError()) Fail("no network window");
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeUrlHttpLoader);
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
    SetUrlReaderHook(&charsets_hook_);
    // Needs the started core: it reads the folder preferences and passes on the current window
    // list.
    StartBrowserSheet();

    list_ = BrowserWindowList::Current();
    if (!list_) Fail("no window list");
    host_ = std::make_unique<RecordingWindowHost>(list_);
    // The list gets a bare pointer while host_ keeps ownership. The host is in place before the
    // window is created with the control it adopted.
    list_->SetHost(host_.get());
    RecordingWindowControl* control = host_->Adopt(MakeOwn<RecordingWindowControl>());
    window_ = list_->CreateWindow(nullptr, control, 240, 320);
    if (!window_) Fail("no window");
    window_->SetViewSize(240, 320);

    nimbo_testing::NginxPeer::Options options;
    options.files = std::move(files);
    // The server starts last, and Url reads its port, so no address can be built before this
    // point.
    if (!nginx_.Start(options)) Fail("nginx: " + nginx_.Error());
  }
  ~WindowCore() {
    // The server stops before anything else is taken down. The modules started by hand are
    // destroyed while the core still exists, then the core's own modules, then the core, and the
    // clock is withdrawn last.
    nginx_.Stop();
    host_.reset();
    list_->SetHost(nullptr);
    SetUrlReaderHook(nullptr);
    sheets_.Stop();
    loaders_.Destroy();
    charsets_.Destroy();
    DestroyNetworkWindow();
    SetDataConnection(nullptr);
    SetUrlSocketAddressFactory(nullptr);
    g_core.DestroyModules();
    Core::Delete();
    FixedFontManager::Uninstall();
    SetCoreClock(nullptr);
  }
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;

  BrowserWindow* Window() const { return window_; }
  NavigationManager* Manager() const { return window_->GetNavigationManager(); }
  PageDocument* Shown() const { return Manager()->CurrentPage(); }

  // path is joined straight onto the port number, so it must begin with a slash, as in
  // /r0/p3.html.
  UrlHandle Url(const std::string& path) {
    UrlHandle url;
    const std::string name = "http://127.0.0.1:" + std::to_string(nginx_.Port()) + path;
    if (UrlModule::Current()->Service()->MakeUrlNarrow(&url, nullptr, name, false).IsError())
      Fail("no URL for " + path);
    return url;
  }

  // The shown page loaded whole (its sheet and images too) and laid out.
  bool Settled() {
    PageDocument* page = Shown();
    // An idle phase is not enough: a start or end still posted, an unfinished parse or an inline
    // load each keep the page unsettled. The null test stands before the calls on page, so having
    // no page simply answers false.
    if (Manager()->GetLoadPhase() != LOAD_PHASE_IDLE || window_->IsStartPosted() ||
        window_->IsEndPosted() || !page || !page->IsParseEndDone() ||
        !page->InlineWork().AreInlineLoadsDone()) {
      return false;
    }
    // Asking lays the page out, so this is more than a query. It comes last to avoid layout work
    // on a half-loaded page, and only a result of 0 counts as done.
    return page->Reflow(false, false, false) == 0;
  }

  // A link of the shown page followed (the first page is typed), until the
  // new page is settled.
  void Follow(const std::string& path) {
    PageDocument* page = Shown();
    OpenUrlOptions options;
    UrlHandle referrer;
    // With a page shown, its URL serves as both origin and referrer, as for a clicked link. With
    // none, as when nothing has been opened yet, the referrer stays empty.
    if (page) {
      options.from_user_action = true;
      options.origin = page->GetUrl();
      referrer = page->GetUrl();
    } else {
      options.trusted = true;
      options.user_requested = true;
    }
    if (Manager()->OpenUrl(Url(path), referrer, options).IsError()) Fail("no open of " + path);
    if (!PumpUntil([this] { return Settled(); })) Fail(path + " did not settle");
    // Settled does not look at the tree, so a page that loaded without a root element or a layout
    // box is caught here.
    MarkupNode* root = Shown()->GetRootElement();
    if (!root || !root->GetLayoutBox()) Fail(path + " was not laid out");
  }

  // Handles the network window's messages and the core's due messages
  // until done. When nothing is due and no socket spoke, the clock moves
  // to the core's next timed message (at most half a second at a time, so
  // no network time-out is jumped over).
  bool PumpUntil(const std::function<bool()>& done) {
    // The limit is 20 seconds of real time. The core's clock would not do, since this loop itself
    // makes it jump.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      bool spoke = false;
      wince::MSG message;
      while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) {
        wince::DispatchMessageW(&message);
        spoke = true;
      }
      int32_t wait = 0;
      // A wait of 0 means more work is due now, so slices run until the core names another wait.
      for (;;) {
        bool handled = false;
        wait = g_core.RunSlice(&handled);
        if (handled) spoke = true;
        if (wait != 0) break;
      }
      // Tested only after both queues are drained, so at least one round of due work is handled
      // even when done is true from the start. It also precedes the deadline, so a condition met
      // late still succeeds.
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Handled messages may have made others due, so another round comes before any waiting or
      // clock jump.
      if (spoke) continue;
      // Gives the sockets one real millisecond to speak. With no handles passed, WAIT_OBJECT_0
      // means a message has arrived, and the clock stays put.
      if (wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 1, wince::QS_ALLINPUT) ==
          wince::WAIT_OBJECT_0)
        continue;
      // A wait of 1800 ms is crossed in jumps of 500, 500, 500 and 300 if nothing happens between
      // them, with the sockets heard before each jump.
      if (wait > 0) clock_.Advance(wait < 500 ? wait : 500);
    }
  }

 private:
  void StartBrowserSheet() {
    auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
    UniString path;
    if (!folders || folders->GetFilePath(FILE_PREF_BROWSER_CSS, &path).IsError())
      Fail("no browser sheet path");
    // The path is joined from two adjacent literals, so NIMBO_SOURCE_DIR has to be defined as a
    // quoted string. The sheet is copied to the place the preference names before Start is called.
    std::ifstream css(NIMBO_SOURCE_DIR "/data/browser.css");
    device_.PutFile(path.CStr(), std::string(std::istreambuf_iterator<char>(css),
                                             std::istreambuf_iterator<char>()));
    if (sheets_.Start(folders, BrowserWindowList::Current()).IsError()) Fail("no browser sheet");
  }

  ManualClock clock_{1000, 1.6e12};
  // Members are destroyed in reverse order, so the clock and this folder outlast the modules
  // declared below them.
  DeviceRoot device_;
  FolderTable folders_;
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
  StyleModule style_;
  CascadePoolsModule pools_;
  StyleItemPoolModule item_pool_;
  FontsModule fonts_;
  BrowserWindowListModule windows_;
  WidgetsModule widgets_;
  ImageModule images_;
  DocumentSupportModule support_;
  PrefModule prefs_;
  HttpLoaderModule loaders_;
  CharsetModule charsets_;
  network_testing::AlwaysConnected connected_;
  ReaderCharsets charsets_hook_;
  BuiltinSheetsModule sheets_;
  // Not owned, like window_ below: the list comes from the core's window list module and the list
  // makes the window.
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  BrowserWindow* window_ = nullptr;
  nimbo_testing::NginxPeer nginx_;
};

}  // namespace navigation_bench
