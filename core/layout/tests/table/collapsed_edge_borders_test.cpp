// In a collapsed table each cell on the table's edge meets the table's own
// border there, not the outer border a wider cell of the same edge made:
// a thin cell keeps its own width and colour on its outer sides, while the
// table's outer border still takes the widest.
#include <gtest/gtest.h>

#include <string>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/table/table_content.h"
#include "core/layout/tests/harness_fixture.h"

namespace {

class CollapsedEdgeBordersTest : public layout_test::HarnessFixture {
 protected:
  const BorderSet& CellBorders(const char* id) {
    MarkupNode* element = harness_->ElementById(id);
    EXPECT_NE(element, nullptr) << id;
    auto* cell = element ? dynamic_cast<CollapsingTableCellBox*>(element->GetLayoutBox()) : nullptr;
    EXPECT_NE(cell, nullptr) << id;
    static const BorderSet none;
    return cell ? cell->GetBorders() : none;
  }
};

TEST_F(CollapsedEdgeBordersTest, AThinEdgeCellKeepsItsOwnOuterBorders) {
  const std::string page =
      "<!DOCTYPE html><html><head><style>html,body,div{display:block;margin:0;padding:0;"
      "border:0}table{display:table;border-collapse:collapse;border:1px solid #000;margin:0}"
      "tbody{display:table-row-group}tr{display:table-row}"
      "td{display:table-cell;padding:0;width:40px;height:10px}"
      "#wide{border:6px solid #f00}#thin{border:2px solid #00f}#mid{border:2px solid #0f0}"
      "</style></head><body><div style='width:600px'><table id=t><tbody>"
      "<tr><td id=wide></td><td id=mid></td></tr>"
      "<tr><td id=thin></td><td id=last></td></tr>"
      "</tbody></table></div></body></html>";
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const BorderSet& wide = CellBorders("wide");
  const BorderSet& thin = CellBorders("thin");
  EXPECT_EQ(wide.left.width, 6);
  // The thin cell's left side meets only the table's 1 px border; its
  // bottom too. Its top meets the wide cell's bottom.
  EXPECT_EQ(thin.left.width, 2);
  EXPECT_EQ(thin.left.color, thin.bottom.color);
  EXPECT_NE(thin.left.color, wide.left.color);
  EXPECT_EQ(thin.bottom.width, 2);
  EXPECT_EQ(thin.top.width, 6);
  // The right cell of the first row meets the table's 1 px right border.
  EXPECT_EQ(CellBorders("mid").right.width, 2);
  // The table's outer border takes the widest cell on each edge.
  LayoutNode* table = harness_->ElementById("t")->GetLayoutBox();
  ASSERT_NE(table, nullptr);
  auto* content = dynamic_cast<CollapsedTableContent*>(table->GetTableContent());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->GetBorders().left.width, 6);
  EXPECT_EQ(content->GetBorders().top.width, 6);
  EXPECT_EQ(content->GetBorders().right.width, 2);
  EXPECT_EQ(content->GetBorders().bottom.width, 2);
}

}  // namespace
