// Box rectangles of every kind: block-level boxes from their geometry and
// their containers' offsets (positioned, fixed and scrolled containers on
// the way), boxes in lines through a bounds visitor over hand-made lines.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/style/computed/computed_style.h"

namespace layout_test {
namespace {

// Answers the questions that box geometry puts to its host from plain tables and switches, so a
// test sets up styles, scrolling or line fragments by filling in a member. The maps are keyed by
// raw pointers that the double does not own. searched_in and searched_mode keep the latest bounds
// search, so a test can tell which container was searched and in which mode.
class BoxRectHostDouble : public BoxRectHost {
 public:
  const ComputedStyle* GetElementStyle(MarkupNode* element) override {
    // The switch is tested before the lookup, so it also hides styles registered for single
    // elements. An element with no entry gets plain, not null.
    if (fail_styles) return nullptr;
    auto it = styles.find(element);
    return it != styles.end() ? it->second : &plain;
  }
  bool IsQuirksMode() override { return quirks; }
  void GetViewportSize(int32_t* width, int32_t* height) override {
    *width = 240;
    *height = 320;
  }
  void GetDocumentSize(int32_t* width, int32_t* height) override {
    *width = 240;
    *height = 2000;
  }
  void GetViewPosition(int32_t* x, int32_t* y) override {
    *x = view_x;
    *y = view_y;
  }
  bool GetScrollState(LayoutNode* box, BoxScrollState* state) override {
    auto it = scrolls.find(box);
    if (it == scrolls.end()) return false;
    *state = it->second;
    return true;
  }
  // False means the place in the line is not known here. For an inline-block the offset walk then
  // turns to FindElementBounds.
  bool GetInlinePosition(LayoutNode* box, int32_t* x, int32_t* y) override {
    auto it = inline_positions.find(box);
    if (it == inline_positions.end()) return false;
    *x = it->second.first;
    *y = it->second.second;
    return true;
  }
  MarkupNode* FindOffsetParent(MarkupNode*) override { return offset_parent; }
  // The hand-made lines: each element's fragments in its container.
  int32_t FindElementBounds(LayoutNode* container, MarkupNode* element, int32_t mode, int32_t,
                            int32_t, LayoutRect* out, ListHead* list) override {
    searched_in = container;
    searched_mode = mode;
    auto it = fragments.find(element);
    if (it == fragments.end()) return 0;
    *out = it->second.front();
    // out starts as the first fragment and grows to the union: {1, 2, 31, 12} and {0, 14, 20, 24}
    // give {0, 2, 31, 24}. Starting from an all-zero rectangle would pull the top up to 0.
    for (const LayoutRect& rect : it->second) {
      if (rect.left < out->left) out->left = rect.left;
      if (rect.top < out->top) out->top = rect.top;
      if (rect.right > out->right) out->right = rect.right;
      if (rect.bottom > out->bottom) out->bottom = rect.bottom;
      if (list && list_fragments) (new (std::nothrow) BoxRectItem(rect))->AppendTo(list);
    }
    return 1;
  }

