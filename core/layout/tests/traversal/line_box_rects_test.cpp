// The rectangles walk reaches the boxes that stand in lines: an inline
// block where its line placed it, what lies inside one, and a positioned
// box laid out while a line was open. Each border box is the one the
// box's own rectangle query gives, which the geometry tests hold against
// chromium.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/tests/traversal/rects_walk_fixture.h"

namespace {

using Rect = layout_test::WalkRect;

class LineBoxRectsTest : public layout_test::RectsWalkFixture {
 protected:
  void LayOut(const std::string& page, int32_t width) {
    ASSERT_TRUE(harness_->Load(page, width)) << harness_->Error();
    ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  }


  // Every id's walked border box is its own rectangle query's.
  void ExpectWalkMatchesQueries() {
    ASSERT_FALSE(harness_->Boxes().empty());
    for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
      Rect walked{};
      ASSERT_TRUE(Walked(box.id, ELEMENT_RECT_BORDER, &walked)) << box.id;
      EXPECT_EQ(walked, (Rect{box.x, box.y, box.width, box.height})) << box.id;
    }
  }

};

std::string Page(const std::string& style, const std::string& body) {
  return "<!DOCTYPE html><html><head><style>html,body,div,p{display:block;margin:0;padding:0;"
         "border:0}body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;"
         "font-kerning:none}span{display:inline}" +
         style + "</style></head><body>" + body + "</body></html>";
}

TEST_F(LineBoxRectsTest, TheInlineBlocksPageGivesEveryBox) {
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/geometry/inline_blocks.html");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  LayOut(text.str(), 600);
  ExpectWalkMatchesQueries();
}

// Many lines of inline blocks, text between some, and a block holding
// lines of its own: each is found on its own line, the first and last of
// a line and the one past the nested lines too, however many lines come
// before it.
TEST_F(LineBoxRectsTest, EveryInlineBlockOfManyLinesIsFoundOnItsOwnLine) {
  std::string body = "<div id=w style='width:200px'>";
  for (int i = 0; i < 18; ++i) {
    body += "<span id=b" + std::to_string(i) + " class=ib></span>";
    if (i % 3 == 0) body += " word ";
    if (i == 9)
      body +=
          "<span id=n class=ib style='width:90px;height:auto'><span id=n1 class=ib></span>"
          "<span id=n2 class=ib></span></span>";
  }
  LayOut(Page(".ib{display:inline-block;width:40px;height:12px}", body + "</div>"), 600);
  ASSERT_FALSE(harness_->Boxes().empty());
  for (const geometry_testing::ElementBox& box : harness_->Boxes()) {
    // The query places a block's own lines from the block; the walk gives
    // them below.
    if (box.id == "n1" || box.id == "n2") continue;
    Rect walked{};
    ASSERT_TRUE(Walked(box.id, ELEMENT_RECT_BORDER, &walked)) << box.id;
    EXPECT_EQ(walked, (Rect{box.x, box.y, box.width, box.height})) << box.id;
  }
  // The nested two share the first line inside their block.
  Rect n{}, n1{}, n2{};
  ASSERT_TRUE(Walked("n", ELEMENT_RECT_BORDER, &n));
  ASSERT_TRUE(Walked("n1", ELEMENT_RECT_BORDER, &n1));
  ASSERT_TRUE(Walked("n2", ELEMENT_RECT_BORDER, &n2));
  EXPECT_EQ(n1.x, n.x);
  EXPECT_EQ(n2.x, n.x + 40);
  EXPECT_EQ(n1.y, n2.y);
  EXPECT_GE(n1.y, n.y);
  EXPECT_LE(n1.y + n1.height, n.y + n.height);
}

