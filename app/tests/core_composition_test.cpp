/*
 * Starts the real core modules over a simulated Windows CE device and checks that they find and
 * use each other, from the preferences and the language file to the URL layer, the images and the
 * script engine. A test writes the profile files it needs before it calls Start, because the
 * start-up reads them. Work posted to the core's message loop is done only when a test runs the
 * loop. TearDown takes down a core that a test left behind, so a test may end with its modules
 * still up.
 */
#include "app/core_composition.h"

#include <gtest/gtest.h>
#include <wince/kernel.h>
#include <wince/registry.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_startup.h"
#include "app/tests/core_run_loop.h"
#include "app/device_pref_module.h"
#include "core/base/console/message_console.h"
#include "core/base/language/language_module.h"
#include "core/base/messages/message_listener.h"
#include "core/base/module/core.h"
#include "core/base/module/utilities_module.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/current_time.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/colors.h"
#include "core/file/error_log_console_module.h"
#include "core/file/error_log_settings_watcher.h"
#include "core/graphics/images/image_module.h"
#include "core/layout/cascade/svg_computed_props.h"
#include "core/modules/module_slots.h"
#include "core/net/http_info.h"
#include "core/net/loaders/sniff_content.h"
#include "core/pages/loading/document_support_module.h"
#include "core/prefs/console_pref_reports.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/host/site_override_loader.h"
#include "core/prefs/pref_module.h"
#include "core/script/compiler/script_program_file.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_engine_service.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/url/auth/digest_auth.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cache/private_data.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_host.h"
#include "core/url/pages/error_page.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/mime_message_process.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "embed/screen/druv_screen.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "core/xml/xml_ns_registry.h"
#include "platforms/winmob/port/language_file.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_pref_registry.h"
#include "testing/nginx_peer.h"

namespace {

using app_test::RunCoreUntil;
using app_test::RunCoreUntilIdle;

using wince::StandIn;

// The profile folder as the host file helpers name it. The device sees the same folder as
// "\Application Data\Nimbo 1.0\", the form that the plug-in tests compare with.
constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";
constexpr const uni_char* REGISTRY_USER_PREFS = u"Software\\Nimbo\\Prefs\\User Prefs";

// A file that cannot be opened gives the empty string and no failure, so a missing data file shows
// up only in the checks that need its contents.
std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Keeps the low byte of each unit, which is enough for ASCII: U+0041 becomes "A", but U+65E5 would
// become the single byte E5. Null gives the empty string.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Records the thread that ran the handler along with the message, so that a test can see that a
// message posted by another thread was handled on the core's own.
struct Received {
  MessageId id;
  MessageParam first;
  wince::DWORD thread;
};

class RecordingListener : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam) override {
    received.push_back(Received{id, first, wince::GetCurrentThreadId()});
  }
  std::vector<Received> received;
};

class CoreCompositionTest : public wince::DeviceFixture {
 protected:
  // The modules go before the core that holds them, and both go before the device they run on.
  // DestroyModules may run here for the second time, as after the tests that call it themselves,
  // so it has to accept modules that are already gone.
  void TearDown() override {
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    wince::DeviceFixture::TearDown();
  }

  void PutLanguageFile() {
    WriteHostFile(std::string(PROFILE) + "locale/english.lng",
                  HostFile(NIMBO_SOURCE_DIR "/data/english.lng"));
  }

  // Stops at the first step that fails and leaves the core made by then to TearDown. Tests that
  // start twice, or skip a step, call the steps on a CoreStartup of their own instead.
  Status Start() {
    RETURN_IF_ERROR(Core::Create());
    RETURN_IF_ERROR(startup_.BuildFolders());
    RETURN_IF_ERROR(startup_.ChooseLanguage());
    RETURN_IF_ERROR(startup_.OpenPreferences());
    return startup_.InitCore();
  }

  std::string NetworkText(const char* section, const char* key) {
    PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
    return Narrow(network->StringValue(network->FindString(section, key)));
  }

  // A member and not a local of Start: it is still there when the test body shuts it down and when
  // TearDown destroys the modules.
  CoreStartup startup_;
};

// Runs on the second thread and reports through the thread's exit code: 0 when the message was
// posted, 1 when it was refused. The 77 is what the listener has to find as the first parameter.
wince::DWORD PostFromThread(void* argument) {
  auto* main_thread = static_cast<PortMainThread*>(argument);
  return main_thread->PostCoreMessage(MSG_ERROR_LOG_SETTINGS + 50, 77, 0).IsOk() ? 0 : 1;
}