  ComputedStyle plain;
  std::map<MarkupNode*, const ComputedStyle*> styles;
  std::map<LayoutNode*, BoxScrollState> scrolls;
  std::map<LayoutNode*, std::pair<int32_t, int32_t>> inline_positions;
  // Rectangles are relative to the searched container; the code under test adds that container's
  // own offset. An entry needs at least one rectangle, because the union starts from front().
  std::map<MarkupNode*, std::vector<LayoutRect>> fragments;
  MarkupNode* offset_parent = nullptr;
  bool quirks = false;
  bool fail_styles = false;
  // When off, a search still answers 1 and fills in the union but adds nothing to the list.
  bool list_fragments = true;
  int32_t view_x = 0;
  int32_t view_y = 0;
  LayoutNode* searched_in = nullptr;
  int32_t searched_mode = -1;
};

// Builds the tree html, body, div that the tests share and installs the host double around each
// test. The div's border box starts at (0 + 8 + 10, 0 + 8 + 20) = (18, 28), the origin behind many
// of the expected rectangles.
class BoxRectsTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    host_.plain.Reset(nullptr, nullptr, false);
    BoxRectHost::Install(&host_);
    // The document node, then html at 0, body at (8, 8), a div at (10, 20).
    document_ = Element(0);
    html_ = Make<BlockBox>(document_, 0, 0, 240, 600);
    html_->GetElement()->SetType(HTML_ELEMENT_HTML);
    body_ = Make<RelativeBlockBox>(html_->GetElement(), 8, 8, 224, 500);
    body_->GetElement()->SetType(HTML_ELEMENT_BODY);
    div_ = Make<BlockBox>(body_->GetElement(), 10, 20, 200, 100);
  }
  void TearDown() override {
    // host_ is a member and dies with the fixture, so the installed pointer to it has to be
    // withdrawn after each test.
    BoxRectHost::Install(nullptr);
    ReflowFixture::TearDown();
  }
  InlineBox* Span(MarkupNode* parent) {
    MarkupNode* element = Element(HTML_ELEMENT_SPAN, parent);
    auto* box = new (std::nothrow) InlineBox(element, MakeOwn<InlineContent>());
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    return box;
  }
  // The rectangle starts as -1 throughout, so a call that reports success without writing shows up
  // in the caller's comparison.
  LayoutRect Rect(LayoutBox* box, int32_t kind) {
    LayoutRect rect{-1, -1, -1, -1};
    EXPECT_TRUE(box->GetRect(nullptr, kind, &rect, 0, -1)) << kind;
    return rect;
  }
  // Registers a fresh style for the box's element and returns it for editing. host_.styles keeps a
  // raw pointer while styles_ owns the object; when the vector grows only the unique_ptrs move, so
  // pointers handed out earlier stay valid. A second call for the same element replaces the entry.
  ComputedStyle* Style(LayoutNode* box) {
    auto style = std::make_unique<ComputedStyle>();
    style->Reset(nullptr, nullptr, false);
    host_.styles[box->GetElement()] = style.get();
    styles_.push_back(std::move(style));
    return styles_.back().get();
  }

  BoxRectHostDouble host_;
  std::vector<std::unique_ptr<ComputedStyle>> styles_;
  MarkupNode* document_ = nullptr;
  BlockBox* html_ = nullptr;
  RelativeBlockBox* body_ = nullptr;
  BlockBox* div_ = nullptr;
};

TEST_F(BoxRectsTest, BlockKindsFromTheBoxAndItsContainers) {
  ComputedStyle* style = Style(div_);
  style->borderLeftWidth = style->borderRightWidth = 2;
  style->borderTopWidth = style->borderBottomWidth = 1;
  style->paddingLeft = style->paddingRight = style->paddingTop = style->paddingBottom = 3;
  host_.offset_parent = body_->GetElement();
  // The fifth value is the width of the vertical scroll bar, which comes off the right of the
  // client rectangle: 200 - 2 - 15 = 183.
  host_.scrolls[div_] = BoxScrollState{0, 0, 200, 100, 15, 0};

  EXPECT_EQ(Rect(div_, BOX_RECT_BORDER), (LayoutRect{18, 28, 218, 128}));
  // Border and padding come off each side: 18 + 2 + 3 = 23, 28 + 1 + 3 = 32, 218 - 5 = 213 and 128
  // - 4 = 124.
  EXPECT_EQ(Rect(div_, BOX_RECT_CONTENT), (LayoutRect{23, 32, 213, 124}));
  // Offset from the body stands for the offset from the document's root.
  EXPECT_EQ(Rect(div_, BOX_RECT_OFFSET), (LayoutRect{18, 28, 218, 128}));
  // Inside the borders, less the scroll bar.
  EXPECT_EQ(Rect(div_, BOX_RECT_CLIENT), (LayoutRect{2, 1, 183, 99}));
  EXPECT_EQ(Rect(div_, BOX_RECT_SCROLL), (LayoutRect{0, 0, 200, 100}));
  host_.scrolls.clear();
  EXPECT_EQ(Rect(div_, BOX_RECT_CLIENT), (LayoutRect{2, 1, 198, 99}));

  // Bounding: the overflow rectangle.
  EXPECT_EQ(Rect(div_, BOX_RECT_BOUNDING), (LayoutRect{18, 28, 218, 128}));
  // Given in the box's own coordinates and joined with its 200 by 100 to {-5, 0, 300, 100}, which
  // (18, 28) moves to {13, 28, 318, 128}.
  div_->ExtendBounds(LayoutRect{-5, 0, 300, 10}, 0);
  EXPECT_EQ(Rect(div_, BOX_RECT_BOUNDING), (LayoutRect{13, 28, 318, 128}));
  EXPECT_EQ(Rect(div_, 1), (LayoutRect{13, 28, 318, 128}));
}

