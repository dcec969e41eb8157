// The browser, WML and user sheets read from files on a device folder
// through the URL layer's file loader, parsed into sheets their detached
// link elements hold, and reloaded as their preferences change.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/display/sheets/builtin_style_sheets.h"
#include "core/display/sheets/linked_style_sheet.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/file/core_file.h"
#include "core/modules/module_slots.h"
#include "core/net/loaders/file_loader.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/sheets/css_rule.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/values/css_value_tables.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/reader_charsets.h"
#include "core/url/testing/url_prefs_running.h"

namespace {


class CountingWindows : public StyleSheetWindows {
 public:
  void RestyleAllDocuments() override { ++restyles; }
  int32_t restyles = 0;
};

class BuiltinSheetsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // Modules go into their slots before InitModules runs, which starts them with the preferences'
    // start-up data. The folder preferences are looked up only after that.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_CHARSETS, &charsets_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    const CoreStartupInfo info = prefs_.Install();
    // Run turns a raise inside the call into a returned status, so a failed start ends the set-up
    // here instead of unwinding past it.
    ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(info); }), STATUS_OK);
    SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
    SetUrlReaderHook(&stages_);
    folders_ = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
    ASSERT_NE(folders_, nullptr);
  }
  void TearDown() override {
    // Both hooks are global, so they are taken out while stages_ still exists and do not carry
    // over into the next test.
    SetUrlReaderHook(nullptr);
    SetUrlLoaderMaker(URL_TYPE_FILE, nullptr);
    prefs_.Stop();
    CoreFixture::TearDown();
  }
  // Writes the file a file preference names.
  void PutPrefFile(int32_t preference, const std::string& text) {
    // The path comes from the preference itself, so the file lands exactly where the loader will
    // look. A failed assertion leaves only this helper, and the test goes on.
    UniString path;
    ASSERT_EQ(folders_->GetFilePath(preference, &path), STATUS_OK);
    prefs_.Folder().PutFile(std::u16string(path.CStr()), text);
  }
  // -1 tells a slot without a sheet from a sheet that has no rules.
  static int32_t Rules(StyleSheet* sheet) { return sheet ? sheet->RuleCount() : -1; }

  ConsoleModule console_;
  CharsetModule charsets_;
  UrlModule urls_;
  MarkupModule markup_;
  UrlPrefsRunning prefs_;
  FolderPrefGroup* folders_ = nullptr;
  CountingWindows windows_;
  ReaderCharsets stages_;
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
  // There are three pairs whatever was found: browser, WML and local, in that order. No WML file
  // was written, so slot 1 has no sheet.
  EXPECT_EQ(sheets.PairCount(), 3);
  EXPECT_EQ(Rules(sheets.GetSheet(0)), 2);
  EXPECT_EQ(sheets.GetSheet(1), nullptr);
  ASSERT_NE(sheets.GetSheet(2), nullptr);
  EXPECT_TRUE(sheets.GetSheet(2)->Origin());
  EXPECT_FALSE(sheets.GetSheet(0)->Origin());
  // One restyle for the whole of LoadAll, not one a sheet.
  EXPECT_EQ(windows_.restyles, 1);
}

// The properties a rule's marked declarations are of, in order.
std::vector<int32_t> MarkedProperties(const CssRule* rule) {
  std::vector<int32_t> marked;
  // For a media rule only its first child is looked at, which is enough for the one-rule block in
  // the test's sheet.
  if (rule->GetKind() == CSS_RULE_MEDIA) rule = static_cast<const CssMediaRule*>(rule)->FirstChild();
  // An empty media block leaves rule null here; it and rules of other kinds give an empty list.
  if (!rule || rule->GetKind() != CSS_RULE_STYLE) return marked;
  const StyleDeclList* list = static_cast<const CssStyleRule*>(rule)->Declarations();
  for (StyleDecl* decl = list ? list->FirstDecl() : nullptr; decl; decl = decl->NextDecl()) {
    if (decl->Flags() & STYLE_DECL_DEFAULT_MARGIN) marked.push_back(decl->PropertyId());
  }
  return marked;
}