// Looks at the joints between the modules: a slot must hold the very object that the module's own
// accessor gives. One preference is put into the file and another into the registry, so that both
// sources are seen at work, and both are followed until after the shutdown.
TEST_F(CoreCompositionTest, TheStartUpRunsTheRealModulesOverTheDevice) {
  EXPECT_EQ(InstallCoreModules(), STATUS_ERROR);  // no core yet
  WriteHostFile(std::string(PROFILE) + "nimbo.ini", "[User Prefs]\nMax Console Messages=7\n");
  PutLanguageFile();
  WinPrefRegistry registry;
  // Offline Mode is set in the registry and not in the file, so the 1 read further down must have
  // been imported from there.
  ASSERT_EQ(registry.WriteNumber(REGISTRY_USER_PREFS, u"Offline Mode", 1), STATUS_OK);
  ASSERT_EQ(Start(), STATUS_OK);

  EXPECT_EQ(g_core.Module(MODULE_SLOT_PORT_OBJECTS), CorePortObjects());
  EXPECT_EQ(UtilitiesModule::Active(), g_core.Module(MODULE_SLOT_UTILITIES));
  EXPECT_EQ(PrefModule::Current(), CorePreferences());
  ASSERT_NE(MarkupModule::Current(), nullptr);
  // The style code's scratch texts stand ready in their slot.
  EXPECT_EQ(StyleModule::Active(), g_core.Module(MODULE_SLOT_STYLE));
  EXPECT_EQ(CascadePoolsModule::Active(), g_core.Module(MODULE_SLOT_CASCADE_POOLS));
  EXPECT_EQ(StyleItemPoolModule::Active(), g_core.Module(MODULE_SLOT_STYLE_ITEM_POOL));
  // SVG styles take their records from the pool in the SVG slot.
  EXPECT_EQ(SvgStylePoolModule::Active(), g_core.Module(MODULE_SLOT_SVG));
  // Elements give their pooled style items back to the pool.
  ASSERT_NE(MarkupModule::Active(), nullptr);
  // Both sides must name the same pool object: an item taken from one pool and given back to
  // another would upset the books of both.
  EXPECT_EQ(MarkupModule::Active()->PresentationPool(), StyleItemPool::Active());
  ASSERT_NE(StyleModule::Active(), nullptr);
  EXPECT_NE(StyleModule::Active()->Text(), nullptr);
  ASSERT_NE(UrlModule::Current(), nullptr);
  EXPECT_NE(UrlModule::Current()->Facade(), nullptr);
  // Hosts get their addresses from the port.
  UrlHost* host = UrlModule::Current()->Facade()->GetHostNarrow("192.0.2.7", true);
  ASSERT_NE(host, nullptr);
  // The address is given as a literal, so no name has to be looked up and nothing is contacted.
  ASSERT_EQ(host->SetAddressFromText(u"192.0.2.7"), STATUS_OK);
  EXPECT_TRUE(host->HasValidAddress());
  auto* security = dynamic_cast<SecurityModule*>(g_core.Module(MODULE_SLOT_SECURITY));
  ASSERT_NE(security, nullptr);
  EXPECT_TRUE(security->Initialised());
  EXPECT_EQ(XmlNsRegistry::Current(), MarkupModule::Current()->Registry());
  // A page's system colours are the device's UI colours (index 0: the
  // scheme's base colour).
  struct SchemeEnvironment : PortEnvironment {
    const UiColourScheme* ColourScheme() override { return &scheme; }
    UiColourScheme scheme;
  } colours;
  colours.scheme.base_colour[0] = 0x12;
  colours.scheme.base_colour[1] = 0x34;
  colours.scheme.base_colour[2] = 0x56;
  // The device's environment is kept and put back right after one colour is resolved. The local
  // one ends with this test body, while the modules go on asking for the environment after that.
  PortEnvironment* device = GetPortEnvironment();
  SetPortEnvironment(&colours);
  const uint32_t system_color = COLOR_SYSTEM | 0;
  // The scheme's first byte lands in the lowest byte of the number: 0x12 | 0x34 << 8 | 0x56 << 16
  // is 0x563412.
  EXPECT_EQ(ResolveColorValue(system_color), 0x563412u);
  SetPortEnvironment(device);
  ASSERT_NE(GetCoreConsole(), nullptr);
  EXPECT_EQ(GetCoreConsole()->Capacity(), 7u);  // read through the console's preferences
  auto* language = dynamic_cast<LanguageModule*>(g_core.Module(MODULE_SLOT_LANGUAGE));
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->LoadStatus(), STATUS_OK);
  UniString text;
  // Looking a text up by its number shows that the contents of the language file arrived, and not
  // merely that the file could be opened.
  ASSERT_EQ(GetLanguageString(32832, &text), STATUS_OK);
  EXPECT_EQ(Narrow(text.CStr()), "The address is not valid.");

  // The device's own settings: the registry and the system's languages.
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  int32_t offline = network->FindInt("User Prefs", "Offline Mode");
  EXPECT_EQ(network->GetInt(offline), 1);
  EXPECT_EQ(NetworkText("Network", "HTTP Accept Language"), "en-US,en;q=0.9");
  // The index found above serves for reading and for writing. The write has to go through to the
  // registry, which is then read directly with the system's own calls, past the preference code.
  ASSERT_EQ(network->WriteInt(offline, 0), STATUS_OK);
  wince::HKEY key = nullptr;
  ASSERT_EQ(
      wince::RegOpenKeyExW(wince::HKEY_CURRENT_USER, REGISTRY_USER_PREFS, 0, wince::KEY_READ, &key),
      0);
  // Starts at 9, which is neither the old 1 nor the expected 0, so a query that wrote nothing
  // could not pass for a success.
  wince::DWORD value = 9, size = sizeof(value), type = 0;
  ASSERT_EQ(wince::RegQueryValueExW(key, u"Offline Mode", nullptr, &type,
                                    reinterpret_cast<wince::BYTE*>(&value), &size),
            0);
  wince::RegCloseKey(key);
  EXPECT_EQ(value, 0u);  // the change went back to the registry

  // A change of the error-log settings reaches the console's watcher.
  RunCoreUntilIdle();
  ErrorLogConsoleModule* console =
      dynamic_cast<ErrorLogConsoleModule*>(g_core.Module(MODULE_SLOT_CONSOLE));
  EXPECT_EQ(console->Watcher()->Writer(), nullptr);
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_CORE)->WriteInt(PREF_CONSOLE_ERROR_LOG_ENABLED, 1),
            STATUS_OK);
  // Writing the preference only marks the rebuild as pending; the writer exists once the message
  // loop has run. Code that needs the writer directly after the change would still find null.
  EXPECT_TRUE(console->Watcher()->RebuildPending());
  RunCoreUntilIdle();
  EXPECT_NE(console->Watcher()->Writer(), nullptr);

  // Another thread reaches the main router through "NBMAINTHREAD".
  PortMainThread* main_thread = CorePortObjects()->MainThread();
  // The window, the allowed code and the subscription are all in place before the second thread
  // starts, because its single post is expected to succeed and is not repeated.
  ASSERT_EQ(main_thread->CreateWindow(), STATUS_OK);
  const MessageId code = MSG_ERROR_LOG_SETTINGS + 50;
  ASSERT_EQ(main_thread->AllowCode(code, false), STATUS_OK);
  RecordingListener listener;
  ASSERT_EQ(g_core.MainRouter()->Subscribe(&listener, code, 0), STATUS_OK);
  wince::HANDLE thread = wince::CreateThread(nullptr, 0, &PostFromThread, main_thread, 0, nullptr);
  // Waits for the thread to end before the loop runs. The message is then still queued, and
  // RunCoreUntilIdle on this thread is what delivers it, which the recorded thread number
  // confirms.
  ASSERT_EQ(wince::WaitForSingleObject(thread, wince::INFINITE), wince::WAIT_OBJECT_0);
  wince::DWORD exit_code = 1;
  wince::GetExitCodeThread(thread, &exit_code);
  wince::CloseHandle(thread);
  EXPECT_EQ(exit_code, 0u);
  RunCoreUntilIdle();
  ASSERT_EQ(listener.received.size(), 1u);
  EXPECT_EQ(listener.received[0].first, 77);
  EXPECT_EQ(listener.received[0].thread, wince::GetCurrentThreadId());
  // The listener is a local object, so the router must let go of it before the test body ends.
  g_core.MainRouter()->UnsubscribeListener(&listener);

  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
  EXPECT_EQ(ResolveColorValue(system_color), 0u);  // black once the device is gone
  Core::Delete();
  // Read after the shutdown, when the file must hold the value it came with as well as the one
  // changed during the run.
  std::string saved = ReadHostFile(std::string(PROFILE) + "nimbo.ini");
  EXPECT_NE(saved.find("Max Console Messages=7"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Console Error Log Enabled=1"), std::string::npos) << saved;
}

// The zoom limits are percentages in the preferences and 16.16 fixed-point numbers in the screen
// object, where 100 percent is 0x10000. The screen reads them again only when it is told to reset
// its limits.
TEST_F(CoreCompositionTest, TheSharedScreenLocksThroughTheSystemAndFollowsItsZoomKeys) {
  WriteHostFile(std::string(PROFILE) + "nimbo.ini",
                "[Adaptive Zoom]\nMaximum Zoom=150\nMinimum Overview Zoom=400\n");
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  DruvScreen* screen = DruvScreen::Get();
  ASSERT_NE(screen, nullptr);
  screen->Lock();
  screen->ResetZoomLimits();  // the lock is recursive
  // 150 percent is 1.5 * 65536 = 98304, which is 0x18000.
  EXPECT_EQ(screen->MaxZoom(), 0x18000);
  // A value out of range is not moved to the nearest bound: 400 gives 30 and not 300.
  EXPECT_EQ(screen->MinOverviewPercent(), 30);  // 400 lies outside 10 to 300
  screen->Unlock();
  // A change on the core thread is what the next reset reads, on any thread.
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_EQ(display->WriteInt(display->FindInt("Adaptive Zoom", "Maximum Zoom"), 200), STATUS_OK);
  screen->ResetZoomLimits();
  // 200 percent is 2 * 65536 = 0x20000. The lock was released above, so ResetZoomLimits is called
  // here without it and must work both ways.
  EXPECT_EQ(screen->MaxZoom(), 0x20000);

  // The core's screen questions: no view yet, so the device screen answers.
  PortScreenInfo* info = CorePortObjects()->ScreenInfo();
  ASSERT_NE(info, nullptr);
  // The screen is set after the start, so the answers below must come from the device at the time
  // of the question and not from sizes read when the modules came up.
  ASSERT_TRUE(wince::StandIn::SetScreen(480, 640, 16));
  int32_t dpi = 0;
  info->GetDpi(&dpi);
  EXPECT_EQ(dpi, 192);
  EXPECT_EQ(info->GetWidth(nullptr), 480);
  EXPECT_EQ(info->GetHeight(nullptr), 640);

  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
  // The shared screen ends with the shutdown, so a pointer taken earlier, such as the one in this
  // test, must not be used from here on.
  EXPECT_EQ(DruvScreen::Get(), nullptr);
}

// The texts of the console's messages, oldest first.
std::vector<std::string> ConsoleTexts() {
  std::vector<std::string> texts;
  MessageConsole* console = GetCoreConsole();
  // Goes through the message numbers with both ends included. A number without an entry is left
  // out, so the list can be shorter than the range.
  for (uint32_t s = console->Oldest(); s <= console->Newest(); ++s) {
    if (const ConsoleEntry* entry = console->GetEntry(s))
      texts.push_back(Narrow(entry->message.CStr()));
  }
  return texts;
}

TEST_F(CoreCompositionTest, AUrlsHttpInformationIsTheNetworkLayersRecord) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  UrlHandle url;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, "http://h.example/a"), STATUS_OK);
  UrlResource* resource = url.EnsureResource();
  ASSERT_NE(resource, nullptr);
  // The cast succeeds only if the record that the resource made is the network layer's own type,
  // which the composition has to plug in below the URL layer.
  EXPECT_NE(dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo()), nullptr);
  // The redirect state the URL layer reads lives there.
  ASSERT_EQ(url.SetStringAttribute(URL_STR_REDIRECT_CHOSEN, "/b#x"), STATUS_OK);
  // The chosen redirect "/b#x" is relative. Read back as a URL attribute it is a handle of its
  // own, with the "x" behind the "#" as its anchor.
  const UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
  ASSERT_FALSE(target.IsEmpty());
  EXPECT_STREQ(target.GetAnchor(), "x");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_EXPIRY_CHECK), 1);
}

