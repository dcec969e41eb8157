/*
 * Drives the painting walk against a recording view and compares the calls it makes, in order, as
 * text. Page tests build boxes with backgrounds, clips, opacity and stacking levels and walk them
 * from the root; word tests skip the tree and call BeginTextBox, VisitWord and EndTextBox
 * themselves on a styled element. In a recorded call "@x,y" is the translation in force, and the
 * position after the verb is relative to it. The view lives as long as the test, so its calls are
 * cleared wherever a later comparison must not see earlier ones.
 */
#include "core/layout/paint/paint_traversal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/tests/traversal/traversal_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

// Ends each call with a newline, so one comparison covers the content, the number and the order of
// the calls, and a failure shows them line by line.
std::string Join(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& call : calls) out += call + "\n";
  return out;
}

class PaintTraversalTest : public TraversalFixture {
 protected:
  LayoutBox* Block(LayoutBox* parent, const char* name, int32_t x, int32_t y, int32_t width,
                   int32_t height, int32_t color) {
    LayoutBox* box = Child<BlockBox>(parent, name, x, y, width, height);
    StyleOf(box).backgroundColor = color;
    return box;
  }
  // The box class and the position in the style are set separately, and both have to say that the
  // box is positioned. A test that needs another position overwrites the style afterwards, as the
  // one for the CSS clip does.
  template <class Box>
  LayoutBox* Positioned(LayoutBox* parent, const char* name, int32_t x, int32_t y, int32_t width,
                        int32_t height, int32_t color) {
    LayoutBox* box = Child<Box>(parent, name, x, y, width, height);
    StyleOf(box).backgroundColor = color;
    StyleOf(box).position = CSS_KW_RELATIVE;
    return box;
  }

  // Paints the rectangle (inclusive edges) of the page with the contrast
  // rule off.
  int32_t Paint(LayoutBox* root, TraversalRect rect) {
    PaintTraversal paint(nullptr, &view_, &document_, rect, nullptr, 0, 0xFFFFFF, 0);
    const int32_t answer = paint.TraverseDocument(root->GetElement(), nullptr, false);
    // Whatever a test compares, painting through here also checks that the walk took back its
    // translations and ended each clip and layer it began.
    EXPECT_EQ(view_.tx, 0);
    EXPECT_EQ(view_.ty, 0);
    EXPECT_EQ(view_.open_clips, 0);
    EXPECT_EQ(view_.open_layers, 0);
    return answer;
  }
};

