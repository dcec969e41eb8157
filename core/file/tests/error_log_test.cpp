/*
 * Tests the error log from the preferences to the bytes in the file. A fake preference store feeds
 * a settings watcher, which builds a log writer and registers it as a console listener; messages
 * added to the console then reach the file if the writer's filter passes them. Changed preferences
 * cause a rebuild through a queued message, so the tests call RunDue to let it happen. The clock
 * is set by hand, which makes the retry delay exact.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file/error_log_console_module.h"
#include "core/base/console/console_preferences.h"
#include "core/file/error_log_settings_watcher.h"
#include "core/file/error_log_writer.h"
#include "core/base/console/message_console.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/file/tests/device_folder_fixture.h"

namespace {

// 06 Nov 1994 08:49:37 UTC.
constexpr uint32_t EXAMPLE_TIME = 784111777;

// Answers from its public fields, which a test may set before the core starts. The two setters
// also tell the watcher about the change, as a real store would.
class FakePreferences : public ConsolePreferences {
 public:
  int32_t GetIntegerPref(int32_t group_id, int32_t index) override {
    if (group_id == CONSOLE_PREF_GROUP_CORE && index == PREF_CONSOLE_ERROR_LOG_ENABLED) return enabled;
    if (group_id == CONSOLE_PREF_GROUP_CORE && index == PREF_MAX_CONSOLE_MESSAGES) return max_messages;
    return 0;
  }
  void GetStringPrefOrRaise(int32_t group_id, int32_t index, UniString* value) override {
    // A request for some other preference fails the test instead of getting a made-up answer.
    EXPECT_EQ(group_id, CONSOLE_PREF_GROUP_CORE);
    EXPECT_EQ(index, PREF_CONSOLE_ERROR_LOG_FILTER);
    value->SetOrRaise(filter.c_str());
  }
  void GetFilePrefOrRaise(int32_t index, CoreFile* file) override {
    EXPECT_EQ(index, FILE_PREF_CONSOLE_ERROR_LOG);
    // Lets the next requests fail as if out of memory. The count goes down before the raise, since
    // the raise leaves the function.
    if (file_failures > 0) {
      --file_failures;
      RaiseFailure(STATUS_NO_MEMORY);
    }
    RaiseIfError(file->Construct(file_name.c_str(), FOLDER_ID_PROFILE));
  }
  Status AddWatcher(ErrorLogSettingsWatcher* added) override {
    watcher = added;
    return STATUS_OK;
  }
  void RemoveWatcher(ErrorLogSettingsWatcher* removed) override {
    // Removing a watcher that is not the registered one changes nothing.
    if (watcher == removed) watcher = nullptr;
  }

  void SetEnabled(int32_t value) {
    // Stored before the watcher is told, so that whatever it reads in answer is already the new
    // value.
    enabled = value;
    if (watcher) watcher->OnIntegerChanged(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_ENABLED);
  }
  void SetFilter(const char16_t* value) {
    filter = value;
    if (watcher) watcher->OnStringChanged(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_FILTER);
  }

  int32_t enabled = 1;
  int32_t max_messages = 512;
  std::u16string filter = u"javascript";
  std::u16string file_name = u"error.log";
  int file_failures = 0;
  ErrorLogSettingsWatcher* watcher = nullptr;
};

// Gives the head line as a string, or a marker text that no real head equals when formatting
// fails.
std::u16string Head(uint32_t seconds, int32_t severity) {
  uni_char buffer[ERROR_LOG_HEAD_SIZE];
  if (!FormatErrorLogHead(seconds, severity, buffer)) return u"<failed>";
  return buffer;
}

// Sets up the core, the device folder and the module but does not start the core. Tests call
// StartCore themselves, which lets them change the preferences first.
class ErrorLogTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    device_.SetUp();
    // The module needs its preferences before InitCore, because it reads the console size and the
    // log settings from them.
    module_.SetPreferences(&preferences_);
    ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &module_).IsOk());
  }
  void TearDown() override {
    CoreFixture::TearDown();
    device_.TearDown();
  }
  void StartCore() {
    ASSERT_TRUE(InitCore().IsOk());
    RunDue();
  }
  void Log(int32_t source, int32_t severity, const char16_t* message, const char16_t* url = u"") {
    ConsoleEntry entry;
    entry.source = source;
    entry.severity = severity;
    entry.time = EXAMPLE_TIME;
    ASSERT_TRUE(entry.message.Set(message).IsOk());
    ASSERT_TRUE(entry.url.Set(url).IsOk());
    // AddMessage reports failure by raising, so it runs inside a recovery frame.
    ASSERT_TRUE(RecoveryFrame::Run([&] { GetCoreConsole()->AddMessage(entry); }).IsOk());
  }
  std::string Log() { return device_.Contents(u"\\Profile\\error.log"); }
  ErrorLogSettingsWatcher* Watcher() { return module_.Watcher(); }

  DeviceFolder device_;
  FakePreferences preferences_;
  ErrorLogConsoleModule module_;
};

// Error and critical messages share the "+++" mark, lower severities get "---", and zero seconds
// is a valid time, the start of 1970.
TEST_F(ErrorLogTest, HeadsShowTheLocalTimeWithTheSeverityMark) {
  EXPECT_EQ(Head(EXAMPLE_TIME, CONSOLE_SEVERITY_ERROR), u"+++ 06 Nov 1994 08:49:37 +++");
  EXPECT_EQ(Head(EXAMPLE_TIME, CONSOLE_SEVERITY_CRITICAL), u"+++ 06 Nov 1994 08:49:37 +++");
  EXPECT_EQ(Head(EXAMPLE_TIME, CONSOLE_SEVERITY_INFORMATION), u"--- 06 Nov 1994 08:49:37 ---");
  EXPECT_EQ(Head(0, CONSOLE_SEVERITY_VERBOSE), u"--- 01 Jan 1970 00:00:00 ---");
  // The bias is what is added to local time to reach UTC, so -3600 seconds turns 08:49:37 into
  // 09:49:37.
  clock_.SetTimeZoneBiasSeconds(-3600);  // one hour east of Greenwich
  EXPECT_EQ(Head(EXAMPLE_TIME, CONSOLE_SEVERITY_ERROR), u"+++ 06 Nov 1994 09:49:37 +++");
}

TEST_F(ErrorLogTest, TheLogGetsTheMessagesItsFilterPasses) {
  // A source without a level passes from information upwards, while "css:error" asks for at least
  // an error. Of the five messages below, the verbose script one, the CSS information and the
  // network one are held back.
  preferences_.filter = u"javascript,css:error";
  StartCore();
  ASSERT_NE(Watcher()->Writer(), nullptr);
  Log(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_ERROR, u"x is not defined", u"http://a.test/s.js");
  Log(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_VERBOSE, u"too chatty");
  Log(CONSOLE_SOURCE_CSS, CONSOLE_SEVERITY_INFORMATION, u"unknown property");
  Log(CONSOLE_SOURCE_NETWORK, CONSOLE_SEVERITY_CRITICAL, u"not asked for");
  Log(CONSOLE_SOURCE_CSS, CONSOLE_SEVERITY_CRITICAL, u"bad sheet \u00e9");
  RunDue();
  // The writer puts in plain line feeds, and text mode stores them as carriage return and line
  // feed. The second entry has no URL and therefore no URL line.
  EXPECT_EQ(Log(),
            "\r\n+++ 06 Nov 1994 08:49:37 +++\r\njavascript error\r\nURL: http://a.test/s.js\r\nx is not defined\r\n"
            "\r\n+++ 06 Nov 1994 08:49:37 +++\r\ncss critical\r\nbad sheet \xC3\xA9\r\n");
}

TEST_F(ErrorLogTest, DisabledLogWritesNothing) {
  preferences_.enabled = 0;
  StartCore();
  EXPECT_EQ(Watcher()->Writer(), nullptr);
  Log(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_ERROR, u"x");
  RunDue();
  // The file is not even created, which differs from an empty log.
  EXPECT_EQ(Log(), "<missing>");
}

// Two changes before the queue runs cause one rebuild, and it uses the last value: HTML passes and
// CSS does not.
TEST_F(ErrorLogTest, ChangesInABurstRebuildOnce) {
  StartCore();
  ErrorLogWriter* first = Watcher()->Writer();
  ASSERT_NE(first, nullptr);
  preferences_.SetFilter(u"css");
  preferences_.SetFilter(u"html");
  EXPECT_TRUE(Watcher()->RebuildPending());
  EXPECT_EQ(RunDue(), 1);
  ASSERT_NE(Watcher()->Writer(), nullptr);
  EXPECT_EQ(Watcher()->Writer()->Filter()->LevelOf(CONSOLE_SOURCE_HTML), CONSOLE_SEVERITY_INFORMATION);
  EXPECT_EQ(Watcher()->Writer()->Filter()->LevelOf(CONSOLE_SOURCE_CSS), ConsoleMessageFilter::LEVEL_NOTHING);
  // The old writer has left the console's listeners, otherwise entries would be written twice.
  EXPECT_EQ(GetCoreConsole()->Listeners()->Count(), 1);
}

TEST_F(ErrorLogTest, TurningTheLogOffAndOnDeletesAndRebuildsTheWriter) {
  StartCore();
  ASSERT_NE(Watcher()->Writer(), nullptr);
  // Turning the log off removes the writer from the listeners as well as deleting it, so the
  // console keeps no pointer to it.
  preferences_.SetEnabled(0);
  RunDue();
  EXPECT_EQ(Watcher()->Writer(), nullptr);
  EXPECT_TRUE(GetCoreConsole()->Listeners()->IsEmpty());
  preferences_.SetEnabled(1);
  RunDue();
  ASSERT_NE(Watcher()->Writer(), nullptr);
  EXPECT_EQ(Watcher()->Writer()->Filter()->LevelOf(CONSOLE_SOURCE_SCRIPT), CONSOLE_SEVERITY_INFORMATION);
}

TEST_F(ErrorLogTest, OtherPreferencesAreIgnored) {
  StartCore();
  // These calls each miss the log's settings in one respect, by index, by group or by file
  // preference, and none may queue a rebuild. The exact file preference at the end does.
  Watcher()->OnIntegerChanged(CONSOLE_PREF_GROUP_CORE, PREF_MAX_CONSOLE_MESSAGES);
  Watcher()->OnIntegerChanged(1, PREF_CONSOLE_ERROR_LOG_ENABLED);
  Watcher()->OnStringChanged(1, PREF_CONSOLE_ERROR_LOG_FILTER);
  Watcher()->OnStringChanged(CONSOLE_PREF_GROUP_CORE, 14);
  Watcher()->OnFileChanged(FILE_PREF_CONSOLE_ERROR_LOG + 1);
  EXPECT_FALSE(Watcher()->RebuildPending());
  EXPECT_EQ(RunDue(), 0);
  Watcher()->OnFileChanged(FILE_PREF_CONSOLE_ERROR_LOG);
  EXPECT_TRUE(Watcher()->RebuildPending());
}

TEST_F(ErrorLogTest, AFailedRebuildKeepsTheWriterAndRetriesAfterTwoSeconds) {
  StartCore();
  ErrorLogWriter* kept = Watcher()->Writer();
  ASSERT_NE(kept, nullptr);
  // One failure is enough: the first rebuild breaks off and the retry succeeds.
  preferences_.file_failures = 1;
  preferences_.SetFilter(u"css");
  // The message was handled although the rebuild failed. The old writer stays at work, and a new
  // attempt is pending.
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(Watcher()->Writer(), kept);
  EXPECT_TRUE(Watcher()->RebuildPending());
  // After 1999 milliseconds the retry is not yet due; one more makes the two seconds full.
  clock_.Advance(1999);
  EXPECT_EQ(RunDue(), 0);
  clock_.Advance(1);
  EXPECT_EQ(RunDue(), 1);
  ASSERT_NE(Watcher()->Writer(), nullptr);
  EXPECT_NE(Watcher()->Writer()->Filter()->LevelOf(CONSOLE_SOURCE_CSS), ConsoleMessageFilter::LEVEL_NOTHING);
  EXPECT_FALSE(Watcher()->RebuildPending());
}

TEST_F(ErrorLogTest, OutOfMemoryInARebuildLeavesTheOldWriterAndNoLeak) {
  StartCore();
  // Set directly and not through the setter, so that nothing is queued and the rebuild runs inside
  // the sweep.
  preferences_.filter = u"css";
  SweepAllocationFailures([this] {
    ErrorLogWriter* before = Watcher()->Writer();
    Watcher()->HandleMessage(MSG_ERROR_LOG_SETTINGS, 0, 0);
    ErrorLogWriter* after = Watcher()->Writer();
    // There must be a writer after success and failure alike, so logging does not stop for lack of
    // memory.
    ASSERT_NE(after, nullptr);
    if (after == before) {
      // An unchanged writer means the rebuild failed, and then a retry must be waiting.
      EXPECT_TRUE(Watcher()->RebuildPending());
    } else {
      EXPECT_EQ(after->Filter()->LevelOf(CONSOLE_SOURCE_CSS), CONSOLE_SEVERITY_INFORMATION);
    }
    EXPECT_EQ(GetCoreConsole()->Listeners()->Count(), 1);
  });
  // Takes back the retry that failed runs may have queued, so it does not outlast the test.
  g_core.MainRouter()->CancelPending(MSG_ERROR_LOG_SETTINGS, 0, 0);
}

// A limit of 0 is raised to a capacity of 1. The second message then pushes out the first, which
// makes number 2 the oldest.
TEST_F(ErrorLogTest, ModuleSizesTheConsoleAndFreesItOnlyWhenAggressive) {
  preferences_.max_messages = 0;
  StartCore();
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->Capacity(), 1u);
  Log(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_ERROR, u"a");
  Log(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_ERROR, u"b");
  EXPECT_EQ(console->Oldest(), 2u);
  // A mild request frees nothing and keeps the messages; the aggressive one empties the console.
  EXPECT_EQ(module_.ReleaseCaches(false), 0);
  EXPECT_NE(console->GetEntry(2), nullptr);
  EXPECT_EQ(module_.ReleaseCaches(true), 1);
  EXPECT_EQ(console->GetEntry(2), nullptr);
  g_core.DestroyModules();
  EXPECT_EQ(GetCoreConsole(), nullptr);
  // Destroying the modules also takes the watcher off the preferences, which live longer than the
  // modules.
  EXPECT_EQ(preferences_.watcher, nullptr);
}

// Uses the plain console module and sets up the core by hand, since the fixture would supply
// preferences.
TEST(ConsoleModuleTest, WithoutPreferencesTheConsoleHasItsDefaultSize) {
  ManualClock clock(0, 1e12);
  SetCoreClock(&clock);
  ASSERT_TRUE(Core::Create().IsOk());
  ConsoleModule module;
  ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &module).IsOk());
  ASSERT_TRUE(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  ASSERT_NE(GetCoreConsole(), nullptr);
  EXPECT_EQ(GetCoreConsole()->Capacity(), MessageConsole::DEFAULT_CAPACITY);
  // The modules go before the core that holds them, and the clock is taken away last, as the core
  // may use it until it is deleted.
  g_core.DestroyModules();
  Core::Delete();
  SetCoreClock(nullptr);
  EXPECT_EQ(GetCoreConsole(), nullptr);
}

}  // namespace