// Sends a link record on a round trip: AddLink parses the header text, Store writes the record
// with the finished body, and Restore builds it again for another handle of the same address.
TEST_F(CoreCompositionTest, TheDiskCacheKeepsTheNetworkLayersLinkRecords) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  UrlFacade* facade = UrlModule::Current()->Facade();
  DiskCache* cache = UrlModule::Current()->DiskCacheStore();
  ASSERT_NE(cache, nullptr);
  UrlHandle url;
  ASSERT_EQ(facade->GetUrlNarrow(&url, "http://h.example/linked"), STATUS_OK);
  UrlResource* resource = url.EnsureResource();
  auto* info = dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->AddLink("<a.css>; rel=stylesheet; title=\"main\""), STATUS_OK);
  CacheContent* content = nullptr;
  ASSERT_EQ(resource->EnsureContent(&content), STATUS_OK);
  ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>("body"), 4), STATUS_OK);
  content->Finish();
  // The content was finished just before: what goes into the cache is a complete document of four
  // bytes. Store reports plain 0 for success here, unlike the calls around it that give a Status.
  ASSERT_EQ(cache->Store(url, 1800000000, true), 0);

  UrlHandle again;
  ASSERT_EQ(facade->MakeUrl(&again, nullptr, u"http://h.example/linked", true), STATUS_OK);
  bool restored = false;
  ASSERT_EQ(cache->Restore(again, 1800000000, &restored), STATUS_OK);
  ASSERT_TRUE(restored);
  // The attribute hands out the first link record as an untyped value, so this cast has to match
  // what the network layer puts there. NextLink leads on through the list and is null behind the
  // only link.
  auto* link = reinterpret_cast<const HttpLinkRecord*>(again.GetOtherAttribute(URL_PTR_LINKS));
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->Value().CStr(), "<a.css>; rel=stylesheet; title=\"main\"");
  EXPECT_STREQ(link->Target().CStr(), "a.css");
  const NameValueItem* title = link->Parameters().FindByName("title");
  ASSERT_NE(title, nullptr);
  // The quotes belong to the header's syntax and are gone from the parameter, while Value above
  // still gives the whole header text as it was added.
  EXPECT_EQ(title->Value(), "main");
  EXPECT_EQ(link->NextLink(), nullptr);
}

// Two server records on one host, for ports 443 and 8443, show how far each clean-up reaches. The
// periodic one drops an aged client certificate and leaves the session, forgetting the sessions
// leaves the certificates, and clearing the host lists empties the records but keeps them in the
// host's list.
TEST_F(CoreCompositionTest, TheUrlServiceKeepsTheSecureServersOfItsHostsTidy) {
  ASSERT_EQ(Start(), STATUS_OK);
  UrlService* service = UrlModule::Current()->Service();
  UrlHost* host = nullptr;
  ASSERT_EQ(service->GetHost("secure.example", true, &host), STATUS_OK);
  ASSERT_NE(host, nullptr);
  host->AddRef();  // watched past the service's end
  TlsServerInfo* https = TlsServerInfo::FindOrCreate(host, 443);
  TlsServerInfo* other = TlsServerInfo::FindOrCreate(host, 8443);
  ASSERT_NE(https, nullptr);
  ASSERT_NE(other, nullptr);
  // Any value but 0 would do; it is there to show that ForgetTlsSessions sets it back to 0.
  https->state_expiry = 777;
  https->CacheSession(new TlsSession);
  ASSERT_NE(https->FindResumableSession(), nullptr);
  ByteArrayRecord certificate;
  ASSERT_EQ(certificate.Set(reinterpret_cast<const uint8_t*>("client"), 6), STATUS_OK);
  const uint32_t now = GetCurrentTimeSeconds();
  // Both records get the same certificate at different ages, 301 and 100 seconds. The clean-up
  // must drop the first and keep the second, so its age limit lies between the two.
  ASSERT_EQ(https->RememberClientCertificate(&certificate, now - 301), STATUS_OK);
  ASSERT_EQ(other->RememberClientCertificate(&certificate, now - 100), STATUS_OK);
  Own<AcceptedCertificate> accepted = MakeOwn<AcceptedCertificate>();
  ASSERT_EQ(accepted->Certificate().Set(reinterpret_cast<const uint8_t*>("server"), 6), STATUS_OK);
  other->AddAcceptedCertificate(std::move(accepted));

  service->PeriodicCleanup(false);
  EXPECT_FALSE(https->HasClientCertificate());
  EXPECT_TRUE(other->HasClientCertificate());
  EXPECT_NE(https->FindResumableSession(), nullptr);

  service->ForgetTlsSessions();
  EXPECT_EQ(https->FindResumableSession(), nullptr);
  EXPECT_TRUE(https->Sessions()->IsEmpty());
  EXPECT_EQ(https->state_expiry, 0u);
  EXPECT_TRUE(other->HasClientCertificate());

  service->ClearHostLists();
  EXPECT_FALSE(other->HasClientCertificate());
  EXPECT_TRUE(other->AcceptedCertificates()->IsEmpty());
  // Both records are still in the host's list after the clearing and each still holds its
  // reference to the host, which is why the count below is 4 and not 2.
  EXPECT_EQ(host->ServerInfo()->Count(), 2);
  EXPECT_EQ(host->References(), 4);  // the table, the two entries and the test

  // The entries go with the service; the test's count is the last.
  g_core.DestroyModules();
  EXPECT_TRUE(host->ServerInfo()->IsEmpty());
  EXPECT_EQ(host->References(), 1);
  // Gives back the reference taken with AddRef. It is the last one, so the host must not be
  // touched after this line.
  host->Release();
}

