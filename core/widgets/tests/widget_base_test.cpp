// The widget base: geometry, invalidation up to the view, enabling,
// pointer dispatch with capture and hover, painting order, deferred
// deletion, the timer and colours.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/fields/spinner_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/skin_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/skin/skin_element_type.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

class WidgetBaseTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    ASSERT_EQ(CreateWidget(&root_), STATUS_OK);
    root_->SetDocumentView(&view_);
    root_->SetRect(PixelRect{0, 0, 200, 100}, false);
    root_->SetDocumentPosition(30, 40);
    RunDue();
  }
  void TearDown() override {
    root_.reset();
    WidgetFixture::TearDown();
  }
  Own<ProbeWidget> root_;
};

TEST_F(WidgetBaseTest, ANewWidgetIsUnplacedAndPaintsNothing) {
  Own<ProbeWidget> widget;
  ASSERT_EQ(CreateWidget(&widget), STATUS_OK);
  PixelRect rect;
  widget->GetRect(&rect);
  EXPECT_EQ(rect.x, -10000);
  EXPECT_EQ(rect.y, -10000);
  EXPECT_EQ(rect.width, 0);
  widget->GetBounds(&rect);
  EXPECT_TRUE(rect.IsEmpty());
  EXPECT_EQ(rect.x, 0);
  EXPECT_TRUE(widget->IsEnabled());
  EXPECT_TRUE(widget->IsVisible());
  EXPECT_FALSE(widget->IsAttached());
  widget->SetDocumentView(&view_);
  widget->GetBounds(&rect);
  widget->Paint(rect, 0);
  EXPECT_EQ(view_.log.Count(), 0);
}

TEST_F(WidgetBaseTest, SetRectCallsHooksOnlyForWhatChanged) {
  struct Case {
    PixelRect rect;
    int resized, moved, invalidations;
  } cases[] = {
      {{10, 10, 50, 20}, 0, 0, 0},  // the same rectangle
      {{12, 10, 50, 20}, 0, 1, 2},  // a move: old and new area
      {{10, 10, 60, 20}, 1, 0, 2},  // a resize
      {{0, 0, 1, 1}, 1, 1, 2},
  };
  for (const Case& c : cases) {
    ProbeWidget* child = MakeChild(root_.get(), PixelRect{10, 10, 50, 20});
    child->SetTracksDocumentPosition(true);
    child->resized = child->position_changed = 0;
    view_.log.Clear();
    child->SetRect(c.rect, true);
    EXPECT_EQ(child->resized, c.resized);
    EXPECT_EQ(child->position_changed, c.moved);
    EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), c.invalidations);
    child->RemoveFromParent();
    delete child;
  }
}

TEST_F(WidgetBaseTest, InvalidationTravelsUpToTheRootsDocumentPosition) {
  ProbeWidget* parent = MakeChild(root_.get(), PixelRect{10, 20, 100, 50});
  ProbeWidget* child = MakeChild(parent, PixelRect{5, 5, 30, 10});
  view_.log.Clear();
  child->Invalidate(PixelRect{1, 2, 3, 4});
  const ViewCall* call = view_.log.Last("InvalidateDocRect");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->a, 30 + 10 + 5 + 1);
  EXPECT_EQ(call->b, 40 + 20 + 5 + 2);
  EXPECT_EQ(call->c, 3);
  EXPECT_EQ(call->d, 4);

  // Past the root's edge the rectangle is clipped to it.
  view_.log.Clear();
  child->Invalidate(PixelRect{180, 0, 50, 10});
  call = view_.log.Last("InvalidateDocRect");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->a + call->c, 30 + 200);

  // A hidden parent stops it, even when the child forces.
  parent->SetVisible(false);
  view_.log.Clear();
  child->Invalidate(PixelRect{0, 0, 5, 5}, false, true);
  EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), 0);
}

TEST_F(WidgetBaseTest, DisablingADisabledWidgetStillDisablesItsChildren) {
  ListenerLog listener;
  root_->SetListener(&listener, true);
  ProbeWidget* child = MakeChild(root_.get(), PixelRect{0, 0, 10, 10});
  EXPECT_TRUE(root_->SetEnabled(false));
  child->SetFlag(UiControl::FLAG_ENABLED, true);
  listener.log.Clear();
  EXPECT_FALSE(root_->SetEnabled(false));
  EXPECT_FALSE(child->IsEnabled());
  // Only the child changed, and it shares the root's listener.
  EXPECT_EQ(listener.log.CountOf("OnEnabledChanged"), 1);
}

