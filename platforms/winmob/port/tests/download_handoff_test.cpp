#include "platforms/winmob/port/download/download_handoff.h"

#include <gtest/gtest.h>
#include <wince/com.h>
#include <wince/library.h>
#include <wince/registry.h>
#include <wince/shell.h>
#include <wince/stand_in.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/url/testing/http_info_double.h"
#include "core/url/testing/url_loader_double.h"
#include "platforms/winmob/port/download/drm_store.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_connection_manager.h"

namespace {

using wince::StandIn;

constexpr char16_t kDownloads[] = u"\\My Documents\\Downloads\\";

// The host: answers its yes-or-no boxes and keeps what it was sent.
class HostDouble : public PortEnvironment {
 public:
  int32_t SendHostMessage(int32_t code, intptr_t* words, int count) override {
    codes.push_back(code);
    if (code == HOST_MESSAGE_MESSAGE_BOX && count == HOST_MESSAGE_BOX_WORDS && words[1] == 4) {
      questions.push_back(reinterpret_cast<const char*>(words[3]));
      words[11] = agree ? 1 : 0;
    }
    return 0;
  }
  const uni_char* FolderPath(int32_t folder_id) override {
    return folder_id == 12 ? kDownloads : nullptr;
  }

  bool agree = true;
  std::vector<int32_t> codes;
  std::vector<std::string> questions;
};

class WindowDouble : public DownloadHandoffWindow {
 public:
  void StopLoading() override { ++stops; }
  void OnUrlStored(std::u16string_view url, std::u16string_view stored_path, std::string_view mime,
                   uint64_t, int32_t flag, std::u16string_view file_name) override {
    stored.push_back({std::u16string(url), std::u16string(stored_path), std::string(mime), flag,
                      std::u16string(file_name)});
  }
  void RestoreInputFocus() override { ++focus; }

  struct Stored {
    std::u16string url;
    std::u16string path;
    std::string mime;
    int32_t flag;
    std::u16string file_name;
  };
  int stops = 0;
  int focus = 0;
  std::vector<Stored> stored;
};

// A content handler of the test's: keeps the type and the URL it was given.
class HandlerObject final : public wince::IPersistMoniker, public wince::IHandlerMimeType {
 public:
  static int live;
  static std::u16string mime;
  static std::u16string loaded;
  HandlerObject() { ++live; }
  ~HandlerObject() { --live; }
  wince::HRESULT QueryInterface(const wince::IID& iid, void** object) override {
    if (iid == wince::IID_IUnknown || iid == wince::IID_IPersistMoniker)
      *object = static_cast<wince::IPersistMoniker*>(this);
    else if (iid == wince::IID_IHandlerMimeType)
      *object = static_cast<wince::IHandlerMimeType*>(this);
    else
      return *object = nullptr, wince::E_NOINTERFACE;
    AddRef();
    return wince::S_OK;
  }
  wince::ULONG AddRef() override { return ++references; }
  wince::ULONG Release() override {
    wince::ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  wince::HRESULT GetClassID(wince::CLSID*) override { return wince::E_FAIL; }
  wince::HRESULT IsDirty() override { return wince::E_FAIL; }
  wince::HRESULT Load(wince::BOOL, wince::IMoniker* moniker, wince::IBindCtx* context,
                      wince::DWORD) override {
    if (!moniker || !context) return wince::E_INVALIDARG;
    char16_t* name = nullptr;
    if (moniker->GetDisplayName(context, nullptr, &name) < 0) return wince::E_OUTOFMEMORY;
    try {
      loaded = name;
    } catch (const std::bad_alloc&) {
      wince::CoTaskMemFree(name);
      return wince::E_OUTOFMEMORY;
    }
    wince::CoTaskMemFree(name);
    return wince::S_OK;
  }
  wince::HRESULT SetMimeType(wince::DWORD, const char16_t* type) override {
    try {
      mime = type;
    } catch (const std::bad_alloc&) {
      return wince::E_OUTOFMEMORY;
    }
    return wince::S_OK;
  }
  wince::ULONG references = 1;
};
int HandlerObject::live = 0;
std::u16string HandlerObject::mime;
std::u16string HandlerObject::loaded;

wince::HRESULT MakeHandler(const wince::GUID& iid, void** object) {
  auto* made = new HandlerObject();
  wince::HRESULT answer = made->QueryInterface(iid, object);
  made->Release();
  return answer;
}

constexpr wince::CLSID kHandlerClass = {0x0A0B0C0D, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr char16_t kHandlerClassText[] = u"{0A0B0C0D-1111-2222-0102-030405060708}";

class DownloadHandoffTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    SetPortEnvironment(&host_);
    LoaderDouble::start_result = 1;
    LoaderDouble::made.clear();
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeDouble);
    SetUrlHttpInfoFactory(&HttpInfoDouble::Make);
    UnloadDrmClient();
    HandlerObject::mime.clear();
    HandlerObject::loaded.clear();
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    const std::string texts =
        "[Translation]\n3717151489=\"Nothing here can open it.\"\n"
        "2239520828=\"It could not be stored.\"\n";
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    ASSERT_EQ(service_.Init(), STATUS_OK);
    std::filesystem::create_directories(StandIn::HostPath(kDownloads));
  }
  void TearDown() override {
    UnloadDrmClient();
    if (client_) wince::FreeLibrary(client_);
    SetUrlHttpInfoFactory(nullptr);
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    LoaderDouble::idle.clear();
    SetPortEnvironment(nullptr);
    PortFixture::TearDown();
  }