TEST_F(CoreCompositionTest, ClearingSecurityDataEmptiesTheSecuritySettingsPassword) {
  ASSERT_EQ(Start(), STATUS_OK);
  ASSERT_TRUE(TlsSettings::InitGlobal());
  TlsSettings* settings = TlsSettings::Global();
  ASSERT_NE(settings, nullptr);
  const uint8_t typed[] = "pin";
  ASSERT_EQ(settings->TypedPassword().Set(typed, 3), STATUS_OK);
  // A time other than 0, so that the 0 at the end can only come from the clearing, which must
  // reset the password and its time together.
  settings->SetPasswordTime(99);
  UrlFacade* facade = UrlModule::Current()->Facade();
  // Clearing the cookies first proves that the password is tied to its own bit: all 3 bytes must
  // still be there before the second call removes them.
  ASSERT_EQ(facade->ClearPrivateData(CLEAR_PRIVATE_COOKIES), STATUS_OK);
  EXPECT_EQ(settings->TypedPassword().Length(), 3u) << "other bits leave it";
  ASSERT_EQ(facade->ClearPrivateData(CLEAR_PRIVATE_AUTH_SECURITY), STATUS_OK);
  EXPECT_EQ(settings->TypedPassword().Length(), 0u);
  EXPECT_EQ(settings->PasswordTime(), 0);
}

TEST_F(CoreCompositionTest, TheImageStyleSheetComesFromItsFileAndTheFeedAndDebugPagesAreWritten) {
  WriteHostFile(std::string(PROFILE) + "styles/image.css", "img { margin: auto }");
  ASSERT_EQ(Start(), STATUS_OK);
  UrlFacade* facade = UrlModule::Current()->Facade();
  MessageRouter router;
  // Loads one address and runs the loop until it is idle, then checks that the load has finished.
  // The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a lambda
  // that returns a handle cannot do.
  const auto load = [&](const char* name) {
    UrlHandle url;
    EXPECT_EQ(facade->GetUrlNarrow(&url, name), STATUS_OK);
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router, UrlHandle(), &started), STATUS_OK);
    RunCoreUntilIdle();
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED) << name;
    return url;
  };
  const UrlHandle css = load("nimbo:style/image.css");
  EXPECT_EQ(UrlData(css), "img { margin: auto }");
  EXPECT_EQ(css.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_CSS);
  ByteString charset;
  ASSERT_EQ(css.CopyStringAttribute(URL_STR_CHARSET, &charset), STATUS_OK);
  EXPECT_STREQ(charset.CStr(), "utf-8");

  // The generated pages are UTF-16 with a two-byte order mark. The loop starts at 2, behind the
  // mark, and keeps the low byte of each pair: FF FE 3C 00 70 00 gives "<p" from the bytes at 2
  // and 4. This holds for ASCII text only.
  const auto page = [](const UrlHandle& url) {
    const std::string bytes = UrlData(url);
    std::string narrow;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) narrow += bytes[i];
    return narrow;
  };
  const std::string feeds = page(load("nimbo:feeds"));
  EXPECT_NE(feeds.find("feedsManager.previewedFeedId = Infinity;"), std::string::npos) << feeds;
  EXPECT_NE(feeds.find("webfeed.css\" />"), std::string::npos)
      << "the style sheet of the file preference";
  EXPECT_NE(feeds.find("common.js\"></script>"), std::string::npos);
  EXPECT_NE(page(load("nimbo:debug")).find(">Not connected</p>"), std::string::npos);
}

TEST_F(CoreCompositionTest, ParameterValuesDecodeTheirEncodedWords) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  NameValueList list;
  // The encoded word carries the UTF-8 bytes C3 A9 as "=C3=A9"; they decode to the single unit
  // U+00E9. The ".txt" behind the word is plain text and has to be kept as it is.
  NameValueItem* item = list.AddOrRaise("filename", "=?utf-8?Q?caf=C3=A9?=.txt");
  UniString out;
  ASSERT_EQ(item->GetDecodedValue(&out), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"caf\u00e9.txt");
}

TEST_F(CoreCompositionTest, SniffingKnowsTagsByTheMarkupTable) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  auto has_tag = [](std::string_view text) {
    return ContainsHtmlTag(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  // Capitals and attributes do not matter, an unknown name in brackets does not count, and a bare
  // "<" in running text is no tag.
  EXPECT_TRUE(has_tag("plain words <TABLE border=1>"));
  EXPECT_TRUE(has_tag("<p>"));
  EXPECT_FALSE(has_tag("a <nosuchtag> here"));
  EXPECT_FALSE(has_tag("x < y"));
}

// Content sniffing knows images by the image module's factories, in their
// registration order; "cannot tell yet" is no format to the sniffer.
TEST_F(CoreCompositionTest, SniffingKnowsImagesByTheImageFactories) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  auto* images = static_cast<ImageModule*>(g_core.Module(MODULE_SLOT_IMAGES));
  ASSERT_NE(images->Manager(), nullptr);
  // The eight bytes that begin a PNG file are enough to know it, so no image data follows.
  const uint8_t png[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  // Only the first two bytes are named and the other fourteen are zero. The full 16 bytes are
  // recognised below, while 3 of them are too few and give -1.
  const uint8_t bmp[16] = {'B', 'M'};
  EXPECT_EQ(DetectImageType(png, 8), 32);
  EXPECT_EQ(DetectImageType(bmp, 16), 13);
  EXPECT_EQ(DetectImageType(bmp, 3), -1);
  // Covers the two types detected above, 32 and 13, and four more: the manager must support what
  // the sniffer can report.
  for (int32_t type : {9, 10, 32, 40, 13, 5})
    EXPECT_TRUE(images->Manager()->IsTypeSupported(type)) << type;
}

// A URL is an image while its content is of a type the image module shows.
TEST_F(CoreCompositionTest, AUrlIsAnImageByItsContentType) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  UrlHandle url;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, "http://h.example/picture"),
            STATUS_OK);
  // A row holds a content code and whether it counts as an image. One URL takes the codes in turn,
  // and the rows alternate between image and no image, so an answer remembered from the row before
  // would be wrong each time.
  const struct {
    int32_t code;
    int32_t image;
  } cases[] = {{32, 1}, {0, 0}, {9, 1}, {34, 0}, {5, 1}, {38, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(url.SetIntAttribute(URL_INT_CONTENT_CODE, c.code), STATUS_OK);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_IS_IMAGE), c.image) << c.code;
  }
}

// Image elements reach the feeders of the document-support slot, which go
// at shutdown.
TEST_F(CoreCompositionTest, ImageElementsReachTheFeedersOfTheDocumentSupportSlot) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  UrlImageFeederTable* feeders = DocumentSupportModule::CoreFeeders();
  ASSERT_NE(feeders, nullptr);
  // The image elements ask through this function. It must give the very table that the slot holds,
  // and null after the shutdown, so that no element can reach a table that has ended.
  EXPECT_EQ(GetInlineImageFeeds(), feeders);
  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
  EXPECT_EQ(GetInlineImageFeeds(), nullptr);
}