TEST_F(WidgetBaseTest, APressOnADisabledWidgetCapturesAndTellsTheListener) {
  ListenerLog listener;
  ProbeWidget* child = MakeChild(root_.get(), PixelRect{10, 10, 50, 20});
  child->SetListener(&listener, true);
  child->SetEnabled(false);
  root_->DispatchPointerDown(WidgetPoint{15, 12}, 0, 1);
  EXPECT_EQ(*GetPointerCaptureSlot(), child);
  const ViewCall* press = listener.log.Last("OnMouse");
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->a, -1);
  EXPECT_EQ(press->b, 5 * 1000 + 2);
  EXPECT_EQ(press->d, 1);
  EXPECT_EQ(child->downs, 0);

  root_->DispatchPointerUp(WidgetPoint{15, 12}, 0, 1);
  EXPECT_EQ(listener.log.Last("OnMouse")->d, 0);
  EXPECT_EQ(*GetPointerCaptureSlot(), nullptr);
}

TEST_F(WidgetBaseTest, CaptureLastsUntilTheLastButtonGoesUpAndButtonOneAsksForAMenu) {
  ListenerLog listener;
  ProbeWidget* child = MakeChild(root_.get(), PixelRect{10, 10, 50, 20});
  child->SetListener(&listener, true);
  root_->DispatchPointerDown(WidgetPoint{20, 20}, 0, 1);
  root_->DispatchPointerDown(WidgetPoint{20, 20}, 1, 1);
  EXPECT_EQ(child->GetPressedButtons(), 3);
  EXPECT_EQ(root_->DispatchPointerUp(WidgetPoint{20, 20}, 0, 1), 0);
  EXPECT_EQ(*GetPointerCaptureSlot(), child);
  EXPECT_EQ(listener.log.CountOf("OnContextMenu"), 0);
  // Moves go to the capture widget in its own coordinates.
  root_->DispatchPointerMove(WidgetPoint{100, 90});
  EXPECT_EQ(root_->DispatchPointerUp(WidgetPoint{25, 22}, 1, 1), 1);
  EXPECT_EQ(*GetPointerCaptureSlot(), nullptr);
  const ViewCall* menu = listener.log.Last("OnContextMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->b, 15);
  EXPECT_EQ(menu->c, 12);
}

TEST_F(WidgetBaseTest, TheFirstChildTakesThePressAndIsPaintedLast) {
  ProbeWidget* first = MakeChild(root_.get(), PixelRect{0, 0, 50, 50});
  ProbeWidget* second = MakeChild(root_.get(), PixelRect{20, 20, 50, 50});
  first->paint_id = 1;
  second->paint_id = 2;
  root_->paint_id = 9;
  root_->DispatchPointerDown(WidgetPoint{30, 30}, 0, 1);
  EXPECT_EQ(first->downs, 1);
  EXPECT_EQ(second->downs, 0);
  root_->DispatchPointerUp(WidgetPoint{30, 30}, 0, 1);

  view_.log.Clear();
  root_->Paint(PixelRect{0, 0, 200, 100}, 0);
  int32_t order[3] = {};
  int n = 0;
  for (int i = 0; i < view_.log.Count() && n < 3; ++i) {
    if (view_.log.At(i).Is("SetColor")) order[n++] = view_.log.At(i).a;
  }
  EXPECT_EQ(order[0], 9);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 1);
  // Each child clips to itself at its place; the translation is undone.
  EXPECT_EQ(view_.log.CountOf("BeginClipping"), 3);
  EXPECT_EQ(view_.log.CountOf("EndClipping"), 3);
  EXPECT_EQ(view_.translation_x, 0);
  EXPECT_EQ(view_.translation_y, 0);
}

TEST_F(WidgetBaseTest, WidgetAtSkipsInternalPartsUnlessAsked) {
  ProbeWidget* part = MakeChild(root_.get(), PixelRect{150, 0, 50, 100});
  part->SetFlag(UiControl::FLAG_INTERNAL_PART, true);
  ProbeWidget* inner = MakeChild(part, PixelRect{0, 0, 50, 50});
  EXPECT_EQ(root_->WidgetAt(160, 10, false), root_.get());
  EXPECT_EQ(root_->WidgetAt(160, 10, true), inner);
  EXPECT_EQ(root_->WidgetAt(160, 60, true), part);
  EXPECT_EQ(part->WidgetAt(10, 60, false), nullptr);
  EXPECT_EQ(root_->WidgetAt(200, 0, true), nullptr);  // right edge excluded
}

TEST_F(WidgetBaseTest, StyledTextColourReachesDescendantsButBackgroundStays) {
  ProbeWidget* child = MakeChild(root_.get(), PixelRect{0, 0, 10, 10});
  ProbeWidget* grandchild = MakeChild(child, PixelRect{0, 0, 5, 5});
  root_->SetTextColour(0x112233);
  EXPECT_TRUE(root_->SetBackgroundColour(0x445566));
  EXPECT_EQ(grandchild->GetTextColour(7, 0), 0x112233u);
  EXPECT_EQ(grandchild->GetBackgroundColour(8), 8u);
  EXPECT_EQ(root_->GetBackgroundColour(8), 0x445566u);
  root_->ResetTextColour();
  EXPECT_EQ(grandchild->GetTextColour(7, 0), 7u);
}

