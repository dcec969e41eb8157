// Block, shrink-to-fit, button and root contents driven as the box layer
// drives them: Layout for the width, then the children through the
// scripted side, then FinishLayout.
#include <gtest/gtest.h>

#include <memory>

#include "core/doctree/names/markup_codes.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// A face that records what it is told.
class ButtonDouble : public ContentButtonFace {
 public:
  // The button test finds this number again: a pass that makes a face raises Used() by 96 more
  // than the same pass without one.
  size_t GetBudgetSize() const noexcept override { return 96; }
  void SetInnerPadding(int32_t l, int32_t t, int32_t r, int32_t b) noexcept override {
    padding = {l, t, r, b};
  }
  bool IsPressed() const noexcept override { return pressed; }
  bool IsDisabled() const noexcept override { return disabled; }
  void Place(int32_t x, int32_t y, int32_t w, int32_t h) noexcept override { place = {x, y, w, h}; }
  void Paint(const ButtonFaceLook&) noexcept override { ++paints; }
  bool HandlePointer(int32_t, int32_t x, int32_t y) noexcept override {
    pointer = {x, y};
    return true;
  }
  std::vector<int32_t> padding, place, pointer;
  bool pressed = false;
  bool disabled = false;
  int paints = 0;
};

// Hands out one new face per request and counts the ones given back. The content that asked for a
// face owns it and returns it through Delete.
class WidgetFactoryDouble : public ContentWidgetFactory {
 public:
  ContentButtonFace* MakeButton() noexcept override {
    if (fail) return nullptr;
    last_button = new ButtonDouble();
    return last_button;
  }
  ContentScrollbar* MakeScrollbar(bool) noexcept override { return nullptr; }
  void Delete(ContentButtonFace* widget) noexcept override {
    ++deleted;
    delete widget;
  }
  void Delete(ContentScrollbar* widget) noexcept override { delete widget; }
  // Borrowed from the content that holds the face; not to be read once that content has been
  // released.
  ButtonDouble* last_button = nullptr;
  // While set, MakeButton gives null, which stands for running out of memory.
  bool fail = false;
  int deleted = 0;
};

// Holds a content under test, its parent container and a scripted side for each. Tests shape side_
// and parent_side_ after Make, since Make replaces both sides and so drops earlier styles, scripts
// and factories.
class BlockContentTest : public LayoutFixture {
 protected:
  // The contents go while the fixture is still set up. Left to member destruction, they would be
  // released after LayoutFixture::TearDown had already run.
  void TearDown() override {
    content_.reset();
    parent_.reset();
    LayoutFixture::TearDown();
  }
  // A parent container of the line width under a block content of type C.
  template <class C>
  C* Make(int32_t parent_width) {
    parent_side_ = std::make_unique<ScriptedBoxSide>();
    parent_side_->box_width = parent_width;
    parent_ = MakeOwn<ContainerContent>();
    parent_->SetBoxSide(parent_side_.get());
    parent_side_->container = parent_.get();
    side_ = std::make_unique<ScriptedBoxSide>();
    side_->parent = parent_.get();
    Own<C> content = MakeOwn<C>();
    // Taken before the move, because content_ knows the object just by its base type. The pointer
    // holds until the next Make or until content_ is reset.
    C* raw = content.get();
    content_ = std::move(content);
    content_->SetBoxSide(side_.get());
    side_->container = raw;
    return raw;
  }
  // One reflow pass: the width, then the children when Layout asks.
  int32_t Pass() {
    // From Layout, CONTENT_STOP means that the children must be laid out now. With
    // CONTENT_UNCHANGED the items of the earlier pass stay as they are.
    const int32_t result = content_->Layout(nullptr, &context_);
    if (result == CONTENT_STOP) {
      EXPECT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
                CONTENT_DONE);
      EXPECT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
    }
    return result;
  }

  // Declared before content_ and therefore destroyed after it, as a content gives its face back
  // through this factory.
  WidgetFactoryDouble factory_;
  std::unique_ptr<ScriptedBoxSide> parent_side_;
  std::unique_ptr<ScriptedBoxSide> side_;
  Own<ContainerContent> parent_;
  Own<ContainerContent> content_;
  // Shared by the passes of a test, so a flag such as relayout_needed stays set until the test
  // clears it.
  LayoutContext context_{nullptr};
};

// One style with the border-box width it must give. A negative width is a percentage (-50 is 50
// %), and a max_width of -1 sets no limit.
struct WidthRow {
  const char* name;
  int16_t width;
  int16_t box_sizing;
  int16_t padding;  // each side
  int16_t margin_left, margin_right;
  int16_t min_width, max_width;
  int32_t parent_width;
  int32_t expected;
};

