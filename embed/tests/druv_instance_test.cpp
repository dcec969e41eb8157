// The embedding instance over doubles of the device and the window
// controls: what it builds and in which order, what it hands the modules,
// the windows it makes and how everything comes down again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/low_memory_manager.h"
#include "core/base/module/core.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/host/site_patch_updater.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_embedding.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_instance_setup.h"
#include "embed/druv_interface.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"

namespace {

using namespace druv_test;

// Keeps only the low byte of each unit, so text within Latin-1 survives: U+00E9 comes out as the
// single byte E9. A null pointer gives an empty string.
std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// Into fixed room: the doubles allocate nothing while a test counts.
struct FixedText {
  // Room for 159 characters and the terminator; anything longer is cut, so two texts that differ
  // only after that point would compare equal here.
  char text[160] = {};
  // The source is narrowed unit by unit, and a null source leaves an empty text. The terminator
  // goes in last at the stopping point, so a shorter text replaces a longer one completely.
  void Take(const uni_char* from) {
    size_t i = 0;
    for (; from && from[i] && i + 1 < sizeof(text); ++i) text[i] = static_cast<char>(from[i]);
    text[i] = 0;
  }
  std::string Get() const { return text; }
};

// Keeps what the modules were given.
class RecordingModule : public CoreModule {
 public:
  // The start information is copied into the recorder's own fields, because the tests look at it
  // long after the call has returned. Of the preferences only their presence is noted.
  void Init(const CoreStartupInfo& info) override {
    for (int i = 0; i < CoreStartupInfo::FOLDER_COUNT; ++i) folders[i].Take(info.folders[i]);
    language.Take(info.language_file_name);
    language_folder = info.language_folder;
    had_preferences = info.preference_file != nullptr;
    ++inits;
  }
  void Destroy() override { ++destroys; }
  FixedText folders[CoreStartupInfo::FOLDER_COUNT];
  FixedText language;
  int32_t language_folder = 0;
  bool had_preferences = false;
  int inits = 0;
  int destroys = 0;
};

// The order of calls the doubles see. The room is reserved up front and Add drops a line once it
// is full, so the vector does not grow during a test. Only the pointers are stored, which is why
// callers pass string literals.
struct Log {
  Log() { lines.reserve(256); }
  std::vector<const char*> lines;
  FixedText opened;
  void Add(const char* line) {
    if (lines.size() < lines.capacity()) lines.push_back(line);
  }
  // Turned into std::string so that a comparison with the expected list looks at the characters
  // and not at the addresses of the literals.
  std::vector<std::string> Lines() const { return std::vector<std::string>(lines.begin(), lines.end()); }
};

class FakeControl : public DruvWindowControl {
 public:
  explicit FakeControl(Log* log) : log_(log) {}
  int32_t OpenUrl(const uni_char* url, int32_t first, int32_t second) override {
    log_->Add("open");
    log_->opened.Take(url);
    // Keeps the raw units beside the narrowed text, since a unit such as U+FFFD loses its high
    // byte in the log. The terminator is copied too when the address has at most seven units; a
    // longer one fills the array without a terminator.
    for (int i = 0; i < 8; ++i) {
      units[i] = url[i];
      if (!url[i]) break;
    }
    opened_with[0] = first;
    opened_with[1] = second;
    return open_answer;
  }
  void PrepareTypedOpen() override { log_->Add("prepare"); }
  void SetPortWindow(PortWindow* window) override { port_window = window; }
  void FocusDocumentView() override { ++focuses; }
  void SetShowScrollbars(bool show) override { scrollbars = show; }
  void SetScaleOption(int32_t option) override { scale_option = option; }
  void SetScale(int32_t percent) override { scale = percent; }
  // Flips instead of setting, so a value of true after window creation means an odd number of
  // calls.
  void ToggleSetting() override { setting = !setting; }
  bool GetSettingValue() override { return setting; }
  void DropListenersAndClose() override { log_->Add("close"); }

  PortWindow* port_window = nullptr;
  int32_t opened_with[2] = {};
  int32_t open_answer = 1;  // opened
  uni_char units[8] = {};
  int focuses = 0;
  // Starts as true so that a test finding false knows SetShowScrollbars was called.
  bool scrollbars = true;
  int32_t scale_option = 0;
  int32_t scale = 0;
  bool setting = false;

