// Blocks laid out through the child loop of a real container: the fast
// path that skips an unchanged subtree, what the view is told when a
// block moves or changes size, and relatively positioned blocks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/reflow/block_reports.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/reflow/positioned_box.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/reflow/reflow_fixture.h"

namespace layout_test {
namespace {

// A container that counts how often its children are laid out and answers
// the size question as the test sets it.
class CountingContent : public BlockContent {
 public:
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override {
    ++layouts;
    return ContainerContent::LayoutChildren(node, context, start, position);
  }
  // As a container sizes itself: the width it is given.
  int32_t Layout(CascadeNode*, LayoutContext*) noexcept override {
    width_ = GetBoxSide()->GetBoxWidth();
    return size_answer;
  }

  void SetWidth(int32_t width) { width_ = width; }

  int layouts = 0;
  int32_t size_answer = CONTENT_UNCHANGED;
};

class InvalidationRecorder : public InvalidationTarget {
 public:
  InvalidationRecorder() { InvalidationTarget::Install(this); }
  ~InvalidationRecorder() override { InvalidationTarget::Install(nullptr); }
  void GetViewTranslation(int32_t* x, int32_t* y) override {
    *x = tx;
    *y = ty;
  }
  void GetScrollPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void Invalidate(const BoxRect& rect, int32_t) override { rects.push_back(rect); }
  void Translate(int32_t dx, int32_t dy) override {
    tx += dx;
    ty += dy;
  }

  int32_t tx = 0;
  int32_t ty = 0;
  std::vector<BoxRect> rects;
};

// A cascade whose nodes head a z-order list the test holds, and which
// gives a node the float lists the test names for it.
class StackingCascade : public CascadeDouble {
 public:
  ZOrderList* GetStackingContext(CascadeNode*) override { return &list; }
  FormattingContextLists* GetFormattingContext(CascadeNode* node) override {
    auto it = formatting.find(node);
    return it != formatting.end() ? it->second : CascadeDouble::GetFormattingContext(node);
  }
  ZOrderList list;
  std::map<CascadeNode*, FormattingContextLists*> formatting;
};

struct Part {
  MarkupNode* element = nullptr;
  BlockBox* box = nullptr;
  CountingContent* content = nullptr;
  std::unique_ptr<CascadeNode> node = std::make_unique<CascadeNode>();
  std::unique_ptr<ComputedStyle> style = std::make_unique<ComputedStyle>();
};

class BlockLayoutTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    parts_.reserve(8);
  }
  void TearDown() override {
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) delete it->box;
    parts_.clear();
    ReflowFixture::TearDown();
  }
  template <class Box = BlockBox>
  Part& Add(Part* parent) {
    parts_.emplace_back();
    Part& part = parts_.back();
    ResetStyle(part.style.get());
    part.element = Element(HTML_ELEMENT_DIV, parent ? parent->element : nullptr);
    auto content = MakeOwn<CountingContent>();
    part.content = content.get();
    part.box = new (std::nothrow) Box(part.element, std::move(content));
    part.element->SetLayoutBox(part.box);
    cascade_.styles[part.node.get()] = part.style.get();
    chain_.nodes[part.element] = part.node.get();
    if (parent) {
      cascade_.containers[part.node.get()] = parent->box->GetContainerContent();
    } else {
      part.box->GetBoxSide()->SetBoxWidth(200);
    }
    return part;
  }
  // The root part's children laid out, as a pass does for its head.
  int32_t Run(Part& root) {
    // Each pass starts with nothing moved above.
    context_.resume_offset = 0;
    root.box->AttachLayoutRecord(MakeOwn<BlockLayoutRecord>(nullptr, root.node.get()));
    ContainerContent* content = root.box->GetContainerContent();
    int32_t status =
        content->LayoutChildren(root.node.get(), &context_, nullptr, CONTENT_FROM_START);
    if (status == CONTENT_DONE) status = content->FinishLayout(&context_);
    root.box->DropLayoutRecords();
    return status;
  }

  StackingCascade cascade_;
  NodeChain chain_{&cascade_};
  InvalidationRecorder view_;
  LayoutContext context_{nullptr};
  std::vector<Part> parts_;
};