TEST_F(PaintTraversalTest, APagePaintsInStackingOrderWithLayersAndClipsAroundTheirBoxes) {
  LayoutBox* root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
  StyleOf(root).backgroundColor = 0xFFFFFF;
  LayoutBox* a = Block(root, "a", 0, 10, 300, 50, 0x0000FF);
  StyleOf(a).overflowX = CSS_KW_HIDDEN;
  StyleOf(a).overflowY = CSS_KW_HIDDEN;
  // Its place is relative to a, so it is painted at 0 + 5, 10 + 7, the "@5,17" below.
  Positioned<RelativeBlockBox>(a, "p", 5, 7, 20, 20, 0x00FF00);
  LayoutBox* neg = Positioned<RelativeStackingBlockBox>(root, "neg", 1, 100, 50, 50, 0xFF0000);
  LayoutBox* pos = Positioned<RelativeStackingBlockBox>(root, "pos", 2, 200, 50, 50, 0x111111);
  LayoutBox* b = Block(root, "b", 0, 300, 300, 50, 0x222222);
  StyleOf(b).opacity = 128;
  // Below the painted rectangle: culled.
  Block(root, "c", 0, 1000, 300, 50, 0x333333);
  // The layer above is entered before the one below, so the expected order can come only from
  // their z values and not from the order of these calls.
  Stack(root, pos, 1);
  Stack(root, neg, -1);
  ASSERT_EQ(Paint(root, TraversalRect{0, 0, 299, 399}), 0);
  // The root's background, the layer below 0, the blocks' backgrounds, the
  // positioned box without a layer (reached through a, inside a's clip),
  // the second pass, the layer above 0. Every pass over a box that clips
  // or has opacity begins and ends its clip or layer around what it
  // paints.
  EXPECT_EQ(Join(view_.calls),
            "fill 0,0 300x400 #ffffff\n"
            "@1,100 fill 0,0 50x50 #ff0000\n"
            "@0,10 fill 0,0 300x50 #0000ff\n"
            "@0,10 clip 0,0 300x50\n"
            "@0,10 end clip\n"
            "@0,300 layer 0,0 300x50 opacity 128\n"
            "@0,300 fill 0,0 300x50 #222222\n"
            "@0,300 end layer\n"
            "@0,10 clip 0,0 300x50\n"
            "@5,17 fill 0,0 20x20 #00ff00\n"
            "@0,10 end clip\n"
            "@0,10 clip 0,0 300x50\n"
            "@0,10 end clip\n"
            "@0,300 layer 0,0 300x50 opacity 128\n"
            "@0,300 end layer\n"
            "@2,200 fill 0,0 50x50 #111111\n");
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// The boxes are built before the sweep, so that only the walk itself meets failing allocations.
// One box has both a clip and an opacity layer and holds nested positioned boxes, which gives the
// walk several things to undo when it stops halfway.
TEST_F(PaintTraversalTest, MemoryRunningOutAnywhereAnswersMinusTwoWithEveryClipAndLayerEnded) {
  LayoutBox* root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
  LayoutBox* a = Block(root, "a", 0, 10, 300, 50, 0x0000FF);
  StyleOf(a).overflowX = CSS_KW_HIDDEN;
  StyleOf(a).overflowY = CSS_KW_HIDDEN;
  StyleOf(a).opacity = 100;
  LayoutBox* p = Positioned<RelativeBlockBox>(a, "p", 5, 7, 20, 20, 0x00FF00);
  Positioned<RelativeBlockBox>(p, "q", 1, 1, 5, 5, 0x00FF00);
  LayoutBox* layer = Positioned<RelativeStackingBlockBox>(root, "layer", 1, 100, 50, 50, 0xFF0000);
  Block(layer, "inner", 0, 0, 10, 10, 0x000010);
  Stack(root, layer, 1);
  // Counts instead of recording: the test's own strings would fail too.
  class QuietView : public RecordingPaintView {
   public:
    int32_t FillBackground(const BackgroundPaintRequest&, const PixelRect&, int32_t) override {
      return 1;
    }
    void NoteEmptyBackground(const BackgroundPaintRequest&, const PixelRect&) override {}
    Status BeginClipping(const PixelRect&) override {
      ++open_clips;
      return STATUS_OK;
    }
    void EndClipping(int32_t) override { --open_clips; }
    // Answers 0, the value for a layer that has begun, so the walk owes an EndLayer for it.
    int32_t BeginOpacityLayer(const PixelRect&, int32_t) override {
      ++open_layers;
      return 0;
    }
    void EndLayer() override { --open_layers; }
  } quiet;
  // The walk is made anew in each run but the view is shared by them all, so a clip, layer or
  // translation left over from one run would still show in the checks of the next.
  const uint64_t failures = SweepAllocationFailures([&] {
    PaintTraversal paint(nullptr, &quiet, &document_, TraversalRect{0, 0, 299, 399}, nullptr, 0,
                         0xFFFFFF, 0);
    const int32_t answer = paint.TraverseDocument(root->GetElement(), nullptr, false);
    EXPECT_TRUE(answer == 0 || answer == -2) << answer;
    // The answer and the flag have to agree in both directions: -2 with failed set, and 0 without
    // it.
    EXPECT_EQ(answer == -2, paint.failed == 1);
    EXPECT_EQ(quiet.tx, 0);
    EXPECT_EQ(quiet.ty, 0);
    EXPECT_EQ(quiet.open_clips, 0);
    EXPECT_EQ(quiet.open_layers, 0);
  });
  // Without a single failed allocation the sweep would have proved nothing.
  EXPECT_GT(failures, 0u);
}

// The rectangle takes in rows 1000 to 1399. The box "edge" covers rows 950 to 1000 and so meets it
// in one row, while "after" begins at row 1400 and is left out. The calls keep page coordinates:
// the scroll position is not subtracted from the translations.
TEST_F(PaintTraversalTest, AScrolledViewPaintsOnlyWhatMeetsTheRectangle) {
  LayoutBox* root = Block(nullptr, "root", 0, 0, 300, 2000, 0xFFFFFF);
  Block(root, "top", 0, 0, 300, 50, 0x000001);
  Block(root, "edge", 0, 950, 300, 51, 0x000002);  // its last row is the rectangle's first
  Block(root, "inside", 0, 1100, 300, 50, 0x000003);
  Block(root, "after", 0, 1400, 300, 50, 0x000004);  // starts one past the bottom
  view_.view_y = 1000;
  ASSERT_EQ(Paint(root, TraversalRect{0, 1000, 299, 1399}), 0);
  EXPECT_EQ(Join(view_.Only("fill")),
            "fill 0,0 300x2000 #ffffff\n"
            "@0,950 fill 0,0 300x51 #000002\n"
            "@0,1100 fill 0,0 300x50 #000003\n");
}

// A box with opacity gets its layer in both passes over it, the one for backgrounds and the second
// one, even where the second paints nothing. That is why one fill comes with two layers.
TEST_F(PaintTraversalTest, LayersBeginOnlyBelowFullOpacityAndEndOnlyWhenBegun) {
  struct Case {
    int32_t opacity, answer;
    const char* calls;
  } cases[] = {
      {255, 0, "@0,5 fill 0,0 10x10 #000001\n"},
      {100, 0,
       "@0,5 layer 0,0 10x10 opacity 100\n@0,5 fill 0,0 10x10 #000001\n@0,5 end layer\n"
       "@0,5 layer 0,0 10x10 opacity 100\n@0,5 end layer\n"},
      // Refused: painted straight into the view, nothing ended.
      {100, -1,
       "@0,5 layer 0,0 10x10 opacity 100\n@0,5 fill 0,0 10x10 #000001\n"
       "@0,5 layer 0,0 10x10 opacity 100\n"},
  };
  for (const Case& c : cases) {
    LayoutBox* root = Block(nullptr, "root", 0, 0, 300, 300, 0xFFFFFF);
    LayoutBox* box = Block(root, "box", 0, 5, 10, 10, 0x000001);
    StyleOf(box).opacity = static_cast<uint8_t>(c.opacity);
    // The view is shared by the cases, so the calls of the case before have to go first.
    view_.calls.clear();
    view_.layer_answer = c.answer;
    // A refused layer is no failure of the walk: the answer is 0 in that case as well.
    ASSERT_EQ(Paint(root, TraversalRect{0, 0, 299, 299}), 0);
    view_.calls.erase(view_.calls.begin());  // the root's fill
    EXPECT_EQ(Join(view_.calls), c.calls) << c.opacity << " " << c.answer;
  }
}

// The CSS clip surrounds the box's own background and ends before the overflow clip begins, so the
// two are never open together. Left 5 and an auto right edge at 100 give the width 95, and an auto
// top and bottom 30 give the height 30. The borders of 2 and 1 take the overflow clip from 100x80
// to 98x79 at 2,1.
TEST_F(PaintTraversalTest, ACssClipGivesWayToTheOverflowClip) {
  LayoutBox* root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 300);
  LayoutBox* box = Positioned<AbsoluteStackingBlockBox>(root, "box", 10, 20, 100, 80, 0x000001);
  Stack(root, box, 0);
  ComputedStyle& style = StyleOf(box);
  // Replaces the relative position that the helper has set.
  style.position = CSS_KW_ABSOLUTE;
  style.clipLeft = 5;
  // There are two auto constants, and either one leaves its edge at that of the box.
  style.clipRight = ComputedStyle::CLIP_AUTO_16;
  style.clipTop = ComputedStyle::CLIP_AUTO_32;
  style.clipBottom = 30;
  style.borderLeftWidth = 2;
  style.borderTopWidth = 1;
  style.overflowX = CSS_KW_HIDDEN;
  style.overflowY = CSS_KW_HIDDEN;
  ASSERT_EQ(Paint(root, TraversalRect{0, 0, 299, 299}), 0);
  view_.calls.erase(view_.calls.begin());  // the root's empty background
  // Auto edges are the box's own; the overflow clip is the padding area.
  EXPECT_EQ(Join(view_.calls),
            "@10,20 clip 5,0 95x30\n"
            "@10,20 fill 0,0 100x80 #000001\n"
            "@10,20 end clip\n"
            "@10,20 clip 2,1 98x79\n"
            "@10,20 end clip\n");
}

