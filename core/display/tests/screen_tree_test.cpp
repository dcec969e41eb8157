// The whole way to the screen: a top-level document view on the port's
// platform window and child views, under a 480 x 640 RGB565 screen, paints
// the layout double's box tree. A one-line scroll and a zoom paint only what
// they invalidate, and after each the screen's back buffer equals a full
// repaint of the same state; on Xvfb the screen blitted into a stand-in
// window is what an xwd screenshot of it shows.
#include <gtest/gtest.h>
#include <wince/gdi.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/display/tests/box_tree_document.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/port_view_platform_factory.h"
#include "core/port/compositor_view.h"
#include "core/port/font_engine.h"
#include "core/port/port_window.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"
#include "platforms/winmob/port/views/screen_view.h"
#include "platforms/winmob/port/windows/window_view_tree.h"
#include "platforms/winmob/port/tests/xvfb_screen_check.h"
#include "testing/xvfb_peer.h"

namespace {

using namespace box_tree;
using wince::StandIn;

constexpr int32_t W = 480, H = 640, BAR = 16;
constexpr int32_t CONTENT_HEIGHT = 400;  // document units

// The tree over a page background, every document rectangle it was asked
// to paint recorded.
class ScreenTreeDocument : public TreeDocument {
 public:
  Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                 DocumentView* view) override {
    asked.push_back(PixelRect{left, top, right - left + 1, bottom - top + 1});
    int32_t x = 0, y = 0;
    view->GetViewPosition(&x, &y);
    view->SetColorRgb(0xFF, 0xFF, 0xF0);
    view->FillRect(PixelRect{left + x, top + y, right - left + 1, bottom - top + 1});
    // Rows of marks below the tree, so that scrolled pixels show.
    for (int32_t row = 220; row < CONTENT_HEIGHT; row += 12) {
      view->SetColor(0x00204000u + uint32_t(row) * 0x00010203u);
      view->FillRect(PixelRect{(row * 7) % 120, row, 30, 6});
    }
    return TreeDocument::Display(left, top, right, bottom, view);
  }
  std::vector<PixelRect> asked;
};

class ScreenTreeTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_TRUE(Core::Create().IsOk());
    fonts_.EngineSlot() = MakeOwn<RecordingFontEngine>();
    ASSERT_EQ(g_core.InstallModule(FontEngineModule::SLOT, &fonts_), STATUS_OK);
    PortPixelRoutines::Install();
    previous_factory_ = ContainerViewNode::GetPlatformFactory();
    ContainerViewNode::SetPlatformFactory(&platform_views_);
    ASSERT_TRUE(scene_.Make());
    document_.tiles = scene_.document.tiles;
    document_.images = scene_.document.images;
    document_.background = scene_.document.background;
    manager_.document = &document_;
    manager_.window = &window_;

    // The screen's pixels are a DIB section the stand-in can blit.
    wince::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = W;
    info.bmiHeader.biHeight = -H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = wince::BI_BITFIELDS;
    info.bmiColors[0] = 0xF800;
    info.bmiColors[1] = 0x07E0;
    info.bmiColors[2] = 0x001F;
    memory_ = wince::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = wince::CreateDIBSection(memory_, &info, wince::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    wince::SelectObject(memory_, bitmap_);
    pixels_ = static_cast<uint16_t*>(bits);
    screen_ = MakeOwn<ScreenView>(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(pixels_));
    WindowViewTree::Install(CompositorWindowTree::Get());
    ASSERT_EQ(PortWindow::Create(&platform_), STATUS_OK);
    ASSERT_EQ(platform_->Init(1, 0, nullptr, nullptr, screen_.get()), STATUS_OK);
    platform_->SetSize(W, H);
    platform_->Show(1);

    view_ = DocumentView::CreateDocumentView(platform_.get(), &manager_, VIEW_SCROLLING_AUTO);
    ASSERT_NE(view_, nullptr);
    view_->SetUiDefaults(&ui_);
    view_->SetSettings(&settings_);
    view_->SetFontCache(&cache_);
    view_->SetSize(W, H);
    (void)view_->SetScalePercent(300);
    view_->SetContentSizeAndScroll(160, CONTENT_HEIGHT, 0, 0, 0, false, true);
    ASSERT_TRUE(view_->IsVerticalScrollbarVisible());
    FullRepaint();
  }
  void TearDown() override {
    if (view_) view_->SetFontCache(nullptr);
    view_.reset();
    platform_.reset();
    WindowViewTree::Install(nullptr);
    screen_.reset();
    if (memory_) wince::DeleteDC(memory_);
    if (bitmap_) wince::DeleteObject(bitmap_);
    scene_.Free();
    ContainerViewNode::SetPlatformFactory(previous_factory_);
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    DeviceFixture::TearDown();
  }

  // What is invalid reaches the screen's back buffer.
  void Show() {
    view_->GetViewNode()->UpdateNow();
    CompositorView::PaintNow(screen_.get(), true);
  }
  void FullRepaint() {
    view_->InvalidateAll();
    Show();
  }
  std::vector<uint16_t> Pixels() const {
    return std::vector<uint16_t>(pixels_, pixels_ + size_t(W) * H);
  }
  int64_t ScreenArea(const PixelRect& doc) const {
    PixelRect s;
    view_->ScaleRectToScreen(&s, doc.x, doc.y, doc.width, doc.height);
    return int64_t{s.width} * s.height;
  }
  // The back buffer as it is, then after a full repaint.
  void ExpectSameAsFullRepaint() {
    const std::vector<uint16_t> now = Pixels();
    FullRepaint();
    const std::vector<uint16_t> full = Pixels();
    int64_t differences = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] != full[i] && ++differences <= 3) {
        ADD_FAILURE() << "differs at " << i % W << "," << i / W << ": " << std::hex << now[i] << " "
                      << full[i];
      }
    }
    EXPECT_EQ(differences, 0);
  }

  FontEngineModule fonts_;
  PortViewPlatformFactory platform_views_;
  ViewPlatformFactory* previous_factory_ = nullptr;
  SizedFontCache cache_;
  BoxTreeScene scene_;
  ScreenTreeDocument document_;
  RecordingWindow window_;
  FixedNavigationManager manager_;
  FixedSettings settings_;
  FixedUiDefaults ui_;
  wince::HDC memory_ = nullptr;
  wince::HBITMAP bitmap_ = nullptr;
  uint16_t* pixels_ = nullptr;
  Own<ScreenView> screen_;
  Own<PortWindow> platform_;
  Own<DocumentView> view_;
};