TEST_F(WidgetBaseTest, HoverMovesBetweenWidgetsAndLeavesWhenHidden) {
  ProbeWidget* a = MakeChild(root_.get(), PixelRect{0, 0, 50, 50});
  ProbeWidget* b = MakeChild(root_.get(), PixelRect{100, 0, 50, 50});
  root_->DispatchPointerMove(WidgetPoint{10, 10});
  EXPECT_EQ(*GetHoverSlot(), a);
  EXPECT_EQ(a->enters, 1);
  EXPECT_EQ(window_side_.log.Last("SetCursor")->a, 2);
  root_->DispatchPointerMove(WidgetPoint{110, 10});
  EXPECT_EQ(*GetHoverSlot(), b);
  EXPECT_EQ(a->leaves, 1);
  b->SetVisible(false);
  EXPECT_EQ(*GetHoverSlot(), nullptr);
  EXPECT_EQ(b->leaves, 1);
}

TEST_F(WidgetBaseTest, TheRoutersResetReleasesCaptureAndHover) {
  ProbeWidget* a = MakeChild(root_.get(), PixelRect{0, 0, 50, 50});
  root_->DispatchPointerMove(WidgetPoint{10, 10});
  root_->DispatchPointerDown(WidgetPoint{10, 10}, 2, 1);
  router_.Reset();
  EXPECT_EQ(*GetPointerCaptureSlot(), nullptr);
  EXPECT_EQ(*GetHoverSlot(), nullptr);
  EXPECT_EQ(a->ups, 1);
  EXPECT_EQ(a->last_button, 2);
  EXPECT_EQ(a->GetPressedButtons(), 0);
  EXPECT_EQ(a->leaves, 1);
}

TEST_F(WidgetBaseTest, WidgetsDeletedInOneRunShareOneMessage) {
  int deleted = 0;
  auto* a = new ProbeWidget(&deleted);
  auto* b = new ProbeWidget(&deleted);
  root_->AddChild(a);
  root_->AddChild(b);
  a->Delete();
  b->Delete();
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(root_->FirstChild(), nullptr);
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(deleted, 2);
  // The next deletion posts its own message.
  auto* c = new ProbeWidget(&deleted);
  c->Delete();
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(deleted, 3);
}

TEST_F(WidgetBaseTest, ADeletedWidgetIsInertAtOnce) {
  int deleted = 0;
  auto* child = new ProbeWidget(&deleted);
  root_->AddChild(child);
  ASSERT_EQ(child->StartTimer(100), STATUS_OK);
  ListenerLog listener;
  child->SetListener(&listener, true);
  root_->DispatchPointerMove(WidgetPoint{0, 0});
  child->SetRect(PixelRect{0, 0, 10, 10}, false);
  root_->DispatchPointerMove(WidgetPoint{1, 1});
  ASSERT_EQ(*GetHoverSlot(), child);
  child->Delete();
  EXPECT_EQ(child->GetTimerPeriod(), 0);
  EXPECT_EQ(child->GetListener(), nullptr);
  EXPECT_EQ(child->GetView(), nullptr);
  EXPECT_EQ(*GetHoverSlot(), nullptr);
  clock_.Advance(1000);
  RunDue();
  EXPECT_EQ(deleted, 1);
}

TEST_F(WidgetBaseTest, TheTimerRepeatsUntilStopped) {
  ASSERT_EQ(root_->StartTimer(500), STATUS_OK);
  EXPECT_EQ(root_->GetTimerPeriod(), 500);
  clock_.Advance(499);
  RunDue();
  EXPECT_EQ(root_->timer_ticks, 0);
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(i == 0 ? 1 : 500);
    RunDue();
  }
  EXPECT_EQ(root_->timer_ticks, 3);
  root_->StopTimer();
  EXPECT_EQ(root_->GetTimerPeriod(), 0);
  clock_.Advance(2000);
  RunDue();
  EXPECT_EQ(root_->timer_ticks, 3);
}

TEST_F(WidgetBaseTest, ATimerThatCannotBeMadeIsReportedAndDoesNotRun) {
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<ProbeWidget> widget = MakeOwn<ProbeWidget>();
    if (widget == nullptr) return;
    widget->SetDocumentView(&view_);
    window_side_.log.Clear();
    const Status status = widget->StartTimer(100);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(widget->GetTimerPeriod(), 0);
      EXPECT_EQ(window_side_.log.CountOf("RaiseErrorStatus"), 1);
    } else {
      EXPECT_EQ(widget->GetTimerPeriod(), 100);
    }
  });
  EXPECT_GT(failures, 0u);
}

TEST_F(WidgetBaseTest, ReadOnlyComesFromTheWidgetOrAnAncestor) {
  ProbeWidget* child = MakeChild(root_.get(), PixelRect{0, 0, 10, 10});
  EXPECT_FALSE(child->IsReadOnly());
  root_->SetReadOnly(true);
  EXPECT_TRUE(child->IsReadOnly());
}

