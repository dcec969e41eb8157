// The box classes: the kind tests each answers, the records it embeds, and
// that making and deleting each leaves the document budget as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// Checks the box classes by building each one over a markup element, asking it the kind queries
// and comparing the answers with a table of expected bit masks. Makers in the table hide the
// constructors, so one loop covers boxes with a content and nodes without one. The other tests
// follow ownership and linking: what a deleted box unlinks, what it destroys, and what its initial
// values are. They measure the document budget before an allocation and again after deletion, so a
// measurement must be taken once the elements and any longer-lived boxes already exist.
enum Kind : uint32_t {
  RUN_IN = 1 << 0,
  BLOCK = 1 << 1,
  FLOAT = 1 << 2,
  INLINE = 1 << 3,
  INLINE_BLOCK = 1 << 4,
  COMPACT_INLINE = 1 << 5,
  COMPACT_BLOCK = 1 << 6,
  TEXT = 1 << 7,
  TABLE_PART = 1 << 8,
  CELL = 1 << 9,
  ROW = 1 << 10,
  ROW_GROUP = 1 << 11,
  COLUMN = 1 << 12,
  CAPTION = 1 << 13,
  POSITIONED = 1 << 14,
  ABSOLUTE = 1 << 15,
  CONTENT = 1 << 16,
  OPTION = 1 << 17,
  PASS_THROUGH = 1 << 18,
  PLACEHOLDER = 1 << 19,
  // The embedded parts.
  ENTRY = 1 << 20,
  FORMATTING = 1 << 21,
  STACKING = 1 << 22,
  MARKER = 1 << 23,
};

// Asks every query unconditionally and packs the answers into one mask. Because callers compare
// the whole mask, a box that wrongly answers yes to an extra query fails just as one that misses
// an expected kind does.
uint32_t KindsOf(LayoutNode* node) {
  uint32_t kinds = 0;
  // A false answer ORs in 0, so a later query can't clear a bit that an earlier one set, and the
  // order of the calls below doesn't matter.
  auto set = [&kinds](bool on, uint32_t bit) { kinds |= on ? bit : 0; };
  set(node->IsRunInInline(), RUN_IN);
  set(node->IsBlockContainer(), BLOCK);
  set(node->IsFloat(), FLOAT);
  set(node->IsInline(), INLINE);
  set(node->IsInlineBlock(), INLINE_BLOCK);
  set(node->IsCompactInline(), COMPACT_INLINE);
  set(node->IsCompactBlock(), COMPACT_BLOCK);
  set(node->IsText(), TEXT);
  set(node->IsTableOrPart(), TABLE_PART);
  set(node->IsTableCell(), CELL);
  set(node->IsTableRow(), ROW);
  set(node->IsTableRowGroup(), ROW_GROUP);
  set(node->IsTableColumn(), COLUMN);
  set(node->IsTableCaption(), CAPTION);
  set(node->IsPositioned(), POSITIONED);
  set(node->IsAbsolutelyPositioned(), ABSOLUTE);
  set(node->HasContent(), CONTENT);
  set(node->IsOption(), OPTION);
  set(node->IsPassThrough(), PASS_THROUGH);
  set(node->IsPlaceholder(), PLACEHOLDER);
  set(node->GetListEntry() != nullptr, ENTRY);
  set(node->GetFormattingContext() != nullptr, FORMATTING);
  set(node->GetStackingContext() != nullptr, STACKING);
  set(node->GetListMarker() != nullptr, MARKER);
  // For a plain BlockBox the result is BLOCK | CONTENT, that is 2 + 65536 = 65538.
  return kinds;
}

using Maker = std::function<LayoutNode*(MarkupNode*)>;

// Returns a maker that builds a fresh Content on each call and hands its ownership to the new box.
// BlockContent is the default because most block rows use it; boxes that need another content name
// it as the second argument.
template <class Box, class Content = BlockContent>
Maker BoxOf() {
  return [](MarkupNode* element) -> LayoutNode* {
    return new (std::nothrow) Box(element, MakeOwn<Content>());
  };
}

// The counterpart of BoxOf for nodes constructed from the element alone. They receive no content,
// which is why the rows using it lack the CONTENT bit.
template <class Node>
Maker NodeOf() {
  return [](MarkupNode* element) -> LayoutNode* { return new (std::nothrow) Node(element); };
}

