// The pre-focus mark form controls carry: which controls have one, and
// what it reads when set.
#include <gtest/gtest.h>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/element_disabled_rule.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Feeds small markup snippets to a parser helper, finds the resulting element by type and checks
// three answers it gives: its edited flag, whether it is the default button, and whether it is
// disabled. The last two depend on outside parties, so a page double and a rule double return
// pointers that the tests set directly. That lets a test change the answer for one element between
// two calls. Each test ends with a check that everything was returned, made before the base
// fixture is torn down.
class FormControlMarksTest : public doctree_test::DoctreeFixture {
 protected:
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(FormControlMarksTest, TextLikeInputsTextareasAndSelectsCarryTheEditedFlag) {
  struct Row {
    const char* markup;
    int32_t type;
    // True rows read 0 before the flag is set and 1 after; false rows read -1 both times.
    bool carries;
  } rows[] = {
      {"<input>", HTML_ELEMENT_INPUT, true},
      {"<input type=password>", HTML_ELEMENT_INPUT, true},
      {"<input type=file>", HTML_ELEMENT_INPUT, true},
      {"<input type=hidden>", HTML_ELEMENT_INPUT, true},
      {"<input type=checkbox>", HTML_ELEMENT_INPUT, false},
      {"<input type=radio>", HTML_ELEMENT_INPUT, false},
      {"<input type=submit>", HTML_ELEMENT_INPUT, false},
      {"<input type=reset>", HTML_ELEMENT_INPUT, false},
      {"<input type=button>", HTML_ELEMENT_INPUT, false},
      {"<textarea></textarea>", HTML_ELEMENT_TEXTAREA, true},
      {"<select></select>", HTML_ELEMENT_SELECT, true},
      {"<button></button>", HTML_ELEMENT_BUTTON, false},
      {"<div></div>", HTML_ELEMENT_DIV, false},
  };
  for (const Row& row : rows) {
    // A new feeder for each row means the search by type can only meet this row's markup.
    TreeFeeder feeder;
    feeder.Feed(Wide(row.markup), false);
    MarkupNode* element = feeder.Root()->FindFirstOfType(row.type, XML_NS_TYPE_HTML);
    ASSERT_NE(element, nullptr) << row.markup;
    EXPECT_EQ(element->GetEditedFlag(), row.carries ? 0 : -1) << row.markup;
    // The store must succeed on every row, including those without the flag. The -1 expected next
    // then comes from the kind of element, not from a refused store.
    ASSERT_GE(element->SetAttribute(ATTR_PRIVATE_EDITED, ATTR_BOOL, 1, false, ATTR_GROUP_MARKUP,
                                    true, false, false, false, false),
              0);
    EXPECT_EQ(element->GetEditedFlag(), row.carries ? 1 : -1) << row.markup;
  }
}

// A page that names a default button and a focused control.
class ButtonPage final : public doctree_testing::QuietPage {
 public:
  MarkupNode* DefaultButton() override { return named; }
  MarkupNode* FocusedFormControl() override { return focused; }
  // Both pointers start out null, so a new page names no button and has no focus.
  MarkupNode* named = nullptr;
  MarkupNode* focused = nullptr;
};

// The page's named default button is the only one; without one, the
// focused control is when it is a button of any kind.
TEST_F(FormControlMarksTest, TheDefaultButtonIsTheNamedOneOrTheFocusedButton) {
  struct Row {
    const char* markup;
    int32_t type;
    // The answer expected while the element has the focus and the page names no button. An image
    // input is expected to answer false here, unlike submit, reset and button inputs.
    bool focused_is_default;
  } rows[] = {
      {"<input type=submit>", HTML_ELEMENT_INPUT, true},
      {"<input type=reset>", HTML_ELEMENT_INPUT, true},
      {"<input type=button>", HTML_ELEMENT_INPUT, true},
      {"<input type=add>", HTML_ELEMENT_INPUT, true},
      {"<input type=move-down>", HTML_ELEMENT_INPUT, true},
      {"<button></button>", HTML_ELEMENT_BUTTON, true},
      {"<input>", HTML_ELEMENT_INPUT, false},
      {"<input type=checkbox>", HTML_ELEMENT_INPUT, false},
      {"<input type=image>", HTML_ELEMENT_INPUT, false},
  };
  ButtonPage page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markup);
    TreeFeeder feeder;
    feeder.Feed(Wide(row.markup), false);
    MarkupNode* element = feeder.Root()->FindFirstOfType(row.type, XML_NS_TYPE_HTML);
    ASSERT_NE(element, nullptr);
    // The page outlives the row, so both pointers still refer to the previous row's element until
    // they are cleared.
    page.named = nullptr;
    page.focused = nullptr;
    EXPECT_FALSE(element->IsDefaultButton(&document));
    page.focused = element;
    EXPECT_EQ(element->IsDefaultButton(&document), row.focused_is_default);
    // A named default button wins over the focus.
    page.named = feeder.Root();
    // The element still has the focus here but the page names another node. A submit input
    // therefore goes from true to false, and back to true once it is named itself.
    EXPECT_FALSE(element->IsDefaultButton(&document));
    page.named = element;
    // Being named is enough for any type: the text input and the checkbox, false under focus,
    // answer true here.
    EXPECT_TRUE(element->IsDefaultButton(&document));
    // Without a document there is no page to ask, so the answer is false although the page still
    // names this element.
    EXPECT_FALSE(element->IsDefaultButton(nullptr));
  }
}

