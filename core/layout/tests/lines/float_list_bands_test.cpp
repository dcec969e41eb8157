// Lines and block children beside the floats of a real float list.
#include "core/layout/lines/float_list_bands.h"

#include <gtest/gtest.h>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/reflow/reflow_fixture.h"

namespace layout_test {
namespace {

class FloatListBandsTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    root_ = Make<ScrollBlockBox>(nullptr, 0, 0, 200, 1000);
    list_ = root_->GetFormattingContext()->Floats();
  }
  ScrollBlockBox* root_ = nullptr;
  FloatList* list_ = nullptr;
};

TEST_F(FloatListBandsTest, LinesNarrowBesideALeftFloatAndClearanceGoesBelowIt) {
  // A left float 60 wide and 30 high at the top.
  FloatBox* box = Float(root_->GetElement(), true, 0, 0, 60, 30);
  list_->RegisterFloat(box);
  FloatListBands bands(list_, root_, false);

  const FloatBand beside = bands.GetBand(0, 0, 200, 50, 12);
  EXPECT_EQ(beside.x, 60);
  EXPECT_EQ(beside.width, 140);
  EXPECT_EQ(beside.y, 0);
  // No float below narrows the band further.
  EXPECT_EQ(beside.height, 0x7FFF);
  // Too wide to stand beside it: the band moves below.
  const FloatBand below = bands.GetBand(0, 0, 200, 150, 12);
  EXPECT_EQ(below.y, 30);
  EXPECT_EQ(below.width, 200);
  EXPECT_EQ(bands.GetClearanceY(CSS_KW_LEFT, 5), 30);
  EXPECT_EQ(bands.GetClearanceY(CSS_KW_RIGHT, 5), 5);
  EXPECT_EQ(bands.GetClearanceY(CSS_KW_BOTH, 50), 50);

  ScriptedBoxSide side;
  side.box_width = 200;
  side.quirks = true;
  side.floats = &bands;
  Own<ContainerContent> content = MakeOwn<ContainerContent>();
  content->SetBoxSide(&side);
  side.container = content.get();
  side.script = {{Call::WORD, 100}, {Call::SPACE, 5}, {Call::FLUSH}, {Call::WORD, 100},
                 {Call::FLUSH},     {Call::WORD, 30}, {Call::FLUSH}};
  LayoutContext context(nullptr);
  ASSERT_EQ(content->LayoutChildren(nullptr, &context, nullptr, CONTENT_FROM_START), CONTENT_DONE);
  ASSERT_EQ(content->FinishLayout(&context), CONTENT_DONE);
  EXPECT_EQ(DescribeItems(content.get()),
            (std::vector<std::string>{"line 60,0 w=105/140 h=12 b=10",
                                      "line 60,12 w=130/140 h=12 b=10"}));
}

}  // namespace
}  // namespace layout_test
