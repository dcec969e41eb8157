// Every declaration written back reads back: the declaration blocks of the
// corpus sheets (and a few texts of every family) parsed as style
// attributes, in quirks and in standards mode, and each declaration's value
// text parsed again under its property (as the object model does, in quirks
// mode) gives an equal declaration, or for the kinds that are never equal
// (lists and arrays) and for numbers past two decimals one that writes the
// same text.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/text/document_text.h"
#include "core/prefs/font_setting.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/tests/values/style_decl_dump.h"
#include "core/style/values/css_serialize.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace {

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string ValueText(const StyleDecl* decl) {
  TextBuffer buffer;
  EXPECT_EQ(RecoveryFrame::Run([&] { SerializeDeclarationValue(&buffer, decl, false); }), STATUS_OK);
  return buffer.CStr();
}

// The innermost blocks of a sheet: what a style rule holds between its
// braces.
std::vector<std::u16string> DeclarationBlocks(const std::u16string& sheet) {
  std::vector<std::u16string> blocks;
  std::vector<size_t> open;
  bool nested = false;
  for (size_t i = 0; i < sheet.size(); ++i) {
    if (sheet[i] == '{') {
      open.push_back(i);
      nested = false;
    } else if (sheet[i] == '}' && !open.empty()) {
      if (!nested) blocks.push_back(sheet.substr(open.back() + 1, i - open.back() - 1));
      open.pop_back();
      nested = true;
    }
  }
  return blocks;
}

// The font registry's two sides: every face name gets a number when first
// looked up, and each number answers its name.
class Faces : public FontFaceLookup, public FontFaceDatabase {
 public:
  int32_t GetFontNumber(std::u16string_view face) override { return GetFontNumberByName(face); }
  bool IsUsable(int32_t) override { return true; }
  int32_t GetFontNumberByName(std::u16string_view face) override {
    std::u16string name(face);
    for (char16_t& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
    auto found = numbers_.find(name);
    if (found != numbers_.end()) return found->second;
    const int32_t number = static_cast<int32_t>(names_.size()) + 1;
    names_.push_back(std::u16string(face));
    numbers_[name] = number;
    return number;
  }
  const uni_char* GetFaceName(int32_t face) const noexcept override {
    return face >= 1 && face <= static_cast<int32_t>(names_.size()) ? names_[face - 1].c_str() : nullptr;
  }
  int32_t GetFaceNumber(const uni_char*) const noexcept override { return 0; }

 private:
  std::map<std::u16string, int32_t> numbers_;
  std::vector<std::u16string> names_;
};

// A plain 0 of a box shorthand stays a plain number where the
// longhand reads it as 0px: the same length.
bool SameZero(const StyleDecl* a, const StyleDecl* b) {
  return a->GetKind() == STYLE_DECL_NUMBER && b->GetKind() == STYLE_DECL_NUMBER && a->GetNumber(0) == 0 &&
         b->GetNumber(0) == 0 && a->GetUnit(0) == static_cast<int32_t>(CSS_VALUE_NUMBER) &&
         b->GetUnit(0) == static_cast<int32_t>(CSS_VALUE_PX);
}

class DeclarationRoundTrip : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    SetFontFaceLookup(&faces_);
    FontSetting::SetFaceDatabase(&faces_);
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&base_, "http://example.com/css/"), STATUS_OK);
  }

  void TearDown() override {
    SetFontFaceLookup(nullptr);
    FontSetting::SetFaceDatabase(nullptr);
    CoreFixture::TearDown();
  }

  // The declarations of the block; the failures, one a line.
  std::string Check(const std::u16string& block, bool standards, int32_t* checked) {
    std::string failures;
    MarkupDocState state;
    state.SetStandardsMode(standards);
    Status status = STATUS_OK;
    StyleDeclList* list = CssParseStyleAttributeList(block, base_, &state, &status);
    if (!list) return failures;
    for (const StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
      // A side colour the border shorthand did not give has no text of its
      // own.
      if (decl->GetKind() == STYLE_DECL_LONG && decl->GetValue() == 0x5000000) continue;
      ++*checked;
      const std::u16string text = ValueText(decl);
      MarkupDocState quirks;
      StyleDeclList* again = CssParsePropertyValueList(decl->PropertyId(), text, base_, &quirks, &status);
      const StyleDecl* same = nullptr;
      for (const StyleDecl* d = again ? again->FirstDecl() : nullptr; d; d = d->NextDecl()) {
        if (d->PropertyId() == decl->PropertyId()) same = d;
      }
      if ((!same || !(same->Equals(decl) || ValueText(same) == text || SameZero(decl, same))) &&
          ++failure_count_ <= 40) {
        failures += DumpStyleDecl(decl) + " -> \"" + Narrow(text) + "\" -> " +
                    (same ? DumpStyleDecl(same) + " \"" + Narrow(ValueText(same)) + "\"" : std::string("nothing")) +
                    (standards ? " (standards)" : " (quirks)") + "\n";
      }
      if (again) again->Release();
    }
    list->Release();
    return failures;
  }

  Faces faces_;
  ConsoleModule console_;
  UrlModule urls_;
  UrlHandle base_;
  int32_t failure_count_ = 0;
};