TEST_F(WidgetBaseTest, ThePagesTextStyleGivesTransformIndentAndInsets) {
  ComputedStyle style;
  style.textTransform = 2;
  style.textIndent = 12;
  style.paddingLeft = 3;
  style.paddingTop = 4;
  style.paddingRight = 5;
  style.paddingBottom = 6;
  view_.log.Clear();
  root_->ApplyTextStyle(style);
  EXPECT_EQ(root_->GetTextTransform(), 2);
  EXPECT_EQ(root_->GetTextIndent(), 12);
  PixelRect rect{0, 0, 100, 50};
  root_->ShrinkByInsets(&rect);
  EXPECT_EQ(rect.x, 3);
  EXPECT_EQ(rect.y, 4);
  EXPECT_EQ(rect.width, 92);
  EXPECT_EQ(rect.height, 40);
  EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), 1);
  // The same indent again repaints nothing.
  view_.log.Clear();
  root_->ApplyTextStyle(style);
  EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), 0);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

class WidgetTreeTest : public WidgetBaseTest {};

TEST_F(WidgetTreeTest, FocusableLeavesAreFoundInTreeOrderBothWays) {
  root_->SetFlag(UiControl::FLAG_FOCUSABLE, false);
  ProbeWidget* group = MakeChild(root_.get(), PixelRect{0, 0, 50, 50});
  ProbeWidget* a = MakeChild(group, PixelRect{0, 0, 10, 10});
  ProbeWidget* b = MakeChild(group, PixelRect{0, 20, 10, 10});
  ProbeWidget* c = MakeChild(root_.get(), PixelRect{60, 0, 10, 10});
  b->SetEnabled(false);
  EXPECT_EQ(root_->FindFirstFocusable(true), a);
  EXPECT_EQ(root_->FindFirstFocusable(false), c);
  EXPECT_EQ(root_->FindNextFocusable(true), a);  // nothing focused: from the start
  a->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  ASSERT_EQ(UiControl::GetFocusedWidget(), a);
  EXPECT_EQ(root_->FindNextFocusable(true), c);  // the disabled one is passed
  c->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  EXPECT_TRUE(root_->IsLastFocusable(true));
  EXPECT_EQ(root_->FindNextFocusable(false), a);
}

