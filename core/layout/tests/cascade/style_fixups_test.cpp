// The fix-ups after the items over elements of pages built by the tree
// builder, with a host double for the document, the page layout state and
// the skin.
#include "core/layout/cascade/style_fixups.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/presentational_declarations.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/computed/svg_presentation.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/testing/fixed_style_document_view.h"
#include "style_step_fixture.h"

namespace {

using cascade_test::CascadeDocumentDouble;
using cascade_test::StyleStepFixture;
using CS = ComputedStyle;

// The answers come from the public fields below, which a test sets before it calls Fix. What the
// fix-ups report (body_size, body_color, body_rtl, bidi_raises) is kept in fields too. Nothing
// resets them between two Fix calls of one test, so bidi_raises counts over the whole test.
class FixupHostDouble : public StyleFixupHost {
 public:
  bool GetActiveHighlightSkin(int32_t* bottom_padding, int32_t* bottom_edge_height) override {
    *bottom_padding = highlight_padding;
    *bottom_edge_height = highlight_edge;
    // Both sizes are written whatever the answer is, and both start at -1. A test that sets only
    // has_highlight and highlight_padding therefore hands over an edge height of -1.
    return has_highlight;
  }
  bool GetSkinBackgroundSize(uint32_t image, int32_t* width, int32_t* height) override {
    // An image other than skin_image leaves the sizes untouched. A match may still report 0 by 0,
    // which the skin size test treats differently from no match at all.
    if (image != skin_image) return false;
    *width = skin_width;
    *height = skin_height;
    return true;
  }
  // A fixed colour that no setup uses, so a border that ends up with it can only have got it from
  // the host.
  int32_t GetSkinBorderColor() override { return 0x405060; }
  bool IsFormStylingEnabled() override { return form_styling; }
  bool GetFlexibleRootWidths(int32_t* minimum, int32_t* maximum) override {
    *minimum = 100;
    *maximum = 400;
    // The bounds are filled in even when the answer is false, so a caller that ignored the result
    // would show 100 and 400 in the style.
    return flexible_root;
  }
  void RecordBodyStyle(int32_t font_size, uint32_t color) override {
    body_size = font_size;
    body_color = color;
  }
  void SetBodyRightToLeft(bool rtl) override { body_rtl = rtl; }
  void RaiseBidiLevel() override { ++bidi_raises; }
  bool IsInTableRowGroupBox(const MarkupNode*) override { return in_row_group; }
  bool HasTvImage(const MarkupNode*) override { return tv_image; }
  Status ResolveObjectType(MarkupNode*, int32_t* type) override {
    *type = object_type;
    // The type is written even with a failing status, so a test can tell whether the caller goes
    // by the status.
    return object_status;
  }
  int32_t GetWmlCardState(const MarkupNode* card) override {
    // Three answers: -1 without a WML context, 1 for the current card and 0 for another card. With
    // a context but a null current_card, each real card gets 0.
    if (!wml_context) return -1;
    return card == current_card ? 1 : 0;
  }

  bool has_highlight = false;
  int32_t highlight_padding = -1, highlight_edge = -1;
  uint32_t skin_image = 0;
  int32_t skin_width = 0, skin_height = 0;
  bool form_styling = true, flexible_root = false, in_row_group = false, tv_image = false;
  int32_t object_type = HTML_ELEMENT_OBJECT;
  Status object_status = STATUS_OK;
  bool wml_context = false;
  const MarkupNode* current_card = nullptr;
  int32_t body_size = -1;
  uint32_t body_color = 0;
  bool body_rtl = false;
  int32_t bidi_raises = 0;
};

// An SVG presentation object that counts its copies and can run out.
class SvgDouble final : public SvgPresentation {
 public:
  void ResetToDefaults() noexcept override {}
  void CopyValuesFrom(const SvgPresentation&) noexcept override {}
  // Only this setter records anything. ResetToDefaults and CopyValuesFrom are empty, so a
  // font_size other than -1 proves that the fix-ups called it.
  void SetFontSize(int32_t px) noexcept override { font_size = px; }
  SvgPresentation* Clone() const noexcept override {
    if (fail_clone) return nullptr;
    // The copy starts from the field defaults and does not take over font_size or fail_clone. A
    // size found in a copy was thus set after the cloning.
    auto* copy = new SvgDouble;
    copy->owned = true;
    return copy;
  }
  // Copies delete themselves as the record gives them back; the test's
  // own object lives on its stack.
  void Release() noexcept override {
    if (owned) delete this;
  }
  int32_t font_size = -1;
  bool fail_clone = false;
  bool owned = false;
};

// Runs ApplyStyleFixups on one record without any selector matching or CSS parsing. Load builds
// the page, the test's lambdas write straight into the style as the items would, and the result is
// read from style_ and host_.
class StyleFixupsTest : public StyleStepFixture {
 protected:
  void SetUp() override {
    StyleStepFixture::SetUp();
    ResetRoot(&parent_);
    // These values are set after ResetRoot so that they hold for each Fix of the test. The ascent
    // of 9 and descent of 3 come back in the font test as the parent's metrics.
    parent_.fontSize = 12;
    parent_.color = 0x112233;
    parent_.fontAscent = 9;
    parent_.fontDescent = 3;
  }
  // The element's style reset from the parent, given what the setup sets
  // as the items would, then fixed up.
  Status Fix(MarkupNode* element, const std::function<void(CS*)>& setup = {},
             const std::function<void(StyleFixupInput*)>& input_setup = {}) {
    CS& style = *target_;
    // Each call resets the record from parent_, so one test can call Fix many times and a later
    // case does not build on the values an earlier lambda set.
    style.Reset(&parent_, nullptr, false);
    style.containingBlockWidth = parent_.containingBlockWidth;
    style.color = parent_.color;
    // The setup runs after the inherited values are in place and before the fix-ups, so it can
    // override both the width and the colour copied above.
    if (setup) setup(&style);
    StyleFixupInput in;
    in.style = &style;
    in.parent = &parent_;
    in.element = element;
    // Read from the element itself, with a null element counting as no pseudo-element. A test can
    // still force the flag through input_setup.
    in.pseudo = element && element->GeneratedKind() != 0;
    in.view = &view_;
    in.host = &host_;
    in.render = &render_;
    // Runs last, so it can replace any field filled in above, such as pseudo, replaced, quirks or
    // wml_document.
    if (input_setup) input_setup(&in);
    return ApplyStyleFixups(in);
  }
  Status Fix(const char* id, const std::function<void(CS*)>& setup = {},
             const std::function<void(StyleFixupInput*)>& input_setup = {}) {
    return Fix(ById(id), setup, input_setup);
  }

