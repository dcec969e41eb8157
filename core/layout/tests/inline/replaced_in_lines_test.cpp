// Images standing in lines, laid out by the geometry harness over the real
// cascade, boxes and lines: a walk of the document meets each image where
// its box rectangle says it is, an image that loads after the first pass
// moves its line once it is laid out again, and a pass that runs out of
// memory anywhere leaves nothing behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/layout/traversal/box_traversal.h"

namespace {

const char kStyle[] =
    "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
    "div{display:block;margin:0;padding:0;border:0}img{display:inline;border:0;margin:0}";

std::string Page(const std::string& css, const std::string& body) {
  return std::string(kStyle) + css + "</style></head><body>" + body + "</body></html>";
}

// Where the walk meets each replaced element, by id.
class ReplacedRecorder : public BoxTraversal {
 public:
  ReplacedRecorder() : BoxTraversal(nullptr) { state = TRAVERSAL_PLAIN; }
  int32_t GetTranslationX() noexcept override { return x_; }
  int32_t GetTranslationY() noexcept override { return y_; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x_ += dx;
    y_ += dy;
  }
  void VisitReplacedContent(CascadeNode*, ReplacedContent* content,
                            LineItem* line) noexcept override {
    MarkupNode* element = content->GetBoxSide() ? content->GetBoxSide()->GetElement() : nullptr;
    const uni_char* id = element ? element->GetIdValue() : nullptr;
    std::string name;
    for (; id && *id; ++id) name += static_cast<char>(*id);
    seen[name] = {x_, y_, line != nullptr};
  }

  struct Visit {
    int32_t x, y;
    bool on_line;
  };
  std::map<std::string, Visit> seen;

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
};

class ReplacedInLinesTest : public layout_test::HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    harness_->SetImages({{"big.bmp", geometry_testing::GreyBmpFile(100, 80)},
                         {"small.bmp", geometry_testing::GreyBmpFile(40, 30)}});
  }

  std::map<std::string, geometry_testing::ElementBox> BoxesById() {
    std::map<std::string, geometry_testing::ElementBox> boxes;
    for (const auto& box : harness_->Boxes()) boxes[box.id] = box;
    return boxes;
  }
};

TEST_F(ReplacedInLinesTest, TheWalkMeetsEachImageWhereItsRectangleIs) {
  const std::string page =
      Page("#a{width:200px;padding:3px 0 0 7px}#c{width:300px;text-align:center}",
           "<div id=a>one <img id=i1 src=big.bmp> two <img id=i2 src=small.bmp "
           "style=\"vertical-align:middle\"> three <img id=i3 src=big.bmp "
           "style=\"vertical-align:top\"></div><div id=c>x <img id=i4 src=small.bmp></div>");
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const auto boxes = BoxesById();
  ReplacedRecorder walk;
  ASSERT_EQ(walk.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  EXPECT_EQ(walk.GetTranslationX(), 0);
  EXPECT_EQ(walk.GetTranslationY(), 0);
  for (const char* id : {"i1", "i2", "i3", "i4"}) {
    SCOPED_TRACE(id);
    auto box = boxes.find(id);
    ASSERT_NE(box, boxes.end());
    auto visit = walk.seen.find(id);
    ASSERT_NE(visit, walk.seen.end()) << "the walk did not meet it";
    EXPECT_TRUE(visit->second.on_line);
    EXPECT_EQ(visit->second.x, box->second.x);
    EXPECT_EQ(visit->second.y, box->second.y);
  }
  // The images wrapped onto three lines of the 200 px block.
  EXPECT_LT(boxes.at("i1").y, boxes.at("i3").y);
}

// A picture that arrives after the first pass: the alternative box's line
// first, the picture's once the content is told and the page laid out
// again.
TEST_F(ReplacedInLinesTest, AnImageLoadedLaterRaisesItsLineOnTheNextPass) {
  harness_->SetImages({{"other.bmp", geometry_testing::GreyBmpFile(1, 1)}});
  const std::string page = Page("#d{width:300px}",
                                "<div id=d>x <img id=late src=late.bmp> y <img id=half "
                                "src=late.bmp style=\"width:25px\"></div>");
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const int32_t before = BoxesById().at("d").height;
  EXPECT_LT(before, 40);

  harness_->AddImage("late.bmp", geometry_testing::GreyBmpFile(50, 60));
  MarkupNode* image = harness_->ElementById("late");
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetLayoutBox(), nullptr);
  (void)image->GetLayoutBox()->GetContent()->OnLoadProgress(nullptr);
  MarkupNode* half = harness_->ElementById("half");
  ASSERT_TRUE(half && half->GetLayoutBox());
  (void)half->GetLayoutBox()->GetContent()->OnLoadProgress(nullptr);
  ASSERT_TRUE(harness_->Relayout(600)) << harness_->Error();
  const auto boxes = BoxesById();
  EXPECT_EQ(boxes.at("late").width, 50);
  EXPECT_EQ(boxes.at("late").height, 60);
  EXPECT_GE(boxes.at("d").height, 60);
  // Only a width: the picture's ratio gives the height once it is known.
  EXPECT_EQ(boxes.at("half").width, 25);
  EXPECT_EQ(boxes.at("half").height, 30);
}

