// The focus rectangles a paint keeps of the highlighted element: the line
// fragments of it that showed text in the painted rectangle, at most the
// first four, relative to the view's visible area; none for an element
// with inline boxes inside it, and none without a highlighted element.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/layout/testing/bmp_file.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/layout/traversal/element_rect_traversal.h"

namespace {

const char kLinks[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body,p{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;color:#000000}"
    "p{margin-left:10px;margin-bottom:20px}"
    "a,b{display:inline}img{display:inline}"
    "</style></head><body><p><span id=\"s\" style=\"outline:1px solid red\">x</span> <a "
    "id=\"t\">y</a> <span id=\"u\" style=\"outline:1px solid red\">x<br>z</span></p>"
    "<p>ab <a id=\"two\">one<br>two</a> cd</p>"
    "<p><a id=\"six\">1<br>2<br>3<br>4<br>5<br>6</a></p>"
    "<p><a id=\"nested\">x <b>y</b></a></p>"
    "<p><a id=\"picture\"><img src=\"a.bmp\"></a></p>"
    "</body></html>";

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class FocusRectPaintTest : public layout_test::LaidOutPageFixture {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    harness_->SetImages({{"a.bmp", geometry_testing::GreyBmpFile(30, 10)}});
    LayOut(kLinks);
    fprintf(stderr, "BOXES %zu %p\n", harness_->Boxes().size(),
            (void*)harness_->ElementById("two")->GetLayoutBox());
    for (auto& [k, v] : boxes_)
      fprintf(stderr, "BOX %s %d,%d %dx%d\n", k.c_str(), v.x, v.y, v.width, v.height);
  }
  // The rectangles a paint of the document rectangle keeps with the
  // element highlighted.
  std::vector<Rect> FocusRects(const char* id, const TraversalRect& rect) {
    document_.highlighted = id ? harness_->ElementById(id) : nullptr;
    if (id) {
      EXPECT_NE(document_.highlighted, nullptr) << id;
    }
    PaintTraversal paint(harness_->Page(), &view_, &document_, rect, nullptr, 0, 0xFFFFFF, 0);
    EXPECT_EQ(paint.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
    std::vector<Rect> out;
    for (int32_t i = 0; i < paint.focusRectCount; ++i) {
      const PixelRect& r = paint.focusRects[i];
      out.push_back(Rect{r.x, r.y, r.width, r.height});
    }
    return out;
  }
  // The element's border rectangle over all its lines, as the layout
  // answers it.
  Rect Bounds(const char* id) {
    ElementRectTraversal walk(harness_->Page(), &view_, harness_->ElementById(id),
                              ELEMENT_RECT_BORDER);
    EXPECT_EQ(walk.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
    TraversalRect r{};
    EXPECT_TRUE(walk.GetResult(&r));
    view_.calls.clear();
    return Rect{r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
  }
  static constexpr TraversalRect kWhole{0, 0, 799, 599};

  layout_test::PaintDocumentDouble document_;
};

TEST_F(FocusRectPaintTest, EachLineOfTheHighlightedElementGivesOneRectangleCoveringItsBox) {
  const struct {
    const char* id;
    size_t count;
  } cases[] = {{"two", 2}, {"six", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<Rect> rects = FocusRects(c.id, kWhole);
    ASSERT_EQ(rects.size(), c.count);
    const Rect box = Bounds(c.id);
    // Line after line, from the element's top, each inside its box.
    EXPECT_EQ(rects[0].y, box.y);
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_GT(rects[i].width, 0);
      EXPECT_GT(rects[i].height, 0);
      EXPECT_GE(rects[i].x, box.x);
      EXPECT_LE(rects[i].x + rects[i].width, box.x + box.width);
      if (i > 0) {
        EXPECT_GE(rects[i].y, rects[i - 1].y + rects[i - 1].height);
      }
    }
    // The two lines of the first link make its whole box.
    if (c.count == 2) {
      const int32_t left = std::min(rects[0].x, rects[1].x);
      const int32_t right = std::max(rects[0].x + rects[0].width, rects[1].x + rects[1].width);
      EXPECT_EQ(left, box.x);
      EXPECT_EQ(right, box.x + box.width);
      EXPECT_EQ(rects[1].y + rects[1].height, box.y + box.height);
    }
  }
}

TEST_F(FocusRectPaintTest, NoRectanglesForInlineBoxesInsideTextlessElementsOrNoHighlight) {
  for (const char* id : {"nested", "picture", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(id ? id : "none");
    EXPECT_EQ(FocusRects(id, kWhole).size(), 0u);
  }
}

TEST_F(FocusRectPaintTest, APaintKeepsTheLinesItShowsRelativeToTheVisibleArea) {
  const Rect box = Bounds("two");
  // The view scrolled down by 5: its second line alone, moved up by 5.
  view_.view_y = 5;
  const int32_t second_line = box.y + box.height - 5;
  const std::vector<Rect> second = FocusRects("two", TraversalRect{0, second_line, 799, 599});
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].y + second[0].height, box.y + box.height - 5);
  EXPECT_GT(second[0].y, box.y - 5);
  // A paint below the element keeps none.
  EXPECT_EQ(FocusRects("two", TraversalRect{0, box.y + box.height + 1, 799, 599}).size(), 0u);
}

}  // namespace