TEST_F(BlockLayoutTest, AnUnchangedBlockAtItsOldPlaceIsNotLaidOutAgain) {
  Part& root = Add(nullptr);
  Part& a = Add(&root);
  a.style->height = 20;
  Part& b = Add(&root);
  b.style->height = 30;
  Part& inner = Add(&b);
  inner.style->height = 10;
  ASSERT_EQ(Run(root), CONTENT_DONE);
  EXPECT_EQ(b.content->layouts, 1);
  EXPECT_EQ(inner.content->layouts, 1);
  EXPECT_EQ(b.box->GetY(), 20);

  // Nothing changed: the subtree below each child is skipped, and the
  // child keeps its geometry.
  ASSERT_EQ(Run(root), CONTENT_DONE);
  EXPECT_EQ(a.content->layouts, 1);
  EXPECT_EQ(b.content->layouts, 1);
  EXPECT_EQ(inner.content->layouts, 1);
  EXPECT_EQ(b.box->GetY(), 20);
  EXPECT_EQ(b.box->GetHeight(), 30);
  EXPECT_EQ(root.box->GetHeight(), 50);
  // Every record is gone after the pass.
  EXPECT_EQ(b.box->GetLayoutRecord(), nullptr);

  struct Row {
    const char* name;
    void (*change)(Part& a, Part& b, LayoutContext* context);
    bool b_laid_out;
  } rows[] = {
      {"its element is dirty",
       [](Part&, Part& b, LayoutContext*) {
         b.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
       },
       true},
      {"it moved down",
       [](Part& a, Part&, LayoutContext*) {
         a.style->height = 25;
         a.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
       },
       true},
      {"its content asks for a layout",
       [](Part&, Part& b, LayoutContext*) { b.content->size_answer = CONTENT_STOP; }, true},
      {"the medium is paged", [](Part&, Part&, LayoutContext* c) { c->paged_medium = 1; }, true},
      {"the pass stops inside it",
       [](Part&, Part& b, LayoutContext* c) { c->stop_element = b.element->FirstChildNode(); },
       true},
      {"it is a run-in", [](Part&, Part& b, LayoutContext*) { b.style->display = CSS_KW_RUN_IN; },
       true},
      {"it is compact", [](Part&, Part& b, LayoutContext*) { b.style->display = CSS_KW_COMPACT; },
       true},
      {"a sibling before it changed without moving it",
       [](Part& a, Part&, LayoutContext*) {
         a.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Run(root), CONTENT_DONE);
    const int before = b.content->layouts;
    row.change(a, b, &context_);
    const int32_t status = Run(root);
    if (!context_.stop_element) {
      EXPECT_EQ(status, CONTENT_DONE);
    }
    EXPECT_EQ(b.content->layouts - before, row.b_laid_out ? 1 : 0);
    context_ = LayoutContext{nullptr};
    a.style->height = 20;
    b.content->size_answer = CONTENT_UNCHANGED;
    b.style->display = CSS_KW_BLOCK;
  }
}

TEST_F(BlockLayoutTest, TheViewIsToldWhatMovedOrChangedSize) {
  Part& root = Add(nullptr);
  Part& a = Add(&root);
  a.style->height = 20;
  Part& b = Add(&root);
  b.style->height = 30;
  view_.tx = 100;
  view_.ty = 1000;
  ASSERT_EQ(Run(root), CONTENT_DONE);
  // New boxes appear where they were placed, in view coordinates.
  ASSERT_EQ(view_.rects.size(), 4u);
  EXPECT_EQ(view_.rects[3].x, 100);
  EXPECT_EQ(view_.rects[3].y, 1020);
  EXPECT_EQ(view_.rects[3].height, 30);
  // The translation is back where it was.
  EXPECT_EQ(view_.tx, 100);
  EXPECT_EQ(view_.ty, 1000);

  struct Row {
    const char* name;
    int32_t a_height;
    bool b_border;
    int32_t b_height;
    std::vector<std::vector<int32_t>> rects;  // x, y, width, height
  } rows[] = {
      {"nothing changed", 20, false, 30, {}},
      // Only the band between the old and the new bottom.
      {"grew taller", 20, false, 45, {{100, 1050, 200, 15}}},
      {"shrank", 20, false, 10, {{100, 1030, 200, 20}}},
      // A bordered box is painted again whole, old and new.
      {"grew taller with a border", 20, true, 45, {{100, 1020, 200, 30}, {100, 1020, 200, 45}}},
      // The block above only grew; the moved one is painted old and new.
      {"moved", 25, false, 30, {{100, 1020, 200, 5}, {100, 1020, 200, 30}, {100, 1025, 200, 30}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    a.style->height = 20;
    b.style->height = 30;
    b.style->borderTopWidth = 0;
    b.style->borderTopStyle = CSS_KW_NONE;
    a.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    b.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    ASSERT_EQ(Run(root), CONTENT_DONE);
    view_.rects.clear();
    a.style->height = row.a_height;
    b.style->height = row.b_height;
    if (row.b_border) {
      b.style->borderTopWidth = 0;
      b.style->borderLeftWidth = 1;
      b.style->borderLeftStyle = CSS_KW_SOLID;
    }
    a.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    b.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    ASSERT_EQ(Run(root), CONTENT_DONE);
    std::vector<std::vector<int32_t>> seen;
    for (const BoxRect& rect : view_.rects)
      seen.push_back({rect.x, rect.y, rect.width, rect.height});
    EXPECT_EQ(seen, row.rects);
    b.style->borderLeftWidth = 0;
    b.style->borderLeftStyle = CSS_KW_NONE;
  }
}

TEST_F(BlockLayoutTest, ARelativeBlockIsShownShiftedWhileTheFlowKeepsItsPlace) {
  Part& root = Add(nullptr);
  Part& shifted = Add<RelativeStackingBlockBox>(&root);
  shifted.style->height = 20;
  shifted.style->position = CSS_KW_RELATIVE;
  shifted.style->left = 7;
  shifted.style->top = 5;
  shifted.style->zIndex = 3;
  Part& after = Add(&root);
  after.style->height = 10;
  ASSERT_EQ(Run(root), CONTENT_DONE);
  EXPECT_EQ(shifted.box->GetX(), 7);
  EXPECT_EQ(shifted.box->GetY(), 5);
  EXPECT_EQ(after.box->GetY(), 20);
  EXPECT_EQ(root.box->GetHeight(), 30);
  ZOrderEntry* entry = shifted.box->GetListEntry();
  EXPECT_EQ(entry->List(), cascade_.list.Ordered());
  EXPECT_EQ(entry->GetZ(), 3);

  // Laid out again unchanged it stays where it is shown.
  ASSERT_EQ(Run(root), CONTENT_DONE);
  EXPECT_EQ(shifted.content->layouts, 1);
  EXPECT_EQ(shifted.box->GetX(), 7);
  EXPECT_EQ(shifted.box->GetY(), 5);
  EXPECT_EQ(after.box->GetY(), 20);
}

TEST_F(BlockLayoutTest, ABlockOutsideAContainerBeingLaidOutOnlyGetsItsStyleReady) {
  Part& root = Add(nullptr);
  Part& child = Add(&root);
  EXPECT_EQ(child.box->Layout(child.node.get(), &context_, nullptr, INT32_MIN), LAYOUT_CONTINUE);
  EXPECT_EQ(child.content->layouts, 0);
  EXPECT_EQ(child.box->GetLayoutRecord(), nullptr);
}

class FloatLayoutTest : public BlockLayoutTest {
 protected:
  // A root 200 wide heading its formatting context.
  void SetUp() override {
    BlockLayoutTest::SetUp();
    root_ = &Add<ScrollBlockBox>(nullptr);
    root_->content->SetWidth(200);
  }
  template <class Box = FloatBox>
  Part& AddFloat(int16_t side, int16_t width, int32_t height) {
    Part& part = Add<Box>(root_);
    part.style->cssFloat = side;
    part.style->width = width;
    part.style->height = height;
    return part;
  }
  static FloatBox* Float(Part& part) { return static_cast<FloatBox*>(part.box); }
  FloatList* Floats() { return root_->box->GetFormattingContext()->Floats(); }

  Part* root_ = nullptr;
};

TEST_F(FloatLayoutTest, FloatsStandSideBySideOutOfTheFlowWithTheirOuterEdges) {
  Part& left = AddFloat(CSS_KW_LEFT, 50, 30);
  left.style->marginRight = 5;
  Part& right = AddFloat(CSS_KW_RIGHT, 40, 20);
  right.style->marginLeft = 3;
  Part& second = AddFloat(CSS_KW_LEFT, 20, 10);
  second.style->marginTop = 4;
  second.style->marginBottom = 6;
  Part& block = Add(root_);
  block.style->height = 10;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);

  struct Row {
    const char* name;
    Part* part;
    int32_t x, y;
    int16_t edge;
    bool left;
  } rows[] = {
      // A left float's edge reaches to its right margin edge, a right
      // float's back to its left margin edge.
      {"left float", &left, 0, 0, 55, true},
      {"right float", &right, 160, 0, 3, false},
      {"second left float, beside the first", &second, 55, 4, 20, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FloatBox* box = Float(*row.part);
    EXPECT_EQ(box->GetX(), row.x);
    EXPECT_EQ(box->GetY(), row.y);
    EXPECT_EQ(box->GetOuterEdge(), row.edge);
    EXPECT_EQ((box->GetFloatFlags() & FloatBox::FLOAT_LEFT) != 0, row.left);
    EXPECT_EQ(box->GetFloatEntry()->List(), Floats());
    EXPECT_EQ(box->GetLayoutRecord(), nullptr);
  }
  EXPECT_EQ(Float(second)->GetMarginTop(), 4);
  EXPECT_EQ(Float(second)->GetMarginSum(), 10);
  // The floats take no room in the flow.
  EXPECT_EQ(block.box->GetY(), 0);
  EXPECT_EQ(left.content->layouts, 1);
}

TEST_F(FloatLayoutTest, AClearingFloatGoesBelowTheFloatsItClears) {
  Part& first = AddFloat(CSS_KW_LEFT, 50, 30);
  first.style->marginBottom = 4;
  AddFloat(CSS_KW_RIGHT, 40, 60);
  Part& cleared = AddFloat(CSS_KW_LEFT, 20, 10);
  cleared.style->clear = CSS_KW_LEFT;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  // Below the left float's margin box, not the right one.
  EXPECT_EQ(Float(cleared)->GetX(), 0);
  EXPECT_EQ(Float(cleared)->GetY(), 34);
  EXPECT_TRUE(Float(cleared)->GetFloatFlags() & FloatBox::FLOAT_CLEARS);
  EXPECT_FALSE(Float(first)->GetFloatFlags() & FloatBox::FLOAT_CLEARS);
}

TEST_F(FloatLayoutTest, AnUnchangedFloatSkipsItsContentButKeepsItsEdgesAndPlace) {
  Part& first = AddFloat(CSS_KW_LEFT, 50, 30);
  first.style->marginRight = 5;
  Part& second = AddFloat(CSS_KW_LEFT, 20, 10);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(first.content->layouts, 1);
  EXPECT_EQ(second.content->layouts, 1);
  // A skipped float still measures the floats after it off its edge.
  EXPECT_EQ(Float(first)->GetOuterEdge(), 55);
  EXPECT_EQ(Float(second)->GetX(), 55);
  EXPECT_EQ(Float(first)->GetFloatEntry()->List(), Floats());

  // Dirty, it is laid out again at its new width, and the float beside it
  // follows.
  first.style->width = 70;
  first.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(first.content->layouts, 2);
  EXPECT_EQ(Float(first)->GetOuterEdge(), 75);
  EXPECT_EQ(Float(second)->GetX(), 75);
}

TEST_F(FloatLayoutTest, ARelativeFloatIsShownShiftedWithItsOuterEdgesWhereItWasPlaced) {
  Part& shifted = AddFloat<RelativeStackingFloatBox>(CSS_KW_LEFT, 50, 30);
  shifted.style->position = CSS_KW_RELATIVE;
  shifted.style->left = 7;
  shifted.style->top = 5;
  shifted.style->zIndex = 2;
  shifted.style->marginRight = 5;
  Part& beside = AddFloat(CSS_KW_LEFT, 20, 10);
  Part& right = AddFloat<RelativeFloatBox>(CSS_KW_RIGHT, 40, 10);
  right.style->position = CSS_KW_RELATIVE;
  right.style->left = -6;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first layout" : "skipped layout");
    ASSERT_EQ(Run(*root_), CONTENT_DONE);
    FloatBox* box = Float(shifted);
    EXPECT_EQ(box->GetX(), 7);
    EXPECT_EQ(box->GetY(), 5);
    EXPECT_EQ(box->GetOuterEdge(), 55 - 7);
    // Its margin box is measured from where it was placed.
    EXPECT_EQ(box->GetMarginTop(), 5);
    EXPECT_EQ(Float(beside)->GetX(), 55);
    EXPECT_EQ(Float(beside)->GetY(), 0);
    EXPECT_EQ(Float(right)->GetX(), 160 - 6);
    EXPECT_EQ(Float(right)->GetOuterEdge(), -6);
    EXPECT_EQ(box->GetListEntry()->List(), cascade_.list.Ordered());
    EXPECT_EQ(box->GetListEntry()->GetZ(), 2);
  }
  EXPECT_EQ(shifted.content->layouts, 1);
}

TEST_F(FloatLayoutTest, AMovedBlockLaysOutItsUnchangedChildrenAgainOnlyBesideFloats) {
  AddFloat(CSS_KW_LEFT, 50, 10);
  Part& above = Add(root_);
  above.style->height = 20;
  Part& moved = Add(root_);
  moved.style->height = 30;
  Part& inner = Add(&moved);
  inner.style->height = 10;
  for (bool floats : {false, true}) {
    SCOPED_TRACE(floats ? "floats in its lists" : "no floats");
    cascade_.formatting[moved.node.get()] = floats ? root_->box->GetFormattingContext() : nullptr;
    above.style->marginBottom = 0;
    above.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    ASSERT_EQ(Run(*root_), CONTENT_DONE);
    const int moved_before = moved.content->layouts;
    const int inner_before = inner.content->layouts;
    // The block above keeps its size; only its margin moves the next one.
    above.style->marginBottom = 5;
    above.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    ASSERT_EQ(Run(*root_), CONTENT_DONE);
    EXPECT_EQ(moved.box->GetY(), 25);
    EXPECT_EQ(moved.content->layouts - moved_before, 1);
    // Its child stays where it was in it, but floats may now reach it.
    EXPECT_EQ(inner.content->layouts - inner_before, floats ? 1 : 0);
  }
}

TEST_F(FloatLayoutTest, RunningOutOfMemoryAnywhereAbortsThePassAndLeavesNoRecord) {
  AddFloat<RelativeFloatBox>(CSS_KW_LEFT, 50, 30).style->position = CSS_KW_RELATIVE;
  Part& right = AddFloat(CSS_KW_RIGHT, 40, 20);
  Part& inner = Add(&right);
  inner.style->height = 15;
  Add(root_).style->height = 10;
  const int32_t used = Used();
  // The recorder's own list must not be what fails.
  view_.rects.reserve(4096);
  const uint64_t failures = SweepAllocationFailures([&] {
    for (Part& part : parts_) part.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    const int32_t status = Run(*root_);
    EXPECT_TRUE(status == CONTENT_DONE || status == LAYOUT_ABORT) << status;
    for (Part& part : parts_) EXPECT_EQ(part.box->GetLayoutRecord(), nullptr);
  });
  EXPECT_GT(failures, 0u);
  for (Part& part : parts_) part.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(Float(right)->GetX(), 160);
  EXPECT_EQ(Float(right)->GetOuterEdge(), 0);
  EXPECT_EQ(Used(), used);
}

class PositionedLayoutTest : public BlockLayoutTest {
 protected:
  // A root 200 wide holding a relatively positioned containing block with
  // 10 of padding and a 100 high block in its flow; the positioned box is
  // the block's second child.
  void SetUp() override {
    BlockLayoutTest::SetUp();
    root_ = &Add(nullptr);
    block_ = &Add<RelativeBlockBox>(root_);
    block_->style->position = CSS_KW_RELATIVE;
    block_->style->paddingLeft = 10;
    block_->style->paddingTop = 10;
    flow_ = &Add(block_);
    flow_->style->height = 100;
  }
  AbsoluteBlockBox* Box(Part& part) { return static_cast<AbsoluteBlockBox*>(part.box); }
  // As the tree marks a change: the element and every ancestor.
  static void Dirty(Part& part) {
    for (MarkupNode* at = part.element; at; at = at->ParentNode()) {
      at->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    }
  }
  Part& Positioned(int16_t position = CSS_KW_ABSOLUTE) {
    Part& part = Add<AbsoluteBlockBox>(block_);
    part.style->position = position;
    return part;
  }

  InstalledViewport viewport_{320, 480};
  Part* root_ = nullptr;
  Part* block_ = nullptr;
  Part* flow_ = nullptr;
};

TEST_F(PositionedLayoutTest, BothSidesAutoStandAtTheStaticPlaceAndShrinkToWhatIsLeft) {
  Part& part = Positioned();
  part.style->marginLeft = 5;
  part.style->marginRight = 7;
  part.style->paddingLeft = 3;
  part.style->height = 20;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  AbsoluteBlockBox* box = Box(part);
  // Below the flow child, at the padding edge plus its margin.
  EXPECT_EQ(box->GetX(), 15);
  EXPECT_EQ(box->GetY(), 110);
  EXPECT_EQ(box->GetHorizontalOffset(), AbsoluteBlockBox::STATIC_LEFT);
  EXPECT_EQ(box->GetVerticalOffset(), AbsoluteBlockBox::STATIC_TOP);
  // 200 less both margins, its padding and the static left offset, plus
  // the padding back as the border-box width.
  EXPECT_EQ(box->GetBoxSide()->GetBoxWidth(), 200 - 12 - 3 - 10 + 3);
  // Out of the flow: the block is as high as its padding and flow child.
  EXPECT_EQ(block_->box->GetHeight(), 110);
}

TEST_F(PositionedLayoutTest, BothSidesAutoNeverShrinkBelowNothing) {
  Part& part = Positioned();
  part.style->marginLeft = 100;
  part.style->marginRight = 90;
  part.style->paddingLeft = 3;
  part.style->height = 20;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  // 200 - 190 - 3 is 7, and the static left offset of 10 takes it below
  // 0: only the padding is left.
  EXPECT_EQ(Box(part)->GetBoxSide()->GetBoxWidth(), 3);
  EXPECT_EQ(Box(part)->GetX(), 110);
}

TEST_F(PositionedLayoutTest, AnAutoWidthLeavesRoomForTheOffsetsGiven) {
  struct Row {
    const char* name;
    int16_t left, right;
    int32_t box_width;
  } rows[] = {
      {"left only", 10, ComputedStyle::AUTO_16, 200 - 10 - 3},
      {"right only", ComputedStyle::AUTO_16, 20, 200 - 20 - 3},
      {"both", 10, 20, 200 - 30 - 3},
      {"both zero", 0, 0, 200 - 3},
  };
  Part& part = Positioned();
  part.style->top = 0;
  part.style->height = 20;
  part.style->paddingLeft = 3;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    part.style->left = row.left;
    part.style->right = row.right;
    Dirty(part);
    ASSERT_EQ(Run(*root_), CONTENT_DONE);
    // The padding comes back in the border-box width.
    EXPECT_EQ(Box(part)->GetBoxSide()->GetBoxWidth(), row.box_width + 3);
  }
  // Between two offsets the box is as wide as they leave, not as the view.
  EXPECT_EQ(Box(part)->GetWidth(), 200);
}

TEST_F(PositionedLayoutTest, WidthsAreClampedWhereAMaximumIsSet) {
  struct Row {
    const char* name;
    int16_t width, min_width, max_width;
    int32_t box_width;
  } rows[] = {
      {"no maximum (-1)", 80, 0, -1, 80},
      {"no maximum (32767)", 80, 0, 32767, 80},
      {"above the maximum", 80, 0, 50, 50},
      {"below the minimum", 30, 60, -1, 60},
  };
  Part& part = Positioned();
  part.style->left = 0;
  part.style->top = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    part.style->width = row.width;
    part.style->minWidth = row.min_width;
    part.style->maxWidth = row.max_width;
    Dirty(part);
    ASSERT_EQ(Run(*root_), CONTENT_DONE);
    EXPECT_EQ(Box(part)->GetBoxSide()->GetBoxWidth(), row.box_width);
  }
}

