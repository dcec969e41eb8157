// Anonymous table parts, the cell limit of a row, image maps as links,
// ActiveX controls and trusted protocols, deep trees and memory failures.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/tests/factory/factory_fixture.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_store.h"
#include "core/prefs/tests/memory_ini.h"

namespace layout_test {
namespace {

// Builds small markup trees by hand, runs them through the box factory and checks which nodes and
// boxes come out. Body() starts a page, and a test then either lays out the whole tree through
// LayOut(roots_.back()) or makes single boxes with MakeBox. The fixture's host_ is the shared
// state: its fields set the answers the factory gets, and its lists record what the factory asked
// for. A field must therefore be set before the MakeBox or load call it is to affect. Wrappers are
// inserted into the markup tree itself, so a test reads parents and siblings only after layout.
class TablePartsTest : public FactoryFixture {
 protected:
  MarkupNode* Body() {
    MarkupNode* html = Element(HTML_ELEMENT_HTML, Root());
    return Element(HTML_ELEMENT_BODY, html);
  }
  // A missing attribute gives an empty string, so it can't be told from one set to nothing; the
  // tests here compare with non-empty values only. The text is copied into the result, which stays
  // valid whatever later happens to the element.
  std::u16string AttributeOf(MarkupNode* element, int32_t code) {
    const uni_char* text =
        element->GetAttributeAsString(code, element->NamespaceIndex(), false, false, nullptr);
    return text ? std::u16string(text) : std::u16string();
  }
};

// A td directly in a table is wrapped in a row, the row in a row group,
// both made in the table and given its spacing and padding.
TEST_F(TablePartsTest, CellInATableIsWrappedInARowInARowGroup) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, Body());
  SetText(table, HTML_ATTRIBUTE_CELLSPACING, u"3");
  SetText(table, HTML_ATTRIBUTE_CELLPADDING, u"4");
  MarkupNode* cell = Element(HTML_ELEMENT_TD, table);
  MarkupNode* second = Element(HTML_ELEMENT_TD, table);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);

  MarkupNode* group = table->FirstChildNode();
  ASSERT_NE(group, nullptr);
  // With no second row group, the two cells must share one wrapper: a cell that follows an already
  // wrapped one joins its row instead of starting another.
  EXPECT_EQ(group->NextSiblingNode(), nullptr);
  EXPECT_TRUE(group->IsType(HTML_ELEMENT_TBODY, XML_NS_TYPE_HTML));
  EXPECT_EQ(group->Origin(), NODE_ORIGIN_LAYOUT);
  MarkupNode* row = group->FirstChildNode();
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsType(HTML_ELEMENT_TR, XML_NS_TYPE_HTML));
  EXPECT_EQ(row->Origin(), NODE_ORIGIN_LAYOUT);
  EXPECT_EQ(row->FirstChildNode(), cell);
  EXPECT_EQ(cell->NextSiblingNode(), second);
  // The test never sets anything on the wrappers, so 3 and 4 can only have come from the table.
  for (MarkupNode* wrapper : {group, row}) {
    EXPECT_EQ(AttributeOf(wrapper, HTML_ATTRIBUTE_CELLSPACING), u"3");
    EXPECT_EQ(AttributeOf(wrapper, HTML_ATTRIBUTE_CELLPADDING), u"4");
  }
  ASSERT_NE(group->GetLayoutBox(), nullptr);
  EXPECT_TRUE(group->GetLayoutBox()->IsTableRowGroup());
  ASSERT_NE(row->GetLayoutBox(), nullptr);
  EXPECT_TRUE(row->GetLayoutBox()->IsTableRow());
  ASSERT_NE(cell->GetLayoutBox(), nullptr);
  EXPECT_EQ(typeid(*cell->GetLayoutBox()), typeid(TableCellBox));
  EXPECT_EQ(static_cast<TableRowBox*>(row->GetLayoutBox())->GetColumnCount(), 2);
}

