// One element's computed style from its style attribute through the item
// compiler, the chain and the fix-ups, and from hand-packed items where no
// declaration makes the value.
#include <gtest/gtest.h>

#include <string>

#include "cascade_chain_fixture.h"
#include "core/doctree/names/markup_codes.h"
#include "core/style/computed/style_item.h"
#include "core/style/computed/style_item_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/values/css_value_tables.h"

namespace {

using cascade_test::CascadeChainFixture;

// Computes the style of one element and checks the stored numbers. StyleOf loads a page and goes
// through GetCascadeForElement, while StyleWithItems puts a hand-packed item array on the element
// and runs BuildCascadeChain. Both use chain_ for their nodes and return the style of the
// resulting node, so a result has to be read before the next call clears the list. The hand-packed
// arrays are static and have to be taken off the element before its page is torn down.
struct Chain : ListHead {
  ~Chain() override { DeleteAll(); }
};

class ComputeStyleTest : public CascadeChainFixture {
 protected:
  // The style of the element with id "e" in the page.
  const ComputedStyle* StyleOf(const std::string& page) {
    chain_.DeleteAll();
    Load(page);
    CascadeNode* node = GetCascadeForElement(ById("e"), nullptr, &chain_, State(), false);
    // EXPECT and not ASSERT, since a failed ASSERT returns without a value. A missing node falls
    // back to empty_, so the caller still has a style to read.
    EXPECT_NE(node, nullptr) << page;
    return node ? node->Style() : &empty_;
  }
  // The element's own items instead of compiled ones.
  const ComputedStyle* StyleWithItems(const std::string& page, StyleItem* items, int32_t count) {
    chain_.DeleteAll();
    Load(page);
    MarkupNode* element = ById("e");
    element->FreePresentationProperties();
    element->SetPresentation(items, count, false);
    // The mark says that the items are ready. Without it the chain builder would compile the
    // element's items again in place of the hand-packed ones; the ancestors are marked too, so
    // their items are not compiled either.
    for (MarkupNode* up = element; up; up = up->ParentNode())
      up->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
    handed_ = element;
    bool forced = false;
    CascadeNode* node = BuildCascadeChain(element, nullptr, &chain_, State(), &forced, false);
    EXPECT_NE(node, nullptr);
    return node ? node->Style() : &empty_;
  }
  void TearDown() override {
    if (handed_) handed_->SetPresentation(nullptr, 0, false);
    chain_.DeleteAll();
    CascadeChainFixture::TearDown();
  }