// Program files are digested over spans: the digest of the parts is the
// digest of the whole.
TEST_F(CoreCompositionTest, ProgramFilesAreDigestedWithMd5) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  ScriptMd5Function md5 = ScriptProgramFile::Md5();
  ASSERT_NE(md5, nullptr);
  const uint8_t* text = reinterpret_cast<const uint8_t*>("message digest");
  // The 14 bytes are split into 3, 0 and 11. The empty span in the middle must neither end the
  // digest nor change it.
  const ScriptByteSpan spans[] = {{text, 3}, {text + 3, 0}, {text + 3, 11}};
  uint8_t out[SCRIPT_MD5_BYTES] = {};
  ASSERT_TRUE(md5(spans, 3, out));
  // The known MD5 digest of "message digest" taken as one piece.
  static const uint8_t expected[SCRIPT_MD5_BYTES] = {0xf9, 0x6b, 0x69, 0x7d, 0x7c, 0xb7,
                                                     0x93, 0x8d, 0x52, 0x5a, 0x2f, 0x31,
                                                     0xaa, 0xf1, 0x61, 0xd0};
  EXPECT_EQ(std::memcmp(out, expected, SCRIPT_MD5_BYTES), 0);
}

TEST_F(CoreCompositionTest, AStoredMessageIsShownAsAPageOfItsParts) {
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  UrlHandle message;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&message, "http://h.example/m.eml"),
            STATUS_OK);
  MimeMessageProcess process(message, MimeMessageSettings::ForMessage(message));
  // A mail of two parts: quoted-printable text and a zip attachment. "=C3=A9" stands for the two
  // UTF-8 bytes of one accented letter. "=ZZ" is no valid escape, because Z is no hexadecimal
  // digit, and it brings up the notice about wrong encoding that is looked for below.
  const std::string text =
      "Subject: =?utf-8?q?caf=C3=A9?=\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
      "quoted-printable\r\n\r\n"
      "caf=C3=A9 =ZZ\r\n> quoted\r\n--b\r\nContent-Type: application/zip; "
      "name=a.zip\r\n\r\nPK\r\n--b--\r\n";
  ASSERT_EQ(process.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size()), STATUS_OK);
  ASSERT_EQ(process.Finish(), STATUS_OK);
  CacheContent* content = message.EnsureResource()->Content();
  ASSERT_TRUE(content);
  std::string bytes(content->Size(), '\0');
  content->CopyAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  std::u16string page;
  // Puts the UTF-16 text together from bytes, low byte first, starting behind the two-byte order
  // mark: E9 00 becomes 0xE9 | 0x00 << 8, the accented letter of the title. Without the casts to
  // unsigned char a byte from 0x80 up could be negative and fill the upper bits.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    page += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  EXPECT_NE(page.find(u"<title>caf\u00e9</title>"), std::u16string::npos);
  EXPECT_NE(page.find(u"<div class=\"plainpart\"><object id=\"vmx_body_part_1\""),
            std::u16string::npos);
  // The preferences' style sheet and the image folder's icon.
  EXPECT_NE(page.find(u"mime.css\">\r\n</head>"), std::u16string::npos);
  EXPECT_NE(page.find(u"/file.gif\" alt=\"attachment\"/>a.zip</a>"), std::u16string::npos);
  // The notice is the language file's text.
  EXPECT_NE(page.find(u"<div id='qp_error'>This message was not encoded correctly"),
            std::u16string::npos);
  EXPECT_EQ(message.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
}

// window_bits 31 writes gzip, 15 zlib's deflate and -15 the raw stream.
std::string Gzip(const std::string& data, int window_bits = 31) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the most that the output can need, so a single deflate call with Z_FINISH
  // must reach Z_STREAM_END. The unused end of the buffer is cut off by total_out below.
  std::string out(deflateBound(&stream, data.size()), '\0');
  // zlib declares its input pointer without const by default, though deflate only reads from it;
  // the cast does not let the data be changed.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Everything the reader gives, as UTF-16 text.
std::u16string DrainText(UrlReader* reader) {
  std::string bytes;
  // The bound ends the loop even for a reader that keeps promising more without giving any; the
  // text is then short and the comparison that follows fails.
  for (int round = 0; round < 1000; ++round) {
    bool more = false;
    const size_t n = reader->FetchMore(&more);
    // Whole units only; an odd byte waits for its partner.
    const size_t whole = n & ~size_t{1};
    bytes.append(reinterpret_cast<const char*>(reader->Data()), whole);
    // Only what was copied is discarded. Of 5 bytes ready 4 are taken, and the fifth is still in
    // the reader at the next fetch.
    reader->Discard(whole);
    // Both conditions are needed: an empty round is tried again while more is promised, and a last
    // round that gave text is followed by one more.
    if (!more && whole == 0) break;
  }
  std::u16string text(bytes.size() / 2, u'\0');
  // Copied byte for byte, so the reader's text has to be in the machine's own byte order. The size
  // is even, since whole units alone were appended.
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text;
}

