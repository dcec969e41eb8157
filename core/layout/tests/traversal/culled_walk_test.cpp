// A long page walked with its containers' items culled by place finds and
// paints exactly what a walk that visits every item does: floats, overlaps
// from negative margins, overflow, relative, absolute and stacked boxes,
// list markers and inline blocks included, before and after a relayout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"
#include "core/layout/traversal/point_hit_traversal.h"

namespace layout_test {
namespace {

// The same visitor with no band: every item is visited.
template <class Walk>
class Unculled : public Walk {
 public:
  using Walk::Walk;
  bool GetItemBand(int64_t* /*from*/, int64_t* /*to*/) noexcept override { return false; }
};

// Counts the static boxes the walk asks outside its walks towards
// positioned boxes.
class CountingHit : public PointHitTraversal {
 public:
  using PointHitTraversal::PointHitTraversal;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    if (!target && !box->IsPositioned()) ++asked;
    return PointHitTraversal::EnterBox(parent, child, box, scratch);
  }
  int32_t asked = 0;
};

std::string LongPage() {
  std::string page =
      "<!DOCTYPE html><html><head><style>"
      "html,body,p,div,ul{display:block}li{display:list-item}"
      "body{margin:0;font-family:\"DejaVu Sans\";font-size:12px;line-height:16px}"
      "ul{padding-left:40px}"
      "</style></head><body>"
      "<div style='position:relative;z-index:1;height:30px;background:#010101'>stacked</div>";
  // One long list of lines, with inline blocks whose content reaches
  // out of them below and above.
  page += "<div>";
  for (int i = 0; i < 120; ++i) {
    page +=
        "word <span style='display:inline-block;width:20px;height:4px'>"
        "<span style='display:block;height:30px;background:#444444'></span></span> more "
        "<span style='display:inline-block;width:20px;height:4px'>"
        "<span style='display:block;margin-top:-24px;height:8px;background:#555555'>"
        "</span></span> words ";
  }
  page += "</div>";
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    page += "<p style='margin:4px 0'>Paragraph " + n +
            " with words enough to wrap on a narrow page, and some more words after.</p>"
            "<div style='float:left;width:90px;height:70px;background:#0000ff'>float</div>"
            "<div style='margin-top:-30px;height:20px;background:#ff0000'>up</div>"
            "<div style='height:8px;background:#00ff00'><div style='height:60px'>tall " +
            n +
            "</div></div>"
            "<div style='position:relative;top:-25px;background:#00ffff'>moved</div>"
            "<div style='position:absolute;left:300px;top:" +
            std::to_string(150 * i + 40) +
            "px;width:50px;height:50px;background:#ff00ff'>abs</div>"
            "<ul style='margin:0'><li>item " +
            n +
            "</li></ul>"
            "<div>text <span style='display:inline-block;height:40px;width:30px;"
            "background:#888888'></span> after</div>"
            "<div style='clear:both'></div>";
  }
  page += "</body></html>";
  return page;
}

class CulledWalkTest : public LaidOutPageFixture {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    ASSERT_TRUE(harness_->Load(LongPage(), 400)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  }

  MarkupNode* Root() { return harness_->Document()->Root(); }

  int32_t PageHeight() {
    LayoutNode* box = Root()->GetLayoutBox();
    return static_cast<BlockBox*>(box)->GetContent()->GetHeight();
  }

  // Every point of a grid over the page hits the same box at the same
  // place either way.
  void ExpectSameHits(int32_t width) {
    const int32_t height = PageHeight();
    ASSERT_GT(height, 2000);
    int32_t found = 0;
    for (int32_t y = -3; y < height + 5; y += 5) {
      for (int32_t x = 1; x < width; x += 37) {
        PointHitTraversal culled(harness_->Page(), x, y, true);
        Unculled<PointHitTraversal> plain(harness_->Page(), x, y, true);
        ASSERT_EQ(culled.TraverseDocument(Root(), nullptr, false), 0);
        ASSERT_EQ(plain.TraverseDocument(Root(), nullptr, false), 0);
        ASSERT_EQ(culled.GetFoundBox(), plain.GetFoundBox()) << x << "," << y;
        ASSERT_EQ(culled.GetFoundX(), plain.GetFoundX()) << x << "," << y;
        ASSERT_EQ(culled.GetFoundY(), plain.GetFoundY()) << x << "," << y;
        ASSERT_EQ(culled.foundTextBox, plain.foundTextBox) << x << "," << y;
        if (culled.GetFoundBox() && culled.GetFoundBox() != Root()->GetLayoutBox()) ++found;
      }
    }
    EXPECT_GT(found, 3000);
  }

  // A screen at each place down the page draws the same calls either way.
  void ExpectSamePaint() {
    const int32_t height = PageHeight();
    for (int32_t top = 0; top < height; top += 29) {
      const TraversalRect screen{0, top, 399, top + 40};
      NullPaintDocument document;
      RecordingPaintView culled_view;
      RecordingPaintView plain_view;
      PaintTraversal culled(harness_->Page(), &culled_view, &document, screen, nullptr, 0, 0xFFFFFF,
                            0);
      Unculled<PaintTraversal> plain(harness_->Page(), &plain_view, &document, screen, nullptr, 0,
                                     0xFFFFFF, 0);
      ASSERT_EQ(culled.TraverseDocument(Root(), nullptr, false), 0);
      ASSERT_EQ(plain.TraverseDocument(Root(), nullptr, false), 0);
      ASSERT_FALSE(plain_view.calls.empty());
      ASSERT_EQ(culled_view.calls, plain_view.calls) << "screen at " << top;
    }
  }
};

TEST_F(CulledWalkTest, HitsAndPaintingEqualThoseOfAWalkOverEveryItem) {
  ExpectSameHits(400);
  ExpectSamePaint();
}

TEST_F(CulledWalkTest, ARelayoutLeavesNoStaleExtentsBehind) {
  // The body's extents are taken at this width.
  ASSERT_NE(HitTestAtPoint(Root(), 10, 100, harness_->Page()), nullptr);
  // Narrower: every line and block moves.
  ASSERT_TRUE(harness_->Relayout(250)) << harness_->Error();
  ExpectSameHits(250);
  ExpectSamePaint();
}

TEST_F(CulledWalkTest, APointEntersOnlyTheBoxesNearItOfALongBody) {
  const int32_t y = PageHeight() / 2;
  CountingHit culled(harness_->Page(), 10, y, true);
  Unculled<CountingHit> plain(harness_->Page(), 10, y, true);
  ASSERT_EQ(culled.TraverseDocument(Root(), nullptr, false), 0);
  ASSERT_EQ(plain.TraverseDocument(Root(), nullptr, false), 0);
  ASSERT_EQ(culled.GetFoundBox(), plain.GetFoundBox());
  // The body holds some 170 static blocks; the plain walk asks each of
  // them in both passes.
  EXPECT_GT(plain.asked, 300);
  EXPECT_LT(culled.asked, 20);
}

}  // namespace
}  // namespace layout_test