TEST_F(BlockContentTest, WidthFollowsTheStyleAndTheParent) {
  const int16_t A = ComputedStyle::AUTO_16;
  const int16_t CB = CSS_KW_CONTENT_BOX;
  const int16_t BB = CSS_KW_BORDER_BOX;
  // Half of 301 is 150, the fraction dropped. Content-box adds paddings outside: 100 + 2 * 10 =
  // 120. Border-box holds them inside but can't be narrower than they are: 20 with 2 * 15 gives
  // 30. Auto takes 301 - 10 - 20 = 271, or 301 - 10 = 291 with the paddings already in it. The
  // limits apply to the content width, so a maximum of 100 with 2 * 5 gives 110. Margins of 200 +
  // 200 leave -99, which becomes 0.
  const WidthRow rows[] = {
      {"50 % of a 301 wide content area", -50, CB, 0, 0, 0, 0, -1, 301, 150},
      {"a fixed width gets its paddings", 100, CB, 10, 0, 0, 0, -1, 301, 120},
      {"border-box keeps at least its extras", 20, BB, 15, 0, 0, 0, -1, 301, 30},
      {"border-box fixed width is the whole box", 100, BB, 10, 0, 0, 0, -1, 301, 100},
      {"auto takes the parent less the margins", A, CB, 0, 10, 20, 0, -1, 301, 271},
      {"auto content-box: paddings inside the room", A, CB, 5, 10, 0, 0, -1, 301, 291},
      {"max-width limits the content width", A, CB, 5, 0, 0, 0, 100, 301, 110},
      {"min-width wins over max-width", A, CB, 0, 0, 0, 150, 100, 301, 150},
      {"negative room gives no width", A, CB, 0, 200, 200, 0, -1, 301, 0},
      {"a width past the field is cut", 32767, CB, 10, 0, 0, 0, -1, 301, 32767},
      {"a percentage of a huge parent is cut", -100, CB, 0, 0, 0, 0, -1, 100000, 32767},
  };
  for (const WidthRow& row : rows) {
    // A fresh content per row, so the first Layout has no earlier width to match. That holds for
    // the row that ends at width 0 too: it still has to answer CONTENT_STOP.
    Make<BlockContent>(row.parent_width);
    ComputedStyle& s = side_->style;
    s.width = row.width;
    s.boxSizing = row.box_sizing;
    s.paddingLeft = s.paddingRight = row.padding;
    s.marginLeft = row.margin_left;
    s.marginRight = row.margin_right;
    s.minWidth = row.min_width;
    s.maxWidth = row.max_width;
    EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP) << row.name;
    EXPECT_EQ(content_->GetWidth(), row.expected) << row.name;
    // The same width again needs no layout.
    EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_UNCHANGED) << row.name;
  }
}

TEST_F(BlockContentTest, RootsPositionedBoxesAndNarrowModesFindTheirWidths) {
  Make<BlockContent>(301);
  // Without a parent the width comes from the viewport, 240, and the parent's 301 plays no part.
  side_->parent = nullptr;
  side_->viewport_width = 240;
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_EQ(content_->GetWidth(), 240);
  // A root lays out on every pass.
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);

  Make<BlockContent>(301);
  side_->absolute = true;
  side_->containing_width = 500;
  side_->style.paddingLeft = 10;
  // With 0 here the box has no solved width yet, so the content falls back on the containing width
  // and adds the padding: 500 + 10 = 510.
  side_->box_width = 0;
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_EQ(content_->GetWidth(), 510) << "the containing width whole";
  // The width the box solved between its offsets wins.
  side_->box_width = 230;
  // The solved 230 is taken as it is, with no padding added.
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_EQ(content_->GetWidth(), 230);

  // Mode 3: a parent laid out at half its specified width halves fixed
  // widths; a parent cell does not.
  Make<BlockContent>(200);
  // The parent is 200 wide where its style says 400, so the child's 100 becomes 100 * 200 / 400 =
  // 50.
  parent_side_->style.width = 400;
  side_->layout_mode = 3;
  side_->style.width = 100;
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_EQ(content_->GetWidth(), 50);
  parent_side_->table_cell = true;
  // Going from 50 to 100 is a change of width, hence CONTENT_STOP again.
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_EQ(content_->GetWidth(), 100);
}

