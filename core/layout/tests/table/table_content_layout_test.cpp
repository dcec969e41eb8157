// The table content through a layout pass over a box side double whose
// child walk reports cells: the pass that learns the columns lays the rows
// out again at once, and what it still leaves for later goes to the page's
// follow-up reflow; the style's borders, spacing and direction and the
// element's border attribute are read.
#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/testing/page_layout_host_double.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/table/table_content.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

struct CellReport {
  int32_t first, span, css_width, minimum, maximum;
};

class TableSideDouble : public ContentBoxSide {
 public:
  MarkupNode* GetElement() noexcept override { return element; }
  const ComputedStyle* GetStyle() noexcept override { return &style; }
  int32_t ReflowChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    ++walks;
    for (const CellReport& cell : cells) {
      EXPECT_TRUE(table->AddCellWidths(cell.first, cell.span, cell.css_width, cell.minimum,
                                       cell.minimum, cell.maximum));
    }
    table->EndRow();
    return CONTENT_DONE;
  }
  // No parent container: the window is what the table is laid in.
  int32_t GetViewportWidth() noexcept override { return viewport_width; }
  int32_t GetBoxWidth() noexcept override { return box_width; }

  TableContent* table = nullptr;
  MarkupNode* element = nullptr;
  ComputedStyle style;
  std::vector<CellReport> cells;
  int32_t viewport_width = 600;
  // What the box made of the style's width, a percentage already taken.
  int32_t box_width = 0;
  int walks = 0;
};

class TableContentLayoutTest : public layout_test::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    side_.style.Reset(nullptr, nullptr, false);
    side_.style.borderTopWidth = side_.style.borderLeftWidth = 0;
    side_.style.borderRightWidth = side_.style.borderBottomWidth = 0;
    side_.element = Element(HTML_ELEMENT_TABLE);
    table_ = MakeOwn<TableContent>();
    ASSERT_NE(table_, nullptr);
    Attach(table_.get());
  }
  void TearDown() override {
    table_.reset();
    LayoutFixture::TearDown();
  }
  void Attach(TableContent* table) {
    side_.table = table;
    table->SetBoxSide(&side_);
  }
  // One pass as the box runs it; answers what the table's Layout said.
  int32_t Pass(TableContent* table) {
    const int32_t answer = table->Layout(nullptr, &context_);
    EXPECT_EQ(table->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START), CONTENT_DONE);
    table->AfterChildrenLayout(&context_, side_.element);
    EXPECT_EQ(table->FinishLayout(&context_), CONTENT_DONE);
    return answer;
  }
  std::vector<int32_t> UsedWidths(const TableContent* table) const {
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < table->GetColumnCount(); ++i) {
      widths.push_back(table->GetColumn(i)->used_width);
    }
    return widths;
  }

  LayoutContext context_{nullptr};
  TableSideDouble side_;
  Own<TableContent> table_;
};

TEST_F(TableContentLayoutTest, ThePassThatLearnsTheColumnsLaysTheRowsOutAgainAtOnce) {
  side_.style.borderSpacingH = 4;
  side_.cells = {{0, 1, 0, 50, 80}, {1, 1, 0, 30, 120}};
  const int32_t before = Used();
  Pass(table_.get());
  // The rows met columns they then changed: they were laid out again in
  // the same pass, which ends with the widths and no relayout waiting.
  EXPECT_EQ(side_.walks, 2);
  EXPECT_FALSE(table_->IsRelayoutRequested());
  EXPECT_EQ(table_->GetLayoutInfo(), nullptr);
  EXPECT_EQ(table_->GetUsedWidth(), 80 + 120 + 3 * 4);
  EXPECT_EQ(UsedWidths(table_.get()), (std::vector<int32_t>{80, 120}));

  // Nothing changed: the columns keep their widths, the rows are walked
  // once and no relayout waits.
  EXPECT_EQ(Pass(table_.get()), CONTENT_UNCHANGED);
  EXPECT_EQ(side_.walks, 3);
  EXPECT_FALSE(table_->IsRelayoutRequested());
  EXPECT_EQ(UsedWidths(table_.get()), (std::vector<int32_t>{80, 120}));
  table_.reset();
  EXPECT_LT(Used(), before);
}