TEST_F(TablePartsTest, BlockAndTextInARowAreWrappedInACellButWhitespaceIsNot) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, Body());
  MarkupNode* group = Element(HTML_ELEMENT_TBODY, table);
  MarkupNode* row = Element(HTML_ELEMENT_TR, group);
  // This text node must stay the row's first child with the anonymous cell after it. If whitespace
  // were wrapped too, the indentation between ordinary cells in a page's source would add columns.
  MarkupNode* space = Text(row, u"  ");
  MarkupNode* div = Element(HTML_ELEMENT_DIV, row);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(row->FirstChildNode(), space);
  MarkupNode* cell = space->NextSiblingNode();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->IsType(HTML_ELEMENT_TD, XML_NS_TYPE_HTML));
  EXPECT_EQ(cell->Origin(), NODE_ORIGIN_LAYOUT);
  EXPECT_EQ(cell->FirstChildNode(), div);
  ASSERT_NE(div->GetLayoutBox(), nullptr);
  // typeid compares the exact class, so a class derived from BlockBox would fail here, where a
  // virtual type query might still pass.
  EXPECT_EQ(typeid(*div->GetLayoutBox()), typeid(BlockBox));

  // The row is added to a tree that is already laid out, so the second LayOut also runs over the
  // wrappers and boxes the first one made.
  MarkupNode* text_row = Element(HTML_ELEMENT_TR, group);
  MarkupNode* words = Text(text_row, u"words");
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  ASSERT_NE(words->ParentNode(), text_row);
  EXPECT_TRUE(words->ParentNode()->IsType(HTML_ELEMENT_TD, XML_NS_TYPE_HTML));
}

// A row group that landed in an anonymous row goes back out after it.
TEST_F(TablePartsTest, RowGroupInsideAnAnonymousRowMovesOut) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, Body());
  MarkupNode* cell = Element(HTML_ELEMENT_TD, table);
  MarkupNode* group = Element(HTML_ELEMENT_TBODY, table);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  MarkupNode* first = table->FirstChildNode();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Origin(), NODE_ORIGIN_LAYOUT);
  // The chain is row group, row, cell: the first step down from the anonymous group reaches the
  // anonymous row, the second the td the test made.
  EXPECT_EQ(first->FirstChildNode()->FirstChildNode(), cell);
  // The authored tbody must be a direct sibling of the anonymous group. Left inside the anonymous
  // row, it would be a row group nested in a row.
  EXPECT_EQ(first->NextSiblingNode(), group);
  ASSERT_NE(group->GetLayoutBox(), nullptr);
  EXPECT_TRUE(group->GetLayoutBox()->IsTableRowGroup());
}

// Covers two ways to a cell class: the first table gets its from the border-collapse style in a
// full layout, the second from rules set on the table's content between making the table's box and
// its cells' boxes.
TEST_F(TablePartsTest, TheCollapsingAndRuledTablesChooseTheirRowAndCellClasses) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, Body());
  Style(table).borderCollapse = CSS_KW_COLLAPSE;
  MarkupNode* row = Element(HTML_ELEMENT_TR, Element(HTML_ELEMENT_TBODY, table));
  MarkupNode* cell = Element(HTML_ELEMENT_TD, row);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(typeid(*table->GetLayoutBox()->GetContent()), typeid(CollapsedTableContent));
  EXPECT_EQ(typeid(*row->GetLayoutBox()), typeid(CollapsingTableRowBox));
  EXPECT_EQ(typeid(*cell->GetLayoutBox()), typeid(CollapsingTableCellBox));
  // The table's own flags are left to table layout.
  EXPECT_EQ(
      table->GetLayoutBox()->GetTableContent()->GetFlags() & TableContent::FLAG_RESET_REQUESTED,
      0u);

  MarkupNode* ruled = Element(HTML_ELEMENT_TABLE, Body());
  MarkupNode* ruled_row = Element(HTML_ELEMENT_TR, Element(HTML_ELEMENT_TBODY, ruled));
  MarkupNode* ruled_cell = Element(HTML_ELEMENT_TD, ruled_row);
  // From here the boxes are made one at a time from the top down, because a full layout would
  // leave no moment to change the table between its own box and those of its cells.
  BoxAncestors(ruled);
  ASSERT_EQ(MakeBox(ruled), ELEMENT_LAYOUT_DONE);
  // This has to come before the row and cell boxes are made, since a cell's class is chosen when
  // its box is made. The row stays a plain TableRowBox; only the cell's class differs.
  ruled->GetLayoutBox()->GetTableContent()->SetFrameAndRules(3, TableContent::RULES_DEFAULT);
  ASSERT_EQ(MakeBox(ruled_row->ParentNode()), ELEMENT_LAYOUT_DONE);
  ASSERT_EQ(MakeBox(ruled_row), ELEMENT_LAYOUT_DONE);
  ASSERT_EQ(MakeBox(ruled_cell), ELEMENT_LAYOUT_DONE);
  EXPECT_EQ(typeid(*ruled_row->GetLayoutBox()), typeid(TableRowBox));
  EXPECT_EQ(typeid(*ruled_cell->GetLayoutBox()), typeid(RuledTableCellBox));
}