// One expectation: the name printed on failure, the maker, and the exact mask KindsOf must return.
struct Row {
  const char* name;
  Maker make;
  // Every bit left out is a claim too: the box must answer no, or give a null part, for that kind.
  uint32_t kinds;
};

// The part common to the block rows. Cells and captions don't use it, since they have a content
// but are not block containers.
constexpr uint32_t B = BLOCK | CONTENT;
// The part common to the inline rows. RunInBox, for example, expects I | RUN_IN = 8 + 65536 + 1 =
// 65545.
constexpr uint32_t I = INLINE | CONTENT;

// Some bits go together throughout the table: POSITIONED comes with ENTRY, STACKING appears only
// on positioned boxes, and FLOAT, ABSOLUTE and INLINE_BLOCK each bring FORMATTING. A new row that
// breaks one of these pairs deserves a second look. A new class needs a row here to be covered by
// the loop in the first test.
const Row ROWS[] = {
    {"BlockBox", BoxOf<BlockBox>(), B},
    {"CompactBox", BoxOf<CompactBox>(), B | COMPACT_BLOCK},
    {"ScrollBlockBox", BoxOf<ScrollBlockBox, ScrollableContent>(), B | FORMATTING},
    {"RelativeBlockBox", BoxOf<RelativeBlockBox>(), B | POSITIONED | ENTRY},
    {"RelativeScrollBlockBox", BoxOf<RelativeScrollBlockBox>(),
     B | POSITIONED | ENTRY | FORMATTING},
    {"RelativeStackingBlockBox", BoxOf<RelativeStackingBlockBox>(),
     B | POSITIONED | ENTRY | STACKING},
    {"RelativeStackingScrollBlockBox", BoxOf<RelativeStackingScrollBlockBox>(),
     B | POSITIONED | ENTRY | STACKING | FORMATTING},
    {"AbsoluteBlockBox", BoxOf<AbsoluteBlockBox>(), B | POSITIONED | ABSOLUTE | ENTRY | FORMATTING},
    {"AbsoluteStackingBlockBox", BoxOf<AbsoluteStackingBlockBox>(),
     B | POSITIONED | ABSOLUTE | ENTRY | FORMATTING | STACKING},
    {"FloatBox", BoxOf<FloatBox>(), B | FLOAT | FORMATTING},
    {"RelativeFloatBox", BoxOf<RelativeFloatBox>(), B | FLOAT | POSITIONED | ENTRY | FORMATTING},
    {"RelativeStackingFloatBox", BoxOf<RelativeStackingFloatBox>(),
     B | FLOAT | POSITIONED | ENTRY | FORMATTING | STACKING},
    {"ListItemBox", BoxOf<ListItemBox>(), B | MARKER},
    {"ScrollListItemBox", BoxOf<ScrollListItemBox>(), B | FORMATTING | MARKER},
    {"RelativeListItemBox", BoxOf<RelativeListItemBox>(), B | POSITIONED | ENTRY | MARKER},
    {"RelativeStackingListItemBox", BoxOf<RelativeStackingListItemBox>(),
     B | POSITIONED | ENTRY | STACKING | MARKER},
    {"AbsoluteListItemBox", BoxOf<AbsoluteListItemBox>(),
     B | POSITIONED | ABSOLUTE | ENTRY | FORMATTING | MARKER},
    {"AbsoluteStackingListItemBox", BoxOf<AbsoluteStackingListItemBox>(),
     B | POSITIONED | ABSOLUTE | ENTRY | FORMATTING | STACKING | MARKER},
    {"FloatListItemBox", BoxOf<FloatListItemBox>(), B | FLOAT | FORMATTING | MARKER},
    {"RelativeFloatListItemBox", BoxOf<RelativeFloatListItemBox>(),
     B | FLOAT | POSITIONED | ENTRY | FORMATTING | MARKER},
    {"RelativeStackingFloatListItemBox", BoxOf<RelativeStackingFloatListItemBox>(),
     B | FLOAT | POSITIONED | ENTRY | FORMATTING | STACKING | MARKER},
    // Cells and captions hold their own floats.
    {"TableCellBox", BoxOf<TableCellBox, ContainerContent>(),
     CONTENT | TABLE_PART | CELL | FORMATTING},
    {"RuledTableCellBox", BoxOf<RuledTableCellBox, ContainerContent>(),
     CONTENT | TABLE_PART | CELL | FORMATTING},
    {"CollapsingTableCellBox", BoxOf<CollapsingTableCellBox, ContainerContent>(),
     CONTENT | TABLE_PART | CELL | FORMATTING},
    {"TableCaptionBox", BoxOf<TableCaptionBox, ContainerContent>(),
     CONTENT | TABLE_PART | CAPTION | FORMATTING},
    {"TableCaptionBoxVariant", BoxOf<TableCaptionBoxVariant, ContainerContent>(),
     CONTENT | TABLE_PART | CAPTION | FORMATTING},
    {"InlineBox", BoxOf<InlineBox, InlineContent>(), I},
    {"RunInBox", BoxOf<RunInBox, InlineContent>(), I | RUN_IN},
    {"CompactRunInBox", BoxOf<CompactRunInBox, InlineContent>(), I | RUN_IN | COMPACT_INLINE},
    {"InlineBlockBox", BoxOf<InlineBlockBox, ShrinkToFitContent>(), I | INLINE_BLOCK | FORMATTING},
    {"RelativeInlineBox", BoxOf<RelativeInlineBox, InlineContent>(), I | POSITIONED | ENTRY},
    {"RelativeStackingInlineBox", BoxOf<RelativeStackingInlineBox, InlineContent>(),
     I | POSITIONED | ENTRY | STACKING},
    {"RelativeInlineBlockBox", BoxOf<RelativeInlineBlockBox, ShrinkToFitContent>(),
     I | INLINE_BLOCK | POSITIONED | ENTRY | FORMATTING},
    {"RelativeStackingInlineBlockBox", BoxOf<RelativeStackingInlineBlockBox, ShrinkToFitContent>(),
     I | INLINE_BLOCK | POSITIONED | ENTRY | STACKING | FORMATTING},
    // A block whose content is a table is a table part.
    {"BlockBox with a table", BoxOf<BlockBox, TableContent>(), B | TABLE_PART},
    {"TextBox", NodeOf<TextBox>(), TEXT},
    {"LineBreakBox", NodeOf<LineBreakBox>(), 0},
    {"TextGroupBox", NodeOf<TextGroupBox>(), PASS_THROUGH},
    {"PlaceholderBox", NodeOf<PlaceholderBox>(), PASS_THROUGH | PLACEHOLDER},
    {"OptGroupBox", NodeOf<OptGroupBox>(), 0},
    {"TableRowBox", NodeOf<TableRowBox>(), TABLE_PART | ROW},
    {"CollapsingTableRowBox", NodeOf<CollapsingTableRowBox>(), TABLE_PART | ROW},
    {"TableRowGroupBox", NodeOf<TableRowGroupBox>(), TABLE_PART | ROW_GROUP},
    {"TableColumnBox", NodeOf<TableColumnBox>(), TABLE_PART | COLUMN},
};

