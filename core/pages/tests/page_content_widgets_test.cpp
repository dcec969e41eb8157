// The widgets a page's boxes own, over the widget layer.
#include "core/pages/layout/page_content_widgets.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct BarListener final : ScrollbarListener {
  void OnScrollbarChanged(ContentScrollbar* bar, bool from_user) noexcept override {
    heard.emplace_back(bar->GetValue(), from_user);
  }
  std::vector<std::pair<int32_t, bool>> heard;
};

// The box sets the range and value: the value stays inside the range and
// every change reaches the box, as the box's own.
TEST(PageContentWidgetsTest, ScrollbarValuesStayInTheirRangeAndReachTheBox) {
  PageContentWidgets factory;
  ContentScrollbar* bar = factory.MakeScrollbar(true);
  ASSERT_NE(bar, nullptr);
  BarListener listener;
  bar->SetListener(&listener);
  EXPECT_GT(bar->GetThickness(), 0);
  EXPECT_FALSE(bar->CanScroll());
  bar->SetRange(0, 200, 100, 10, 100);
  EXPECT_TRUE(bar->CanScroll());
  struct Case {
    int32_t value;
    int32_t kept;
    bool changed;
  } cases[] = {{50, 50, true}, {50, 50, false}, {500, 200, true}, {-5, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(bar->SetValue(c.value, false), c.changed);
    EXPECT_EQ(bar->GetValue(), c.kept);
  }
  EXPECT_EQ(listener.heard,
            (std::vector<std::pair<int32_t, bool>>{{50, false}, {200, false}, {0, false}}));
  // A narrower range pulls the value in and says so.
  ASSERT_TRUE(bar->SetValue(150, false));
  bar->SetRange(0, 40, 100, 10, 100);
  EXPECT_EQ(bar->GetValue(), 40);
  EXPECT_EQ(listener.heard.back(), (std::pair<int32_t, bool>{40, false}));
  factory.Delete(bar);
}

// Outside a paint the face only keeps its state; a disabled face takes no
// pointer.
TEST(PageContentWidgetsTest, ButtonFaceKeepsItsStateOutsideAPaint) {
  PageContentWidgets factory;
  ContentButtonFace* face = factory.MakeButton();
  ASSERT_NE(face, nullptr);
  EXPECT_GT(face->GetBudgetSize(), 0u);
  EXPECT_FALSE(face->IsPressed());
  EXPECT_FALSE(face->IsDisabled());
  ButtonFaceLook look;
  look.width = 60;
  look.height = 20;
  look.enabled = false;
  face->Paint(look);
  EXPECT_TRUE(face->IsDisabled());
  EXPECT_FALSE(face->HandlePointer(WIDGET_POINTER_PRESS, 5, 5));
  factory.Delete(face);
}

}  // namespace