TEST_F(BlockContentTest, UnchangedWidthStillLaysOutForPercentHeightsAndQuirksBody) {
  Make<BlockContent>(300);
  MarkupNode* body = Element(HTML_ELEMENT_BODY);
  side_->element = body;
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  // The body element alone does not force a layout; the next check shows that it takes quirks mode
  // as well.
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_UNCHANGED);
  side_->quirks = true;
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);

  side_->quirks = false;
  side_->style.height = -50;
  // An ancestor with a known height of 400 gives the -50 (50 %) something to resolve against. The
  // width is still 300, so the height alone causes this layout.
  side_->ancestors = {HeightAncestor{HeightAncestor::CONTAINER, HTML_ELEMENT_DIV, 400}};
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_TRUE(content_->IsHeightPercentage());
  side_->ancestors.clear();
  EXPECT_EQ(content_->Layout(nullptr, &context_), CONTENT_UNCHANGED)
      << "a percentage with nothing to resolve against is auto";
  EXPECT_TRUE(static_cast<BlockContent*>(content_.get())->GetWidthWord() &
              BlockContent::SIZE_CONSTRAINED);
}

// The available 300 less paddings of 3 + 3 leaves 294 for the line. The word takes 120, so the box
// shrinks to 126, and the second pass lays the line across 126 - 6 = 120. In the item text,
// "w=120/294" is the used width over the room.
TEST_F(BlockContentTest, FloatWithOneLongWordIsTheWordsWidthAfterTheSecondPass) {
  ShrinkToFitContent* fit = Make<ShrinkToFitContent>(300);
  side_->floating = true;
  side_->style.paddingLeft = side_->style.paddingRight = 3;
  side_->script = {{Call::WORD, 120}};
  // First pass: the available width is stored and the lines measured
  // against all of it.
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_TRUE(context_.relayout_needed);
  EXPECT_EQ(side_->recorded, 1);
  // The low 16 bits hold the available width; the mask keeps flags such as MEASURED out of the
  // comparison.
  EXPECT_EQ(fit->GetAutoWidthWord() & 0xFFFF, 300u);
  EXPECT_EQ(fit->GetWidth(), 126);
  // The content width, without the paddings that GetWidth includes.
  EXPECT_EQ(side_->widened, 120);
  ASSERT_FALSE(DescribeItems(fit).empty());
  EXPECT_EQ(DescribeItems(fit)[0], "line 3,0 w=120/294 h=12 b=10");
  // Second pass: measured at this width, the line laid across it.
  context_.relayout_needed = false;
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_TRUE(fit->GetAutoWidthWord() & ShrinkToFitContent::MEASURED);
  EXPECT_EQ(fit->GetWidth(), 126);
  ASSERT_FALSE(DescribeItems(fit).empty());
  EXPECT_EQ(DescribeItems(fit)[0], "line 3,0 w=120/120 h=12 b=10");
  // Settled.
  EXPECT_EQ(Pass(), CONTENT_UNCHANGED);
  EXPECT_EQ(fit->GetWidth(), 126);
  // A new available width starts over.
  parent_side_->box_width = 200;
  // The word still gives 126, but that was measured against 300. With 200 available the MEASURED
  // flag has to go and the two passes begin again.
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_FALSE(fit->GetAutoWidthWord() & ShrinkToFitContent::MEASURED);
  EXPECT_EQ(fit->GetWidth(), 126);
}

TEST_F(BlockContentTest, ShrinkToFitWidthsReportTheMeasuredLineAndTheLoadRecheckClearsAuto) {
  ShrinkToFitContent* fit = Make<ShrinkToFitContent>(300);
  side_->floating = true;
  side_->script = {{Call::WORD, 40}, {Call::SPACE, 4}, {Call::WORD, 30}, {Call::SPACE, 4}};
  EXPECT_EQ(Pass(), CONTENT_STOP);
  // 40 + 4 + 30 = 74; the last space of 4 does not count.
  EXPECT_EQ(fit->GetWidth(), 74) << "trailing space left out";
  EXPECT_EQ(fit->GetMeasuredWidth(), 74);
  ASSERT_EQ(side_->widths.size(), 3u);
  EXPECT_TRUE(fit->IsShrinkToFit(true));
  // The recheck finds a measured width that differs from the available one, marks the box dirty
  // and drops the auto state. After that the query with true fails, while the one with false,
  // which does not depend on that state, still holds.
  EXPECT_EQ(fit->OnLoadProgress(nullptr), CONTENT_DONE);
  EXPECT_EQ(side_->dirty, 1) << "74 is not the available 300";
  EXPECT_FALSE(fit->IsShrinkToFit(true));
  EXPECT_TRUE(fit->IsShrinkToFit(false));
  EXPECT_EQ(fit->GetLineWidth(&side_->style), 74);
}