class BoxClassesTest : public LayoutFixture {};

// One element serves all rows. That works because each deleted node must leave the element's
// layout box slot null, so the next row starts from the same state.
TEST_F(BoxClassesTest, EveryClassAnswersItsKindsAndGivesItsBudgetBack) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  for (const Row& row : ROWS) {
    // Read inside the loop, after the element was made, so the difference covers only this row's
    // node and what it owns.
    const int32_t before = Used();
    LayoutNode* node = row.make(element);
    // Stops the test on a failed allocation, since the lines below dereference the node.
    ASSERT_NE(node, nullptr) << row.name;
    // Fills the element's slot by hand. Without it the last check of the loop would pass on a slot
    // that had been empty all along.
    element->SetLayoutBox(node);
    EXPECT_EQ(KindsOf(node), row.kinds) << row.name;
    EXPECT_EQ(node->GetElement(), element) << row.name;
    // Shows that the node is charged to the budget at all; otherwise the equality after the delete
    // would prove nothing.
    EXPECT_GT(Used(), before) << row.name;
    delete node;
    // The delete goes through LayoutNode, yet the usage must return to the exact earlier figure,
    // so the derived box, its embedded parts and its owned content all have to be released.
    EXPECT_EQ(Used(), before) << row.name;
    EXPECT_EQ(element->GetLayoutBox(), nullptr) << row.name;
  }
}