TEST_F(BuiltinSheetsTest, TheBrowserSheetsVerticalMarginsAreMarkedAsDefaultsAndNoOtherSheets) {
  // The first rule's shorthand sets all four margins, of which top and bottom should be marked.
  // padding-top and margin-left are there to show that neither padding nor a horizontal margin is.
  const char* css =
      "p { margin: 1em 0; padding-top: 2px } @media screen { h1 { margin-bottom: 3px } }"
      " li { margin-left: 4px }";
  PutPrefFile(FILE_PREF_BROWSER_CSS, css);
  PutPrefFile(FILE_PREF_LOCAL_CSS, css);
  BuiltinStyleSheets sheets;
  ASSERT_EQ(RecoveryFrame::Run([&] {
              sheets.Init(folders_, nullptr);
              sheets.LoadAll();
            }),
            STATUS_OK);
  // Both slots are loaded from the same text, so any difference comes from the slot and not the
  // css.
  for (int32_t pair : {0, 2}) {
    SCOPED_TRACE(pair);
    StyleSheet* sheet = sheets.GetSheet(pair);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->RuleCount(), 3);
    const bool browser = pair == 0;
    using V = std::vector<int32_t>;
    const V p_margins = browser ? V({CSS_PROPERTY_MARGIN_TOP, CSS_PROPERTY_MARGIN_BOTTOM}) : V();
    const V h1_margins = browser ? V({CSS_PROPERTY_MARGIN_BOTTOM}) : V();
    EXPECT_EQ(MarkedProperties(sheet->RuleAt(0)), p_margins);
    EXPECT_EQ(MarkedProperties(sheet->RuleAt(1)), h1_margins);
    EXPECT_EQ(MarkedProperties(sheet->RuleAt(2)), V());
  }
}

TEST_F(BuiltinSheetsTest, ChangingTheLocalFileReloadsOnlyItsSlotAndRestylesEveryWindow) {
  PutPrefFile(FILE_PREF_BROWSER_CSS, "p { margin: 0 }");
  PutPrefFile(FILE_PREF_LOCAL_CSS, "a { color: red }");
  BuiltinStyleSheets sheets;
  ASSERT_EQ(RecoveryFrame::Run([&] {
              sheets.Init(folders_, &windows_);
              sheets.LoadAll();
            }),
            STATUS_OK);
  // A reload would put another element in the slot, so the same pointer afterwards shows that slot
  // 0 was left alone.
  MarkupNode* browser = sheets.Slot(0).element;
  PutPrefFile(FILE_PREF_LOCAL_CSS, "a { color: red } b { color: blue } i { color: green }");
  ASSERT_EQ(RecoveryFrame::Run([&] { sheets.OnFileChanged(FILE_PREF_LOCAL_CSS, folders_); }),
            STATUS_OK);
  EXPECT_EQ(sheets.Slot(0).element, browser);
  EXPECT_EQ(Rules(sheets.GetSheet(2)), 3);
  // One restyle from LoadAll and one from the change.
  EXPECT_EQ(windows_.restyles, 2);
  // Another preference changes nothing.
  ASSERT_EQ(RecoveryFrame::Run([&] { sheets.OnFileChanged(7, folders_); }), STATUS_OK);
  EXPECT_EQ(windows_.restyles, 2);
  // The action reloads them all; other actions are not handled here.
  PutPrefFile(FILE_PREF_WML_CSS, "card { display: block }");
  bool handled = false;
  // The neighbouring action returns STATUS_OK but leaves handled false, which is how a caller
  // learns that it was not taken.
  EXPECT_EQ(sheets.OnAction(ACTION_RELOAD_STYLESHEETS + 1, &handled), STATUS_OK);
  EXPECT_FALSE(handled);
  EXPECT_EQ(sheets.OnAction(ACTION_RELOAD_STYLESHEETS, &handled), STATUS_OK);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Rules(sheets.GetSheet(1)), 1);
  EXPECT_EQ(windows_.restyles, 3);
}

TEST_F(BuiltinSheetsTest, ALargeFileIsReadInPiecesAndAnyContentTypeIsParsedAsCss) {
  // The rule is 12 characters long, so the loop stops at 5834 rules and 70008 characters.
  std::string css;
  while (css.size() < 70000) css += "a{color:red}";
  prefs_.Folder().PutFile(u"\\big.txt", css);
  MarkupNode* link = CreateStyleSheetLink(u"file:///big.txt");
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(LoadLinkedStyleSheet(nullptr, link, false), STATUS_OK);
  // UTF-16 text, as much as the reader holds but never more than 65470
  // bytes a piece.
  int32_t pieces = 0, characters = 0;
  for (MarkupNode* child = link->FirstChildNode(); child; child = child->NextSiblingNode()) {
    ++pieces;
    characters += child->GetTextRecord()->Length();
    EXPECT_LE(child->GetTextRecord()->Length() * 2, LINKED_SHEET_PIECE_BYTES);
  }
  // 70008 characters are 140016 bytes in UTF-16, more than two pieces of 65470 can hold.
  EXPECT_GE(pieces, 3);
  EXPECT_EQ(characters, int32_t(css.size()));
  // A piece can end in the middle of a rule, so the full count shows that the pieces are parsed as
  // one text.
  EXPECT_EQ(Rules(GetLinkedStyleSheet(link)), int32_t(css.size() / 12));
  // The link belongs to no document, so the test deletes it along with its text children.
  MarkupNode::DeleteSubtree(link);
}