TEST_F(PositionedLayoutTest, RightAndBottomAnchorsFollowTheContainingBlocksEdges) {
  Part& part = Positioned();
  part.style->right = 10;
  part.style->bottom = 0;
  part.style->width = 50;
  part.style->height = 20;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  AbsoluteBlockBox* box = Box(part);
  EXPECT_TRUE(box->GetPlacementA() & AbsoluteBlockBox::ANCHOR_RIGHT);
  EXPECT_TRUE(box->GetPlacementA() & AbsoluteBlockBox::ANCHOR_BOTTOM);
  // The block is 200 wide and, once its flow is laid out, 110 high.
  EXPECT_EQ(box->GetX(), 200 - 10 - 50);
  EXPECT_EQ(box->GetY(), 110 - 20);

  // The block grows after the box was placed: the box follows its bottom.
  flow_->style->height = 150;
  Dirty(*flow_);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(block_->box->GetHeight(), 160);
  EXPECT_EQ(box->GetY(), 160 - 20);
  // And its right edge when it gets wider.
  root_->box->GetBoxSide()->SetBoxWidth(300);
  Dirty(*block_);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(box->GetX(), 300 - 10 - 50);
}

// Whether one of the rectangles the view was told covers the area.
bool Covered(const std::vector<BoxRect>& rects, int32_t x, int32_t y, int32_t width,
             int32_t height) {
  for (const BoxRect& rect : rects) {
    if (rect.x <= x && rect.y <= y && rect.x + rect.width >= x + width &&
        int64_t{rect.y} + rect.height >= int64_t{y} + height) {
      return true;
    }
  }
  return false;
}