// Records what the tree asks; disabled exactly for the element it names.
class RecordingRule final : public ElementDisabledRule {
 public:
  // Compares addresses only and never looks at the element's attributes. The last document is kept
  // even when it is null, so a test can see exactly what was passed on.
  bool IsDisabled(const MarkupNode* element, const MarkupDocument* document) override {
    ++asked;
    asked_document = document;
    return element == disabled;
  }
  const MarkupNode* disabled = nullptr;
  const MarkupDocument* asked_document = nullptr;
  int asked = 0;
};

// The tree answers through the forms layer's rule, passing the document on;
// without the rule nothing is disabled, and a text node never asks.
TEST_F(FormControlMarksTest, DisabledIsTheInstalledRulesAnswer) {
  TreeFeeder feeder;
  // The input has the disabled attribute, while the rule will name the textarea. An answer taken
  // from the attribute instead of the rule would fail for both elements.
  feeder.Feed(Wide("<input disabled><textarea>x</textarea>"), false);
  MarkupNode* input = feeder.Root()->FindFirstOfType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML);
  MarkupNode* area = feeder.Root()->FindFirstOfType(HTML_ELEMENT_TEXTAREA, XML_NS_TYPE_HTML);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(area, nullptr);
  MarkupModule* module = MarkupModule::Active();
  ASSERT_NE(module, nullptr);
  ButtonPage page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  EXPECT_FALSE(input->IsDisabled(&document));

  RecordingRule rule;
  rule.disabled = area;
  module->SetDisabledRule(&rule);
  EXPECT_FALSE(input->IsDisabled(&document));
  EXPECT_TRUE(area->IsDisabled(&document));
  EXPECT_EQ(rule.asked_document, &document);
  // A null document does not stop the question: the rule is still asked, receives null and decides
  // as before.
  EXPECT_TRUE(area->IsDisabled(nullptr));
  EXPECT_EQ(rule.asked_document, nullptr);
  // The later comparison uses this count, so it does not matter how often the elements above asked
  // the rule.
  const int asked = rule.asked;
  MarkupNode* text = area->FirstChildNode();
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(text->IsElement());
  EXPECT_FALSE(text->IsDisabled(&document));
  EXPECT_EQ(rule.asked, asked);
  // The module was given the address of a local object, so it is taken off while that object is
  // still alive. The textarea, disabled until now, then answers false.
  module->SetDisabledRule(nullptr);
  EXPECT_FALSE(area->IsDisabled(&document));
}

}  // namespace
