// Outlines as the paint walk hands them to the view: an outlined block and
// every box inside it join one outline, grown by its offset; an inline
// element gives one rectangle per line it is on; outlines nest with their
// elements and always end, even when the paint starts below the first
// line of an outlined inline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/layout/testing/bmp_file.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

const char kOutlines[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body,div,p{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;color:#000000}"
    "span{display:inline}"
    "#block{margin:20px;width:100px;height:30px;outline:3px solid #ff0000;outline-offset:2px}"
    "#out{position:relative;left:150px;width:40px;height:10px}"
    "#inner{width:20px;height:10px;outline:1px dotted #0000ff}"
    "#text{margin:20px;width:70px}"
    "#span{outline:2px solid #00ff00}"
    "#plain{margin:20px;width:50px;height:10px;border:1px solid #000000}"
    "#around{margin:20px;width:300px;outline:5px solid #00ffff}"
    "#link{outline:4px solid #ff00ff}"
    "img{display:inline}"
    "#ib{display:inline-block;width:20px;height:30px}"
    "</style></head><body>"
    "<div id=\"block\"><div id=\"out\"></div><div id=\"inner\"></div></div>"
    "<p id=\"text\">ab <span id=\"span\">one two three four</span> cd</p>"
    "<div id=\"plain\"></div>"
    "<div id=\"around\"><p>go <span id=\"link\">to <img id=\"pic\" src=\"a.bmp\"> "
    "<span id=\"ib\"></span></span></p></div>"
    "</body></html>";

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// One outline as the view was told it: its begin, its rectangles in page
// coordinates and whether it ended before the next began.
struct Outline {
  int32_t width = 0;
  int32_t style = 0;
  uint32_t color = 0;
  std::vector<Rect> rects;
};

class OutlinePaintTest : public layout_test::LaidOutPageFixture {
 protected:
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    harness_->SetImages({{"a.bmp", geometry_testing::GreyBmpFile(30, 40)}});
    LayOut(kOutlines);
  }
  // The outline calls in order, as text with page coordinates.
  std::vector<std::string> OutlineCalls() const {
    std::vector<std::string> out;
    for (const std::string& recorded : view_.calls) {
      const layout_test::RecordedCall split = layout_test::SplitCall(recorded);
      Rect r;
      if (std::sscanf(split.call, "outline rect %d,%d %dx%d", &r.x, &r.y, &r.width, &r.height) ==
          4) {
        out.push_back(layout_test::Format("rect %d,%d %dx%d", r.x + split.tx, r.y + split.ty,
                                          r.width, r.height));
      } else if (std::string(split.call).rfind("outline", 0) == 0 ||
                 std::string(split.call) == "end outline") {
        out.push_back(split.call);
      }
    }
    return out;
  }
  Rect BoxOf(const char* id, int32_t grow) {
    const auto& box = boxes_.at(id);
    return Rect{box.x - grow, box.y - grow, box.width + 2 * grow, box.height + 2 * grow};
  }
  static std::string Text(const Rect& r) {
    return layout_test::Format("rect %d,%d %dx%d", r.x, r.y, r.width, r.height);
  }
  // The rectangles each outline took while it was the innermost one open,
  // sorted, by its begin call; begins and ends pair like brackets. A box
  // met in both passes may give its rectangle twice; the view keeps it
  // once.
  std::map<std::string, std::vector<std::string>> Taken() {
    const std::vector<std::string> calls = OutlineCalls();
    std::map<std::string, std::vector<std::string>> taken;
    std::vector<std::string> open;
    for (const std::string& call : calls) {
      if (call.rfind("outline w", 0) == 0) {
        open.push_back(call);
      } else if (call == "end outline") {
        EXPECT_FALSE(open.empty()) << ::testing::PrintToString(calls);
        if (!open.empty()) open.pop_back();
      } else {
        EXPECT_FALSE(open.empty()) << call;
        if (!open.empty()) taken[open.back()].push_back(call);
      }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(view_.open_outlines, 0);
    for (auto& [begin, rects] : taken) {
      std::sort(rects.begin(), rects.end());
      rects.erase(std::unique(rects.begin(), rects.end()), rects.end());
    }
    return taken;
  }
  void PaintRect(const TraversalRect& rect) {
    PaintTraversal paint(harness_->Page(), &view_, &document_, rect, nullptr, 0, 0xFFFFFF, 0);
    ASSERT_EQ(paint.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
  }

  layout_test::PaintDocumentDouble document_;
};

TEST_F(OutlinePaintTest, ABlockAndEveryBoxInsideItJoinItsOutlineGrownByTheOffset) {
  Paint(&document_);
  const std::string red = layout_test::Format("outline w 3 style %d #%06x", CSS_KW_SOLID, 0x0000FF);
  const std::string blue =
      layout_test::Format("outline w 1 style %d #%06x", CSS_KW_DOTTED, 0xFF0000);
  std::map<std::string, std::vector<std::string>> taken = Taken();
  // The block's own box and the relative child that sticks out of it,
  // painted after it, both grown by the offset; the outlined child keeps
  // its own.
  std::vector<std::string> block = {Text(BoxOf("block", 2)), Text(BoxOf("out", 2))};
  std::sort(block.begin(), block.end());
  EXPECT_EQ(taken[red], block);
  EXPECT_EQ(taken[blue], (std::vector<std::string>{Text(BoxOf("inner", 0))}));
  // The element without an outline gives none.
  for (const auto& [begin, rects] : taken) {
    for (const std::string& rect : rects) EXPECT_NE(rect, Text(BoxOf("plain", 0)));
  }
}

TEST_F(OutlinePaintTest, AnInlineGivesOneOutlineWithARectangleForEachOfItsLines) {
  Paint(&document_);
  const std::vector<std::string> calls = OutlineCalls();
  const std::string green =
      layout_test::Format("outline w 2 style %d #%06x", CSS_KW_SOLID, 0x00FF00);
  std::vector<std::string> span;
  bool open = false;
  for (const std::string& call : calls) {
    if (call == green) open = true;
    if (open) span.push_back(call);
    if (open && call == "end outline") break;
  }
  ASSERT_GE(span.size(), 4u) << ::testing::PrintToString(calls);
  EXPECT_EQ(span.front(), green);
  EXPECT_EQ(span.back(), "end outline");
  const auto& text = boxes_.at("text");
  int32_t last_y = -1;
  for (size_t i = 1; i + 1 < span.size(); ++i) {
    Rect r;
    ASSERT_EQ(std::sscanf(span[i].c_str(), "rect %d,%d %dx%d", &r.x, &r.y, &r.width, &r.height), 4)
        << span[i];
    // Line by line down the paragraph, each inside its width.
    EXPECT_GT(r.y, last_y);
    last_y = r.y;
    EXPECT_GE(r.x, text.x);
    EXPECT_LE(r.x + r.width, text.x + text.width);
    EXPECT_GT(r.width, 0);
  }
  EXPECT_EQ(view_.outline_content & 1, 1) << "the span's words were noted as content";
}

TEST_F(OutlinePaintTest, APictureAndAnInlineBlockOnALineJoinTheOutlineOfTheInlineTheyAreIn) {
  Paint(&document_);
  std::map<std::string, std::vector<std::string>> taken = Taken();
  const std::string link =
      layout_test::Format("outline w 4 style %d #%06x", CSS_KW_SOLID, 0xFF00FF);
  const std::string around =
      layout_test::Format("outline w 5 style %d #%06x", CSS_KW_SOLID, 0xFFFF00);
  // Both stand taller than the line: the link's outline goes round them.
  const std::vector<std::string>& of_link = taken[link];
  for (const char* id : {"pic", "ib"}) {
    SCOPED_TRACE(id);
    EXPECT_GT(boxes_.at(id).height, 20);
    EXPECT_NE(std::find(of_link.begin(), of_link.end(), Text(BoxOf(id, 0))), of_link.end())
        << ::testing::PrintToString(of_link);
    const std::vector<std::string>& of_block = taken[around];
    EXPECT_EQ(std::find(of_block.begin(), of_block.end(), Text(BoxOf(id, 0))), of_block.end());
  }
}

TEST_F(OutlinePaintTest, APaintBelowAnInlinesFirstLineEndsEveryOutlineAndRepaintsTheBlock) {
  const auto& text = boxes_.at("text");
  // From the paragraph's second line down: the span's outline never
  // begins here, and its last line must not end another.
  PaintRect(TraversalRect{0, text.y + 25, 799, 599});
  EXPECT_EQ(view_.open_outlines, 0);
  bool repainted = false;
  for (const std::string& call : view_.calls) {
    Rect r;
    if (std::sscanf(call.c_str(), "repaint %d,%d %dx%d", &r.x, &r.y, &r.width, &r.height) == 4 &&
        r.y <= text.y && r.y + r.height >= text.y + text.height) {
      repainted = true;
    }
  }
  EXPECT_TRUE(repainted) << ::testing::PrintToString(view_.calls);
}

}  // namespace
