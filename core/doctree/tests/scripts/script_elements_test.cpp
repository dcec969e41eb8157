#include "core/doctree/scripts/script_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/language/language_manager.h"
#include "core/base/language/language_module.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/service/url_module.h"

namespace {

std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A script element with one text child per piece.
MarkupNode* ScriptWithTexts(const std::vector<std::string>& pieces) {
  MarkupNode* script = MarkupNode::Create();
  script->SetType(HTML_ELEMENT_SCRIPT);
  for (const std::string& piece : pieces) {
    MarkupNode* text = MarkupNode::Create();
    const std::u16string wide = Wide(piece);
    EXPECT_EQ(text->InitText(wide.data(), static_cast<int32_t>(wide.size()), false, false), STATUS_OK);
    text->AppendTo(script);
  }
  return script;
}

TEST(ScriptSource, CommentOpenersAreBlankedAndClosersCut) {
  const struct {
    std::vector<std::string> pieces;
    const char* source;
  } rows[] = {
      {{"a()"}, "a()"},
      {{"  <!-- hide\nrun()"}, "           \nrun()"},
      {{"<!--\r\nrun()"}, "    \r\nrun()"},
      // Not at the start: kept.
      {{"x <!-- y\n"}, "x <!-- y\n"},
      {{"run()\n-->"}, "run()\n"},
      {{"run()\n  -->  \n"}, "run()\n"},
      // A "//" comment line is kept.
      {{"run()\n// -->"}, "run()\n// -->"},
      // The "//" must come before the closer.
      {{"run()\n--> //"}, "run()\n--> //"},
      // The last piece must be longer than 4 characters.
      {{"run()\n", "-->"}, "run()\n-->"},
      {{"run()\n", " -->"}, "run()\n -->"},
      {{"run()\n", "x -->"}, "run()\n"},
      {{"<!-- a\n", "b()\n", "c() -->"}, "      \nb()\n"},
      // Both in one piece.
      {{"<!--\nf()\n-->"}, "    \nf()\n"},
  };
  for (const auto& row : rows) {
    MarkupNode* script = ScriptWithTexts(row.pieces);
    TextBuffer buffer;
    ASSERT_EQ(GetScriptSource(script, false, &buffer), STATUS_OK);
    EXPECT_EQ(std::u16string(buffer.CStr()), Wide(row.source)) << row.pieces[0];
    MarkupNode::DeleteSubtree(script);
  }
}

TEST(ScriptSource, AnExternalScriptRunsItsLoadedPiecesAndAnEmptyOneNothing) {
  MarkupNode* script = ScriptWithTexts({"inline()"});
  TextBuffer buffer;
  // Nothing loaded yet: no piece.
  EXPECT_EQ(GetScriptSource(script, true, &buffer), STATUS_ERROR);
  ASSERT_EQ(script->AllocateSlots(1), STATUS_OK);
  ASSERT_EQ(script->CreateSourcePieceList(0, nullptr), STATUS_OK);
  ASSERT_EQ(script->AppendSourcePiece(u"<!-- x\nloaded()\n", 16), STATUS_OK);
  ASSERT_EQ(script->AppendSourcePiece(u"more() -->", 10), STATUS_OK);
  ASSERT_EQ(GetScriptSource(script, true, &buffer), STATUS_OK);
  EXPECT_EQ(std::u16string(buffer.CStr()), u"      \nloaded()\n");
  MarkupNode::DeleteSubtree(script);

  MarkupNode* empty = ScriptWithTexts({});
  EXPECT_EQ(GetScriptSource(empty, false, &buffer), STATUS_ERROR);
  MarkupNode::DeleteSubtree(empty);
}

class ScriptConsoleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  ConsoleModule console_;
  UrlModule urls_;
  LanguageModule language_;
};

TEST_F(ScriptConsoleTest, AScriptThatCouldNotLoadIsNamedWithoutItsCredentials) {
  const std::string file = "[Translation]\n3717852410=\"A script could not be loaded.\"\n";
  ASSERT_EQ(CoreLanguageManager()->LoadFromBytes(file.data(), file.size()), STATUS_OK);
  UrlHandle url;
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&url, "http://user:secret@example.com/a.js"), STATUS_OK);
  MessageConsole* console = GetCoreConsole();
  ASSERT_NE(console, nullptr);
  const uint32_t before = console->Newest();
  PostUrlConsoleMessage(url, STRING_SCRIPT_NOT_LOADED, CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_ERROR);
  ASSERT_EQ(console->Newest(), before + 1);
  const ConsoleEntry* entry = console->GetEntry(before + 1);
  EXPECT_EQ(entry->source, CONSOLE_SOURCE_SCRIPT);
  EXPECT_EQ(entry->severity, CONSOLE_SEVERITY_ERROR);
  EXPECT_EQ(std::u16string(entry->url.CStr()), u"http://example.com/a.js");
  EXPECT_EQ(std::u16string(entry->message.CStr()), u"A script could not be loaded.");
}

}  // namespace