TEST_F(TablePartsTest, TheCellPastTheRowsColumnLimitGetsNoBox) {
  MarkupNode* row =
      Element(HTML_ELEMENT_TR, Element(HTML_ELEMENT_TBODY, Element(HTML_ELEMENT_TABLE, Body())));
  // The loop runs from 0 to ROW_COLUMN_LIMIT inclusive, which makes exactly one cell too many.
  // That cell is no error: the layout still has to report ELEMENT_LAYOUT_DONE.
  for (int i = 0; i < ROW_COLUMN_LIMIT + 1; ++i) Element(HTML_ELEMENT_TD, row);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  int boxed = 0;
  for (MarkupNode* cell = row->FirstChildNode(); cell; cell = cell->NextSiblingNode()) {
    boxed += cell->GetLayoutBox() != nullptr;
  }
  EXPECT_EQ(boxed, ROW_COLUMN_LIMIT);
  // The count alone would also pass if some earlier cell had been skipped; this pins the missing
  // box to the last one.
  EXPECT_EQ(row->LastChildNode()->GetLayoutBox(), nullptr);
}

TEST_F(TablePartsTest, AnImageWithAMapShownWhileImagesAreOffBecomesItsLinks) {
  MarkupNode* body = Body();
  MarkupNode* map = Element(HTML_ELEMENT_MAP, body);
  SetText(map, HTML_ATTRIBUTE_ID, u"m", true);
  // The three areas cover the combinations: address and text give a link holding the text, text
  // alone gives bare text, and an address alone gives a link with no child.
  MarkupNode* first = Element(HTML_ELEMENT_AREA, map);
  SetText(first, HTML_ATTRIBUTE_HREF, u"one.html");
  SetText(first, HTML_ATTRIBUTE_ALT, u"One");
  MarkupNode* bare = Element(HTML_ELEMENT_AREA, map);
  SetText(bare, HTML_ATTRIBUTE_ALT, u"Bare");
  MarkupNode* third = Element(HTML_ELEMENT_AREA, map);
  SetText(third, HTML_ATTRIBUTE_HREF, u"three.html");
  MarkupNode* image = Element(HTML_ELEMENT_IMG, body);
  SetText(image, HTML_ATTRIBUTE_SRC, u"i.png");
  SetText(image, HTML_ATTRIBUTE_USEMAP, u"#m");
  ASSERT_EQ(MakeBox(image), ELEMENT_LAYOUT_DONE);

  ASSERT_NE(image->GetLayoutBox(), nullptr);
  EXPECT_FALSE(image->GetLayoutBox()->IsReplaced());
  MarkupNode* link = image->FirstChildNode();
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML));
  EXPECT_EQ(AttributeOf(link, HTML_ATTRIBUTE_HREF), u"one.html");
  ASSERT_NE(link->FirstChildNode(), nullptr);
  EXPECT_EQ(std::u16string(link->FirstChildNode()->GetTextData()), u"One");
  MarkupNode* text = link->NextSiblingNode();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->GetTextData()), u"Bare");
  MarkupNode* last = text->NextSiblingNode();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(AttributeOf(last, HTML_ATTRIBUTE_HREF), u"three.html");
  EXPECT_EQ(last->FirstChildNode(), nullptr);
  EXPECT_EQ(last->NextSiblingNode(), nullptr);

  // Shown with images on, the same image is an image.
  host_.shows_images = true;
  host_.image_available = true;
  // A new element is needed here because the first image already has the links as its children and
  // a box of the other kind.
  MarkupNode* shown = Element(HTML_ELEMENT_IMG, body);
  SetText(shown, HTML_ATTRIBUTE_SRC, u"i.png");
  SetText(shown, HTML_ATTRIBUTE_USEMAP, u"#m");
  ASSERT_EQ(MakeBox(shown), ELEMENT_LAYOUT_DONE);
  EXPECT_TRUE(shown->GetLayoutBox()->IsImageContent());
  EXPECT_EQ(shown->FirstChildNode(), nullptr);
}

