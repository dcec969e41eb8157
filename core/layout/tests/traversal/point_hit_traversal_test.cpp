/*
 * Builds small box trees by hand and checks which box, or which word, a point lands on. The tests
 * go either through HitTestAtPoint, whose result is turned back into a readable name by the names
 * map of the fixture, or through PointHitTraversal itself where the found coordinates matter too.
 * Styles are changed through StyleOf after a box exists and before the point is tested, so one
 * tree can serve several expectations.
 */
#include "core/layout/traversal/point_hit_traversal.h"

#include <gtest/gtest.h>

#include "core/layout/tests/traversal/traversal_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

class PointHitTest : public TraversalFixture {
 protected:
  // The box class decides whether the box is positioned, and the style is then made to agree with
  // it. Passing NO_COLOR leaves the box without a background.
  template <class Box>
  LayoutBox* Add(LayoutBox* parent, const char* name, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t color) {
    LayoutBox* box = Child<Box>(parent, name, x, y, width, height);
    StyleOf(box).backgroundColor = color;
    if (box->IsPositioned()) StyleOf(box).position = CSS_KW_RELATIVE;
    return box;
  }

  // root
  //   a (0, 10) 300 x 50 with a background, borders 2 and padding 3
  //     p: positioned without a layer or background (5, 7) 20 x 20
  //   neg: layer below 0 (0, 100) 100 x 100
  //   b (0, 150) 300 x 100
  //   pos: layer above 0 (200, 150) 50 x 50
  //   hidden (0, 300) 100 x 50, visibility hidden
  void SetUp() override {
    TraversalFixture::SetUp();
    root = Add<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400, ComputedStyle::NO_COLOR);
    LayoutBox* a = Add<BlockBox>(root, "a", 0, 10, 300, 50, 0x0000FF);
    StyleOf(a).borderLeftWidth = 2;
    StyleOf(a).borderTopWidth = 2;
    StyleOf(a).paddingLeft = 3;
    StyleOf(a).paddingTop = 3;
    // The offset counts from a's border box, not from its content area: p starts at (0 + 5, 10 +
    // 7) = (5, 17) and ends with column 24 and row 36.
    Add<RelativeBlockBox>(a, "p", 5, 7, 20, 20, ComputedStyle::NO_COLOR);
    LayoutBox* neg = Add<RelativeStackingBlockBox>(root, "neg", 0, 100, 100, 100, 0xFF0000);
    Add<BlockBox>(root, "b", 0, 150, 300, 100, 0x00FF00);
    LayoutBox* pos = Add<RelativeStackingBlockBox>(root, "pos", 200, 150, 50, 50, 0x111111);
    LayoutBox* hidden = Add<BlockBox>(root, "hidden", 0, 300, 100, 50, 0x222222);
    StyleOf(hidden).visibility = CSS_KW_HIDDEN;
    // neg shares rows 150 to 199 with b, and pos lies within b, so these two levels decide who
    // wins where they overlap.
    Stack(root, neg, -1);
    Stack(root, pos, 1);
  }

  // Gives "none" both for a null result and for a box that has no entry in the map. The cast
  // pointer serves just as a key and is not dereferenced.
  std::string NameAt(int32_t x, int32_t y) {
    LayoutNode* found = HitTestAtPoint(root->GetElement(), x, y, nullptr);
    auto name = names.find(static_cast<LayoutBox*>(found));
    return name == names.end() ? "none" : name->second;
  }

  LayoutBox* root = nullptr;
};

