// The settings, skin, string and other calls through their DRUV_ functions
// in direct mode over a real core with its preferences
// (core_window_fixture.h); the skin and the port's base folders are
// doubles. Calls that always wait for the core thread run through the
// router, as the core thread runs them.
#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_settings_services.h"
#include "embed/druv_calls.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_globals.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// Knows one colour, Text of Toolbar, and one number, Rows; for other names it hands back the
// caller's fallback, as a skin without the entry would.
class FakeSkin : public DruvSkinSource {
 public:
  uint32_t Colour(const uni_char* section, const uni_char* name, uint32_t fallback) override {
    return std::u16string(section) == u"Toolbar" && std::u16string(name) == u"Text" ? 0x00112233u : fallback;
  }
  int32_t Value(const char* name, int32_t fallback) override {
    return std::string(name) == "Rows" ? 3 : fallback;
  }
};

// Copies both views into strings of its own, so a test can read them after the call that passed
// them has returned. The counter shows whether a refused call still got through to the port.
class RecordingFolders : public DruvBaseFolders {
 public:
  Status SetBaseFolders(std::u16string_view a, std::u16string_view b) override {
    first.assign(a);
    second.assign(b);
    ++sets;
    return STATUS_OK;
  }
  std::u16string first;
  std::u16string second;
  int sets = 0;
};

class SettingsCallsTest : public CoreWindowFixture {
 protected:
  // The skin and folder doubles live on a test's stack. Clearing both pointers here keeps them
  // from reaching into the next test, also when an ASSERT left the test body early.
  void TearDown() override {
    DruvSetSkinSource(nullptr);
    DruvSetBaseFolders(nullptr);
    CoreWindowFixture::TearDown();
  }
  // Packs the words in order from index 0 and runs the call of that number as the core thread
  // would. The words aren't counted against the array's size, so a caller must pass no more than a
  // call takes.
  int32_t Run(uint32_t type, std::initializer_list<uintptr_t> words) {
    DruvCallArguments arguments;
    for (uintptr_t word : words) arguments.words[arguments.count++] = word;
    return DruvRunDirectly(type, &arguments);
  }
  template <typename T>
  static uintptr_t W(T* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
  }
  // A missing group or value reads as "(none)", so a failed expectation prints it instead of
  // crashing on a null pointer.
  std::u16string NetworkString(int32_t index) {
    PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
    const uni_char* value = network ? network->StringValue(index) : nullptr;
    return value ? std::u16string(value) : std::u16string(u"(none)");
  }
};

TEST_F(SettingsCallsTest, UserAgentTokensGoToTheirNetworkPreferences) {
  const struct {
    int32_t (*call)(const uni_char*);
    int32_t index;
  } rows[] = {{&DRUV_SetUaPostPlatform, 9}, {&DRUV_SetUaProfUrl, 18}, {&DRUV_SetUaPhoneSoftware, 17},
              {&DRUV_SetUaMidpProfile, 16}};
  int serial = 0;
  for (const auto& row : rows) {
    // Each row gets a token of its own, ending in 1 to 4, so two calls that wrote to the same
    // index would show. The digit is a single character, which holds for up to nine rows.
    const std::u16string token = u"Tok\u00e9n " + std::u16string(1, u'0' + ++serial);
    EXPECT_EQ(row.call(token.c_str()), 0) << row.index;
    EXPECT_EQ(NetworkString(row.index), token) << row.index;
  }
  // Each token landed in its own place only.
  EXPECT_EQ(NetworkString(9), u"Tok\u00e9n 1");
}