// Each cast query must return the very object it was asked on, hence the comparisons with get().
// The numbers are the values a content holds straight after construction, before any layout.
TEST_F(BoxClassesTest, ContentsCastToTheirFamilyAndStartWithTheirInitialValues) {
  Own<BlockContent> block = MakeOwn<BlockContent>();
  EXPECT_EQ(block->GetContainerContent(), block.get());
  EXPECT_TRUE(block->IsBlockContainer());
  EXPECT_EQ(block->GetCachedWidth(), -1);
  Own<ContainerContent> cell = MakeOwn<ContainerContent>();
  // This is the difference between the two families: a bare ContainerContent is no block container
  // while BlockContent is, which matches the missing BLOCK bit on cells and captions in ROWS.
  EXPECT_FALSE(cell->IsBlockContainer());
  Own<ScrollableContent> scrollable = MakeOwn<ScrollableContent>();
  EXPECT_EQ(scrollable->GetScrollableContent(), scrollable.get());
  EXPECT_STREQ(scrollable->GetListenerName(), "Scrollable Container");
  EXPECT_TRUE(scrollable->IsShrinkToFit(false));
  // The temporary content lives until the end of the full expression, so reading from it here is
  // valid.
  EXPECT_EQ(MakeOwn<RootContent>()->GetSecondWord(), 1);
  Own<ButtonContent> button = MakeOwn<ButtonContent>();
  EXPECT_EQ(button->GetButtonContent(), button.get());
  EXPECT_EQ(button->GetSecondWord(), 0);

  Own<TableContent> table = MakeOwn<TableContent>();
  EXPECT_EQ(table->GetTableContent(), table.get());
  EXPECT_FALSE(table->IsCollapsed());
  EXPECT_FALSE(table->HasOwnFrameOrRules());
  // The frame argument is the default, yet the table must now count as having its own frame or
  // rules. The second argument alone is enough to turn the answer from false to true.
  table->SetFrameAndRules(TableContent::FRAME_DEFAULT, 2);
  EXPECT_TRUE(table->HasOwnFrameOrRules());
  Own<CollapsedTableContent> collapsed = MakeOwn<CollapsedTableContent>();
  EXPECT_TRUE(collapsed->IsCollapsed());
  // Compares with a default-constructed BorderSet, so the expectation follows that type's own
  // initial values.
  EXPECT_EQ(collapsed->GetBorders(), BorderSet{});

  Own<SvgImageContent> svg = MakeOwn<SvgImageContent>();
  EXPECT_EQ(svg->GetSvgImageContent(), svg.get());
  EXPECT_EQ(svg->GetLastViewScale(), 100);
  EXPECT_EQ(svg->GetLastIntrinsicWidth(), -100);
  EXPECT_EQ(svg->GetLastIntrinsicHeight(), -100);
  Own<PluginContent> plugin = MakeOwn<PluginContent>();
  EXPECT_TRUE(plugin->IsPlugin());
  EXPECT_TRUE(plugin->IsReplaced());
  EXPECT_EQ(plugin->GetDimension(0), -10000);
  EXPECT_EQ(plugin->GetDimension(3), -10000);
  EXPECT_EQ(plugin->GetPluginFlags(), 4u);
  EXPECT_TRUE(MakeOwn<ActiveXContent>()->IsActiveX());
  EXPECT_TRUE(MakeOwn<ImageContent>()->IsImage());
  Own<SelectContent> select = MakeOwn<SelectContent>();
  EXPECT_EQ(select->GetSelectContent(), select.get());
  EXPECT_TRUE(select->HasFormWidget());

  Own<InlineContent> run = MakeOwn<InlineContent>();
  // The flag is set before the width so that the steps below show neither disturbs the other: a
  // negative width must survive beside the set flag, -5 + 12 must give 7 with the flag still on,
  // and clearing the flag must leave 7.
  run->SetReflowPending(true);
  run->SetWidth(-5);
  EXPECT_EQ(run->GetWidth(), -5);
  run->AddWidth(12);
  EXPECT_EQ(run->GetWidth(), 7);
  EXPECT_TRUE(run->IsReflowPending());
  run->SetReflowPending(false);
  EXPECT_EQ(run->GetWidth(), 7);
}