  // Changes a test makes to parent_ stay for its later Fix calls, so a test has to undo the ones
  // its next case must not see.
  CS parent_, style_;
  // The record Fix fills.
  CS* target_ = &style_;
  FixupHostDouble host_;
  FixedStyleDocumentView view_;
  RenderModeSettings render_;
};

TEST_F(StyleFixupsTest, ColourMarkersBecomeTheColoursTheyName) {
  Load("<p id=p>a</p>");
  // The setup gives the element a colour other than the parent's 0x112233, so the checks also show
  // that the markers name the element's own colour. Both marker values lie above 0xffffff and
  // cannot be mistaken for an RGB colour.
  ASSERT_EQ(Fix("p",
                [](CS* s) {
                  s->color = 0xabcdef;
                  s->backgroundColor = 0x2000000;
                  s->borderTopColor = s->borderLeftColor = 0x2000000;
                  s->borderRightColor = s->borderBottomColor = 0x2000000;
                  s->outlineColor = 0x2000000;
                  // For the selection's text this marker ends up as the element's own 0xabcdef,
                  // not as the parent's colour.
                  s->selectionColor = 0x4000000;
                  s->selectionBackgroundColor = 0x2000000;
                }),
            STATUS_OK);
  for (int32_t c : {style_.backgroundColor, style_.borderTopColor, style_.borderLeftColor,
                    style_.borderRightColor, style_.borderBottomColor, style_.outlineColor,
                    style_.selectionColor, style_.selectionBackgroundColor})
    EXPECT_EQ(c, 0xabcdef);
  // The selection background's inherit marker takes the own background.
  ASSERT_EQ(Fix("p", [](CS* s) {
    s->backgroundColor = 0x334455;
    s->selectionBackgroundColor = 0x4000000;
    // Invert and transparent are values of their own and not markers for the text colour, so they
    // must come through unchanged.
    s->outlineColor = CS::COLOR_INVERT;
    s->borderTopColor = CS::COLOR_TRANSPARENT;
  }), STATUS_OK);
  EXPECT_EQ(style_.selectionBackgroundColor, 0x334455);
  EXPECT_EQ(style_.outlineColor, CS::COLOR_INVERT);
  EXPECT_EQ(style_.borderTopColor, CS::COLOR_TRANSPARENT);
}

// The painter shades bevels of a colour the page never gave in greys of
// their own, so the sides that took the text colour are marked.
TEST_F(StyleFixupsTest, BorderSidesThatTookTheTextColourAreMarked) {
  Load("<p id=p>a</p>");
  // The row 0xabcdef is the telling one: it equals the text colour but was given outright, so it
  // is not marked. The mark must therefore be decided from the value before the marker is
  // replaced; a comparison with the text colour afterwards would mark this row wrongly.
  struct Case {
    int32_t color;
    bool marked;
  } cases[] = {{CS::NO_COLOR, true},
               {0x2000000, true},
               {0x0000ff, false},
               {0xabcdef, false},
               {CS::COLOR_TRANSPARENT, false}};
  // The order top, left, right, bottom has to match the colors array in the setup below, since
  // both are indexed by side.
  const uint32_t flags[] = {
      CS::STYLE_FLAG_BORDER_TOP_UNCOLORED, CS::STYLE_FLAG_BORDER_LEFT_UNCOLORED,
      CS::STYLE_FLAG_BORDER_RIGHT_UNCOLORED, CS::STYLE_FLAG_BORDER_BOTTOM_UNCOLORED};
  for (const Case& c : cases) {
    // Each of the five colours is tried on each of the four sides, which makes twenty runs and
    // shows that no side sets another side's flag.
    for (int side = 0; side < 4; ++side) {
      SCOPED_TRACE(testing::Message() << std::hex << c.color << " side " << side);
      ASSERT_EQ(Fix("p",
                    [&](CS* s) {
                      s->color = 0xabcdef;
                      int32_t* colors[] = {&s->borderTopColor, &s->borderLeftColor,
                                           &s->borderRightColor, &s->borderBottomColor};
                      // The sides not under test get a plain green, so their flags must stay
                      // clear.
                      for (int32_t* other : colors) *other = 0x00ff00;
                      *colors[side] = c.color;
                    }),
                STATUS_OK);
      for (int other = 0; other < 4; ++other)
        EXPECT_EQ((style_.styleFlags & flags[other]) != 0, other == side && c.marked) << other;
    }
  }
}

TEST_F(StyleFixupsTest, SpecifiedValuesStopAfterTheMarkers) {
  Load("<p id=p>a</p>");
  ASSERT_EQ(Fix("p", [](CS* s) {
    // ASSERT_NE leaves only this lambda when it fails; Fix still goes on with the fix-ups. The
    // units object is what tells the fix-ups that the record holds specified values.
    ASSERT_NE(s->CreateSpecifiedUnits(), nullptr);
    s->cssFloat = CSS_KW_LEFT;
    s->display = CSS_KW_TABLE_ROW;
    s->backgroundColor = 0x2000000;
  }), STATUS_OK);
  // A left float would normally turn a table row into a block. The row is kept here although the
  // background marker was replaced, so the stop comes after the colours and before the display
  // rules.
  EXPECT_EQ(style_.display, CSS_KW_TABLE_ROW);
  EXPECT_EQ(style_.backgroundColor, static_cast<int32_t>(style_.color));
}

TEST_F(StyleFixupsTest, FloatsAndPositionedBoxesAreBlockified) {
  Load("<span id=s>a</span>");
  // Rows: float, position, display in, display out.
  const int16_t rows[][4] = {
      {CSS_KW_LEFT, CSS_KW_STATIC, CSS_KW_TABLE_ROW, CSS_KW_BLOCK},
      {CSS_KW_LEFT, CSS_KW_STATIC, CSS_KW_INLINE_TABLE, CSS_KW_TABLE},
      {CSS_KW_RIGHT, CSS_KW_STATIC, CSS_KW_NONE, CSS_KW_NONE},
      {CSS_KW_RIGHT, CSS_KW_STATIC, CSS_KW_LIST_ITEM, CSS_KW_LIST_ITEM},
      {CSS_KW_RIGHT, CSS_KW_STATIC, CSS_KW_INLINE_BLOCK, CSS_KW_BLOCK},
      {CSS_KW_NONE, CSS_KW_ABSOLUTE, CSS_KW_INLINE, CSS_KW_BLOCK},
      {CSS_KW_NONE, CSS_KW_FIXED, CSS_KW_TABLE_CELL, CSS_KW_BLOCK},
      {CSS_KW_NONE, CSS_KW_ABSOLUTE, CSS_KW_TABLE, CSS_KW_TABLE},
      {CSS_KW_NONE, CSS_KW_RELATIVE, CSS_KW_INLINE, CSS_KW_INLINE},
  };
  // In the rows, none, table and list-item survive blockification, inline-table becomes table and
  // the remaining displays become block. The relative row is the counter-example: it is positioned
  // but stays in the flow, so its inline display is kept.
  for (const auto& r : rows) {
    ASSERT_EQ(Fix("s", [&](CS* s) {
      s->cssFloat = r[0];
      s->position = r[1];
      s->display = r[2];
    }), STATUS_OK);
    EXPECT_EQ(style_.display, r[3])
        << "float " << r[0] << " position " << r[1] << " display " << r[2];
  }
  // An absolute box does not float, notes that it was inline and drops
  // vertical margins no style sheet gave.
  ASSERT_EQ(Fix("s", [](CS* s) {
    // Both position and float are set, so the case shows which one wins. Only the bottom margin is
    // flagged as given by a sheet: the top margin of 5 drops to 0 while the bottom one stays 6.
    s->position = CSS_KW_ABSOLUTE;
    s->display = CSS_KW_INLINE;
    s->cssFloat = CSS_KW_LEFT;
    s->marginTop = 5;
    s->marginBottom = 6;
    s->layoutFlags |= CS::LAYOUT_MARGIN_BOTTOM_SPECIFIED;
  }), STATUS_OK);
  EXPECT_EQ(style_.cssFloat, CSS_KW_NONE);
  EXPECT_NE(style_.layoutFlags & CS::LAYOUT_WAS_INLINE, 0u);
  EXPECT_EQ(style_.marginTop, 0);
  EXPECT_EQ(style_.marginBottom, 6);
}

TEST_F(StyleFixupsTest, TheDocumentRootIsAPositionedBlock) {
  Load("<p>a</p>");
  // The root has no id to look up, so it is taken from the document and handed to the overload of
  // Fix that takes an element.
  auto* root = static_cast<MarkupNode*>(document_->Root());
  ASSERT_EQ(Fix(root, [](CS* s) { s->display = CSS_KW_INLINE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  EXPECT_EQ(style_.position, CSS_KW_ABSOLUTE);
  // Without flexible widths from the host the maximum stays at this unset value, although the host
  // double wrote 400 to its out parameter.
  EXPECT_EQ(style_.maxWidth, CS::NO_COLOR);
  host_.flexible_root = true;
  // A root with display none is not turned into a block, yet the flexible widths are still applied
  // to it.
  ASSERT_EQ(Fix(root, [](CS* s) { s->display = CSS_KW_NONE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_NONE);
  EXPECT_EQ(style_.minWidth, 100);
  EXPECT_EQ(style_.maxWidth, 400);
}

TEST_F(StyleFixupsTest, OverflowIsPairedAndKeptOnlyByBoxesThatClip) {
  Load("<div id=d>a</div><span id=s>b</span><img id=i><marquee id=m>c</marquee>");
  // Only the horizontal axis is set. Visible cannot be paired with a clipping axis, so the
  // vertical one is expected to become auto.
  const auto hidden_x = [](CS* s) {
    s->display = CSS_KW_BLOCK;
    s->overflowX = CSS_KW_HIDDEN;
  };
  ASSERT_EQ(Fix("d", hidden_x), STATUS_OK);
  EXPECT_EQ(style_.overflowX, CSS_KW_HIDDEN);
  EXPECT_EQ(style_.overflowY, CSS_KW_AUTO);
  // An inline box does not clip. Even the scroll value that was given goes back to visible, and
  // the other axis must not be left at auto by the pairing.
  ASSERT_EQ(Fix("s", [](CS* s) {
    s->overflowY = CSS_KW_SCROLL;
    s->display = CSS_KW_INLINE;
  }), STATUS_OK);
  EXPECT_EQ(style_.overflowX, CSS_KW_VISIBLE);
  EXPECT_EQ(style_.overflowY, CSS_KW_VISIBLE);
  // A replaced element keeps its overflow whatever its display.
  ASSERT_EQ(Fix(
      "i",
      [](CS* s) {
        s->overflowX = s->overflowY = CSS_KW_HIDDEN;
        s->display = CSS_KW_INLINE;
      },
      [](StyleFixupInput* in) { in->replaced = true; }), STATUS_OK);
  EXPECT_EQ(style_.overflowX, CSS_KW_HIDDEN);
  // The setup gives no overflow at all, so the hidden on both axes comes from the marquee display
  // alone.
  ASSERT_EQ(Fix("m", [](CS* s) { s->display = CSS_KW_WAP_MARQUEE; }), STATUS_OK);
  EXPECT_EQ(style_.overflowX, CSS_KW_HIDDEN);
  EXPECT_EQ(style_.overflowY, CSS_KW_HIDDEN);
}

TEST_F(StyleFixupsTest, InvisibleBordersHaveNoWidthAndUnsetColoursTakeTheText) {
  Load("<p id=p>a</p>");
  ASSERT_EQ(Fix("p", [](CS* s) {
    s->color = 0x010203;
    // A width counts only with a style that draws: 5 with none and 4 with hidden both become 0,
    // while 3 with solid stays.
    s->borderTopWidth = 5;
    s->borderTopStyle = CSS_KW_NONE;
    s->borderLeftWidth = 4;
    s->borderLeftStyle = CSS_KW_HIDDEN;
    s->borderRightWidth = 3;
    s->borderRightStyle = CSS_KW_SOLID;
    s->borderRightColor = 0x0000ff;
  }), STATUS_OK);
  EXPECT_EQ(style_.borderTopWidth, 0);
  EXPECT_EQ(style_.borderLeftWidth, 0);
  EXPECT_EQ(style_.borderRightWidth, 3);
  // The colour is resolved even for the top side, whose width has just become 0. The bottom side
  // was not touched by the setup and takes the text colour as well.
  EXPECT_EQ(style_.borderTopColor, 0x010203);
  EXPECT_EQ(style_.borderBottomColor, 0x010203);
  EXPECT_EQ(style_.borderRightColor, 0x0000ff);
}

TEST_F(StyleFixupsTest, RightToLeftBlocksAlignRightAndSwapMarginsNotGivenBySheets) {
  Load("<div id=d>a</div>");
  const auto rtl = [](CS* s) {
    s->direction = CSS_KW_RTL;
    s->marginLeft = 10;
    s->marginRight = 30;
  };
  // Neither margin is flagged as given by a sheet, so 10 and 30 change places. The bidi level is
  // raised once for this right-to-left block.
  ASSERT_EQ(Fix("d", rtl), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_RIGHT);
  EXPECT_EQ(style_.marginLeft, 30);
  EXPECT_EQ(style_.marginRight, 10);
  EXPECT_EQ(host_.bidi_raises, 1);
  ASSERT_EQ(Fix("d", [&](CS* s) {
    rtl(s);
    // One flagged margin is enough to stop the swap of both, so the left margin stays 10. The
    // alignment flag likewise protects the centring from being replaced by right.
    s->layoutFlags |= CS::LAYOUT_MARGIN_RIGHT_SPECIFIED | CS::LAYOUT_TEXT_ALIGN_SET;
    s->textAlign = CSS_KW_CENTER;
  }), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_CENTER);
  EXPECT_EQ(style_.marginLeft, 10);
  // Back to left to right under a right-to-left parent.
  parent_.direction = CSS_KW_RTL;
  // The direction now differs from the parent's, so the right alignment is turned round to left
  // although the child's own direction is the ordinary one.
  ASSERT_EQ(Fix("d", [](CS* s) {
    s->direction = CSS_KW_LTR;
    s->textAlign = CSS_KW_RIGHT;
  }), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_LEFT);
  // Text alignment set on the parent is set on the child too.
  parent_.layoutFlags |= CS::LAYOUT_TEXT_ALIGN_SET;
  // The same setup as before. Only the parent's flag has changed, and it is enough to keep the
  // right alignment.
  ASSERT_EQ(Fix("d", [](CS* s) {
    s->direction = CSS_KW_LTR;
    s->textAlign = CSS_KW_RIGHT;
  }), STATUS_OK);
  EXPECT_EQ(style_.textAlign, CSS_KW_RIGHT);
}

TEST_F(StyleFixupsTest, SkinSizesComeFromTheSkinElementOfTheBackground) {
  Load("<div id=d>a</div>");
  host_.skin_image = 77;
  host_.skin_width = 48;
  host_.skin_height = 20;
  ASSERT_EQ(Fix("d", [](CS* s) {
    // These two are markers, not lengths. They are replaced by the size the host reports for
    // background image 77, which is 48 by 20.
    s->width = CS::WIDTH_SKIN_SIZE;
    s->height = CS::HEIGHT_SKIN_SIZE;
    s->backgroundImage = 77;
  }), STATUS_OK);
  EXPECT_EQ(style_.width, 48);
  EXPECT_EQ(style_.height, 20);
  // A skin name with no element gives nothing.
  host_.skin_width = host_.skin_height = 0;
  // The image still matches, so the host answers true with 0 by 0. The result is a width of 0, not
  // auto.
  ASSERT_EQ(Fix("d", [](CS* s) {
    s->width = CS::WIDTH_SKIN_SIZE;
    s->backgroundImage = 77;
  }), STATUS_OK);
  EXPECT_EQ(style_.width, 0);
  // Without a skin background the size is auto.
  ASSERT_EQ(Fix("d", [](CS* s) {
    // Image 5 is not the host's skin image 77, so the host answers false. Width and height then
    // fall back to auto, each with the auto constant of its own field.
    s->width = CS::WIDTH_SKIN_SIZE;
    s->height = CS::HEIGHT_SKIN_SIZE;
    s->backgroundImage = 5;
  }), STATUS_OK);
  EXPECT_EQ(style_.width, CS::AUTO_16);
  EXPECT_EQ(style_.height, CS::AUTO_32);
}

TEST_F(StyleFixupsTest, ALegendFirstInItsFieldsetSitsOnTheBorder) {
  Load("<fieldset><legend id=first>a</legend><legend id=second>b</legend></fieldset>");
  parent_.paddingTop = 12;
  ASSERT_EQ(Fix("first"), STATUS_OK);
  // The parent's top padding of 12 pulls the legend up by 12, and the bottom margin gives the same
  // 12 back to the content below it.
  EXPECT_EQ(style_.marginTop, -12);
  EXPECT_EQ(style_.marginBottom, 12);
  // The mask holds two bits, and comparing with the whole mask demands both; a check for non-zero
  // would pass with one of them.
  EXPECT_EQ(style_.layoutFlags & 0x24u, 0x24u);
  // A floated legend, or one after a rendered sibling, keeps its margins.
  ASSERT_EQ(Fix("first", [](CS* s) { s->cssFloat = CSS_KW_LEFT; }), STATUS_OK);
  EXPECT_EQ(style_.marginTop, 0);
  // Any non-null box makes the first legend count as rendered. The address of parent_ serves only
  // as that pointer, no LayoutNode lies behind it, and so it is taken away again right after the
  // call.
  ById("first")->SetLayoutBox(reinterpret_cast<LayoutNode*>(&parent_));
  ASSERT_EQ(Fix("second"), STATUS_OK);
  ById("first")->SetLayoutBox(nullptr);
  EXPECT_EQ(style_.marginTop, 0);
}

TEST_F(StyleFixupsTest, ChildrenOfAnElementWithContentAreNotDisplayed) {
  Load("<p id=p>a</p>");
  // Only the presence of content matters for these cases, so the address of another object serves
  // as the pointer. It must not be read as a declaration.
  const auto* content = reinterpret_cast<const StyleDecl*>(&host_);
  parent_.content = content;
  ASSERT_EQ(Fix("p", [](CS* s) { s->display = CSS_KW_BLOCK; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_NONE);
  // Its ::before element shows that content.
  ASSERT_EQ(Fix(
      "p", [](CS* s) { s->display = CSS_KW_BLOCK; },
      [](StyleFixupInput* in) { in->pseudo = true; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  // Has to be cleared before the caption cases, or the rule above would turn the caption into none
  // whatever its parent is.
  parent_.content = nullptr;
  // A caption outside a table is a block.
  ASSERT_EQ(Fix("p", [](CS* s) { s->display = CSS_KW_TABLE_CAPTION; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  parent_.display = CSS_KW_TABLE;
  // The same caption as before. Only the parent's display has become table, and that lets the
  // caption keep its own.
  ASSERT_EQ(Fix("p", [](CS* s) { s->display = CSS_KW_TABLE_CAPTION; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_TABLE_CAPTION);
}

TEST_F(StyleFixupsTest, HtmlElementRules) {
  Load(
      "<hr id=hr><body id=b><select id=sel></select><button id=btn>x</button>"
      "<input id=in><legend id=lg>l</legend><fieldset id=fs>f</fieldset></body>");
  // A centred rule of automatic width sets both bits of the 0xc0 mask and hides its overflow. The
  // next case, aligned right with a width of 50, sets only 0x40 and leaves the overflow visible.
  ASSERT_EQ(Fix("hr", [](CS* s) {
    s->display = CSS_KW_BLOCK;
    s->textAlign = CSS_KW_CENTER;
    s->width = CS::AUTO_16;
  }), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0xc0u);
  EXPECT_EQ(style_.overflowX, CSS_KW_HIDDEN);
  ASSERT_EQ(Fix("hr", [](CS* s) {
    s->display = CSS_KW_BLOCK;
    s->textAlign = CSS_KW_RIGHT;
    s->width = 50;
  }), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0x40u);
  EXPECT_EQ(style_.overflowX, CSS_KW_VISIBLE);

  // These values are checked on the host and not in the style: the fix-ups report the body's font
  // size, colour and direction to the page.
  ASSERT_EQ(Fix("b", [](CS* s) {
    s->fontSize = 14;
    s->color = 0x00ff00;
    s->direction = CSS_KW_RTL;
  }), STATUS_OK);
  EXPECT_EQ(host_.body_size, 14);
  EXPECT_EQ(host_.body_color, 0x00ff00u);
  EXPECT_TRUE(host_.body_rtl);

  // Table displays do not suit controls, but the replacement depends on the element: a select
  // becomes inline and a button an inline block.
  ASSERT_EQ(Fix("sel", [](CS* s) { s->display = CSS_KW_TABLE_CELL; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_INLINE);
  ASSERT_EQ(Fix("btn", [](CS* s) { s->display = CSS_KW_TABLE_ROW; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_INLINE_BLOCK);
  ASSERT_EQ(Fix("lg", [](CS* s) { s->display = CSS_KW_INLINE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  // Three rules meet here: inline becomes inline-block, the width of 80 goes back to auto, and
  // groove sides without a colour take the host's 0x405060 in place of the text colour.
  ASSERT_EQ(Fix("fs", [](CS* s) {
    s->display = CSS_KW_INLINE;
    s->width = 80;
    s->borderTopStyle = s->borderLeftStyle = s->borderRightStyle = s->borderBottomStyle =
        CSS_KW_GROOVE;
  }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_INLINE_BLOCK);
  EXPECT_EQ(style_.width, CS::AUTO_16);
  EXPECT_EQ(style_.borderBottomColor, 0x405060);

  // Forms without styling get the native border.
  host_.form_styling = false;
  // The author's width of 7 and dotted style are both overridden, giving 2 and auto.
  ASSERT_EQ(Fix("in", [](CS* s) {
    s->borderTopWidth = 7;
    s->borderTopStyle = CSS_KW_DOTTED;
  }), STATUS_OK);
  EXPECT_EQ(style_.borderTopWidth, 2);
  EXPECT_EQ(style_.borderTopStyle, CSS_KW_AUTO);
}

TEST_F(StyleFixupsTest, ReplacedElementsLoseTableDisplays) {
  Load("<img id=i><object id=o></object><input id=in><iframe id=f></iframe>");
  // An image in a table row display becomes a block, while an input given inline-table in the next
  // case becomes inline.
  ASSERT_EQ(Fix("i", [](CS* s) { s->display = CSS_KW_TABLE_ROW; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  ASSERT_EQ(Fix("in", [](CS* s) { s->display = CSS_KW_INLINE_TABLE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_INLINE);
  // An iframe only when frames are shown inline.
  ASSERT_EQ(Fix("f", [](CS* s) { s->display = CSS_KW_TABLE; }), STATUS_OK);
  // The element name alone does not decide. Without the replaced flag the iframe keeps its table
  // display; the next call sets the flag and gets a block.
  EXPECT_EQ(style_.display, CSS_KW_TABLE);
  ASSERT_EQ(Fix(
      "f", [](CS* s) { s->display = CSS_KW_TABLE; },
      [](StyleFixupInput* in) { in->replaced = true; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  // An object by the type it resolves to.
  ASSERT_EQ(Fix("o", [](CS* s) { s->display = CSS_KW_TABLE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_TABLE);
  host_.object_type = HTML_ELEMENT_IMG;
  ASSERT_EQ(Fix("o", [](CS* s) { s->display = CSS_KW_TABLE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  // The tv scheme fills the box.
  host_.tv_image = true;
  ASSERT_EQ(Fix("i"), STATUS_OK);
  EXPECT_EQ(style_.width, -100);
  EXPECT_EQ(style_.height, -100);
  // A control with generated content is laid out as an inline block.
  ASSERT_EQ(Fix("in", [](CS* s) { s->pseudoFlags = CS::PSEUDO_BEFORE; }), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_INLINE_BLOCK);
}

TEST_F(StyleFixupsTest, AFailedObjectResolutionEndsTheComputation) {
  Load("<object id=o></object>");
  // The value is arbitrary. It only has to differ from the other status codes used here, to show
  // that the host's status is returned unchanged.
  host_.object_status = Status(-7);
  EXPECT_EQ(Fix("o", [](CS* s) { s->textDecoration = CS::DECORATION_UNDERLINE; }), Status(-7));
  // The decoration colours of a later step were not set.
  EXPECT_EQ(style_.underlineColor, CS::NO_COLOR);
}

TEST_F(StyleFixupsTest, SvgPropertiesAreCopiedFromTheParentOrTheComputationFails) {
  Load("<p id=p>a</p>");
  SvgDouble parent_svg;
  // The parent only points at this stack object. Its owned flag is false, so a Release on it does
  // not delete it.
  parent_.svgProperties = &parent_svg;
  ASSERT_EQ(Fix("p", [](CS* s) { s->fontSize = 21; }), STATUS_OK);
  ASSERT_NE(style_.svgProperties, nullptr);
  EXPECT_NE(style_.svgProperties, &parent_svg);
  // The cast holds because the object came from SvgDouble's Clone. The 21 is the element's font
  // size passed on after the copy was made.
  EXPECT_EQ(static_cast<SvgDouble*>(style_.svgProperties)->font_size, 21);
  // A record without an SVG object of its own needs a copy.
  CS fresh;
  // Redirects Fix to a record that holds no SVG object yet. The target must go back to style_
  // before the test ends, because this record is a local.
  target_ = &fresh;
  parent_svg.fail_clone = true;
  EXPECT_EQ(Fix("p"), STATUS_NO_MEMORY);
  // A failed copy leaves the pointer null, so the record does not end up sharing the parent's
  // object.
  EXPECT_EQ(fresh.svgProperties, nullptr);
  target_ = &style_;
  // The fixture's parent_ outlives the local parent_svg, so the pointer must not stay behind.
  parent_.svgProperties = nullptr;
}

TEST_F(StyleFixupsTest, AlignmentFromTheParentsAlignAttribute) {
  Load("<div id=d>a</div><legend id=l>b</legend>");
  parent_.blockAlign = CSS_KW_CENTER;
  // The child has no alignment of its own, so it takes the parent's centre as well as the layout
  // bits.
  ASSERT_EQ(Fix("d"), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0xc0u);
  EXPECT_EQ(style_.blockAlign, CSS_KW_CENTER);
  parent_.blockAlign = CSS_KW_RIGHT;
  // The two results part here: the layout bits follow the parent's right alignment with 0x40,
  // while the child's own blockAlign stays left.
  ASSERT_EQ(Fix("d", [](CS* s) { s->blockAlign = CSS_KW_LEFT; }), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0x40u);
  EXPECT_EQ(style_.blockAlign, CSS_KW_LEFT);
  // Not into tables, positioned boxes or legends.
  ASSERT_EQ(Fix("l"), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0u);
  ASSERT_EQ(Fix("d", [](CS* s) { s->position = CSS_KW_ABSOLUTE; }), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0u);
  // The parent's blockAlign is still right from above, so the bits stay clear because of the table
  // display and not for want of an alignment.
  parent_.display = CSS_KW_TABLE;
  ASSERT_EQ(Fix("d"), STATUS_OK);
  EXPECT_EQ(style_.layoutFlags & 0xc0u, 0u);
}

TEST_F(StyleFixupsTest, DecorationsTakeTheTextColourAndStopAtInlineBlocks) {
  Load("<span id=s>a</span>");
  ASSERT_EQ(Fix("s", [](CS* s) {
    s->color = 0x0a0b0c;
    s->textDecoration = CS::DECORATION_UNDERLINE | CS::DECORATION_OVERLINE;
    // Line-through is not among the decorations set, so its colour is left alone while the
    // underline and overline colours are filled in.
    s->lineThroughColor = 0x999999;
  }), STATUS_OK);
  EXPECT_EQ(style_.underlineColor, 0x0a0b0c);
  EXPECT_EQ(style_.overlineColor, 0x0a0b0c);
  EXPECT_EQ(style_.lineThroughColor, 0x999999);
  ASSERT_EQ(Fix("s", [](CS* s) {
    // An inline block does not carry on the decoration of its ancestors: the line-through colour
    // goes back to unset and the inherited flag is dropped.
    s->display = CSS_KW_INLINE_BLOCK;
    s->lineThroughColor = 0x999999;
    s->layoutFlags |= CS::LAYOUT_DECORATION_INHERITED;
  }), STATUS_OK);
  EXPECT_EQ(style_.lineThroughColor, CS::NO_COLOR);
  EXPECT_EQ(style_.layoutFlags & CS::LAYOUT_DECORATION_INHERITED, 0u);
}

TEST_F(StyleFixupsTest, TheFontIsSelectedAndTheParentsMetricsKept) {
  Load("<input id=in size=10>");
  // Gives the view a known average character width. A width of 10 flagged as a count of characters
  // then becomes 10 times 7, or 70 pixels.
  view_.average_width = 7;
  // A first-line style on the parent has to show up on the child under a different flag, the
  // ancestor one, which is checked at the end.
  parent_.pseudoFlags = CS::PSEUDO_FIRST_LINE;
  ASSERT_EQ(Fix("in", [](CS* s) {
    s->width = 10;
    s->layoutFlags |= CS::LAYOUT_WIDTH_IN_CHARACTERS;
  }), STATUS_OK);
  EXPECT_EQ(style_.fontAverageCharWidth, 7);
  EXPECT_EQ(style_.width, 70);
  // The 9 and 3 are the values SetUp gave the parent; they are kept beside the element's own
  // metrics.
  EXPECT_EQ(style_.parentFontAscent, 9);
  EXPECT_EQ(style_.parentFontDescent, 3);
  EXPECT_NE(style_.pseudoFlags & CS::PSEUDO_FIRST_LINE_ANCESTOR, 0);
}

TEST_F(StyleFixupsTest, RenderModesStopFloatsAndThickenHairlines) {
  Load("<div id=d>a</div><img id=i>");
  RenderModeState state;
  state.mode = 2;
  // The settings are a value read from the state at this moment. After a change to a render key or
  // to the mode they have to be read again, or Fix would go on with the old ones.
  render_ = RenderModeSettings::Read(state);
  // "ifl" 1 of RM2: images keep their float, nothing else does.
  ASSERT_EQ(Fix("d", [](CS* s) { s->cssFloat = CSS_KW_LEFT; }), STATUS_OK);
  EXPECT_EQ(style_.cssFloat, CSS_KW_NONE);
  ASSERT_EQ(Fix("i", [](CS* s) { s->cssFloat = CSS_KW_LEFT; }), STATUS_OK);
  EXPECT_EQ(style_.cssFloat, CSS_KW_LEFT);
  // With this key at 0 the image, which kept its float a moment ago, loses it too.
  SetRenderKey(2, RENDER_MODE_KEY_IFL, 0);
  SetRenderKey(2, RENDER_MODE_KEY_AIF, 1);
  SetRenderKey(2, RENDER_MODE_KEY_MDS, 2);
  render_ = RenderModeSettings::Read(state);
  ASSERT_EQ(Fix("i", [](CS* s) {
    s->cssFloat = CSS_KW_LEFT;
    s->display = CSS_KW_INLINE;
    // The solid style below is needed as well, since a border without a visible style would drop
    // to width 0. The three lengths of 1 then each become 2.
    s->borderTopWidth = 1;
    s->borderTopStyle = CSS_KW_SOLID;
    s->outlineWidth = 1;
    s->borderSpacingV = 1;
  }), STATUS_OK);
  EXPECT_EQ(style_.cssFloat, CSS_KW_NONE);
  EXPECT_EQ(style_.borderTopWidth, 2);
  EXPECT_EQ(style_.outlineWidth, 2);
  EXPECT_EQ(style_.borderSpacingV, 2);
  // Mode 3 is not narrow: floats stay.
  state.mode = 3;
  render_ = RenderModeSettings::Read(state);
  ASSERT_EQ(Fix("d", [](CS* s) { s->cssFloat = CSS_KW_LEFT; }), STATUS_OK);
  EXPECT_EQ(style_.cssFloat, CSS_KW_LEFT);
}

TEST_F(StyleFixupsTest, OnlyTheCurrentWmlCardIsShown) {
  Load("<p id=p>a</p>");
  // Cards are WML elements; a page's element stands in by its namespace.
  MarkupNode* card = ById("p");
  // The namespace and the type are changed together, since the card type is a code of the WML
  // names and is to be read under that namespace.
  card->SetNamespaceIndex(XML_NS_INDEX_WML);
  card->SetType(WML_ELEMENT_CARD);
  const auto wml = [](StyleFixupInput* in) { in->wml_document = true; };
  ASSERT_EQ(Fix(
      card, [](CS* s) { s->fontSize = 15; }, wml), STATUS_OK);
  // The host answers -1 here, so the card is shown, and its font size is recorded as the body's,
  // as for an HTML body.
  EXPECT_EQ(host_.body_size, 15);
  EXPECT_EQ(style_.display, CSS_KW_INLINE);
  host_.wml_context = true;
  // The context exists but current_card is still null, so the host answers 0 and the card is
  // hidden.
  ASSERT_EQ(Fix(
      card, [](CS* s) { s->visibility = CSS_KW_HIDDEN; }, wml), STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_NONE);
  host_.current_card = card;
  ASSERT_EQ(Fix(
      card, [](CS* s) { s->visibility = CSS_KW_HIDDEN; }, wml), STATUS_OK);
  // Being the current card outranks the hidden visibility the setup gave it.
  EXPECT_EQ(style_.visibility, CSS_KW_VISIBLE);
}

TEST_F(StyleFixupsTest, QuirksRowsTakeTheirGroupsBackground) {
  Load("<table><tbody><tr id=r><td>a</td></tr></tbody></table>");
  // The parent plays the row group here: its background is what the row is expected to take.
  parent_.backgroundColor = 0x445566;
  parent_.backgroundImage = 9;
  host_.in_row_group = true;
  const auto row = [](CS* s) { s->display = CSS_KW_TABLE_ROW; };
  const auto quirks = [](StyleFixupInput* in) { in->quirks = true; };
  ASSERT_EQ(Fix("r", row, quirks), STATUS_OK);
  EXPECT_EQ(style_.backgroundColor, 0x445566);
  EXPECT_EQ(style_.backgroundImage, 9u);
  // Neither the row nor its group has changed. Only the quirks flag is gone, and with it the
  // group's background.
  ASSERT_EQ(Fix("r", row), STATUS_OK);
  EXPECT_EQ(style_.backgroundColor, CS::NO_COLOR);
  ASSERT_EQ(Fix(
      "r",
      [](CS* s) {
        s->display = CSS_KW_TABLE_ROW;
        // Colour and image are taken separately: the row keeps its own 0x111111 but still gets
        // image 9 from the group.
        s->backgroundColor = 0x111111;
      },
      quirks), STATUS_OK);
  EXPECT_EQ(style_.backgroundColor, 0x111111);
  EXPECT_EQ(style_.backgroundImage, 9u);
}

TEST_F(StyleFixupsTest, TheActiveHighlightTakesTheSkinsInsideEdge) {
  Load("<a id=a href=x>a</a>");
  host_.has_highlight = true;
  host_.highlight_padding = 3;
  const auto highlight = [](CS* s) {
    s->outlineStyle = CSS_KW_N_HIGHLIGHT_BORDER;
    s->outlineWidth = 5;
  };
  // The edge height is still -1 here, so the outline keeps its width of 5 and only the offset
  // takes the padding of 3. Once the edge is 4 it replaces the width.
  ASSERT_EQ(Fix("a", highlight), STATUS_OK);
  EXPECT_EQ(style_.outlineOffset, 3);
  EXPECT_EQ(style_.outlineWidth, 5);
  host_.highlight_edge = 4;
  ASSERT_EQ(Fix("a", highlight), STATUS_OK);
  EXPECT_EQ(style_.outlineWidth, 4);
}

}  // namespace

namespace {

// The page's answers to the cascade node's style steps.
class StepHostDouble : public StyleStepHost {
 public:
  bool GetActiveHighlightSkin(int32_t*, int32_t*) override { return false; }
  bool GetSkinBackgroundSize(uint32_t, int32_t*, int32_t*) override { return false; }
  int32_t GetSkinBorderColor() override { return 0; }
  bool IsFormStylingEnabled() override { return true; }
  bool GetFlexibleRootWidths(int32_t*, int32_t*) override { return false; }
  void RecordBodyStyle(int32_t, uint32_t) override {}
  void SetBodyRightToLeft(bool) override {}
  void RaiseBidiLevel() override {}
  // Together with a page in quirks mode this makes a table row take the background of parent_.
  bool IsInTableRowGroupBox(const MarkupNode*) override { return true; }
  bool HasTvImage(const MarkupNode*) override { return false; }
  Status ResolveObjectType(MarkupNode*, int32_t* type) override {
    *type = HTML_ELEMENT_OBJECT;
    return STATUS_OK;
  }
  int32_t GetWmlCardState(const MarkupNode*) override { return -1; }
  Status ApplySvgPresentation(ComputedStyle*, MarkupNode*) override { return STATUS_OK; }
  bool HasTableContent(const MarkupNode*) override { return false; }
  bool IsTableCellBox(const MarkupNode*) override { return false; }
  int32_t GetCellColumn(const MarkupNode*) override { return -1; }
  const MarkupNode* GetColumnElement(const MarkupNode*, int32_t) override { return nullptr; }
  // Used by no other style here, so a table with this colour must have got it from the recorded
  // body colour.
  int32_t GetRecordedBodyColor() override { return 0x778899; }
  uint32_t GetNormalTextColor() override { return 0; }
  // Returns the state as it stands at each call, so a test can change the mode between two
  // computations.
  RenderModeState GetRenderModeState() override { return state; }
  void GetImageSize(const MarkupNode*, int32_t* w, int32_t* h) override { *w = *h = 0; }
  CascadeDocument* GetCascadeDocument() override { return nullptr; }
  StyleDocumentView* GetStyleView() override { return &view; }
  RenderModeContentLists GetContentLists() override { return {}; }
  int32_t GetArialFace() override { return -1; }

  RenderModeState state;
  FixedStyleDocumentView view;
};

// The resolver lambdas capture nothing and reach the current fixture's host through this pointer.
// The SetUp methods set it and the TearDown methods clear it, so it does not outlive the host.
StepHostDouble* g_step_host = nullptr;

// Runs the same fix-ups through CascadeNode, which takes no StyleFixupInput: the host comes from
// the resolver, the parent style and render mode from computation_, and quirks mode from the
// document.
class CascadeNodeStepsTest : public StyleFixupsTest {
 protected:
  void SetUp() override {
    StyleFixupsTest::SetUp();
    g_step_host = &step_host_;
    SetStyleStepHostResolver([](MarkupDocState*) -> StyleStepHost* { return g_step_host; });
    // Steps does not pass the parent to ApplyStyleFixups, so the computation has to name it.
    computation_.parent_style = &parent_;
  }
  void TearDown() override {
    // The resolver goes first, so that nothing can ask for a host while the pointer is being
    // cleared and the fixture taken down.
    SetStyleStepHostResolver(nullptr);
    g_step_host = nullptr;
    StyleFixupsTest::TearDown();
  }
  // Counterpart of Fix for the node. It does not copy the parent's colour by hand, so a test that
  // depends on the colour has to see to it itself.
  Status Steps(const char* id, const std::function<void(CS*)>& setup) {
    style_.Reset(&parent_, nullptr, false);
    style_.containingBlockWidth = parent_.containingBlockWidth;
    setup(&style_);
    return node_.ApplyStyleFixups(&style_, ById(id), nullptr, State(), computation_);
  }
  StepHostDouble step_host_;
  StyleComputation computation_;
  CascadeNode node_;
};

TEST_F(CascadeNodeStepsTest, TheStepsReadTheDocumentStateAndTheComputation) {
  Load(
      "<table id=t><tbody><tr id=r><td>a</td></tr></tbody></table><div id=d>b</div>"
      "<img id=i width=20 height=10>");
  parent_.backgroundColor = 0x445566;
  const auto row = [](CS* s) { s->display = CSS_KW_TABLE_ROW; };
  // The page has no doctype: quirks mode.
  ASSERT_EQ(Steps("r", row), STATUS_OK);
  EXPECT_EQ(style_.backgroundColor, 0x445566);
  // The width matches the view inside the step host, which shows that the font was selected
  // through GetStyleView and not through the fixture's own view_.
  EXPECT_EQ(style_.fontAverageCharWidth, step_host_.view.average_width);
  // The table in quirks mode takes the body colour the host recorded.
  style_.Reset(&parent_, nullptr, false);
  ASSERT_EQ(node_.ApplyHtmlDefaults(&style_, ById("t"), &parent_, false, false, State()),
            STATUS_OK);
  EXPECT_EQ(style_.color, 0x778899u);
  // Narrow mode 2 as the computation decided it.
  computation_.render_mode = 2;
  // Steps does not derive these from a mode, so the test fills in the whole decision: the mode,
  // both flags and mds.
  computation_.adapting = computation_.narrow = true;
  computation_.mds = 1;
  ASSERT_EQ(Steps("d",
                  [](CS* s) {
                    s->display = CSS_KW_BLOCK;
                    s->cssFloat = CSS_KW_LEFT;
                    s->height = 40;
                  }),
            STATUS_OK);
  EXPECT_EQ(style_.cssFloat, CSS_KW_NONE);
  // The height of 40 was given in the setup and still gives way to auto in the narrow mode, just
  // as the float does.
  EXPECT_EQ(style_.height, CS::AUTO_32);
  // The image test reads the page's mode.
  step_host_.state.mode = 1;
  EXPECT_EQ(CascadeNode::ClassifyImageForRenderMode(ById("i"), State()), RENDER_IMAGE_AS_SPACE);
  step_host_.state.mode = 0;
  EXPECT_EQ(CascadeNode::ClassifyImageForRenderMode(ById("i"), State()), RENDER_IMAGE_KEEP);
}

TEST_F(CascadeNodeStepsTest, WithoutAHostTheRulesOfTheStyleStillHold) {
  Load("<!DOCTYPE html><div id=d>a</div>");
  // From here on no host can be resolved, so the node has to do without the page's answers.
  SetStyleStepHostResolver(nullptr);
  // Both expected results follow from the record alone: a floated table row becomes a block, and a
  // border of 4 with style none loses its width.
  ASSERT_EQ(Steps("d",
                  [](CS* s) {
                    s->cssFloat = CSS_KW_RIGHT;
                    s->display = CSS_KW_TABLE_ROW;
                    s->borderTopStyle = CSS_KW_NONE;
                    s->borderTopWidth = 4;
                  }),
            STATUS_OK);
  EXPECT_EQ(style_.display, CSS_KW_BLOCK);
  EXPECT_EQ(style_.borderTopWidth, 0);
  style_.Reset(&parent_, nullptr, false);
  EXPECT_EQ(node_.ApplyHtmlDefaults(&style_, ById("d"), &parent_, false, false, State()),
            STATUS_OK);
  // Without a host to name a cell's column there is no alignment to find, and the result is 0.
  EXPECT_EQ(CascadeNode::GetCellCharAlign(ById("d"), 0), 0);
}

}  // namespace

namespace {

// Declarations of an element's style attribute and its built-in look, as
// the page's sheet set would hand them over without sheets.
class AttributeDeclarations : public StyleCompilerHost {
 public:
  void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                  StyleWinnerRecord* winners, int32_t, uint32_t,
                                  uint32_t*) override {
    const auto* value = reinterpret_cast<AttrValueObject*>(element->GetAttribute(
        HTML_ATTRIBUTE_STYLE, ATTR_VALUE_OBJECT, 0, XML_NS_INDEX_HTML, false));
    // The attribute may be absent or hold another kind of value, so both are checked before the
    // cast to a style value.
    if (value && value->IsType(ATTR_VALUE_TYPE_STYLE))
      for (StyleDecl* decl = static_cast<const StyleAttrValue*>(value)->Declarations()->FirstDecl();
           decl; decl = decl->NextDecl())
        winners->Offer(decl, 0xFFFF, false);
    CollectPresentationalDeclarations(&document, state, element, winners);
  }
  CascadeDocumentDouble document;
};

// Styles computed by the cascade chain over pages of the tree builder.
class ChainStylesTest : public StyleStepFixture {
 protected:
  void InstallModules() override {
    ASSERT_EQ(g_core.InstallModule(CascadePoolsModule::SLOT, &pools_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleItemPoolModule::SLOT, &items_), STATUS_OK);
  }
  void SetUp() override {
    StyleStepFixture::SetUp();
    SetStyleCompilerHost(&declarations_);
    g_step_host = &host_;
    SetStyleStepHostResolver([](MarkupDocState*) -> StyleStepHost* { return g_step_host; });
  }
  void TearDown() override {
    // The chain's nodes are deleted first, while the pools, the hosts and the document they were
    // made with are all still there.
    chain_.DeleteAll();
    SetStyleStepHostResolver(nullptr);
    g_step_host = nullptr;
    SetStyleCompilerHost(nullptr);
    StyleStepFixture::TearDown();
  }
  // The element's style as its chain computes it.
  const ComputedStyle& StyleOf(const char* id) {
    // Dropping the old chain forces a fresh computation, which is needed when a test has changed
    // the host's mode. It also ends the life of the style returned before, so a reference from
    // StyleOf may be used only until the next call.
    chain_.DeleteAll();
    CascadeNode* node = GetCascadeForElement(ById(id), nullptr, &chain_, State(), false);
    EXPECT_NE(node, nullptr) << id;
    // Gives the function something valid to refer to when no node was made, so the test fails on
    // its checks and does not read through a null pointer.
    static ComputedStyle none;
    return node ? *node->Style() : none;
  }

  CascadePoolsModule pools_;
  StyleItemPoolModule items_;
  AttributeDeclarations declarations_;
  StepHostDouble host_;
  ListHead chain_;
};

TEST_F(ChainStylesTest, FixUpsAndDefaultsHoldInComputedStyles) {
  Load(
      "<!DOCTYPE html><body><div id=f style='float: left; display: table-row'>a</div>"
      "<span id=a style='position: absolute; border-top: none; border-left: solid 5px'>b</span>"
      "<div id=o style='overflow-x: hidden'>c</div><span id=i style='overflow: hidden'>d</span>"
      "<table border=1><tr><th id=th>f</th><td id=td>g</td></tr></table>"
      "<fieldset style='padding-top: 12px'><legend id=lg>h</legend></fieldset></body>");
  // The same rules as in the direct tests, but now the values come from parsed style attributes
  // and pass through the whole chain before the fix-ups.
  EXPECT_EQ(StyleOf("f").display, CSS_KW_BLOCK);
  const ComputedStyle& a = StyleOf("a");
  EXPECT_EQ(a.display, CSS_KW_BLOCK);
  EXPECT_NE(a.layoutFlags & CS::LAYOUT_WAS_INLINE, 0u);
  EXPECT_EQ(a.borderTopWidth, 0);
  EXPECT_EQ(a.borderLeftWidth, 5);
  // The declaration gives the left border a style and a width but no colour, so the text colour is
  // filled in.
  EXPECT_EQ(a.borderLeftColor, static_cast<int32_t>(a.color));
  const ComputedStyle& o = StyleOf("o");
  EXPECT_EQ(o.overflowX, CSS_KW_HIDDEN);
  EXPECT_EQ(o.overflowY, CSS_KW_AUTO);
  EXPECT_EQ(StyleOf("i").overflowX, CSS_KW_VISIBLE);
  EXPECT_EQ(StyleOf("th").textAlign, CSS_KW_CENTER);
  const ComputedStyle& lg = StyleOf("lg");
  // The fieldset's 12px of padding comes from its own computed style, which the chain supplies as
  // the legend's parent.
  EXPECT_EQ(lg.marginTop, -12);
  EXPECT_EQ(lg.marginBottom, 12);
}

TEST_F(ChainStylesTest, NarrowModesAdaptComputedStyles) {
  Load(
      "<!DOCTYPE html><body><h1 id=h>a</h1><p id=p style='font-size: 30px; margin-left: 40px'>b</p>"
      "<div id=d style='height: 100px; float: left; position: absolute'>c</div>"
      "<img id=img style='float: right' width=100 height=100></body>");
  // Mode and layout width are set on the host before the first StyleOf, because the computation
  // reads them from there.
  host_.state.mode = 1;
  host_.state.layout_width = 240;
  EXPECT_EQ(StyleOf("h").fontSize, 15);
  const ComputedStyle& p = StyleOf("p");
  // The author's 30px shrinks to 11, and the heading above comes out at 15, so headings stay
  // larger than body text.
  EXPECT_EQ(p.fontSize, 11);
  // Only a bound is checked: the author's 40px must not survive, while the exact margin is left
  // open.
  EXPECT_LE(p.marginLeft, 0);
  EXPECT_GE(p.textWidthLimit, 0);
  const ComputedStyle& d = StyleOf("d");
  EXPECT_EQ(d.height, CS::AUTO_32);
  // The absolute position is undone along with the float and the fixed height, which puts the box
  // back into the normal flow.
  EXPECT_EQ(d.position, CSS_KW_STATIC);
  EXPECT_EQ(d.cssFloat, CSS_KW_NONE);
  // "ifl" 0 in mode 1: no floats at all; mode 2 keeps images'.
  EXPECT_EQ(StyleOf("img").cssFloat, CSS_KW_NONE);
  host_.state.mode = 2;
  EXPECT_EQ(StyleOf("img").cssFloat, CSS_KW_RIGHT);
  // Without a mode the author's styles stand.
  host_.state.mode = 0;
  // The page has not been reloaded since the narrow computations. Getting 30 and 100 back shows
  // that the adaptation changes only the computed styles and not the declarations.
  EXPECT_EQ(StyleOf("p").fontSize, 30);
  EXPECT_EQ(StyleOf("d").height, 100);
}

}  // namespace
