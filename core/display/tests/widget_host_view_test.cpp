// Widget hosts on the view tree: a drop-down's pop-up gets its host's node
// and document view from the display's factory and paints through them;
// a document view's update lock reaches its control host's own view.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/display/view/display_widget_view_factory.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/display/view/widget_document_view.h"
#include "core/modules/module_slots.h"
#include "core/port/port_window.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/dropdown/dropdown_popup.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {

// Stores the size from SetSize and gives it back from GetSize, 0 by 0 until the first call, so a
// platform view sized to this window has a real width and height only if the pop-up was given a
// size.
class PopupWindow : public PortWindow {
 public:
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override {
    return STATUS_OK;
  }
  void SetSize(int32_t w, int32_t h) override {
    width = w;
    height = h;
  }
  void GetSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  int32_t width = 0, height = 0;
};

// Reports a failed allocation as STATUS_NO_MEMORY with a null window, so the allocation sweep
// below can fail the pop-up's window too.
Status MakePopupWindow(Own<PortWindow>* out) {
  *out = MakeOwn<PopupWindow>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

class WidgetHostViewTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The modules go into their slots before InitCore. They are members of the fixture, so they
    // are still alive when TearDown takes the core down.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // Both factories are in place before the drop-down exists, so even a test's first Open finds
    // them.
    widgets_.SetViewFactory(&factory_);
    DropdownPopup::SetWindowFactory(&MakePopupWindow);
    ASSERT_EQ(DropdownWidget::Create(&dropdown_), STATUS_OK);
    dropdown_->SetRect(PixelRect{0, 0, 40, 12}, false);
    for (const char16_t* text : {u"one", u"two", u"three"})
      ASSERT_EQ(dropdown_->AddItem(text), STATUS_OK);
  }
  void TearDown() override {
    // The drop-down must go while the core still runs: left to the member destructors, it would
    // outlive CoreFixture::TearDown. RunDue then runs what is still due, and the window factory,
    // which is static and would reach later tests, is cleared.
    dropdown_.reset();
    RunDue();
    DropdownPopup::SetWindowFactory(nullptr);
    CoreFixture::TearDown();
  }

  TestPixelRoutines routines_;
  ConsoleModule console_;
  PrefModule prefs_;
  WidgetsModule widgets_;
  DisplayWidgetViewFactory factory_;
  MemoryViewFactory views_;
  Own<DropdownWidget> dropdown_;
};

TEST_F(WidgetHostViewTest, ADropDownsPopupGetsAHostOnTheTreeAndPaintsThroughItsView) {
  dropdown_->Open();
  ASSERT_NE(dropdown_->GetPopup(), nullptr);
  ControlHost* host = dropdown_->GetPopup()->GetControlHost();
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->GetRoot(), nullptr);
  // The cast succeeds only if the host's document view is the display's own class, which ties the
  // pop-up to the factory set in SetUp.
  auto* view = dynamic_cast<WidgetDocumentView*>(host->GetDocumentView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetViewNode(), host->GetViewNode());
  EXPECT_EQ(host->GetRoot()->GetView(), view);
  // One platform view, in the pop-up's window, sized to it.
  ASSERT_EQ(views_.made.size(), 1u);
  MemoryChildView* platform = views_.made[0];
  EXPECT_TRUE(platform->visible);
  EXPECT_GT(platform->width, 0);
  EXPECT_GT(platform->height, 0);

  // The root's black frame reaches the platform view's pixels through the
  // host's document view.
  platform->invalidations.clear();
  host->GetRoot()->InvalidateAll();
  ASSERT_FALSE(platform->invalidations.empty());
  // Paints at once instead of waiting for a later turn, so the pixels can be read on the following
  // lines.
  host->GetViewNode()->UpdateScreenNow();
  ASSERT_FALSE(platform->painted.empty());
  EXPECT_EQ(platform->At(0, 0), Word(0));
  // The painter is lent for the length of a paint; once the update returns, the view must hold
  // none.
  EXPECT_EQ(view->GetPainter(), nullptr);
}

