// Element paths: an element and a point in a text found again in a rebuilt
// tree, through wrappers layout adds, with unknown names by name, and
// matched level for level.
#include "core/doctree/snapshot/element_path.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/testing/xml_xmllint_support.h"

namespace {

using document_test::KindPage;

// Adds nothing to its base; TEST_F needs a class of this name to group the tests below.
class ElementPathTest : public doctree_test::DoctreeUrlFixture {};

// The n-th element of the type in document order, from 1.
MarkupNode* NthOfType(MarkupNode* root, int32_t type, int32_t n) {
  // The walk starts at root itself, so root can be the answer, and a null root gives null at once.
  for (TreeNode* node = root; node; node = node->Next()) {
    // The cast is unchecked and holds only while each node in the walked tree is a MarkupNode.
    auto* markup = static_cast<MarkupNode*>(node);
    // The count goes down only on a node of the wanted type, as && skips --n for the others. With
    // n = 3 the first two matches leave 2 and 1, and the third reaches 0.
    if (markup->Type() == type && --n == 0) return markup;
  }
  // Fewer than n matches end here, so callers check for null before they use the node.
  return nullptr;
}

TEST_F(ElementPathTest, AParagraphIsFoundAgainThroughALayoutWrapper) {
  const std::u16string text = u"<body><p>a</p><script>;</script><p>b</p><p id=x>c</p></body>";
  {
    // The inner block ends the life of the path and both pages before ExpectAllReturned runs.
    KindPage before(CONTENT_HTML);
    before.Load(text, {});
    MarkupNode* third = NthOfType(before.document.Root(), HTML_ELEMENT_P, 3);
    ASSERT_NE(third, nullptr);
    Own<ElementPath> path;
    ASSERT_EQ(ElementPath::Create(&path, third, 0), STATUS_OK);
    // The baseline: in the tree it was made from, the path leads back to the very same node.
    EXPECT_EQ(path->Find(before.document.Root(), nullptr), third);
    EXPECT_TRUE(path->Matches(third));

    // A second tree from the same text, while the first still lives. The two third paragraphs are
    // then different nodes, and Find must return the one under the root it is given.
    KindPage after(CONTENT_HTML);
    after.Load(text, {});
    MarkupNode* again = NthOfType(after.document.Root(), HTML_ELEMENT_P, 3);
    ASSERT_NE(again, nullptr);
    // Layout wraps the paragraph; the wrapper is not a step.
    MarkupNode* wrapper = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    ASSERT_NE(wrapper, nullptr);
    // The origin is what tells this div from one in the markup. Without it the div would be one
    // more level between the body and the paragraph.
    wrapper->SetOrigin(NODE_ORIGIN_LAYOUT);
    // The wrapper goes in while the paragraph is still linked, since the paragraph marks the
    // place. Detached first, it could no longer show where the wrapper belongs. The TreeNode::
    // prefix picks the base class's function, whatever MarkupNode declares under that name.
    wrapper->TreeNode::InsertBefore(again);
    again->Detach();
    again->TreeNode::AppendTo(wrapper);
    // So does a paragraph a script put before it.
    MarkupNode* scripted = Element(HTML_ELEMENT_P, XML_NS_INDEX_HTML);
    ASSERT_NE(scripted, nullptr);
    scripted->SetOrigin(NODE_ORIGIN_SCRIPT);
    // In document order the paragraphs are now a, b, the scripted one and c, so the wanted one is
    // fourth by plain count. The path must still count it as third, which is why the saved pointer
    // is compared and not a new NthOfType(…, 3).
    scripted->TreeNode::InsertBefore(wrapper);
    EXPECT_EQ(path->Find(after.document.Root(), nullptr), again);
    EXPECT_TRUE(path->Matches(again));
    // The second paragraph has the same type and the same depth, so only its place among its
    // siblings sets it apart.
    EXPECT_FALSE(path->Matches(NthOfType(after.document.Root(), HTML_ELEMENT_P, 2)));
    // Deeper or shallower chains stand elsewhere.
    MarkupNode* inner = again->FirstChildNode();
    // This is the text "c" inside the paragraph, one level below the path's end.
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(path->Matches(inner));
    EXPECT_FALSE(path->Matches(again->ParentNonGenerated()));
  }
  ExpectAllReturned();
}

TEST_F(ElementPathTest, APointInARunOfTextsIsKeptAsAnOffsetInTheRun) {
  {
    MarkupNode* root = MarkupNode::Create();
    MarkupNode* p = Element(HTML_ELEMENT_P, XML_NS_INDEX_HTML);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(p, nullptr);
    p->TreeNode::AppendTo(root);
    // The null entry stands for the br, which splits the texts into two runs: "abc" with "defghi",
    // and "xy".
    const char16_t* texts[] = {u"abc", u"defghi", nullptr, u"xy"};
    MarkupNode* nodes[4] = {};
    for (int i = 0; i < 4; ++i) {
      nodes[i] = texts[i] ? MarkupNode::CreateTextNode(nullptr, texts[i],
                                                       static_cast<int32_t>(UniStrLen(texts[i])),
                                                       false, false, false)
                          : Element(HTML_ELEMENT_BR, XML_NS_INDEX_HTML);
      ASSERT_NE(nodes[i], nullptr);
      nodes[i]->TreeNode::AppendTo(p);
    }
    Own<ElementPath> point;
    ASSERT_EQ(ElementPath::Create(&point, nodes[1], 5), STATUS_OK);
    // The two steps are the p and the text; the root the search starts from is not a step.
    ASSERT_EQ(point->Count(), 2);
    // The offset is kept against the run and not the node: 3 units of "abc" before the node plus 5
    // inside it make 8.
    EXPECT_EQ(point->Step(1).text_offset, 8);
    EXPECT_EQ(point->Step(1).index, 0);
    // Find never gives -1 for a point in these rows, so a result left unwritten would show.
    int32_t offset = -1;
    // The way back: 8 is past the 3 units of "abc", and 8 - 3 = 5 falls inside "defghi".
    EXPECT_EQ(point->Find(root, &offset), nodes[1]);
    EXPECT_EQ(offset, 5);
    // Without an offset the run's first text stands for it.
    EXPECT_EQ(point->Find(root, nullptr), nodes[0]);
    EXPECT_TRUE(point->Matches(nodes[1]));
    struct Row {
      // The offset handed to Create, always with nodes[0], even where it is larger than that
      // text's length of 3.
      int32_t given;
      // An index into nodes, not a position in the tree's own count.
      int32_t node;
      int32_t offset;
    };
    // At the run's end the last text with its length; past it the node
    // after the run with what is left.
    const Row rows[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {9, 1, 6}, {11, 2, 2}};
    // Offset 3 lies between the two texts and goes to the start of the second, not the end of the
    // first. Offset 9 = 3 + 6 is the run's end and stays in the second text. Offset 11 leaves 2
    // after the run and goes to the br.
    for (const Row& row : rows) {
      Own<ElementPath> at;
      ASSERT_EQ(ElementPath::Create(&at, nodes[0], row.given), STATUS_OK);
      offset = -1;
      EXPECT_EQ(at->Find(root, &offset), nodes[row.node]) << row.given;
      EXPECT_EQ(offset, row.offset) << row.given;
    }
    // The second run counts one run before it.
    Own<ElementPath> second;
    ASSERT_EQ(ElementPath::Create(&second, nodes[3], 1), STATUS_OK);
    // The index counts runs, not nodes: "abc" and "defghi" are one run, and the br between is not
    // counted, so the result is 1 and not 2 or 3.
    EXPECT_EQ(second->Step(1).index, 1);
    // offset still holds 2 from the last row, so the 1 expected next must have been written by
    // this call.
    EXPECT_EQ(second->Find(root, &offset), nodes[3]);
    EXPECT_EQ(offset, 1);
    EXPECT_TRUE(second->Matches(nodes[3]));
    EXPECT_FALSE(second->Matches(nodes[1]));
    // The root was made by hand and belongs to no page, so the test frees it. The paths go only at
    // the block's end, after the tree they were made from.
    MarkupNode::DeleteSubtree(root);
  }
  ExpectAllReturned();
}

TEST_F(ElementPathTest, AnElementOfUnknownNameIsFoundOnlyByItsName) {
  {
    KindPage before(CONTENT_XML);
    before.Load(u"<r><foo/><bar/><foo/></r>", {});
    MarkupNode* second_foo = nullptr;
    int32_t foos = 0;
    for (TreeNode* node = before.document.Root(); node; node = node->Next()) {
      auto* markup = static_cast<MarkupNode*>(node);
      const uni_char* tag = markup->GetTagName();
      // Nodes without a tag name give null and are passed over. The order of the conditions
      // matters: foos goes up only for a node named foo, so bar does not disturb the count.
      if (tag && UniStrCompare8(tag, "foo") == 0 && ++foos == 2) second_foo = markup;
    }
    ASSERT_NE(second_foo, nullptr);
    // This type is shared by elements of different unknown names, so type and place alone could
    // not tell foo from bar.
    ASSERT_EQ(second_foo->Type(), NODE_TYPE_UNKNOWN_ELEMENT);
    Own<ElementPath> path;
    ASSERT_EQ(ElementPath::Create(&path, second_foo, 0), STATUS_OK);
    // The last step counts the earlier siblings of the same name: one foo. Had bar been counted
    // too, the index would be 2.
    EXPECT_EQ(path->Step(path->Count() - 1).index, 1);
    struct Row {
      const char16_t* text;
      bool found;
    };
    // Renaming bar to baz changes nothing, as it was never counted. In the third row an unknown
    // element stands in the right place under another name, and in the last there is only one foo;
    // both must give null, not a near match.
    const Row rows[] = {
        {u"<r><foo/><bar/><foo/></r>", true},
        {u"<r><foo/><baz/><foo/></r>", true},
        {u"<r><foo/><bar/><fob/></r>", false},
        {u"<r><foo/></r>", false},
    };
    for (const Row& row : rows) {
      KindPage after(CONTENT_XML);
      after.Load(row.text, {});
      MarkupNode* found = path->Find(after.document.Root(), nullptr);
      EXPECT_EQ(found != nullptr, row.found) << Utf8(row.text);
      // Null is the expected result for half the rows, so the name is read only when there is a
      // node.
      if (found) {
        EXPECT_EQ(UniStrCompare8(found->GetTagName(), "foo"), 0);
      }
    }
  }
  ExpectAllReturned();
}

TEST_F(ElementPathTest, AHundredThousandLevelsMakeAPathWithoutRecursion) {
  // Deep enough that a function calling itself once per level would risk running out of stack.
  constexpr int32_t DEPTH = 100000;
  {
    MarkupNode* root = MarkupNode::Create();
    ASSERT_NE(root, nullptr);
    MarkupNode* deepest = root;
    // Each new element goes under the one before, making a single chain without siblings. The
    // types alternate, P for even i and DIV for odd, so the deepest, at i = 99999, is a DIV.
    for (int32_t i = 0; i < DEPTH; ++i) {
      MarkupNode* e = Element(i % 2 ? HTML_ELEMENT_DIV : HTML_ELEMENT_P, XML_NS_INDEX_HTML);
      ASSERT_NE(e, nullptr);
      e->TreeNode::AppendTo(deepest);
      deepest = e;
    }
    Own<ElementPath> path;
    ASSERT_EQ(ElementPath::Create(&path, deepest, 0), STATUS_OK);
    // One step per element; the root is again left out, or the count would be DEPTH + 1.
    EXPECT_EQ(path->Count(), DEPTH);
    EXPECT_EQ(path->Find(root, nullptr), deepest);
    EXPECT_TRUE(path->Matches(deepest));
    // Freeing the tree meets the same depth, so DeleteSubtree is put to the test here as well.
    MarkupNode::DeleteSubtree(root);
  }
  ExpectAllReturned();
}

TEST_F(ElementPathTest, OutOfMemoryLeavesNoPath) {
  // The page is built outside the sweep, so its own allocations are not among those made to fail.
  KindPage page(CONTENT_XML);
  page.Load(u"<r><a><foo><b/></foo></a></r>", {});
  // In document order the unknown elements are r, a, foo and b, so the fourth is the deepest one
  // and its path has a step for each name.
  MarkupNode* b = NthOfType(page.document.Root(), NODE_TYPE_UNKNOWN_ELEMENT, 4);
  ASSERT_NE(b, nullptr);
  const uint64_t failures = SweepAllocationFailures([&] {
    // A fresh, empty path for each run, so that a null after a failure comes from this run's
    // Create.
    Own<ElementPath> path;
    const Status made = ElementPath::Create(&path, b, 0);
    if (made == STATUS_OK) {
      EXPECT_EQ(path->Find(page.document.Root(), nullptr), b);
    } else {
      // A failed Create must report the lack of memory and nothing else, and must not hand out a
      // half-built path.
      EXPECT_EQ(made, STATUS_NO_MEMORY);
      EXPECT_EQ(path, nullptr);
    }
  });
  // At least one allocation must really have failed; otherwise the branch for failure was never
  // taken and the test would prove nothing.
  EXPECT_GT(failures, 0u);
}

}  // namespace