TEST_F(LineBoxRectsTest, AnInlineBlockAndWhatItHoldsStandWhereTheLinePlacedThem) {
  LayOut(Page(".ib{display:inline-block;width:60px;height:40px;border:2px solid #000;"
              "margin:0 3px;padding:1px}#in{height:10px}",
              "<div id=w style='width:300px'>ab <span id=x class=ib><div id=in></div></span>"
              " cd <span id=y class=ib>ef</span></div>"),
         600);
  ExpectWalkMatchesQueries();
  // x ends on its line's baseline after "ab " and its left margin.
  Rect x{}, in{};
  ASSERT_TRUE(Walked("x", ELEMENT_RECT_BORDER, &x));
  ASSERT_TRUE(Walked("in", ELEMENT_RECT_BORDER, &in));
  EXPECT_EQ(in, (Rect{x.x + 3, x.y + 3, 60, 10}));
  EXPECT_EQ(x.width, 66);
  EXPECT_EQ(x.height, 46);
  EXPECT_GT(x.x, 3);
  // Its content box lies inside the border and padding.
  Rect content{};
  ASSERT_TRUE(Walked("x", ELEMENT_RECT_CONTENT, &content));
  EXPECT_EQ(content, (Rect{x.x + 3, x.y + 3, 60, 40}));
}

// Absolute boxes met while a line was open: beside text, inside an inline
// element, inside an inline block, one left at its static place.
TEST_F(LineBoxRectsTest, APositionedBoxLaidOutInALineIsReached) {
  LayOut(Page("#c{position:relative;width:300px;padding:4px}"
              ".a{position:absolute;width:20px;height:10px}"
              "#a1{left:10px;top:5px}#a2{right:0;bottom:0}#a3{left:1px;top:2px}"
              ".ib{display:inline-block;position:relative;width:80px;height:30px}",
              "<div id=c>ab <div id=a1 class=a></div>cd <span id=s>ef "
              "<div id=a2 class=a></div> gh</span> <span id=ib class=ib>ij "
              "<div id=a3 class=a></div></span> kl <div id=st class=a></div>mn</div>"
              "<p id=after>after</p>"),
         600);
  ExpectWalkMatchesQueries();
  Rect c{}, a1{}, a2{}, ib{}, a3{};
  ASSERT_TRUE(Walked("c", ELEMENT_RECT_BORDER, &c));
  ASSERT_TRUE(Walked("a1", ELEMENT_RECT_BORDER, &a1));
  ASSERT_TRUE(Walked("a2", ELEMENT_RECT_BORDER, &a2));
  ASSERT_TRUE(Walked("ib", ELEMENT_RECT_BORDER, &ib));
  ASSERT_TRUE(Walked("a3", ELEMENT_RECT_BORDER, &a3));
  // From c's padding box, and from the inline block's.
  EXPECT_EQ(a1, (Rect{c.x + 10, c.y + 5, 20, 10}));
  EXPECT_EQ(a2, (Rect{c.x + c.width - 20, c.y + c.height - 10, 20, 10}));
  EXPECT_EQ(a3, (Rect{ib.x + 1, ib.y + 2, 20, 10}));
}

// A cascade that has styled none of the inline block's nodes, as a walk
// aimed at another element and with no document to style them finds them.
class UnstyledBlockCascade : public LayoutCascade {
 public:
  UnstyledBlockCascade(LayoutCascade* inner, MarkupNode* element)
      : inner_(inner), element_(element) {
    blank_.Reset(nullptr, nullptr, false);
  }
  ComputedStyle* GetStyle(CascadeNode* node) override {
    return node && node->Element() == element_ ? &blank_ : inner_->GetStyle(node);
  }
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode* node) override {
    return inner_->DependsOnMeasuringContainer(node);
  }
  ContainerContent* GetContainer(CascadeNode* node) override { return inner_->GetContainer(node); }

 private:
  LayoutCascade* inner_;
  MarkupNode* element_;
  ComputedStyle blank_;
};

TEST_F(LineBoxRectsTest, AnInlineBlockKeepsItsMarginWhenTheWalkHasNotStyledIt) {
  LayOut(Page(".ib{display:inline-block;width:60px;height:40px;margin:0 30px}",
              "<div id=w>ab <span id=x class=ib></span> cd</div>"),
         600);
  Rect styled{};
  ASSERT_TRUE(Walked("x", ELEMENT_RECT_BORDER, &styled));
  LayoutCascade* harness_cascade = LayoutCascade::Current();
  UnstyledBlockCascade unstyled(harness_cascade, harness_->ElementById("x"));
  LayoutCascade::Install(&unstyled);
  Rect walked{};
  const bool found = Walked("x", ELEMENT_RECT_BORDER, &walked);
  LayoutCascade::Install(harness_cascade);
  ASSERT_TRUE(found);
  EXPECT_EQ(walked, styled);
  EXPECT_GT(walked.x, 30);
}

}  // namespace