 private:
  Log* log_;
};

class FakeManager : public DruvWindowControlManager {
 public:
  explicit FakeManager(Log* log) : log_(log) {}
  // Refuses any value but 1. Otherwise ownership passes to the caller as a raw pointer, to come
  // back through ReleaseWindowControl. The live count rises only after the allocation succeeded,
  // so a failed attempt needs no correction.
  Status NewWindowControl(void*, int32_t value, DruvWindowControl** out) override {
    *out = nullptr;
    if (value != 1) return STATUS_ERROR;
    Own<FakeControl> control = MakeOwn<FakeControl>(log_);
    if (!control) return STATUS_NO_MEMORY;
    *out = control.release();
    ++live_controls;
    return STATUS_OK;
  }
  void ReleaseWindowControl(DruvWindowControl* control) override {
    log_->Add("release control");
    delete static_cast<FakeControl*>(control);  // made by this manager
    --live_controls;
  }
  Status CreatePortWindow(void*, PortWindow** out) override {
    // The block is never used as a window; it is only an address. Taking it from the core
    // allocator makes it one more allocation that can fail, and one that shows in the byte count
    // if it is not given back.
    void* block = CoreAlloc(16);
    *out = static_cast<PortWindow*>(block);
    if (!block) return STATUS_NO_MEMORY;
    ++live_port_windows;
    return STATUS_OK;
  }
  void DeletePortWindow(PortWindow* window) override {
    log_->Add("delete port window");
    CoreFree(window);
    --live_port_windows;
  }
  // The screen view is recognised by the address of this member alone; the integer stored there
  // plays no part.
  bool IsScreenView(void* view) override { return view == &screen_view; }
  Status CreateHostViewport(PortWindow*, void** out) override {
    *out = CoreAlloc(8);
    if (!*out) return STATUS_NO_MEMORY;
    ++live_viewports;
    return STATUS_OK;
  }
  void DeleteHostViewport(void* viewport) override {
    log_->Add("delete viewport");
    CoreFree(viewport);
    --live_viewports;
  }
  void SetPortWindowListener(PortWindow*, void*) override {}
  int32_t DefaultScale() override { return 100; }

  int screen_view = 0;
  int live_controls = 0;
  int live_port_windows = 0;
  int live_viewports = 0;

 private:
  Log* log_;
};

class FakeInstanceSetup : public DruvInstanceSetup {
 public:
  explicit FakeInstanceSetup(Log* log) : manager(log) {}
  Status PrepareFolders(const FolderTable&) override { return STATUS_OK; }
  Status ChooseLanguageFile(UniString* name) override { return name->Set(language.c_str()); }
  // Answers yes for exactly one path, the one a test put in existing. The comparison is on
  // narrowed text, with backslashes and case as given.
  bool FileExists(const uni_char* path) override {
    FixedText asked;
    asked.Take(path);
    return std::strcmp(existing, asked.text) == 0;
  }
  Status InstallModules() override {
    // A failure set by the test returns before the recorder is installed, so the core never learns
    // of the module in that run.
    if (install_answer.IsError()) return install_answer;
    // The core is handed the address of a member, so this setup has to outlive every use the core
    // makes of the module.
    return g_core.InstallModule(10, &recorder);
  }
  Status ModulesReady() override { return STATUS_OK; }
  void FoldersGone() override {}
  DruvWindowControlManager* WindowControls() override { return &manager; }

  std::u16string language = u"deutsch.lng";
  const char* existing = "";
  Status install_answer = STATUS_OK;
  RecordingModule recorder;
  FakeManager manager;
};

// Each test runs between two readings of the allocator: SetUp notes the bytes in use before
// anything is built, and TearDown expects the same number once everything is gone. The order of
// the members matters, since setup_ takes the address of log_ and embedding_ takes those of both
// setups.
class DruvInstanceTest : public ::testing::Test {
 protected:
  // Runs once ahead of the first SetUp, so whatever is allocated here is already part of each
  // test's starting byte count and does not look like a leak.
  static void SetUpTestSuite() { MakeFirstUseObjects(); }

