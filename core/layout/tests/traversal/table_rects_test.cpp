// The rectangles walk gives tables, their row groups and their rows the
// border boxes their own rectangle queries give, which the geometry tests
// hold against chromium: a row spans its group, a group its table's row
// area, an empty row keeps its place; the extent of a row takes in what
// its cells paint.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/layout/tests/traversal/rects_walk_fixture.h"

namespace {

using Rect = layout_test::WalkRect;

class TableRectsTest : public layout_test::RectsWalkFixture {
 protected:
  void LayOut(const std::string& page, int32_t width) {
    ASSERT_TRUE(harness_->Load(page, width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  }


};

std::string ReadPage(const std::string& name) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/geometry/" + name + ".html");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(TableRectsTest, EveryTablePartOfTheTablePagesHasItsOwnBorderBox) {
  for (const char* name :
       {"table_rows", "table_captions", "table_valign", "table_heights", "table_groups",
        "table_margins", "table_baseline", "table_collapse_even", "table_collapse_wide"}) {
    SCOPED_TRACE(name);
    const std::string page = ReadPage(name);
    ASSERT_FALSE(page.empty());
    LayOut(page, 600);
    ASSERT_FALSE(harness_->Boxes().empty());
    for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
      Rect walked{};
      ASSERT_TRUE(Walked(box.id, ELEMENT_RECT_BORDER, &walked)) << box.id;
      EXPECT_EQ(walked, (Rect{box.x, box.y, box.width, box.height})) << box.id;
    }
  }
}

const char kPage[] =
    "<!DOCTYPE html><html><head><style>html,body,div{display:block;margin:0;padding:0;"
    "border:0}table{display:table;border-collapse:separate;border-spacing:4px 6px;"
    "border:3px solid #000;padding:5px;margin:0}tbody{display:table-row-group}"
    "tr{display:table-row}td{display:table-cell;padding:0;border:0;vertical-align:top}"
    "</style></head><body><div id=top style='height:10px'></div>"
    "<div style='width:600px'><table id=t><tbody id=g><tr id=r1><td id=a style='width:50px'><div style='width:50px;height:30px'></div></td>"
    "<td id=b style='width:20px'><div style='width:20px;height:10px'></div></td></tr><tr id=e></tr>"
    "<tr id=r2><td id=c style='width:40px'><div id=wide style='width:40px;height:12px;margin-left:-30px'></div>"
    "</td></tr></tbody></table></div></body></html>";

TEST_F(TableRectsTest, RowsAndGroupsStandInsideTheTableSpacing) {
  LayOut(kPage, 600);
  // The row area begins inside the border, padding and spacing: x 3+5+4,
  // y 10+3+5+6; its width is the columns, 50 and 20, and the spacing
  // between.
  const struct {
    const char* id;
    int32_t mode;
    Rect rect;
  } cases[] = {
      {"t", ELEMENT_RECT_BORDER, {0, 10, 98, 82}},
      {"g", ELEMENT_RECT_BORDER, {12, 24, 74, 54}},
      {"r1", ELEMENT_RECT_BORDER, {12, 24, 74, 30}},
      // An empty row keeps its place between the spacings.
      {"e", ELEMENT_RECT_BORDER, {12, 60, 74, 0}},
      {"r2", ELEMENT_RECT_BORDER, {12, 66, 74, 12}},
      // A row has no padding or border of its own.
      {"r1", ELEMENT_RECT_CONTENT, {12, 24, 74, 30}},
      // What the cell's content paints outside the row counts.
      {"r2", ELEMENT_RECT_EXTENT, {-18, 66, 104, 12}},
  };
  for (const auto& c : cases) {
    Rect walked{};
    ASSERT_TRUE(Walked(c.id, c.mode, &walked)) << c.id << " mode " << c.mode;
    EXPECT_EQ(walked, c.rect) << c.id << " mode " << c.mode;
  }
  // A group takes in what its rows' cells paint.
  Rect group{};
  ASSERT_TRUE(Walked("g", ELEMENT_RECT_EXTENT, &group));
  EXPECT_EQ(group, (Rect{-18, 24, 104, 54}));
}

}  // namespace
