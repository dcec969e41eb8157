// The numbered settings through DRUV_GetIntSetting, DRUV_SetIntSetting and
// the string and preference calls, over a real core's preference groups
// (core_window_fixture.h): what each id stores and reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_settings.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_numbers.h"
#include "embed/settings/druv_setting_table.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

class SettingIdsTest : public CoreWindowFixture {
 protected:
  // Looks the preference up by section and key, past the numbered settings, so a test can compare
  // what was really stored with what an id reads back. A missing group or key fails the test and
  // gives -999.
  int32_t Stored(int32_t group_id, const char* section, const char* key) {
    PrefGroup* group = CurrentPrefGroup(group_id);
    const int32_t index = group ? group->FindInt(section, key) : -1;
    EXPECT_GE(index, 0) << key;
    return index < 0 ? -999 : group->IntValue(index);
  }
  int32_t Read(intptr_t id) {
    // Stays -999 if the call answers 0 without writing a value, which then fails the caller's
    // comparison.
    int32_t value = -999;
    EXPECT_EQ(DRUV_GetIntSetting(instance_.get(), id, &value), 0) << id;
    return value;
  }
  int32_t ShowImages() { return Stored(PREF_GROUP_UI, "User Prefs", "Show Images"); }
  // Puts three outcomes into one text: "failed N" for an answer other than 0, "(null)" for success
  // without a text, or the text itself. It is copied at once because the next query replaces the
  // instance's string.
  std::string ReadText(intptr_t id) {
    const char* text = "unset";
    const int32_t answer = DRUV_GetStringSetting(instance_.get(), id, &text);
    if (answer != 0) return "failed " + std::to_string(answer);
    return text ? std::string(text) : std::string("(null)");
  }
};

TEST_F(SettingIdsTest, EveryRowNamesAPreferenceOfItsGroup) {
  int32_t count = 0;
  const DruvIntSetting* rows = IntSettingRows(&count);
  // The table's size is fixed here, so adding or removing a row means changing this number too.
  EXPECT_EQ(count, 73);
  for (int32_t i = 0; i < count; ++i) {
    const DruvIntSetting& row = rows[i];
    PrefGroup* group = CurrentPrefGroup(row.group);
    ASSERT_NE(group, nullptr) << row.id;
    // A mode switch has no single section: its key must exist under both the user's and the
    // author's display mode, since the current document mode picks one of them.
    if (row.conversion == SETTING_MODE_SWITCH) {
      EXPECT_GE(group->FindInt("User Display Mode", row.key), 0) << row.id;
      EXPECT_GE(group->FindInt("Author Display Mode", row.key), 0) << row.id;
      continue;
    }
    EXPECT_GE(group->FindInt(row.section, row.key), 0)
        << row.id << " " << row.section << "/" << row.key;
  }
  const DruvStringSetting* strings = StringSettingRows(&count);
  for (int32_t i = 0; i < count; ++i) {
    const DruvStringSetting& row = strings[i];
    // Rows of these two kinds are not looked up as preferences by section and key.
    if (row.kind == STRING_SETTING_NONE || row.kind == STRING_SETTING_DOWNLOAD_FOLDER) continue;
    PrefGroup* group = CurrentPrefGroup(row.group);
    ASSERT_NE(group, nullptr) << row.id;
    EXPECT_GE(group->FindString(row.section, row.key), 0) << row.id << " " << row.key;
  }
}

