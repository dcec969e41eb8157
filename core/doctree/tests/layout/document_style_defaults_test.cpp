// What the document keeps of its body's style: which element's values go
// to which part of the record, the first body's background, and the
// answers when there is nothing to compute or the cascade fails.
#include "core/doctree/layout/document_style_defaults.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/testing/document_style_source_double.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using doctree_test::DocumentStyleSourceDouble;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

DocumentStyleDefaults Values(int32_t font_size, int32_t color, int32_t weight, int32_t background) {
  DocumentStyleDefaults values;
  values.font_size = font_size;
  values.color = color;
  values.text.font_weight = weight;
  values.background.color = background;
  values.background.repeat = 7;
  // What a source says of the flag is never taken.
  values.background_from_body = false;
  return values;
}

class DocumentStyleDefaultsTest : public doctree_test::DoctreeFixture {
 protected:
  // A parse whose elements reach the document's own hooks, with the source
  // installed before any element ends.
  struct Parse {
    explicit Parse(DocumentStyleSource* source) {
      feeder.State().SetInsertionHooks(&feeder.State().DocumentHooks());
      feeder.State().SetStyleSource(source);
    }
    TreeFeeder feeder;
  };

  static MarkupNode* First(MarkupNode* root, int32_t type) {
    for (TreeNode* at = root; at; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      if (node->IsElement() && node->Type() == type) return node;
    }
    return nullptr;
  }
};

// A complete body gives its font size, colour and background; the html
// element after it keeps the body's size and colour, takes the body's text
// look and puts its own background in the body's place.
TEST_F(DocumentStyleDefaultsTest, BodyAndHtmlFillTheirPartsAsTheyEnd) {
  DocumentStyleSourceDouble source;
  Parse parse(&source);
  // Values are looked up when the elements end, so the tree comes first.
  parse.feeder.Feed(Wide("<html><body>text"), true);
  MarkupNode* html = First(parse.feeder.Root(), HTML_ELEMENT_HTML);
  MarkupNode* body = First(parse.feeder.Root(), HTML_ELEMENT_BODY);
  ASSERT_TRUE(html && body);
  source.values[body] = Values(16, 0x00FF00, 7, 0x0000FF);
  source.values[html] = Values(99, 0x111111, 9, 0xFF0000);
  const DocumentStyleDefaults& record = parse.feeder.State().StyleDefaults();

  parse.feeder.Feed(Wide("</body>"), true);
  EXPECT_EQ(source.applied, (std::vector<const MarkupNode*>{body}));
  EXPECT_EQ(record.font_size, 16);
  EXPECT_EQ(record.color, 0x00FF00);
  EXPECT_EQ(record.text.font_weight, 4) << "only the html element takes the text look";
  EXPECT_EQ(record.background.color, 0x0000FF);
  EXPECT_EQ(record.background.repeat, 7);
  EXPECT_TRUE(record.background_from_body);

  parse.feeder.Feed(Wide("</html>"), false);
  EXPECT_EQ(source.applied, (std::vector<const MarkupNode*>{body, html}));
  EXPECT_EQ(record.font_size, 16) << "the body's, not the html element's";
  EXPECT_EQ(record.color, 0x00FF00);
  EXPECT_EQ(record.text.font_weight, 7);
  EXPECT_EQ(record.background.color, 0xFF0000);
  EXPECT_FALSE(record.background_from_body);
  // The layout's record is left as it began.
  EXPECT_EQ(parse.feeder.State().LayoutStyleDefaults()->font_size, 0);
  EXPECT_EQ(parse.feeder.State().LayoutStyleDefaults()->background.color, -1);
}

// A body computed again keeps the background the first computation gave,
// while its size and colour follow the body's style of now.
TEST_F(DocumentStyleDefaultsTest, ABodyComputedAgainKeepsTheFirstBackground) {
  DocumentStyleSourceDouble source;
  Parse parse(&source);
  parse.feeder.Feed(Wide("<html><body>text</body></html>"), false);
  MarkupNode* body = First(parse.feeder.Root(), HTML_ELEMENT_BODY);
  MarkupDocState& state = parse.feeder.State();
  source.values[body] = Values(16, 1, 4, 0x0000FF);
  ASSERT_EQ(state.ComputeBodyDefaults(body), BODY_DEFAULTS_DONE);
  source.values[body] = Values(20, 2, 4, 0x00FF00);
  ASSERT_EQ(state.ComputeBodyDefaults(body), BODY_DEFAULTS_DONE);
  EXPECT_EQ(state.StyleDefaults().font_size, 20);
  EXPECT_EQ(state.StyleDefaults().color, 2);
  EXPECT_EQ(state.StyleDefaults().background.color, 0x0000FF);
}