// Without a permission list no control is made, whatever the page names;
// a listed class is made whichever case its prefix is written in.
TEST_F(TablePartsTest, ActiveXControlsNeedThePermissionList) {
  MarkupNode* body = Body();
  // The object's type counts as resolved throughout, so the refusal below comes from the class
  // list and not from an unknown type.
  host_.object_answer = OBJECT_TYPE_RESOLVED;
  MarkupNode* refused = Element(HTML_ELEMENT_OBJECT, body);
  SetText(refused, HTML_ATTRIBUTE_CLASSID, u"CLSID:1234");
  ASSERT_EQ(MakeBox(refused), ELEMENT_LAYOUT_DONE);
  ASSERT_NE(refused->GetLayoutBox(), nullptr);
  EXPECT_FALSE(refused->GetLayoutBox()->IsObjectContent());
  // Nothing recorded means the control was not even tried, which is stronger than its having been
  // tried and dropped.
  EXPECT_TRUE(host_.activex_modes.empty());

  host_.allowed_classes = {u"1234"};
  for (const char16_t* written : {u"CLSID:1234", u"clsid:1234"}) {
    MarkupNode* object = Element(HTML_ELEMENT_OBJECT, body);
    SetText(object, HTML_ATTRIBUTE_CLASSID, written);
    ASSERT_EQ(MakeBox(object), ELEMENT_LAYOUT_DONE);
    ASSERT_NE(object->GetLayoutBox(), nullptr);
    EXPECT_TRUE(object->GetLayoutBox()->IsObjectContent());
  }
  // The list is asked for the bare class with the prefix cut off, which is why one entry, 1234,
  // serves both spellings.
  EXPECT_EQ(host_.asked_classes.back(), u"1234");
  // Exactly two entries, one for each pass of the loop: the refused object above added none.
  EXPECT_EQ(host_.activex_modes, (std::vector<int32_t>{ACTIVEX_MODE_CLASS, ACTIVEX_MODE_CLASS}));

  // A control that does not start leaves the object a container.
  host_.activex_init = STATUS_ERROR;
  // The class is still on the list, so the only thing that differs from the objects above is the
  // failing start.
  MarkupNode* failing = Element(HTML_ELEMENT_OBJECT, body);
  SetText(failing, HTML_ATTRIBUTE_CLASSID, u"clsid:1234");
  ASSERT_EQ(MakeBox(failing), ELEMENT_LAYOUT_DONE);
  EXPECT_FALSE(failing->GetLayoutBox()->IsObjectContent());

  // An embed whose control does not start falls back to a plug-in for its
  // source; one that starts is the control.
  host_.registered_class = u"1234";
  // The embed names no class itself; it is found through registered_class, and the mode recorded
  // for it at the end is the source mode, not the class mode.
  MarkupNode* embed = Element(HTML_ELEMENT_EMBED, body);
  SetText(embed, HTML_ATTRIBUTE_SRC, u"movie.swf");
  ASSERT_EQ(MakeBox(embed), ELEMENT_LAYOUT_DONE);
  ASSERT_NE(embed->GetLayoutBox(), nullptr);
  EXPECT_TRUE(embed->GetLayoutBox()->IsPluginContent());
  host_.activex_init = STATUS_OK;
  MarkupNode* control = Element(HTML_ELEMENT_EMBED, body);
  SetText(control, HTML_ATTRIBUTE_SRC, u"movie.swf");
  ASSERT_EQ(MakeBox(control), ELEMENT_LAYOUT_DONE);
  ASSERT_NE(control->GetLayoutBox(), nullptr);
  EXPECT_FALSE(control->GetLayoutBox()->IsPluginContent());
  EXPECT_EQ(host_.activex_modes.back(), ACTIVEX_MODE_SOURCE);
}