// Root has no background, yet it takes the points that no visible descendant covers. It spans
// columns 0 to 299 and rows 0 to 399, so (299, 399) is its last pixel.
TEST_F(PointHitTest, TheBoxPaintedLastAtThePointTakesTheHit) {
  struct Case {
    int32_t x, y;
    const char* expected;
  } cases[] = {
      {100, 30, "a"},     {10, 20, "p"},      // positioned: painted after a's background
      {24, 36, "p"},                          // its last row and column
      {25, 20, "a"},                          // one past them
      {100, 59, "a"},     {100, 60, "root"},  // a's bottom edge is outside a
      {50, 120, "neg"},   {50, 160, "b"},     // painted over the layer below 0
      {210, 160, "pos"},                      // the layer above 0 over b
      {50, 320, "root"},                      // hidden outside a link: not hit
      {299, 399, "root"}, {300, 399, "none"},
  };
  // NameAt returns a std::string, so this compares characters and not pointers.
  for (const Case& c : cases) EXPECT_EQ(NameAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(PointHitTest, ThePointIsGivenInTheContentAreaOfTheBoxFound) {
  // The traversal is driven directly because NameAt drops everything but the box.
  PointHitTraversal hit(nullptr, 100, 30, true);
  ASSERT_EQ(hit.TraverseDocument(root->GetElement(), nullptr, false), 0);
  EXPECT_EQ(names[static_cast<LayoutBox*>(hit.GetFoundBox())], "a");
  // a's border of 2 and padding of 3 put its content area at (5, 15) on the page, so the point
  // (100, 30) becomes (95, 15).
  EXPECT_EQ(hit.GetFoundX(), 95);
  EXPECT_EQ(hit.GetFoundY(), 15);
  // The origin and width are those of the border box, without the border and padding taken off.
  EXPECT_EQ(hit.boxOriginX, 0);
  EXPECT_EQ(hit.boxOriginY, 10);
  EXPECT_EQ(hit.boxWidth, 300);
  // The point is back where it started.
  EXPECT_EQ(hit.left, 100);
  EXPECT_EQ(hit.top, 30);
}

TEST_F(PointHitTest, AWordIsHitWithItsTrailingSpace) {
  MarkupNode* text = Element(HTML_ELEMENT_SPAN);
  CascadeNode* node = Node(text);
  ComputedStyle& style = styles_.emplace_back();
  style.Reset(nullptr, nullptr, false);
  cascade.styles[text] = &style;
  // With the baseline at 20, the word reaches from row 20 - 10 = 10 through row 22. Its width of
  // 40 plus the space of 6 covers columns 10 to 55.
  view_.fixed.ascent = 10;
  view_.fixed.descent = 3;
  PageDocumentDouble page;
  page.view = &view_;
  // The word just points into this string, which therefore has to outlive the visits below.
  const std::u16string chars = u"word";
  TraversalWordVisit word;
  word.node = node;
  word.text = chars.data();
  word.count = 4;
  word.width = 40;
  word.space_width = 6;
  word.x = 10;
  word.baseline = 20;
  struct Case {
    int32_t x, y;
    bool hit;
  } cases[] = {{10, 10, true},  {49, 22, true}, {55, 15, true},  // the space
               {56, 15, false}, {9, 15, false}, {20, 9, false}, {20, 23, false}};
  for (const Case& c : cases) {
    // A new traversal for each point keeps the word found by one case from showing up in the next.
    PointHitTraversal hit(&page, c.x, c.y, true);
    // VisitWord is called without TraverseDocument, so the pass has to be set by hand.
    hit.state = TRAVERSAL_SECOND_PASS;
    hit.VisitWord(word);
    EXPECT_EQ(hit.wordChars != nullptr, c.hit) << c.x << "," << c.y;
    if (c.hit) {
      // Measured from the word's left edge at 10 and its top at 20 - 10 = 10.
      EXPECT_EQ(hit.GetFoundX(), c.x - 10);
      EXPECT_EQ(hit.GetFoundY(), c.y - 10);
    }
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// Overriding this one answer is what makes a block count as a form widget.
class FormWidgetContent : public SizedBlockContent {
 public:
  bool HasFormWidget() const noexcept override { return true; }
};

class WidgetHitTest : public TraversalFixture {};

TEST_F(WidgetHitTest, InsideAWidgetOnlyBordersBackgroundsAndHandlersTakeTheHit) {
  LayoutBox* root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
  // The widget at (0, 100), 200 x 100, holding a plain box with borders 2.
  MarkupNode* widget_element = Element(HTML_ELEMENT_DIV, root->GetElement());
  auto content = MakeOwn<FormWidgetContent>();
  // The size has to be set before the content is moved into the box, as the pointer is empty
  // afterwards.
  content->SetSize(200, 100);
  auto* widget = new (std::nothrow) BlockBox(widget_element, std::move(content));
  ASSERT_NE(widget, nullptr);
  widget_element->SetLayoutBox(widget);
  boxes_.push_back(widget);
  widget->SetVerticalPosition(100);
  // The widget is linked into root's items by hand because it is constructed with its own content
  // instead of through Child. The cast relies on root holding a ContainerContent.
  static_cast<BlockItem*>(widget)->AppendTo(
      &static_cast<ContainerContent*>(root->GetContent())->Items());
  names[widget] = "widget";
  ComputedStyle& widget_style = styles_.emplace_back();
  widget_style.Reset(nullptr, nullptr, false);
  widget_style.backgroundColor = ComputedStyle::NO_COLOR;
  for (int16_t* side : {&widget_style.borderTopWidth, &widget_style.borderLeftWidth,
                        &widget_style.borderRightWidth, &widget_style.borderBottomWidth}) {
    *side = 0;
  }
  // The cascade holds the address of the style, so the style must stay in place while styles_
  // grows for the boxes added next.
  cascade.styles[widget_element] = &widget_style;
  // On the page plain starts at (10, 110), so (11, 111) falls on its border of 2, while (50, 130)
  // is 40 across and 20 down, well inside.
  LayoutBox* plain = Child<BlockBox>(widget, "plain", 10, 10, 100, 50);
  for (int16_t* side : {&StyleOf(plain).borderTopWidth, &StyleOf(plain).borderLeftWidth,
                        &StyleOf(plain).borderRightWidth, &StyleOf(plain).borderBottomWidth}) {
    *side = 2;
  }
  LayoutBox* outside = Child<BlockBox>(root, "outside", 0, 300, 100, 50);
  (void)outside;

  auto name_at = [&](int32_t x, int32_t y) {
    LayoutNode* found = HitTestAtPoint(root->GetElement(), x, y, nullptr);
    auto name = names.find(static_cast<LayoutBox*>(found));
    return name == names.end() ? std::string("none") : name->second;
  };
  EXPECT_EQ(name_at(11, 111), "plain");   // on its border
  EXPECT_EQ(name_at(50, 130), "widget");  // inside: the widget keeps it
  // Nothing but the background changes between the two queries at (50, 130), so it alone moves the
  // hit from the widget to plain.
  StyleOf(plain).backgroundColor = 0x123456;
  EXPECT_EQ(name_at(50, 130), "plain");    // a background takes it
  EXPECT_EQ(name_at(50, 320), "outside");  // no widget on the way
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class HiddenHitTest : public TraversalFixture {};

TEST_F(HiddenHitTest, HiddenTextOfAVisibleLinkIsHitAndOtherHiddenBoxesAreNot) {
  LayoutBox* root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
  LayoutBox* link = Child<BlockBox>(root, "link", 0, 0, 100, 100);
  // The element type is what makes this box a link; its box class is the same as that of the
  // others.
  link->GetElement()->SetType(HTML_ELEMENT_A);
  LayoutBox* hidden = Child<BlockBox>(link, "hidden", 0, 0, 50, 50);
  StyleOf(hidden).visibility = CSS_KW_HIDDEN;
  StyleOf(hidden).backgroundColor = 0x000001;
  // Styled just like the hidden box above but placed directly under root, so the missing link is
  // what makes the results differ.
  LayoutBox* alone = Child<BlockBox>(root, "alone", 0, 200, 50, 50);
  StyleOf(alone).visibility = CSS_KW_HIDDEN;
  StyleOf(alone).backgroundColor = 0x000001;
  auto name_at = [&](int32_t x, int32_t y) {
    LayoutNode* found = HitTestAtPoint(root->GetElement(), x, y, nullptr);
    auto name = names.find(static_cast<LayoutBox*>(found));
    return name == names.end() ? std::string("none") : name->second;
  };
  EXPECT_EQ(name_at(10, 10), "hidden");
  EXPECT_EQ(name_at(10, 210), "root");
  // Once the link is hidden as well, neither it nor the box inside it takes the point, which falls
  // through to root.
  StyleOf(link).visibility = CSS_KW_HIDDEN;
  EXPECT_EQ(name_at(10, 10), "root");
}

}  // namespace
}  // namespace layout_test