TEST_F(PositionedLayoutTest, AnAnchoredBoxThatMovesRepaintsItsOldAndNewPlaceInTheView) {
  // The box stands in a block set 50 in from the containing block's
  // padding, below the flow block: that block's place is 60, 110 in the
  // containing block, itself at the view's origin. A side left at its
  // static place counts from that block, an anchored one from the
  // containing block; the view must be told both places in its own
  // coordinates.
  struct Row {
    const char* name;
    int16_t right;
    int32_t bottom;
    // What grows in the second pass.
    int32_t flow_height, root_width;
    int32_t old_x, old_y, new_x, new_y;
  } rows[] = {
      {"bottom anchor, static left", ComputedStyle::AUTO_16, 0, 150, 200, 60, 110 - 20, 60,
       160 - 20},
      {"right anchor, static top", 10, ComputedStyle::AUTO_32, 100, 300, 200 - 10 - 30, 110,
       300 - 10 - 30, 110},
  };
  Part& holder = Add(block_);
  holder.style->marginLeft = 50;
  Part& part = Add<AbsoluteBlockBox>(&holder);
  part.style->position = CSS_KW_ABSOLUTE;
  part.style->width = 30;
  part.style->height = 20;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    root_->box->GetBoxSide()->SetBoxWidth(200);
    flow_->style->height = 100;
    part.style->right = row.right;
    part.style->bottom = row.bottom;
    Dirty(part);
    Dirty(*flow_);
    ASSERT_EQ(Run(*root_), CONTENT_DONE);

    view_.rects.clear();
    root_->box->GetBoxSide()->SetBoxWidth(row.root_width);
    flow_->style->height = row.flow_height;
    Dirty(*flow_);
    ASSERT_EQ(Run(*root_), CONTENT_DONE);
    EXPECT_TRUE(Covered(view_.rects, row.old_x, row.old_y, 30, 20));
    EXPECT_TRUE(Covered(view_.rects, row.new_x, row.new_y, 30, 20));
    // Nothing is told at the containing block's origin, where the box
    // never stood.
    EXPECT_FALSE(Covered(view_.rects, 0, 0, 1, 1));
  }
}

