#include "core/style/values/css_value_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/document_text.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/tests/values/style_decl_dump.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/service/url_module.h"

namespace {

struct ValueCase {
  std::string name;
  bool quirks = false;
  std::u16string input;
  std::string expected;
};

// "=== name", an optional "quirks" line, the declarations (one line), "---",
// then the declarations made, one a line, and "invalid NAME" for each value
// refused.
std::vector<ValueCase> ReadValueCases(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::vector<ValueCase> cases;
  std::string line;
  int part = 0;  // 1 header and input, 2 expected
  while (std::getline(file, line)) {
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({});
      cases.back().name = line.substr(4);
      part = 1;
    } else if (part == 1 && line == "quirks") {
      cases.back().quirks = true;
    } else if (part == 1 && line == "---") {
      part = 2;
    } else if (part == 1) {
      cases.back().input += StyleTextFromUtf8(line);
    } else if (part == 2 && !line.empty() && line[0] != '#') {
      cases.back().expected += line + "\n";
    }
  }
  return cases;
}

// Font numbers as the registry gives them: two known faces, and 3 for every
// other name.
class TwoFaces : public FontFaceLookup {
 public:
  int32_t GetFontNumber(std::u16string_view face) override {
    return face == u"Arial" ? 1 : face == u"Times New Roman" ? 2 : -1;
  }
  bool IsUsable(int32_t) override { return true; }
  int32_t GetFontNumberByName(std::u16string_view face) override {
    const int32_t number = GetFontNumber(face);
    return number >= 0 ? number : 3;
  }
};

class CssValueParserTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&base_, "http://example.com/css/"),
              STATUS_OK);
    SetFontFaceLookup(&faces_);
  }
  void TearDown() override {
    SetFontFaceLookup(nullptr);
    base_ = UrlHandle();
    CoreFixture::TearDown();
  }

  std::string Run(const ValueCase& c) {
    MessageConsole* console = GetCoreConsole();
    const uint32_t before = console->Newest();
    MarkupDocState state;
    state.SetStandardsMode(!c.quirks);
    Status status = STATUS_OK;
    StyleDeclList* list = CssParseStyleAttributeList(c.input, base_, &state, &status);
    std::string out = DumpStyleDecls(list);
    if (list) list->Release();
    for (uint32_t s = before + 1; s <= console->Newest(); ++s) {
      const ConsoleEntry* entry = console->GetEntry(s);
      if (!entry) continue;
      std::string message;
      for (int i = 0; i < entry->message.Length() && entry->message.CStr()[i] != '\n'; ++i) {
        message += static_cast<char>(entry->message.CStr()[i]);
      }
      const std::string invalid = "Invalid value for property: ";
      if (message.rfind(invalid, 0) == 0)
        out += "invalid " + message.substr(invalid.size()) + "\n";
      else
        out += "! " + message + "\n";
    }
    if (!status.IsOk()) out += "status " + std::to_string(status.Value()) + "\n";
    return out;
  }

  ConsoleModule console_;
  UrlModule urls_;
  UrlHandle base_;
  TwoFaces faces_;
};

TEST_F(CssValueParserTest, DataFileCasesMakeTheirDeclarations) {
  const std::vector<ValueCase> cases = ReadValueCases(std::string(NIMBO_TEST_DATA) + "/values.txt");
  ASSERT_GT(cases.size(), 100u);
  for (const ValueCase& c : cases) EXPECT_EQ(Run(c), c.expected) << c.name;
}

}  // namespace
