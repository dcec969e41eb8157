// The rules that match each element of a page loaded with its style
// elements, a linked sheet and what that sheet imports, as the cascade
// walks the document's sheets for the screen: a dump of every element in
// document order, compared with a committed one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/page_doubles.h"
#include "core/pages/testing/styled_pages_fixture.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/sheets/css_rule.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

std::string ReadData(const std::string& name) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/collect_matches/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes one element's line: the page's rules in the order the cascade
// walks them, sheet by sheet (each with its sheet and its specificity as
// ids,others,types), then the style attribute, which outweighs them all.
class DumpListener : public StyleInspectionListener {
 public:
  explicit DumpListener(MarkupDocState* state) : state_(state) {}

  Status RuleMatched(MarkupNode*, StyleRuleBinding* binding, uint16_t specificity) override {
    TextBuffer selector;
    CssRule* rule = binding->Rule();
    if (!rule || rule->GetSelectorText(binding->Sheet(), &selector) != STATUS_OK)
      return STATUS_NO_MEMORY;
    const int32_t s = specificity;
    rules_.push_back("[" + SheetName(binding->Sheet()) + "] " + Narrow(selector.CStr()) + " (" +
                     std::to_string(s / StyleSelector::ID_WEIGHT) + "," +
                     std::to_string(s % StyleSelector::ID_WEIGHT / StyleSelector::OTHER_WEIGHT) +
                     "," + std::to_string(s % StyleSelector::OTHER_WEIGHT) + ")");
    return STATUS_OK;
  }
  // The browser's own sheets are not the page's; they stay out of the dump.
  Status RuleMatchedInSheet(MarkupNode*, StyleRuleBinding*, uint16_t) override { return STATUS_OK; }
  Status StyleAttributeDeclarations(MarkupNode*, StyleAttrValue* value) override {
    TextBuffer text;
    value->Declarations()->Serialize(&text);
    style_ = "style=\"" + Narrow(text.CStr()) + "\"";
    return STATUS_OK;
  }
  Status BuiltInDeclarations(MarkupNode*, StyleDeclList*) override { return STATUS_OK; }

  std::string Line() const {
    std::string line;
    for (const std::string& rule : rules_) line += " " + rule + ";";
    if (!style_.empty()) line += " " + style_;
    return line;
  }

 private:
  // A style element by its id, a linked or imported sheet by its path
  // under the site.
  std::string SheetName(StyleSheet* sheet) const {
    MarkupNode* owner = sheet ? sheet->Owner() : nullptr;
    if (!owner) return "?";
    if (owner->IsStyleElement()) return "style#" + Narrow(owner->GetIdValue());
    UniString href;
    if (sheet->GetHref(state_, &href) != STATUS_OK) return "?";
    std::string name = Narrow(href.CStr());
    const std::string site = "file:///site/";
    if (name.rfind(site, 0) == 0) name.erase(0, site.size());
    return name;
  }

  MarkupDocState* state_;
  std::vector<std::string> rules_;
  std::string style_;
};

class PageCollectMatchesDumpTest : public FilePagesFixture {
 protected:
  // The data file put in the device's folder, named by its file: URL.
  UrlHandle Put(const std::string& name) {
    std::u16string path = u"\\site\\";
    for (char c : name) path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    prefs_.Folder().PutFile(path, ReadData(name));
    return Url(("file:///site/" + name).c_str());
  }
  // Six passes take in two levels of imports.
  Status OpenAndLayOut(UrlHandle url) { return FilePagesFixture::OpenAndLayOut(url, 6); }
  // A line per element the page's text made, in document order.
  std::string Dump() {
    MarkupDocState* state = page_->GetMarkupDocument()->State();
    std::string dump;
    for (TreeNode* at = page_->GetMarkupDocument()->Root(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      // The sheets' own nodes (their text, import links) are the system's.
      if (!element->IsElement() || element->Origin() == 5) continue;
      DumpListener listener(state);
      StyleWinnerRecord record;
      uint32_t dependencies = 0;
      CollectMatchedDeclarations(hosts_->Sheets(), state, element, &record, CSS_MEDIA_SCREEN, 0,
                                 &dependencies, &listener);
      EXPECT_FALSE(state->OutOfMemory());
      std::string name = Narrow(element->GetTagName());
      if (const uni_char* id = element->GetIdValue()) name += "#" + Narrow(id);
      dump += name + ":" + listener.Line() + "\n";
    }
    return dump;
  }
};

// The print-only style element and the import for print are absent; what
// an @import brings comes before the importing sheet's own rules, deeper
// imports first; the style attribute comes last.
TEST_F(PageCollectMatchesDumpTest, EachElementsMatchedRulesEqualTheCommittedDump) {
  for (const char* css :
       {"linked.css", "nested/imported.css", "nested/deeper.css", "nested/print_only.css"})
    Put(css);
  ASSERT_EQ(OpenAndLayOut(Put("page.html")), STATUS_OK);
  const std::string dump = Dump();
  const std::string expected = ReadData("expected_dump.txt");
  ASSERT_FALSE(expected.empty());
  if (dump != expected) {
    // A line-by-line difference, then the whole dump to copy from.
    std::istringstream got(dump), want(expected);
    std::string diff, a, b;
    for (int line = 1;; ++line) {
      const bool more_got = static_cast<bool>(std::getline(got, a));
      const bool more_want = static_cast<bool>(std::getline(want, b));
      if (!more_got && !more_want) break;
      if (!more_got) a = "(none)";
      if (!more_want) b = "(none)";
      if (a != b) diff += "line " + std::to_string(line) + "\n- " + b + "\n+ " + a + "\n";
    }
    ADD_FAILURE() << "the dump differs from expected_dump.txt:\n"
                  << diff << "\nwhole dump:\n"
                  << dump;
  }
}

}  // namespace
