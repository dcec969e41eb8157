// The scroll-bar corner: its cursor, the resize drag of its grip and its
// paint through the widget painter's corner method.
#include "core/display/view/scrollbar_corner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/display/testing/memory_child_view.h"
#include "core/display/view/document_view.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/view/view_hosts.h"
#include "core/port/port_ui_defaults.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_color_rules.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/testing/recording_widget_view.h"

namespace {

// Checks a scroll-bar corner on its own, with recorders standing in for its view and window. The
// fixture gives the corner a recording view, a node that holds its offset and a window that keeps
// a list of the sizes asked of it. Tests send pointer events or call PaintContent and then read
// the logs: cursors arrive at the window side, size requests at the window, fills and clips at the
// view. The colour tests change a setting that the corner rereads in OnUpdate.
class PlainUi : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return 16; }
  int32_t GetScrollbarWidth() override { return 16; }
  uint32_t GetUiColor(int32_t) override { return 0x00C0C0C0u; }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 1; }
  int32_t ButtonsTakeFocus() override { return 1; }
};

class RecordingCornerWindow : public ViewWindow {
 public:
  void RaiseErrorStatus(Status) override {}
  int32_t GetWindowType() override { return 0; }
  void OnUpdatesResumed() override {}
  bool HasContentOfItsOwn() override { return false; }
  void RequestWindowSize(int32_t width, int32_t height) override {
    sizes.push_back({width, height});
  }
  ViewNode* GetWindowViewNode() override { return node; }
  std::vector<std::pair<int32_t, int32_t>> sizes;
  // Not owned. The fixture points it at its container node, whose paints the drag test counts.
  ViewNode* node = nullptr;
};

// Bar colours allowed for every host or for none.
class ColourSettings : public ViewSettings {
 public:
  int32_t GetUpdateDelay() override { return 0; }
  int32_t GetFirstUpdateDelay() override { return 0; }
  uint32_t GetBackgroundColor() override { return 0x00FFFFFFu; }
  bool ScrollbarColorsEnabled(const uni_char*) override { return scrollbar_colors; }
  bool scrollbar_colors = false;
};

class ScrollbarCornerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test uses a null corner.
    ASSERT_EQ(ScrollbarCorner::Create(&corner_), STATUS_OK);
    view_.window_side = &side_;
    corner_->SetDocumentView(&view_);
    corner_->SetRect(PixelRect{100, 200, 16, 16}, false);
    ASSERT_EQ(ViewNode::CreateChild(&view_node_, nullptr), STATUS_OK);
    // This offset is part of the expected window sizes, so a request that left out the node's
    // position would fail the drag test.
    view_node_->SetPosition(5, 7, false, false);
    corner_->SetViewNode(view_node_.get());
    ASSERT_EQ(ContainerViewNode::Create(&window_node_, nullptr, nullptr, nullptr), STATUS_OK);
    window_node_->SetSize(8, 8);
    window_.node = window_node_.get();
    corner_->SetWindow(&window_);
  }

  MemoryViewFactory factory_;
  RecordingWindowSide side_;
  RecordingWidgetView view_;
  // Declared after view_, so it is destroyed first and its pointer to that view holds for its
  // whole life.
  Own<ScrollbarCorner> corner_;
  Own<ViewNode> view_node_;
  Own<ContainerViewNode> window_node_;
  RecordingCornerWindow window_;
};

TEST_F(ScrollbarCornerTest, WithoutTheGripPressesAreIgnoredAndTheCursorStaysTheDefault) {
  corner_->OnPointerEnter(WidgetPoint{1, 1});
  EXPECT_EQ(side_.log.CountOf("SetCursor"), 1);
  EXPECT_EQ(side_.log.Last("SetCursor")->a, UiControl::DEFAULT_CURSOR);
  corner_->OnPointerDown(WidgetPoint{4, 4}, 0, 1);
  corner_->OnPointerMove(WidgetPoint{14, 9});
  EXPECT_FALSE(corner_->IsDragging());
  EXPECT_TRUE(window_.sizes.empty());
}

