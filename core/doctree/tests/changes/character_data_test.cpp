// Nodes made by scripts and changes of their character data: names through
// the tables or kept, DTD defaults, comments, the selection following a
// change into text nodes and groups, offsets clamped to the text, and
// memory failures that leave the old text.
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/hooks/text_selection_view.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/script_attr_double.h"
#include "core/doctree/tests/tree_builder_doubles.h"
#include "core/doctree/tests/tree_builder_feeder.h"

namespace {

using doctree_test::ScriptEnvironmentDouble;
using tree_builder_test::Narrow;
using tree_builder_test::NodeText;
using tree_builder_test::PageDouble;
using tree_builder_test::TreeFeeder;
using tree_builder_test::Wide;

// Gives the node as markup in narrow characters, so that a test can compare tags, attributes and
// content with one literal.
std::string Serialized(const MarkupNode* node) {
  TextBuffer buffer;
  node->SerializeMarkup(&buffer, false, true, nullptr, false);
  return Narrow(buffer.CStr(), buffer.Length());
}

// Stands for the page's selection with two boundaries, indexed by the first argument. Nothing
// checks that index, so it must be 0 or 1, and tests read and write the same arrays that the
// changed code does.
class SelectionDouble : public TextSelectionView {
 public:
  // Both results are written even when the answer is false, which means that no node is set for
  // this boundary.
  bool GetBoundary(int32_t which, MarkupNode** node, int32_t* offset) override {
    *node = nodes[which];
    *offset = offsets[which];
    return nodes[which] != nullptr;
  }
  void SetBoundary(int32_t which, MarkupNode* node, int32_t offset) override {
    nodes[which] = node;
    offsets[which] = offset;
  }
  // Counts the calls so that a test can tell one restoring per change from several.
  void ReflowAndRestore() override { ++restored; }
  MarkupNode* nodes[2] = {};
  int32_t offsets[2] = {};
  int restored = 0;
};

class PageWithSelection : public PageDouble {
 public:
  TextSelectionView* TextSelection() override { return &selection; }
  SelectionDouble selection;
};

// An XML document whose DTD gives every element align="left" and
// "data-role" "note".
class DtdOwner : public MarkupDocStateOwner {
 public:
  const UrlHandle& GetUrl() const override { return url_; }
  bool IsXmlDocument() const override { return true; }
  bool IsWmlDocument() const override { return false; }
  // Read by counting n up from 0 until the answer is false, so n = 2 ends the list. The element's
  // name is ignored. The strings are literals and stay valid after the call.
  bool GetDtdAttributeDefaultAt(const uni_char*, int32_t n, const uni_char** name,
                                const uni_char** value) const override {
    if (n > 1) return false;
    *name = n == 0 ? u"align" : u"data-role";
    *value = n == 0 ? u"left" : u"note";
    return true;
  }

