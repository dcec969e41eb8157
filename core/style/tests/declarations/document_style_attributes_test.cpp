// A page built by the document tree's builder, with an environment whose
// ParseStyleAttribute is CssMakeStyleAttrValue: every style attribute that
// gives declarations is kept as a StyleAttrValue with them, one that gives
// none as text, and the counted memory is back where it was once the
// document is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/layout/css_counters.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/parser/css_value_term.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_names.h"

// The tree's counters read the parser's function codes.
static_assert(COUNTER_FUNCTION_COUNTER == static_cast<int32_t>(CSS_VALUE_COUNTER));
static_assert(COUNTER_FUNCTION_COUNTERS == static_cast<int32_t>(CSS_VALUE_COUNTERS));

namespace {

// Style attributes parsed for real, in the document's mode; nothing else.
class StyleEnvironment : public MarkupEnvironment {
 public:
  // Only borrows the document's state, which therefore has to exist before the environment and
  // stay alive while attributes are parsed.
  explicit StyleEnvironment(MarkupDocState* state) : state_(state) {}
  Status ParseStyleAttribute(std::u16string_view text, const UrlHandle& base, Own<AttrValueObject>* out) override {
    return CssMakeStyleAttrValue(text, base, state_, out);
  }
  // From here on the answers are fixed. Most report success without doing anything or say the
  // feature is not supported, which is enough for a page whose only attributes are style ones.
  Status ParseMediaAttribute(std::u16string_view, Own<AttrValueObject>*) override { return STATUS_OK; }
  Status ParseSvgAttribute(MarkupNode*, int32_t, int32_t, std::u16string_view, uintptr_t*, uint32_t*) override {
    return STATUS_NOT_SUPPORTED;
  }
  void NoteHandlerType(int32_t) override {}
  Status CompileEventHandler(MarkupNode*, int32_t, std::u16string_view) override { return STATUS_OK; }
  Status EnsureWmlContext() override { return STATUS_NOT_SUPPORTED; }
  Status ConstructScriptEnvironment() override { return STATUS_NOT_SUPPORTED; }
  bool HasScriptEnvironment() override { return false; }
  Status RegisterXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status RebindXmlEventsListener(MarkupNode*, XmlEventsListener*) override { return STATUS_OK; }
  Status AssociateFormControl(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  Status CreateCanvasObject(MarkupNode*, Own<AttrValueObject>*) override { return STATUS_OK; }
  // Unlike the other stubs, this one hands back an object, a plain one without content, and
  // reports a failed allocation as a lack of memory.
  Status CreateFormValue(MarkupNode*, Own<AttrValueObject>* out) override {
    *out = MakeOwn<AttrValueObject>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status BindObjectPlugin(MarkupNode*, std::u16string_view) override { return STATUS_OK; }
  bool AllowsLinkCharset(const UrlHandle&, const char*, const UrlHandle&, const char*) override { return false; }
  Status AnnounceSvgElement(MarkupNode*) override { return STATUS_OK; }
  void ClearPageLayoutFlag() override {}
  // Copies the text unchanged, as no variables exist here; the result is whatever status the copy
  // gives.
  Status SubstituteWmlVariables(std::u16string_view text, UniString* out) override {
    return out->Set(text.data(), static_cast<int>(text.size()));
  }
  bool IsWrapperDocument() override { return false; }

 private:
  MarkupDocState* state_;
};

class DocumentStyleAttributes : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The base setup comes first and the three modules are in their slots before InitCore runs.
    // Each step is asserted, so a failed installation ends the setup at once.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  // Each element's style: its declarations written out, "text: ..." for an
  // attribute kept as text, nothing without one.
  std::vector<std::string> Styles(const std::string& page) {
    // Results are collected as std::string copies, because the document and all its attributes are
    // gone when this method returns. The memory check of the test relies on that.
    std::vector<std::string> styles;
    doctree_testing::QuietPage host;
    MarkupDocument document(&host, nullptr, nullptr, nullptr);
    StyleEnvironment environment(document.State());
    // Has to happen before Load: style attributes are parsed while the tree is being built,
    // through the environment set at that time.
    document.State()->SetEnvironment(&environment);
    doctree_testing::Utf8PageLoader loader(64);
    EXPECT_TRUE(loader.Load(&document, page));
    // Next leads through the whole tree in document order, so the styles come out in the order of
    // the start tags. Text nodes are passed over.
    for (const TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
      const MarkupNode* element = static_cast<const MarkupNode*>(walk);
      if (!element->IsElement()) continue;
      // The same attribute is asked for twice, once as an object and once as a string, with 0, a
      // null pointer, as the answer when it is not kept in that form. The object is looked at
      // first, so a text is reported only for an attribute without declarations.
      const auto* value = reinterpret_cast<const AttrValueObject*>(
          element->GetAttribute(HTML_ATTRIBUTE_STYLE, ATTR_VALUE_OBJECT, 0, XML_NS_INDEX_HTML, false));
      const auto* text = reinterpret_cast<const uni_char*>(
          element->GetAttribute(HTML_ATTRIBUTE_STYLE, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
      if (value) {
        EXPECT_TRUE(value->IsType(ATTR_VALUE_TYPE_STYLE));
        TextBuffer buffer;
        static_cast<const StyleAttrValue*>(value)->Declarations()->Serialize(&buffer);
        // Narrows each UTF-16 unit to one char, which keeps the text intact because the page in
        // the test is plain ASCII.
        styles.push_back(std::string(buffer.CStr(), buffer.CStr() + buffer.Length()));
      } else if (text) {
        // An empty attribute is a text of length 0, not a null pointer, and gives "text: "; an
        // element without the attribute adds no entry at all.
        styles.push_back("text: " + std::string(text, text + std::char_traits<char16_t>::length(text)));
      }
    }
    return styles;
  }

  // Members, not locals of SetUp, because g_core refers to them for the whole test; googletest
  // destroys the fixture only after TearDown has run.
  ConsoleModule console_;
  UrlModule urls_;
  MarkupModule markup_;
};

TEST_F(DocumentStyleAttributes, KeepsDeclarationsAndGivesTheirMemoryBack) {
  // Taken after the setup, so that what the modules and the core hold does not count as left over
  // by the page.
  const int32_t before = DocMemoryBudget::Current()->Used();
  const std::vector<std::string> styles =
      Styles("<html><body style=\"margin: 0 1px; color: #ABC !important\">"
             "<p style='width: 10; font-weight: bold'>a</p><div style=\"colour: red\">b</div>"
             "<span style=\"content: 'x' attr(title); background: url(http://example.com/i.png) no-repeat\">c</span>"
             "<i style=\"\">d</i></body></html>");
  // Shorthands come back as their longhands: margin: 0 1px gives four sides, and background also
  // lists the parts the page did not name. The page has no doctype, so the plain 10 is read as
  // 10px. The written text carries no !important, although the page has one on color. An unknown
  // property such as colour yields no declaration, so that attribute stays text.
  const std::vector<std::string> expected = {
      "margin-top: 0; margin-right: 1px; margin-bottom: 0; margin-left: 1px; color: #aabbcc",
      "width: 10px; font-weight: 700",
      "text: colour: red",
      "content: \"x\" attr(title); background-attachment: scroll; background-repeat: no-repeat; "
      "background-position: 0% 0%; background-color: transparent; background-image: url(\"http://example.com/i.png\")",
      "text: ",
  };
  EXPECT_EQ(styles, expected);
  // By now the document inside Styles is destroyed, so equal numbers mean that the declarations
  // kept by its attributes gave back all they had counted.
  EXPECT_EQ(DocMemoryBudget::Current()->Used(), before);
}

}  // namespace