// Width and height are clamped to the range 0 to 0x7FFF. Here 40000 is above 32767 and becomes
// 32767, and -3 becomes 0.
TEST_F(BoxClassesTest, ReplacedSizesStayWithinFifteenBitsBesideTheirFlags) {
  Own<ImageContent> image = MakeOwn<ImageContent>();
  // Both flags are set before any size, so the final checks prove that neither the clamped sizes
  // nor the ordinary ones overwrite them.
  image->SetFlag(true);
  image->SetHeightFlag(true);
  image->SetSize(40000, -3);
  EXPECT_EQ(image->GetWidth(), 0x7FFF);
  EXPECT_EQ(image->GetHeight(), 0);
  image->SetSize(12, 34);
  EXPECT_EQ(image->GetWidth(), 12);
  EXPECT_EQ(image->GetHeight(), 34);
  EXPECT_TRUE(image->GetFlag());
  EXPECT_TRUE(image->GetHeightFlag());
}

// Builds the same relative float with and without the list item part. Only the first may give out
// a marker, and that marker starts with zero sizes and no ordinal or flags.
TEST_F(BoxClassesTest, ListItemsAnswerTheirMarkerAndTheSameBoxWithoutListDisplayNone) {
  MarkupNode* element = Element(HTML_ELEMENT_LI);
  Own<LayoutNode> item(new (std::nothrow)
                           RelativeFloatListItemBox(element, MakeOwn<BlockContent>()));
  Own<LayoutNode> plain(new (std::nothrow) RelativeFloatBox(element, MakeOwn<BlockContent>()));
  // The pointer is only borrowed from the item, so it is not deleted here and must not be used
  // once the item is gone.
  ListMarker* marker = item->GetListMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->width, 0);
  EXPECT_EQ(marker->height, 0);
  EXPECT_EQ(marker->ordinal_and_flags, 0u);
  EXPECT_EQ(plain->GetListMarker(), nullptr);
}

// Covers both directions of linking: the box's own entry in an outer context, and foreign entries
// standing in the four lists that the box heads.
TEST_F(BoxClassesTest, DeletingAStackingScrollBlockUnlinksItsEntryAndEveryoneInItsLists) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  // The context the box is an entry of, and boxes registered in its own lists.
  Own<LayoutNode> context(new (std::nothrow) RelativeStackingBlockBox(element, nullptr));
  // A raw pointer, because the box is deleted in the middle of the test while the others live on
  // in their owners. The contents are null, as nothing here is laid out.
  LayoutNode* box = new (std::nothrow) RelativeStackingScrollBlockBox(element, nullptr);
  Own<LayoutNode> positioned(new (std::nothrow) RelativeBlockBox(element, nullptr));
  Own<LayoutNode> pending(new (std::nothrow) AbsoluteBlockBox(element, nullptr));
  Own<FloatBox> floated(new (std::nothrow) FloatBox(element, nullptr));
  Own<LayoutNode> deferred(new (std::nothrow) AbsoluteBlockBox(element, nullptr));

  // Five links are made: the box into the context's ordered list, then one box into each of its
  // ordered, pending, float and deferred lists.
  box->GetListEntry()->AppendTo(context->GetStackingContext()->Ordered());
  positioned->GetListEntry()->AppendTo(box->GetStackingContext()->Ordered());
  pending->GetListEntry()->AppendTo(box->GetStackingContext()->Pending());
  floated->GetFloatEntry()->AppendTo(box->GetFormattingContext()->Floats());
  deferred->GetListEntry()->AppendTo(box->GetFormattingContext()->Deferred());
  // Proves that the link was really made, so the empty list after the delete is a result and not
  // the starting state.
  EXPECT_EQ(context->GetStackingContext()->Ordered()->Count(), 1);

  // The linked boxes outlive this one. An entry left linked would point into a list head that no
  // longer exists, and its own later destruction would touch freed memory.
  delete box;
  EXPECT_TRUE(context->GetStackingContext()->Ordered()->IsEmpty());
  EXPECT_FALSE(positioned->GetListEntry()->IsLinked());
  EXPECT_FALSE(pending->GetListEntry()->IsLinked());
  EXPECT_FALSE(floated->GetFloatEntry()->IsLinked());
  EXPECT_FALSE(deferred->GetListEntry()->IsLinked());
  // Unlinking must not make the entry forget which box it belongs to.
  EXPECT_EQ(static_cast<FloatEntry*>(floated->GetFloatEntry())->GetBox(), floated.get());
}

