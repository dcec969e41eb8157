#include "core/style/values/css_value_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/document_text.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/tests/values/sample_values.h"
#include "core/style/tests/values/style_decl_dump.h"
#include "core/style/values/css_serialize.h"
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

// Ids from outside the table, as a script may pass them: below 0 the value
// is invalid (and the message names no property), 0 and 208 on accept it
// with nothing made.
TEST_F(CssValueParserTest, PropertyIdsOutsideTheTable) {
  MessageConsole* console = GetCoreConsole();
  MarkupDocState state;
  for (int32_t property : {-1, 0, 208, 300}) {
    const uint32_t before = console->Newest();
    Status status = STATUS_OK;
    StyleDeclList* list = CssParsePropertyValueList(property, u"1px", base_, &state, &status);
    EXPECT_EQ(status, STATUS_OK) << property;
    EXPECT_EQ(DumpStyleDecls(list), "") << property;
    if (list) list->Release();
    EXPECT_EQ(console->Newest() - before, property < 0 ? 1u : 0u) << property;
  }
}

int32_t Count(const StyleDeclList* list) {
  int32_t count = 0;
  for (const StyleDecl* d = list ? list->FirstDecl() : nullptr; d; d = d->NextDecl()) ++count;
  return count;
}

// Each allocation failing in turn, for one declaration of every property as
// a style attribute and as a property value: out of memory leaves no list
// and no counted memory, and every other run gives the whole result.
TEST_F(CssValueParserTest, FailedAllocationsLeaveNothingBehind) {
  MarkupDocState state;
  state.SetStandardsMode(true);
  ASSERT_NE(g_core.MemoryBudget(), nullptr);
  uint64_t failures = 0;
  for (int32_t property = 1; property < CSS_PROPERTY_COUNT; ++property) {
    const std::u16string attribute = CssSampleDeclaration(property);
    const std::u16string value = CssSampleValue(property);
    Status whole = STATUS_OK;
    StyleDeclList* expected = CssParseStyleAttributeList(attribute, base_, &state, &whole);
    const std::string made = DumpStyleDecls(expected);
    const int32_t made_count = Count(expected);
    if (expected) expected->Release();
    failures += SweepAllocationFailures([&] {
      const int32_t before = g_core.MemoryBudget()->Used();
      Status status = STATUS_OK;
      StyleDeclList* list = CssParseStyleAttributeList(attribute, base_, &state, &status);
      // Nothing that allocates runs here but the parse: the test's own
      // strings would meet the failure too.
      if (status == STATUS_NO_MEMORY)
        EXPECT_EQ(list, nullptr) << made;
      else
        EXPECT_EQ(Count(list), made_count) << made;
      if (list) list->Release();
      list = CssParsePropertyValueList(property, value, base_, &state, &status);
      if (list) list->Release();
      EXPECT_EQ(g_core.MemoryBudget()->Used(), before) << made;
    });
  }
  EXPECT_GT(failures, 400u);
}

