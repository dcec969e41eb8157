// List markers as the paint walk draws them on laid-out lists: a bullet
// left of its item's content, a square filled and a disc round, a number
// as text ending before the content, an inside marker at the line's
// start, and the markers of items that begin on one line outer first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

const char kPage[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:12px;line-height:20px}"
    "ul,ol{display:block;margin:0;padding:0 0 0 40px}"
    "li{display:list-item}"
    "</style></head><body>"
    "<ul id=\"u\"><li id=\"disc\">a</li><li id=\"square\" style=\"list-style-type:square\">b</li>"
    "<li id=\"none\" style=\"list-style-type:none\">c</li>"
    "<li id=\"hidden\" style=\"visibility:hidden\">d</li></ul>"
    "<ol id=\"o\"><li id=\"one\">e</li><li id=\"in\" "
    "style=\"list-style-position:inside\">f</li></ol>"
    "<ul id=\"outer\"><li id=\"o1\"><ul id=\"inner\" style=\"list-style-type:circle\"><li "
    "id=\"i1\">g</li></ul></li></ul>"
    "</body></html>";

struct Rect {
  int32_t x, y, width, height;
  // "rect", "ellipse fill", "ellipse line" or "box".
  std::string shape;
};

class ListMarkerPaintTest : public layout_test::LaidOutPageFixture {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    LayOut(kPage);
    NullPaintDocument document;
    Paint(&document);
  }
  // The marker's shapes and texts in the rows of the item's first line,
  // in the page's coordinates, in the order they were drawn.
  std::vector<Rect> RectsBeside(const char* id) {
    std::vector<Rect> found;
    const auto& item = boxes_[id];
    for (const std::string& call : view_.calls) {
      const auto [tx, ty, at] = layout_test::SplitCall(call);
      int32_t x = 0, y = 0, w = 0, h = 0;
      std::string shape;
      for (const char* kind : {"rect", "ellipse fill", "ellipse line", "box"}) {
        const std::string format = std::string(kind) + " %d,%d %dx%d";
        if (std::sscanf(at, format.c_str(), &x, &y, &w, &h) == 4) {
          shape = kind;
          break;
        }
      }
      if (shape.empty()) continue;
      if (ty + y >= item.y && ty + y < item.y + 20) found.push_back({tx + x, ty + y, w, h, shape});
    }
    return found;
  }
  std::vector<std::pair<int32_t, std::string>> TextsBeside(const char* id) {
    std::vector<std::pair<int32_t, std::string>> found;
    const auto& item = boxes_[id];
    for (const std::string& call : view_.calls) {
      const auto [tx, ty, at] = layout_test::SplitCall(call);
      int32_t x = 0, y = 0;
      char text[64] = {};
      if (std::sscanf(at, "text %d,%d \"%63[^\"]\"", &x, &y, text) != 3) continue;
      if (ty + y >= item.y - 20 && ty + y < item.y + 20) found.push_back({tx + x, text});
    }
    return found;
  }
};

TEST_F(ListMarkerPaintTest, BulletsStandLeftOfTheirItemsInTheirOwnShapes) {
  // A 12 px font: a bullet of side 4, its top 5 px above the baseline.
  const std::vector<Rect> disc = RectsBeside("disc");
  ASSERT_FALSE(disc.empty());
  int32_t left = disc[0].x, right = 0, top = disc[0].y, bottom = 0;
  for (const Rect& r : disc) {
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.width);
    top = std::min(top, r.y);
    bottom = std::max(bottom, r.y + r.height);
  }
  EXPECT_LT(right, boxes_["disc"].x) << "left of the content";
  EXPECT_EQ(right - left, 4);
  EXPECT_EQ(bottom - top, 4);
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_EQ(disc[0].shape, "ellipse fill");
  const std::vector<Rect> square = RectsBeside("square");
  ASSERT_EQ(square.size(), 1u);
  EXPECT_EQ(square[0].shape, "rect");
  EXPECT_EQ(square[0].width, 4);
  EXPECT_EQ(square[0].height, 4);
  EXPECT_EQ(square[0].x, left) << "both at the same distance from the content";
  EXPECT_TRUE(RectsBeside("none").empty());
  EXPECT_TRUE(RectsBeside("hidden").empty());
}

TEST_F(ListMarkerPaintTest, NumbersEndBeforeTheContentOrOpenAnInsideLine) {
  const auto one = TextsBeside("one");
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one[0].second, "1.");
  EXPECT_LT(one[0].first, boxes_["one"].x);
  const auto inside = TextsBeside("in");
  bool found = false;
  for (const auto& [x, text] : inside) {
    if (text != "2.") continue;
    found = true;
    EXPECT_GE(x, boxes_["in"].x) << "inside the item";
  }
  EXPECT_TRUE(found);
}

TEST_F(ListMarkerPaintTest, ItemsOpeningOnOneLinePaintTheOuterMarkerFirst) {
  const std::vector<Rect> markers = RectsBeside("i1");
  ASSERT_FALSE(markers.empty());
  // The outer disc (40 px further left) comes before the inner circle.
  EXPECT_LT(markers.front().x, boxes_["o1"].x);
  EXPECT_EQ(markers.front().shape, "ellipse fill");
  EXPECT_GE(markers.back().x, boxes_["o1"].x);
  EXPECT_LT(markers.back().x, boxes_["i1"].x);
  EXPECT_EQ(markers.back().shape, "ellipse line");
}

// A view without shapes of its own draws them as rows of rectangles: the
// rows of a filled 9-unit circle grow to the middle and shrink again, its
// outline leaves the middle empty, and a box is four one-unit edges.
TEST(BulletShapesTest, AViewWithoutShapesDrawsThemAsRowsOfRectangles) {
  layout_test::RecordingPaintView view;
  view.BoxPaintView::FillEllipseValues(10, 20, 9, 9);
  std::vector<std::pair<int32_t, int32_t>> rows;  // y, width
  for (const std::string& call : view.calls) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "rect %d,%d %dx%d", &x, &y, &w, &h), 4) << call;
    EXPECT_EQ(h, 1);
    EXPECT_GE(x, 10);
    EXPECT_LE(x + w, 19);
    rows.push_back({y, w});
  }
  ASSERT_EQ(rows.size(), 9u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, 20 + static_cast<int32_t>(i));
    EXPECT_EQ(rows[i].second, rows[rows.size() - 1 - i].second) << "symmetric";
  }
  EXPECT_EQ(rows[4].second, 9);
  EXPECT_LT(rows[0].second, rows[4].second);

  view.calls.clear();
  view.BoxPaintView::DrawEllipseValues(10, 20, 9, 9);
  bool middle_empty = true;
  for (const std::string& call : view.calls) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "rect %d,%d %dx%d", &x, &y, &w, &h), 4) << call;
    if (y == 24 && x <= 14 && 14 < x + w) middle_empty = false;
  }
  EXPECT_TRUE(middle_empty);
  EXPECT_GT(view.calls.size(), 9u) << "the middle rows in two pieces";

  view.calls.clear();
  view.BoxPaintView::DrawBorderBox(10, 20, 5, 4, CSS_KW_SOLID);
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"rect 10,20 5x1 #000000", "rect 10,23 5x1 #000000",
                                      "rect 10,20 1x4 #000000", "rect 14,20 1x4 #000000"}));
}

}  // namespace