// Counts what the rectangle queries are asked. The page's answers build
// styles for the elements they pass, which the next pass takes for a
// change: a layout that asks lays the page out again without end.
class QueryCounter : public BoxRectHost {
 public:
  QueryCounter() { BoxRectHost::Install(this); }
  ~QueryCounter() override { BoxRectHost::Install(nullptr); }
  const ComputedStyle* GetElementStyle(MarkupNode*) override {
    return Asked<const ComputedStyle*>(nullptr);
  }
  bool IsQuirksMode() override { return Asked(false); }
  void GetViewportSize(int32_t* width, int32_t* height) override { Zero(width, height); }
  void GetDocumentSize(int32_t* width, int32_t* height) override { Zero(width, height); }
  void GetViewPosition(int32_t* x, int32_t* y) override { Zero(x, y); }
  bool GetScrollState(LayoutNode*, BoxScrollState*) override { return Asked(false); }
  bool GetInlinePosition(LayoutNode*, int32_t*, int32_t*) override { return Asked(false); }
  MarkupNode* FindOffsetParent(MarkupNode*) override { return Asked<MarkupNode*>(nullptr); }
  int32_t FindElementBounds(LayoutNode*, MarkupNode*, int32_t, int32_t, int32_t, LayoutRect*,
                            ListHead*) override {
    return Asked(0);
  }