TEST_F(TablePartsTest, TrustedProtocolsComeFromThePreferences) {
  FolderTable folders;
  ASSERT_EQ(folders.SetDefaults(), STATUS_OK);
  PrefStore store;
  // The answers expected below are not the numbers stored here: mailto=1 and Nimbo=3 both give 3,
  // and a protocol that is not listed gives 2. The capital in Nimbo shows that case does not
  // matter in the match.
  store.SetFile(NewMemoryIni("[Trusted Protocols]\r\nmailto=1\r\nNimbo=3\r\n", nullptr, nullptr));
  ASSERT_EQ(store.CreateGroups(&folders), STATUS_OK);
  ASSERT_EQ(store.LoadGroups(), STATUS_OK);
  host_.ui_prefs = static_cast<UiPrefGroup*>(store.Group(PREF_GROUP_UI));
  CascadeNode* node = NodeFor(Body());
  struct Case {
    const char* url;
    int32_t answer;
  } cases[] = {{"mailto:a@b", 3}, {"nimbo:x", 3}, {"http://h/", 2}, {"ftp://h/", 2}};
  for (const Case& c : cases) {
    UrlHandle url;
    ASSERT_EQ(host_.MakeUrl(c.url, &url), STATUS_OK);
    EXPECT_EQ(IsTrustedProtocolUrl(node, url), c.answer) << c.url;
  }
  EXPECT_EQ(IsTrustedProtocolUrl(node, UrlHandle()), 2);
  // Without preferences the same mailto address that gave 3 now gives 2. Clearing the pointer also
  // keeps host_ from holding a group that came from the local store once the test ends.
  host_.ui_prefs = nullptr;
  UrlHandle mail;
  ASSERT_EQ(host_.MakeUrl("mailto:a@b", &mail), STATUS_OK);
  EXPECT_EQ(IsTrustedProtocolUrl(node, mail), 2);
}

TEST_F(TablePartsTest, NoLoadWithoutAUrlOrForPrint) {
  MarkupNode* image = Element(HTML_ELEMENT_IMG, Body());
  CascadeNode* node = NodeFor(image);
  UrlHandle url;
  ASSERT_EQ(host_.MakeUrl("http://h/a.png", &url), STATUS_OK);
  bool started = false;
  // Set before the two refused calls, so their 0 can't be the host's own answer; the empty loads
  // list then confirms that the host was never reached.
  host_.load_answer = INLINE_LOAD_IN_CACHE;
  EXPECT_EQ(LoadInlineResource(node, &context_, UrlHandle(), INLINE_LOAD_IMAGE, false, &started),
            0);
  context_.medium = MEDIUM_PRINT;
  EXPECT_EQ(LoadInlineResource(node, &context_, url, INLINE_LOAD_IMAGE, false, &started), 0);
  EXPECT_TRUE(host_.loads.empty());
  context_.medium = MEDIUM_SCREEN;
  EXPECT_EQ(LoadInlineResource(node, &context_, url, INLINE_LOAD_IMAGE, false, &started),
            INLINE_LOAD_IN_CACHE);
  EXPECT_FALSE(started);
  // The load's answer is the same with and without this state; only the started flag changes, from
  // false to true.
  image->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, true);
  EXPECT_EQ(LoadInlineResource(node, &context_, url, INLINE_LOAD_IMAGE, false, &started),
            INLINE_LOAD_IN_CACHE);
  EXPECT_TRUE(started);
}