TEST_F(WidgetTreeTest, TheScrollbarSideFollowsTheLeftHandedAndRightToLeftPreferences) {
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  struct Case {
    int32_t left_handed, rtl_flips;
    bool rtl, on_left;
  } cases[] = {{0, 1, false, false}, {1, 1, false, true}, {0, 1, true, true},
               {1, 1, true, false},  {0, 0, true, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(display->WriteInt(DISPLAY_PREF_LEFT_HANDED_UI, c.left_handed), STATUS_OK);
    ASSERT_EQ(display->WriteInt(DISPLAY_PREF_RTL_FLIPS_UI, c.rtl_flips), STATUS_OK);
    root_->SetRightToLeft(c.rtl);
    EXPECT_EQ(root_->ScrollbarOnLeft(), c.on_left) << c.left_handed << c.rtl_flips << c.rtl;
  }
}

// A skin of plain colours: each element and state fills with its own, so
// the view's log shows which was painted where.
const skin_test::SkinFiles& ColourSkin() {
  static const skin_test::SkinFiles files{
      {"skin.ini",
       "[Back]\nColor = #000001\nBorder = 1\nBorder Color = #000002\nText Color = #0000b1\n"
       "[Face]\nColor = #000003\nText Color = #0000f1\n"
       "[Face.focused]\nColor = #000004\n"
       "[Face.disabled]\nColor = #000005\nText Color = #0000f2\n"
       "[Plain]\nColor = #000006\n"}};
  return files;
}
// "#0000NN" as the widgets hold colours: red in the low byte.
constexpr int32_t Blue(int32_t value) { return value << 16; }

class WidgetImagesTest : public WidgetBaseTest {
 protected:
  void SetUp() override {
    WidgetBaseTest::SetUp();
    MemoryBitmap::Install();
    ASSERT_TRUE(
        registry_.Load(SkinPreferences(), skin_test::PlainStorage(ColourSkin()), nullptr).IsOk());
    set_ = MakeOwn<WidgetPainterSet>(MakeOwn<ClassicWidgetPainter>(nullptr, &ui_));
    ASSERT_NE(set_, nullptr);
    widgets_.SetPainterSet(set_.get());
    // Made after the set, so the widgets hold it.
    root_.reset();
    ASSERT_EQ(CreateWidget(&root_), STATUS_OK);
    root_->SetDocumentView(&view_);
    root_->SetRect(PixelRect{0, 0, 200, 100}, false);
    root_->SetDocumentPosition(30, 40);
    // The child shares the root's lower right corner, so the root's border
    // shows inside it exactly where the root's own edges are.
    child_ = MakeChild(root_.get(), PixelRect{150, 70, 50, 30});
    child_->paint_id = 0x77;
    root_->paint_id = 9;
    root_->SetSkinRegistry(&registry_);
  }
  void TearDown() override {
    root_.reset();
    widgets_.SetPainterSet(nullptr);
    set_.reset();
    PortBitmap::SetMaker(nullptr);
    WidgetBaseTest::TearDown();
  }
  // The fills and colours painted, in order, as "colour@x,y,w,h" and "id".
  std::vector<std::string> Painted() {
    std::vector<std::string> out;
    int32_t colour = -1;
    for (int i = 0; i < view_.log.Count(); ++i) {
      const ViewCall& call = view_.log.At(i);
      if (call.Is("SetColor")) colour = call.a;
      if (call.Is("SetColor") && (call.a == 9 || call.a == 0x77))
        out.push_back("id " + std::to_string(call.a));
      if (call.Is("FillRect")) {
        out.push_back(std::to_string(colour >> 16) + "@" + std::to_string(call.a) + "," +
                      std::to_string(call.b) + "," + std::to_string(call.c) + "," +
                      std::to_string(call.d));
      }
    }
    return out;
  }

  skin_test::FixedUiDefaults ui_;
  TestPixelRoutines routines_;
  PngSkinImageDecoder decoder_;
  SkinRegistry registry_{&decoder_, &ui_};
  Own<WidgetPainterSet> set_;
  ProbeWidget* child_ = nullptr;
};

// The widget's background comes from the nearest ancestor that has one, at
// that ancestor's place and size and within the paint rectangle; the skin
// image goes over it, then the content; the foreground image is the
// painters' and the root without the image flag paints no images itself.
TEST_F(WidgetImagesTest, BackgroundThenSkinThenContentInTheirPlaces) {
  ASSERT_TRUE(root_->GetBackgroundImage()->SetSkin("Back", 0, 0, nullptr).IsOk());
  ASSERT_TRUE(child_->GetSkinImage()->SetSkin("Face", 0, 0, nullptr).IsOk());
  ASSERT_TRUE(child_->GetForegroundImage()->SetSkin("Plain", 0, 0, nullptr).IsOk());
  child_->SetImageFlag(true);
  view_.log.Clear();
  root_->Paint(PixelRect{0, 0, 200, 100}, 0);
  const std::vector<std::string> expected{"id 9",          "1@150,70,50,30", "2@150,99,50,1",
                                          "2@199,70,1,30", "3@150,70,50,30", "id 119"};
  EXPECT_EQ(Painted(), expected);
  WidgetSharedState* shared = GetWidgetSharedState();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->paintingWidget, nullptr);

  // A part of the widget paints the background only there.
  view_.log.Clear();
  view_.SetTranslation(0, 0);
  child_->Paint(PixelRect{0, 0, 10, 10}, 0);
  EXPECT_EQ(Painted()[0], "1@150,70,10,10");
}

// An ancestor that paints its own skin keeps its background to itself,
// unless the paint asks for backgrounds through it; inside a host the walk
// does not pass it either. A widget's own background always paints.
TEST_F(WidgetImagesTest, AnAncestorWithTheImageFlagStopsTheBackgroundWalk) {
  ControlHost host;
  ProbeWidget* inner = MakeChild(child_, PixelRect{0, 0, 20, 10});
  inner->SetSkinRegistry(&registry_);
  inner->SetImageFlag(true);
  ASSERT_TRUE(root_->GetBackgroundImage()->SetSkin("Back", 0, 0, nullptr).IsOk());
  struct Case {
    bool hosted, child_flag, child_background, inner_background;
    int32_t extra;
    int32_t painted;  // the background's colour, 0 for none
  } cases[] = {
      {false, false, false, false, 0, 1}, {false, true, false, false, 0, 1},
      {true, false, false, false, 0, 1},  {true, true, false, false, 0, 0},
      {true, true, false, false, 1, 1},   {false, true, true, false, 0, 0},
      {false, true, true, false, 1, 6},   {true, true, true, true, 0, 6},
  };
  for (const Case& c : cases) {
    root_->SetHost(c.hosted ? &host : nullptr);
    child_->SetImageFlag(c.child_flag);
    ASSERT_TRUE(child_->GetBackgroundImage()
                    ->SetSkin(c.child_background ? "Plain" : nullptr, 0, 0, nullptr)
                    .IsOk());
    ASSERT_TRUE(inner->GetBackgroundImage()
                    ->SetSkin(c.inner_background ? "Plain" : nullptr, 0, 0, nullptr)
                    .IsOk());
    view_.log.Clear();
    view_.SetTranslation(150, 70);
    inner->Paint(PixelRect{0, 0, 20, 10}, c.extra);
    view_.SetTranslation(0, 0);
    const std::vector<std::string> painted = Painted();
    const std::string first = painted.empty() ? "" : painted[0];
    EXPECT_EQ(first, c.painted == 0 ? "" : std::to_string(c.painted) + "@150,70,20,10")
        << c.hosted << c.child_flag << c.child_background << c.inner_background << c.extra;
  }
  root_->SetHost(nullptr);
}