  void SetUp() override {
    DruvAsyncQueue::Get().ResetForTests();
    // Read before the platform double and the globals exist, so all they allocate has to be
    // returned by the end of TearDown.
    bytes_ = CoreAllocator::BytesInUse();
    platform_ = std::make_unique<FakeDruvPlatform>();
    // The platform and the embedding are put in place before the globals are initialised; TearDown
    // withdraws them only after the globals and the core are gone.
    DruvInstall(platform_.get(), &embedding_);
    ASSERT_EQ(DruvGlobals::Init(&core_setup_), 0);
  }
  // Takes things down in the reverse order: instance, globals, core, queue, platform. A test that
  // destroys the instance itself must set instance_ to null, or it would be destroyed a second
  // time here.
  void TearDown() override {
    if (instance_) {
      EXPECT_EQ(DruvInstance::Destroy(instance_), 0);
    }
    EXPECT_EQ(DruvGlobals::Destroy(&core_setup_), 0);
    EXPECT_EQ(setup_.manager.live_controls, 0);
    EXPECT_EQ(setup_.manager.live_port_windows, 0);
    EXPECT_EQ(setup_.manager.live_viewports, 0);
    Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    platform_.reset();
    EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_);
  }

  // The assertions end only this helper, not the test that called it. TearDown copes with an
  // instance that was never made, because instance_ then stays null.
  void CreateInstance(const DruvStartupInfo* info = nullptr) {
    ASSERT_EQ(DruvInstance::Create(&instance_, nullptr, info, &setup_), 0);
    ASSERT_NE(instance_, nullptr);
  }

  Log log_;
  FakeCoreSetup core_setup_;
  FakeInstanceSetup setup_{&log_};
  DruvEmbedding embedding_{&core_setup_, &setup_};
  std::unique_ptr<FakeDruvPlatform> platform_;
  DruvInstance* instance_ = nullptr;
  size_t bytes_ = 0;
};

TEST_F(DruvInstanceTest, WithoutStartupInformationOnlyTheSixthStringIsSet) {
  CreateInstance();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(instance_->StartupString(i), nullptr) << i;
  EXPECT_STREQ(instance_->StartupString(5), "dummy");
  EXPECT_EQ(DruvInstance::Get(), instance_);
  EXPECT_EQ(DruvEmbeddingModule::Get().instance, instance_);
  EXPECT_NE(g_core.SchedulerHook(), nullptr);
  ASSERT_NE(instance_->UpdateChecker(), nullptr);
  EXPECT_EQ(instance_->UpdateChecker()->FirstValue(), 1);
  EXPECT_EQ(instance_->UpdateChecker()->SecondValue(), 20);
  // Initialised once only.
  DruvStartupInfo again;
  // A second start is refused with -1, while missing information has its own answer, -3, even on
  // an instance that is already running.
  EXPECT_EQ(instance_->InitCore(&again), Status(-1));
  EXPECT_EQ(instance_->InitCore(nullptr), Status(-3));
}

// Counts through a pointer to the test's own integer, so the test can still read the number after
// the listener has been destroyed.
class CountingUpdateListener : public SitePatchUpdateListener {
 public:
  explicit CountingUpdateListener(int* live) : live_(live) { ++*live_; }
  ~CountingUpdateListener() override { --*live_; }
  void UpdateCheckStarted() override {}
  void UpdateCheckFinished(Status) override {}

 private:
  int* live_;
};