// The lists know their members only as list items, so DeleteAll has to reach each complete box
// from that base. A part left behind would show up as budget still in use.
TEST_F(BoxClassesTest, DeletingThroughTheListItemDeletesTheWholeBox) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  MarkupNode* row_element = Element(HTML_ELEMENT_TR);
  // Taken after both elements exist, so their cost doesn't enter the comparison.
  const int32_t before = Used();
  ListHead blocks;
  (new (std::nothrow) RelativeScrollBlockBox(element, MakeOwn<BlockContent>()))->AppendTo(&blocks);
  (new (std::nothrow) ListItemBox(element, MakeOwn<BlockContent>()))->AppendTo(&blocks);
  auto* group = new (std::nothrow) TableRowGroupBox(row_element);
  (new (std::nothrow) TableRowBox(row_element))->AppendTo(group->Rows());
  (new (std::nothrow) CollapsingTableRowBox(row_element))->AppendTo(group->Rows());
  // The rows must go before the group. Deleting a group only unlinks its rows, as the next test
  // shows, so without this call they would stay allocated and the final check would fail.
  group->Rows()->DeleteAll();
  delete group;
  blocks.DeleteAll();
  EXPECT_EQ(Used(), before);
}

// The lists link but do not own. The cell and the row keep their own owners, and destroying the
// parent only takes them out of its list.
TEST_F(BoxClassesTest, ARowLetsGoOfItsCellsAndAGroupOfItsRows) {
  MarkupNode* element = Element(HTML_ELEMENT_TR);
  Own<TableCellBox> cell(new (std::nothrow) TableCellBox(element, MakeOwn<ContainerContent>()));
  Own<TableRowBox> row(new (std::nothrow) TableRowBox(element));
  auto* group = new (std::nothrow) TableRowGroupBox(element);
  cell->AppendTo(row->Cells());
  row->AppendTo(group->Rows());
  // The row must survive this, unlinked, and still hold its cell until its own reset below.
  delete group;
  EXPECT_FALSE(row->IsLinked());
  row.reset();
  EXPECT_FALSE(cell->IsLinked());
}

TEST_F(BoxClassesTest, TheSmallOperationsOfRowsCellsCaptionsAndColumns) {
  MarkupNode* element = Element(HTML_ELEMENT_TD);
  Own<TableRowBox> row(new (std::nothrow) TableRowBox(element));
  // The two named flags are mixed with the low bits 7. ClearRowMarks must drop the named ones and
  // leave the other bits as they were.
  row->SetRowFlags(TableRowBox::ROW_BREAK_BEFORE | TableRowBox::ROW_NEW_PAGE | 7);
  row->ClearRowMarks();
  EXPECT_EQ(row->GetRowFlags(), 7u);
  EXPECT_EQ(row->GetHeight(), 0);

  Own<TableCellBox> cell(new (std::nothrow) TableCellBox(element, MakeOwn<ContainerContent>()));
  // The lowest 16-bit signed value stands here until a width is set, so it can't be mistaken for a
  // measured width of 0.
  EXPECT_EQ(cell->GetWidth(), -32768);
  // A cell does have a formatting context, as ROWS expects, but it must still answer no to this
  // separate query.
  EXPECT_FALSE(cell->IsBlockFormattingBox());
  Own<RuledTableCellBox> ruled(new (std::nothrow) RuledTableCellBox(element, nullptr));
  EXPECT_EQ(ruled->GetBorders(), BorderSet{});
  EXPECT_EQ(ruled->GetBorders().top.width, -1);
  EXPECT_EQ(ruled->GetBorders().left.color, -1);
  Own<CollapsingTableCellBox> collapsing(new (std::nothrow)
                                             CollapsingTableCellBox(element, nullptr));
  collapsing->MarkBordersToResolve();
  // An equality and not a bit test: marking must set this flag and no other.
  EXPECT_EQ(collapsing->GetCollapsedFlags(), CollapsingTableCellBox::RESOLVE_AGAIN);

  Own<TableCaptionBox> caption(new (std::nothrow)
                                   TableCaptionBox(element, MakeOwn<ContainerContent>()));
  // The comparison is with 65535, not -1, so this getter must return the value unsigned, unlike
  // the cell's width above.
  EXPECT_EQ(caption->GetWidth(), 0xFFFF);
  EXPECT_FALSE(caption->IsBlockFormattingBox());

  // Read again here because the row, the cells and the caption made above are still alive and
  // charged.
  const int32_t before = Used();
  Own<TableColumnBox> column(new (std::nothrow) TableColumnBox(element));
  EXPECT_EQ(column->GetBackground().color, -1);
  EXPECT_EQ(column->GetBackground().y_size, INT32_MIN);
  EXPECT_EQ(column->GetBackground().x_size, INT16_MIN);
  EXPECT_EQ(column->GetBackground().repeat, 140);
  EXPECT_EQ(column->GetBackground().attachment, 2);
  // Its border record goes with it.
  column->SetBorders(MakeOwn<BorderSet>());
  // Resetting now, instead of at the end of the scope, lets the next line see the budget without
  // the column and the border record it took over.
  column.reset();
  EXPECT_EQ(Used(), before);

  Own<BlockBox> block(new (std::nothrow) BlockBox(element, nullptr));
  EXPECT_EQ(block->GetBlockMark(), 0);
  int32_t x = 3, y = 4;
  // AddPosition adds the block's offset to the caller's coordinates: y goes from 4 to 4 + 10 = 14,
  // while x stays 3.
  block->SetVerticalPosition(10);
  block->AddPosition(&x, &y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 14);
  Own<AbsoluteBlockBox> absolute(new (std::nothrow) AbsoluteBlockBox(element, nullptr));
  EXPECT_FALSE(absolute->IsFixedPositioned());
  // Being fixed is one bit in the absolute record, so setting it must change the answer without
  // touching the offset checked below.
  absolute->GetAbsoluteRecord()->first |= AbsolutePositionRecord::FIXED_BIT;
  EXPECT_TRUE(absolute->IsFixedPositioned());
  EXPECT_EQ(absolute->GetAbsoluteRecord()->offset, INT32_MIN);
  Own<LineBreakBox> line_break(new (std::nothrow) LineBreakBox(element));
  EXPECT_EQ(line_break->Traverse(nullptr, nullptr, 0), 0);
}