// Gray of a luminance: every channel the same.
int32_t Gray(int32_t level) { return level | level << 8 | level << 16; }

// A difference of 69 is under the minimum of 70 and switches the colour, one of 70 keeps it,
// whether the text is the lighter (195 on 125) or the darker (55 on 125). The background alone
// picks the replacement: dark from 125 up, light at 124 and below.
TEST_F(PaintTraversalTest, ContrastSwitchesToTheLightOrDarkColourBelowTheMinimum) {
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{}, nullptr, 70, 0xFFFFFF, 0);
  struct Case {
    int32_t text, background, expected;
  } cases[] = {
      {Gray(194), Gray(125), 0},          // 69 apart on 125: the dark colour
      {Gray(193), Gray(124), 0xFFFFFF},   // 69 apart on 124: the light one
      {Gray(195), Gray(125), Gray(195)},  // 70 apart: kept
      {Gray(55), Gray(125), Gray(55)},
      {0x0000FF, 0x0000FF, 0xFFFFFF},  // red on red: luminance 76
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paint.ContrastColor(c.text, c.background, 70), c.expected) << std::hex << c.text;
  }
}

// The thickness grows by one at sizes 24 and 48, so 23 still gives 1. The thick mode raises the
// result to 2 and doesn't add to it: size 12 goes from 1 to 2, while size 24 stays at 2.
TEST_F(PaintTraversalTest, DecorationLinesThickenWithTheFontAndTheRenderMode) {
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{}, nullptr, 0, 0xFFFFFF, 0);
  struct Case {
    int32_t size, thick, expected;
  } cases[] = {{12, 0, 1}, {12, 1, 2}, {23, 0, 1}, {24, 0, 2}, {24, 1, 2}, {48, 0, 3}};
  for (const Case& c : cases) {
    paint.thickDecorations = c.thick;
    EXPECT_EQ(paint.DecorationThickness(c.size), c.expected) << c.size << " " << c.thick;
  }
}