  int questions = 0;

 private:
  template <class T>
  T Asked(T answer) {
    ++questions;
    return answer;
  }
  void Zero(int32_t* a, int32_t* b) {
    ++questions;
    *a = *b = 0;
  }
};

TEST_F(PositionedLayoutTest, ABoxTwoBlocksInMovesInTheViewWithoutAskingTheRectangleQueries) {
  // The box stands in a block 30 in from a block 20 in from the containing
  // block's padding, below the flow block: its static left is 10 + 20 + 30
  // in the view; its bottom anchor counts from the containing block.
  QueryCounter queries;
  Part& middle = Add(block_);
  middle.style->marginLeft = 20;
  Part& holder = Add(&middle);
  holder.style->marginLeft = 30;
  Part& part = Add<AbsoluteBlockBox>(&holder);
  part.style->position = CSS_KW_ABSOLUTE;
  part.style->width = 30;
  part.style->height = 20;
  part.style->bottom = 0;
  Dirty(part);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);

  view_.rects.clear();
  flow_->style->height = 150;
  Dirty(*flow_);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_TRUE(Covered(view_.rects, 60, 110 - 20, 30, 20));
  EXPECT_TRUE(Covered(view_.rects, 60, 160 - 20, 30, 20));
  EXPECT_EQ(queries.questions, 0);
}