TEST_F(DruvInstanceTest, UpdateCallsReachTheSitePatchChecker) {
  CreateInstance();
  int live = 0;
  EXPECT_EQ(instance_->SetUpdateListener(MakeOwn<CountingUpdateListener>(&live)), 0);
  EXPECT_EQ(live, 1);
  ASSERT_NE(instance_->UpdateChecker(), nullptr);
  EXPECT_NE(instance_->UpdateChecker()->Listener(), nullptr);
  EXPECT_EQ(DRUV_SetUpdateCheck(instance_, 1), 0);
  EXPECT_TRUE(instance_->UpdateChecker()->CheckFlag());
  EXPECT_EQ(DRUV_SetUpdateCheck(instance_, 0), 0);
  EXPECT_FALSE(instance_->UpdateChecker()->CheckFlag());
  // The address of a local integer serves as a handle that is not null but names no instance. The
  // call must answer -2 and leave the flag of the real instance as it was.
  int not_an_instance = 0;
  EXPECT_EQ(DRUV_SetUpdateCheck(&not_an_instance, 1), -2);
  EXPECT_FALSE(instance_->UpdateChecker()->CheckFlag());
  // No fetcher here: the check cannot start, and the call has no answer.
  EXPECT_EQ(DRUV_CheckForUpdate(instance_), 0);
  EXPECT_FALSE(instance_->UpdateChecker()->IsChecking());
  // Destroyed inside the test and not left to TearDown, because the listener writes to the local
  // counter when it goes, and that counter ends with this function.
  EXPECT_EQ(DruvInstance::Destroy(instance_), 0);
  instance_ = nullptr;
  EXPECT_EQ(live, 0);  // the checker's listener went with it
}

TEST_F(DruvInstanceTest, ALowMemoryReportStartsTheCoresCycle) {
  CreateInstance();
  ASSERT_NE(g_core.LowMemory(), nullptr);
  EXPECT_FALSE(g_core.LowMemory()->CyclePending());
  int not_an_instance = 0;
  // An unknown handle is answered with 1 here, not with the -2 that the update and window calls
  // give.
  EXPECT_EQ(DRUV_ReportLowMemory(&not_an_instance), 1);
  EXPECT_FALSE(g_core.LowMemory()->CyclePending());
  EXPECT_EQ(DRUV_ReportLowMemory(instance_), 0);
  EXPECT_TRUE(g_core.LowMemory()->CyclePending());
}

TEST_F(DruvInstanceTest, StartupStringsAreCopied) {
  char face[] = "Tahoma";
  DruvStartupInfo info;
  info.strings[0] = face;
  info.strings[4] = "Courier New";
  CreateInstance(&info);
  // Changing the caller's buffer after the start tells a copy from a kept pointer: a kept pointer
  // would now read "Xahoma".
  face[0] = 'X';
  EXPECT_STREQ(instance_->StartupString(0), "Tahoma");
  EXPECT_STREQ(instance_->StartupString(4), "Courier New");
  // Once information is given, a sixth string left unset stays null; the "dummy" text appears only
  // when there is no information at all.
  EXPECT_EQ(instance_->StartupString(5), nullptr);
}

TEST_F(DruvInstanceTest, TheModulesGetTheProfileFoldersAndTheLanguageFile) {
  CreateInstance();
  const RecordingModule& seen = setup_.recorder;
  ASSERT_EQ(seen.inits, 1);
  const std::string root = Narrow(FolderTable::PROFILE_ROOT);
  // The profile layout: every folder below the root, each stored with a
  // trailing backslash; 0, 1 and 25 empty.
  const char* const below_root[CoreStartupInfo::FOLDER_COUNT] = {
      nullptr,    nullptr, "tmp",    "",        "",         "styles",   "styles/user",
      "mystyles", "",      "",       "",        "",         "cache",    "locale",
      "images",   "scripts", "",     "skin",    "skin",     "",         "download",
      "feeds",    "jsplugins", "tmpdownload", "secure", nullptr};
  for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) {
    // Null means the folder itself is empty, while an empty entry means the root with one
    // backslash. Folder 12 gives the root followed by "\cache\", and folder 6 the root followed by
    // "\styles/user\", with its forward slash left alone.
    const std::string expected =
        below_root[id] ? root + "\\" + below_root[id] + (*below_root[id] ? "\\" : "") : "";
    EXPECT_EQ(seen.folders[id].Get(), expected) << id;
  }
  // 13 is the place of "locale" in the table above, the folder in which the language file is
  // looked for.
  EXPECT_EQ(seen.language_folder, 13);
  // The chosen language's file is not in the locale folder.
  EXPECT_EQ(seen.language.Get(), "english.lng");
  EXPECT_TRUE(seen.had_preferences);
  EXPECT_EQ(DruvInstance::Destroy(instance_), 0);
  instance_ = nullptr;
  // The recorder belongs to the fixture, so it can still be read after the instance is gone.
  EXPECT_EQ(seen.destroys, 1);
  EXPECT_EQ(g_core.SchedulerHook(), nullptr);
  EXPECT_EQ(DruvInstance::Get(), nullptr);
  EXPECT_EQ(DruvInstance::Destroy(nullptr), -2);
}