// An image that failed to load stands in its line as a box of its text:
// the alt text (else "Image") two pixels wider than it measures and as
// high as the font, unless CSS gives it both sizes.
TEST_F(ReplacedInLinesTest, AFailedImageShowsItsTextInABoxOfItsOwn) {
  const std::string page = Page("#d{width:400px}",
                                "<div id=d>x <img id=alt src=gone.bmp alt=gone> <img id=bare "
                                "src=gone.bmp> <img id=sized src=gone.bmp alt=gone "
                                "style=\"width:60px;height:40px\"> y</div>");
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const auto boxes = BoxesById();
  const ComputedStyle* style = harness_->StyleOf(harness_->ElementById("alt"));
  ASSERT_NE(style, nullptr);
  style->ApplyFontToView(harness_->View());
  const int32_t font_height = style->fontAscent + style->fontDescent + style->fontInternalLeading;
  struct Case {
    const char* id;
    int32_t width;
    int32_t height;
  } cases[] = {
      {"alt", harness_->View()->GetTextWidth(u"gone", 4, 0) + 2, font_height},
      {"bare", harness_->View()->GetTextWidth(u"Image", 5, 0) + 2, font_height},
      {"sized", 60, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(boxes.count(c.id));
    EXPECT_EQ(boxes.at(c.id).width, c.width);
    EXPECT_EQ(boxes.at(c.id).height, c.height);
    EXPECT_GE(boxes.at(c.id).y, boxes.at("d").y);
    EXPECT_LE(boxes.at(c.id).y + boxes.at(c.id).height, boxes.at("d").y + boxes.at("d").height);
  }
  EXPECT_GT(font_height, 0);
}

// Out of memory anywhere in a pass over images in lines: the boxes give
// the budget back, and the page then lays out as it would have.
TEST_F(ReplacedInLinesTest, OutOfMemoryAnywhereLeavesNothingBehind) {
  const std::string page =
      Page("#a{width:150px}",
           "<div id=a>one <img id=i1 src=big.bmp> <img id=i2 src=small.bmp "
           "style=\"vertical-align:middle\"> two <img src=gone.bmp alt=x></div>");
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const std::vector<geometry_testing::ElementBox> expected = harness_->Boxes();
  ASSERT_EQ(expected.size(), 3u);
  harness_->ReleaseBoxes();
  const int32_t loaded = DocMemoryBudget::Current()->Used();
  int failed_runs = 0;
  const uint64_t runs = SweepAllocationFailures([&] {
    if (!harness_->LayOut()) ++failed_runs;
    harness_->ReleaseBoxes();
  });
  EXPECT_GT(runs, 0u);
  EXPECT_GT(failed_runs, 0);
  EXPECT_EQ(DocMemoryBudget::Current()->Used(), loaded);
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  EXPECT_EQ(harness_->Boxes(), expected);
}

}  // namespace
