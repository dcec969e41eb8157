/*
 * Drives a view as its host would, with paint requests, pointer and wheel input, and a place in a
 * view tree, and checks what reaches the listeners and the pixels. Painting goes from the view to
 * a listener, which draws through the same painter the view has attached to the buffer for that
 * one call. Input arrives with buttons counted from 1 and reaches the listener counted from 0.
 * Scrolling ends in a test double that records the request, so no real compositor is needed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/raster/painter_view.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/graphics/tests/raster/compositor_tree_double.h"

namespace {

// Packs each input event into one int so that a whole sequence compares as a single vector. A
// press of button 2 with one click gives 21, a release of button 0 gives -1 and a move to x = 6
// gives 1006. The painter pointer must be set before the first paint, since Paint uses it
// unchecked.
struct Listener : ViewPaintListener, ViewInputListener {
  bool CanPaintNow() override { return ready; }
  void Paint(const PixelRect& rect, void* cookie) override {
    painted.push_back(rect);
    cookies.push_back(cookie);
    PixelRect clip;
    painter->GetClip(&clip);
    clips.push_back(clip);
    painter->SetColor(255, 0, 0, 255);
    painter->FillRect(PixelRect{0, 0, 100, 100});  // stays inside the clip
  }
  void PointerMoved(PainterPoint point, void*) override { events.push_back(1000 + point.x); }
  void ButtonPressed(int32_t button, uint8_t clicks, void*) override { events.push_back(10 * button + clicks); }
  void ButtonReleased(int32_t button, void*) override { events.push_back(-1 - button); }
  void PointerLeft() override { events.push_back(-100); }
  bool WheelTurned(int32_t value, uint8_t) override { return value > 0; }

  bool ready = true;
  BitmapPainter* painter = nullptr;
  std::vector<PixelRect> painted, clips;
  std::vector<void*> cookies;
  std::vector<int> events;
};

TEST(PainterViewTest, PaintsThroughItsListenerWithinTheRectangle) {
  TestPixelRoutines routines;
  RecordingFontEngine fonts;
  BitmapPainter painter(&fonts);
  PainterView view(&painter, 0, 0, 8, 8);
  std::vector<uint32_t> pixels(64, 0x12345678u);
  PixelBuffer buffer;
  PixelBuffer::Init(8, 8, 32, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);

  view.Paint(PixelRect{1, 1, 2, 2}, &buffer);  // no listener: colour 0
  // Index 9 is pixel (1, 1) in rows of 8, the first corner of the painted rectangle.
  EXPECT_EQ(pixels[9], 0u);
  EXPECT_EQ(pixels[0], 0x12345678u);
  view.layered = true;
  view.Paint(PixelRect{4, 4, 2, 2}, &buffer);  // layered: nothing
  EXPECT_EQ(pixels[4 * 8 + 4], 0x12345678u);

  Listener listener;
  listener.painter = &painter;
  int cookie = 0;
  view.SetPaintListener(&listener, &cookie);
  listener.ready = false;
  EXPECT_FALSE(view.IsReadyToPaint());
  // Paint does not ask CanPaintNow: with ready false the listener is still called once. Holding
  // back is up to whoever calls IsReadyToPaint.
  view.Paint(PixelRect{5, 0, 2, 3}, &buffer);
  ASSERT_EQ(listener.painted.size(), 1u);
  EXPECT_EQ(listener.cookies[0], &cookie);
  EXPECT_EQ(listener.clips[0].x, 5);
  EXPECT_EQ(listener.clips[0].height, 3);
  EXPECT_EQ(pixels[5], 0xFFFF0000u);
  // Column 7 lies just right of the rectangle and row 3 just below it, so the listener's 100 x 100
  // fill was cut on both sides.
  EXPECT_EQ(pixels[7], 0x12345678u);
  EXPECT_EQ(pixels[3 * 8 + 5], 0x12345678u);
  EXPECT_EQ(painter.GetTarget(), nullptr);  // detached after the paint
  EXPECT_EQ(buffer.clip.width, 8);
}

TEST(PainterViewTest, RoutesButtonsOneToThreeAndTheWheel) {
  // The null painter is fine here because the test never paints.
  PainterView view(nullptr, 0, 0, 8, 8);
  EXPECT_FALSE(view.OnWheel(3, true));  // no listener: offered to the parent
  view.OnPointerDown(1, 1, 2, 1);       // no listener: only the state
  EXPECT_TRUE(view.IsButtonDown(1));
  view.OnPointerUp(1, 1, 2);
  Listener listener;
  view.SetInputListener(&listener, nullptr);
  view.OnPointerDown(1, 1, 1, 2);
  view.OnPointerDown(1, 1, 3, 1);
  view.OnPointerDown(1, 1, 4, 1);  // not a button of this view
  view.OnPointerDown(1, 1, 0, 1);
  EXPECT_TRUE(view.IsButtonDown(0));
  EXPECT_TRUE(view.IsButtonDown(2));
  EXPECT_FALSE(view.IsButtonDown(3));
  view.OnPointerUp(1, 1, 1);
  view.OnPointerMove(6, 2);
  view.OnPointerLeave();
  EXPECT_FALSE(view.IsButtonDown(0));
  // Buttons 4 and 0 left no entry, and neither did the press made before the listener was set.
  EXPECT_EQ(listener.events, (std::vector<int>{2, 21, -1, 1006, -100}));
  EXPECT_TRUE(view.OnWheel(3, false));
  EXPECT_FALSE(view.OnWheel(-3, false));
}

TEST(PainterViewTest, LeavesItsParentAndScrollsThroughTheTree) {
  CompositorView parent;
  auto* child = new PainterView(nullptr, 1, 2, 3, 4);  // deleted below, before the parent
  CompositorView::AddChild(&parent, child, nullptr);
  EXPECT_EQ(parent.firstChild, child);
  // Points are relative to the view itself: (0, 0) is inside although the view sits at (1, 2) in
  // its parent, and x = 3 is already past its width of 3.
  EXPECT_TRUE(child->ContainsPoint(0, 0));
  EXPECT_FALSE(child->ContainsPoint(3, 0));
  child->ScrollRect(PixelRect{0, 0, 3, 4}, 0, 2, true);
  // The double's list is shared state, so this count holds only if nothing was recorded before
  // this test.
  ASSERT_EQ(compositor_tree_double::Scrolls().size(), 1u);
  EXPECT_EQ(compositor_tree_double::Scrolls()[0].dy, 2);
  // The child must unlink itself here, or the parent's destructor would delete it a second time.
  delete child;
  EXPECT_EQ(parent.firstChild, nullptr);

  // A view deletes the children it still has.
  auto* owner = new CompositorView;  // deleted below with its child
  CompositorView::AddChild(owner, new PainterView(nullptr, 0, 0, 1, 1), nullptr);  // owned by owner
  delete owner;
}

}  // namespace