  // The URL with its load started; Feed gives it data.
  UrlHandle Started(const char* name, const char* mime, int content_code) {
    UrlHandle url;
    EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    EXPECT_EQ(url.SetStringAttribute(URL_STR_MIME_TYPE, mime), STATUS_OK);
    EXPECT_EQ(url.SetIntAttribute(URL_INT_SET_CONTENT_CODE, content_code), STATUS_OK);
    return url;
  }
  void Feed(const std::string& bytes, bool last) {
    LoaderDouble* loader = LoaderDouble::made.back();
    loader->bytes = bytes;
    loader->OnDataReady();
    if (last) loader->Post(MSG_NODE_FINISHED);
    RunDue();
  }
  // server_name: the name the server gave the file, if any.
  UrlHandle Loaded(const char* name, const char* mime, int content_code, const std::string& data,
                   const char16_t* server_name = nullptr) {
    UrlHandle url = Started(name, mime, content_code);
    if (server_name) {
      EXPECT_EQ(url.SetUniStringAttribute(URL_USTR_FILE_NAME, server_name), STATUS_OK);
    }
    Feed(data, true);
    return url;
  }
  int32_t HandOff(const UrlHandle& url) {
    DownloadHandoff handoff(url);
    EXPECT_EQ(handoff.Init(), STATUS_OK);
    handoff.SetWindow(&window_);
    return handoff.HandOff();
  }
  static std::string Read(const std::u16string& device_path) {
    std::ifstream in(StandIn::HostPath(device_path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static bool Exists(const std::u16string& device_path) {
    return std::filesystem::exists(StandIn::HostPath(device_path));
  }
  static void SetString(wince::HKEY root, const std::u16string& key, const char16_t* name,
                        const std::u16string& value) {
    wince::HKEY opened = nullptr;
    ASSERT_EQ(wince::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, wince::KEY_ALL_ACCESS,
                                     nullptr, &opened, nullptr),
              wince::ERROR_SUCCESS);
    ASSERT_EQ(wince::RegSetValueExW(opened, name, 0, wince::REG_SZ,
                                    reinterpret_cast<const wince::BYTE*>(value.c_str()),
                                    static_cast<wince::DWORD>((value.size() + 1) * 2)),
              wince::ERROR_SUCCESS);
    wince::RegCloseKey(opened);
  }
  static std::u16string ReadString(wince::HKEY root, const std::u16string& key) {
    wince::HKEY opened = nullptr;
    if (wince::RegOpenKeyExW(root, key.c_str(), 0, wince::KEY_READ, &opened) !=
        wince::ERROR_SUCCESS)
      return u"<none>";
    char16_t value[260] = {};
    wince::DWORD size = sizeof value - 2;
    wince::RegQueryValueExW(opened, nullptr, nullptr, nullptr,
                            reinterpret_cast<wince::BYTE*>(value), &size);
    wince::RegCloseKey(opened);
    return value;
  }
  static void RegisterHandler(const std::string& mime,
                              const std::u16string& clsid = kHandlerClassText) {
    SetString(wince::HKEY_CLASSES_ROOT,
              u"MIME\\Database\\Content Type\\" + std::u16string(mime.begin(), mime.end()),
              u"CLSID", clsid);
  }
  void InstallDrmClient() {
    for (const char16_t* path : {DRM_CLIENT_LIBRARY, DRM_UI_LIBRARY}) {
      std::filesystem::path host = StandIn::HostPath(path);
      std::filesystem::create_directories(host.parent_path());
      std::filesystem::copy_file(NIMBO_PORT_DRM_CLIENT, host,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    client_ = wince::LoadLibraryW(DRM_CLIENT_LIBRARY);
    ASSERT_NE(client_, nullptr);
    Client<void (*)(int32_t, uint32_t)>(u"nimbo_drm_set_answer")(0, 0);
  }
  template <class Proc>
  Proc Client(const char16_t* name) {
    return reinterpret_cast<Proc>(wince::GetProcAddressW(client_, name));
  }
  int ClientCalls() { return Client<int (*)()>(u"nimbo_drm_call_count")(); }
  std::string ClientMime(int call, int i) {
    return Client<const char* (*)(int, int)>(u"nimbo_drm_call_mime")(call, i);
  }

  HostDouble host_;
  WindowDouble window_;
  LanguageModule language_;
  UrlService service_;
  MessageRouter router_;
  wince::HMODULE client_ = nullptr;
};

TEST_F(DownloadHandoffTest, ADescriptorIsSavedUnderASafeJadNameAndOpenedOnceTheUserAgrees) {
  struct Case {
    const char* url;
    const char16_t* server_name;
    std::u16string saved;
  } cases[] = {
      {"http://a.test/apps/game", nullptr, u"game.jad"},
      {"http://a.test/apps/GAME.JAD", nullptr, u"GAME.JAD"},
      // The path's segment as it stands, escapes and all.
      {"http://a.test/apps/50%25off", nullptr, u"50%25off.jad"},
      {"http://a.test/apps/x", u"..\\..\\Windows\\startup", u"startup.jad"},
      {"http://a.test/apps/x", u"C:a\"b<|>*?\u0007.jad", u"ab.jad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    StandIn::Reset();
    host_.questions.clear();
    UrlHandle url = Loaded(c.url, "text/vnd.sun.j2me.app-descriptor", CONTENT_JAD,
                           "MIDlet-Name: Game\n", c.server_name);
    ASSERT_EQ(HandOff(url), 0);
    const std::u16string path = std::u16string(kDownloads) + c.saved;
    EXPECT_EQ(Read(path), "MIDlet-Name: Game\n");
    ASSERT_EQ(StandIn::ShellLog().size(), 1u);
    EXPECT_EQ(StandIn::ShellLog()[0].file, path);
    EXPECT_EQ(StandIn::ShellLog()[0].parameters, u"");
    ASSERT_EQ(host_.questions.size(), 1u);
    EXPECT_EQ(host_.questions[0],
              "Open \"" + std::string(c.saved.begin(), c.saved.end()) + "\" from a.test?");
  }
  EXPECT_EQ(ReadString(wince::HKEY_LOCAL_MACHINE, u"Software\\Nimbo\\Downloads\\URL"),
            u"http://a.test/apps/x");
  // Nothing usable is left of the name: nothing is saved.
  StandIn::Reset();
  UrlHandle dots =
      Loaded("http://a.test/apps/y", "text/vnd.sun.j2me.app-descriptor", CONTENT_JAD, "x", u"..");
  EXPECT_EQ(HandOff(dots), -1);
  EXPECT_TRUE(StandIn::ShellLog().empty());
}

TEST_F(DownloadHandoffTest, ARefusedDescriptorIsNeitherSavedNorOpened) {
  host_.agree = false;
  UrlHandle url =
      Loaded("http://a.test/apps/game", "text/vnd.sun.j2me.app-descriptor", CONTENT_JAD, "x");
  EXPECT_EQ(HandOff(url), -1);
  EXPECT_FALSE(Exists(std::u16string(kDownloads) + u"game.jad"));
  EXPECT_TRUE(StandIn::ShellLog().empty());
  EXPECT_EQ(ReadString(wince::HKEY_LOCAL_MACHINE, u"Software\\Nimbo\\Downloads\\URL"), u"<none>");
  // Without a host nobody agrees either.
  SetPortEnvironment(nullptr);
  EXPECT_EQ(HandOff(url), -1);
  EXPECT_TRUE(StandIn::ShellLog().empty());
}

TEST_F(DownloadHandoffTest, TheDownloadAgentGetsTheSavedFileInTheFormOfItsType) {
  struct Case {
    const char* url;
    const char16_t* server_name;
    const char* mime;
    int code;
    std::u16string parameters;
    bool host_told;
  } cases[] = {
      {"http://a.test/r/rights.drc", nullptr, "application/vnd.oma.drm.rights+wbxml", CONTENT_DRM,
       u"br \"\\My Documents\\Downloads\\rights.drc\"", false},
      {"http://a.test/r/rights.dr", nullptr, "application/vnd.oma.drm.rights+xml", CONTENT_DRM,
       u"xr \"\\My Documents\\Downloads\\rights.dr\"", false},
      {"http://a.test/d/tune.dd", nullptr, "application/vnd.oma.dd+xml",
       CONTENT_DOWNLOAD_DESCRIPTOR, u"dl \"\\My Documents\\Downloads\\tune.dd\"", true},
      // Other DRM types go the descriptor's way, without parameters.
      {"http://a.test/d/tune.dm", nullptr, "application/vnd.oma.drm.message", CONTENT_DRM, u"",
       true},
      // A server's name cannot leave the folder or the quotes.
      {"http://a.test/d/x", u"..\\\" & del *.* & \"tune.dd", "application/vnd.oma.dd+xml",
       CONTENT_DOWNLOAD_DESCRIPTOR, u"dl \"\\My Documents\\Downloads\\ & del . & tune.dd\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    StandIn::Reset();
    host_.codes.clear();
    UrlHandle url = Loaded(c.url, c.mime, c.code, "agent data", c.server_name);
    ASSERT_EQ(HandOff(url), 0);
    ASSERT_EQ(StandIn::ShellLog().size(), 1u);
    EXPECT_EQ(StandIn::ShellLog()[0].file, u"\\Windows\\DownloadAgent.exe");
    EXPECT_EQ(StandIn::ShellLog()[0].parameters, c.parameters);
    EXPECT_EQ(StandIn::ShellLog()[0].show, wince::SW_SHOWNORMAL);
    bool told = false;
    for (int32_t code : host_.codes) told = told || code == HOST_MESSAGE_DOWNLOAD_AGENT;
    EXPECT_EQ(told, c.host_told);
  }
  EXPECT_EQ(Read(std::u16string(kDownloads) + u"rights.drc"), "agent data");
}

TEST_F(DownloadHandoffTest, TheAgentIsNotStartedWhenRefusedOrWhenItCannotRun) {
  host_.agree = false;
  UrlHandle url = Loaded("http://a.test/r/rights.drc", "application/vnd.oma.drm.rights+wbxml",
                         CONTENT_DRM, "r");
  EXPECT_EQ(HandOff(url), -1);
  EXPECT_TRUE(StandIn::ShellLog().empty());
  EXPECT_FALSE(Exists(std::u16string(kDownloads) + u"rights.drc"));

  host_.agree = true;
  StandIn::SetShellExecuteResult(false);
  EXPECT_EQ(HandOff(url), -1);
  UrlHandle untyped = Loaded("http://a.test/r/none", "", CONTENT_DRM, "r");
  StandIn::Reset();
  EXPECT_EQ(HandOff(untyped), -1);
  EXPECT_TRUE(StandIn::ShellLog().empty());
}

TEST_F(DownloadHandoffTest, ARegisteredHandlerIsGivenTheTypeAndTheUrlAndEveryReferenceBack) {
  StandIn::RegisterComClass(kHandlerClass, &MakeHandler);
  RegisterHandler("audio/x-test");
  UrlHandle url = Loaded("http://a.test/m/song.tst", "audio/x-test", CONTENT_UNKNOWN, "song");
  ASSERT_EQ(HandOff(url), 0);
  EXPECT_EQ(HandlerObject::mime, u"audio/x-test");
  EXPECT_EQ(HandlerObject::loaded, u"http://a.test/m/song.tst");
  EXPECT_EQ(HandlerObject::live, 0);
  EXPECT_EQ(StandIn::LiveComObjects(), 0);
  EXPECT_EQ(window_.focus, 1);
  EXPECT_EQ(host_.questions, std::vector<std::string>{"Open \"song.tst\" from a.test?"});
}

TEST_F(DownloadHandoffTest, AHandlerIsNotAskedForWithoutAnEntryOrAgreementAndItsFailuresAreShown) {
  // Unregistered: no question and no box.
  UrlHandle url = Loaded("http://a.test/m/song.tst", "audio/x-test", CONTENT_UNKNOWN, "song");
  EXPECT_EQ(HandOff(url), -1);
  EXPECT_TRUE(host_.questions.empty());
  EXPECT_TRUE(StandIn::MessageBoxLog().empty());
  // A type that would name another key is not looked up.
  SetString(wince::HKEY_CLASSES_ROOT, u"MIME\\Database\\Content Type\\audio", u"CLSID",
            kHandlerClassText);
  UrlHandle climbing = Loaded("http://a.test/m/x", "audio\\..", CONTENT_UNKNOWN, "x");
  EXPECT_EQ(HandOff(climbing), -1);
  EXPECT_TRUE(host_.questions.empty());

  RegisterHandler("audio/x-test");
  StandIn::RegisterComClass(kHandlerClass, &MakeHandler);
  host_.agree = false;
  EXPECT_EQ(HandOff(url), -1);
  EXPECT_EQ(HandlerObject::mime, u"");

  // The class is registered nowhere: the system's error is shown.
  host_.agree = true;
  StandIn::RegisterComClass(kHandlerClass, nullptr);
  wince::SetLastError(wince::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(HandOff(url), -1);
  ASSERT_EQ(StandIn::MessageBoxLog().size(), 1u);
  const wince::MessageBoxRecord box = StandIn::MessageBoxLog()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, u"Nimbo");
  EXPECT_EQ(box.type, wince::MB_OK | wince::MB_ICONERROR);
  EXPECT_EQ(box.text.substr(0, 19), u"Error: -2147221164\n");
  EXPECT_EQ(StandIn::LiveComObjects(), 0);

  RegisterHandler("audio/x-test", u"not a class");
  EXPECT_EQ(HandOff(url), -1);
  ASSERT_EQ(StandIn::MessageBoxLog().size(), 2u);
  EXPECT_EQ(StandIn::MessageBoxLog()[1].text.substr(0, 19), u"Error: -2147221005\n");
}

// A DRM message of one JPEG part.
const std::string kDrmMessage =
    "--b1\r\nContent-type: image/jpeg\r\nContent-Transfer-Encoding: "
    "binary\r\n\r\nJPEG\r\n--b1--\r\n";

TEST_F(DownloadHandoffTest, DrmContentStillToComeIsStoredOnceItsFirstDataArrives) {
  InstallDrmClient();
  RegisterHandler("image/jpeg");
  UrlHandle url =
      Started("http://a.test/p/photo.dm", "application/vnd.oma.drm.message", CONTENT_DRM);
  auto handoff = MakeOwn<DownloadHandoff>(url);
  ASSERT_EQ(handoff->Init(), STATUS_OK);
  ASSERT_EQ(handoff->HandleDrmContent(&window_), 1);
  ASSERT_TRUE(handoff->IsWaitingForData());
  handoff.release();  // it goes by itself once stored
  EXPECT_EQ(ClientCalls(), 0);

  Feed(kDrmMessage.substr(0, 40), false);
  ASSERT_EQ(ClientCalls(), 1);
  EXPECT_EQ(ClientMime(0, 0), "application/vnd.oma.drm.message");
  EXPECT_EQ(ClientMime(0, 1), "image/jpeg");
  Feed(kDrmMessage.substr(40), true);
  EXPECT_EQ(ClientCalls(), 1);

  ASSERT_EQ(window_.stored.size(), 1u);
  EXPECT_EQ(window_.stored[0].url, u"http://a.test/p/photo.dm");
  EXPECT_EQ(window_.stored[0].path, u"\\DRM Store\\photo.dm");
  EXPECT_EQ(window_.stored[0].mime, "application/vnd.oma.drm.message");
  EXPECT_EQ(window_.stored[0].flag, 1);
  EXPECT_NE(DrmStoreList::Get()->FindByStoredPath(u"\\DRM Store\\photo.dm"), nullptr);
  EXPECT_EQ(window_.stops, 0);
  EXPECT_TRUE(StandIn::MessageBoxLog().empty());

  // A load that fails before its data leaves nothing waiting.
  UrlHandle failing =
      Started("http://a.test/p/lost.dm", "application/vnd.oma.drm.message", CONTENT_DRM);
  auto lost = MakeOwn<DownloadHandoff>(failing);
  ASSERT_EQ(lost->Init(), STATUS_OK);
  ASSERT_EQ(lost->HandleDrmContent(&window_), 1);
  lost.release();
  LoaderDouble::made.back()->Post(MSG_NODE_FAILED);
  RunDue();
  EXPECT_EQ(window_.stops, 1);
  EXPECT_EQ(ClientCalls(), 1);
}

TEST_F(DownloadHandoffTest, DrmContentThatCannotBeStoredOrOpenedStopsTheLoadAndSaysWhy) {
  InstallDrmClient();
  struct Case {
    const char* url;
    bool handler;
    int32_t client_answer;
    std::u16string text;
  } cases[] = {
      {"http://a.test/p/a.dm", false, 0, u"Nothing here can open it."},
      {"http://a.test/p/b.dm", true, 5, u"It could not be stored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    StandIn::Reset();
    window_ = WindowDouble();
    wince::RegDeleteKeyW(wince::HKEY_CLASSES_ROOT, u"MIME\\Database\\Content Type\\image/jpeg");
    if (c.handler) RegisterHandler("image/jpeg");
    Client<void (*)(int32_t, uint32_t)>(u"nimbo_drm_set_answer")(c.client_answer, 0);
    UrlHandle url = Loaded(c.url, "application/vnd.oma.drm.message", CONTENT_DRM, kDrmMessage);
    DownloadHandoff handoff(url);
    ASSERT_EQ(handoff.Init(), STATUS_OK);
    EXPECT_EQ(handoff.HandleDrmContent(&window_), 1);
    EXPECT_FALSE(handoff.IsWaitingForData());
    EXPECT_EQ(ClientCalls(), 1);
    EXPECT_EQ(window_.stops, 1);
    ASSERT_EQ(StandIn::MessageBoxLog().size(), 1u);
    EXPECT_EQ(StandIn::MessageBoxLog()[0].text, c.text);
    EXPECT_EQ(StandIn::MessageBoxLog()[0].caption, u"Nimbo");
    EXPECT_EQ(StandIn::MessageBoxLog()[0].type, wince::MB_OK | wince::MB_ICONINFORMATION);
  }
}

TEST_F(DownloadHandoffTest, WithoutTheDrmClientOrForOtherTypesTheLoadStops) {
  UrlHandle url =
      Loaded("http://a.test/p/c.dm", "application/vnd.oma.drm.message", CONTENT_DRM, kDrmMessage);
  DownloadHandoff handoff(url);
  ASSERT_EQ(handoff.Init(), STATUS_OK);
  EXPECT_EQ(handoff.HandleDrmContent(&window_), 1);
  EXPECT_EQ(window_.stops, 1);
  EXPECT_TRUE(window_.stored.empty());
  EXPECT_TRUE(StandIn::MessageBoxLog().empty());

  // Rights are no content to store: the handler, if any, takes them.
  UrlHandle rights =
      Loaded("http://a.test/p/r.dr", "application/vnd.oma.drm.rights+xml", CONTENT_DRM, "<r/>");
  DownloadHandoff other(rights);
  ASSERT_EQ(other.Init(), STATUS_OK);
  EXPECT_EQ(other.HandleDrmContent(&window_), 0);
  EXPECT_EQ(window_.stops, 2);
  EXPECT_TRUE(host_.questions.empty());
}

TEST_F(DownloadHandoffTest,
       OutOfMemoryOnEveryHandOffPathAnswersMinusTwoOrOpensNothingAndLeaksNothing) {
  InstallDrmClient();
  StandIn::RegisterComClass(kHandlerClass, &MakeHandler);
  RegisterHandler("audio/x-test");
  RegisterHandler("image/jpeg");
  UrlHandle urls[] = {
      Loaded("http://a.test/apps/game", "text/vnd.sun.j2me.app-descriptor", CONTENT_JAD, "jad"),
      Loaded("http://a.test/r/rights.drc", "application/vnd.oma.drm.rights+wbxml", CONTENT_DRM,
             "r"),
      Loaded("http://a.test/d/tune.dd", "application/vnd.oma.dd+xml", CONTENT_DOWNLOAD_DESCRIPTOR,
             "dd"),
      Loaded("http://a.test/m/song.tst", "audio/x-test", CONTENT_UNKNOWN, "song"),
  };
  // Checked without allocating: a failure must hit the hand-off, not the
  // check. The stand-in's records grow with every run, so leaks are left to
  // the leak checker.
  for (const UrlHandle& url : urls) {
    const uint64_t runs = SweepAllocationFailures([&] {
      DownloadHandoff handoff(url);
      if (handoff.Init().IsError()) return;
      handoff.SetWindow(&window_);
      const int32_t answer = handoff.HandOff();
      EXPECT_TRUE(answer == 0 || answer == -1 || answer == -2) << answer;
      EXPECT_EQ(StandIn::LiveComObjects(), 0);
      EXPECT_EQ(HandlerObject::live, 0);
    });
    EXPECT_GT(runs, 2u);
  }
  EXPECT_FALSE(StandIn::ShellLog().empty());

  // DRM content whose data is still to come.
  LoaderDouble::made.reserve(LoaderDouble::made.size() + 10000);
  LoaderDouble::idle.reserve(LoaderDouble::idle.size() + 10000);
  SweepAllocationFailures([&] {
    UrlHandle url;
    if (service_.MakeUrlNarrow(&url, nullptr, "http://a.test/p/photo.dm", false).IsError()) return;
    int started = 0;
    if (url.StartLoad(&router_, UrlHandle(), &started).IsError() ||
        url.SetStringAttribute(URL_STR_MIME_TYPE, "application/vnd.oma.drm.message").IsError()) {
      url.AbortLoad(&router_);
      return;
    }
    // Kept here: going, it stops waiting.
    Own<DownloadHandoff> handoff = MakeOwn<DownloadHandoff>(url);
    if (handoff && handoff->Init().IsOk()) static_cast<void>(handoff->HandleDrmContent(&window_));
    url.AbortLoad(&router_);
  });
  RunDue();
}

}  // namespace