// Paints words without any boxes: a test hands visits to the walk itself. The baseline of 20 less
// the ascent of 9 gives the 11 at which the words are drawn.
class WordPaintTest : public PaintTraversalTest {
 protected:
  void SetUp() override {
    PaintTraversalTest::SetUp();
    element = Element(HTML_ELEMENT_SPAN);
    node = Node(element);
    ComputedStyle& own = styles_.emplace_back();
    own.Reset(nullptr, nullptr, false);
    own.backgroundColor = ComputedStyle::NO_COLOR;
    own.color = 0x000080;
    // The cascade and the style member both keep this address, so a test can change the style
    // between two words and the next visit sees it.
    cascade.styles[element] = &own;
    style = &own;
    view_.fixed.ascent = 9;
    view_.fixed.descent = 3;
    view_.fixed.internal_leading = 0;
  }
  // A word takes 40 and its space 5, so one that follows directly starts 45 further on. The visit
  // points into the fixture's text and doesn't own it.
  TraversalWordVisit Word(int32_t x) {
    TraversalWordVisit word;
    word.node = node;
    word.text = text.data();
    word.count = static_cast<int32_t>(text.size());
    word.width = 40;
    word.space_width = 5;
    word.x = x;
    word.baseline = 20;
    return word;
  }

  std::u16string text = u"word";
  MarkupNode* element = nullptr;
  CascadeNode* node = nullptr;
  ComputedStyle* style = nullptr;
};

// The run starts at 10 and its width is 45 + 45 = 90: the hidden word keeps its place in the run,
// while the one outside the rectangle adds nothing.
TEST_F(WordPaintTest, AWordIsDrawnAtTheTopOfItsTextAndCountedWithItsSpace) {
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                       0xFFFFFF, 0);
  paint.BeginTextBox(node, nullptr, nullptr);
  paint.VisitWord(Word(10));
  paint.VisitWord(Word(200));  // right of the rectangle: neither drawn nor counted
  style->visibility = CSS_KW_HIDDEN;
  paint.VisitWord(Word(55));  // hidden: counted, not drawn
  EXPECT_EQ(Join(view_.calls), "text 10,11 \"word\" #000080 flags 0\n");
  EXPECT_EQ(paint.runStartX, 10);
  EXPECT_EQ(paint.runWidth, 90);
  EXPECT_EQ(paint.lastSpacing, 5);
  EXPECT_EQ(paint.paintedText, 1);
}