// A host root's background reaches out under the frame of its platform
// window, by the frame's insets: the background's own edges (here its
// border lines) then lie beyond the root and are cut off.
TEST_F(WidgetImagesTest, AHostRootsBackgroundReachesUnderTheWindowsFrame) {
  class FramedWindow : public PortWindow {
   public:
    void GetFrameInsets(int32_t* l, int32_t* t, int32_t* r, int32_t* b) override {
      *l = left;
      *t = top;
      *r = right;
      *b = bottom;
    }
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Case {
    int32_t left, top, right, bottom;
    std::vector<std::string> painted;
  } cases[] = {
      {0, 0, 0, 0, {"1@0,0,200,100", "2@0,0,200,1", "2@0,99,200,1", "2@0,0,1,100", "2@199,0,1,100"}},
      {1, 2, 3, 4, {"1@0,0,200,100"}},
      // Only the right and bottom edges are under the frame.
      {0, 0, 3, 4, {"1@0,0,200,100", "2@0,0,200,1", "2@0,0,1,100"}},
      {0, 0, 0, 1, {"1@0,0,200,100", "2@0,0,200,1", "2@0,0,1,100", "2@199,0,1,100"}},
  };
  for (const Case& c : cases) {
    FramedWindow window;
    window.left = c.left;
    window.top = c.top;
    window.right = c.right;
    window.bottom = c.bottom;
    ControlHost host;
    ASSERT_EQ(host.Init(PixelRect{0, 0, 200, 100}, &window, nullptr), STATUS_OK);
    UiControl* root = host.GetRoot();
    root->SetDocumentView(&view_);
    root->SetSkinRegistry(&registry_);
    ASSERT_TRUE(root->GetBackgroundImage()->SetSkin("Back", 0, 0, nullptr).IsOk());
    ProbeWidget* face = MakeChild(root, PixelRect{0, 0, 200, 100});
    face->SetSkinRegistry(&registry_);
    face->SetImageFlag(true);
    view_.log.Clear();
    view_.SetTranslation(0, 0);
    face->Paint(PixelRect{0, 0, 200, 100}, 0);
    std::vector<std::string> painted = Painted();
    // The probe's own content after the images.
    painted.erase(std::remove_if(painted.begin(), painted.end(),
                                 [](const std::string& p) { return p.rfind("id ", 0) == 0; }),
                  painted.end());
    EXPECT_EQ(painted, c.painted) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  }
}

// Keyboard focus picks the focused variant for this paint only; disabling
// marks the background and skin images but not the foreground one, and
// enabling again clears the mark; mini marks the skin and foreground.
TEST_F(WidgetImagesTest, FocusAndDisabledStatesChooseTheVariants) {
  ASSERT_TRUE(child_->GetSkinImage()->SetSkin("Face", 0, 0, nullptr).IsOk());
  ASSERT_TRUE(child_->GetBackgroundImage()->SetSkin("Plain", 0, 0, nullptr).IsOk());
  ASSERT_TRUE(child_->GetForegroundImage()->SetSkin("Plain", 0, 0, nullptr).IsOk());
  child_->SetImageFlag(true);
  child_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_EQ(UiControl::GetFocusedWidget(), child_);
  view_.log.Clear();
  root_->Paint(PixelRect{0, 0, 200, 100}, 0);
  const std::vector<std::string> focused{"id 9", "6@150,70,50,30", "4@150,70,50,30", "id 119"};
  EXPECT_EQ(Painted(), focused);
  EXPECT_EQ(child_->GetSkinImage()->GetState(), 0u);

  view_.log.Clear();
  EXPECT_TRUE(child_->SetEnabled(false));
  EXPECT_EQ(child_->GetSkinImage()->GetState(), SKIN_STATE_DISABLED);
  EXPECT_EQ(child_->GetBackgroundImage()->GetState(), SKIN_STATE_DISABLED);
  EXPECT_EQ(child_->GetForegroundImage()->GetState(), 0u);
  EXPECT_GT(view_.log.CountOf("InvalidateDocRect"), 0);
  view_.log.Clear();
  root_->Paint(PixelRect{0, 0, 200, 100}, 0);
  // The disabled skin, over the disabled background that has no variant.
  const std::vector<std::string> disabled{"id 9", "6@150,70,50,30", "5@150,70,50,30", "id 119"};
  EXPECT_EQ(Painted(), disabled);

  // Mini marks the skin and foreground images only.
  child_->SetMini(true);
  EXPECT_EQ(child_->GetSkinImage()->GetState(), SKIN_STATE_DISABLED | SKIN_STATE_MINI);
  EXPECT_EQ(child_->GetForegroundImage()->GetState(), SKIN_STATE_MINI);
  EXPECT_EQ(child_->GetBackgroundImage()->GetState(), SKIN_STATE_DISABLED);
  child_->SetMini(false);
  EXPECT_EQ(child_->GetForegroundImage()->GetState(), 0u);

  // An image without content takes no state.
  ASSERT_TRUE(root_->GetSkinImage()->SetSkin("No Such Skin", 0, 0, nullptr).IsOk());
  EXPECT_TRUE(root_->SetEnabled(false));
  EXPECT_EQ(root_->GetSkinImage()->GetState(), 0u);
  EXPECT_TRUE(root_->SetEnabled(true));
  EXPECT_EQ(child_->GetSkinImage()->GetState(), 0u);
  EXPECT_EQ(child_->GetBackgroundImage()->GetState(), 0u);
}

// The text colour: the widget's own, else its skin element's for the state,
// else its background element's, else the same from its parent, else the
// caller's default.
TEST_F(WidgetImagesTest, TextColourComesFromStyleThenSkinThenBackgroundThenParent) {
  struct Case {
    const char* child_skin;
    const char* child_background;
    const char* root_skin;
    int32_t state;
    int32_t expected;  // 0x5e: the default
  } cases[] = {
      {"Face", "Back", nullptr, 0, Blue(0xf1)},
      {"Face", nullptr, nullptr, SKIN_STATE_DISABLED, Blue(0xf2)},
      // A state the element lacks falls back to the element's base.
      {"Face", nullptr, nullptr, SKIN_STATE_PRESSED, Blue(0xf1)},
      {"Plain", "Back", nullptr, 0, Blue(0xb1)},
      {"Plain", nullptr, "Face", 0, Blue(0xf1)},
      {nullptr, nullptr, "Plain", 0, 0x5e},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(child_->GetSkinImage()->SetSkin(c.child_skin, 0, 0, nullptr).IsOk());
    ASSERT_TRUE(child_->GetBackgroundImage()->SetSkin(c.child_background, 0, 0, nullptr).IsOk());
    ASSERT_TRUE(root_->GetSkinImage()->SetSkin(c.root_skin, 0, 0, nullptr).IsOk());
    EXPECT_EQ(child_->GetTextColour(0x5e, c.state), static_cast<uint32_t>(c.expected))
        << (c.child_skin ? c.child_skin : "-") << " " << c.state;
  }
  // A colour from the page's style wins over every skin.
  root_->SetTextColour(0x123456);
  EXPECT_EQ(child_->GetTextColour(0x5e, 0), 0x123456u);
}

// Naming an image's element without memory leaves the widget as it was:
// the old element, no repaint; with memory the new element is asked for a
// repaint once.
TEST_F(WidgetImagesTest, AnImageThatCannotTakeItsNameLeavesTheWidgetAsItWas) {
  ASSERT_TRUE(child_->GetSkinImage()->SetSkin("Face", 0, 0, nullptr).IsOk());
  // The registry reads the element once; the sweep is of the image's part.
  ASSERT_NE(registry_.FindElement("Plain"), nullptr);
  const uint64_t failures = SweepAllocationFailures([&] {
    ASSERT_TRUE(child_->GetSkinImage()->SetSkin("Face", 0, 0, nullptr).IsOk());
    view_.log.Clear();
    const Status status = child_->GetSkinImage()->SetSkin("Plain", 0, 0, "Back");
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_STREQ(child_->GetSkinImage()->GetName(), "Face");
      EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), 0);
    } else {
      EXPECT_STREQ(child_->GetSkinImage()->GetName(), "Plain");
      EXPECT_EQ(view_.log.CountOf("InvalidateDocRect"), 1);
    }
  });
  EXPECT_GT(failures, 0u);
}