TEST_F(DruvInstanceTest, ALanguageFileThatExistsIsTaken) {
  const std::string path = Narrow(FolderTable::PROFILE_ROOT) + "\\locale\\deutsch.lng";
  // Only the pointer is stored, so the string is held in a named local that lives through the
  // start that asks for it.
  setup_.existing = path.c_str();
  CreateInstance();
  EXPECT_EQ(setup_.recorder.language.Get(), "deutsch.lng");
}

TEST_F(DruvInstanceTest, AFailedStartLeavesNothingBuilt) {
  setup_.install_answer = STATUS_ERROR;
  // Starts as a pointer that is neither null nor an instance, so finding null afterwards shows
  // that Create cleared it on failure.
  DruvInstance* out = reinterpret_cast<DruvInstance*>(&setup_);
  EXPECT_EQ(DruvInstance::Create(&out, nullptr, nullptr, &setup_), 1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DruvInstance::Get(), nullptr);
  EXPECT_EQ(g_core.SchedulerHook(), nullptr);
}

TEST_F(DruvInstanceTest, OutOfMemoryAnywhereAnswersMinusOneWithNothingLeft) {
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t failures = SweepAllocationFailures([&] {
    DruvInstance* out = nullptr;
    const int32_t answer = DruvInstance::Create(&out, nullptr, nullptr, &setup_);
    // Both outcomes are valid during the sweep. A run that succeeds takes its instance down again,
    // and a run that fails must report -1 with nothing published, so both reach the byte check in
    // the same state.
    if (answer == 0) {
      EXPECT_EQ(DruvInstance::Destroy(out), 0);
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(DruvInstance::Get(), nullptr);
    }
    // A core starts its modules once: each run gets a new one.
    Core::Delete();
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    // The next run needs a core to start its modules in, and after the last run this one is left
    // for TearDown to delete.
    ASSERT_TRUE(Core::Create().IsOk());
  });
  // Keeps the test from passing without having tried anything: at least six allocation failures
  // must have occurred.
  EXPECT_GT(failures, 5u);
}

TEST_F(DruvInstanceTest, AWindowOnTheScreenViewGetsAHostViewportAndItsSettings) {
  CreateInstance();
  EXPECT_EQ(instance_->CreateWindowForView(nullptr), nullptr);
  EXPECT_EQ(instance_->CreateWindow(nullptr, &setup_.manager.screen_view, 1), nullptr);
  // The two refused calls leave no trace, neither in the instance's list nor in the manager's
  // count of controls.
  EXPECT_TRUE(instance_->Windows()->IsEmpty());
  EXPECT_EQ(setup_.manager.live_controls, 0);

  DruvWindow* screen = instance_->CreateWindowForView(&setup_.manager.screen_view);
  ASSERT_NE(screen, nullptr);
  auto* control = static_cast<FakeControl*>(screen->Control());
  EXPECT_NE(screen->HostViewport(), nullptr);
  // These expected values differ from what a new FakeControl holds, so each shows that a call
  // arrived. The second window below keeps the initial values except for the scale, which moves
  // from 0 to the manager's default of 100 for both.
  EXPECT_FALSE(control->scrollbars);
  EXPECT_EQ(control->scale_option, 1);
  EXPECT_TRUE(control->setting);
  EXPECT_EQ(control->scale, 100);
  EXPECT_EQ(control->port_window, screen->GetPortWindow());
  EXPECT_GE(control->focuses, 1);
  EXPECT_TRUE(screen->Registered());

  // Any address other than the manager's own member counts as an ordinary view.
  int other_view = 0;
  DruvWindow* other = instance_->CreateWindowForView(&other_view);
  ASSERT_NE(other, nullptr);
  auto* other_control = static_cast<FakeControl*>(other->Control());
  EXPECT_EQ(other->HostViewport(), nullptr);
  EXPECT_TRUE(other_control->scrollbars);
  EXPECT_EQ(other_control->scale_option, 0);
  EXPECT_FALSE(other_control->setting);
  EXPECT_EQ(other_control->scale, 100);

  EXPECT_EQ(instance_->FindWindow(other->GetPortWindow()), other);
  EXPECT_EQ(instance_->FindWindow(nullptr), nullptr);

  // The destructor's order: close, hand the control back, the platform
  // window, then the viewport.
  log_.lines.clear();
  // Taken out of the instance's list before it is deleted, so that destroying the instance below
  // meets only the screen window.
  other->Unlink();
  delete other;
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"close", "release control", "delete port window"}));
  log_.lines.clear();
  EXPECT_EQ(DruvInstance::Destroy(instance_), 0);
  instance_ = nullptr;
  // The extra last line comes from the host viewport, which only the window on the screen view
  // has.
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"close", "release control", "delete port window",
                                                    "delete viewport"}));
}