TEST_F(WordPaintTest, ARightToLeftWordHasItsSpacingBeforeIt) {
  style->textTransform = 2;
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                       0xFFFFFF, 0);
  paint.BeginTextBox(node, nullptr, nullptr);
  // Its direction run reads right to left, whatever the element's style.
  TraversalWordVisit word = Word(50);
  word.right_to_left = true;
  paint.VisitWord(word);
  EXPECT_EQ(Join(view_.calls), "text 50,11 \"word\" #000080 flags 130\n");
  // The space of 5 lies to the left of the word, so the run starts at 50 - 5 although the text is
  // drawn at 50.
  EXPECT_EQ(paint.runStartX, 45);
}

TEST_F(WordPaintTest, SmallCapsWordsAreDrawnAsTheyWereMeasured) {
  // Measured as small caps but drawn plain, the words ran into each other.
  style->fontVariant = CSS_KW_SMALL_CAPS;
  style->textTransform = 2;
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                       0xFFFFFF, 0);
  paint.BeginTextBox(node, nullptr, nullptr);
  paint.VisitWord(Word(10));
  // The transform and the variant both have to reach the draw call, in the same flags that
  // measuring uses.
  EXPECT_EQ(Join(view_.calls),
            "text 10,11 \"word\" #000080 flags " +
                std::to_string(TEXT_MEASURE_UPPERCASE | TEXT_MEASURE_SMALL_CAPS) + "\n");
}

// Text of 194 on 125 is 69 apart, one short of the minimum, so the dark colour replaces it. That
// colour is 0x000001 here to tell it from plain black. The rectangle is the word with its space,
// 40 + 5 wide, and ascent plus descent, 9 + 3 high.
TEST_F(WordPaintTest, WithTheContrastRuleTheWordSitsOnItsOwnBackground) {
  style->backgroundColor = Gray(125);
  style->color = static_cast<uint32_t>(Gray(194));
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 70,
                       0xFFFFFF, 0x000001);
  paint.BeginTextBox(node, nullptr, nullptr);
  paint.VisitWord(Word(10));
  EXPECT_EQ(Join(view_.calls),
            "rect 10,11 45x12 #7d7d7d\n"
            "text 10,11 \"word\" #000001 flags 0\n");
  // Render mode 0: the colour is kept on any background.
  view_.calls.clear();
  PaintTraversal plain(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                       0xFFFFFF, 0x000001);
  plain.BeginTextBox(node, nullptr, nullptr);
  plain.VisitWord(Word(10));
  EXPECT_EQ(Join(view_.calls), "text 10,11 \"word\" #c2c2c2 flags 0\n");
}

// The second word starts at 55, just where the first one's space ends, so both make one run of 90.
// The lines are drawn when the text box ends and not word by word.
TEST_F(WordPaintTest, DecorationsOfARunLieAtTheirOffsetsFromTheBaseline) {
  style->textDecoration = ComputedStyle::DECORATION_UNDERLINE |
                          ComputedStyle::DECORATION_LINE_THROUGH |
                          ComputedStyle::DECORATION_OVERLINE;
  style->underlineColor = 0x00FF00;  // passed down by the block
  view_.fixed.ascent = 16;
  view_.fixed.descent = 8;  // size 24: two units thick
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                       0xFFFFFF, 0);
  paint.BeginTextBox(node, nullptr, nullptr);
  paint.VisitWord(Word(10));
  paint.VisitWord(Word(55));
  // Drops the two words' text calls, which leaves the decoration lines to compare.
  view_.calls.clear();
  paint.EndTextBox(node, nullptr, 0);
  // Overline at 20 - 21 (held at 0), line-through at 20 - 8, underline at
  // 20 + 2, over both words and their spaces.
  EXPECT_EQ(Join(view_.calls),
            "rect 10,0 90x2 #000080\n"
            "rect 10,12 90x2 #000080\n"
            "rect 10,22 90x2 #00ff00\n");
}

}  // namespace
}  // namespace layout_test

#include "core/layout/lines/line_item.h"

