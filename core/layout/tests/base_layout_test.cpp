// The base layout every box runs first, the border queries of the layout
// record's style, and the width reports to a measuring container.
#include <gtest/gtest.h>

#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// Lays out boxes against doubles and checks the returned status, the sizes written to the node's
// own style copy and the widths that reach the container. The fixture gives the cascade double
// three styles: the parent's, the node's shared one and the node's own copy, so a test can tell
// which of them was read or written. Tests change these styles or the double's switches first,
// then call Lay or ReportContentWidths. ReportWidthsTest builds on this with a recording container
// and boxes that already carry a layout record.
class BaseLayoutTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    // The child has to exist before the maps below are filled, because they are keyed by node
    // address.
    parent_node_.PushChild(nullptr);
    node_ = parent_node_.Next();
    cascade_.styles[&parent_node_] = &parent_style_;
    cascade_.styles[node_] = &style_;
    // This entry is what the double hands out when layout asks for a private copy of the node's
    // style; tests empty the map to make that request fail.
    cascade_.own_styles[node_].style = &own_;
    // The parent's sizes all differ from the child's below, so a value copied from the parent is
    // recognisable.
    parent_style_.width = 200;
    parent_style_.height = 100;
    parent_style_.minWidth = 10;
    parent_style_.maxWidth = 300;
    parent_style_.minHeight = 20;
    parent_style_.maxHeight = 400;
    // Both styles start out equal, so any later difference between them shows which one layout
    // wrote to.
    for (ComputedStyle* style : {&style_, &own_}) {
      style->width = 50;
      style->height = 60;
      style->maxWidth = 70;
      style->maxHeight = 80;
      style->minWidth = 5;
      style->minHeight = 6;
      style->marginLeft = 11;
      style->marginRight = 12;
      style->paddingLeft = 13;
      style->paddingRight = 14;
    }
  }
  // Each call uses the same node and context, so what one layout writes to own_ is still there for
  // the next call in the same test.
  int32_t Lay(LayoutNode* box) { return box->Layout(node_, &context_, nullptr, 0); }

  CascadeDouble cascade_;
  CascadeNode parent_node_;
  CascadeNode* node_ = nullptr;
  ComputedStyle parent_style_;
  ComputedStyle style_;
  ComputedStyle own_;
  // Members are built in declaration order, and state_ and context_ each take the address of the
  // member before them, so these three must stay in this order.
  PageDocumentDouble document_;
  PageLayoutStateDouble state_{&document_};
  LayoutContext context_{&state_};
};

TEST_F(BaseLayoutTest, WithNothingToPrepareTheStyleIsLeftAlone) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  BlockBox box(element, MakeOwn<BlockContent>());
  EXPECT_EQ(Lay(&box), LAYOUT_CONTINUE);
  TextBox text(element);
  EXPECT_EQ(Lay(&text), LAYOUT_CONTINUE);
  EXPECT_EQ(cascade_.own_requests, 0);
  EXPECT_EQ(document_.blinking, 0);
}

TEST_F(BaseLayoutTest, AMeasuredBoxDropsWhatItsFlagsSayInItsOwnCopy) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  Own<ContentDouble> owned = MakeOwn<ContentDouble>();
  BlockBox box(element, std::move(owned));
  cascade_.measuring = true;
  // Three bits are set across the two flag words and three fields change: marginLeft and
  // paddingRight become 0 and maxWidth becomes -1. The other fields checked keep their seeded 12,
  // 13 and 5.
  own_.layoutFlags = (1u << 16) | (1u << 19);
  own_.styleFlags = 1u << 7;
  EXPECT_EQ(Lay(&box), LAYOUT_CONTINUE);
  EXPECT_EQ(own_.marginLeft, 0);
  EXPECT_EQ(own_.marginRight, 12);
  EXPECT_EQ(own_.paddingLeft, 13);
  EXPECT_EQ(own_.paddingRight, 0);
  EXPECT_EQ(own_.minWidth, 5);
  EXPECT_EQ(own_.maxWidth, -1);
  // The shared style still has its seeded margin, so the drop was made in the private copy alone.
  EXPECT_EQ(style_.marginLeft, 11);
  // A node without content is not measured.
  TextBox text(element);
  // The counter is cleared because the block box above has already asked for a copy; measuring
  // stays on, so only the lack of content can keep it at 0.
  cascade_.own_requests = 0;
  EXPECT_EQ(Lay(&text), LAYOUT_CONTINUE);
  EXPECT_EQ(cascade_.own_requests, 0);
  // Without memory for the copy the layout ends.
  cascade_.own_styles.clear();
  EXPECT_EQ(Lay(&box), LAYOUT_ABORT);
}

