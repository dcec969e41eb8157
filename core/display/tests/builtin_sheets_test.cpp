// The browser, WML and user sheets read from files on a device folder
// through the URL layer's file loader, parsed into sheets their detached
// link elements hold, and reloaded as their preferences change.
#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/status/raise.h"
#include "core/base/testing/core_fixture.h"
#include "core/display/sheets/builtin_style_sheets.h"
#include "core/display/sheets/linked_style_sheet.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/file/core_file.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/file_loader.h"
#include "core/style/sheets/style_sheet.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

// Readers decode text through the charset stage, as the program's
// composition sets them up.
class CharsetStages final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window*,
                     Own<Data_Decoder>* out) override {
    if (kind != DecoderKind::CHARSET) return STATUS_NOT_SUPPORTED;
    *out = MakeCharsetDataDecoder(reader, nullptr);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status AddContentEncodingDecoders(UrlReader*, std::string_view) override {
    return STATUS_NOT_SUPPORTED;
  }
};

class CountingWindows : public StyleSheetWindows {
 public:
  void RestyleAllDocuments() override { ++restyles; }
  int32_t restyles = 0;
};

class BuiltinSheetsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_CHARSETS, &charsets_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    const CoreStartupInfo info = prefs_.Install();
    ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(info); }), STATUS_OK);
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    SetUrlReaderHook(&stages_);
    folders_ = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
    ASSERT_NE(folders_, nullptr);
  }
  void TearDown() override {
    SetUrlReaderHook(nullptr);
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    prefs_.Stop();
    CoreFixture::TearDown();
  }
  // Writes the file a file preference names.
  void PutPrefFile(int32_t preference, const std::string& text) {
    UniString path;
    ASSERT_EQ(folders_->GetFilePath(preference, &path), STATUS_OK);
    prefs_.Folder().PutFile(std::u16string(path.CStr()), text);
  }
  static int32_t Rules(StyleSheet* sheet) { return sheet ? sheet->RuleCount() : -1; }

  ConsoleModule console_;
  CharsetModule charsets_;
  UrlModule urls_;
  MarkupModule markup_;
  UrlPrefsRunning prefs_;
  FolderPrefGroup* folders_ = nullptr;
  CountingWindows windows_;
  CharsetStages stages_;
};

TEST_F(BuiltinSheetsTest, EachFixedSheetLoadsFromItsFileAndAMissingOneLeavesItsSlotEmpty) {
  PutPrefFile(FILE_PREF_BROWSER_CSS, "p { margin: 1em 0 } h1 { font-weight: bold }");
  PutPrefFile(FILE_PREF_LOCAL_CSS, "a { color: red }");
  BuiltinStyleSheets sheets;
  ASSERT_EQ(RecoveryFrame::Run([&] {
              sheets.Init(folders_, &windows_);
              sheets.LoadAll();
            }),
            STATUS_OK);
  EXPECT_EQ(sheets.PairCount(), 3);
  EXPECT_EQ(Rules(sheets.GetSheet(0)), 2);
  EXPECT_EQ(sheets.GetSheet(1), nullptr);
  ASSERT_NE(sheets.GetSheet(2), nullptr);
  EXPECT_TRUE(sheets.GetSheet(2)->Origin());
  EXPECT_FALSE(sheets.GetSheet(0)->Origin());
  EXPECT_EQ(windows_.restyles, 1);
}

}  // namespace