namespace layout_test {
namespace {

TEST_F(WordPaintTest, BlinkingTextIsDrawnOnlyInTheOnPhaseAndItsAreaInvalidated) {
  style->textDecoration = ComputedStyle::DECORATION_BLINK;
  PageDocumentDouble page;
  page.view = &view_;
  for (bool on : {true, false}) {
    // The phase outlives the walks, which is why it is set back to on after the loop for whatever
    // runs next.
    SetBlinkPhase(on);
    view_.calls.clear();
    PaintTraversal paint(&page, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                         0xFFFFFF, 0);
    paint.BeginTextBox(node, nullptr, nullptr);
    paint.VisitWord(Word(10));
    EXPECT_EQ(view_.Only("text").size(), on ? 1u : 0u);
    // In the off phase the word isn't drawn but still counts for the run, so its width is the same
    // in both phases.
    EXPECT_EQ(paint.runWidth, 45);
  }
  SetBlinkPhase(true);
  // Both walks reported blinking text to the page, also the one that drew none.
  EXPECT_EQ(page.blinking, 2);

  view_.calls.clear();
  BlinkInvalidator blink(&page, &view_, TraversalRect{0, 0, 99, 99});
  blink.VisitWord(Word(10));
  // The second word no longer blinks, so only the first one's area is invalidated: 40 wide without
  // its space, and 13 high, one more than ascent plus descent.
  style->textDecoration = 0;
  blink.VisitWord(Word(60));
  EXPECT_EQ(Join(view_.calls), "invalidate 10,11 40x13\n");
}

// On a line of 100 with 60 of text, the fill starts at 0, at 100 - 60 = 40 or at half of that, by
// alignment. Justified text fills the whole 100 unless the line ends its paragraph; then it keeps
// its 60, and the direction decides the side.
TEST_F(WordPaintTest, ABackgroundPaintedPerLineCoversTheTextOfTheLine) {
  node->SetPaintsBackgroundPerLine(true);
  style->backgroundColor = 0x0000FF;
  for (int16_t* width : {&style->borderTopWidth, &style->borderLeftWidth, &style->borderRightWidth,
                         &style->borderBottomWidth}) {
    *width = 0;
  }
  style->backgroundImage = 0;
  struct Case {
    int16_t align;
    int16_t direction;
    bool ends_paragraph;
    const char* fill;
  } cases[] = {
      {65, CSS_KW_LTR, false, "fill 0,0 60x14 #0000ff"},
      {CSS_KW_RIGHT, CSS_KW_LTR, false, "@40,0 fill 0,0 60x14 #0000ff"},
      {CSS_KW_CENTER, CSS_KW_LTR, false, "@20,0 fill 0,0 60x14 #0000ff"},
      {CSS_KW_JUSTIFY, CSS_KW_LTR, false, "fill 0,0 100x14 #0000ff"},  // stretched
      {CSS_KW_JUSTIFY, CSS_KW_LTR, true, "fill 0,0 60x14 #0000ff"},    // the paragraph's last
      {CSS_KW_JUSTIFY, CSS_KW_RTL, true, "@40,0 fill 0,0 60x14 #0000ff"},
  };
  for (const Case& c : cases) {
    style->textAlign = c.align;
    style->direction = c.direction;
    LineItem line;
    line.Place(0, 100, 0);
    line.AddContent(60, 4, 3, 10, 4);  // 4 of trailing white space
    line.SetHeightAtLeast(14);
    line.SetPaintFlag(LINE_ENDS_PARAGRAPH, c.ends_paragraph);
    view_.calls.clear();
    PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 299, 299}, nullptr, 0,
                         0xFFFFFF, 0);
    TraversalScratch scratch;
    ASSERT_TRUE(paint.EnterLine(node, &line, element, &scratch));
    EXPECT_EQ(Join(view_.Only("fill")), std::string(c.fill) + "\n") << c.align;
    // Pairs with EnterLine and gets the same scratch. The check below shows that the shift to the
    // text, 40 or 20 in some cases, is taken back.
    paint.LeaveLine(node, &line, element, &scratch);
    EXPECT_EQ(view_.tx, 0);
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// A block 20 wide that cuts its text with an ellipsis; the view measures
// one unit a character.
class EllipsisPaintTest : public PaintTraversalTest {
 protected:
  void SetUp() override {
    PaintTraversalTest::SetUp();
    block = Child<BlockBox>(nullptr, "block", 0, 0, 20, 20);
    StyleOf(block).textOverflow = CSS_KW_ELLIPSIS;
    StyleOf(block).overflowX = CSS_KW_HIDDEN;
    // Differs from the span's colour, which shows in the calls that the ellipsis is drawn in the
    // style of the block that cuts the text.
    StyleOf(block).color = 0x00FF00;
    span = Element(HTML_ELEMENT_SPAN, block->GetElement());
    ComputedStyle& own = styles_.emplace_back();
    own.Reset(nullptr, nullptr, false);
    own.backgroundColor = ComputedStyle::NO_COLOR;
    own.color = 0x000080;
    cascade.styles[span] = &own;
    // The span's node hangs below the block's, which links the words to the block whose overflow
    // and ellipsis apply.
    node = Node(span, Node(block->GetElement()));
    view_.fixed.ascent = 9;
    view_.fixed.descent = 3;
    line.Place(0, 20, 0);
  }
  // Paints the words (text, x) of a line whose content is used wide.
  std::string PaintLine(std::vector<std::pair<std::u16string, int32_t>> words, int32_t used) {
    // The line lasts for the whole test, so a second call adds only what is missing: 18 and then
    // 30 adds 12, not another 30.
    line.AddContent(used - line.GetUsedWidth(), 0, 0, 9, 3);
    PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                         0xFFFFFF, 0);
    paint.BeginTextBox(node, nullptr, nullptr);
    for (auto& [text, x] : words) {
      TraversalWordVisit word;
      word.node = node;
      word.text = text.data();
      word.count = static_cast<int32_t>(text.size());
      word.width = word.count;
      word.space_width = 5;
      word.x = x;
      word.baseline = 20;
      // The line carries the used width and the available 20, which together tell whether the text
      // overflows.
      word.line = &line;
      paint.VisitWord(word);
    }
    std::string out = Join(view_.calls);
    view_.calls.clear();
    return out;
  }

