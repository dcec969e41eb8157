// The rectangles walk over a laid-out page reaches the boxes out of the
// flow: absolutely positioned ones against their containing block (also
// from a container below it), fixed ones against the view, relatively
// positioned ones at their offset; empty blocks keep their place and the
// walk goes into scroll areas. Each border box is the one the box's own
// rectangle query gives, which the geometry tests hold against chromium;
// a point over a positioned box hits it.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/tests/traversal/rects_walk_fixture.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/layout/tests/traversal/lending_hit.h"
#include "core/layout/traversal/point_hit_traversal.h"

namespace {

using Rect = layout_test::WalkRect;

class PositionedRectsTest : public layout_test::RectsWalkFixture {
 protected:
  void LayOut(const std::string& style, const std::string& body, int32_t width) {
    const std::string page =
        "<!DOCTYPE html><html><head><style>html,body,div{display:block;margin:0;padding:0;"
        "border:0}body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;"
        "font-kerning:none}" +
        style + "</style></head><body>" + body + "</body></html>";
    ASSERT_TRUE(harness_->Load(page, width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  }

  struct Hit {
    int32_t x, y;
    const char* id;
  };
  // Each point hits the element's box.
  void ExpectHits(std::initializer_list<Hit> hits) {
    for (const Hit& c : hits) {
      layout_test::LendingHit hit(&document_, c.x, c.y, false);
      EXPECT_EQ(hit.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
      LayoutNode* found = hit.GetFoundBox();
      ASSERT_NE(found, nullptr) << c.x << "," << c.y;
      EXPECT_EQ(found->GetElement(), harness_->ElementById(c.id)) << c.x << "," << c.y;
    }
  }

  // The border box the walk finds for the element; false for none.
  bool Walked(const std::string& id, Rect* out) { return RectsWalkFixture::Walked(id, ELEMENT_RECT_BORDER, out); }

};

const char kStyle[] =
    "#b{height:30px}"
    "#c{position:relative;margin:10px;width:400px;height:200px;padding:5px;"
    "border:2px solid #000}"
    "#s{height:15px}"
    "#a{position:absolute;left:30px;top:40px;width:100px;height:50px}"
    "#r{position:relative;left:7px;top:3px;height:20px}"
    "#st{position:absolute;width:20px;height:10px}"
    "#br{position:absolute;right:10px;bottom:20px;width:60px;height:30px}"
    "#deep{position:absolute;left:3px;top:4px;width:5px;height:5px}"
    "#f{position:fixed;right:0;bottom:0;width:100px;height:50px}"
    "#e{width:200px}"
    "#sc{overflow:scroll;width:100px;height:50px}#inner{height:20px}";
const char kBody[] =
    "<div id=b></div>"
    "<div id=c><div id=s></div><div id=a></div><div id=r></div><div id=st></div>"
    "<div id=br></div><div id=in><div id=deep></div></div></div>"
    "<div id=f></div><div id=e></div>"
    "<div id=sc><div id=inner></div></div>";

TEST_F(PositionedRectsTest, TheWalkReachesEveryPositionedBoxWhereItWasPlaced) {
  LayOut(kStyle, kBody, 600);
  // c's padding box begins at (12, 42), its content at (17, 47).
  const std::map<std::string, Rect> expected = {
      {"b", {0, 0, 600, 30}},
      {"c", {10, 40, 414, 214}},
      {"s", {17, 47, 400, 15}},
      {"a", {42, 82, 100, 50}},  // from c's padding box
      // In the flow right below s, as if a were not there.
      {"r", {24, 65, 400, 20}},
      // Where it would have stood: below r's place in the flow.
      {"st", {17, 82, 20, 10}},
      {"br", {352, 202, 60, 30}},  // anchored to c's right and bottom
      {"in", {17, 82, 400, 0}},    // holds nothing in the flow
      // Walked from in, placed against c.
      {"deep", {15, 46, 5, 5}},
      {"f", {500, 550, 100, 50}},  // the view's corner
      {"e", {0, 264, 200, 0}},
      // Inside a scroll area, beside its vertical bar.
      {"inner", {0, 264, 85, 20}},
  };
  for (const auto& [id, rect] : expected) {
    Rect walked{};
    ASSERT_TRUE(Walked(id, &walked)) << id;
    EXPECT_EQ(walked, rect) << id;
  }
  // The walk and the box's own query agree on every element.
  for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
    Rect walked{};
    ASSERT_TRUE(Walked(box.id, &walked)) << box.id;
    EXPECT_EQ(walked, (Rect{box.x, box.y, box.width, box.height})) << box.id;
  }
}

// What an element paints holds its absolutely positioned descendants even
// where they stand outside its own box.
TEST_F(PositionedRectsTest, WhatABoxPaintsHoldsItsPositionedDescendantsOutsideIt) {
  LayOut(kStyle, kBody, 600);
  Rect painted{};
  // in holds nothing in the flow at (17, 82); deep stands above it at
  // (15, 46), placed against c.
  ASSERT_TRUE(RectsWalkFixture::Walked("in", ELEMENT_RECT_EXTENT, &painted));
  EXPECT_EQ(painted, (Rect{15, 46, 402, 36}));
  // Everything c holds stands inside its border box.
  ASSERT_TRUE(RectsWalkFixture::Walked("c", ELEMENT_RECT_EXTENT, &painted));
  EXPECT_EQ(painted, (Rect{10, 40, 414, 214}));
}

// A relayout at another width moves the boxes anchored to the right and
// the view's edges, and the walk finds them there.
TEST_F(PositionedRectsTest, ARelayoutMovesTheAnchoredBoxesTheWalkFinds) {
  LayOut(kStyle, kBody, 600);
  ASSERT_TRUE(harness_->Relayout(800)) << harness_->Error();
  Rect walked{};
  ASSERT_TRUE(Walked("f", &walked));
  EXPECT_EQ(walked, (Rect{700, 550, 100, 50}));
  ASSERT_TRUE(Walked("br", &walked));
  EXPECT_EQ(walked, (Rect{352, 202, 60, 30}));
  ASSERT_TRUE(Walked("st", &walked));
  EXPECT_EQ(walked, (Rect{17, 82, 20, 10}));
}

// Boxes out of the flow take no part in it: the blocks after them, the
// container's height and the collapsing margins are those of a page
// without them.
TEST_F(PositionedRectsTest, BoxesOutOfTheFlowLeaveTheFlowAsItWas) {
  const char style[] =
      "#p{margin-bottom:20px;height:10px}#m{margin:15px 0}#q{margin-top:5px;height:10px}"
      "#x{position:absolute;top:0;left:0;width:50px;height:50px}"
      "#y{position:absolute;width:50px;height:70px}";
  LayOut(style,
         "<div id=w><div id=p></div><div id=x></div><div id=y></div></div>"
         "<div id=m><div id=z style='position:absolute;height:10px'></div></div><div id=q></div>",
         600);
  std::map<std::string, Rect> with;
  for (const char* id : {"w", "p", "m", "q"}) ASSERT_TRUE(Walked(id, &with[id])) << id;
  LayOut(style, "<div id=w><div id=p></div></div><div id=m></div><div id=q></div>", 600);
  for (const char* id : {"w", "p", "m", "q"}) {
    Rect without{};
    ASSERT_TRUE(Walked(id, &without)) << id;
    EXPECT_EQ(with[id], without) << id;
  }
  // p's margin, m's two and q's collapse into one of 20 px.
  EXPECT_EQ(with["q"], (Rect{0, 30, 600, 10}));
}

// A point over a box out of the flow hits that box, painted over its
// container's background.
TEST_F(PositionedRectsTest, APointOverAPositionedBoxHitsIt) {
  LayOut(
      "#c{position:relative;width:300px;height:200px;background:#ccc}"
      "#a{position:absolute;left:30px;top:40px;width:100px;height:50px;background:#f00}"
      "#f{position:fixed;right:0;bottom:0;width:100px;height:50px;background:#0f0}",
      "<div id=c><div id=a></div></div><div id=f></div>", 600);
  ExpectHits({{35, 45, "a"}, {10, 10, "c"}, {550, 575, "f"}, {129, 89, "a"}, {130, 90, "c"}});
}

// The red fills a paint of the page makes, each where it lands.
std::vector<Rect> RedFills(const std::vector<std::string>& calls) {
  std::vector<Rect> fills;
  for (const std::string& recorded : calls) {
    const layout_test::RecordedCall call = layout_test::SplitCall(recorded);
    int32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t color = 0;
    if (std::sscanf(call.call, "fill %d,%d %dx%d #%x", &x, &y, &w, &h, &color) != 5) continue;
    // The recording view takes colours with blue first.
    if (color == 0x0000FF) fills.push_back(Rect{call.tx + x, call.ty + y, w, h});
  }
  return fills;
}

// A box taken out of a line while the line was still open is painted and
// hit as the same box placed between blocks: its container takes it after
// the line.
TEST_F(PositionedRectsTest, APositionedSpanInALineIsPaintedAndHitAsABlockWouldBe) {
  const char kAbs[] =
      "#a{position:absolute;left:100px;top:50px;width:60px;height:40px;background:#ff0000}";
  std::vector<Rect> painted[2];
  const char* bodies[] = {"<div id=t>before <span id=a>abs</span> after</div>",
                          "<div id=t>before after</div><div id=a>abs</div>"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(bodies[i]);
    LayOut(kAbs, bodies[i], 600);
    layout_test::PaintDocumentDouble paint_document;
    paint_document.parse_state = harness_->Document()->State();
    view_.calls.clear();
    PaintTraversal paint(harness_->Page(), &view_, &paint_document, TraversalRect{0, 0, 599, 599},
                         nullptr, 0, 0xFFFFFF, 0);
    ASSERT_EQ(paint.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
    painted[i] = RedFills(view_.calls);
    ASSERT_FALSE(painted[i].empty());
    for (const Rect& fill : painted[i]) EXPECT_EQ(fill, (Rect{100, 50, 60, 40}));
    ExpectHits({{101, 51, "a"}, {159, 89, "a"}, {5, 5, "t"}});
    Rect walked;
    ASSERT_TRUE(Walked("a", &walked));
    EXPECT_EQ(walked, (Rect{100, 50, 60, 40}));
    harness_->Unload();
  }
  EXPECT_EQ(painted[0], painted[1]);
}

}  // namespace