TEST_F(SettingIdsTest, WritesStoreTheirConvertedValuesAndReadBack) {
  // Written, stored and read values can all differ: cookies written as 5 are stored as 3 and read
  // as 1. Ids 11 and 12 share "Show Images", so the value before counts: from 3, writing 0 to id
  // 11 stores 2, while from 1, writing 1 to id 12 stores 2 as well. For id 16 the top bits are no
  // part of the size: 0x4000000C stores 12 and 0x8000000E stores 14.
  const struct {
    intptr_t id;
    int32_t before;  // "Show Images" first, for 11 and 12; -1 leaves it
    int32_t written;
    int32_t group;
    const char* section;
    const char* key;
    int32_t stored;
    int32_t read;
  } cases[] = {
      {7, -1, 5, PREF_GROUP_NETWORK, "User Prefs", "Enable Cookies", 3, 1},
      {7, -1, 0, PREF_GROUP_NETWORK, "User Prefs", "Enable Cookies", 0, 0},
      {9, -1, 7, PREF_GROUP_DISPLAY, "User Prefs", "Document Mode", 1, 1},
      {12, 3, 1, PREF_GROUP_UI, "User Prefs", "Show Images", 3, 1},
      {11, 3, 0, PREF_GROUP_UI, "User Prefs", "Show Images", 2, 0},
      {12, 1, 1, PREF_GROUP_UI, "User Prefs", "Show Images", 2, 1},
      {11, 1, 1, PREF_GROUP_UI, "User Prefs", "Show Images", 3, 1},
      {11, 1, 0, PREF_GROUP_UI, "User Prefs", "Show Images", 1, 0},
      {12, 2, 0, PREF_GROUP_UI, "User Prefs", "Show Images", 1, 0},
      {16, -1, 0x4000000C, PREF_GROUP_DISPLAY, "User Prefs", "Minimum Font Size", 12, 12},
      {16, -1, static_cast<int32_t>(0x8000000E), PREF_GROUP_DISPLAY, "User Prefs",
       "Minimum Font Size", 14, 14},
      {13, -1, 150, PREF_GROUP_DISPLAY, "User Prefs", "Scale", 150, 150},
      {73, -1, 0, PREF_GROUP_INSTALL, "Install", "Browser First Time Launch", 0, 0},
      {0, -1, 0, PREF_GROUP_SCRIPT, "Extensions", "Scripting", 0, 0},
      {5, -1, 0, PREF_GROUP_NETWORK, "Security Prefs", "Enable TLS v1.0", 0, 0},
      {4, -1, 1, PREF_GROUP_NETWORK, "Security Prefs", "Enable SSL v3", 1, 1},
  };
  for (const auto& c : cases) {
    // Written straight to the preference, so the starting point does not depend on the conversion
    // under test or on the row before.
    if (c.before >= 0) SetPref(PREF_GROUP_UI, "User Prefs", "Show Images", c.before);
    EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), c.id, c.written), 0) << c.id << " " << c.written;
    EXPECT_EQ(Stored(c.group, c.section, c.key), c.stored) << c.id << " " << c.written;
    EXPECT_EQ(Read(c.id), c.read) << c.id << " " << c.written;
  }
}

TEST_F(SettingIdsTest, TheMinimumFontSizeLaysTheWindowsPagesOutAgainUnlessAskedNot) {
  NavigationManager* navigation = Browser(window_)->GetNavigationManager();
  OpenUrlOptions options;
  options.user_requested = true;
  ASSERT_EQ(navigation->OpenUrl(Url("data:text/html,<p>text</p>"), UrlHandle(), options),
            STATUS_OK);
  // The page appears after some rounds of due work. The limit of 50 lets a load that never ends
  // fail at the ASSERT below and not hang the test.
  for (int i = 0; i < 50 && !navigation->CurrentPage(); ++i) RunDue();
  PageDocument* page = navigation->CurrentPage();
  ASSERT_NE(page, nullptr);
  // The load posts reflows of its own. They have to be finished first, or the checks below could
  // not tell them from one caused by the setting.
  for (int i = 0; i < 50 && (page->IsReflowPosted() || page->IsImmediateReflowPosted()); ++i)
    RunDue();
  ASSERT_FALSE(page->IsReflowPosted() || page->IsImmediateReflowPosted());
  // Bit 0x40000000 asks for no new layout: 12 is stored and no reflow is posted.
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 16, 0x4000000C), 0);
  EXPECT_FALSE(page->IsReflowPosted() || page->IsImmediateReflowPosted());
  // A new size without that bit, so the open page must be laid out again. Either kind of reflow
  // will do.
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 16, 11), 0);
  EXPECT_TRUE(page->IsReflowPosted() || page->IsImmediateReflowPosted());
  EXPECT_EQ(Read(16), 11);
}

