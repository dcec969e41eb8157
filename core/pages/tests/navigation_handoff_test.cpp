// What a window hands to other programs: external schemes, URLs of the
// trusted-protocol list, programs and files run through the device's shell,
// the saved content's application path and load errors on the console.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/console/message_console.h"
#include "core/pages/navigation/embedded_object_url_request.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/port_system_info.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_store.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Records what the shell is asked to run.
class RecordingShell : public PortSystemInfo {
 public:
  struct Run {
    std::string file;
    std::string parameters;
    bool has_parameters;
  };
  Status ShellExecute(const uni_char* file, const uni_char* parameters) override {
    runs.push_back({Narrow(file), Narrow(parameters), parameters != nullptr});
    return answer;
  }
  double GetTickTime(uint32_t*, uint32_t*) override { return 0; }
  double GetCurrentTimeMs() override { return 0; }
  double GetTickCountMs() override { return 0; }
  int32_t GetTimeZoneBias() override { return 0; }
  double GetTimeZoneBiasDouble() override { return 0; }
  void GetProxyForScheme(const uni_char*, int32_t*, UniString*) override {}
  void GetProxyOverride(UniString*, bool*) override {}
  Status GetPluginPath(UniString*) override { return STATUS_ERROR; }
  const char* GetSystemCharset() override { return "iso-8859-1"; }
  Status GetFileTypeName(const uni_char*, uni_char*, int) override { return STATUS_ERROR; }
  const uni_char* GetSourceViewer() override { return u""; }
  const char* GetOsName() override { return ""; }
  const char* GetPlatformName() override { return ""; }
  Status FormatInt64(int64_t, ByteString*) override { return STATUS_ERROR; }
  Status ParseInt64(const char*, int64_t*) override { return STATUS_ERROR; }
  Status GetSystemLanguages(ByteString*) override { return STATUS_ERROR; }
  void GetCountryCode(uni_char out[4]) override { out[0] = 0; }

  std::vector<Run> runs;
  Status answer = STATUS_OK;
};

class NavigationHandOffTest : public PagesFixture {
 protected:
  Status InstallMore() override {
    return g_core.InstallModule(BrowserWindowListModule::SLOT, &module_);
  }
  void SetUp() override {
    PagesFixture::SetUp();
    if (HasFatalFailure()) return;
    OpenRecordedWindow(&list_, &host_, &control_, &window_);
    if (HasFatalFailure()) return;
    list_->SetSystemInfo(&shell_);
    manager_ = window_->GetNavigationManager();
  }
  void TearDown() override {
    if (list_) list_->SetSystemInfo(nullptr);
    CloseRecordedWindow(list_, &host_);
    PagesFixture::TearDown();
  }
  void TrustProtocol(const char* scheme, const char* value) {
    IniFile* file = CurrentPrefStore()->File();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->WriteString("Trusted Protocols", scheme, value), STATUS_OK);
  }

  BrowserWindowListModule module_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
  NavigationManager* manager_ = nullptr;
  RecordingShell shell_;
};