// The bytes are stored packed and the charset is named inside the packed text, so a reader can
// learn the charset only after it has undone the content coding.
TEST_F(CoreCompositionTest, ReadersUndoTheContentCodingThenDecodeTheCharset) {
  PutLanguageFile();
  WriteHostFile(std::string(PROFILE) + "encoding.bin",
                HostFile(NIMBO_SOURCE_DIR "/data/encoding.bin"));
  ASSERT_EQ(Start(), STATUS_OK);
  // "<meta charset=Shift_JIS>" and Japanese text, past one input buffer.
  const std::string head = "<html><head><meta charset=\"Shift_JIS\"></head><body>";
  const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd ";  // "日本語の文章 "
  std::string page = head;
  std::u16string want(head.begin(), head.end());
  // A round adds six characters of two bytes and a space, 13 bytes in all, so 1500 rounds make
  // 19,500 bytes and 10,500 expected units. The odd length moves the characters between even and
  // odd offsets, so the end of an input buffer can fall inside one.
  for (int i = 0; i < 1500; ++i) {
    page += sjis;
    want += u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 ";
  }
  // The layers say how often the text is packed before it is stored. In the last row one coding is
  // named but two layers are there: the inner one belongs to the SVG file itself, and the reader
  // has to undo it although no header speaks of it.
  const struct {
    const char* name;
    int code;
    const char* encoding;
    int layers;  // gzip wrappings: the content codings', and SVG's own
  } cases[] = {
      {"http://h.example/sjis.html", CONTENT_HTML, "gzip", 1},
      {"http://h.example/twice.html", CONTENT_HTML, "x-gzip, gzip", 2},
      {"http://h.example/plain.html", CONTENT_HTML, "", 0},
      {"http://h.example/picture.svgz", CONTENT_SVG, "gzip", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UrlHandle url;
    ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, c.name), STATUS_OK);
    UrlResource* resource = url.EnsureResource();
    ASSERT_NE(resource, nullptr);
    CacheContent* content = nullptr;
    ASSERT_EQ(resource->EnsureContent(&content), STATUS_OK);
    std::string stored =
        c.code == CONTENT_SVG ? "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><svg>" + page : page;
    // The first round packs the text and a second packs the result, so the reader has to take the
    // layers off in the opposite order, the last one first.
    for (int i = 0; i < c.layers; ++i) stored = Gzip(stored);
    ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()),
              STATUS_OK);
    content->Finish();
    // Set before the reader is made, because the decoding steps it needs depend on the codings
    // named here: "x-gzip, gzip" asks for two and the empty text for none.
    ASSERT_EQ(content->SetContentEncoding(c.encoding), STATUS_OK);
    Own<UrlReader> reader;
    ASSERT_EQ(content->CreateReader(nullptr, false, true, nullptr, c.code, 0, &reader), STATUS_OK);
    std::u16string text = DrainText(reader.get());
    const std::u16string expected =
        c.code == CONTENT_SVG ? u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><svg>" + want
                              : want;
    // The lengths are compared on their own, so a failure prints two numbers. The texts are then
    // compared as a plain bool, which keeps thousands of units out of the test's output.
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected);
    EXPECT_STREQ(reader->GetCharset(), "shift_jis");
    ByteString charset;
    ASSERT_EQ(url.CopyStringAttribute(URL_STR_CHARSET, &charset), STATUS_OK);
    // The charset the document named is the URL's now.
    EXPECT_STRCASEEQ(charset.CStr(), "shift_jis");
  }
  // A UTF-8 text's byte order mark never reaches its reader; a later
  // U+FEFF stays.
  UrlHandle text_url;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&text_url, "http://h.example/bom.txt"),
            STATUS_OK);
  CacheContent* text_content = nullptr;
  ASSERT_EQ(text_url.EnsureResource()->EnsureContent(&text_content), STATUS_OK);
  // The literal is split behind the mark because a hex escape takes in all hex digits that follow
  // it: "\xBF" directly before "caf" would be read as one long escape.
  const std::string bom_text =
      "\xEF\xBB\xBF"
      "caf\xC3\xA9 \xEF\xBB\xBF";
  ASSERT_EQ(text_content->Write(reinterpret_cast<const uint8_t*>(bom_text.data()), bom_text.size()),
            STATUS_OK);
  text_content->Finish();
  Own<UrlReader> text_reader;
  ASSERT_EQ(
      text_content->CreateReader(nullptr, false, true, nullptr, CONTENT_TEXT, 0, &text_reader),
      STATUS_OK);
  EXPECT_TRUE(DrainText(text_reader.get()) == u"caf\u00e9 \uFEFF");

  // A WML deck sent as WBXML reaches its reader as UTF-16 WML text, and the
  // URL's charset says so.
  UrlHandle wml;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&wml, "http://h.example/deck.wmlc"),
            STATUS_OK);
  CacheContent* content = nullptr;
  ASSERT_EQ(wml.EnsureResource()->EnsureContent(&content), STATUS_OK);
  ASSERT_EQ(wml.SetStringAttribute(URL_STR_MIME_TYPE, "application/vnd.wap.wmlc"), STATUS_OK);
  // The length of 24 is given because the deck holds zero bytes, at which a plain C string would
  // end. The literals are split where a letter that is also a hex digit follows a hex escape.
  const std::string deck(
      "\x03\x0A\x6A\x00\x7F\xE7\x55\x03"
      "c\0\x01\x60\x03"
      "caf\xC3\xA9 $\0\x01\x01\x01",
      24);
  ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>(deck.data()), deck.size()), STATUS_OK);
  content->Finish();
  Own<UrlReader> reader;
  ASSERT_EQ(content->CreateReader(nullptr, false, false, nullptr, CONTENT_WML, 0, &reader),
            STATUS_OK);
  // The deck's single "$" comes out as "$$", since WML text takes a lone "$" for the start of a
  // variable.
  EXPECT_TRUE(DrainText(reader.get()) ==
              u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<!DOCTYPE wml PUBLIC "
              u"\"-//WAPFORUM//DTD WML 1.3//EN\" "
              u"\"http://www.wapforum.org/DTD/wml13.dtd\">\n\n<wml><card id=\"c\"><p>caf\u00e9 "
              u"$$</p></card></wml>");
  ByteString wml_charset;
  ASSERT_EQ(wml.CopyStringAttribute(URL_STR_CHARSET, &wml_charset), STATUS_OK);
  EXPECT_STREQ(wml_charset.CStr(), "utf-16");
  // The content code stays that of WML although the reader now gives text and the charset was
  // changed to match.
  EXPECT_EQ(CONTENT_WML, wml.GetIntAttribute(URL_INT_CONTENT_CODE));
  EXPECT_FALSE(g_core.LowMemory()->CyclePending());
}

// Pages from a real server through the composition's own loaders: a decoding
// reader undoes every content coding the answer names, a raw reader hands
// out the bytes as sent.
TEST_F(CoreCompositionTest, CodedPagesFromAServerReachADecodingReaderDecoded) {
  std::string page = "<html><body>";
  for (int i = 0; i < 400; ++i)
    page += "<p>paragraph " + std::to_string(i) + " of a coded page</p>";
  page += "</body></html>";
  nimbo_testing::NginxPeer nginx;
  nimbo_testing::NginxPeer::Options options;
  options.files["gzip.html"] = page;
  // One file is zlib's wrapped form and the next the bare deflate stream, yet the server names
  // both "deflate". The reader has to tell from the bytes which of the two it has.
  options.files["zlib.html"] = Gzip(page, 15);
  options.files["raw.html"] = Gzip(page, -15);
  options.files["twice.html"] = Gzip(Gzip(page));
  // The server compresses gzip.html itself.
  options.server_directives =
      "location = /gzip.html { gzip on; gzip_types text/html; gzip_min_length 0; }\n"
      "location = /zlib.html { add_header Content-Encoding deflate; }\n"
      "location = /raw.html { add_header Content-Encoding deflate; }\n"
      "location = /twice.html { add_header Content-Encoding \"x-gzip, gzip\"; }\n";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  PutLanguageFile();
  // As the core thread does before its modules start; the network module
  // takes the window down with them.
  ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
  ASSERT_EQ(Start(), STATUS_OK);
  UrlFacade* facade = UrlModule::Current()->Facade();
  MessageRouter router;
  for (const char* name : {"gzip.html", "zlib.html", "raw.html", "twice.html"}) {
    SCOPED_TRACE(name);
    // The port is taken from the running server, so the address can be put together only after the
    // server has started.
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/" + name;
    UrlHandle url;
    ASSERT_EQ(facade->GetUrlNarrow(&url, address.c_str()), STATUS_OK);
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router, UrlHandle(), &started), STATUS_OK);
    // The answer comes over a real connection, so the loop runs until the state leaves LOADING,
    // for ten seconds at most. After a timeout the state is still LOADING and the check below
    // fails.
    RunCoreUntil([&] { return url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING; },
                 std::chrono::seconds(10));
    ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    const std::vector<nimbo_testing::NginxPeer::Request> requests = nginx.Requests(1);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().status, 200);

    Own<UrlReader> raw;
    // Each page is read through two readers of its own, so draining the raw one takes nothing away
    // from the decoding one made later.
    ASSERT_EQ(url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &raw),
              STATUS_OK);
    ASSERT_TRUE(raw);
    std::string sent;
    for (;;) {
      bool more = false;
      const size_t n = raw->FetchMore(&more);
      sent.append(reinterpret_cast<const char*>(raw->Data()), n);
      raw->Discard(n);
      // The first fetch without bytes ends the loop. That is enough here because the load has
      // finished and nothing more can arrive.
      if (n == 0) break;
    }
    EXPECT_NE(sent, page) << "the server sent the page coded";
    // The three files that were packed beforehand must arrive byte for byte; packing the page
    // again gives the same bytes, as the input and the settings are the same. For gzip.html, which
    // the server packs itself, only the difference from the plain page is checked.
    if (std::string(name) == "zlib.html") {
      EXPECT_EQ(sent, Gzip(page, 15));
    }
    if (std::string(name) == "raw.html") {
      EXPECT_EQ(sent, Gzip(page, -15));
    }
    if (std::string(name) == "twice.html") {
      EXPECT_EQ(sent, Gzip(Gzip(page)));
    }

    Own<UrlReader> decoding;
    ASSERT_EQ(url.GetReader(nullptr, false, false, true, nullptr, CONTENT_HTML, 0, &decoding),
              STATUS_OK);
    ASSERT_TRUE(decoding);
    const std::u16string text = DrainText(decoding.get());
    // The page is plain ASCII, so widening it byte by byte gives the UTF-16 text that the reader
    // must hand out.
    EXPECT_TRUE(text == std::u16string(page.begin(), page.end())) << text.size() << " units";
  }
}