// The widgets that draw their own skin name their element when they are
// made, and are made whole or not at all; the skin painter then leaves an
// edit's frame to that element, and a label has none.
TEST_F(WidgetImagesTest, FieldsAndScrollbarsPaintTheirOwnSkinElement) {
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<EditWidget> edit;
    Own<ScrollbarWidget> bar;
    const Status status = EditWidget::Create(&edit);
    const Status bar_status = ScrollbarWidget::Create(&bar, true);
    EXPECT_EQ(status.IsOk(), edit != nullptr);
    EXPECT_EQ(bar_status.IsOk(), bar != nullptr);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
    if (bar_status.IsError()) {
      EXPECT_EQ(bar_status, STATUS_NO_MEMORY);
    }
  });
  EXPECT_GT(failures, 0u);

  ASSERT_TRUE(registry_
                  .SetSkin(skin_test::PlainStorage(
                      {{"skin.ini",
                        "[Edit Skin]\nColor = #000007\n[Scrollbar Vertical Skin]\nColor = #000008\n"
                        "[Scrollbar Horizontal Skin]\nColor = #000009\n"}}))
                  .IsOk());
  Own<ScrollbarWidget> vertical, horizontal;
  ASSERT_EQ(ScrollbarWidget::Create(&vertical, false), STATUS_OK);
  ASSERT_EQ(ScrollbarWidget::Create(&horizontal, true), STATUS_OK);
  for (ScrollbarWidget* bar : {vertical.get(), horizontal.get()}) {
    bar->SetSkinRegistry(&registry_);
    EXPECT_TRUE(bar->HasImageFlag());
  }
  EXPECT_STREQ(vertical->GetSkinImage()->GetName(), "Scrollbar Vertical Skin");
  EXPECT_STREQ(horizontal->GetSkinImage()->GetName(), "Scrollbar Horizontal Skin");

  set_->SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&registry_, &ui_, nullptr));
  EditWidget* edit = MakeChild<EditWidget>(root_.get(), PixelRect{0, 0, 60, 20});
  edit->SetSkinRegistry(&registry_);
  EXPECT_TRUE(edit->HasImageFlag());
  EXPECT_STREQ(edit->GetSkinImage()->GetName(), "Edit Skin");
  view_.log.Clear();
  edit->Paint(PixelRect{0, 0, 60, 20}, 0);
  const std::vector<std::string> skinned{"7@0,0,60,20"};
  EXPECT_EQ(Painted(), skinned);
  // A label has no frame at all.
  edit->MakeLabel();
  EXPECT_FALSE(edit->GetSkinImage()->HasContent());
  view_.log.Clear();
  edit->Paint(PixelRect{0, 0, 60, 20}, 0);
  EXPECT_EQ(view_.log.CountOf("FillRect"), 0);
  // A field whose skin lacks the element is framed classically.
  EditWidget* bare = MakeChild<EditWidget>(root_.get(), PixelRect{0, 30, 60, 20});
  bare->SetSkinRegistry(nullptr);
  view_.log.Clear();
  bare->Paint(PixelRect{0, 0, 60, 20}, 0);
  EXPECT_GT(view_.log.CountOf("FillRect"), 1);
}

}  // namespace
}  // namespace widgets_test