TEST_F(DeclarationRoundTrip, ValuesOfEveryFamily) {
  const char16_t* const blocks[] = {
      u"color: red !important; margin: 0 auto; font: 12px serif; background-position: center top",
      u"width: 10; height: 0; padding: 1px 2px 3px 4px; border: 1px solid #00ff00; outline: invert thin dotted",
      u"font: italic small-caps bold 12px/1.5 'Times New Roman', sans-serif; font-weight: 300; font-size: larger",
      u"text-decoration: underline blink; text-shadow: 1px 1px red, 2px 2px 3px; letter-spacing: -0.5em",
      u"vertical-align: 12%; word-spacing: normal; text-indent: 3.333em; line-height: 1.25",
      u"color: ButtonFace; background: url(a.png) no-repeat fixed 10% 20px #abc; list-style: square inside",
      u"content: 'a\\\"b' attr(title) counter(c, upper-roman) counters(d, '.') open-quote url(x.png)",
      u"quotes: '\\201C' '\\201D'; counter-reset: a 2 b; counter-increment: c -1; cursor: url(a.cur), pointer",
      u"clip: rect(1px, auto, 3em, 0); page: left; size: 10cm 5in; cursor: hand",
      u"-wap-accesskey: 1-4, #, a; nav-up: #menu 'frame1'; nav-index: 3; -n-link: attr(href)",
      u"fill: #123; stroke: url(#g) red; stroke-dasharray: 5, 3 2; enable-background: new 0 0 100 50",
      u"opacity: 0.5; z-index: 3.7; widows: 2; border-spacing: 1px 2px; overflow: hidden; display: run-in",
      u"font-family: serif, \"a b\", c; -n-background-size: 50% auto; border-color: transparent red",
      // Names of several words are written as words: a quoted name reads as no family.
      u"font-family: Times  New Roman, serif; font: 12px Bitstream Vera Sans, a\\2c b",
  };
  int32_t checked = 0;
  std::string failures;
  for (const char16_t* block : blocks) {
    for (bool standards : {false, true}) failures += Check(block, standards, &checked);
  }
  EXPECT_EQ(failures, "");
  EXPECT_GT(checked, 150);
}

TEST_F(DeclarationRoundTrip, EveryDeclarationOfTheCorpus) {
  std::istringstream corpus(ReadStyleTestFile(std::string(NIMBO_TEST_DATA) + "/corpus.txt"));
  std::string path;
  int32_t checked = 0;
  int32_t blocks = 0;
  std::string failures;
  while (std::getline(corpus, path)) {
    if (path.empty() || path[0] == '#') continue;
    const std::u16string sheet = StyleTextFromUtf8(ReadStyleTestFile(path));
    for (const std::u16string& block : DeclarationBlocks(sheet)) {
      ++blocks;
      for (bool standards : {false, true}) failures += Check(block, standards, &checked);
    }
  }
  EXPECT_EQ(failures, "");
  EXPECT_GT(blocks, 5000);
  EXPECT_GT(checked, 20000);
}

}  // namespace