std::u16string ValueText(const StyleDecl* decl) {
  TextBuffer buffer;
  EXPECT_EQ(RecoveryFrame::Run([&] { SerializeDeclarationValue(&buffer, decl, false); }),
            STATUS_OK);
  return std::u16string(buffer.CStr(), buffer.Length());
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::u16string Repeat(const std::u16string& part, int32_t times, const std::u16string& between) {
  std::u16string out;
  for (int32_t i = 0; i < times; ++i) out += (i ? between : u"") + part;
  return out;
}

// Long lists keep what their bounds allow and no more: the value parser sees
// the first 64 terms, family, item and text lists stop at 30 (29 cursor
// addresses and the keyword), and the texts copied for the items are freed
// whether the declaration is made or memory runs out.
TEST_F(CssValueParserTest, LongListsStopAtTheirBounds) {
  struct Row {
    const char* property;
    std::u16string value;
    int32_t count;  // entries or items kept
  } rows[] = {
      // 40 names and 39 commas: 64 terms hold 32 names, of which 30 stay.
      {"font-family", Repeat(u"face", 40, u", "), 30},
      // A quoted name past the 30th is dropped as a word name would be.
      {"font-family", Repeat(u"serif", 30, u", ") + u", 'x'", 30},
      {"content", Repeat(u"'text'", 40, u" "), 30},
      {"content", Repeat(u"attr(title)", 31, u" "), 30},
      {"quotes", Repeat(u"'a' 'b'", 20, u" "), 30},
      {"counter-reset", Repeat(u"name 2", 20, u" "), 30},
      {"counter-increment", Repeat(u"name", 64, u" ") + u" 1", 30},
      {"text-shadow", Repeat(u"1px 1px red", 10, u", "), 30},
      // A keyword past the 64th term is not seen, so the last term is no keyword.
      {"cursor", Repeat(u"url(a.cur)", 70, u" ") + u" pointer", -1},
      {"cursor", Repeat(u"url(a.cur)", 35, u" ") + u" pointer", 30},
      {"-wap-accesskey", Repeat(u"#", 40, u" "), 30},
      {"stroke-dasharray", Repeat(u"1", 80, u" "), 64},
  };
  MarkupDocState state;
  state.SetStandardsMode(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.property) + ": " + Narrow(row.value));
    const int32_t property = CssLookupPropertyName(StyleTextFromUtf8(row.property));
    ASSERT_GT(property, 0);
    const std::u16string attribute = StyleTextFromUtf8(row.property) + u": " + row.value;
    const int32_t start = g_core.MemoryBudget()->Used();
    Status status = STATUS_OK;
    StyleDeclList* list = CssParseStyleAttributeList(attribute, base_, &state, &status);
    EXPECT_EQ(status, STATUS_OK);
    const StyleDecl* decl = list ? list->FirstDecl() : nullptr;
    if (row.count < 0) {
      EXPECT_EQ(decl, nullptr) << DumpStyleDecls(list);
    } else {
      ASSERT_NE(decl, nullptr);
      EXPECT_EQ(decl->PropertyId(), property);
      EXPECT_EQ(decl->GetCount(), row.count) << DumpStyleDecl(decl);
      EXPECT_EQ(decl->NextDecl(), nullptr);
    }
    if (list) list->Release();
    EXPECT_EQ(g_core.MemoryBudget()->Used(), start);
    SweepAllocationFailures([&] {
      Status failed = STATUS_OK;
      StyleDeclList* again = CssParseStyleAttributeList(attribute, base_, &state, &failed);
      if (again) again->Release();
      EXPECT_EQ(g_core.MemoryBudget()->Used(), start);
    });
  }
}

// The declaration blocks of the real sheets the style tests read, as style
// attributes: each declaration writes back as text that parses under its
// property to an equal declaration, or, where a kind is never equal (lists
// and arrays) or a number lost digits to the two decimals, to one that
// writes the same text.
TEST_F(CssValueParserTest, CorpusDeclarationsWriteBackToEqualDeclarations) {
  std::ifstream list_file(std::string(NIMBO_TEST_DATA) + "/corpus.txt");
  std::string path;
  std::string corpus;
  while (std::getline(list_file, path)) {
    if (path.empty() || path[0] == '#') continue;
    corpus += ReadStyleTestFile(path) + "\n";
  }
  ASSERT_GT(corpus.size(), 100000u) << "the corpus is missing: run tools/setup";
  const std::u16string text = StyleTextFromUtf8(corpus);
  MarkupDocState state;
  state.SetStandardsMode(true);
  int32_t checked = 0;
  size_t open = std::u16string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'{') {
      open = i;
      continue;
    }
    if (text[i] != u'}' || open == std::u16string::npos) continue;
    const std::u16string block = text.substr(open + 1, i - open - 1);
    open = std::u16string::npos;
    Status status = STATUS_OK;
    StyleDeclList* list = CssParseStyleAttributeList(block, base_, &state, &status);
    if (!list) continue;
    for (const StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
      // A border colour not given has no text, and font numbers are named by
      // the font registry, which this test has not.
      if (decl->GetKind() == STYLE_DECL_LONG && decl->GetValue() == CSS_COLOR_NOT_GIVEN) continue;
      if (decl->GetKind() == STYLE_DECL_SHORT_LIST) continue;
      const std::u16string value = ValueText(decl);
      Status again_status = STATUS_OK;
      StyleDeclList* again =
          CssParsePropertyValueList(decl->PropertyId(), value, base_, &state, &again_status);
      const StyleDecl* same = nullptr;
      for (const StyleDecl* d = again ? again->FirstDecl() : nullptr; d; d = d->NextDecl()) {
        if (d->PropertyId() == decl->PropertyId()) same = d;
      }
      // The box shorthands keep a plain 0, which a longhand reads as 0px.
      const bool zero = same && decl->GetKind() == STYLE_DECL_NUMBER &&
                        same->GetKind() == STYLE_DECL_NUMBER && decl->GetNumber(0) == 0 &&
                        same->GetNumber(0) == 0 &&
                        decl->GetUnit(0) == static_cast<int32_t>(CSS_VALUE_NUMBER);
      EXPECT_TRUE(same && (zero || same->Equals(decl) || ValueText(same) == value))
          << DumpStyleDecl(decl) << " wrote " << Narrow(value) << " which read "
          << (same ? DumpStyleDecl(same) : "nothing");
      if (again) again->Release();
      ++checked;
    }
    list->Release();
  }
  EXPECT_GT(checked, 10000);
}

}  // namespace