TEST_F(SettingsCallsTest, APreferenceIsWrittenByItsSectionAndKeyDecodedFromUtf8) {
  // The two bytes c3 a9 are one character in UTF-8, so the stored text has four characters, not
  // five.
  EXPECT_EQ(DRUV_SetPreference(instance_.get(), "Network", "UA Post Platform", "caf\xc3\xa9"), 0);
  EXPECT_EQ(NetworkString(9), u"caf\u00e9");
  EXPECT_EQ(DRUV_SetPreference(instance_.get(), "Network", "No Such Key", "1"), 1);
  // The address of a local int stands for an instance the library never made: the answer is -2,
  // apart from the 1 for an unknown key, and the stored value stays.
  int stranger = 0;
  EXPECT_EQ(DRUV_SetPreference(&stranger, "Network", "UA Post Platform", "x"), -2);
  EXPECT_EQ(NetworkString(9), u"caf\u00e9");
  // These preferences have no user file to write the change to: the
  // commit's failure comes back as 1.
  EXPECT_EQ(DRUV_CommitPreferences(instance_.get()), 1);
  EXPECT_EQ(DRUV_CommitPreferences(&stranger), -2);
  // The value's copy is freed on every path.
  const size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    const int32_t answer = DRUV_SetPreference(instance_.get(), "Network", "UA Post Platform", "again");
    // A failing answer is accepted only when an injected failure was really hit.
    EXPECT_TRUE(answer == 0 || CoreAllocator::InjectedFailureHit()) << answer;
  });
  // The sweep may leave "again" stored, one character longer. Writing the first text back makes
  // both byte counts cover the same value, so a difference is a leak.
  EXPECT_EQ(DRUV_SetPreference(instance_.get(), "Network", "UA Post Platform", "caf\xc3\xa9"), 0);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(VersionTextTest, NamesTheProductTheInterfaceVersionAndTheBuild) {
  // Kept for the last check, which compares the two char pointers as addresses and not as text.
  const char* text = DRUV_GetVersion();
  ASSERT_NE(text, nullptr);
  // regex_match has to cover the whole text, so nothing may stand before or after the pattern. The
  // day is two places wide, with a space in front of a single digit.
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex(
          R"(Nimbo-WinCE-SDK-\d+\.\d+\.\d+ \(build: #\d+, \d\d:\d\d:\d\d [A-Z][a-z]{2} [ \d]\d \d{4}\))")))
      << text;
  // A constant of the program: every call answers the same text.
  EXPECT_EQ(DRUV_GetVersion(), text);
}

TEST_F(SettingsCallsTest, ReservedRowsDoNothing) {
  EXPECT_EQ(DRUV_Reserved154(instance_.get(), "x"), 1);
  EXPECT_EQ(DRUV_Reserved183(1, 2, 3, 4), 1);
  EXPECT_EQ(DRUV_Reserved184(1, 2), 1);
  EXPECT_EQ(DRUV_Reserved185(1, 2, 3, 4), 1);
  EXPECT_EQ(DRUV_Reserved186(1, 2, 3, 4, 5, 6, 7), 1);
  EXPECT_EQ(DRUV_Reserved187("x", 1, 2, 3, 4, 5, 6), 1);
  EXPECT_EQ(DRUV_Reserved188("x"), 1);
  EXPECT_EQ(DRUV_Reserved195(1), 1);
  // The one row here that answers -1 in place of 1.
  EXPECT_EQ(DRUV_Reserved198(1, 2, 3), -1);
}