 private:
  UrlHandle url_;
};

class CharacterDataTest : public doctree_test::DoctreeFixture {
 protected:
  // The feeders here are local to the test bodies and already destroyed, so nothing has to be
  // reset before the check.
  void TearDown() override {
    ExpectAllReturned();
    DoctreeFixture::TearDown();
  }
};

TEST_F(CharacterDataTest, SelectionBoundariesMoveWithTheChange) {
  struct Row {
    // Kind 1 deletes count characters at offset, 2 inserts them, 3 replaces count by new_count and
    // 9 replaces the whole text. Examples: 9 with 3 deleted at 2 becomes 6; 4 with 3 inserted at 2
    // becomes 7; 8 with 3 replaced by 5 becomes 8 - 3 + 5 = 10. A boundary inside the replaced
    // part lands at 2 + 5 = 7, and one at 0 stays there when the whole text changes.
    int32_t boundary, kind, offset, count, new_count, new_length, moved;
  } rows[] = {
      {2, 1, 2, 3, 0, 7, 2},    // at the change offset: stays
      {4, 1, 2, 3, 0, 7, 2},    // inside the deleted part
      {9, 1, 2, 3, 0, 7, 6},    // after it: back by the count
      {5, 1, 2, 3, 0, 7, 2},    // at its end
      {4, 2, 2, 3, 0, 13, 7},   // inserted before: forward
      {1, 2, 2, 3, 0, 13, 1},
      {3, 3, 2, 3, 5, 12, 7},   // inside a replaced part: after the new text
      {8, 3, 2, 3, 5, 12, 10},  // after it: by the difference
      {8, 3, 2, 3, 1, 8, 6},
      {6, 9, 0, 0, 0, 4, 4},    // the whole text: after the new text
      {0, 9, 0, 0, 0, 4, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MarkupNode::MoveBoundaryForChange(row.boundary, row.kind, row.offset, row.count, row.new_count,
                                                row.new_length),
              row.moved)
        << row.boundary << " kind " << row.kind;
  }
}

TEST_F(CharacterDataTest, ScriptsMakeElementsByNameAndTextAndComments) {
  TreeFeeder feeder;
  DocumentContext none;
  MarkupNode* element = nullptr;
  // Without a script environment there is no document to make the element for: the call fails and
  // leaves the pointer null.
  EXPECT_EQ(MarkupNode::CreateElementForScript(&element, none, u"div", XML_NS_INDEX_HTML), STATUS_ERROR);
  EXPECT_EQ(element, nullptr);

  ScriptEnvironmentDouble script;
  script.target = &feeder.State();
  DocumentContext context;
  context.script = &script;
  ASSERT_EQ(MarkupNode::CreateElementForScript(&element, context, u"DiV", XML_NS_INDEX_HTML), STATUS_OK);
  EXPECT_TRUE(element->IsType(HTML_ELEMENT_DIV, XML_NS_TYPE_HTML));
  EXPECT_EQ(element->Origin(), NODE_ORIGIN_SCRIPT);
  EXPECT_TRUE(element->IsClosed());
  // The mixed-case name matched the HTML table, so the known tag is written out in capitals and
  // the script's spelling is lost.
  EXPECT_EQ(Serialized(element), "<DIV></DIV>");
  MarkupNode::DeleteSubtree(element);

  ASSERT_EQ(MarkupNode::CreateElementForScript(&element, context, u"my-Widget", XML_NS_INDEX_HTML), STATUS_OK);
  EXPECT_EQ(element->Type(), NODE_TYPE_UNKNOWN_ELEMENT);
  // A name the table does not hold is kept letter for letter, capital included.
  EXPECT_EQ(std::u16string(element->GetTagName()), u"my-Widget");
  MarkupNode::DeleteSubtree(element);

  // The SVG table keeps its case.
  ASSERT_EQ(MarkupNode::CreateElementForScript(&element, context, u"SVG", XML_NS_INDEX_SVG), STATUS_OK);
  EXPECT_EQ(element->Type(), NODE_TYPE_UNKNOWN_ELEMENT);
  MarkupNode::DeleteSubtree(element);

  DtdOwner owner;
  // The owner is declared after the feeder and so dies before it, which is why it is taken out
  // again below.
  feeder.State().SetOwner(&owner);
  ASSERT_EQ(MarkupNode::CreateElementForScript(&element, context, u"p", XML_NS_INDEX_HTML), STATUS_OK);
  // Each listed default becomes an attribute, in the order listed, whether or not its name is a
  // known one.
  EXPECT_EQ(Serialized(element), "<P align=\"left\" data-role=\"note\"></P>");
  MarkupNode::DeleteSubtree(element);
  feeder.State().SetOwner(nullptr);

  MarkupNode* text = nullptr;
  ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"a&amp;b", false, false), STATUS_OK);
  EXPECT_EQ(NodeText(text), "a&amp;b");  // not decoded
  EXPECT_EQ(text->Origin(), NODE_ORIGIN_SCRIPT);
  MarkupNode::DeleteSubtree(text);
  ASSERT_EQ(MarkupNode::CreateTextForScript(&text, context, u"note", true, false), STATUS_OK);
  EXPECT_EQ(text->Type(), NODE_TYPE_COMMENT);
  EXPECT_EQ(Serialized(text), "<!--note-->");
  MarkupNode::DeleteSubtree(text);
  EXPECT_EQ(MarkupNode::CreateTextForScript(&text, none, u"x", false, false), STATUS_ERROR);
}

TEST_F(CharacterDataTest, AChangeMovesTheSelectionAndTellsTheScriptSide) {
  TreeFeeder feeder;
  feeder.Feed(u"<p id=p>hello world</p><!--c-->", false);
  MarkupNode* p = feeder.Root()->FindById(u"p");
  MarkupNode* text = p->FirstChildNode();
  ASSERT_TRUE(text && text->IsText());
  PageWithSelection page;
  ScriptEnvironmentDouble script(&feeder.State());
  DocumentContext context;
  context.page = &page;
  context.state = &feeder.State();
  context.script = &script;
  page.selection.SetBoundary(SELECTION_START, text, 3);
  page.selection.SetBoundary(SELECTION_END, text, 8);
  // "hello world" with 2 deleted at 1: "hlo world".
  ASSERT_EQ(text->SetCharacterDataFromScript(context, u"hlo world", -1, 1, 1, 2), STATUS_OK);
  // The caller passes the complete new text together with a description of the change. The
  // description moves the selection: the start at 3 is the end of the deleted part and goes to 1,
  // and the end goes from 8 to 6.
  EXPECT_EQ(NodeText(text), "hlo world");
  EXPECT_EQ(page.selection.offsets[SELECTION_START], 1);
  EXPECT_EQ(page.selection.offsets[SELECTION_END], 6);
  EXPECT_EQ(page.selection.restored, 1);
  ASSERT_EQ(script.data_changes.size(), 1u);
  EXPECT_EQ(script.data_changes[0].kind, 1);
  EXPECT_TRUE(text->HasState(MarkupNode::STATE_BOX_DIRTY));  // marked for layout

  // Offsets and counts past the text are clamped before anything changes.
  ASSERT_EQ(text->SetCharacterDataFromScript(context, u"hlo world!", -1, 2, 500, 1), STATUS_OK);
  // The text had 9 characters, so the insertion asked for at 500 is reported at 9.
  EXPECT_EQ(script.data_changes.back().offset, 9);
  ASSERT_EQ(text->SetCharacterDataFromScript(context, u"h", -1, 1, 1, 1000), STATUS_OK);
  // From offset 1 of the 10 characters only 9 can be deleted. Both boundaries then end at 1, the
  // first because it was at the offset, the second because it lay in the deleted part.
  EXPECT_EQ(script.data_changes.back().count, 9);
  EXPECT_EQ(page.selection.offsets[SELECTION_START], 1);
  EXPECT_EQ(page.selection.offsets[SELECTION_END], 1);

  MarkupNode* comment = nullptr;
  for (TreeNode* walk = feeder.Root(); walk && !comment; walk = walk->Next())
    if (static_cast<MarkupNode*>(walk)->Type() == NODE_TYPE_COMMENT) comment = static_cast<MarkupNode*>(walk);
  ASSERT_NE(comment, nullptr);
  // Comments go through the same setter as text.
  ASSERT_EQ(comment->SetCharacterDataFromScript(context, u"changed", -1, 9, 0, 0), STATUS_OK);
  EXPECT_EQ(Serialized(comment), "<!--changed-->");
}