TEST_F(BoxRectsTest, TheRootAndTheBodyInBothModes) {
  for (LayoutNode* box : {static_cast<LayoutNode*>(html_), static_cast<LayoutNode*>(body_)}) {
    ComputedStyle* style = Style(box);
    style->borderLeftWidth = style->borderRightWidth = 0;
    style->borderTopWidth = style->borderBottomWidth = 0;
  }
  // The body's offset rectangle is its size.
  EXPECT_EQ(Rect(body_, BOX_RECT_OFFSET), (LayoutRect{0, 0, 224, 500}));
  // Outside quirks mode the root's client area is the viewport's 240 by 320 and not its own height
  // of 600, while the body keeps its own size.
  EXPECT_EQ(Rect(html_, BOX_RECT_CLIENT), (LayoutRect{0, 0, 240, 320}));
  EXPECT_EQ(Rect(body_, BOX_RECT_CLIENT), (LayoutRect{0, 0, 224, 500}));
  host_.view_x = 0;
  host_.view_y = 70;
  EXPECT_EQ(Rect(html_, BOX_RECT_SCROLL), (LayoutRect{0, 70, 240, 670}));

  // Quirks mode swaps the roles. The body now takes its client area from the viewport and its
  // scroll and offset height from the document, so the scroll bottom is 70 + 2000 = 2070, and the
  // root's client area falls back to its own 600.
  host_.quirks = true;
  EXPECT_EQ(Rect(body_, BOX_RECT_CLIENT), (LayoutRect{0, 0, 240, 320}));
  EXPECT_EQ(Rect(html_, BOX_RECT_CLIENT), (LayoutRect{0, 0, 240, 600}));
  EXPECT_EQ(Rect(body_, BOX_RECT_SCROLL), (LayoutRect{0, 70, 240, 2070}));
  EXPECT_EQ(Rect(body_, BOX_RECT_OFFSET), (LayoutRect{0, 0, 240, 2000}));
}

TEST_F(BoxRectsTest, WithoutScrollingTheScrollRectangleIsTheBoxsOwnSize) {
  // The view's scroll position belongs to the root, not to a plain box.
  host_.view_x = 30;
  host_.view_y = 70;
  EXPECT_EQ(Rect(div_, BOX_RECT_SCROLL), (LayoutRect{0, 0, 200, 100}));
  div_->ExtendBounds(LayoutRect{0, 0, 400, 300}, 0);
  EXPECT_EQ(Rect(div_, BOX_RECT_SCROLL), (LayoutRect{0, 0, 200, 100}));
}

