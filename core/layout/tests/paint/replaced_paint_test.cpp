// Pictures on lines as the paint walk draws them: each at its box on the
// laid-out line, once, and none of a hidden element.
#include <gtest/gtest.h>

#include <string>

#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"

namespace {

// Lays out a paragraph with three pictures, one of them in a hidden span, and compares the images
// drawn with the boxes the layout gave.
const char kPage[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:12px;line-height:20px}"
    "img{display:inline}"
    "</style></head><body>"
    "<p id=\"p\" style=\"margin:10px 0 0 20px\">a <img id=\"one\" src=\"a.bmp\"> b "
    "<span style=\"visibility:hidden\"><img id=\"hidden\" src=\"a.bmp\"></span> c "
    "<img id=\"two\" src=\"a.bmp\" style=\"border:3px solid red\"></p>"
    "</body></html>";

class ReplacedPaintTest : public layout_test::LaidOutPageFixture {};

TEST_F(ReplacedPaintTest, PicturesArePaintedAtTheirBoxesAndNotWhenHidden) {
  harness_->SetImages({{"a.bmp", geometry_testing::GreyBmpFile(30, 10)}});
  LayOut(kPage);
  NullPaintDocument document;
  Paint(&document);
  const auto& drawn = harness_->DrawnImages();
  // Two of three, as the hidden picture draws nothing. The stop here also keeps the loop's index
  // within the two expected rows.
  ASSERT_EQ(drawn.size(), 2u);
  // In document order, because the drawn images are matched by position.
  const struct {
    const char* id;
    int32_t border;
  } expected[] = {{"one", 0}, {"two", 3}};
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    const auto& box = boxes_[expected[i].id];
    const ImagePaintBox& painted = drawn[i].second;
    // The picture is drawn inside its border: for "two" it starts 3 right of and 3 below the box's
    // corner, and still measures 30 by 10.
    EXPECT_EQ(painted.x, box.x + expected[i].border);
    EXPECT_EQ(painted.y, box.y + expected[i].border);
    EXPECT_EQ(painted.width, 30);
    EXPECT_EQ(painted.height, 10);
  }
}

}  // namespace
