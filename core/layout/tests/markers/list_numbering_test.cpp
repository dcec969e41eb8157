// List items numbered as their lists lay them out, over the real cascade,
// boxes and containers: an ol's start, an item's value, nested lists with
// counts of their own, and the marker text each numbering style gives; an
// inside marker makes room on the item's first line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/layout/boxes/box_records.h"
#include "core/layout/testing/bmp_file.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/tests/harness_fixture.h"
#include "core/style/computed/list_marker.h"

namespace {

const char kStyle[] =
    "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
    "ol,ul{display:block;margin:0;padding:0 0 0 40px}li{display:list-item}"
    "img{display:inline;border:0;margin:0}.a{list-style-type:lower-alpha}"
    ".r{list-style-type:upper-roman}.d{list-style-type:decimal}.c{list-style-type:circle}"
    ".s{list-style-type:square}.i{list-style-position:inside}";

class ListNumberingTest : public layout_test::HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    harness_->SetImages({{"p.bmp", geometry_testing::GreyBmpFile(30, 10)}});
  }

  // Each list item's marker text, in document order, by the item's id.
  std::map<std::string, std::string> MarkerTexts() {
    std::map<std::string, std::string> texts;
    for (TreeNode* at = harness_->Document()->Root(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      const uni_char* id = element->IsElement() ? element->GetIdValue() : nullptr;
      LayoutNode* box = element->GetLayoutBox();
      const ListMarker* marker = box ? box->GetListMarker() : nullptr;
      const ComputedStyle* style = harness_->StyleOf(element);
      if (!id || !marker || !style) continue;
      uni_char text[100];
      const int32_t length =
          FormatListMarker(marker->GetOrdinal(), style->listStyleType, u".", text, 100, false);
      std::string name, shown;
      for (; *id; ++id) name += static_cast<char>(*id);
      for (int32_t i = 0; i < length; ++i) shown += static_cast<char>(text[i]);
      texts[name] = shown;
    }
    return texts;
  }
};

TEST_F(ListNumberingTest, ItemsAreNumberedByTheirListsStartAndValues) {
  const std::string page =
      std::string(kStyle) +
      "</style></head><body>"
      "<ol><li id=p1>a<li id=p2>b<li id=p3>c</ol>"
      "<ol start=5><li id=s1>a<li id=s2>b</ol>"
      "<ol><li id=v1>a<li id=v2 value=10>b<li id=v3>c</ol>"
      "<ol start=-2><li id=n1>a<li id=n2>b<li id=n3>c</ol>"
      "<ol><li id=o1>a<ol><li id=i1>x<li id=i2>y</ol><li id=o2>b</ol>"
      "<ol class=a start=3><li id=a1>a<li id=a2 class=a>b</ol>"
      "<ol><li id=r1 class=r value=4>a<li id=r2 class=r>b<li id=r3 class=r value=1999>c</ol>"
      "</body></html>";
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  const std::map<std::string, std::string> expected = {
      {"p1", "1."}, {"p2", "2."},  {"p3", "3."},  {"s1", "5."},  {"s2", "6."},
      {"v1", "1."}, {"v2", "10."}, {"v3", "11."}, {"n1", "-2."}, {"n2", "-1."},
      {"n3", "0."}, {"o1", "1."},  {"i1", "1."},  {"i2", "2."},  {"o2", "2."},
      {"a1", "c."}, {"a2", "d."},  {"r1", "IV."}, {"r2", "V."},  {"r3", "MCMXCIX."},
  };
  EXPECT_EQ(MarkerTexts(), expected);
  // Another pass counts from the start again.
  ASSERT_TRUE(harness_->Relayout(500)) << harness_->Error();
  EXPECT_EQ(MarkerTexts(), expected);
}

// Bullets are 15 by 15 whatever the font; numbers are as wide as their text
// and eight more; inside markers say so by a negative width and push the
// first line's content along by it.
TEST_F(ListNumberingTest, MarkersTakeTheirSizeAndInsideOnesTheirRoom) {
  const std::string page =
      std::string(kStyle) +
      "</style></head><body><ul><li id=b class=c>a<li id=q class=s>b</ul>"
      "<ol><li id=o class=d>x<li id=in class=\"d i\"><img id=m src=p.bmp> y</ol>"
      "</body></html>";
  ASSERT_TRUE(harness_->Load(page, 600)) << harness_->Error();
  ASSERT_TRUE(harness_->LayOut()) << harness_->Error();
  std::map<std::string, const ListMarker*> markers;
  for (const char* id : {"b", "q", "o", "in"}) {
    MarkupNode* element = harness_->ElementById(id);
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    ASSERT_TRUE(box && box->GetListMarker()) << id;
    markers[id] = box->GetListMarker();
  }
  EXPECT_EQ(markers["b"]->width, 15);
  EXPECT_EQ(markers["b"]->height, 15);
  EXPECT_EQ(markers["q"]->width, 15);
  const int32_t number_width = harness_->View()->GetTextWidth(u"1.", 2, 0) + 8;
  EXPECT_EQ(markers["o"]->width, number_width);
  EXPECT_EQ(markers["in"]->width, -(harness_->View()->GetTextWidth(u"2.", 2, 0) + 8));

  std::map<std::string, geometry_testing::ElementBox> boxes;
  for (const auto& box : harness_->Boxes()) boxes[box.id] = box;
  ASSERT_TRUE(boxes.count("m") && boxes.count("in"));
  EXPECT_EQ(boxes.at("m").x, boxes.at("in").x - markers["in"]->width);
}

}  // namespace
