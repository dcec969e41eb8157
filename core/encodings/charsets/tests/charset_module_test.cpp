#include "core/encodings/charsets/charset_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "core/file/tests/device_folder_fixture.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/single_byte_converters.h"
#include "core/base/module/core.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

class CharsetModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    device_.SetUp();
    resolver_.folders[FOLDER_PROFILE_ROOT] = u"\\Program";
    SetCoreFolderResolver(&resolver_);
  }
  void TearDown() override { device_.TearDown(); }

  void PutShippedFile() {
    std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    device_.PutFile(u"\\Program\\encoding.bin", bytes.str());
  }

  static Status Init(CharsetModule* module) {
    return RecoveryFrame::Run([module] { module->Init(CoreStartupInfo()); });
  }

  DeviceFolder device_;
  TestFolderResolver resolver_;
};

TEST_F(CharsetModuleTest, InstallsTheFactoryAndTheTableHook) {
  PutShippedFile();
  CharsetModule module;
  ASSERT_EQ(Init(&module), STATUS_OK);
  EXPECT_EQ(GetCharsetConverterFactory() != nullptr, true);
  const uni_char* table = GetWindows1252Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 0x20AC);
  EXPECT_EQ(table[1], 0x81);
  EXPECT_EQ(table[31], 0x178);
  // The built-in charsets have the first ids.
  EXPECT_STREQ(module.Registry().NameOf(1), "utf-8");
  EXPECT_EQ(module.Registry().IdOf("koi8-r"), 36);
  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("koi8-r", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(SingleByteDecoder));
  decoder.reset();
  EXPECT_GT(module.ReleaseCaches(false), 0);
  EXPECT_EQ(module.ReleaseCaches(false), 0);

  // Made again over a fresh store, the ids stay the same.
  ASSERT_EQ(Init(&module), STATUS_OK);
  EXPECT_EQ(module.Registry().IdOf("koi8-r"), 36);

  module.Destroy();
  EXPECT_EQ(GetCharsetConverterFactory(), nullptr);
  EXPECT_EQ(GetWindows1252Table(), nullptr);
  EXPECT_EQ(module.Tables(), nullptr);
  EXPECT_EQ(module.Registry().Count(), 0);
  module.Destroy();
}

TEST_F(CharsetModuleTest, WithoutTheFileTheTableFreeCharsetsRemain) {
  CharsetModule module;
  ASSERT_EQ(Init(&module), STATUS_OK);
  EXPECT_EQ(GetWindows1252Table(), nullptr);
  Own<CharsetDecoder> decoder;
  ASSERT_EQ(CharsetDecoder::CreateFromName("latin1", &decoder), STATUS_OK);
  EXPECT_EQ(typeid(*decoder), typeid(Latin1Decoder));
  EXPECT_EQ(CharsetDecoder::CreateFromName("koi8-r", &decoder), STATUS_NOT_SUPPORTED);
  module.Destroy();
}

TEST_F(CharsetModuleTest, OutOfMemoryRaisesAndLeavesNothingInstalled) {
  PutShippedFile();
  uint64_t runs = SweepAllocationFailures([] {
    CharsetModule module;
    Status status = Init(&module);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(status == STATUS_OK, GetCharsetConverterFactory() != nullptr);
    module.Destroy();
  });
  EXPECT_GT(runs, 2u);
}

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// The preference module over a user file in memory and the charset module
// for a UI language.
class EncodingPreferencesTest : public CharsetModuleTest {
 protected:
  void Start(const char* user_file, const uni_char* language_file) {
    SetCoreFolderResolver(nullptr);
    ASSERT_EQ(Core::Create(), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(CharsetModule::SLOT, &charsets_), STATUS_OK);
    ASSERT_EQ(folders_.SetDefaults(u"\\Program"), STATUS_OK);
    for (int id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info_.folders[id] = folders_.GetPath(id);
    IniFile* file = new IniFile();
    file->CreateParts();
    MemoryIniSource* user = new MemoryIniSource();
    file->SetFile(user);
    ASSERT_EQ(user->Init(user_file), STATUS_OK);
    ASSERT_EQ(file->Load(), STATUS_OK);
    info_.preference_file = file;
    info_.language_file_name = language_file;
    ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(info_); }), STATUS_OK);
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      g_core.DestroyModules();
      Core::Delete();
    }
    CharsetModuleTest::TearDown();
  }
  static PrefGroup* Display() { return CurrentPrefGroup(PREF_GROUP_DISPLAY); }
  static std::string Value(int32_t index) { return Narrow(Display()->StringValue(index)); }

  PrefModule prefs_;
  CharsetModule charsets_;
  FolderTable folders_;
  CoreStartupInfo info_;
  bool started_ = false;
};