TEST_F(BlockContentTest, ButtonKeepsAFixedWidthAndShrinksWhenAuto) {
  WidgetFactoryDouble& factory = factory_;
  // The face's charge: the same layout without a factory charges less by
  // its size, and deleting everything gives all of it back.
  const int32_t start = Used();
  Make<ButtonContent>(300);
  side_->script = {{Call::WORD, 60}};
  side_->style.width = 100;
  // Read after Make, so that bare covers what the pass itself allocates and not the content or its
  // parent.
  int32_t made = Used();
  EXPECT_EQ(Pass(), CONTENT_STOP);
  const int32_t bare = Used() - made;
  content_.reset();
  parent_.reset();
  EXPECT_EQ(Used(), start);

  ButtonContent* button = Make<ButtonContent>(300);
  side_->factory = &factory;
  side_->script = {{Call::WORD, 60}};
  side_->style.width = 100;
  made = Used();
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(button->GetWidth(), 100);
  EXPECT_FALSE(button->IsShrinkToFit(false));
  ASSERT_NE(button->GetWidget(), nullptr);
  // Both runs use the same script and width, so subtracting bare leaves just the face.
  EXPECT_EQ(Used() - made - bare, 96);

  side_->style.width = ComputedStyle::AUTO_16;
  side_->style.paddingLeft = 4;
  side_->style.paddingTop = 2;
  // The first pass measures the label and the second lays it out at the width found: 60 + 4 of
  // left padding = 64.
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(button->GetWidth(), 64);
  EXPECT_TRUE(button->IsShrinkToFit(true));
  // Left, top, right, bottom: the face is told the paddings of the new style, although it was made
  // under the old one.
  EXPECT_EQ(factory.last_button->padding, (std::vector<int32_t>{4, 2, 0, 0}));

  // The face is placed at the box's view position and hit-tested in its
  // own coordinates.
  side_->view_x = 30;
  side_->view_y = 40;
  button->PaintFace(nullptr);
  EXPECT_EQ(factory.last_button->paints, 1);
  EXPECT_EQ(factory.last_button->place[0], 30);
  // The view point less the face's place: 35 - 30 = 5 and 47 - 40 = 7.
  EXPECT_TRUE(button->HandleFacePointer(WIDGET_POINTER_PRESS, 35, 47));
  EXPECT_EQ(factory.last_button->pointer, (std::vector<int32_t>{5, 7}));

  content_.reset();
  parent_.reset();
  // One face served all the passes; the run without a factory had none to give back.
  EXPECT_EQ(factory.deleted, 1);
  EXPECT_EQ(Used(), start);
}

// A button as wide as its label lays the label's line across its own
// width, not the room it was measured in, so a centred label stands in
// the middle of the face.
TEST_F(BlockContentTest, AShrunkButtonLaysItsCentredLabelAcrossItsOwnWidth) {
  ButtonContent* button = Make<ButtonContent>(300);
  side_->style.textAlign = CSS_KW_CENTER;
  side_->style.paddingLeft = side_->style.paddingRight = 6;
  side_->script = {{Call::WORD, 60}};
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(button->GetWidth(), 72);
  ASSERT_FALSE(DescribeItems(button).empty());
  // The width is 60 + 2 * 6 = 72, so the line has 60 of room and no slack to centre in. Across the
  // measuring room of 300 - 12 = 288, centring would push the label (288 - 60) / 2 = 114 to the
  // right.
  EXPECT_EQ(DescribeItems(button)[0], "line 6,0 w=60/60 h=12 b=10");
  EXPECT_EQ(Pass(), CONTENT_UNCHANGED);
}

TEST_F(BlockContentTest, PressedButtonShiftsItsContentOnePixel) {
  WidgetFactoryDouble& factory = factory_;
  ButtonContent* button = Make<ButtonContent>(300);
  side_->factory = &factory;
  side_->script = {{Call::WORD, 60}};
  EXPECT_EQ(Pass(), CONTENT_STOP);
  RecordingTraversal traversal;
  button->Traverse(&traversal, nullptr);
  factory.last_button->pressed = true;
  // A pressed face moves the line to 1,1, but disabled wins over pressed, as the next call shows.
  // All three calls share one traversal, so the final 0,0 also proves that the shift is taken back
  // afterwards.
  button->Traverse(&traversal, nullptr);
  factory.last_button->disabled = true;
  button->Traverse(&traversal, nullptr);
  EXPECT_EQ(traversal.log, (std::vector<std::string>{"line@0,0", "line@1,1", "line@0,0"}));
  EXPECT_EQ(traversal.x, 0);
  EXPECT_EQ(traversal.y, 0);
}