TEST_F(BaseLayoutTest, BlinkingTextMarksTheDocumentAndEveryAncestor) {
  PageDocumentDouble top;
  document_.parent = &top;
  // Underline is set along with blink, so the test passes only if the blink bit is picked out of
  // the mask rather than compared with the whole value.
  style_.textDecoration = ComputedStyle::DECORATION_BLINK | ComputedStyle::DECORATION_UNDERLINE;
  MarkupNode* element = Element(HTML_ELEMENT_SPAN);
  TextGroupBox group(element);
  EXPECT_EQ(Lay(&group), LAYOUT_CONTINUE);
  // A count of exactly 1 on both documents shows that the walk up the parent link marks each of
  // them once.
  EXPECT_EQ(document_.blinking, 1);
  EXPECT_EQ(top.blinking, 1);
}

TEST_F(BaseLayoutTest, AFirstLineWrapperTakesItsOwnersSizesAndAMarqueeCopyIsAuto) {
  MarkupNode* wrapper = Element(HTML_ELEMENT_SPAN);
  wrapper->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LINE);
  BlockBox box(wrapper, MakeOwn<BlockContent>());
  EXPECT_EQ(Lay(&box), LAYOUT_CONTINUE);
  // All six sizes move from the parent's style into the copy; the width, for example, goes from 50
  // to 200.
  EXPECT_EQ(own_.width, 200);
  EXPECT_EQ(own_.height, 100);
  EXPECT_EQ(own_.minWidth, 10);
  EXPECT_EQ(own_.maxWidth, 300);
  EXPECT_EQ(own_.minHeight, 20);
  EXPECT_EQ(own_.maxHeight, 400);

  MarkupNode* marquee = Element(HTML_ELEMENT_MARQUEE);
  marquee->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LINE);
  BlockBox inner(marquee, MakeOwn<BlockContent>());
  EXPECT_EQ(Lay(&inner), LAYOUT_CONTINUE);
  // The wrapper's layout left 200 and 100 in own_, so the auto values can only come from this
  // second call. Width and height each have their own auto constant.
  EXPECT_EQ(own_.width, ComputedStyle::AUTO_16);
  EXPECT_EQ(own_.height, ComputedStyle::AUTO_32);

  cascade_.own_styles.clear();
  EXPECT_EQ(Lay(&inner), LAYOUT_ABORT);
}

TEST_F(BaseLayoutTest, AReplacedElementWithGeneratedPartsIsSizedByItsContent) {
  struct Case {
    int32_t type;
    uint32_t rule;
    bool has_content_value;
    bool sized;
  };
  // A row is sized when a replaced type, a before or after rule and the absence of a content value
  // come together; the unsized rows each break one of these conditions.
  const Case cases[] = {
      {HTML_ELEMENT_IMG, MarkupNode::STATE_BEFORE_RULE, false, true},
      {HTML_ELEMENT_TEXTAREA, MarkupNode::STATE_AFTER_RULE, false, true},
      {HTML_ELEMENT_KEYGEN, MarkupNode::STATE_AFTER_RULE, false, true},
      {HTML_ELEMENT_IMG, 0, false, false},
      {HTML_ELEMENT_IMG, MarkupNode::STATE_BEFORE_RULE, true, false},
      {HTML_ELEMENT_DIV, MarkupNode::STATE_BEFORE_RULE, false, false},
      // Inline frames count only while the display preference shows them,
      // and no preference store is there.
      {HTML_ELEMENT_IFRAME, MarkupNode::STATE_BEFORE_RULE, false, false},
  };
  // Only a non-null address is wanted here. No StyleDecl lies behind it, so code reached from this
  // test must not dereference it.
  const auto* some_value = reinterpret_cast<const StyleDecl*>(&cases);
  for (const Case& c : cases) {
    // Cleared for each row, so that the flag tells whether this layout, and not an earlier one,
    // asked for the private copy.
    cascade_.own_styles[node_].made = false;
    own_.width = 50;
    own_.minWidth = 5;
    style_.content = c.has_content_value ? some_value : nullptr;
    MarkupNode* element = Element(c.type);
    // For the row whose rule is 0 the mask names no bit, which leaves the element without a
    // generated part.
    element->SetState(c.rule, true);
    BlockBox box(element, MakeOwn<BlockContent>());
    EXPECT_EQ(Lay(&box), LAYOUT_CONTINUE);
    EXPECT_EQ(cascade_.own_styles[node_].made, c.sized) << c.type;
    if (!c.sized) continue;
    EXPECT_EQ(own_.width, ComputedStyle::AUTO_16);
    EXPECT_EQ(own_.height, ComputedStyle::AUTO_32);
    EXPECT_EQ(own_.minWidth, 0);
    EXPECT_EQ(own_.maxWidth, -1);
    EXPECT_EQ(own_.minHeight, 0);
    EXPECT_EQ(own_.maxHeight, -1);
  }
}