TEST_F(SettingIdsTest, ColoursGoToTheHostAsRedGreenBlue) {
  auto* colours = static_cast<FontColorPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FONT_COLOR));
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 40, 0x112233), 0);
  // The core keeps red in the lowest byte, so the two outer bytes change places: 0x112233 is
  // stored as 0x332211, and reading swaps them back.
  EXPECT_EQ(colours->GetColor(FontColorPrefGroup::COLOR_VISITED_LINK), 0x332211);
  EXPECT_EQ(Read(40), 0x112233);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 44, 0xA0B0C0), 0);
  EXPECT_EQ(colours->GetColor(FontColorPrefGroup::COLOR_LINK), 0xC0B0A0);
  EXPECT_EQ(Read(44), 0xA0B0C0);
  // Writing id 44 must not disturb the colour of id 40.
  EXPECT_EQ(Read(40), 0x112233);
}

TEST_F(SettingIdsTest, DisplayModeSwitchesFollowTheCurrentDocumentMode) {
  // The two sections start with opposite values, so each read shows which of them it came from.
  // Document mode 1 selects the author's section and mode 0 the user's.
  SetPref(PREF_GROUP_DISPLAY, "Author Display Mode", "User CSS", 0);
  SetPref(PREF_GROUP_DISPLAY, "User Display Mode", "User CSS", 1);
  SetPref(PREF_GROUP_DISPLAY, "User Prefs", "Document Mode", 1);
  EXPECT_EQ(Read(60), 0);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 60, 1), 0);
  EXPECT_EQ(Stored(PREF_GROUP_DISPLAY, "Author Display Mode", "User CSS"), 1);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 60, 0), 0);
  // The writes under mode 1 went to the author's section, and the user's value is still the 1 it
  // began with.
  EXPECT_EQ(Stored(PREF_GROUP_DISPLAY, "User Display Mode", "User CSS"), 1);

  // Changing the mode through id 9 turns id 60 to the other section at once: it now reads the
  // user's 1, though 0 was the last value written to it.
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 9, 0), 0);
  EXPECT_EQ(Read(60), 1);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 60, 0), 0);
  EXPECT_EQ(Stored(PREF_GROUP_DISPLAY, "User Display Mode", "User CSS"), 0);
  EXPECT_EQ(Stored(PREF_GROUP_DISPLAY, "Author Display Mode", "User CSS"), 0);
}

TEST_F(SettingIdsTest, UnknownAndReadOnlyIdsChangeNothing) {
  // These ids can be neither read nor written. The caller's variable must be left alone, as the 77
  // shows.
  for (intptr_t id : {8, 10, 18, 19, 22, 27, 39, 57, 70, 82, 1000, -1}) {
    int32_t value = 77;
    EXPECT_EQ(DRUV_GetIntSetting(instance_.get(), id, &value), 1) << id;
    EXPECT_EQ(value, 77) << id;
    EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), id, 1), 1) << id;
  }
  // These ids can be read but not written. Writing the old value plus 1 makes sure that a write
  // let through by mistake would change what is read.
  for (intptr_t id : {65, 66, 67, 68, 69, 71, 72, 74, 75, 78, 79, 81}) {
    const int32_t before = Read(id);
    EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), id, before + 1), 1) << id;
    EXPECT_EQ(Read(id), before) << id;
  }
  EXPECT_EQ(Read(66), 800);
  // A value out of the preference's range is refused and the old one kept.
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 13, 5), 1);
  EXPECT_EQ(Read(13), 100);
  // A pointer that is no instance gives -2, apart from the 1 of an unknown id, and it does so even
  // for id 0, which exists.
  int stranger = 0;
  int32_t value = 0;
  EXPECT_EQ(DRUV_GetIntSetting(&stranger, 0, &value), -2);
  EXPECT_EQ(DRUV_SetIntSetting(&stranger, 0, 0), -2);
}