TEST_F(EncodingPreferencesTest, DefaultsFollowTheUiLanguage) {
  struct Case {
    const uni_char* language_file;
    const char* forced;
    const char* fallback;
  };
  const Case cases[] = {
      {u"ja.lng", "AUTODETECT-JP", "shift_jis"},  {u"zh-tw.lng", "AUTODETECT-ZH", "big5"},
      {u"zh-cn.lng", "AUTODETECT-ZH", "gbk"},     {u"ko.lng", "AUTODETECT-KO", "euc-kr"},
      {u"ru.lng", "AUTODETECT-RU", "windows-1251"}, {u"pl.lng", "", "iso-8859-2"},
      {u"cs.lng", "", "windows-1250"},            {u"tr.lng", "", "iso-8859-9"},
      {u"english.lng", "", "iso-8859-1"},         {nullptr, "", "iso-8859-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fallback);
    Start("[User Prefs]\n", c.language_file);
    EXPECT_EQ(Value(DisplayPrefGroup::FORCE_ENCODING), c.forced);
    EXPECT_EQ(Value(DisplayPrefGroup::FALLBACK_ENCODING), c.fallback);
    g_core.DestroyModules();
    Core::Delete();
    started_ = false;
  }
}

TEST_F(EncodingPreferencesTest, NamesAreStoredCanonicalAndTheFileKeepsWhatTheUserWrote) {
  Start("[User Prefs]\nForce Encoding=SJIS\nFallback HTML Encoding=no-such-charset\n", u"ru.lng");
  // Read before the module came, canonicalised once it did; the unknown
  // fallback gives way to the language's default.
  EXPECT_EQ(Value(DisplayPrefGroup::FORCE_ENCODING), "shift_jis");
  EXPECT_EQ(Value(DisplayPrefGroup::FALLBACK_ENCODING), "windows-1251");
  EXPECT_STREQ(Display()->File()->GetValue("User Prefs", "Force Encoding"), "SJIS");

  struct Case {
    int32_t index;
    const uni_char* written;
    Status status;
    const char* stored;
  };
  const Case cases[] = {
      {DisplayPrefGroup::FORCE_ENCODING, u" X-SJIS ", STATUS_OK, "shift_jis"},
      {DisplayPrefGroup::FORCE_ENCODING, u"latin1", STATUS_OK, "iso-8859-1"},
      {DisplayPrefGroup::FORCE_ENCODING, u"autodetect-ko", STATUS_OK, "AUTODETECT-KO"},
      // An unknown name forces nothing.
      {DisplayPrefGroup::FORCE_ENCODING, u"no-such-charset", STATUS_OK, "AUTODETECT-RU"},
      {DisplayPrefGroup::FALLBACK_ENCODING, u"KOI8-U", STATUS_OK, "koi8-u"},
      {DisplayPrefGroup::FALLBACK_ENCODING, u"no-such-charset", STATUS_BAD_FORMAT, "koi8-u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.written));
    EXPECT_EQ(Display()->WriteString(c.index, c.written), c.status);
    EXPECT_EQ(Value(c.index), c.stored);
  }

  // Without the module names are only lower-cased, and no default is left.
  charsets_.Destroy();
  ASSERT_EQ(Display()->WriteString(DisplayPrefGroup::FORCE_ENCODING, u"X-SJIS"), STATUS_OK);
  EXPECT_EQ(Value(DisplayPrefGroup::FORCE_ENCODING), "x-sjis");
  EXPECT_EQ(Narrow(Display()->RuntimeDefault(DisplayPrefGroup::FORCE_ENCODING)), "");
  EXPECT_EQ(Narrow(Display()->RuntimeDefault(DisplayPrefGroup::FALLBACK_ENCODING)), "");
}

}  // namespace