  LayoutBox* block = nullptr;
  MarkupNode* span = nullptr;
  CascadeNode* node = nullptr;
  LineItem line;
};

// The ellipsis takes 3 of the 20, so text may reach 17. The second word would end at 18 and keeps
// seven characters, 10 + 7 = 17, with the ellipsis right after them. The third word comes after
// the ellipsis and is not drawn at all.
TEST_F(EllipsisPaintTest, AWordRunningIntoTheEllipsisLosesItsEnd) {
  EXPECT_EQ(PaintLine({{u"abcd", 0}, {u"abcdefgh", 10}, {u"xy", 19}}, 30),
            "text 0,11 \"abcd\" #000080 flags 0\n"
            "text 10,11 \"abcdefg\" #000080 flags 0\n"
            "text 17,11 \"...\" #00ff00 flags 0\n");
}

// The word starts at 17, where the room for text ends. The ellipsis moves back by the 5 of spacing
// that the first word has after it, to 17 - 5 = 12.
TEST_F(EllipsisPaintTest, WhenNotOneCharacterFitsOnlyTheEllipsisIsDrawn) {
  // Pulled back over the spacing of the word before.
  EXPECT_EQ(PaintLine({{u"abcd", 0}, {u"abc", 17}}, 30),
            "text 0,11 \"abcd\" #000080 flags 0\n"
            "text 12,11 \"...\" #00ff00 flags 0\n");
}

TEST_F(EllipsisPaintTest, ALineThatFitsOrAVisibleOverflowKeepsItsWords) {
  // The word ends at 18, past the 17 that a cut line would allow, but the line as a whole fits
  // into 20 and so nothing is cut.
  EXPECT_EQ(PaintLine({{u"abcdefgh", 10}}, 18), "text 10,11 \"abcdefgh\" #000080 flags 0\n");
  // Now the content is wider than the line, yet with visible overflow the ellipsis style alone
  // cuts nothing.
  StyleOf(block).overflowX = CSS_KW_VISIBLE;
  EXPECT_EQ(PaintLine({{u"abcdefgh", 10}}, 30), "text 10,11 \"abcdefgh\" #000080 flags 0\n");
}

}  // namespace
}  // namespace layout_test
