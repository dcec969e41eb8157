// Traversals reach a table's contents where layout placed them: every
// caption, cell and box inside a cell is entered (in each pass) at the
// translation of its border box (the rectangles the geometry comparison
// holds to chromium's), rows and groups are offered at their tops, each
// background is painted over its box, and a point over a table finds the
// innermost box painted there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/point_hit_traversal.h"

namespace {

// Lays out one page with a nested table, then checks three traversals against the boxes the
// harness reports for it. The fixture loads and lays out the page before each test and keeps its
// boxes by element id, so the ids in this markup are the keys that the tests share. One test
// records the translation at which parts are entered, one hit-tests points offset from the boxes,
// and one compares recorded fill calls. The bottom caption comes first in the source, so placing
// captions by source order would not pass.
const char kPage[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
    "div{display:block;margin:0;padding:0;border:0}"
    "table{display:table;font-size:0;line-height:0;border-collapse:separate;"
    "border-spacing:4px 6px;border:3px solid #000;padding:5px;margin:0}"
    "caption{display:table-caption;margin:2px 0 4px 0;background:#eee}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;border:0;vertical-align:top;background:#ccc}"
    "#inner{border:0;padding:2px;border-spacing:0}"
    "</style></head><body><div style=\"width:600px\"><table id=\"t\">"
    "<caption id=\"under\" style=\"caption-side:bottom\"><div id=\"underb\" style=\"height:9px\"></div></caption>"
    "<caption id=\"over\"><div id=\"overb\" style=\"height:15px\"></div></caption>"
    "<tbody id=\"g\"><tr id=\"r1\">"
    "<td id=\"tall\" style=\"width:50px\"><div id=\"tallb\" style=\"width:50px;height:40px;"
    "background:#f00\"></div></td>"
    "<td id=\"mid\" style=\"width:30px;vertical-align:middle\"><div id=\"midb\" "
    "style=\"width:30px;height:10px;background:#0f0\"></div></td>"
    "<td id=\"outer\"><table id=\"inner\"><tr id=\"r2\"><td id=\"deep\" style=\"width:20px\">"
    "<div id=\"deepb\" style=\"width:20px;height:8px;background:#00f\"></div></td></tr></table>"
    "</td></tr></tbody></table></div></body></html>";

// Notes where each element is entered, and what the table parts offer.
class PlaceTraversal : public BoxTraversal {
 public:
  explicit PlaceTraversal(LayoutPageDocument* document) : BoxTraversal(document) {}
  int32_t GetTranslationX() noexcept override { return x; }
  int32_t GetTranslationY() noexcept override { return y; }
  // Steps accumulate, so x and y hold the current origin only while each move is later undone by
  // its opposite. The first test checks that both are back at 0 after the walk.
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x += dx;
    y += dy;
  }
  bool IgnoresPaintOrder() noexcept override { return true; }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    // Noted before the base class runs, so the position is the one at which the box was entered.
    Note(box);
    return BoxTraversal::EnterBox(parent, child, box, scratch);
  }
  // The offsets passed in are ignored here and for rows. What counts is the translation in force
  // when the part is offered.
  bool EnterRowGroup(LayoutNode* group, int32_t, int32_t) noexcept override {
    Note(group);
    return true;
  }
  bool EnterTableRow(LayoutNode* row, int32_t, int32_t) noexcept override {
    Note(row);
    return true;
  }
  bool EnterTable(CascadeNode*, TableContent*, int32_t top, int32_t height) noexcept override {
    spans.push_back({top, height});
    return true;
  }
  void LeaveTable(TableContent*) noexcept override { ++tables_left; }

  // Files the current translation under the element's id. Boxes without an element or an id are
  // skipped, such as the row group the HTML parser adds inside the inner table. An id entered in
  // several passes gets one entry for each.
  void Note(LayoutNode* box) {
    std::string id;
    if (const uni_char* value = box->GetElement() ? box->GetElement()->GetIdValue() : nullptr) {
      for (; *value; ++value) id += static_cast<char>(*value);
    }
    if (!id.empty()) entered[id].push_back({x, y});
  }

  int32_t x = 0;
  int32_t y = 0;
  std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> entered;
  std::vector<std::pair<int32_t, int32_t>> spans;
  int32_t tables_left = 0;
};

class TableWalkTest : public layout_test::HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // here before harness_ is used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(harness_->Load(kPage, 800)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
    for (const auto& box : harness_->Boxes()) boxes_[box.id] = box;
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, so the harness may be null here.
    if (harness_) harness_->Unload();
    HarnessFixture::TearDown();
  }
  // Returns the id of the box found at a page point, or an empty string when there is no box, no
  // element or no id.
  std::string HitAt(int32_t x, int32_t y) {
    LayoutNode* box = HitTestAtPoint(harness_->Document()->Root(), x, y, harness_->Page());
    const uni_char* value = box && box->GetElement() ? box->GetElement()->GetIdValue() : nullptr;
    std::string id;
    for (; value && *value; ++value) id += static_cast<char>(*value);
    return id;
  }

  std::map<std::string, geometry_testing::ElementBox> boxes_;
};

