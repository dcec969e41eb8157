/*
 * Installs the port objects module in a real core and exercises what it hands out: the main thread
 * window, the clipboard and the interface colours and fonts. Messages go from a posting thread
 * through the window queue to the core's router, and arrive only once the test has pumped the
 * window and run the core. Clipboard, colours and plugin paths come from a process-wide
 * environment that a test sets to a local fake and must clear before returning. Language files,
 * plugin scanning and platform folders are tested without a core.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wince/kernel.h>
#include <wince/locale.h>
#include <wince/window.h>

#include "core/base/messages/message_listener.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/modules/module_slots.h"
#include "platforms/winmob/port/language_file.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/platform_folders.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/port/tests/port_fixture.h"

namespace {

using wince::StandIn;

// Keeps the thread that ran the handler beside the message, so a test can tell delivery on the
// core's thread from delivery on the posting thread.
struct Received {
  MessageId id;
  MessageParam first;
  MessageParam second;
  wince::DWORD thread;
};

class RecordingListener : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    received.push_back(Received{id, first, second, wince::GetCurrentThreadId()});
  }
  std::vector<Received> received;
};

class PortObjectsTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_PORT_OBJECTS, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  void TearDown() override {
    // The base class destroys the core's modules first, while module_ is still intact. The
    // explicit Destroy comes after the core has let go of it.
    PortFixture::TearDown();
    module_.Destroy();
  }
  // Hands the stand-in's window messages to their procedures, then runs the core.
  void PumpAndRun() {
    wince::MSG message;
    while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) wince::DispatchMessageW(&message);
    // Dispatching a window message only passes it on to the core; the listeners are called when
    // the core runs its slices.
    RunDue();
  }
  PortObjectsModule module_;
};

TEST_F(PortObjectsTest, ModuleHoldsTheObjects) {
  EXPECT_NE(module_.UiDefaults(), nullptr);
  EXPECT_NE(module_.SystemInfo(), nullptr);
  EXPECT_EQ(module_.ScreenInfo(), nullptr);  // no embedding layer here
  EXPECT_NE(module_.Clipboard(), nullptr);
  EXPECT_NE(module_.Locale(), nullptr);
  EXPECT_NE(module_.MainThread(), nullptr);
  EXPECT_TRUE(IsTimeZoneRefresherRunning());
}

struct Post {
  PortMainThread* main_thread;
  MessageId code;
};

// The argument points to a Post in the caller's frame, so the caller has to wait for this thread
// before that object goes away.
wince::DWORD PostFromThread(void* argument) {
  auto* post = static_cast<Post*>(argument);
  return post->main_thread->PostCoreMessage(post->code, 11, 22).IsOk() ? 0 : 1;
}

TEST_F(PortObjectsTest, MessagesFromAnotherThreadReachTheMainRouterOnTheCoreThread) {
  PortMainThread* main_thread = module_.MainThread();
  EXPECT_EQ(main_thread->PostCoreMessage(7, 1, 2), STATUS_ERROR);  // no window yet
  ASSERT_EQ(main_thread->CreateWindow(), STATUS_OK);
  // The flag separates two kinds of code. With false, a bare window message is accepted too; with
  // true, the code must have come through PostCoreMessage, as the checks on 7 and 156 below show.
  ASSERT_EQ(main_thread->AllowCode(7, false), STATUS_OK);
  ASSERT_EQ(main_thread->AllowCode(156, true), STATUS_OK);
  RecordingListener listener;
  // The listener subscribes to 9 as well, so its absence later proves that the window dropped it
  // and not that nobody was listening.
  for (MessageId id : {7, 9, 156}) ASSERT_EQ(g_core.MainRouter()->Subscribe(&listener, id, 0), STATUS_OK);

  for (MessageId code : {7, 9}) {
    Post post{main_thread, code};
    wince::HANDLE thread = wince::CreateThread(nullptr, 0, &PostFromThread, &post, 0, nullptr);
    // Waiting here keeps post alive for the thread and makes sure the message is queued before the
    // pump runs.
    wince::WaitForSingleObject(thread, wince::INFINITE);
    wince::CloseHandle(thread);
  }
  PumpAndRun();
  ASSERT_EQ(listener.received.size(), 1u);  // 9 is not a code of this window
  EXPECT_EQ(listener.received[0].id, 7);
  EXPECT_EQ(listener.received[0].first, 11);
  EXPECT_EQ(listener.received[0].second, 22);
  EXPECT_EQ(listener.received[0].thread, wince::GetCurrentThreadId());

  // A plain window message 1024 + 7 counts; a forged pointer message does not.
  wince::HWND window = wince::FindWindowW(u"NBMAINTHREAD", nullptr);
  ASSERT_NE(window, nullptr);
  // The window message number is 1024 plus the code, and its two parameters become the first and
  // second message parameters.
  wince::PostMessageW(window, 1024 + 7, 3, 4);
  wince::PostMessageW(window, 1024 + 156, 0x1234, 0);
  PumpAndRun();
  // Two messages were posted to the window but the count rises only from 1 to 2: code 7 got
  // through and the bare 156 was dropped.
  ASSERT_EQ(listener.received.size(), 2u);
  EXPECT_EQ(listener.received[1].first, 3);
  EXPECT_EQ(main_thread->PostCoreMessage(156, 5, 6), STATUS_OK);
  PumpAndRun();
  ASSERT_EQ(listener.received.size(), 3u);
  EXPECT_EQ(listener.received[2].id, 156);
  EXPECT_EQ(listener.received[2].first, 5);

  // A replayed copy of a posted message delivers nothing the second time.
  EXPECT_EQ(main_thread->PostCoreMessage(7, 8, 9), STATUS_OK);
  wince::MSG posted;
  // The message is taken off the queue without being dispatched, then put back twice with the same
  // number and parameters. The count may rise only from 3 to 4, so a posted entry has to be used
  // up by its first delivery.
  ASSERT_TRUE(wince::PeekMessageW(&posted, nullptr, 0, 0, wince::PM_REMOVE));
  for (int copy = 0; copy < 2; ++copy) wince::PostMessageW(window, posted.message, posted.wParam, posted.lParam);
  PumpAndRun();
  ASSERT_EQ(listener.received.size(), 4u);
  EXPECT_EQ(listener.received[3].first, 8);
  EXPECT_EQ(listener.received[3].second, 9);
  // The listener lives in this test body while the router lasts until teardown, so it has to be
  // taken off the router here.
  g_core.MainRouter()->UnsubscribeListener(&listener);
}

TEST_F(PortObjectsTest, WindowCreationFailureUnregistersTheClass) {
  StandIn::InjectFault(wince::Fault::WINDOW_CREATE, wince::ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(module_.MainThread()->CreateWindow(), STATUS_NO_MEMORY);
  EXPECT_EQ(module_.MainThread()->CreateWindow(), STATUS_OK);  // the class could be registered again
}

class FakeEnvironment : public PortEnvironment {
 public:
  // Logs each code, then plays the host. Setting text copies the bytes from words[0], since the
  // pointer need not outlive the call. Getting text hands the stored bytes to the request's
  // callback and lets its result decide, so answer has no effect there. Every other code, and
  // setting text too, returns answer.
  int32_t SendHostMessage(int32_t code, intptr_t* words, int) override {
    codes.push_back(code);
    if (code == HOST_MESSAGE_CLIPBOARD_SET_TEXT) stored = reinterpret_cast<const char*>(words[0]);
    if (code == HOST_MESSAGE_CLIPBOARD_GET_TEXT) {
      auto* request = reinterpret_cast<ClipboardTextRequest*>(words[0]);
      return request->deliver(request, stored.c_str()) == 0 ? 0 : 1;
    }
    return answer;
  }
  const UiColourScheme* ColourScheme() override { return &scheme; }
  const uni_char* GenericFont(int32_t family) override { return family == 4 ? u"Mono" : u"Serif"; }
  const uni_char* PluginPathPreference() override { return plugin_path; }

  std::vector<int32_t> codes;
  std::string stored;
  int32_t answer = 0;
  UiColourScheme scheme;
  const uni_char* plugin_path = u"\\plugins\\";
};

TEST_F(PortObjectsTest, ClipboardGoesThroughHostMessages) {
  FakeEnvironment environment;
  SetPortEnvironment(&environment);
  PortClipboard* clipboard = module_.Clipboard();
  // The host answers 0 for yes or success, so the default of 0 means text is present. With 1, the
  // same question gives false and setting text gives an error.
  EXPECT_TRUE(clipboard->HasText());
  ASSERT_EQ(clipboard->SetText(u"h\u00e9llo"), STATUS_OK);
  // The text crosses to the host as UTF-8: the single unit U+00E9 becomes the two bytes C3 A9.
  EXPECT_EQ(environment.stored, "h\xc3\xa9llo");
  UniString text;
  ASSERT_EQ(clipboard->GetText(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"h\u00e9llo");
  environment.answer = 1;
  EXPECT_FALSE(clipboard->HasText());
  EXPECT_EQ(clipboard->SetText(u"x"), STATUS_ERROR);
  EXPECT_EQ(clipboard->SetBitmap(nullptr), STATUS_ERROR);
  // Five calls produced these codes in order: has text, set, get, has text, set. SetBitmap failed
  // without sending anything.
  EXPECT_EQ(environment.codes, (std::vector<int32_t>{41, 42, 43, 41, 42}));
  // The environment is a local object, so it has to be unset before it goes out of scope. With
  // none set, the clipboard reports no text.
  SetPortEnvironment(nullptr);
  EXPECT_FALSE(clipboard->HasText());
}

TEST_F(PortObjectsTest, UiColoursShadesAndFonts) {
  FakeEnvironment environment;
  SetPortEnvironment(&environment);
  environment.scheme.base_colour[0] = 200;
  environment.scheme.base_colour[1] = 100;
  environment.scheme.base_colour[2] = 0;
  environment.scheme.entries[57] = 9;
  environment.scheme.entries[51] = 0x112233;
  environment.scheme.scrollbar_colour[0] = 0xAA;
  environment.scheme.scrollbar_colour[1] = 0xBB;
  environment.scheme.scrollbar_colour[2] = 0xCC;
  PortUiDefaults* ui = module_.UiDefaults();
  // From the base (200, 100, 0), shade 1 is nine eighths rounded down, 225 and 112, and shade 3 is
  // three quarters, 150 and 75.
  EXPECT_EQ(ui->GetUiColor(1), 0x0070E1u);  // (225, 112, 0), the first byte lowest
  EXPECT_EQ(ui->GetUiColor(3), 0x004B96u);  // (150, 75, 0)
  // Byte order depends on the index asked for. The scrollbar colour comes back with its first
  // component highest here, and lowest for system colour 4137 below.
  EXPECT_EQ(ui->GetUiColor(20), 0xAABBCCu);
  EXPECT_EQ(ui->GetUiColor(33), 0x808080u);
  EXPECT_EQ(ui->GetUiColor(99), 0u);
  // The width is read from scheme entry 57, and system colour 4128 from entry 51.
  EXPECT_EQ(ui->GetScrollbarWidth(), 9);
  EXPECT_EQ(ui->GetCssSystemColor(4116), 0xFFFFFFu);  // ButtonFace
  EXPECT_EQ(ui->GetCssSystemColor(4128), 0x332211u);  // Highlight, red and blue swapped
  EXPECT_EQ(ui->GetCssSystemColor(4137), 0xCCBBAAu);
  EXPECT_EQ(ui->GetCssSystemColor(4145), 0xC86400u);  // red 200 highest
  environment.scheme.base_colour[0] = 240;
  // Nine eighths of 240 is 270, which must stop at 255 and not wrap or spill into the next byte.
  EXPECT_EQ(ui->GetUiColor(1) & 0xFF, 255u);

  PortFontDescription font;
  font.size = 16;
  font.weight = 4;
  // Font 0 gets a face but is not marked as changed. Font 8 also replaces the size 16 with 13 and
  // sets the mark.
  ui->GetSystemFont(0, &font);
  EXPECT_FALSE(font.changed);
  EXPECT_EQ(std::u16string(font.face), u"Serif");
  ui->GetSystemFont(8, &font);
  EXPECT_TRUE(font.changed);
  EXPECT_EQ(font.size, 13);
  EXPECT_EQ(std::u16string(font.face), u"Mono");
  PortFontDescription unchanged;
  // An index without a system font leaves the face null, so callers cannot count on one being
  // filled in.
  ui->GetSystemFont(11, &unchanged);
  EXPECT_EQ(unchanged.face, nullptr);
  EXPECT_EQ(ui->GetDefaultFont(&unchanged), 1);
  EXPECT_EQ(unchanged.size, 12);
  EXPECT_EQ(ui->ButtonsTakeFocus(), 1);
  SetPortEnvironment(nullptr);
}

// Uses no fixture, because every run of the sweep has to create and delete its own core. The clock
// is set once outside, before the first core exists.
TEST(PortObjectsModuleTest, OutOfMemoryInInitRaisesAndLeaksNothing) {
  ManualClock clock(1000, 1.6e12);
  SetCoreClock(&clock);
  SweepAllocationFailures([] {
    ASSERT_TRUE(Core::Create().IsOk());
    PortObjectsModule module;
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_PORT_OBJECTS, &module), STATUS_OK);
    Status status = RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); });
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY) << status.Value();
    // Modules are destroyed even after a failed start, and before module leaves scope, because the
    // core still refers to it.
    g_core.DestroyModules();
    Core::Delete();
  });
  SetCoreClock(nullptr);
}

class RecordingSink : public PluginEntrySink {
 public:
  Status AddPlugin(const uni_char* name, const uni_char* mime_types, const uni_char*, const uni_char*,
                   const uni_char*, const uni_char* path, int32_t set_application, int32_t kept) override {
    // The name may be null and is shown as "(none)". The types and the path are used unchecked, so
    // the scan must always supply them.
    entries.push_back(std::u16string(name ? name : u"(none)") + u"|" + mime_types + u"|" + path);
    EXPECT_EQ(set_application, 1);
    EXPECT_EQ(kept, 0);
    return STATUS_OK;
  }
  std::vector<std::u16string> entries;
};

using LanguageFileTest = wince::DeviceFixture;

// Language 1054 has no file of its own and gets the English one. 15361 is 15 * 1024 + 1, that is
// primary language 1 with sublanguage 15, and its file name has no region part.
TEST_F(LanguageFileTest, UiLanguageChoosesTheFile) {
  struct Case {
    uint16_t language;
    const char16_t* expected;
  } cases[] = {{3082, u"es-ES.lng"}, {1033, u"english.lng"}, {1054, u"english.lng"}, {2057, u"en-GB.lng"},
               {15361, u"ar.lng"}};
  for (const Case& c : cases) {
    wince::LocaleSettings settings;
    settings.ui_language = c.language;
    StandIn::SetLocale(settings);
    UniString name;
    ASSERT_EQ(GetLanguageFileName(&name), STATUS_OK);
    EXPECT_EQ(std::u16string(name.CStr()), c.expected);
  }
  UniString folder, path;
  ASSERT_EQ(SetLocaleFolder(&folder, u"\\Program Files\\Nimbo"), STATUS_OK);
  EXPECT_EQ(std::u16string(folder.CStr()), u"\\Program Files\\Nimbo\\locale\\");
  WriteHostFile("Program Files/Nimbo/locale/de.lng", "x");
  ASSERT_EQ(ChooseLanguageFile(folder.CStr(), u"de.lng", &path), STATUS_OK);
  EXPECT_EQ(std::u16string(path.CStr()), u"\\Program Files\\Nimbo\\locale\\de.lng");
  // No fr.lng exists, so the English path is returned with success. That file was not created
  // either, so the fallback is given without checking that it is there.
  ASSERT_EQ(ChooseLanguageFile(folder.CStr(), u"fr.lng", &path), STATUS_OK);
  EXPECT_EQ(std::u16string(path.CStr()), u"\\Program Files\\Nimbo\\locale\\english.lng");
  // Names that leave the folder are refused even where their file exists.
  WriteHostFile("Program Files/de.lng", "x");
  WriteHostFile("Windows/de.lng", "x");
  // The names climb out, start at the root with either slash, stand for the parent folder, or are
  // empty. Each gives the same fallback and a success status, so a caller cannot tell a refusal
  // from a missing file.
  for (const char16_t* name : {u"..\\..\\de.lng", u"\\Windows\\de.lng", u"/Windows/de.lng", u"..", u""}) {
    ASSERT_EQ(ChooseLanguageFile(folder.CStr(), name, &path), STATUS_OK);
    EXPECT_EQ(std::u16string(path.CStr()), u"\\Program Files\\Nimbo\\locale\\english.lng");
  }
}

TEST_F(LanguageFileTest, PluginScanRegistersLibrariesWithMimeTypes) {
  FakeEnvironment environment;
  SetPortEnvironment(&environment);
  WriteHostFile("plugins/a.dll", "");
  // The text file beside a library supplies its version strings. The comma in the product name is
  // dropped on the way to the sink, giving "Player Lite".
  WriteHostFile("plugins/a.dll.version", "[040904E4]\nMIMEType=audio/x-a\nProductName=Player, Lite\n");
  WriteHostFile("plugins/b.dll", "");
  WriteHostFile("plugins/b.dll.version", "[040904E4]\nProductName=No types\n");
  WriteHostFile("plugins/c.dll", "");
  WriteHostFile("plugins/c.dll.version", "[040904E4]\nMIMEType=video/x-c\n");
  WriteHostFile("plugins/d.txt", "");
  RecordingSink sink;
  ASSERT_EQ(ScanPluginLibraries(&sink, false), STATUS_OK);
  // b.dll is left out because it declares no types, and d.txt because it is not a library. c.dll
  // has no product name but is still registered, with a null name.
  EXPECT_EQ(sink.entries, (std::vector<std::u16string>{u"Player Lite|audio/x-a|\\plugins\\a.dll",
                                                        u"(none)|video/x-c|\\plugins\\c.dll"}));
  EXPECT_EQ(ScanPluginLibraries(&sink, true), STATUS_NO_MEMORY);  // no folder to list
  SetPortEnvironment(nullptr);
}

// Gives an unset or out-of-range folder a visible text, because a string cannot be built from a
// null pointer.
std::u16string Folder(int index) {
  const uni_char* path = GetPlatformFolder(index);
  return path ? path : u"<none>";
}

TEST(PlatformFoldersTest, BothAreReplacedTogetherOrNotAtAll) {
  // The folders are process-wide state, so this holds only if whatever ran earlier has freed them.
  // The test frees them itself at the end.
  EXPECT_EQ(Folder(0), u"<none>");
  ASSERT_TRUE(SetPlatformFolders(u"\\Program Files\\Nimbo", u"\\Storage Card"));
  ASSERT_TRUE(SetPlatformFolders(u"\\A", u"\\B"));  // the earlier copies go
  EXPECT_EQ(Folder(0), u"\\A");
  EXPECT_EQ(Folder(1), u"\\B");
  EXPECT_EQ(Folder(2), u"<none>");
  EXPECT_EQ(Folder(-1), u"<none>");

  // Every run but the last fails one copy and must leave both paths as they were.
  const uint64_t failures = SweepAllocationFailures([] {
    const bool set = SetPlatformFolders(u"\\One", u"\\Two");
    // Success must match exactly whether this run's failure was hit. A half-finished change would
    // show up as one new path beside one old one in the next two checks.
    EXPECT_EQ(set, !CoreAllocator::InjectedFailureHit());
    EXPECT_EQ(Folder(0), set ? u"\\One" : u"\\A");
    EXPECT_EQ(Folder(1), set ? u"\\Two" : u"\\B");
  });
  // Two failing runs mean one allocation for each path; the run after them succeeds and leaves the
  // new pair in place.
  EXPECT_EQ(failures, 2u);
  FreePlatformFolders();
  EXPECT_EQ(Folder(0), u"<none>");
  EXPECT_EQ(Folder(1), u"<none>");
}

TEST_F(PortObjectsTest, DestroyFreesThePlatformFolders) {
  ASSERT_TRUE(SetPlatformFolders(u"\\A", u"\\B"));
  // Teardown calls Destroy on the same module again, so it has to tolerate being repeated.
  module_.Destroy();
  EXPECT_EQ(GetPlatformFolder(0), nullptr);
  EXPECT_EQ(GetPlatformFolder(1), nullptr);
}

}  // namespace