// Elements deeper than the builder's limit get no box; a very deep tree
// lays out and frees without running out of stack.
TEST_F(TablePartsTest, ADeepTreeLaysOutToTheDepthLimitOnly) {
  MarkupNode* at = Body();
  for (int i = 0; i < 100000; ++i) at = Element(HTML_ELEMENT_DIV, at);
  ASSERT_EQ(LayOut(roots_.back()), ELEMENT_LAYOUT_DONE);
  int32_t depth = 0;
  int32_t boxed = 0;
  for (MarkupNode* up = at; up; up = up->ParentNode()) {
    ++depth;
    boxed += up->GetLayoutBox() != nullptr;
  }
  // 100,000 divs plus the body, the html element and the root.
  EXPECT_EQ(depth, 100003);
  EXPECT_EQ(boxed, LOAD_DEPTH_LIMIT + 1);
  EXPECT_EQ(at->GetLayoutBox(), nullptr);
  chain_root_.reset();
}

// Every failing allocation leaves no box without its content, the state
// told, and the budget where it was once the boxes are gone.
TEST_F(TablePartsTest, OutOfMemoryLeavesNoHalfMadeBoxes) {
  // Each round builds the same small tree and fails one allocation further into its layout. The
  // loop ends at the first round whose layout finishes before reaching its nth allocation, since
  // by then every earlier one has been failed once.
  uint64_t failures = 0;
  for (uint64_t nth = 1; nth < 10000; ++nth) {
    chain_.ForgetStyles();
    // Read after the last round's styles are forgotten and before this round's tree exists, so
    // anything left over at the end of the round belongs to this round.
    const int32_t before = Used();
    MarkupNode* root = MarkupNode::Create();
    MarkupNode* html = Element(HTML_ELEMENT_HTML, root);
    MarkupNode* table = Element(HTML_ELEMENT_TABLE, html);
    SetText(table, HTML_ATTRIBUTE_CELLSPACING, u"2");
    // The td sits straight in the table, so the anonymous row group and row are also made while
    // allocations fail.
    Style(Element(HTML_ELEMENT_TD, table)).position = CSS_KW_RELATIVE;
    Style(Element(HTML_ELEMENT_LI, html)).overflowX = CSS_KW_HIDDEN;
    Text(Element(HTML_ELEMENT_SPAN, html), u"text");
    // Every node gets its style before the failure is armed, which keeps the failures inside the
    // layout call and out of the test's own setup.
    for (TreeNode* n = root; n; n = n->Next()) Style(static_cast<MarkupNode*>(n));
    // A fresh state for each round: a reused one would still report the memory failure of an
    // earlier round and hide a missing report in this one.
    MarkupDocState state;
    context_.parse_state = &state;
    CascadeNode* node = NodeFor(root);
    CoreAllocator::FailNthAllocation(nth);
    const int32_t result = LayOutElement(node, &context_, ELEMENT_LAYOUT_WITH_CHILDREN);
    const bool hit = CoreAllocator::InjectedFailureHit();
    // The injection is switched off before anything else runs, so the checks and the clean-up
    // can't be hit by it; whether it was hit is read first.
    CoreAllocator::FailNthAllocation(0);
    EXPECT_TRUE(result == ELEMENT_LAYOUT_DONE || result == ELEMENT_LAYOUT_FAILED) << result;
    // A hit with ELEMENT_LAYOUT_DONE is allowed, as a layout may get by without the failed
    // allocation; only a failed result must have told the state.
    if (hit && result == ELEMENT_LAYOUT_FAILED) {
      ++failures;
      EXPECT_TRUE(state.OutOfMemory()) << nth;
    }
    for (TreeNode* n = root; n; n = n->Next()) {
      LayoutNode* box = static_cast<MarkupNode*>(n)->GetLayoutBox();
      if (box && box->HasContent()) {
        EXPECT_NE(box->GetContent(), nullptr);
      }
    }
    // Boxes go first, then the cascade chain, then the nodes they were made for. The parse state
    // is pointed back at the fixture's own before the local one goes out of scope.
    host_.ReleaseLayoutBoxes(root);
    chain_root_.reset();
    context_.parse_state = &state_;
    MarkupNode::DeleteSubtree(root);
    EXPECT_EQ(Used(), before) << nth;
    if (!hit) break;
  }
  // Guards against a loop that passes without testing anything, for example if the injection never
  // reached the layout and the first round already broke out.
  EXPECT_GT(failures, 5u);
}

}  // namespace
}  // namespace layout_test