TEST_F(CoreCompositionTest, AnErrorPageReadsBackThroughADecodingReaderInTheLanguageOfTheFile) {
  PutLanguageFile();
  WriteHostFile(std::string(PROFILE) + "encoding.bin",
                HostFile(NIMBO_SOURCE_DIR "/data/encoding.bin"));
  ASSERT_EQ(Start(), STATUS_OK);
  UrlHandle url;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, "http://h.example/missing?a<b"),
            STATUS_OK);
  // No load is started: the page is written straight into the URL and read back through a reader
  // like a fetched document.
  ASSERT_EQ(UrlModule::Current()->Facade()->WriteErrorPage(url, NETERR_HOST_NOT_FOUND, nullptr),
            STATUS_OK);
  Own<UrlReader> reader;
  ASSERT_EQ(url.GetReader(nullptr, false, false, false, nullptr, CONTENT_UNDETERMINED, 0, &reader),
            STATUS_OK);
  ASSERT_NE(reader, nullptr);
  const std::u16string text = DrainText(reader.get());
  // With position 0 rfind can match at the very start only, so this also shows that no byte order
  // mark comes before the doctype.
  EXPECT_EQ(text.rfind(u"<!DOCTYPE HTML>\n", 0), 0u);
  EXPECT_NE(text.find(u"<title>The server could not be found.</title>"), std::u16string::npos);
  // The "<" in the address has to be written as "&lt;", or the browser would take it for the start
  // of a tag.
  EXPECT_NE(text.find(u"<p>http://h.example/missing?a&lt;b</p>"), std::u16string::npos);
  // 14 is the length of "</body></html>": the page must end there with nothing behind it.
  EXPECT_EQ(text.substr(text.size() - 14), u"</body></html>");
  EXPECT_STREQ(reader->GetCharset(), "utf-16");
}

TEST_F(CoreCompositionTest, RefusedSiteOverridesAndAForeignDebuggerProxyAreToldOnTheConsole) {
  ASSERT_EQ(Start(), STATUS_OK);
  ConsoleSiteOverrideLog log;
  SiteOverrideLoader loader(CorePreferences()->OverrideStore(), &log);
  // A refused entry is no error for the caller: Apply still gives STATUS_OK, and the console
  // message is the only sign that the setting was not taken.
  EXPECT_EQ(loader.Apply("[example.com]\nUser Prefs|Home URL=http://evil.example/\n"), STATUS_OK);
  // An ASSERT, because the next line reads the first element. Exactly one message also shows that
  // the start-up itself wrote none.
  ASSERT_EQ(ConsoleTexts().size(), 1u);
  EXPECT_NE(ConsoleTexts()[0].find("\"User Prefs|Home URL\" for \"example.com\""),
            std::string::npos)
      << ConsoleTexts()[0];

  PrefGroup* debugger = CurrentPrefGroup(PREF_GROUP_DEBUGGER);
  // A proxy on this device is accepted without a word, so the count stays at 1. The foreign host
  // below is written with the same status and differs only in the second message.
  ASSERT_EQ(debugger->WriteString(DebuggerPrefGroup::PROXY_HOST, u"localhost"), STATUS_OK);
  EXPECT_EQ(ConsoleTexts().size(), 1u);
  ASSERT_EQ(debugger->WriteString(DebuggerPrefGroup::PROXY_HOST, u"debug.example"), STATUS_OK);
  ASSERT_EQ(ConsoleTexts().size(), 2u);
  EXPECT_NE(ConsoleTexts()[1].find("\"debug.example\" is not on this device"), std::string::npos)
      << ConsoleTexts()[1];
  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
}

TEST_F(CoreCompositionTest, AMissingTranslationFallsBackToEnglishAndTheLanguagesFollowTheSystem) {
  wince::LocaleSettings german;
  // 1031 is Windows' number for German as used in Germany.
  german.ui_language = 1031;
  german.user_language = 1031;
  german.iso_language = u"de";
  german.iso_country = u"DE";
  // Has to happen before Start, which chooses the language file and builds the accept list from
  // the system's settings.
  StandIn::SetLocale(german);
  PutLanguageFile();
  ASSERT_EQ(Start(), STATUS_OK);
  EXPECT_EQ(Narrow(startup_.Info().language_file_name), "english.lng");  // there is no "de.lng"
  EXPECT_EQ(dynamic_cast<LanguageModule*>(g_core.Module(MODULE_SLOT_LANGUAGE))->LoadStatus(),
            STATUS_OK);
  // The language with its country comes first, then the language alone and English last, with q
  // falling by 0.1 from 1 to 0.9 and 0.8. On an English system the list ends after two entries.
  EXPECT_EQ(NetworkText("Network", "HTTP Accept Language"), "de-DE,de;q=0.9,en;q=0.8");
  // A setting changed by the user gives the shutdown something to save, so the missing accept list
  // below was left out on purpose and not for want of a file.
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_CORE)->WriteInt(PREF_CONSOLE_ERROR_LOG_ENABLED, 1),
            STATUS_OK);
  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
  Core::Delete();
  // The list came from the system and is not the user's: the next start
  // follows the system's languages again.
  EXPECT_EQ(ReadHostFile(std::string(PROFILE) + "nimbo.ini").find("Accept Language"),
            std::string::npos);
  StandIn::SetLocale(wince::LocaleSettings());
  // The second start leaves out ChooseLanguage: the accept list has to follow the system's
  // languages even when no language file was chosen.
  CoreStartup second;
  ASSERT_EQ(Core::Create(), STATUS_OK);
  ASSERT_EQ(second.BuildFolders(), STATUS_OK);
  ASSERT_EQ(second.OpenPreferences(), STATUS_OK);
  ASSERT_EQ(second.InitCore(), STATUS_OK);
  EXPECT_EQ(NetworkText("Network", "HTTP Accept Language"), "en-US,en;q=0.9");
  EXPECT_EQ(second.ShutDown(), STATUS_OK);
}

