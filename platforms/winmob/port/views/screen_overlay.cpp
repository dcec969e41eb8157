/*
 * Floats bitmaps above the views by drawing them straight into the back buffer, each with a copy
 * of the pixels it covers. A change only marks an overlay dirty and asks for a paint. During that
 * paint TakeDownOver puts saved pixels back where views are about to draw, and RepaintAll takes
 * down what is dirty and draws whatever is not shown. Drawing runs from head to tail, so a save
 * may contain earlier overlays, and taking down must run the other way.
 */
#include "platforms/winmob/port/views/screen_overlay.h"

#include "platforms/winmob/port/views/screen_view.h"

namespace {

// The back buffer as a plain destination over its whole area.
PixelBuffer Whole(const PixelBuffer& back) {
  // The copy gets its own clip and blend mode, so the caller's buffer keeps those it has.
  PixelBuffer whole = back;
  whole.blitMode = BLIT_COPY;
  whole.SetClip(whole.bounds);
  return whole;
}

// An overlay partly off the screen reports just its visible part: 5 x 5 at (-2, -2) gives 3 x 3 at
// (0, 0). Nothing visible counts as success.
bool AddClipped(ScreenView* root, const PixelRect& rect, RectList* updates) {
  PixelRect inside;
  PixelRect::Intersection(&inside, rect, PixelRect{0, 0, root->rect.width, root->rect.height});
  if (inside.IsEmpty()) return true;
  return updates->AddWithoutOverlap(inside.x, inside.y, inside.width, inside.height) != 0;
}

// The list's overlays last to first, without a second list.
template <class Step>
bool BackToFront(ScreenOverlay* head, Step&& step) {
  ScreenOverlay* stop = nullptr;
  while (stop != head) {
    ScreenOverlay* last = head;
    while (last->Next() != stop) last = last->Next();
    if (!step(last)) return false;
    stop = last;
  }
  return true;
}

}  // namespace

ScreenOverlay::~ScreenOverlay() {
  if (owner_) Remove(owner_, this);
  PixelBuffer::Destroy(&save_);
}

Status ScreenOverlay::SetSize(int32_t width, int32_t height, uint32_t format) {
  // TakeDown copies the save buffer back over the rectangle last drawn, so the size must not
  // change while shown.
  if (shown_ || width < 0 || height < 0) return STATUS_ERROR;
  PixelBuffer* save = PixelBuffer::Create(width, height, format, 0);
  if (!save) return STATUS_NO_MEMORY;
  PixelBuffer::Destroy(&save_);
  save_ = save;
  width_ = width;
  height_ = height;
  MarkDirty(this);
  return STATUS_OK;
}

void ScreenOverlay::Add(ScreenView* root, ScreenOverlay* overlay) {
  if (overlay->owner_) return;
  // A new overlay goes to the head and so beneath the older ones, which MarkDirty flags to be
  // drawn over it again.
  overlay->next_ = root->overlays;
  root->overlays = overlay;
  overlay->shown_ = false;
  overlay->owner_ = root;
  MarkDirty(overlay);
}

void ScreenOverlay::Remove(ScreenView* root, ScreenOverlay* overlay) {
  if (overlay->owner_ != root) return;
  for (ScreenOverlay** link = &root->overlays; *link; link = &(*link)->next_) {
    if (*link != overlay) continue;
    *link = overlay->next_;
    break;
  }
  // The save buffer is not used here; the area is invalidated for the views to paint afresh.
  if (overlay->shown_) CompositorView::Invalidate(root, overlay->shown_rect_, true);
  overlay->shown_ = false;
  overlay->owner_ = nullptr;
  overlay->next_ = nullptr;
}

void ScreenOverlay::MarkDirty(ScreenOverlay* overlay) {
  overlay->dirty_ = true;
  ScreenView* owner = overlay->owner_;
  if (owner && !owner->paintPending) {
    owner->paintPending = true;
    owner->OnPaintRequested();
  }
  // Those drawn after it may lie over it.
  for (ScreenOverlay* later = overlay->next_; later; later = later->next_) later->dirty_ = true;
}