TEST_F(ScrollbarCornerTest, DraggingTheGripAsksForAWindowThatFollowsThePointer) {
  corner_->SetGrip(true);
  corner_->OnPointerEnter(WidgetPoint{1, 1});
  EXPECT_EQ(side_.log.Last("SetCursor")->a, ScrollbarCorner::GRIP_CURSOR);
  corner_->OnPointerDown(WidgetPoint{4, 4}, 0, 1);
  // A move to the pressed point itself already asks for a size: the starting one, with nothing
  // added.
  corner_->OnPointerMove(WidgetPoint{4, 4});
  // The container node was created last in SetUp, so the newest view the factory made is the
  // window's.
  MemoryChildView* window_view = factory_.made.back();
  window_view->InvalidateRect(PixelRect{0, 0, 2, 2});
  corner_->OnPointerMove(WidgetPoint{14, 9});
  ASSERT_EQ(window_.sizes.size(), 2u);
  // The corner's far edge in the window: 100 + 16 + 5 across, 200 + 16 + 7 down.
  EXPECT_EQ(window_.sizes[0], std::make_pair(121, 223));
  // Since the press at (4, 4) the pointer has gone 14 - 4 = 10 across and 9 - 4 = 5 down, which
  // gives 121 + 10 and 223 + 5.
  EXPECT_EQ(window_.sizes[1], std::make_pair(131, 228));
  EXPECT_EQ(window_view->painted.size(), 2u);  // each move paints the window at once
  corner_->OnPointerUp(WidgetPoint{14, 9}, 0, 1);
  corner_->OnPointerMove(WidgetPoint{30, 30});
  // The move after the release must add no third request.
  EXPECT_EQ(window_.sizes.size(), 2u);
}

TEST_F(ScrollbarCornerTest, ItPaintsThroughTheCornerMethodWithItsGripLines) {
  PlainUi ui;
  WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(nullptr, &ui));
  for (bool grip : {false, true}) {
    corner_->SetGrip(grip);
    view_.log.Clear();
    // Tells the painter set which view and widget the following paint is for, so it comes before
    // PaintContent in each pass.
    painters.BeginPaint(&view_, corner_.get());
    corner_->PaintContent(&painters, PixelRect{0, 0, 16, 16});
    const ViewCall* fill = view_.log.Last("FillRect");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->c, 16);
    EXPECT_EQ(fill->d, 16);
    // The grip lines are drawn inside a clip and the plain corner needs none, so the number of
    // clips shows whether the grip was painted.
    EXPECT_EQ(view_.log.CountOf("BeginClipping"), grip ? 1 : 0);
  }
}

// The corner is filled with the page's bar colours only while the colour
// preference allows them, as the bars are.
TEST_F(ScrollbarCornerTest, ItIsFilledInTheBarColoursWhileThePreferenceAllowsThem) {
  PlainUi ui;
  WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(nullptr, &ui));
  ColourSettings settings;
  DocumentView owner;
  owner.SetSettings(&settings);
  corner_->SetOwnerView(&owner);
  WidgetColors colors;
  colors.colors[WIDGET_COLOR_FACE] = 0x00112233;
  colors.any_set = true;
  struct Case {
    bool allowed;
    bool update_first;  // the preference read before or after the colours came
    int32_t fill;
  } cases[] = {
      {true, true, 0x00112233},
      {true, false, 0x00112233},
      {false, true, 0x00C0C0C0},
      {false, false, 0x00C0C0C0},
  };
  // All cases share one corner, so each sets the preference, the colours and the update again. The
  // refused cases run last, when the corner already holds the page's colour, and must still fall
  // back to the grey that PlainUi answers.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.allowed << c.update_first);
    settings.scrollbar_colors = c.allowed;
    if (c.update_first) corner_->OnUpdate(0, 0);
    corner_->SetColors(colors);
    if (!c.update_first) corner_->OnUpdate(0, 0);
    view_.log.Clear();
    painters.BeginPaint(&view_, corner_.get());
    corner_->PaintContent(&painters, PixelRect{0, 0, 16, 16});
    const ViewCall* color = view_.log.Last("SetColor");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->a, c.fill);
  }
  // The owner view is a local of this test while the corner lives on in the fixture, so the
  // pointer is taken back first.
  corner_->SetOwnerView(nullptr);
}

// No owner view is set here, so the update has no settings to read and the preference stays as it
// was.
TEST_F(ScrollbarCornerTest, TheColourPreferenceIsReadForTheDocumentsHost) {
  corner_->OnUpdate(0, 0);
  EXPECT_EQ(corner_->GetColorPreference(), 0);  // its default
}

}  // namespace