TEST_F(PositionedLayoutTest, AFixedBoxStandsInTheViewAndReportsNoExtent) {
  Part& part = Positioned(CSS_KW_FIXED);
  part.style->right = 0;
  part.style->top = 30;
  part.style->width = 20;
  part.style->height = 1000;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  AbsoluteBlockBox* box = Box(part);
  EXPECT_TRUE(box->IsFixedPositioned());
  EXPECT_EQ(box->GetX(), 320 - 20);
  EXPECT_EQ(box->GetY(), 30);
  EXPECT_EQ(block_->box->GetHeight(), 110);
}

TEST_F(PositionedLayoutTest, TopAndBottomSetWithAnAutoHeightFillTheContainingBlock) {
  // A containing block of a set height: 120 and its padding.
  block_->style->height = 120;
  Part& part = Positioned();
  part.style->left = 0;
  part.style->top = 10;
  part.style->bottom = 20;
  part.style->width = 10;
  part.style->height = ComputedStyle::AUTO_32;
  // Its own copy is the style itself here.
  cascade_.own_styles[part.node.get()] = {part.style.get(), false};
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(Box(part)->GetY(), 10);
  EXPECT_EQ(part.style->height, 130 - 10 - 20);
}

// The pages of a paged pass: every page it is asked to make current, and
// room enough that nothing breaks.
class PageLog : public LayoutPageList {
 public:
  int32_t GetCurrentPageTop() noexcept override { return 0; }
  int32_t GetCurrentPageBottom() noexcept override { return 1 << 20; }
  bool CloseCurrentPage(int32_t) noexcept override { return false; }
  bool SetCurrentPageAt(int32_t y) noexcept override {
    made_current.push_back(y);
    return true;
  }
  int32_t GetCurrentPageNumber() noexcept override { return 1; }
  std::vector<int32_t> made_current;
};