TEST_F(NavigationHandOffTest, ExternalSchemesAreThoseTheUrlLayerDoesNotLoad) {
  struct Case {
    const char* url;
    bool external;
  } cases[] = {
      {"mailto:someone@example.test", true}, {"javascript:void(0)", false},
      {"http://example.test/", false},       {"file:///tmp/a.txt", false},
      {"irc://example.test/chan", true},     {"tel:+4912345", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NavigationManager::IsExternalScheme(Url(c.url)), c.external) << c.url;
}

TEST_F(NavigationHandOffTest, TrustedProtocolsGoToTheirProgramWithoutCredentials) {
  TrustProtocol("irc", "2,\\Programs\\irc.exe");
  TrustProtocol("news", "1");
  TrustProtocol("MAILTO", "1");
  TrustProtocol("tel", "3");
  TrustProtocol("sms", "2");
  struct Case {
    const char* url;
    int32_t answer;
    const char* file;
    const char* parameters;
  } cases[] = {
      {"irc://user:secret@example.test/chan", 3, "\\Programs\\irc.exe",
       "\"irc://example.test/chan\""},
      {"news:comp.lang.c", 3, "news:comp.lang.c", nullptr},
      {"sms:12345", 3, "sms:12345", nullptr},
      {"mailto:someone@example.test", 2, nullptr, nullptr},
      {"tel:12345", 2, nullptr, nullptr},
      {"gopher://example.test/", 2, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    shell_.runs.clear();
    EXPECT_EQ(manager_->HandOffTrustedProtocol(Url(c.url)), c.answer) << c.url;
    if (!c.file) {
      EXPECT_TRUE(shell_.runs.empty()) << c.url;
      continue;
    }
    ASSERT_EQ(shell_.runs.size(), 1u) << c.url;
    EXPECT_EQ(shell_.runs[0].file, c.file);
    EXPECT_EQ(shell_.runs[0].has_parameters, c.parameters != nullptr) << c.url;
    if (c.parameters) {
      EXPECT_EQ(shell_.runs[0].parameters, c.parameters);
    }
  }
  EXPECT_EQ(manager_->HandOffTrustedProtocol(UrlHandle()), STATUS_MISSING.Value());
  // A program that did not start leaves the URL with the browser.
  shell_.answer = STATUS_ERROR;
  EXPECT_EQ(manager_->HandOffTrustedProtocol(Url("news:comp.lang.c")), 2);
}

// An address the user typed goes to its trusted program; the same URL a
// page loads by itself starts nothing.
TEST_F(NavigationHandOffTest, OnlyOpensTheUserAskedForReachTrustedPrograms) {
  TrustProtocol("irc", "2,\\Programs\\irc.exe");
  OpenUrlOptions typed;
  typed.trusted = true;
  typed.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("irc://example.test/chan"), UrlHandle(), typed), STATUS_OK);
  ASSERT_EQ(shell_.runs.size(), 1u);
  EXPECT_EQ(shell_.runs[0].parameters, "\"irc://example.test/chan\"");
  ASSERT_EQ(manager_->OpenUrl(Url("irc://example.test/other"), Url("http://example.test/page")),
            STATUS_OK);
  EXPECT_EQ(shell_.runs.size(), 1u);
}

TEST_F(NavigationHandOffTest, ProgramsGetOneQuotedArgumentAndFilesNeverRunAsPrograms) {
  struct RunCase {
    const uni_char* program;
    const uni_char* argument;
    Status status;
  } runs[] = {
      {u"\\Programs\\viewer.exe", u"\\Temp\\a file.txt", STATUS_OK},
      {u"\\Programs\\viewer.exe", u"x\" /evil \"y", STATUS_NOT_ALLOWED},
      {u"\\Programs\\viewer.exe", u"line\nbreak", STATUS_NOT_ALLOWED},
      {u"\\Programs\\a\"b.exe", nullptr, STATUS_NOT_ALLOWED},
      {u"", u"x", STATUS_NOT_ALLOWED},
  };
  for (const RunCase& c : runs) EXPECT_EQ(window_->RunProgram(c.program, c.argument), c.status);
  ASSERT_EQ(shell_.runs.size(), 1u);
  EXPECT_EQ(shell_.runs[0].parameters, "\"\\Temp\\a file.txt\"");

  struct FileCase {
    const uni_char* path;
    int32_t opened;
  } files[] = {
      {u"\\Temp\\Downloads\\notes.txt", 1},    {u"\\Temp\\Downloads\\setup.EXE", 0},
      {u"\\Temp\\Downloads\\setup.exe. .", 0}, {u"\\Temp\\Downloads\\pack.cab", 0},
      {u"\\Temp\\Downloads\\run.bat", 0},      {u"\\Temp\\tools.exe\\readme", 1},
      {u"\\Temp\\Downloads\\page.url", 0},     {u"", 0},
  };
  for (const FileCase& c : files) EXPECT_EQ(window_->OpenFile(c.path), c.opened) << Narrow(c.path);
  EXPECT_EQ(shell_.runs.size(), 3u);
  shell_.answer = STATUS_ERROR;
  EXPECT_EQ(window_->OpenFile(u"\\Temp\\notes.txt"), 0);
}

