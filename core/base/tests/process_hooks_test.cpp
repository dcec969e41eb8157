/*
 * Exercises services that reach the embedding program through replaceable hooks: a character
 * table, an error box with a console as second choice, and sound playback. Each test installs a
 * local fake, calls the free function and then checks what the fake recorded. The hooks are global
 * and point at locals, so every test sets them back to null before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/charset_table_hook.h"
#include "core/base/host/error_message_box.h"
#include "core/base/status/raise.h"
#include "core/base/host/sound_file.h"

namespace {

class FakeCharsetTables : public CharsetTableHook {
 public:
  Status GetHighHalf(const char* charset, uni_char* out, size_t count) override {
    ++calls;
    asked = charset;
    if (!available) return STATUS_MISSING;
    // Gives each position its own value, so a shifted or short copy shows up in the checks of
    // entries 0 and 31.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uni_char>(0x2000 + i);
    return STATUS_OK;
  }
  bool available = true;
  int calls = 0;
  std::string asked;
};

TEST(Windows1252TableTest, MadeOnceFromTheHookAndNullWithoutTables) {
  SetCharsetTableHook(nullptr);
  EXPECT_EQ(GetWindows1252Table(), nullptr);

  FakeCharsetTables tables;
  tables.available = false;
  SetCharsetTableHook(&tables);
  EXPECT_EQ(GetWindows1252Table(), nullptr);
  tables.available = true;  // the tables loaded after the first ask
  const uni_char* table = GetWindows1252Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tables.asked, "windows-1252");
  EXPECT_EQ(table[0], 0x2000);
  EXPECT_EQ(table[31], 0x2000 + 31);
  EXPECT_EQ(GetWindows1252Table(), table);
  // The failed ask and the first good one each reached the hook; the repeat did not. A failure is
  // thus not remembered, while a finished table is.
  EXPECT_EQ(tables.calls, 2);

  SetCharsetTableHook(nullptr);
  // Without a hook the answer is null again, even though a table had been made.
  EXPECT_EQ(GetWindows1252Table(), nullptr);
}

class RecordingMessageBox : public MessageBoxHook {
 public:
  int32_t ShowErrorBox(const ErrorMessageBoxRequest& request) override {
    title = request.title_id;
    text = request.text_id;
    window = request.window;
    // Copied into strings, so the checks after the call don't depend on the request's pointers.
    for (size_t i = 0; i < request.argument_count; ++i) arguments.emplace_back(request.arguments[i]);
    // A value that can't be mistaken for the 0 answered when no box is installed.
    return 7;
  }
  int32_t title = -1, text = -1;
  void* window = nullptr;
  std::vector<std::u16string> arguments;
};

class RecordingConsole : public ErrorConsoleHook {
 public:
  void LogErrorMessage(const ErrorMessageBoxRequest& request) override {
    logged.push_back(request.text_id);
  }
  std::vector<int32_t> logged;
};

TEST(ErrorMessageBoxTest, GoesToTheBoxElseTheConsoleElseNowhere) {
  RecordingMessageBox box;
  RecordingConsole console;
  int window = 0;
  SetMessageBoxHook(nullptr);
  SetErrorConsoleHook(nullptr);
  EXPECT_EQ(ShowErrorMessageBox(0, 100), 0);

  SetErrorConsoleHook(&console);
  EXPECT_EQ(ShowErrorMessageBox(0, 101), 0);
  EXPECT_EQ(console.logged, std::vector<int32_t>{101});

  SetMessageBoxHook(&box);
  EXPECT_EQ(ShowErrorMessageBox(5, 102, &window, {u"http://a/", u"detail"}), 7);
  EXPECT_EQ(box.title, 5);
  EXPECT_EQ(box.text, 102);
  EXPECT_EQ(box.window, &window);
  EXPECT_EQ(box.arguments, (std::vector<std::u16string>{u"http://a/", u"detail"}));
  // Still one entry: when both hooks are set, the box alone gets the message.
  EXPECT_EQ(console.logged.size(), 1u);

  SetMessageBoxHook(nullptr);
  SetErrorConsoleHook(nullptr);
}

class FakeSound : public SoundHook {
 public:
  bool SoundsEnabled() override { return enabled; }
  Status PlayFile(const uni_char* path) override {
    // Recorded before the raise, so a failing call still leaves its path.
    played.emplace_back(path);
    if (raise) RaiseFailure(STATUS_FILE_NOT_FOUND);
    return STATUS_OK;
  }
  bool enabled = true;
  bool raise = false;
  std::vector<std::u16string> played;
};

TEST(PlaySoundFileTest, FollowsThePreferenceAndForceAndCatchesRaises) {
  SetSoundHook(nullptr);
  EXPECT_EQ(PlaySoundFile(u"loaded.wav", true), STATUS_OK);

  FakeSound sound;
  SetSoundHook(&sound);
  // Empty and null paths succeed without reaching the hook, even when forced.
  EXPECT_EQ(PlaySoundFile(u"", true), STATUS_OK);
  EXPECT_EQ(PlaySoundFile(nullptr, true), STATUS_OK);
  EXPECT_TRUE(sound.played.empty());

  EXPECT_EQ(PlaySoundFile(u"loaded.wav", false), STATUS_OK);
  sound.enabled = false;
  EXPECT_EQ(PlaySoundFile(u"muted.wav", false), STATUS_OK);
  EXPECT_EQ(PlaySoundFile(u"forced.wav", true), STATUS_OK);
  EXPECT_EQ(sound.played, (std::vector<std::u16string>{u"loaded.wav", u"forced.wav"}));

  sound.raise = true;
  // The raise inside the hook must end in PlaySoundFile and come back as its status, because no
  // recovery frame is set up here.
  EXPECT_EQ(PlaySoundFile(u"missing.wav", true), STATUS_FILE_NOT_FOUND);
  SetSoundHook(nullptr);
}

}  // namespace