TEST_F(BuiltinSheetsTest, ASheetInsideALinkOfTheSameUrlIsNotLoadedAgain) {
  prefs_.Folder().PutFile(u"\\self.css", "a { color: red }");
  MarkupNode* outer = CreateStyleSheetLink(u"file:///self.css");
  MarkupNode* inner = CreateStyleSheetLink(u"file:///self.css");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  inner->AppendTo(outer);
  // The load is skipped with STATUS_OK, so the missing sheet and children are the only signs of
  // it.
  EXPECT_EQ(LoadLinkedStyleSheet(nullptr, inner, false), STATUS_OK);
  EXPECT_EQ(GetLinkedStyleSheet(inner), nullptr);
  EXPECT_EQ(inner->FirstChildNode(), nullptr);
  EXPECT_EQ(LoadLinkedStyleSheet(nullptr, outer, false), STATUS_OK);
  EXPECT_NE(GetLinkedStyleSheet(outer), nullptr);
  // inner is a child of outer by now and goes with it.
  MarkupNode::DeleteSubtree(outer);
  // A missing file makes no element.
  CoreFile missing;
  ASSERT_EQ(missing.Construct(u"\\nothing.css", FOLDER_ID_FULL_PATH), STATUS_OK);
  // A pointer that is not null to begin with, so the null below must come from the call.
  MarkupNode* none = reinterpret_cast<MarkupNode*>(1);
  ASSERT_EQ(RecoveryFrame::Run([&] { none = LoadStyleSheetFromFile(missing, false); }), STATUS_OK);
  EXPECT_EQ(none, nullptr);
}

TEST_F(BuiltinSheetsTest, RunningOutOfMemoryWhileLoadingLeavesSlotsEmptyOrWhole) {
  PutPrefFile(FILE_PREF_BROWSER_CSS, "p { margin: 0 } h1 { margin: 2em }");
  PutPrefFile(FILE_PREF_LOCAL_CSS, "a { color: red }");
  const uint64_t runs = SweepAllocationFailures([&] {
    // Made afresh in each run, so a failure in one leaves no half-filled slots for the next.
    BuiltinStyleSheets sheets;
    const Status status = RecoveryFrame::Run([&] {
      sheets.Init(folders_, nullptr);
      sheets.LoadAll();
    });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    for (int32_t pair = 0; pair < sheets.PairCount(); ++pair) {
      StyleSheet* sheet = sheets.GetSheet(pair);
      // A slot with a sheet must have the two sides joined: the sheet's owner is the element in
      // the slot. An empty slot is accepted as well.
      if (sheet) {
        EXPECT_EQ(sheet->Owner(), sheets.Slot(pair).element);
      }
    }
  });
  EXPECT_GT(runs, 10u);
}

std::string Shipped(const char* name) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  // A file that cannot be opened gives an empty string, which the test checks before it compares
  // counts; 0 rules would otherwise equal 0 blocks.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(BuiltinSheetsTest, TheShippedSheetsParseWhole) {
  const std::string browser = Shipped("browser.css"), wml = Shipped("wml.css");
  ASSERT_FALSE(browser.empty());
  ASSERT_FALSE(wml.empty());
  PutPrefFile(FILE_PREF_BROWSER_CSS, browser);
  PutPrefFile(FILE_PREF_WML_CSS, wml);
  BuiltinStyleSheets sheets;
  ASSERT_EQ(RecoveryFrame::Run([&] {
              sheets.Init(folders_, nullptr);
              sheets.LoadAll();
            }),
            STATUS_OK);
  // One rule a line that opens a block: none was dropped as broken.
  auto blocks = [](const std::string& text) {
    int32_t n = 0;
    // Every opening brace counts, nested ones too. RuleCount takes an @media block as one rule, so
    // the totals match only for sheets without nested blocks.
    for (char c : text) n += c == '{';
    return n;
  };
  EXPECT_EQ(Rules(sheets.GetSheet(0)), blocks(browser));
  EXPECT_EQ(Rules(sheets.GetSheet(1)), blocks(wml));
}

}  // namespace