TEST_F(BoxRectsTest, PositionedAndFixedContainersChangeTheWalk) {
  // Left set: the horizontal offset waits for a positioned container (the
  // relative body) and passes over the div.
  AbsoluteBlockBox* absolute = Make<AbsoluteBlockBox>(div_->GetElement(), 50, 60, 30, 30);
  // Only left is set, so the two axes walk differently: x is 50 + 8 without the div's 10, while y
  // is 60 + 20 + 8 = 88.
  Style(absolute)->left = 50;
  EXPECT_EQ(Rect(absolute, BOX_RECT_BORDER), (LayoutRect{58, 88, 88, 118}));

  // Inside another absolutely positioned box the outer one's place counts.
  AbsoluteBlockBox* inner = Make<AbsoluteBlockBox>(absolute->GetElement(), 4, 4, 10, 10);
  Style(inner)->left = 4;
  EXPECT_EQ(Rect(inner, BOX_RECT_BORDER), (LayoutRect{62, 92, 72, 102}));

  // A fixed box stops both directions and moves with the view.
  AbsoluteBlockBox* fixed = Make<AbsoluteBlockBox>(div_->GetElement(), 5, 6, 10, 10);
  fixed->GetAbsoluteRecord()->first |= AbsolutePositionRecord::FIXED_BIT;
  ComputedStyle* fixed_style = Style(fixed);
  fixed_style->left = 5;
  fixed_style->top = 6;
  host_.view_y = 300;
  EXPECT_EQ(Rect(fixed, BOX_RECT_BORDER), (LayoutRect{5, 306, 15, 316}));
  int32_t x = 0, y = 0;
  // The walk itself gives (5, 6) without the view's 300 and reports through its result that it met
  // a fixed box. The 306 in the rectangle above includes the view position.
  EXPECT_EQ(fixed->GetOffsetFromAncestor(&x, &y, nullptr, 0), OFFSET_PASSED_FIXED);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

TEST_F(BoxRectsTest, ScrolledContainersAndTheOffsetFlags) {
  BlockBox* child = Make<BlockBox>(div_->GetElement(), 1, 2, 10, 10);
  // The first two values are the scroll position. It is taken from the plain sum (1 + 10 + 8, 2 +
  // 20 + 8) = (19, 30), which gives (16, -10); OFFSET_KEEP_SCROLL leaves the sum as it is.
  host_.scrolls[div_] = BoxScrollState{3, 40, 500, 500, 0, 0};
  // The ancestor's own position and scrolling do not count, so the div as ancestor gives the bare
  // (1, 2) although it scrolls. Measured from html the child is at the full (19, 30).
  struct Case {
    const MarkupNode* ancestor;
    int32_t flags;
    int32_t x, y;
  } cases[] = {
      {nullptr, 0, 16, -10},
      {nullptr, OFFSET_KEEP_SCROLL, 19, 30},
      {div_->GetElement(), 0, 1, 2},
      {body_->GetElement(), OFFSET_KEEP_SCROLL, 11, 22},
      {child->GetElement(), 0, 0, 0},
      // The div is not inside the other element: nothing is added.
      {html_->GetElement(), OFFSET_KEEP_SCROLL | OFFSET_WITHIN_ANCESTOR, 19, 30},
  };
  for (const Case& c : cases) {
    // Starting at 100 shows that the offset is added to what the caller passes in. The child's own
    // element as ancestor is the exception: both values become 0.
    int32_t x = 100, y = 100;
    EXPECT_EQ(child->GetOffsetFromAncestor(&x, &y, c.ancestor, c.flags), 0);
    if (c.ancestor == child->GetElement()) {
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
    } else {
      EXPECT_EQ(x, 100 + c.x);
      EXPECT_EQ(y, 100 + c.y);
    }
  }
}

TEST_F(BoxRectsTest, BoxesInLinesComeFromTheBoundsVisitor) {
  InlineBox* span = Span(div_->GetElement());
  host_.fragments[span->GetElement()] = {LayoutRect{1, 2, 31, 12}, LayoutRect{0, 14, 20, 24}};

  EXPECT_EQ(Rect(span, BOX_RECT_BORDER), (LayoutRect{18, 30, 49, 52}));
  EXPECT_EQ(host_.searched_in, div_);
  EXPECT_EQ(host_.searched_mode, BOUNDS_BORDER);
  // The returned rectangle is ignored here; the call is made for the search mode that the kind
  // selects.
  Rect(span, BOX_RECT_CONTENT);
  EXPECT_EQ(host_.searched_mode, BOUNDS_CONTENT);
  Rect(span, BOX_RECT_BOUNDING);
  EXPECT_EQ(host_.searched_mode, BOUNDS_PAINTED);

  ListHead list;
  EXPECT_TRUE(span->GetRects(BOX_RECT_BORDER, &list));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(static_cast<BoxRectItem*>(list.First())->rect, (LayoutRect{19, 30, 49, 40}));
  EXPECT_EQ(static_cast<BoxRectItem*>(list.Last())->rect, (LayoutRect{18, 42, 38, 52}));
  list.DeleteAll();

  // A search that gives no fragment still gives the one rectangle.
  host_.list_fragments = false;
  EXPECT_TRUE(span->GetRects(BOX_RECT_BORDER, &list));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(static_cast<BoxRectItem*>(list.First())->rect, (LayoutRect{18, 30, 49, 52}));
  list.DeleteAll();

  // A block inside the span is found in the lines of the block around the
  // span.
  BlockBox* inside = Make<BlockBox>(span->GetElement(), 0, 0, 10, 10);
  host_.fragments[inside->GetElement()] = {LayoutRect{5, 5, 15, 15}};
  EXPECT_EQ(Rect(inside, BOX_RECT_BORDER), (LayoutRect{23, 33, 33, 43}));
  EXPECT_EQ(host_.searched_in, div_);
  int32_t x = 0, y = 0;
  EXPECT_EQ(inside->GetOffsetFromAncestor(&x, &y, nullptr, OFFSET_STOP_AT_INLINE),
            OFFSET_PASSED_INLINE);
  // Without the stop, the span's place in its line is added.
  host_.inline_positions[span] = {7, 9};
  x = y = 0;
  EXPECT_EQ(inside->GetOffsetFromAncestor(&x, &y, nullptr, 0), OFFSET_PASSED_INLINE);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 37);
}