TEST_F(CoreCompositionTest, AnAcceptLanguageOfTheUsersOwnIsKept) {
  // A value in the profile's own file wins over the list that would be made from the system's
  // languages, here "en-US,en;q=0.9".
  WriteHostFile(std::string(PROFILE) + "nimbo.ini", "[Network]\nHTTP Accept Language=fi\n");
  ASSERT_EQ(Start(), STATUS_OK);
  EXPECT_EQ(NetworkText("Network", "HTTP Accept Language"), "fi");
  // Without a language file every text is missing, and the start goes on.
  EXPECT_EQ(dynamic_cast<LanguageModule*>(g_core.Module(MODULE_SLOT_LANGUAGE))->LoadStatus(),
            STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
}

// Takes the plug-ins the scan finds.
class PluginNames : public PluginEntrySink {
 public:
  Status AddPlugin(const uni_char* name, const uni_char*, const uni_char*, const uni_char*,
                   const uni_char*, const uni_char*, int32_t, int32_t) override {
    names.push_back(Narrow(name));
    return STATUS_OK;
  }
  std::vector<std::string> names;
};

TEST_F(CoreCompositionTest, ThePortLearnsTheProfileFoldersAndTheInstallGroupItsDefaults) {
  constexpr const char* PLUGINS = "\\Application Data\\Nimbo 1.0\\plugins\\";
  ASSERT_EQ(Core::Create(), STATUS_OK);
  {
    // The inner block ends the start-up object before the core is deleted and lets the check
    // behind it see what the environment answers afterwards.
    CoreStartup startup;
    ASSERT_EQ(startup.BuildFolders(), STATUS_OK);
    ASSERT_EQ(startup.OpenPreferences(), STATUS_OK);
    ASSERT_EQ(startup.InitCore(), STATUS_OK);
    EXPECT_EQ(Narrow(GetPortEnvironment()->FolderPath(FOLDER_PROFILE_ROOT)),
              "\\Application Data\\Nimbo 1.0\\");
    UniString path;
    ASSERT_EQ(CorePortObjects()->SystemInfo()->GetPluginPath(&path), STATUS_OK);
    EXPECT_EQ(Narrow(path.CStr()), PLUGINS);
    PrefGroup* install = CurrentPrefGroup(PREF_GROUP_INSTALL);
    // The same folder has to come out in three places: the port's system information, this
    // preference's default and the environment. None of them was set by the test, so they are all
    // derived from the profile folder.
    EXPECT_EQ(Narrow(install->StringValue(install->FindString("Install", "Plugin Path"))), PLUGINS);
    EXPECT_EQ(Narrow(install->StringValue(install->FindString("Install", "Source Viewer"))),
              "write.exe");
    EXPECT_EQ(Narrow(GetPortEnvironment()->PluginPathPreference()), PLUGINS);
    PluginNames found;
    EXPECT_EQ(ScanPluginLibraries(&found, false), STATUS_OK);  // an empty folder, no plug-ins
    EXPECT_TRUE(found.names.empty());
    EXPECT_EQ(startup.ShutDown(), STATUS_OK);
  }
  // The environment ends with the start-up that set it.
  EXPECT_EQ(GetPortEnvironment()->FolderPath(FOLDER_PROFILE_ROOT), nullptr);
  Core::Delete();
}

TEST_F(CoreCompositionTest, TheUsersOwnPluginPathWins) {
  // The end of the literal is one backslash followed by a line end; the backslash belongs to the
  // path and must survive the reading of the file.
  WriteHostFile(std::string(PROFILE) + "nimbo.ini",
                "[Install]\nPlugin Path=\\Storage Card\\plugins\\\n");
  ASSERT_EQ(Start(), STATUS_OK);
  EXPECT_EQ(Narrow(GetPortEnvironment()->PluginPathPreference()), "\\Storage Card\\plugins\\");
  EXPECT_EQ(startup_.ShutDown(), STATUS_OK);
}

TEST_F(CoreCompositionTest, TheDevicePreferencesStartCleanlyWhenMemoryRunsOut) {
  // Every file there: the stand-in's search for a missing name leaks its
  // folder handle when an allocation fails mid-scan.
  for (const char* name :
       {"nimbo.ini", "nimborc", "nimborc.fixed", "override.ini", "override_downloaded.ini"}) {
    WriteHostFile(std::string(PROFILE) + name, "");
  }
  WinPrefRegistry registry;
  ASSERT_EQ(registry.WriteNumber(REGISTRY_USER_PREFS, u"Offline Mode", 1), STATUS_OK);
  // The body runs many times, with an allocation failing at some point, so it has to begin without
  // a core and leave none behind. The registry value and the files above are written once and
  // serve all the rounds.
  uint64_t failures = SweepAllocationFailures([] {
    // Creating the core is expected to succeed in each round; the failures are to show in the
    // steps that follow.
    ASSERT_EQ(Core::Create(), STATUS_OK);
    {
      CoreStartup startup;
      Status status = startup.BuildFolders();
      // A step runs only if the one before it succeeded, because it builds on what that one made.
      if (status.IsOk()) status = startup.OpenPreferences();
      if (status.IsOk()) status = startup.InitCore();
      if (status.IsOk()) {
        PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
        // A start that reports success must be a complete one. If a lack of memory were swallowed
        // on the way, the value from the registry or the console would be missing here.
        EXPECT_EQ(network->GetInt(network->FindInt("User Prefs", "Offline Mode")), 1);
        EXPECT_NE(CorePreferences()->RegistryImport(), nullptr);
        EXPECT_NE(GetCoreConsole(), nullptr);
      } else {
        // A start may fail, but for this reason alone: another status would mean that the lack of
        // memory had been reported as something else.
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      }
      // Runs after a failed start too, so it has to cope with only some of the modules standing.
      g_core.DestroyModules();
    }
    Core::Delete();
  });
  // Shows that the sweep really reached into the start-up: with few or no failures the checks
  // above would have proved little.
  EXPECT_GT(failures, 20u);
}

TEST_F(CoreCompositionTest, DigestCredentialsHashAndDrawNoncesThroughTheSecurityLayer) {
  ASSERT_EQ(Start(), STATUS_OK);
  DigestCrypto* crypto = CurrentDigestCrypto();
  ASSERT_NE(crypto, nullptr);
  EXPECT_TRUE(crypto->Ready());
  Own<DigestMd5> md5 = crypto->NewMd5();
  ASSERT_NE(md5, nullptr);
  // "abc" is given in two pieces, so the second Update has to carry on from the first. The result
  // must equal the digest of the whole.
  md5->Update("ab", 2);
  md5->Update("c", 1);
  uint8_t digest[DIGEST_MD5_BYTES];
  ASSERT_TRUE(md5->Finish(digest));
  const uint8_t abc[DIGEST_MD5_BYTES] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(0, std::memcmp(abc, digest, sizeof abc));
  uint8_t first[32] = {}, second[32] = {};
  ASSERT_EQ(STATUS_OK, crypto->RandomBytes(first, sizeof first));
  ASSERT_EQ(STATUS_OK, crypto->RandomBytes(second, sizeof second));
  // Two draws of 32 bytes are equal by chance once in 2^256 tries, so a match would mean that the
  // source repeats itself.
  EXPECT_NE(0, std::memcmp(first, second, sizeof first));
}

// The script engine's service sits in its slot from the start; the engine
// starts on first use and ends with the modules; the memory check's limit
// comes from the preferences.
TEST_F(CoreCompositionTest, TheScriptEngineServiceReadsItsLimitFromThePreferences) {
  PutLanguageFile();
  WriteHostFile(std::string(PROFILE) + "nimbo.ini", "[Cache]\nECMAScript=100\n");
  ASSERT_EQ(Start(), STATUS_OK);
  ScriptEngineService* service = CoreScriptEngineService();
  ASSERT_NE(service, nullptr);
  EXPECT_NE(g_core.Module(MODULE_SLOT_SCRIPT_ENGINE), nullptr);
  const ScriptMemorySettings settings = CoreScriptMemorySettings();
  EXPECT_FALSE(settings.automatic_ram_cache);
  EXPECT_EQ(settings.ecmascript_kilobytes, 100);
  // The preference counts in kilobytes: 100 * 1024 = 102,400 bytes.
  EXPECT_EQ(ScriptEngineService::MemoryLimit(settings, g_core.MemoryBudget()), 102400u);
  EXPECT_EQ(service->Engine(), nullptr);
  // Without an engine the memory check gives false and must not start one; the engine appears only
  // with the call below.
  EXPECT_FALSE(CheckCoreScriptMemory());
  ASSERT_EQ(StartCoreScriptEngine(), STATUS_OK);
  ASSERT_NE(ScriptEngine::Globals(), nullptr);
  EXPECT_EQ(service->Engine(), ScriptEngine::Globals());
  // Below the floor of 307,200 bytes nothing is collected.
  EXPECT_FALSE(CheckCoreScriptMemory());
  // Destroying the modules must end the engine in both places where it can be reached, the global
  // pointer and the service.
  g_core.DestroyModules();
  EXPECT_EQ(ScriptEngine::Globals(), nullptr);
  EXPECT_EQ(service->Engine(), nullptr);
  Core::Delete();
}

}  // namespace