TEST_F(CharacterDataTest, TextGroupsTakeLongTextAndTheSelectionIsPlacedInTheirChildren) {
  TreeFeeder feeder;
  feeder.Feed(u"<p id=p>short</p>", false);
  MarkupNode* text = feeder.Root()->FindById(u"p")->FirstChildNode();
  PageWithSelection page;
  DocumentContext context;
  context.page = &page;
  context.state = &feeder.State();
  // Placed on the text node itself, which is about to become a group; the boundary must end up in
  // a child.
  page.selection.SetBoundary(SELECTION_START, text, 5);
  const std::u16string long_text(40000, u'x');
  // Inserted at the end: the boundary at the offset stays.
  ASSERT_EQ(text->SetCharacterDataFromScript(context, long_text.c_str(), -1, 2, 5, 39995), STATUS_OK);
  // The node stays the same object and only its type changes, so pointers held to it remain valid
  // while its characters move into children.
  EXPECT_EQ(text->Type(), NODE_TYPE_TEXT_GROUP);
  EXPECT_EQ(text->GetTextLength(), 40000);
  EXPECT_EQ(page.selection.nodes[SELECTION_START], text->FirstChildNode());
  EXPECT_EQ(page.selection.offsets[SELECTION_START], 5);
  // Deleting the first 32770 characters puts a boundary past them back.
  page.selection.SetBoundary(SELECTION_END, text->LastChildNode(), 10);  // offset 32776 of the whole
  // An offset in a child is counted in the whole text: 10 in the last child is 32776, less the
  // 32770 deleted gives 6, which lies in the first child again.
  ASSERT_EQ(text->SetCharacterDataFromScript(context, long_text.c_str() + 32770, -1, 1, 0, 32770), STATUS_OK);
  EXPECT_EQ(text->GetTextLength(), 40000 - 32770);
  EXPECT_EQ(page.selection.nodes[SELECTION_END], text->FirstChildNode());
  EXPECT_EQ(page.selection.offsets[SELECTION_END], 6);
  doctree_test::ExpectLinksAgree(feeder.Root());
}

TEST_F(CharacterDataTest, MemoryFailuresLeaveTheOldTextAndMakeNothingHalfway) {
  MarkupDocState state;
  ScriptEnvironmentDouble script;
  script.target = &state;
  // The body runs repeatedly with allocations made to fail, so any call in it may fail, and each
  // run must free what it managed to make.
  const uint64_t runs = SweepAllocationFailures([&] {
    MarkupNode* text = MarkupNode::CreateTextNode(&state, u"old", 3, false, false, false);
    if (!text) return;
    DocumentContext context;
    context.state = &state;
    const std::u16string_view long_text(u"a new text that is longer than the old one");
    const Status status = text->SetCharacterDataFromScript(context, long_text.data(),
                                                           static_cast<int32_t>(long_text.size()), 9, 0, 0);
    const std::u16string_view now(text->GetTextData(), static_cast<size_t>(text->GetOwnTextLength()));
    // The text is wholly the new one or wholly the old one, in step with the returned status.
    EXPECT_EQ(now, status == STATUS_OK ? long_text : u"old");
    MarkupNode::DeleteSubtree(text);
    MarkupNode* element = nullptr;
    DocumentContext made;
    made.script = &script;
    const Status created = MarkupNode::CreateElementForScript(&element, made, u"custom-name", XML_NS_INDEX_HTML);
    // An element is handed out exactly when the call succeeded, so a failure leaves nothing for
    // the caller to delete.
    EXPECT_EQ(element != nullptr, created == STATUS_OK);
    if (element) MarkupNode::DeleteSubtree(element);
  });
  // Guards against a sweep that met hardly any allocation and so tested nothing.
  EXPECT_GT(runs, 2u);
}

}  // namespace