TEST_F(SettingIdsTest, SslTwoIsNeverOn) {
  EXPECT_EQ(Read(3), 0);
  // Turning the setting on is refused with 1, while turning it off is an accepted write. The
  // refusal is tried again after a 0 has been stored, to show that the stored value makes no
  // difference.
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 3, 1), 1);
  EXPECT_EQ(Read(3), 0);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 3, 0), 0);
  EXPECT_EQ(Stored(PREF_GROUP_NETWORK, "Security Prefs", "Enable SSL v2"), 0);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 3, 1), 1);
  EXPECT_EQ(Stored(PREF_GROUP_NETWORK, "Security Prefs", "Enable SSL v2"), 0);
}

TEST_F(SettingIdsTest, StringSettingsInUtf8) {
  // A setting without a text still succeeds: answer 0 and a null pointer, which a caller must
  // check before using it.
  EXPECT_EQ(ReadText(0), "(null)");
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 0, "http://caf\xc3\xa9.test/"), 0);
  EXPECT_EQ(ReadText(0), "http://caf\xc3\xa9.test/");
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 2, "proxy.test:3128"), 0);
  EXPECT_EQ(ReadText(2), "proxy.test:3128");
  EXPECT_EQ(ReadText(7), "www");

  // A second query's text replaces the first's in the instance's one string.
  const char* first = nullptr;
  const char* second = nullptr;
  ASSERT_EQ(DRUV_GetStringSetting(instance_.get(), 0, &first), 0);
  ASSERT_EQ(DRUV_GetStringSetting(instance_.get(), 2, &second), 0);
  EXPECT_STREQ(second, "proxy.test:3128");

  // Id 6 refuses reading and writing alike. Id 70 below differs: reading it succeeds without a
  // text, and writing it is refused.
  EXPECT_EQ(ReadText(6), "failed 1");
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 6, "x"), 1);
  EXPECT_EQ(ReadText(70), "(null)");
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 70, "http://x.test/"), 1);
  EXPECT_EQ(ReadText(70), "(null)");
  EXPECT_EQ(ReadText(10), "failed 1");
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 10, "x"), 1);
}

TEST_F(SettingIdsTest, TheLanguageFileAndTheDownloadFolder) {
  // Reading gives the file's name without its folder, though a write takes the full path.
  EXPECT_EQ(ReadText(1), "english.lng");
  // The literal is split because a hex escape takes in every hex digit after it: without the break
  // the "a" of "ais" would become part of \xa7.
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 1,
                                  "\\Storage\\Languages\\fran\xc3\xa7"
                                  "ais.lng"),
            0);
  EXPECT_EQ(ReadText(1),
            "fran\xc3\xa7"
            "ais.lng");
  UniString path;
  // The folder group has the whole path, in UTF-16, so the shorter text read above loses nothing
  // of what was stored.
  ASSERT_EQ(
      static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS))->GetFilePath(17, &path),
      STATUS_OK);
  EXPECT_EQ(std::u16string(path.CStr()), u"\\Storage\\Languages\\fran\u00e7ais.lng");

  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 9, "\\Storage\\Downloads"), 0);
  // The folder was given without a closing backslash and gets one when it is stored; reading the
  // setting returns it with the backslash.
  EXPECT_EQ(std::u16string(CurrentFolderTable()->GetPath(FOLDER_DOWNLOAD)),
            u"\\Storage\\Downloads\\");
  EXPECT_EQ(ReadText(9), "\\Storage\\Downloads\\");
}