uint16_t Rgb565(uint32_t bgr) {
  const uint32_t r = bgr & 255, g = bgr >> 8 & 255, b = bgr >> 16 & 255;
  return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The page's side of the view's pointer input, recording what reaches it.
class RecordingPageInput final : public ViewNodeInputListener {
 public:
  void OnPointerMove(PainterPoint, ViewNode*) override { events.push_back("move"); }
  void OnPointerDown(PainterPoint point, int32_t button, int32_t, ViewNode*) override {
    events.push_back("down " + std::to_string(button) + " at " + std::to_string(point.x) + "," +
                     std::to_string(point.y));
  }
  void OnPointerUp(PainterPoint, int32_t button, ViewNode*) override {
    events.push_back("up " + std::to_string(button));
  }
  void OnPointerLeave() override {}
  int32_t OnWheel(int32_t, int32_t, ViewNode*) override { return 0; }
  void OnPointerEnter() override {}
  ViewNode* RedirectHit(PainterPoint point, ViewNode* node) override {
    return node->ChildAt(point.x, point.y);
  }
  void OnSubtreeNotice(ViewNode*) override {}
  std::vector<std::string> events;
};

// A press and release on the screen over the view reach the page's input,
// in the view's pixels; without one a press only pans.
TEST_F(ScreenTreeTest, PressesOnTheScreenReachThePagesInput) {
  RecordingPageInput page;
  view_->SetPageInput(&page);
  // The screen's buttons count from 1.
  CompositorView::DispatchPointerMove(screen_.get(), 30, 40);
  CompositorView::DispatchPointerDown(screen_.get(), 30, 40, 1, 1);
  CompositorView::DispatchPointerUp(screen_.get(), 30, 40, 1);
  ASSERT_FALSE(page.events.empty());
  std::vector<std::string> presses;
  for (const std::string& e : page.events)
    if (e != "move") presses.push_back(e);
  EXPECT_EQ(presses, (std::vector<std::string>{"down 0 at 30,40", "up 0"}));
  view_->SetPageInput(nullptr);
  page.events.clear();
  CompositorView::DispatchPointerMove(screen_.get(), 31, 40);
  CompositorView::DispatchPointerDown(screen_.get(), 31, 40, 1, 1);
  CompositorView::DispatchPointerUp(screen_.get(), 31, 40, 1);
  EXPECT_TRUE(page.events.empty());
}

TEST_F(ScreenTreeTest, TheTreeReachesTheScreenAtTheViewsZoom) {
  // The second box's background at 300 %, inside its 4-unit border.
  EXPECT_EQ(pixels_[size_t(3 * 20) * W + 3 * 20], Rgb565(0x00336699u));
  EXPECT_EQ(pixels_[size_t(3 * 9) * W + 3 * 9], Rgb565(0x00102030u));
  // 160 units at 300 % are wider than the page's column: both bars show,
  // and their pixels are not the page's.
  EXPECT_EQ(view_->GetVisibleScreenWidth(), W - BAR);
  EXPECT_EQ(view_->GetVisibleScreenHeight(), H - BAR);
  EXPECT_NE(pixels_[size_t(100) * W + W - BAR / 2], Rgb565(0x00F0FFFFu));
  EXPECT_NE(pixels_[size_t(H - BAR / 2) * W + 100], Rgb565(0x00F0FFFFu));
}

TEST_F(ScreenTreeTest, AOneLineScrollPaintsOnlyTheUncoveredStripAndEqualsAFullRepaint) {
  for (int32_t dy : {6, 11, -9}) {
    SCOPED_TRACE(dy);
    int32_t x = 0, y = 0;
    view_->GetViewPosition(&x, &y);
    document_.asked.clear();
    view_->ScrollTo(0, y + dy, true, false);
    Show();
    ASSERT_EQ(document_.asked.size(), 1u);
    // The strip the scroll uncovered, in screen pixels, and what it asked.
    const int32_t strip = 3 * (dy > 0 ? dy : -dy);
    const int32_t shown_width = view_->GetVisibleScreenWidth();
    const int32_t shown_height = view_->GetVisibleScreenHeight();
    PixelRect expected;
    view_->GetEnclosingDocRect(&expected,
                               dy > 0 ? PixelRect{0, shown_height - strip, shown_width, strip}
                                      : PixelRect{0, 0, shown_width, strip});
    EXPECT_EQ(Text(document_.asked[0]), Text(expected));
    EXPECT_LE(ScreenArea(document_.asked[0]), int64_t{shown_width + 3} * (strip + 3));
    ExpectSameAsFullRepaint();
  }
}

TEST_F(ScreenTreeTest, AZoomPaintsTheViewOnceAndEqualsAFullRepaint) {
  view_->ScrollTo(0, 20, true, false);
  Show();
  for (int32_t percent : {200, 150, 300}) {
    SCOPED_TRACE(percent);
    document_.asked.clear();
    view_->SetScale(percent, true);
    Show();
    ASSERT_EQ(document_.asked.size(), 1u);
    PixelRect whole;
    view_->GetEnclosingDocRect(
        &whole, PixelRect{0, 0, view_->GetVisibleScreenWidth(), view_->GetVisibleScreenHeight()});
    EXPECT_EQ(Text(document_.asked[0]), Text(whole));
    ExpectSameAsFullRepaint();
  }
}

TEST_F(ScreenTreeTest, TheScreenBlittedIntoAWindowOnXvfbIsWhatAScreenshotShows) {
  nimbo_testing::XvfbPeer xvfb;
  ASSERT_TRUE(xvfb.Start(W + 20, H + 20)) << xvfb.Error();
  StandIn::SetDisplay(xvfb.Display());
  view_->ScrollTo(0, 7, true, false);
  Show();
  xvfb_screen::ExpectShownOnTheServer(xvfb.Display(), memory_, pixels_, W, H);
  StandIn::SetDisplay("");
}

}  // namespace