class PagedHost : public ReflowHost {
 public:
  explicit PagedHost(LayoutPageList* pages) : pages_(pages) { ReflowHost::Install(this); }
  ~PagedHost() override { ReflowHost::Install(nullptr); }
  LayoutPageList* GetPageList() override { return pages_; }

 private:
  LayoutPageList* pages_;
};

TEST_F(PositionedLayoutTest, InPagesEachBlockLeavesTheFlowOnItsPage) {
  PageLog pages;
  PagedHost host(&pages);
  Part& part = Positioned();
  part.style->height = 20;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  // Not paged: no page is asked for.
  EXPECT_TRUE(pages.made_current.empty());

  context_.paged_medium = PAGED_PAGINATE;
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  // The relative block's content starts on the first page, and the flow
  // block in it leaves the page at its bottom (10 of padding + 100); the
  // positioned box starts on the first page too and leaves the page at
  // its container's place, under the flow block; so does the relative
  // block in the root.
  EXPECT_EQ(pages.made_current, (std::vector<int32_t>{0, 110, 0, 110, 110}));
}

TEST_F(PositionedLayoutTest, RunningOutOfMemoryAnywhereAbortsThePassAndLeavesNoRecord) {
  Part& anchored = Positioned();
  anchored.style->right = 0;
  anchored.style->bottom = 0;
  anchored.style->width = 20;
  anchored.style->height = 20;
  Part& inner = Add(&anchored);
  inner.style->height = 5;
  Part& after = Add(block_);
  after.style->height = 7;
  const int32_t used = Used();
  // The recorder's own list must not be what fails.
  view_.rects.reserve(4096);
  const uint64_t failures = SweepAllocationFailures([&] {
    view_.rects.clear();
    for (Part& part : parts_) part.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    const int32_t status = Run(*root_);
    EXPECT_TRUE(status == CONTENT_DONE || status == LAYOUT_ABORT) << status;
    for (Part& part : parts_) EXPECT_EQ(part.box->GetLayoutRecord(), nullptr);
  });
  EXPECT_GT(failures, 0u);
  // A pass after the failures lays everything out as before.
  for (Part& part : parts_) part.element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  ASSERT_EQ(Run(*root_), CONTENT_DONE);
  EXPECT_EQ(block_->box->GetHeight(), 117);
  EXPECT_EQ(Box(anchored)->GetY(), 117 - 20);
  EXPECT_EQ(Used(), used);
}

}  // namespace
}  // namespace layout_test