  Chain chain_;
  ComputedStyle empty_;
  MarkupNode* handed_ = nullptr;
};

TEST_F(ComputeStyleTest, FontSizesResolveAgainstTheParentInSixteenths) {
  struct Case {
    const char* parent;
    const char* size;
    int32_t fixed, px;
  } cases[] = {
      {"16px", "1.5em", 384, 24},   {"16px", "150%", 384, 24}, {"13px", "larger", 249, 16},
      {"13px", "smaller", 166, 10}, {"16px", "0px", 0, 0},     {"16px", "20px", 320, 20},
  };
  for (const Case& c : cases) {
    std::string page = std::string("<div style='font-size:") + c.parent +
                       "'><span id=e style='font-size:" + c.size + "'>x</span></div>";
    const ComputedStyle* style = StyleOf(page);
    EXPECT_EQ(style->fontSizeFixed, c.fixed) << c.size;
    EXPECT_EQ(style->fontSize, c.px) << c.size;
  }
}

// The sign tells a percentage from a length: 50% is -50 and 120px is 120. The fraction is dropped,
// so 33.33% is -33. Large percentages stop at -32765, short of -32768, which is the width of an
// element that was given none.
TEST_F(ComputeStyleTest, PercentageWidthsAreStoredNegatedAndBounded) {
  struct Case {
    const char* width;
    int32_t stored;
  } cases[] = {{"50%", -50}, {"33.33%", -33}, {"200%", -200}, {"40000%", -32765}, {"120px", 120}};
  for (const Case& c : cases) {
    const ComputedStyle* style =
        StyleOf(std::string("<div id=e style='width:") + c.width + "'>x</div>");
    EXPECT_EQ(style->width, c.stored) << c.width;
    bool percent = std::string(c.width).back() == '%';
    EXPECT_EQ((style->layoutFlags & ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH) != 0, percent)
        << c.width;
  }
}

TEST_F(ComputeStyleTest, InheritedAndResetPropertiesFollowTheParent) {
  const ComputedStyle* style = StyleOf(
      "<div style='color:#0000ff;margin-left:9px;padding-top:4px;text-indent:3px'>"
      "<p id=e>x</p></div>");
  // Colours keep red in the lowest byte, so #0000ff reads as 0xff0000. Colour and text-indent come
  // down from the div, while margin and padding start at 0 again.
  EXPECT_EQ(style->color, 0xff0000u);
  EXPECT_EQ(style->marginLeft, 0);
  EXPECT_EQ(style->paddingTop, 0);
  EXPECT_EQ(style->textIndent, 3);
}

// The later of two equal rules, across style elements too, gives the
// computed value; importance and specificity still come first.
TEST_F(ComputeStyleTest, TheLaterOfEqualRulesGivesTheValue) {
  const struct {
    const char* sheets;
    int32_t margin_left;
  } cases[] = {
      {"<style>p { margin-left: 1px } p { margin-left: 2px }</style>", 2},
      {"<style>p { margin-left: 1px }</style><style>p { margin-left: 2px }</style>", 2},
      {"<style>p { margin-left: 1px !important }</style><style>p { margin-left: 2px }</style>", 1},
      {"<style>#e { margin-left: 1px }</style><style>p { margin-left: 2px }</style>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheets);
    chain_.DeleteAll();
    Load(std::string("<html><head>") + c.sheets + "</head><body><p id=e>x</p></body></html>");
    std::vector<MarkupNode*> owners;
    // The cases write their style elements with nothing between them, so each sibling is again an
    // element and the cast holds; white space there would put a text node in the walk.
    for (MarkupNode* style = FirstOfType(HTML_ELEMENT_STYLE); style;
         style = static_cast<MarkupNode*>(style->NextSiblingNode())) {
      StyleSheetBuildRequest request;
      request.element = style;
      request.doc_state = State();
      Own<StyleSheet> sheet;
      ASSERT_TRUE(CssBuildStyleSheet(request, &sheet).IsOk());
      ASSERT_TRUE(sheet);
      set_.AddSheet(sheet.release(), true);
      owners.push_back(style);
    }
    CascadeNode* node = GetCascadeForElement(ById("e"), nullptr, &chain_, State(), false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Style()->marginLeft, c.margin_left);
    // The node goes before the sheets its style came from. The sheets must then leave set_, which
    // outlives the round, or their rules would also match the next case's page.
    chain_.DeleteAll();
    for (MarkupNode* owner : owners) set_.RemoveSheetOfElement(owner);
  }
}

TEST_F(ComputeStyleTest, LineHeightNumbersAreStoredAsNegativeThousandths) {
  // A plain number is stored times -1000 and a length times 1000, so the sign keeps them apart:
  // 20px is 20000, while the number 20 would be -20000.
  EXPECT_EQ(StyleOf("<div id=e style='line-height:1.5'>x</div>")->lineHeight, -1500);
  EXPECT_EQ(StyleOf("<div id=e style='font-size:10px;line-height:20px'>x</div>")->lineHeight,
            20000);
}

TEST_F(ComputeStyleTest, FixupsRunAfterTheItems) {
  // Blockification of floats, borders without a style, overflow pairing.
  const ComputedStyle* style = StyleOf("<span id=e style='float:left;display:table-row'>x</span>");
  // CSS turns a floated table-row into a block but a floated inline-table into a table, so the two
  // floats end with different display values.
  EXPECT_EQ(style->display, 49);
  style = StyleOf("<span id=e style='float:left;display:inline-table'>x</span>");
  EXPECT_EQ(style->display, 53);
  style = StyleOf("<div id=e style='border-width:5px;color:#00ff00'>x</div>");
  EXPECT_EQ(style->borderTopWidth, 0);
  EXPECT_EQ(style->borderLeftColor, static_cast<int32_t>(style->color));
  style = StyleOf("<div id=e style='overflow-x:hidden;overflow-y:visible'>x</div>");
  EXPECT_EQ(style->overflowX, 148);
  // CSS does not let visible stand beside a hidden axis, so the value must have been replaced
  // after both declarations were applied.
  EXPECT_EQ(style->overflowY, 12);
}

TEST_F(ComputeStyleTest, DefaultAlignmentKeywordIsLeftAndNotGivenFieldsStay) {
  // Text-align index 5 is the default keyword; every other field of the
  // box item is left unset.
  uint32_t box = 0;
  // Unset has its own index in each field, such as 6 for float, 20 for display and 3 for box
  // sizing, so the fields are packed one by one instead of being left at zero.
  box = BOX_TEXT_ALIGN.Set(box, 5);
  box = BOX_FLOAT.Set(box, 6);
  box = BOX_DISPLAY.Set(box, 20);
  box = BOX_VISIBILITY.Set(box, 4);
  box = BOX_WHITE_SPACE.Set(box, 5);
  box = BOX_CLEAR.Set(box, 5);
  box = BOX_POSITION.Set(box, 5);
  box = BOX_BOX_SIZING.Set(box, 3);
  // A margin group whose left byte is "not given".
  uint32_t margins = 0;
  margins = PackQuadSide(margins, STYLE_SIDE_LEFT, STYLE_QUAD_NOT_GIVEN, 0);
  margins = PackQuadSide(margins, STYLE_SIDE_TOP, 4, STYLE_UNIT_PX);
  margins = PackQuadSide(margins, STYLE_SIDE_RIGHT, STYLE_QUAD_NOT_GIVEN, 0);
  margins = PackQuadSide(margins, STYLE_SIDE_BOTTOM, STYLE_QUAD_NOT_GIVEN, 0);
  // Static because the element keeps a pointer to the array until TearDown, which runs after this
  // function's locals are gone.
  static StyleItem items[2];
  items[0] = StyleItem::Make(STYLE_ITEM_BOX, 0, box);
  items[1] = StyleItem::Make(STYLE_ITEM_MARGINS, 0, margins);
  const ComputedStyle* style = StyleWithItems("<div><p id=e>x</p></div>", items, 2);
  EXPECT_EQ(style->textAlign, 65);
  EXPECT_EQ(style->display, 48);
  EXPECT_EQ(style->marginTop, 4);
  EXPECT_EQ(style->marginLeft, 0);
  EXPECT_TRUE(style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_TOP_SPECIFIED);
  EXPECT_FALSE(style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_LEFT_SPECIFIED);
  EXPECT_FALSE(style->styleFlags & 1) << "the left margin was never given";
}

// A quirks-mode default margin (the browser sheet's, or the element
// defaults') is marked for the layout; only an attribute's stays
// unspecified, so an absolutely positioned box keeps a sheet's margin.
TEST_F(ComputeStyleTest, QuirkMarginsAreMarkedAndOnlyAttributeOnesStayUnspecified) {
  // A margin loses its specified flag only when the attribute and quirks bits are both set for the
  // side. The quirks bit alone sets the quirk mark but leaves the margin specified, and the
  // attribute bit alone changes neither.
  struct Row {
    const char* name;
    uint16_t flags;
    bool specified, quirk;
  } rows[] = {
      {"a style margin", 0, true, false},
      {"a default sheet's margin in quirks mode", StyleQuadQuirksFlag(STYLE_SIDE_TOP), true, true},
      {"a default margin in quirks mode",
       uint16_t(StyleQuadAttributeFlag(STYLE_SIDE_TOP) | StyleQuadQuirksFlag(STYLE_SIDE_TOP)),
       false, true},
      {"an attribute margin in standards mode", StyleQuadAttributeFlag(STYLE_SIDE_TOP), true,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t margins = 0;
    margins = PackQuadSide(margins, STYLE_SIDE_LEFT, STYLE_QUAD_NOT_GIVEN, 0);
    margins = PackQuadSide(margins, STYLE_SIDE_TOP, 16, STYLE_UNIT_PX);
    margins = PackQuadSide(margins, STYLE_SIDE_RIGHT, STYLE_QUAD_NOT_GIVEN, 0);
    margins = PackQuadSide(margins, STYLE_SIDE_BOTTOM, STYLE_QUAD_NOT_GIVEN, 0);
    static StyleItem items[1];
    items[0] = StyleItem::Make(STYLE_ITEM_MARGINS, row.flags, margins);
    const ComputedStyle* style = StyleWithItems("<div><p id=e>x</p></div>", items, 1);
    EXPECT_EQ(style->marginTop, 16);
    EXPECT_EQ((style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_TOP_SPECIFIED) != 0,
              row.specified);
    EXPECT_EQ((style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK) != 0, row.quirk);
    EXPECT_FALSE(style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK);
    // The static items are not the document's to free.
    handed_->SetPresentation(nullptr, 0, false);
  }
}

TEST_F(ComputeStyleTest, ElementWithoutItemsHasTheResetValues) {
  const ComputedStyle* style = StyleOf("<div style='color:#0000ff'><span id=e>x</span></div>");
  EXPECT_EQ(style->display, 48);
  EXPECT_EQ(style->position, 31);
  EXPECT_EQ(style->width, -32768);
  EXPECT_EQ(style->color, 0xff0000u);
  EXPECT_EQ(style->cssFloat, 1);
}

TEST_F(ComputeStyleTest, OutOfRangeItemValuesAreSkipped) {
  static StyleItem items[3];
  // All bits set gives each field its largest index, 31 for display. An index past its keyword
  // table has to be ignored, so the style keeps the same position and display as an element
  // without items.
  items[0] = StyleItem::Make(STYLE_ITEM_BOX, 0, 0xFFFFFFFFu);
  items[1] = StyleItem::Make(STYLE_ITEM_TEXT_TABLE, 0, 0xFFFFFFFFu);
  items[2] = StyleItem::Make(200, 0, 0x12345678u);
  const ComputedStyle* style = StyleWithItems("<div><p id=e>x</p></div>", items, 3);
  EXPECT_EQ(style->position, 31);
  EXPECT_EQ(style->display, 48) << "display index 31 lies past the table";
  EXPECT_EQ(style->overflowX, 260);
}

}  // namespace

namespace {

TEST_F(ComputeStyleTest, StyleQueriesSeeVisitedLinksAsUnvisited) {
  doc_.links_visited = true;
  const ComputedStyle* style = StyleOf("<a id=e href='http://x.test/'>y</a>");
  EXPECT_EQ(style->color, 0x0000FFu) << "the unvisited link colour";
  EXPECT_FALSE(StyleQueryScope::IsActive());
  // A query compiles the items with the unvisited colour. With the mark left on, display would
  // take them over and show the visited link as unvisited.
  EXPECT_FALSE(ById("e")->HasState(MarkupNode::STATE_STYLE_COMPUTED))
      << "display compiles the items again";
  // Display keeps the visited look.
  Chain chain;
  bool forced = false;
  CascadeNode* node = BuildCascadeChain(ById("e"), nullptr, &chain, State(), &forced, false);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Style()->color, 0x800080u);
}

}  // namespace

namespace {

TEST_F(ComputeStyleTest, QuotationBeforeAndAfterKeepTheirOwnQuotes) {
  Load("<q id=e>x</q>");
  MarkupNode* q = ById("e");
  MarkupNode* parts[2] = {MarkupNode::Create(), MarkupNode::Create()};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(parts[i], nullptr);
    parts[i]->SetType(HTML_ELEMENT_SPAN);
    parts[i]->SetNamespaceIndex(1);
    parts[i]->SetGeneratedKind(i == 0 ? MarkupNode::GENERATED_BEFORE : MarkupNode::GENERATED_AFTER);
    parts[i]->AppendTo(q);
  }
  Chain chain;
  CascadeNode* node = GetCascadeForElement(q, nullptr, &chain, State(), false);
  ASSERT_NE(node, nullptr);
  ComputedStyle before, after;
  // Both parts are styled from the same node before either result is checked, so a content list
  // shared between them would show up as the before part holding the closing quote.
  ASSERT_TRUE(node->ComputeStyle(&before, parts[0], node, State(), nullptr).IsOk());
  ASSERT_TRUE(node->ComputeStyle(&after, parts[1], node, State(), nullptr).IsOk());
  ASSERT_TRUE(before.content && after.content);
  EXPECT_EQ(before.content->GetItems()[0].bits, static_cast<uintptr_t>(CSS_KEYWORD_OPEN_QUOTE))
      << "styling the after part leaves the before part's quote";
  EXPECT_EQ(after.content->GetItems()[0].bits, static_cast<uintptr_t>(CSS_KEYWORD_CLOSE_QUOTE));
  for (MarkupNode* part : parts) {
    part->Detach();
    MarkupNode::DeleteSubtree(part);
  }
}

}  // namespace

namespace {

TEST_F(ComputeStyleTest, FixedBoxesResolvePercentagesAgainstTheViewport) {
  // Set before the page is styled, because the offsets are resolved along with the style: 50% of
  // 400 is 200 and 10% of 300 is 30. Against the 100 px parent, left would be 50.
  chain_host_.viewport_width = 400;
  chain_host_.viewport_height = 300;
  const ComputedStyle* style = StyleOf(
      "<div style='width:100px'><div id=e style='position:fixed;left:50%;top:10%'>x</div></div>");
  EXPECT_EQ(style->containingBlockWidth, 400);
  EXPECT_EQ(style->left, 200);
  EXPECT_EQ(style->top, 30);
}

}  // namespace