// A saved file opens only on the user's yes to a question that names the
// file and where it came from; one that would run as a program is never
// offered.
TEST_F(NavigationHandOffTest, ASavedFileOpensOnlyWhenTheUserSaysSoNamingFileAndHost) {
  const struct {
    const uni_char* path;
    const char* url;
    int32_t answer;
    const char* question;  // null: nothing asked
    bool opened;
  } cases[] = {
      {u"\\Temp\\Downloads\\notes.txt", "http://user:secret@files.example.test/notes.txt", 1,
       "Open notes.txt, saved from files.example.test?", true},
      {u"\\Temp\\Downloads\\pack (1).zip", "http://files.example.test/pack.zip", 0,
       "Open pack (1).zip, saved from files.example.test?", false},
      {u"\\Temp\\Downloads\\song.mp3", "http://files.example.test/song.mp3", 2,
       "Open song.mp3, saved from files.example.test?", false},
      {u"\\Temp\\Downloads\\%1 %2.txt", "http://files.example.test/x", 1,
       "Open %1 %2.txt, saved from files.example.test?", true},
      {u"\\Temp\\Downloads\\setup.exe", "http://files.example.test/setup.exe", 1, nullptr, false},
      {u"\\Temp\\Downloads\\setup.exe .", "http://files.example.test/setup.exe", 1, nullptr, false},
      {u"\\Temp\\Downloads\\update.cab", "http://files.example.test/update.cab", 1, nullptr, false},
      {u"", "http://files.example.test/", 1, nullptr, false},
  };
  for (const auto& c : cases) {
    const std::string label = Narrow(c.path);
    control_->questions.clear();
    control_->asked = nullptr;
    shell_.runs.clear();
    ASSERT_EQ(window_->AskOpenSavedFile(c.path, Url(c.url)), STATUS_OK) << label;
    if (!c.question) {
      EXPECT_TRUE(control_->questions.empty()) << label;
      continue;
    }
    ASSERT_EQ(control_->questions.size(), 1u) << label;
    const std::u16string& asked = control_->questions[0];
    EXPECT_EQ(std::string(asked.begin(), asked.end()), c.question) << label;
    EXPECT_TRUE(shell_.runs.empty()) << label << ": ran before the answer";
    ASSERT_NE(control_->asked, nullptr);
    control_->asked->OnQuestionAnswered(c.answer);
    if (!c.opened) {
      EXPECT_TRUE(shell_.runs.empty()) << label;
      continue;
    }
    ASSERT_EQ(shell_.runs.size(), 1u) << label;
    EXPECT_EQ(shell_.runs[0].file, Narrow(c.path));
    EXPECT_FALSE(shell_.runs[0].has_parameters);
  }
  // A question still open when the window goes is dropped with it.
  ASSERT_EQ(
      window_->AskOpenSavedFile(u"\\Temp\\late.txt", Url("http://files.example.test/late.txt")),
      STATUS_OK);
  EXPECT_EQ(control_->questions.size(), 1u);
}

TEST_F(NavigationHandOffTest, TheApplicationPathKeepsAtMost255Units) {
  const std::u16string long_path(300, u'p');
  manager_->SetApplicationPath(long_path.c_str());
  EXPECT_EQ(std::u16string(manager_->GetApplicationPath()), long_path.substr(0, 255));
  manager_->SetApplicationPath(u"\\Programs\\player.exe");
  EXPECT_EQ(Narrow(manager_->GetApplicationPath()), "\\Programs\\player.exe");
  manager_->SetApplicationPath(nullptr);
  EXPECT_EQ(Narrow(manager_->GetApplicationPath()), "");
}

TEST_F(NavigationHandOffTest, ALoadErrorReachesTheConsoleWithoutThePassword) {
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  const uint32_t before = console->Newest();
  manager_->ConsoleLoadError(Url("http://user:secret@example.test/page"), 0);
  ASSERT_EQ(console->Newest(), before + 1);
  const ConsoleEntry* entry = console->GetEntry(console->Newest());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_NETWORK);
  EXPECT_EQ(entry->severity, CONSOLE_SEVERITY_ERROR);
  EXPECT_EQ(entry->window_id, window_->GetId());
  EXPECT_EQ(Narrow(entry->url.CStr()).find("secret"), std::string::npos);
  EXPECT_NE(Narrow(entry->url.CStr()).find("example.test/page"), std::string::npos);
  EXPECT_FALSE(entry->message.IsEmpty());
}