// A block inside an inline-block is placed from the inline-block's place
// in its line, as the lines hold it.
TEST_F(BoxRectsTest, BlockInsideAnInlineBlockAddsTheInlineBlocksPlaceInItsLine) {
  MarkupNode* element = Element(HTML_ELEMENT_SPAN, div_->GetElement());
  auto* inline_block = new (std::nothrow) InlineBlockBox(element, MakeOwn<InlineContent>());
  ASSERT_NE(inline_block, nullptr);
  element->SetLayoutBox(inline_block);
  boxes_.push_back(inline_block);
  host_.fragments[element] = {LayoutRect{40, 60, 90, 84}};
  BlockBox* inside = Make<BlockBox>(element, 3, 4, 20, 16);

  int32_t x = 0, y = 0;
  EXPECT_EQ(inside->GetOffsetFromAncestor(&x, &y, nullptr, 0), OFFSET_PASSED_INLINE);
  EXPECT_EQ(host_.searched_in, div_);
  EXPECT_EQ(host_.searched_mode, BOUNDS_BORDER);
  // body (8, 8) + div (10, 20) + the line's place (40, 60) + the block's (3, 4).
  EXPECT_EQ(x, 61);
  EXPECT_EQ(y, 92);

  // A place the host knows wins over the search.
  host_.inline_positions[inline_block] = {5, 6};
  // The results are 3 + 5 + 18 = 26 and 4 + 6 + 28 = 38. The fragment at (40, 60) is still
  // registered, so they show that it was not used.
  x = y = 0;
  inside->GetOffsetFromAncestor(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 26);
  EXPECT_EQ(y, 38);

  // Not in any line: no place is added, as before.
  host_.inline_positions.clear();
  host_.fragments.erase(element);
  x = y = 0;
  inside->GetOffsetFromAncestor(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 21);
  EXPECT_EQ(y, 32);
}

TEST_F(BoxRectsTest, OutOfMemoryForTheOneRectangleAnswersFalseWithAnEmptyList) {
  // The callback can run several times, so it builds and empties its own list on each run. The
  // expected count of 1 means that the single rectangle costs one allocation; another allocation
  // on this path would change the number.
  const uint64_t failures = SweepAllocationFailures([&] {
    ListHead list;
    const bool ok = div_->GetRects(BOX_RECT_BORDER, &list);
    EXPECT_EQ(list.Count(), ok ? 1 : 0);
    if (ok) {
      EXPECT_EQ(static_cast<BoxRectItem*>(list.First())->rect, (LayoutRect{18, 28, 218, 128}));
    }
    list.DeleteAll();
  });
  EXPECT_EQ(failures, 1u);
}