TEST_F(SettingsCallsTest, UiStringsWithoutALanguageFileAnswerOneWithAnEmptyText) {
  // Starts with letters, so the terminator the call writes at the front can be told from a buffer
  // it left alone.
  uni_char buffer[8] = {u'x', u'x'};
  EXPECT_EQ(Run(261, {7, 8, W(buffer)}), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(Run(261, {7, 0, W(buffer)}), -3);
  // As an unsigned word -4 is a huge length; the refusal shows that it is taken as negative.
  EXPECT_EQ(Run(261, {7, static_cast<uintptr_t>(-4), W(buffer)}), -3);
  EXPECT_EQ(Run(261, {7, 8, 0}), -3);
}

TEST_F(SettingsCallsTest, SkinColoursAndValuesWithAndWithoutASkin) {
  uint32_t colour = 0xABCDEF;
  EXPECT_EQ(Run(215, {W(u"Toolbar"), W(u"Text"), W(&colour)}), 0);
  // With no skin set the caller's own fallback comes back.
  EXPECT_EQ(DRUV_GetSkinValue("Rows", 9), 9);
  FakeSkin skin;
  DruvSetSkinSource(&skin);
  EXPECT_EQ(Run(215, {W(u"Toolbar"), W(u"Text"), W(&colour)}), 1);
  EXPECT_EQ(colour, 0x00112233u);
  // Back to a value FakeSkin doesn't hold, so a write by the next call would show.
  colour = 0xABCDEF;
  // A colour the skin does not have leaves the out word alone.
  EXPECT_EQ(Run(215, {W(u"Toolbar"), W(u"Other"), W(&colour)}), 0);
  EXPECT_EQ(colour, 0xABCDEFu);
  // The skin has this colour, but with no place to put it the answer is 0, as for a missing one.
  EXPECT_EQ(Run(215, {W(u"Toolbar"), W(u"Text"), 0}), 0);
  EXPECT_EQ(DRUV_GetSkinValue("Rows", 9), 3);
  EXPECT_EQ(DRUV_GetSkinValue("Columns", 9), 9);
  // The null name has to be answered before the skin is asked, since FakeSkin builds a std::string
  // from the name.
  EXPECT_EQ(DRUV_GetSkinValue(nullptr, -4), -4);
}

TEST_F(SettingsCallsTest, MemoryLimitsReachTheAllocatorAndNegativeOnesChangeNothing) {
  // The limits belong to the whole process, so they are kept here and put back at the end for the
  // tests that follow.
  const size_t heap = CoreAllocator::HeapLimit();
  const size_t allocation = CoreAllocator::AllocationLimit();
  // The heap limit lies past 32 bits: cut to 32 bits, 1 << 40 would read back as 0.
  EXPECT_EQ(DRUV_SetMemoryLimits(intptr_t{1} << 40, intptr_t{1} << 30), 0);
  EXPECT_EQ(CoreAllocator::HeapLimit(), size_t{1} << 40);
  EXPECT_EQ(CoreAllocator::AllocationLimit(), size_t{1} << 30);
  // One negative limit holds back the pair: the valid 5 isn't taken either, though the answer is
  // still 0.
  EXPECT_EQ(DRUV_SetMemoryLimits(-1, 5), 0);
  EXPECT_EQ(CoreAllocator::HeapLimit(), size_t{1} << 40);
  EXPECT_EQ(CoreAllocator::AllocationLimit(), size_t{1} << 30);
  CoreAllocator::SetLimits(heap, allocation);
}

TEST_F(SettingsCallsTest, ProfileFoldersAreTakenOnlyBeforeTheGlobalsAndNeverCut) {
  RecordingFolders folders;
  DruvSetBaseFolders(&folders);
  EXPECT_EQ(DRUV_SetProfileFolders("\\a", "\\b"), 1);  // the globals exist
  EXPECT_EQ(folders.sets, 0);
  // The folders are accepted only while no globals exist, so the test takes them down and has to
  // make them again before it ends.
  ASSERT_EQ(DruvGlobals::Destroy(&core_setup_), 0);
  EXPECT_EQ(DRUV_SetProfileFolders("\\Storage\\Caf\xc3\xa9", "\\Temp"), 0);
  EXPECT_EQ(folders.first, u"\\Storage\\Caf\u00e9");
  EXPECT_EQ(folders.second, u"\\Temp");
  // The longest folder accepted has 259 characters, 260 with its terminator; one more is refused,
  // not shortened.
  const std::string longest(259, 'a');
  const std::string too_long(260, 'a');
  EXPECT_EQ(DRUV_SetProfileFolders(longest.c_str(), "\\b"), 0);
  EXPECT_EQ(folders.first.size(), 259u);
  EXPECT_EQ(DRUV_SetProfileFolders(too_long.c_str(), "\\b"), -3);
  // A good first folder doesn't help: the pair is refused before the port sees either one.
  EXPECT_EQ(DRUV_SetProfileFolders("\\b", too_long.c_str()), -3);
  EXPECT_EQ(DRUV_SetProfileFolders(nullptr, "\\b"), -3);
  // Two calls got through, the one with the accented name and the one with 259 characters. The
  // three refusals never reached the port.
  EXPECT_EQ(folders.sets, 2);
  // The globals are still down here, so the 1 that follows can come only from the missing port.
  DruvSetBaseFolders(nullptr);
  EXPECT_EQ(DRUV_SetProfileFolders("\\a", "\\b"), 1);  // no port to take them
  ASSERT_EQ(DruvGlobals::Init(&core_setup_), 0);
}

}  // namespace