TEST_F(WidgetHostViewTest, OpeningThePopupHoldsThroughEveryAllocationFailure) {
  // One full open and close comes before the measurement, so memory that the first use keeps for
  // good is part of the starting count and doesn't look like a leak.
  dropdown_->Open();
  (void)dropdown_->Close(true);
  RunDue();
  const size_t before = CoreAllocator::BytesInUse();
  // Every pass must end as it began. Open may fail and leave no pop-up, but a pop-up that does
  // exist must have its document view, and after RunDue no platform view may remain.
  const uint64_t runs = SweepAllocationFailures([&] {
    dropdown_->Open();
    if (DropdownPopup* popup = dropdown_->GetPopup()) {
      EXPECT_NE(popup->GetControlHost()->GetDocumentView(), nullptr);
      (void)dropdown_->Close(true);
    }
    RunDue();
    EXPECT_EQ(views_.made.size(), 0u);
  });
  EXPECT_GT(runs, 3u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

// A top-level view on memory platform views, with a vertical bar.
class HostViewTest : public testing::Test {
 protected:
  class SizedPlatformWindow : public PortWindow {
   public:
    Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override {
      return STATUS_OK;
    }
    // Fixed at 48 by 40, the same size SetUp gives the view, so window and view agree.
    void GetSize(int32_t* w, int32_t* h) override {
      *w = 48;
      *h = 40;
    }
  };
  void SetUp() override {
    manager_.window = &window_;
    manager_.document = &document_;
    view_ = DocumentView::CreateDocumentView(&platform_, &manager_, VIEW_SCROLLING_AUTO);
    ASSERT_NE(view_, nullptr);
    view_->SetUiDefaults(&ui_);
    view_->SetSettings(&settings_);
    view_->SetSize(48, 40);
    // The bar takes 16 of the view's 48 pixels, which leaves 32, just the content's width. The
    // content's height of 400 exceeds 40, so the vertical bar is needed and runs the full height.
    view_->SetContentSizeAndScroll(32, 400, 0, 0, 0, false, true);
    ASSERT_TRUE(view_->IsVerticalScrollbarVisible());
    // Borrowed from the factory's list: the first platform view made, on which the tests count
    // locks and invalidations.
    host_ = views_.made[0];
  }

  // Keeps each requested size in order, so a test can check both how many requests came and what
  // they asked for.
  class SizingWindow : public RecordingWindow {
   public:
    void RequestWindowSize(int32_t width, int32_t height) override {
      requested.push_back({width, height});
    }
    std::vector<std::pair<int32_t, int32_t>> requested;
  };

  TestPixelRoutines routines_;
  MemoryViewFactory views_;
  SizedPlatformWindow platform_;
  FixedSettings settings_;
  FixedUiDefaults ui_;
  SizingWindow window_;
  ScriptedDocument document_;
  FixedNavigationManager manager_;
  // Declared after the window, document, settings and manager it was given, so it is destroyed
  // before them.
  Own<DocumentView> view_;
  MemoryChildView* host_ = nullptr;
};

TEST_F(HostViewTest, TheViewsLockHoldsTheBarsRepaintInTheHostsViewUntilTheLastUnlock) {
  DocumentView* host_view = view_->GetHostDocumentView();
  ASSERT_NE(host_view, nullptr);
  EXPECT_EQ(view_->GetVerticalScrollbar()->GetView(), view_->GetControlHost()->GetDocumentView());
  view_->LockUpdates(true);
  // Locks nest: the second raises both counts to 2, and each needs its own unlock.
  view_->LockUpdates(true);
  EXPECT_EQ(host_view->GetUpdateLockCount(), 2);
  EXPECT_EQ(host_->locks, 2);
  // Cleared after locking, so the list shows only what the bar's repaint sends through.
  host_->invalidations.clear();
  view_->GetVerticalScrollbar()->InvalidateAll();
  view_->LockUpdates(false);
  EXPECT_TRUE(host_->invalidations.empty());
  // The count goes from 1 to 0 here, and only now does the held repaint reach the platform view,
  // as one rectangle.
  view_->LockUpdates(false);
  EXPECT_EQ(host_view->GetUpdateLockCount(), 0);
  EXPECT_EQ(host_->locks, 0);
  ASSERT_EQ(host_->invalidations.size(), 1u);
  const PixelRect bar = host_->invalidations[0];
  // The bar starts at 48 - 16 = 32 and is as high as the view.
  EXPECT_EQ(bar.x, 32);
  EXPECT_EQ(bar.width, 16);
  EXPECT_EQ(bar.height, 40);
}

}  // namespace

namespace {

TEST_F(HostViewTest, TheCornersGripAsksTheViewsWindowForItsSize) {
  // Content of 400 by 400 exceeds the 48 by 40 view both ways, so both bars are needed and the
  // corner between them shows.
  view_->SetContentSizeAndScroll(400, 400, 0, 0, 0, false, true);
  ScrollbarCorner* corner = view_->GetScrollbarCorner();
  ASSERT_TRUE(corner->IsVisible());
  corner->SetGrip(true);
  corner->OnPointerDown(WidgetPoint{2, 2}, 0, 1);
  corner->OnPointerMove(WidgetPoint{12, 7});
  ASSERT_EQ(window_.requested.size(), 1u);
  PixelRect place;
  corner->GetRect(&place);
  // The drag from (2, 2) to (12, 7) adds 10 across and 5 down to the corner's far edges, which
  // gives the size the window is asked for.
  EXPECT_EQ(window_.requested[0].first, place.x + place.width + 10);
  EXPECT_EQ(window_.requested[0].second, place.y + place.height + 5);
}

}  // namespace

namespace {

TEST_F(HostViewTest, TheBarsMeasureAndDrawTextThroughTheHostsViewInTheViewsFonts) {
  BoxFontCache cache;
  view_->SetFontCache(&cache);
  TextDrawingView* text = TextViewSource::For(view_->GetVerticalScrollbar()->GetView());
  ASSERT_NE(text, nullptr);
  text->SetFont(0, 12, 4, 2);
  // Four characters at 6 pixels each make 24. The request recorded in the cache shows that the
  // text view uses the fonts set on view_.
  EXPECT_EQ(text->GetStringWidth(u"abcd", 4), 4 * 6);
  EXPECT_EQ(text->GetFontMetrics().height, 12);
  ASSERT_FALSE(cache.requests.empty());
  EXPECT_EQ(cache.requests.back().italic, 1);

  uint32_t pixels[16 * 16] = {};
  PixelBuffer buffer;
  PixelBuffer::Init(16, 16, 16 * 4, 0, reinterpret_cast<uint8_t*>(pixels), nullptr, &buffer);
  RecordingFontEngine engine;
  BitmapPainter painter(&engine);
  painter.Attach(&buffer);
  WidgetView* bars = view_->GetControlHost()->GetDocumentView();
  // The bars' view draws with this painter until EndPaintThrough, so the translation and the text
  // have to come in between.
  bars->BeginPaintThrough(&painter);
  bars->SetTranslation(3, 4);
  text->SetColor(0x000000FFu);
  text->DrawString(2, 1, u"ab", 2, 0);
  bars->EndPaintThrough();
  painter.Detach();
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].text, u"ab");
  // The translation of 3 is added to the text's own x of 2.
  EXPECT_EQ(engine.calls[0].x, 5);
  // The cache is local and dies before view_, so the view must let go of it here. A live count of
  // 0 then shows that every font was given back.
  view_->SetFontCache(nullptr);
  EXPECT_EQ(cache.live, 0);
}

}  // namespace
