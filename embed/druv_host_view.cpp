/*
 * Keeps a host's pixel buffer and, when a screen factory is set, the compositor tree that paints
 * into it. Size, visibility and background are held in the view as well as passed to the screen,
 * so they work without one; painting and child views need it. Resize must have stored the row
 * length and pixels before MakeScreen, which hands them to the new screen.
 */
#include "embed/druv_host_view.h"

#include <climits>

#include "core/base/memory/core_alloc.h"

namespace {

DruvViewScreenFactory* g_screens = nullptr;

}  // namespace

void DruvSetViewScreenFactory(DruvViewScreenFactory* factory) { g_screens = factory; }
DruvViewScreenFactory* DruvViewScreens() { return g_screens; }

DruvHostView::~DruvHostView() {
  // The screen's pointer draws from them until it goes.
  screen_.reset();
  CoreFree(pointer_pixels_);
}

void DruvHostView::KeepPointerPixels(void* pixels) {
  // The view takes ownership of the new buffer. The old one is freed at once, so the pointer must
  // no longer draw from it.
  CoreFree(pointer_pixels_);
  pointer_pixels_ = pixels;
}

bool DruvHostView::SizeFits(intptr_t width, intptr_t height, intptr_t row_length, intptr_t kind,
                            const void* pixels) {
  const int64_t bytes_per_pixel = BytesPerPixel(kind);
  if (bytes_per_pixel == 0) return false;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return false;
  if (row_length < 0 || row_length > INT32_MAX) return false;
  // An empty view needs no pixels, but its kind and row length have been checked all the same.
  if (width == 0 || height == 0) return true;
  if (!pixels) return false;
  // Products in 64 bits: each factor is below 2^31. A buffer past 2 GB is
  // past what the device can address.
  if (int64_t{row_length} < int64_t{width} * bytes_per_pixel) return false;
  // For kind 1, a width of 100 needs rows of at least 300 bytes; rows of 304 bytes at height 10
  // make 3040 bytes in total.
  return int64_t{row_length} * int64_t{height} <= int64_t{INT32_MAX};
}

bool DruvHostView::MakeScreen() {
  // Having no factory counts as success: the view then simply stays without a screen.
  if (screen_ || !g_screens) return true;
  screen_ = g_screens->NewScreen(this, width_, height_, static_cast<int32_t>(row_length_), kind_,
                                 pixels_);
  if (!screen_) return false;
  // Background and visibility may have been set before the screen existed, so they are applied
  // now.
  screen_->SetBackground(background_);
  if (!visible_) CompositorView::SetVisible(screen_->Desktop(), false);
  return true;
}

bool DruvHostView::HasChildren() const {
  return screen_ && screen_->Desktop()->firstChild != nullptr;
}

bool DruvHostView::ResizeAll(int32_t width, int32_t height, intptr_t row_length, void* pixels) {
  // The screen goes first: if it refuses, the view keeps its old size and pixels and the two still
  // agree.
  if (screen_ && screen_->Resize(width, height, static_cast<int32_t>(row_length), pixels) != 0) {
    return false;
  }
  Resize(width, height, row_length, pixels);
  return true;
}

void DruvHostView::SetVisible(bool visible) {
  visible_ = visible;
  if (screen_) CompositorView::SetVisible(screen_->Desktop(), visible);
}

void DruvHostView::SetBackground(uint32_t colour) {
  background_ = colour;
  if (!screen_) return;
  screen_->SetBackground(colour);
  CompositorView* desktop = screen_->Desktop();
  CompositorView::Invalidate(desktop, PixelRect{0, 0, desktop->rect.width, desktop->rect.height},
                             false);
}

void DruvHostView::Invalidate(const PixelRect& rect) {
  if (!screen_ || rect.IsEmpty()) return;
  CompositorView::Invalidate(screen_->Root(), rect, true);
}

void DruvHostView::PaintNow() {
  if (!screen_) return;
  Lock();
  CompositorView::PaintNow(screen_->Root(), true);
  Unlock();
}

void DruvHostView::ReportPainted(const PixelRect* rects, int32_t count) {
  // Loaded once, since the host's thread may change the owner between the test and the call.
  DruvViewPaintCallback owner = owner_.load();
  if (owner && count > 0) owner(rects, count, this);
}

DruvChildView* DruvHostView::AddChildView(const PixelRect& rect, intptr_t word_a, intptr_t word_b) {
  // Ids count up and are not reused; stopping here keeps the increment from overflowing.
  if (!screen_ || next_child_id_ == INT32_MAX) return nullptr;
  Own<DruvChildView> child = MakeOwn<DruvChildView>(next_child_id_, word_a, word_b);
  if (!child) return nullptr;
  ++next_child_id_;
  child->rect = rect;
  CompositorView* desktop = screen_->Desktop();
  DruvChildView* placed = child.release();  // the desktop owns its children
  CompositorView::AddChild(desktop, placed, nullptr);
  CompositorView::Restack(placed, CompositorView::RESTACK_TOP);
  return placed;
}

DruvChildView* DruvHostView::FindChildView(intptr_t id) const {
  if (!screen_ || id <= 0) return nullptr;
  for (CompositorView* view = screen_->Desktop()->firstChild; view; view = view->nextSibling) {
    // The desktop also holds embedded windows, which the cast skips.
    auto* child = dynamic_cast<DruvChildView*>(view);
    if (child && child->Id() == id) return child;
  }
  return nullptr;
}

void DruvHostView::DeleteChildView(DruvChildView* child) {
  // Unlinked before the delete so that the tree keeps no pointer to freed memory. The child must
  // be on this view's desktop, which implies a screen.
  CompositorView::RemoveChild(screen_->Desktop(), child, false);
  delete child;  // the desktop owned it until now
}