void ScreenOverlay::MoveTo(ScreenOverlay* overlay, int32_t x, int32_t y) {
  const int32_t nx = x - overlay->hot_x_;
  const int32_t ny = y - overlay->hot_y_;
  if (nx == overlay->x_ && ny == overlay->y_) return;
  overlay->x_ = nx;
  overlay->y_ = ny;
  MarkDirty(overlay);
}

void ScreenOverlay::SetHotSpot(ScreenOverlay* overlay, int32_t hot_x, int32_t hot_y) {
  // The hot spot keeps its place on the screen while the top left moves: x 8 with hot spot 2 is
  // point 10, so a new hot spot of 0 puts x at 10.
  const int32_t px = overlay->x_ + overlay->hot_x_;
  const int32_t py = overlay->y_ + overlay->hot_y_;
  overlay->hot_x_ = hot_x;
  overlay->hot_y_ = hot_y;
  MoveTo(overlay, px, py);
}

bool ScreenOverlay::TakeDown(const PixelBuffer& back, RectList* updates) {
  PixelBuffer whole = Whole(back);
  // Restored at shown_rect_, not at x_ and y_, because the overlay may have moved since it was
  // drawn.
  whole.Blit(*save_, save_, save_->stride, shown_rect_, 0, 0);
  shown_ = false;
  return AddClipped(owner_, shown_rect_, updates);
}

bool ScreenOverlay::Draw(const PixelBuffer& back, RectList* updates) {
  shown_rect_ = PixelRect{x_, y_, width_, height_};
  shown_ = true;
  dirty_ = false;
  // Without a save buffer nothing is drawn, but the overlay counts as shown, so RepaintAll passes
  // it by.
  if (!save_) return true;
  PixelBuffer whole = Whole(back);
  PixelBuffer save = *save_;
  save.SetClip(save.bounds);
  // The pixels beneath must be saved before Paint covers them.
  save.Blit(whole, &whole, whole.stride, PixelRect{0, 0, width_, height_}, x_, y_);
  PixelBuffer target;
  back.MakeSubBuffer(shown_rect_, &target);
  Paint(PixelRect{0, 0, width_, height_}, &target);
  return AddClipped(owner_, shown_rect_, updates);
}

bool ScreenOverlay::TakeDownOver(ScreenView* root, PixelBuffer* back, RectList* updates,
                                 const PixelRect& rect) {
  if (!root->overlays || !back) return true;
  // An overlay drawn later over one that comes down saved that one's pixels:
  // it comes down too, first, or the lower one's restore would wipe it out
  // and it would be drawn again beneath.
  for (ScreenOverlay* overlay = root->overlays; overlay; overlay = overlay->next_) {
    overlay->coming_down_ = false;
    if (!overlay->shown_) continue;
    // One pass is enough, as the lower overlays are already decided. If A touches rect and B
    // overlaps only A, B comes down because A does.
    overlay->coming_down_ = PixelRect::Intersects(overlay->shown_rect_, rect);
    for (ScreenOverlay* lower = root->overlays; lower != overlay && !overlay->coming_down_;
         lower = lower->next_)
      overlay->coming_down_ = lower->coming_down_ &&
                              PixelRect::Intersects(overlay->shown_rect_, lower->shown_rect_);
  }
  return BackToFront(root->overlays, [&](ScreenOverlay* overlay) {
    if (!overlay->coming_down_) return true;
    overlay->coming_down_ = false;
    return overlay->save_ ? overlay->TakeDown(*back, updates) : (overlay->shown_ = false, true);
  });
}

bool ScreenOverlay::RepaintAll(ScreenView* root, PixelBuffer* back, RectList* updates) {
  if (!root->overlays || !back) return true;
  // MarkDirty flags everything later in the list as well, so overlays above a dirty one come down
  // with it.
  const bool taken = BackToFront(root->overlays, [&](ScreenOverlay* overlay) {
    if (!overlay->shown_ || !overlay->dirty_) return true;
    return overlay->save_ ? overlay->TakeDown(*back, updates) : (overlay->shown_ = false, true);
  });
  if (!taken) return false;
  for (ScreenOverlay* overlay = root->overlays; overlay; overlay = overlay->next_) {
    if (overlay->shown_) continue;
    if (!overlay->Draw(*back, updates)) return false;
  }
  return true;
}