namespace widgets_test {
namespace {

// The closed selectors and the list box lay their skin element over their
// whole rectangle before their content, and a number field sizes itself by
// its edit's own skin element.
TEST_F(WidgetImagesTest, SelectorsAndListsPaintTheirOwnSkinElement) {
  ASSERT_TRUE(registry_
                  .SetSkin(skin_test::PlainStorage(
                      {{"skin.ini",
                        "[Dropdown Skin]\nColor = #00000a\n[Listbox Skin]\nColor = #00000b\n"
                        "[Edit Skin]\nColor = #00000c\nPadding Left = 5\nPadding Right = 3\n"}}))
                  .IsOk());
  set_->SetPrimaryPainter(MakeOwn<SkinWidgetPainter>(&registry_, &ui_, nullptr));
  struct Case {
    const char* what;
    UiControl* widget;
    const char* element;
    const char* fill;
  };
  Own<DropdownWidget> dropdown;
  Own<DateFieldWidget> date;
  Own<ListWidget> list;
  ASSERT_EQ(DropdownWidget::Create(&dropdown, false), STATUS_OK);
  ASSERT_EQ(DateFieldWidget::Create(&date), STATUS_OK);
  ASSERT_EQ(ListWidget::Create(&list, false), STATUS_OK);
  const Case cases[] = {{"drop-down", dropdown.get(), "Dropdown Skin", "10@0,0,60,20"},
                        {"date field", date.get(), "Dropdown Skin", "10@0,0,60,20"},
                        {"list", list.get(), "Listbox Skin", "11@0,0,60,20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_->AddChild(c.widget, false);
    c.widget->SetRect(PixelRect{0, 0, 60, 20}, false);
    c.widget->SetSkinRegistry(&registry_);
    EXPECT_TRUE(c.widget->HasImageFlag());
    EXPECT_STREQ(c.widget->GetSkinImage()->GetName(), c.element);
    view_.log.Clear();
    c.widget->Paint(PixelRect{0, 0, 60, 20}, 0);
    const std::vector<std::string> painted = Painted();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), c.fill);
    c.widget->RemoveFromParent();
  }

  Own<NumberWidget> number;
  ASSERT_EQ(NumberWidget::Create(&number), STATUS_OK);
  number->SetSkinRegistry(&registry_);
  EXPECT_EQ(number->GetExtraWidth(20), number->GetSpinner()->WidthForHeight(20) + 5 + 3 + 1);
  // Made whole or not at all.
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<DropdownWidget> d;
    Own<DateFieldWidget> f;
    Own<ListWidget> l;
    const Status statuses[] = {DropdownWidget::Create(&d, false), DateFieldWidget::Create(&f),
                               ListWidget::Create(&l, false)};
    EXPECT_EQ(statuses[0].IsOk(), d != nullptr);
    EXPECT_EQ(statuses[1].IsOk(), f != nullptr);
    EXPECT_EQ(statuses[2].IsOk(), l != nullptr);
    for (const Status& status : statuses) {
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      }
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