// Records the widths the box reports.
class MeasuringContainer : public BlockContent {
 public:
  bool IsMeasuring() const noexcept override { return measuring; }
  // Each report replaces the one before, so a test sees the last call only.
  void AddChildWidths(int32_t narrow, int32_t minimum, int32_t maximum) noexcept override {
    child = {narrow, minimum, maximum};
  }
  void AddLineWidths(LayoutContext*, int32_t, int32_t narrow, int32_t minimum, int32_t maximum,
                     bool is_float, bool left) noexcept override {
    line = {narrow, minimum, maximum};
    // True only for a left float; false can mean a right float as well as a line item that does
    // not float.
    float_left = is_float && left;
  }
  void AddExtraWidth(int32_t width) noexcept override { extra = width; }

  bool measuring = false;
  // Both stay empty until a report arrives, which lets a test prove that the other route was not
  // taken.
  std::vector<int32_t> child, line;
  bool float_left = false;
  // The start value is none of the widths the tests expect, so a missing call is not mistaken for
  // a reported 0.
  int32_t extra = -999;
};

class ReportWidthsTest : public BaseLayoutTest {
 protected:
  void SetUp() override {
    BaseLayoutTest::SetUp();
    cascade_.container = &container_;
    element_ = Element(HTML_ELEMENT_DIV);
  }
  // The box with a record on the node, as during layout.
  template <class Box>
  Own<Box> BoxDuringLayout() {
    Own<Box> box(new (std::nothrow) Box(element_, MakeOwn<BlockContent>()));
    // The record ties the box to node_, and through it GetLayoutStyle finds style_; once it is
    // released that lookup gives null.
    box->AttachLayoutRecord(MakeOwn<LayoutRecord>(nullptr, node_));
    return box;
  }

  MeasuringContainer container_;
  MarkupNode* element_ = nullptr;
};

TEST_F(ReportWidthsTest, MarginsAreAddedAndNothingNegativeIsReported) {
  Own<BlockBox> box = BoxDuringLayout<BlockBox>();
  style_.marginLeft = 10;
  style_.marginRight = -4;
  box->ReportContentWidths(&context_, 3, 100, 300, 0, 50);
  // The margins sum to 10 - 4 = 6, which turns 100 into 106, 300 into 306 and the extra width of
  // 50 into 56.
  EXPECT_EQ(container_.child, (std::vector<int32_t>{106, 106, 306}));
  EXPECT_EQ(container_.extra, 56);
  // A value that the margins would make negative is reported as 0.
  style_.marginLeft = -20;
  style_.marginRight = 0;
  box->ReportContentWidths(&context_, 1, 5, 30, 0, 0);
  // The minimum is 5 - 20 = -15 and is raised to 0, while the maximum is 30 - 20 = 10 and stays.
  EXPECT_EQ(container_.child, (std::vector<int32_t>{0, 0, 10}));
  // Margins the measuring dropped do not count.
  style_.marginLeft = 10;
  style_.marginRight = 7;
  style_.layoutFlags = 1u << 18;
  box->ReportContentWidths(&context_, 1, 100, 200, 0, 0);
  // Only the left margin of 10 is added; with the flag set, the right margin of 7 is left out.
  EXPECT_EQ(container_.child, (std::vector<int32_t>{110, 110, 210}));
}