TEST_F(DruvInstanceTest, AWindowThatCannotBeMadeLeavesNothingBehind) {
  CreateInstance();
  SweepAllocationFailures([&] {
    DruvWindow* window = instance_->CreateWindowForView(&setup_.manager.screen_view);
    // A null window is an expected result when an allocation failed, so it is not an error here. A
    // window that was made is removed at once, so that every run begins and ends with an empty
    // list.
    if (window) {
      window->Unlink();
      delete window;
    }
    EXPECT_TRUE(instance_->Windows()->IsEmpty());
    EXPECT_EQ(setup_.manager.live_controls, 0);
    EXPECT_EQ(setup_.manager.live_port_windows, 0);
    EXPECT_EQ(setup_.manager.live_viewports, 0);
  });
}

TEST_F(DruvInstanceTest, WindowCallsTakeOnlyLiveHandles) {
  CreateInstance();
  void* window = nullptr;
  int view = 0;
  EXPECT_EQ(DRUV_CreateWindow(instance_, &window, nullptr), -2);
  EXPECT_EQ(DRUV_CreateWindow(&view, &window, &view), -2);
  ASSERT_EQ(DRUV_CreateWindow(instance_, &window, &view), 0);
  ASSERT_NE(window, nullptr);

  log_.lines.clear();
  EXPECT_EQ(DRUV_OpenUrlDirect(window, "http://example.org/\xc3\xa9"), 0);
  ASSERT_EQ(log_.lines.size(), 1u);
  // The two UTF-8 bytes C3 A9 are decoded to the single unit U+00E9 on the way to the control, and
  // the log narrows that to E9.
  EXPECT_EQ(log_.opened.Get(), "http://example.org/\xe9");
  auto* control = static_cast<FakeControl*>(static_cast<DruvWindow*>(window)->Control());
  EXPECT_EQ(control->opened_with[0], 1);
  EXPECT_EQ(control->opened_with[1], 1);
  EXPECT_EQ(DRUV_OpenUrlDirect(window, nullptr), 0);
  // A null address counts as success but never reaches the control: the log still holds the one
  // line from before.
  EXPECT_EQ(log_.lines.size(), 1u);
  EXPECT_EQ(DRUV_OpenUrlDirect(&view, "http://example.org/"), -2);

  // A typed address first makes room among the cached documents.
  log_.lines.clear();
  EXPECT_EQ(DRUV_OpenUrl(window, "example.org"), 0);
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"prepare", "open"}));
  // This second value is what the control sees differ between the two calls: 1 for a direct
  // address, 0 for a typed one. LoadUrl below also passes 0.
  EXPECT_EQ(control->opened_with[1], 0);
  EXPECT_EQ(DRUV_OpenUrl(window, nullptr), 0);
  control->open_answer = 0;  // the window control could not open it
  // The control's answer is turned round at the interface: its 1 for opened becomes 0, and its 0
  // becomes 1.
  EXPECT_EQ(DRUV_OpenUrl(window, "example.org"), 1);
  EXPECT_EQ(DRUV_OpenUrlDirect(window, "example.org"), 1);
  control->open_answer = 1;
  EXPECT_EQ(DRUV_OpenUrl(nullptr, "example.org"), -2);

  auto* druv_window = static_cast<DruvWindow*>(window);
  log_.lines.clear();
  // LoadUrl answers 1 here where the interface calls answer 0 for an opened address. An empty
  // address is still passed on to the control, as the log shows, and no "prepare" comes first.
  EXPECT_EQ(druv_window->LoadUrl(""), 1);
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{"open"}));
  EXPECT_EQ(log_.opened.Get(), "");
  EXPECT_EQ(control->opened_with[1], 0);
  EXPECT_EQ(druv_window->LoadUrl(nullptr), 1);
  // Bytes that are not UTF-8 become replacement characters; a sequence cut
  // at the end is not read past.
  EXPECT_EQ(druv_window->LoadUrl("a\xff" "b\xc3"), 1);
  // Four units and their terminator fit into the eight that the control keeps, so the array can be
  // read as a string.
  EXPECT_EQ(std::u16string(control->units), u"a\uFFFDb\uFFFD");

  // Made the primary window first, so that destroying it has to clear that reference as well. The
  // second destroy then gets the same pointer value, which no longer names a live window.
  DruvGlobals::Get()->SetPrimaryWindow(druv_window);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window), 0);
  EXPECT_EQ(DruvGlobals::Get()->PrimaryWindow(), nullptr);
  EXPECT_EQ(DRUV_DestroyWindow(instance_, window), -2);
  EXPECT_EQ(DRUV_DestroyWindow(nullptr, window), -2);
}

}  // namespace

