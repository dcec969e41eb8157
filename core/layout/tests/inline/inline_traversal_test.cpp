// Inline boxes within a walked line: which children they hand the walk to,
// the justification space they take, and what a visitor answers when it
// does not care.
#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/inline/inline_line_record.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/traversal/box_traversal.h"

namespace layout_test {
namespace {

std::vector<MarkupNode*> walked;

// A child box with a fixed number of justification points that records
// being walked and answers as set.
class ChildBox : public InlineBox {
 public:
  ChildBox(MarkupNode* element, int32_t points, int32_t answer) noexcept
      : InlineBox(element, MakeOwn<InlineContent>()), points_(points), answer_(answer) {}
  int32_t CountJustificationPoints(int32_t, int32_t, int32_t) noexcept override { return points_; }
  int32_t Traverse(BoxTraversal*, CascadeNode*, int32_t) noexcept override {
    walked.push_back(GetElement());
    return answer_;
  }

 private:
  int32_t points_;
  int32_t answer_;
};

class PlainTraversal : public BoxTraversal {
 public:
  using BoxTraversal::BoxTraversal;
  int32_t GetTranslationX() noexcept override { return 0; }
  int32_t GetTranslationY() noexcept override { return 0; }
  void Translate(int32_t, int32_t) noexcept override {}
};

class InlineTraversalTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    walked.clear();
    span_ = Element(HTML_ELEMENT_SPAN);
    box_ = Link(new (std::nothrow) InlineBox(span_, MakeOwn<InlineContent>()));
  }
  void TearDown() override {
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) delete *it;
    LayoutFixture::TearDown();
  }
  template <class Box>
  Box* Link(Box* box) {
    box->GetElement()->SetLayoutBox(box);
    boxes_.push_back(box);
    return box;
  }
  MarkupNode* Child(int32_t points, int32_t answer) {
    MarkupNode* element = Element(HTML_ELEMENT_B, span_);
    Link(new (std::nothrow) ChildBox(element, points, answer));
    return element;
  }

  MarkupNode* span_ = nullptr;
  InlineBox* box_ = nullptr;
  std::vector<LayoutNode*> boxes_;
};

TEST_F(InlineTraversalTest, ChildrenAreWalkedFromTheCurrentElementUntilOneStops) {
  MarkupNode* first = Child(0, 1);
  MarkupNode* second = Child(0, 1);
  MarkupNode* third = Child(0, 0);
  MarkupNode* fourth = Child(0, 1);
  // A child without a box is passed over.
  Element(HTML_ELEMENT_I, span_);
  PageDocumentDouble document;
  PlainTraversal traversal(&document);
  CascadeNode node;
  InlineLineRecord line;
  EXPECT_EQ(box_->TraverseChildren(&traversal, &node, &line, 0), 0);
  EXPECT_EQ(walked, (std::vector<MarkupNode*>{first, second, third}));

  // Resuming inside the second child's subtree starts at the second child.
  walked.clear();
  MarkupNode* inside = Element(HTML_ELEMENT_I, second);
  line.current_element = inside;
  EXPECT_EQ(box_->TraverseChildren(&traversal, &node, &line, 0), 0);
  EXPECT_EQ(walked, (std::vector<MarkupNode*>{second, third}));
  EXPECT_EQ(line.current_element, nullptr);

  // A current element outside the span does not move the start.
  walked.clear();
  line.current_element = Element(HTML_ELEMENT_B);
  box_->TraverseChildren(&traversal, &node, &line, 0);
  EXPECT_EQ(walked.front(), first);
  (void)fourth;
}

TEST_F(InlineTraversalTest, JustificationSpreadsTheLineExtraOverItsBoxes) {
  // The span's points are its children's positive counts: 2 + 3.
  Child(2, 1);
  Child(-1, 1);
  Child(3, 1);
  EXPECT_EQ(box_->CountJustificationPoints(0, -1, 0), 5);
  MarkupNode* other_span = Element(HTML_ELEMENT_SPAN);
  InlineBox* other = Link(new (std::nothrow) InlineBox(other_span, MakeOwn<InlineContent>()));
  Link(new (std::nothrow) ChildBox(Element(HTML_ELEMENT_B, other_span), 2, 1));
  // 8 points in the line: 7 gaps share 23 px.
  InlineLineRecord line;
  line.justify_points = 8;
  line.justify_extra = 23;
  box_->AddJustification(&line);
  EXPECT_EQ(line.justify_index, 6);
  EXPECT_EQ(line.justify_offset, 23 * 5 / 7);
  other->AddJustification(&line);
  EXPECT_EQ(line.justify_offset, 23);

  // A line of one point has no gap: nothing is added.
  InlineLineRecord single;
  single.justify_points = 1;
  single.justify_extra = 23;
  box_->AddJustification(&single);
  EXPECT_EQ(single.justify_offset, 0);
}

TEST_F(InlineTraversalTest, AVisitorThatDoesNotCareEntersAndAcceptsEverything) {
  PageDocumentDouble document;
  PlainTraversal traversal(&document);
  EXPECT_EQ(traversal.state, TRAVERSAL_FIRST_PASS);
  EXPECT_EQ(traversal.failed, 0);
  EXPECT_EQ(traversal.document, &document);
  EXPECT_EQ(traversal.GetView(), document.view);
  EXPECT_FALSE(traversal.IgnoresPaintOrder());
  TraversalScratch scratch;
  EXPECT_TRUE(traversal.EnterInlineBox(nullptr, box_, TraversalRect{}, InlineFragment{}, &scratch));
  EXPECT_TRUE(traversal.EnterLine(nullptr, nullptr, nullptr, &scratch));
  EXPECT_TRUE(traversal.EnterTable(nullptr, nullptr, 0, 0));
  EXPECT_TRUE(traversal.AcceptPositionedBox(nullptr, nullptr));
  EXPECT_FALSE(traversal.WantsSpaceItems(nullptr, nullptr));

  // Entering a box pushes its cascade node once.
  CascadeNode parent;
  CascadeNode* child = nullptr;
  EXPECT_TRUE(traversal.EnterBox(&parent, &child, box_, &scratch));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Element(), span_);
  CascadeNode* kept = child;
  EXPECT_TRUE(traversal.EnterBox(&parent, &child, box_, &scratch));
  EXPECT_EQ(child, kept);
}

TEST_F(InlineTraversalTest, TheTargetPathHoldsTheTargetAndItsAncestors) {
  PageDocumentDouble document;
  PlainTraversal traversal(&document);
  MarkupNode* child = Element(HTML_ELEMENT_B, span_);
  EXPECT_FALSE(traversal.IsOnTargetPath(span_));
  traversal.target = child;
  EXPECT_TRUE(traversal.IsOnTargetPath(span_));
  EXPECT_TRUE(traversal.IsOnTargetPath(child));
  EXPECT_FALSE(traversal.IsOnTargetPath(Element(HTML_ELEMENT_DIV)));
  traversal.LeaveTarget(1, nullptr);
  EXPECT_EQ(traversal.targetDone, 1);
}

}  // namespace
}  // namespace layout_test