// A percentage is of the room the table is laid in, once: the box's own
// width has taken it already.
TEST_F(TableContentLayoutTest, APercentageWidthIsTakenOnceOfTheRoomTheTableIsLaidIn) {
  side_.style.width = -50;
  side_.box_width = 300;
  side_.cells = {{0, 1, 0, 20, 40}};
  Pass(table_.get());
  EXPECT_EQ(table_->GetUsedWidth(), 300);
  EXPECT_EQ(UsedWidths(table_.get()), (std::vector<int32_t>{300}));
}

// A relayout the pass cannot settle itself registers the table's element
// once with the page for the reflow after the pass; one settled inside the
// pass leaves nothing behind.
TEST_F(TableContentLayoutTest, ARelayoutLeftForLaterRegistersTheTableOnce) {
  doctree_test::PageLayoutHostDouble host;
  PageLayoutState state(&host);
  context_.layout_state = &state;
  side_.cells = {{0, 1, 0, 50, 80}, {1, 1, 0, 30, 120}};
  Pass(table_.get());
  (void)state.ProcessElementReferences();
  EXPECT_TRUE(host.changed.empty()) << "settled inside the pass";

  // In table setting 1 the end of the pass decides the fit state, and the
  // change from unknown asks for another layout.
  context_.table_setting_ttt = 1;
  Pass(table_.get());
  ASSERT_TRUE(table_->IsRelayoutRequested());
  table_->RequestRelayout();
  (void)state.ProcessElementReferences();
  EXPECT_EQ(host.changed, (std::vector<MarkupNode*>{side_.element}));
  context_.layout_state = nullptr;
}

TEST_F(TableContentLayoutTest, TheBorderAttributeSetsFrameAndRules) {
  struct Case {
    int32_t border;
    uint32_t frame, rules;
  } cases[] = {{0, 1, 1}, {1, TableContent::FRAME_DEFAULT, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    MarkupNode* element = Element(HTML_ELEMENT_TABLE);
    ASSERT_GE(
        element->SetAttribute(HTML_ATTRIBUTE_BORDER, ATTR_NUMBER, static_cast<uintptr_t>(c.border),
                              false, XML_NS_INDEX_HTML, false, false, false, true, false),
        0);
    side_.element = element;
    table_ = MakeOwn<TableContent>();
    Attach(table_.get());
    Pass(table_.get());
    EXPECT_EQ(table_->GetFrameCode(), c.frame);
    EXPECT_EQ(table_->GetRulesCode(), c.rules);
  }
}

TEST_F(TableContentLayoutTest, ARightToLeftTableMeasuresItsRowAreaFromTheRight) {
  side_.style.direction = CSS_KW_RTL;
  side_.style.borderLeftWidth = 3;
  side_.style.borderRightWidth = 7;
  side_.style.borderLeftStyle = side_.style.borderRightStyle = 150;
  side_.style.paddingRight = 2;
  side_.style.borderSpacingH = 1;
  side_.cells = {{0, 1, 0, 40, 40}};
  Pass(table_.get());
  (void)table_->Layout(nullptr, &context_);
  EXPECT_NE(table_->GetFlags() & TableContent::FLAG_RIGHT_TO_LEFT, 0u);
  EXPECT_EQ(table_->GetRowAreaStart(), 7 + 2 + 1);
  EXPECT_EQ(table_->GetRowAreaEnd(), table_->GetWidth() - 3 - 1);
  table_->ClearLayoutState();
}

TEST_F(TableContentLayoutTest, ACollapsedTableTakesItsOuterBordersFromItsStyle) {
  Own<CollapsedTableContent> collapsed = MakeOwn<CollapsedTableContent>();
  ASSERT_NE(collapsed, nullptr);
  Attach(collapsed.get());
  side_.style.borderLeftWidth = 5;
  side_.style.borderLeftStyle = 150;
  side_.style.borderSpacingH = 9;
  side_.cells = {{0, 1, 0, 40, 40}};
  Pass(collapsed.get());
  Pass(collapsed.get());
  int32_t top, left, right, bottom;
  collapsed->GetBorderWidths(&top, &left, &right, &bottom);
  EXPECT_EQ(left, 2);
  // Collapsed tables have no spacing: the width is the column and the
  // outer halves.
  EXPECT_EQ(collapsed->GetUsedWidth(), 40 + 2);
  Attach(table_.get());
}

}  // namespace