TEST_F(ReportWidthsTest, FloatsReportToTheLineWithTheirSide) {
  Own<FloatBox> box = BoxDuringLayout<FloatBox>();
  style_.marginLeft = 0;
  style_.marginRight = 0;
  // With both margins at 0 the content widths arrive unchanged, so this test is about the route:
  // AddLineWidths is called and AddChildWidths is not.
  box->ReportContentWidths(&context_, 1, 40, 80, 0, 0);
  EXPECT_EQ(container_.line, (std::vector<int32_t>{40, 40, 80}));
  EXPECT_TRUE(container_.child.empty());
  EXPECT_FALSE(container_.float_left);
}

TEST_F(ReportWidthsTest, APercentageWidthWhileMeasuringGivesTheBoxWidth) {
  container_.measuring = true;
  Own<BlockBox> box = BoxDuringLayout<BlockBox>();
  style_.marginLeft = 10;
  style_.marginRight = 10;
  // With this value borders and paddings stay out of both terms: the seeded paddings of 13 and 14
  // are still set, yet d comes from the margins' 20 alone.
  style_.boxSizing = 0;
  struct Case {
    // A negative width is a percentage, so -50 stands for 50%.
    int16_t width;
    int32_t content_width;
    int32_t expected;
  };
  const Case cases[] = {
      // e = w * 100 / p rounded up; d = margins * 100 / (100 - p) rounded up.
      {-50, 100, 200},   // e 200, d 40
      {-50, 10, 40},     // e 20, d 40
      {-100, 30, 30},    // p 100: no margin term
      {-150, 30, 20},    // wider than 100: no margin term
      {-1, 500, 32767},  // clamped
      {-30, 0, 29},      // e 0, d 2000 / 70 rounded up
  };
  // The larger of e and d is reported: for -50 with content 10, e is 20 and d is 40, so the result
  // is 40.
  for (const Case& c : cases) {
    style_.width = c.width;
    box->ReportContentWidths(&context_, 1, c.content_width, c.content_width, 0, 0);
    EXPECT_EQ(container_.child[1], c.expected) << c.width << " " << c.content_width;
  }
  // Content-box sizing takes borders and paddings out of the content width
  // and into the margin term.
  style_.boxSizing = 161;
  style_.width = -50;
  style_.borderLeftWidth = 2;
  style_.borderRightWidth = 3;
  // Replaces the seeded padding, so that borders and paddings add up to 2 + 3 + 0 + 5 = 10.
  style_.paddingLeft = 0;
  style_.paddingRight = 5;
  box->ReportContentWidths(&context_, 1, 110, 110, 0, 0);
  EXPECT_EQ(container_.child[1], 200);  // e (110 - 10) * 2, d (20 + 10) * 2
}

TEST_F(ReportWidthsTest, TheRecordStyleGivesTheBorderWidths) {
  Own<BlockBox> box = BoxDuringLayout<BlockBox>();
  style_.borderTopWidth = 1;
  style_.borderLeftWidth = 2;
  style_.borderRightWidth = 3;
  style_.borderBottomWidth = 4;
  // The pointers are compared, not the values: the box reads the cascade's style itself, so later
  // edits to style_ show through.
  EXPECT_EQ(box->GetLayoutStyle(), &style_);
  EXPECT_EQ(box->GetRecordBorderTop(), 1);
  EXPECT_EQ(box->GetRecordBorderLeft(), 2);
  EXPECT_EQ(box->GetRecordBorderRight(), 3);
  EXPECT_EQ(box->GetRecordBorderBottom(), 4);
  int32_t top = 0, left = 0, right = 0, bottom = 0;
  box->GetBorderWidths(&style_, &top, &left, &right, &bottom);
  // Packing the four widths into one decimal number makes any swapped pair of sides show up in a
  // single check.
  EXPECT_EQ(top * 1000 + left * 100 + right * 10 + bottom, 1234);
  box->ReleaseLayoutRecord();
  EXPECT_EQ(box->GetLayoutStyle(), nullptr);
  // Without a record there is no style to read, and -1 marks that, as 0 would be a valid border
  // width.
  EXPECT_EQ(box->GetRecordBorderRight(), -1);
}

}  // namespace
}  // namespace layout_test