TEST_F(SettingIdsTest, PreferencesBySectionAndKey) {
  const char* text = nullptr;
  // An integer preference is written and read as text here. Id 71 reads the same value but refuses
  // writes by number, so the key is a way to change it that the id does not offer.
  EXPECT_EQ(DRUV_SetPreference(instance_.get(), "User Prefs", "Screen Orientation", "1"), 0);
  ASSERT_EQ(DRUV_GetPreference(instance_.get(), "User Prefs", "Screen Orientation", &text), 0);
  EXPECT_STREQ(text, "1");
  EXPECT_EQ(Read(71), 1);
  EXPECT_EQ(DRUV_GetPreference(instance_.get(), "User Prefs", "No Such Key", &text), 1);
  // A null section is answered like an unknown key, with 1. An unknown instance gives -2.
  EXPECT_EQ(DRUV_GetPreference(instance_.get(), nullptr, "Home URL", &text), 1);
  int stranger = 0;
  EXPECT_EQ(DRUV_GetPreference(&stranger, "User Prefs", "Home URL", &text), -2);
}

TEST_F(SettingIdsTest, RunningOutOfMemoryLeavesNothingBehind) {
  // The stored text and the result string are made before counting, so
  // only what a failed call leaves shows.
  EXPECT_EQ(DRUV_SetStringSetting(instance_.get(), 0, "http://memory.test/"), 0);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 44, 0x010203), 0);
  EXPECT_EQ(ReadText(7), "www");
  const size_t before = CoreAllocator::BytesInUse();
  // Each pass writes the values that are already stored, so a success replaces text with equal
  // text and the memory in use can be compared exactly afterwards.
  SweepAllocationFailures([&] {
    const int32_t set = DRUV_SetStringSetting(instance_.get(), 0, "http://memory.test/");
    EXPECT_TRUE(set == 0 || CoreAllocator::InjectedFailureHit()) << set;
    const char* text = nullptr;
    const int32_t got = DRUV_GetStringSetting(instance_.get(), 7, &text);
    // A success must bring the right text; anything else is excused only by an injected failure.
    EXPECT_TRUE((got == 0 && text && std::strcmp(text, "www") == 0) ||
                CoreAllocator::InjectedFailureHit())
        << got;
    const int32_t colour = DRUV_SetIntSetting(instance_.get(), 44, 0x010203);
    EXPECT_TRUE(colour == 0 || CoreAllocator::InjectedFailureHit()) << colour;
  });
  // The failed writes of the sweep must not have lost or shortened the stored text.
  EXPECT_EQ(ReadText(0), "http://memory.test/");
  EXPECT_EQ(ReadText(7), "www");
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

// The same core with the security module, whose options the protocol
// settings also switch.
class SettingIdsSecurityTest : public SettingIdsTest {
 protected:
  // Called while the base fixture builds the core. The base's own modules go in first, and a
  // failure there is passed on without installing this one.
  Status InstallMore() override {
    RETURN_IF_ERROR(SettingIdsTest::InstallMore());
    return g_core.InstallModule(SecurityModule::SLOT, &security_);
  }
  // Installed by address and part of the fixture, so it is still alive while TearDown() takes the
  // core down.
  SecurityModule security_;
};

TEST_F(SettingIdsSecurityTest, ProtocolSettingsSwitchTheSecurityOptionsToo) {
  ASSERT_TRUE(TlsSettings::InitGlobal());
  TlsSettings* settings = TlsSettings::Global();
  ASSERT_NE(settings, nullptr);
  // Remembered because neither write below names this protocol, so it has to come out as it went
  // in.
  const bool tls11 = settings->Tls11();
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 4, 1), 0);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 5, 0), 0);
  // The module's options are still the ones it holds.
  ASSERT_EQ(TlsSettings::Global(), settings);
  // Each id moves its own option, in the direction opposite to the other, so a mix-up of the two
  // would show.
  EXPECT_TRUE(settings->Ssl3());
  EXPECT_FALSE(settings->Tls10());
  EXPECT_EQ(settings->Tls11(), tls11);
  EXPECT_EQ(Read(4), 1);
  EXPECT_EQ(Read(5), 0);
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 5, 1), 0);
  EXPECT_TRUE(settings->Tls10());
  // SSL 2 is refused before anything is switched.
  EXPECT_EQ(DRUV_SetIntSetting(instance_.get(), 3, 1), 1);
  // The refusal must reach the security options too, not just the preference.
  EXPECT_FALSE(settings->Ssl2());
}

}  // namespace