// A select content that gives out the indexes it is set to.
class SelectDouble : public SelectContent {
 public:
  // Stands in for the select's list: it remembers the option and returns whatever index the test
  // chose, so a failure can be played by setting -1.
  int32_t AddOption(MarkupNode* option) noexcept override {
    added = option;
    return next_index;
  }
  MarkupNode* added = nullptr;
  int32_t next_index = 0;
};

// Constructing an OptionBox is the step under test. It registers the option with the select
// content, keeps the returned index and passes it to the content of the select's box.
TEST_F(BoxClassesTest, AnOptionTakesItsIndexFromTheSelectAndTellsTheSelectsBox) {
  MarkupNode* select = Element(HTML_ELEMENT_SELECT);
  MarkupNode* option = Element(HTML_ELEMENT_OPTION, select);
  Own<ContentDouble> owned = MakeOwn<ContentDouble>();
  // Kept before the move on the next line empties the owner. It stays valid as long as select_box
  // holds the content.
  ContentDouble* select_box_content = owned.get();
  Own<BlockBox> select_box(new (std::nothrow) BlockBox(select, std::move(owned)));
  // The option box is given no pointer to this box, so the select element's slot has to be filled
  // before the option box is made.
  select->SetLayoutBox(select_box.get());
  SelectDouble content;
  MarkupDocState state;
  PageDocumentDouble document;
  document.parse_state = &state;

  // Must be set before the construction below, because the constructor already asks for the index.
  content.next_index = 2;
  Own<OptionBox> box(new (std::nothrow) OptionBox(option, &content, &document));
  EXPECT_EQ(content.added, option);
  EXPECT_EQ(box->GetIndex(), 2);
  EXPECT_TRUE(box->IsOption());
  EXPECT_EQ(select_box_content->updated_index, 2);
  EXPECT_FALSE(state.OutOfMemory());
  // Changes the index directly, then registers by hand: the select's box must receive the current
  // 5, not the 2 returned at construction.
  box->SetIndex(5);
  EXPECT_EQ(box->RegisterWithWml(&document), 0);
  EXPECT_EQ(select_box_content->updated_index, 5);

  // A negative index plays a failed registration. The option box still exists with index -1, and
  // the failure is reported through the document's parse state.
  content.next_index = -1;
  Own<OptionBox> failed(new (std::nothrow) OptionBox(option, &content, &document));
  EXPECT_EQ(failed->GetIndex(), -1);
  EXPECT_TRUE(state.OutOfMemory());
  // Empties the slot while select_box is still alive, so the element no longer leads to it when
  // the locals are destroyed in reverse order.
  select->SetLayoutBox(nullptr);
}

}  // namespace
}  // namespace layout_test