TEST_F(BlockContentTest, ButtonWithoutMemoryForItsFaceStopsAndWithoutFactoryGoesOn) {
  WidgetFactoryDouble& factory = factory_;
  factory.fail = true;
  ButtonContent* button = Make<ButtonContent>(300);
  side_->factory = &factory;
  // The face is made in LayoutChildren, so Layout does not notice the failing factory.
  ASSERT_EQ(button->Layout(nullptr, &context_), CONTENT_STOP);
  // Here CONTENT_STOP means that the children could not be laid out, unlike the same value from
  // Layout. The call can be repeated once memory is there, and it then makes the face.
  EXPECT_EQ(button->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START), CONTENT_STOP);
  factory.fail = false;
  EXPECT_EQ(button->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START), CONTENT_DONE);
  EXPECT_NE(button->GetWidget(), nullptr);
  EXPECT_EQ(button->FinishLayout(&context_), CONTENT_DONE);

  ButtonContent* bare = Make<ButtonContent>(300);
  side_->script = {{Call::WORD, 60}};
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(bare->GetWidget(), nullptr);
  // With no face, painting must do nothing and the pointer must be reported as not handled.
  bare->PaintFace(nullptr);
  EXPECT_FALSE(bare->HandleFacePointer(WIDGET_POINTER_PRESS, 1, 1));
}

TEST_F(BlockContentTest, RootKeepsTheDocumentExtent) {
  RootContent* root = Make<RootContent>(0);
  side_->parent = nullptr;
  side_->viewport_width = 240;
  side_->style.paddingTop = 5;
  side_->style.paddingBottom = 5;
  BlockItemDouble child;
  child.height = 50;
  // The side keeps a pointer to a local and outlives this function, which is why the list is
  // cleared further down.
  side_->blocks = {&child};
  side_->script = {{Call::BLOCK, 0}};
  EXPECT_EQ(root->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_EQ(root->GetSecondWord(), 0) << "not flexible without the window's setting";
  ASSERT_EQ(root->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START), CONTENT_DONE);
  TraversalRect overflow;
  overflow.bottom = 400;
  root->AddOverflow(overflow);
  // A bottom of INT_MAX has no real end and must leave the document height at 400.
  TraversalRect endless;
  endless.bottom = INT_MAX;
  root->AddOverflow(endless);
  (void)root->AddChildBottom(nullptr, 300, nullptr, false);
  ASSERT_EQ(root->FinishLayout(&context_), CONTENT_DONE);
  // 5 + 50 + 5 = 60. The overflow raises the document height and the child bottom the child
  // extent; neither changes the root's own height.
  EXPECT_EQ(root->GetHeight(), 60);
  EXPECT_EQ(root->GetDocumentHeight(), 400);
  EXPECT_EQ(root->GetChildExtent(), 300);
  side_->blocks.clear();

  // A new layout from the top starts the extents over.
  side_->script = {};
  // Called without Layout before it: starting the children from the top is what resets the
  // extents. With no child left, the paddings 5 + 5 give a document height of 10.
  ASSERT_EQ(root->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START), CONTENT_DONE);
  ASSERT_EQ(root->FinishLayout(&context_), CONTENT_DONE);
  EXPECT_EQ(root->GetDocumentHeight(), 10);
  EXPECT_EQ(root->GetChildExtent(), 0);
}

TEST_F(BlockContentTest, FlexibleRootShrinksToFitOnlyInNormalMode) {
  RootContent* root = Make<RootContent>(0);
  side_->parent = nullptr;
  side_->viewport_width = 240;
  side_->flexible_root = true;
  side_->script = {{Call::WORD, 90}};
  EXPECT_EQ(Pass(), CONTENT_STOP);
  EXPECT_EQ(root->GetSecondWord(), 1);
  EXPECT_TRUE(root->IsShrinkToFit(true));
  // The root takes the word's 90 and not the viewport's 240.
  EXPECT_EQ(root->GetWidth(), 90);
  side_->layout_mode = 2;
  // The flexible setting is still on; the mode alone brings the root back to the full viewport
  // width.
  EXPECT_EQ(root->Layout(nullptr, &context_), CONTENT_STOP);
  EXPECT_FALSE(root->IsShrinkToFit(false));
  EXPECT_EQ(root->GetWidth(), 240);
}

}  // namespace
}  // namespace layout_test