// An address nothing here loads: a typed mail address goes to the host's
// user interface by its absolute name; any other goes to the host as an
// offer; an offer left fails the load only when the user asked for it by
// other means than a click out of the browser, and a page's own open
// leaves a word on the console.
TEST_F(NavigationHandOffTest, AddressesNothingLoadsGoToTheHostAndFailOnlyWhenAsked) {
  enum Asked { TYPED, CLICKED, PAGE };
  struct Case {
    const char* url;
    Asked asked;
    bool host_takes;
    bool offered;
    bool fails;
    bool console;
  } cases[] = {
      {"mailto:someone@example.test", TYPED, false, true, false, false},
      {"mailto:someone@example.test", PAGE, false, true, false, false},
      {"mailto:someone@example.test", CLICKED, false, true, false, false},
      {"tel:+4912345", TYPED, false, true, true, false},
      {"tel:+4912345", TYPED, true, true, false, false},
      {"tel:+4912345", CLICKED, false, true, false, false},
      {"tel:+4912345", PAGE, false, true, false, true},
  };
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + std::to_string(c.asked));
    control_->offers.clear();
    control_->errors.clear();
    control_->takes_offers = c.host_takes;
    const uint32_t before = console->Newest();
    OpenUrlOptions options;
    options.user_requested = c.asked == TYPED;
    options.trusted = c.asked == TYPED;
    options.from_user_action = c.asked == CLICKED;
    const UrlHandle url = Url(c.url);
    ASSERT_EQ(manager_->OpenUrl(
                  url, c.asked == PAGE ? Url("http://example.test/page") : UrlHandle(), options),
              STATUS_OK);
    ASSERT_EQ(control_->offers.size(), c.offered ? 1u : 0u);
    if (c.offered) {
      EXPECT_EQ(std::string(control_->offers[0].begin(), control_->offers[0].end()), c.url);
    }
    // A failed load's error goes to the host first.
    EXPECT_EQ(control_->errors.size(), c.fails ? 1u : 0u);
    EXPECT_EQ(console->Newest() != before, c.console);
    manager_->StopLoading(false, true, 0);
  }
}

// An embedded object's request to open a URL, as the plug-in layer makes it.
class ObjectRequest : public EmbeddedObjectUrlRequest {
 public:
  ObjectRequest(UrlHandle url, UrlHandle document, bool gesture)
      : url_(std::move(url)), document_(std::move(document)), gesture_(gesture) {}
  Status GetUrl(UrlHandle* out) override {
    if (url_.IsEmpty()) return STATUS_ERROR;
    *out = url_;
    return STATUS_OK;
  }
  UrlHandle GetDocumentUrl() override { return document_; }
  bool HasUserGesture() override { return gesture_; }

 private:
  UrlHandle url_, document_;
  bool gesture_;
};

// The object's page is the asker: its limits hold for the open, and the
// open counts as the user's only when the plug-in layer saw a gesture.
TEST_F(NavigationHandOffTest, AnObjectsOpenIsItsPagesRequestAndTheUsersOnlyWithAGesture) {
  struct Case {
    const char* url;  // null: the object has none
    bool gesture;
    bool opens;    // the URL becomes the loading URL
    bool console;  // a word on the console
  } cases[] = {
      {"http://example.test/next", false, true, false},
      {"http://example.test/next", true, true, false},
      // No page of the web opens a file, with a gesture or not.
      {"file:///tmp/a.txt", true, false, true},
      {"file:///tmp/a.txt", false, false, true},
      // Nothing loads tel:: a click leaves it to the host, the page's own
      // open leaves a word.
      {"tel:+4912345", true, false, false},
      {"tel:+4912345", false, false, true},
      {nullptr, true, false, false},
  };
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url ? c.url : "<none>") + (c.gesture ? " gesture" : ""));
    manager_->StopLoading(false, true, 0);
    const uint32_t before = console->Newest();
    control_->offers.clear();
    const UrlHandle url = c.url ? Url(c.url) : UrlHandle();
    ObjectRequest object(url, Url("http://example.test/page"), c.gesture);
    manager_->HandleMessage(MSG_OBJECT_OPEN_URL, reinterpret_cast<MessageParam>(&object), 0);
    EXPECT_EQ(!url.IsEmpty() && manager_->GetLoadingUrl().Record() == url.Record(), c.opens);
    EXPECT_EQ(console->Newest() != before, c.console);
  }
  // No object, nothing to open.
  const UrlHandle loading = manager_->GetLoadingUrl();
  manager_->HandleMessage(MSG_OBJECT_OPEN_URL, 0, 0);
  EXPECT_EQ(manager_->GetLoadingUrl().Record(), loading.Record());
}

}  // namespace