TEST_F(TableWalkTest, EveryPartIsEnteredAtItsBorderBox) {
  PlaceTraversal walk(harness_->Page());
  ASSERT_EQ(walk.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  // A move left without its opposite would show here as a remainder.
  EXPECT_EQ(walk.x, 0);
  EXPECT_EQ(walk.y, 0);
  for (const char* id : {"t", "over", "under", "g", "r1", "tall", "tallb", "mid", "midb", "outer",
                         "inner", "r2", "deep", "deepb", "overb", "underb"}) {
    SCOPED_TRACE(id);
    const auto box = boxes_.find(id);
    ASSERT_NE(box, boxes_.end());
    const auto entered = walk.entered.find(id);
    ASSERT_NE(entered, walk.entered.end()) << "not walked";
    // Every recorded entry has to match, so a pass that enters a box elsewhere fails even if
    // another pass is right.
    for (const auto& [x, y] : entered->second) {
      EXPECT_EQ(x, box->second.x);
      EXPECT_EQ(y, box->second.y);
    }
  }
  // The middle cell's content stands below the cell's top.
  EXPECT_GT(boxes_["midb"].y, boxes_["mid"].y);
  // Each table offers the span from its top border to its bottom border,
  // the captions outside it, and ends its rows.
  ASSERT_FALSE(walk.spans.empty());
  // The top caption's height plus its 2px and 4px margins: 15 + 2 + 4 = 21.
  EXPECT_EQ(walk.spans[0].first, boxes_["over"].height + 2 + 4);
  // The bottom caption's top, less its 2px margin and the span's top. By the styles that is 91 - 2
  // - 21 = 68: the 40px row, two 6px spacings, 5px padding twice and 3px border twice.
  EXPECT_EQ(walk.spans[0].second, boxes_["under"].y - 2 - walk.spans[0].first);
  EXPECT_EQ(walk.spans.size() % 2, 0u) << "the outer and the inner table, in each pass";
  EXPECT_EQ(walk.tables_left, static_cast<int32_t>(walk.spans.size()));
}

TEST_F(TableWalkTest, APointFindsTheInnermostBoxPaintedUnderIt) {
  // Offsets count from the box's top left corner and may be negative, to reach a point outside it.
  // Ids must exist in the page, since operator[] would insert an empty box for an unknown one.
  auto inside = [&](const char* id, int32_t dx, int32_t dy) {
    const auto& box = boxes_[id];
    return std::pair<int32_t, int32_t>{box.x + dx, box.y + dy};
  };
  struct Case {
    const char* at;
    int32_t dx, dy;
    const char* found;
  } cases[] = {
      {"tallb", 5, 5, "tallb"},
      {"midb", 1, 1, "midb"},
      // Above the middle cell's content, in the cell.
      {"mid", 2, 1, "mid"},
      {"deepb", 3, 3, "deepb"},
      {"over", 1, 1, "overb"},
      {"under", 1, 1, "underb"},
      // Between the cells: the table itself.
      {"mid", -2, 1, "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    const auto [x, y] = inside(c.at, c.dx, c.dy);
    EXPECT_EQ(HitAt(x, y), c.found);
  }
}

TEST_F(TableWalkTest, EachCellAndItsContentPaintTheirBackgroundsOverTheirBoxes) {
  layout_test::RecordingPaintView view;
  view.visible_width = 800;
  view.visible_height = 600;
  NullPaintDocument document;
  PaintTraversal paint(harness_->Page(), &view, &document, TraversalRect{0, 0, 799, 599}, nullptr,
                       0, 0xFFFFFF, 0);
  ASSERT_EQ(paint.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  EXPECT_EQ(view.tx, 0);
  EXPECT_EQ(view.ty, 0);
  const std::vector<std::string> fills = view.Only("fill");
  // Counts the fills that match a box's place, size and colour exactly, so an expected 1 rules out
  // both a missing and a repeated background. For midb the text is "@66,50 fill 0,0 30x10
  // #00ff00".
  auto painted = [&](const char* id, int32_t color) {
    const auto& box = boxes_[id];
    // The recorded call has a translation prefix only when the origin is not 0,0.
    const std::string at = box.x || box.y ? layout_test::Format("@%d,%d ", box.x, box.y) : "";
    const std::string call =
        at + layout_test::Format("fill 0,0 %dx%d #%06x", box.width, box.height, color);
    return std::count(fills.begin(), fills.end(), call);
  };
  for (const char* cell : {"tall", "mid", "outer", "deep"}) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(painted(cell, 0xCCCCCC), 1);
  }
  // The view takes colours blue first.
  EXPECT_EQ(painted("tallb", 0x0000FF), 1);
  EXPECT_EQ(painted("midb", 0x00FF00), 1);
  EXPECT_EQ(painted("deepb", 0xFF0000), 1);
  EXPECT_EQ(painted("over", 0xEEEEEE), 1);
  EXPECT_EQ(painted("under", 0xEEEEEE), 1);
}

}  // namespace