TEST_F(BoxRectsTest, WhatCannotBeAnsweredIsFalseAndAllZero) {
  InlineBox* span = Span(div_->GetElement());
  LayoutRect rect{1, 2, 3, 4};
  // No fragments are registered for the span, so the search finds nothing. The non-zero start
  // values show that a failed call clears the rectangle.
  EXPECT_FALSE(span->GetRect(nullptr, BOX_RECT_BORDER, &rect, 0, -1));
  EXPECT_EQ(rect, LayoutRect{});
  for (int32_t kind : {-1, 7, 100}) {
    rect = LayoutRect{1, 2, 3, 4};
    EXPECT_FALSE(div_->GetRect(nullptr, kind, &rect, 0, -1));
    EXPECT_EQ(rect, LayoutRect{});
  }
  host_.fail_styles = true;
  // Client and content need the style's widths and fail without one; the border rectangle comes
  // from geometry and still succeeds.
  EXPECT_FALSE(div_->GetRect(nullptr, BOX_RECT_CLIENT, &rect, 0, -1));
  EXPECT_FALSE(div_->GetRect(nullptr, BOX_RECT_CONTENT, &rect, 0, -1));
  EXPECT_TRUE(div_->GetRect(nullptr, BOX_RECT_BORDER, &rect, 0, -1));
  BoxRectHost::Install(nullptr);
  EXPECT_FALSE(div_->GetRect(nullptr, BOX_RECT_BORDER, &rect, 0, -1));
  ListHead list;
  EXPECT_FALSE(div_->GetRects(BOX_RECT_BORDER, &list));
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class DeepChainTest : public ReflowFixture {};

TEST_F(DeepChainTest, AHundredThousandNestedBlocksAnswerClampedOffsetsWithoutRecursing) {
  BoxRectHostDouble host;
  host.plain.Reset(nullptr, nullptr, false);
  BoxRectHost::Install(&host);
  BlockBox* root = Make<BlockBox>(nullptr, 0, 0, 100, 100);
  BlockBox* deepest = root;
  // The sums are 100,000 across and 3,000,000,000 down. The second is beyond INT32_MAX
  // (2,147,483,647), so plain 32-bit addition would overflow, and a recursive walk would need a
  // stack frame for each block.
  for (int i = 0; i < 100000; ++i)
    deepest = Make<BlockBox>(deepest->GetElement(), 1, 30000, 10, 10);

  int32_t x = 0, y = 0;
  bool crossed = true;
  // GetOffsetBetween limits x to the signed 16-bit range, so 100,000 becomes 32,767, and y to the
  // 32-bit range. Swapping the two boxes turns the signs and reaches the lower limits.
  LayoutBox::GetOffsetBetween(root, deepest, &x, &y, &crossed);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(y, INT32_MAX);
  EXPECT_FALSE(crossed);
  LayoutBox::GetOffsetBetween(deepest, root, &x, &y, &crossed);
  EXPECT_EQ(x, -32768);
  EXPECT_EQ(y, INT32_MIN);

  LayoutRect rect;
  EXPECT_TRUE(deepest->GetRect(nullptr, BOX_RECT_BORDER, &rect, 0, -1));
  // GetRect keeps the horizontal sum in full, unlike GetOffsetBetween. The bottom stays at the
  // same limit as the top, since adding the height of 10 must not wrap round.
  EXPECT_EQ(rect.left, 100000);
  EXPECT_EQ(rect.top, INT32_MAX);
  EXPECT_EQ(rect.bottom, INT32_MAX);
  // host is a local variable, so the installed pointer must not outlive this function.
  BoxRectHost::Install(nullptr);
}

}  // namespace
}  // namespace layout_test