// What there is to compute and how the cascade answered decide the answer;
// a failure leaves the record's leading values as they were.
TEST_F(DocumentStyleDefaultsTest, AnswersWithoutAnElementOrACascade) {
  enum class Ask { HTML, BODY, NONE };
  struct Case {
    const char* name;
    const char* markup;
    Ask ask;
    bool source;
    int32_t apply_answer;
    bool body_unreadable;
    bool drop_body;
    int32_t answer;
  };
  const Case cases[] = {
      {"no source", "<body>", Ask::BODY, false, 0, false, false, BODY_DEFAULTS_NO_ELEMENT},
      {"no element", "<body>", Ask::NONE, true, 0, false, false, BODY_DEFAULTS_NO_ELEMENT},
      {"html without a body", "<html><head>", Ask::HTML, true, 0, false, true,
       BODY_DEFAULTS_NO_ELEMENT},
      {"applying ran out of memory", "<body>", Ask::BODY, true, STATUS_NO_MEMORY.Value(), false,
       false, STATUS_NO_MEMORY.Value()},
      {"the body's cascade failed", "<body>", Ask::BODY, true, 0, true, false,
       BODY_DEFAULTS_NO_CASCADE},
      {"html whose body's cascade failed", "<body>", Ask::HTML, true, 0, true, false,
       BODY_DEFAULTS_NO_CASCADE},
      {"changes reported by applying", "<body>", Ask::BODY, true, 3, false, false,
       BODY_DEFAULTS_DONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentStyleSourceDouble source;
    Parse parse(nullptr);
    parse.feeder.Feed(Wide(c.markup), false);
    MarkupDocState& state = parse.feeder.State();
    MarkupNode* body = First(parse.feeder.Root(), HTML_ELEMENT_BODY);
    MarkupNode* html = First(parse.feeder.Root(), HTML_ELEMENT_HTML);
    if (c.drop_body) state.SetBodyElement(nullptr);
    if (c.source) state.SetStyleSource(&source);
    source.apply_answer = c.apply_answer;
    if (c.body_unreadable) source.unreadable = body;
    if (body) source.values[body] = Values(16, 5, 4, 9);
    MarkupNode* element = c.ask == Ask::HTML ? html : c.ask == Ask::BODY ? body : nullptr;
    EXPECT_EQ(state.ComputeBodyDefaults(element), c.answer);
    EXPECT_EQ(state.StyleDefaults().font_size, c.answer == BODY_DEFAULTS_DONE ? 16 : 0);
  }
  ExpectAllReturned();
}

// While a replacement tree is built the html element's values come from
// its pending body, not the document's.
TEST_F(DocumentStyleDefaultsTest, AReplacementTreesHtmlReadsItsPendingBody) {
  DocumentStyleSourceDouble source;
  Parse parse(&source);
  parse.feeder.Feed(Wide("<html><body>old</body></html>"), false);
  MarkupDocState& state = parse.feeder.State();
  MarkupNode* old_body = First(parse.feeder.Root(), HTML_ELEMENT_BODY);
  MarkupNode* root = MarkupNode::Create();
  ASSERT_NE(root, nullptr);
  TreeFeeder pending;
  pending.Feed(Wide("<html><body>new</body></html>"), false);
  MarkupNode* html = First(pending.Root(), HTML_ELEMENT_HTML);
  MarkupNode* body = First(pending.Root(), HTML_ELEMENT_BODY);
  state.SetReplacementTree(root, html, nullptr, body, html);
  source.values[old_body] = Values(10, 1, 4, 1);
  source.values[body] = Values(30, 3, 4, 3);
  source.read.clear();
  EXPECT_EQ(state.ComputeBodyDefaults(html), BODY_DEFAULTS_DONE);
  EXPECT_EQ(source.read, (std::vector<const MarkupNode*>{body, html}));
  EXPECT_EQ(state.StyleDefaults().font_size, 30);
  state.SetReplacementTree(nullptr, nullptr, nullptr, nullptr, nullptr);
  MarkupNode::DeleteSubtree(root);
}

}  // namespace