namespace {

// A host callback that takes every message and answers 0; this test is not about what the host is
// told.
int32_t IgnoreHost(void*, void*, int32_t, DruvHostMessage*) { return 0; }

// The whole life through the interface: built at once on the calling
// thread, served by the core thread after the first wake, torn down by it.
TEST(DruvEmbeddingLife, DirectThenMarshalledThenShutDown) {
  MakeFirstUseObjects();
  DruvAsyncQueue::Get().ResetForTests();
  // Read outside the inner block, and compared again after it, so that the doubles declared inside
  // have been destroyed before the second reading.
  const size_t bytes = CoreAllocator::BytesInUse();
  {
    Log log;
    FakeCoreSetup core_setup;
    FakeInstanceSetup setup(&log);
    DruvEmbedding embedding(&core_setup, &setup);
    auto platform = std::make_unique<FakeDruvPlatform>();
    DruvInstall(platform.get(), &embedding);

    ASSERT_EQ(DRUV_Start(), 0);
    EXPECT_NE(DruvGlobals::Get(), nullptr);
    EXPECT_EQ(core_setup.font_engines, 1);
    void* instance = nullptr;
    ASSERT_EQ(DRUV_CreateInstance(&instance, &IgnoreHost, nullptr), 0);
    // The handle given to the host is the instance's own address.
    EXPECT_EQ(DruvInstance::Get(), instance);
    EXPECT_EQ(setup.recorder.inits, 1);  // every module built before any wake
    int view = 0;
    void* window = nullptr;
    ASSERT_EQ(DRUV_CreateWindow(instance, &window, &view), 0);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(DRUV_Wake(instance), -2);
    EXPECT_EQ(DRUV_OpenUrlDirect(window, "http://example.org/"), 0);
    // A synchronous call: every record before it has run.
    EXPECT_EQ(DRUV_GetWindowType(nullptr), 20);
    EXPECT_EQ(log.opened.Get(), "http://example.org/");

    // The window and the instance are still alive at this point, so the shutdown has to bring both
    // down; the zero counts below depend on it.
    EXPECT_EQ(DRUV_Shutdown(), 0);
    EXPECT_EQ(DruvInstance::Get(), nullptr);
    EXPECT_EQ(DruvGlobals::Get(), nullptr);
    EXPECT_EQ(setup.recorder.destroys, 1);
    EXPECT_EQ(core_setup.font_engines, 0);
    EXPECT_EQ(setup.manager.live_controls, 0);
    EXPECT_EQ(setup.manager.live_port_windows, 0);
    // The call that answered 20 while the core was running now answers -2, since there is nothing
    // left to serve it.
    EXPECT_EQ(DRUV_GetWindowType(nullptr), -2);
    Core::Delete();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), bytes);
}

}  // namespace
