// A platform child view in memory: it keeps its place, size, visibility and
// listeners, draws into a 32-bit pixel buffer of its own through the
// software painter, moves those pixels when scrolled and repaints what is
// invalid through its paint listener. A factory makes them for containers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/display/tree/container_view_node.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/raster/painter_view.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/port/port_child_view.h"

// Stands in for a platform view in tests. Size and position are plain numbers, while the pixel
// buffer stays 64 by 64 whatever size is set. Invalid areas gather in dirty until PaintNow hands
// them to the paint listener, and the public lists and counters let a test check which calls
// arrived.
class MemoryChildView : public PortChildView {
 public:
  static constexpr int32_t BUFFER_SIZE = 64;

  MemoryChildView(PortChildView* parent, std::vector<MemoryChildView*>* registry)
      : parent_(parent), registry_(registry) {
    // The buffer is laid over the pixels member with a stride of 64 * 4 = 256 bytes, so At() sees
    // what the painter draws.
    PixelBuffer::Init(BUFFER_SIZE, BUFFER_SIZE, BUFFER_SIZE * 4, 0,
                      reinterpret_cast<uint8_t*>(pixels), nullptr, &buffer_);
    painter_.Attach(&buffer_);
  }
  // The view takes itself out of the registry, which must therefore outlive it.
  ~MemoryChildView() override {
    painter_.Detach();
    if (registry_ != nullptr) std::erase(*registry_, this);
  }

  InputTarget* GetInputTarget() override { return nullptr; }
  void ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) override {
    Note(&scrolls, ScrollCall{rect, dx, dy, false});
    // Only the part inside the buffer can move; a scroll wholly outside is recorded but marks
    // nothing dirty.
    PixelRect inside;
    PixelRect::Intersection(&inside, rect, PixelRect{0, 0, BUFFER_SIZE, BUFFER_SIZE});
    if (inside.IsEmpty()) return;
    buffer_.Scroll(inside, dx, dy);
    // The strips the move uncovered repaint.
    if (dy > 0) AddDirty(PixelRect{inside.x, inside.y, inside.width, dy});
    // Moving up uncovers the bottom: with a bottom edge at 64 and dy = -8, the strip starts at 56
    // and is 8 high. A negative dx does the same at the right edge.
    if (dy < 0)
      AddDirty(PixelRect{inside.x, static_cast<int32_t>(inside.Bottom()) + dy, inside.width, -dy});
    if (dx > 0) AddDirty(PixelRect{inside.x, inside.y, dx, inside.height});
    if (dx < 0)
      AddDirty(PixelRect{static_cast<int32_t>(inside.Right()) + dx, inside.y, -dx, inside.height});
  }
  int32_t ScrollContent(int32_t dx, int32_t dy, bool move_children_only) override {
    // No pixels are shifted in this mode, so the whole view is marked for repainting instead of
    // the uncovered strips.
    if (move_children_only) {
      Note(&scrolls, ScrollCall{PixelRect{0, 0, width, height}, dx, dy, true});
      AddDirty(PixelRect{0, 0, width, height});
    } else {
      ScrollRect(PixelRect{0, 0, width, height}, dx, dy);
    }
    return 0;
  }
  void PaintNow() override {
    // A paint that comes while the painter is out or updates are locked is counted and dropped.
    // The dirty area is kept, so a later PaintNow can still paint it.
    if (acquired || locks > 0) {
      ++skipped_paints;
      return;
    }
    if (dirty.IsEmpty() || paint_listener == nullptr) return;
    if (!paint_listener->CanPaintNow()) return;
    // dirty is emptied before the listener runs, so areas invalidated during the paint are kept
    // for the next one rather than wiped afterwards.
    const PixelRect rect = dirty;
    dirty = PixelRect{};
    Note(&painted, rect);
    paint_listener->Paint(rect, this);
  }
  // Locks are counted, so each lock needs its own unlock before painting resumes.
  void LockUpdates(bool lock) override { locks += lock ? 1 : -1; }
  void SetPosition(int32_t new_x, int32_t new_y) override {
    x = new_x;
    y = new_y;
  }
  void GetPosition(int32_t* out_x, int32_t* out_y) override {
    *out_x = x;
    *out_y = y;
  }
  void SetSize(int32_t new_width, int32_t new_height) override {
    width = new_width;
    height = new_height;
  }
  void GetSize(int32_t* out_width, int32_t* out_height) override {
    *out_width = width;
    *out_height = height;
  }
  void SetVisible(int32_t flag) override { visible = flag != 0; }
  bool IsShown() override { return visible; }
  void SetTextInputListener(TextInputProxy* listener) override { text_input = listener; }
  void SetPaintListener(ViewPaintListener* listener) override { paint_listener = listener; }
  void SetInputListener(ViewInputListener* listener) override { input_listener = listener; }
  void SetScrollListener(PortScrollListener*) override {}
  uint8_t IsKeyInputMode() override { return key_mode; }
  // An index outside 0 to 2 reads as not pressed instead of reaching past the array.
  bool IsButtonDown(int32_t index) override { return index >= 0 && index < 3 && buttons[index]; }
  void GetPointerPosition(int32_t* out_x, int32_t* out_y) override {
    *out_x = pointer.x;
    *out_y = pointer.y;
  }
  // Adds this view's offset and lets each parent add its own. Point (1, 1) in a view at (10, 5)
  // whose parent sits at (3, 4) becomes (11, 6), then (14, 10).
  void ToRoot(int32_t* out_x, int32_t* out_y, int32_t px, int32_t py) override {
    *out_x = px + x;
    *out_y = py + y;
    if (parent_ != nullptr) parent_->ToRoot(out_x, out_y, *out_x, *out_y);
  }
  void EndTextInput(const void*, const void*) override {}
  void BeginTextInput(int32_t, const uni_char*) override {}
  int32_t UpdateTextInputRect() override { return 0; }
  BitmapPainter* AcquirePainter() override {
    // A refusal leaves acquired unset, so PaintNow is not held back and no release is owed.
    if (refuse_painter) return nullptr;
    acquired = true;
    return &painter_;
  }
  void ReleasePainter() override { acquired = false; }
  void InvalidateRect(const PixelRect& rect) override {
    // A rectangle beyond the view is counted but still recorded and added unclipped, so the
    // listener can be given an area larger than the view.
    if (!PixelRect{0, 0, width, height}.ContainsRect(rect)) ++outside_invalidations;
    Note(&invalidations, rect);
    AddDirty(rect);
  }
  void OnTextInputCommitted(const uni_char*, int32_t) override {}
  int32_t OnTextInputChanged(const uni_char*, int32_t, int32_t) override { return 0; }
  PortWindow* GetWindow() override { return nullptr; }
  PortChildView* GetParent() override { return parent_; }

  // Rows follow one another, so (2, 1) reads entry 66. Both coordinates must lie within 0 to 63,
  // as nothing is checked here.
  uint32_t At(int32_t px, int32_t py) const { return pixels[size_t(py) * BUFFER_SIZE + px]; }

  struct ScrollCall {
    PixelRect rect;
    int32_t dx, dy;
    bool move_children_only;
  };

  // In the object, so that making a view allocates once.
  uint32_t pixels[BUFFER_SIZE * BUFFER_SIZE] = {};
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool acquired = false;
  bool refuse_painter = false;
  int32_t locks = 0;
  int32_t skipped_paints = 0;
  // Invalidations reaching past the view's size when they came.
  int32_t outside_invalidations = 0;
  uint8_t key_mode = 0;
  bool buttons[3] = {};
  PainterPoint pointer;
  PixelRect dirty;
  std::vector<PixelRect> invalidations;
  std::vector<PixelRect> painted;
  std::vector<ScrollCall> scrolls;
  ViewPaintListener* paint_listener = nullptr;
  ViewInputListener* input_listener = nullptr;
  TextInputProxy* text_input = nullptr;

 private:
  // dirty is one rectangle, so separate areas merge into one that covers them all: a top strip and
  // a left strip of the full buffer make the whole buffer dirty.
  void AddDirty(const PixelRect& rect) { dirty.UnionWith(rect); }
  // The records are the test's, not the view's: a sweep that fails their
  // growth loses an entry, never the view's work.
  template <class T>
  static void Note(std::vector<T>* list, const T& item) {
    try {
      list->push_back(item);
    } catch (const std::bad_alloc&) {
    }
  }

  PortChildView* parent_;
  std::vector<MemoryChildView*>* registry_;
  RecordingFontEngine fonts_;
  PixelBuffer buffer_;
  // Declared after fonts_ and buffer_, so it is destroyed before the two objects it uses.
  BitmapPainter painter_{&fonts_};
};

// Makes memory views and lists those alive in made; fail_next answers the
// next request with a failure.
class MemoryViewFactory : public ViewPlatformFactory {
 public:
  // Installs itself for its lifetime and puts the earlier factory back at the end, so nested
  // factories must be destroyed in reverse order.
  MemoryViewFactory() : previous_(ContainerViewNode::GetPlatformFactory()) {
    ContainerViewNode::SetPlatformFactory(this);
    // Room is reserved up front so that listing a view never allocates; Make refuses a view once
    // this capacity is full.
    made.reserve(64);
  }
  ~MemoryViewFactory() override { ContainerViewNode::SetPlatformFactory(previous_); }

  Status CreateInWindow(Own<PortChildView>* out, PortWindow*) override {
    return Make(out, nullptr);
  }
  Status CreateInView(Own<PortChildView>* out, PortChildView* parent) override {
    return Make(out, parent);
  }

  Status fail_next = STATUS_OK;
  std::vector<MemoryChildView*> made;

 private:
  Status Make(Own<PortChildView>* out, PortChildView* parent) {
    // The failure is cleared as it is returned, so only one request fails and the next is served
    // normally.
    if (fail_next.IsError()) {
      const Status status = fail_next;
      fail_next = STATUS_OK;
      return status;
    }
    Own<MemoryChildView> view = MakeOwn<MemoryChildView>(parent, &made);
    // The full list is tested before push_back, which then cannot reallocate or throw. A view
    // refused here was not listed yet, so its destructor finds nothing to erase.
    if (view == nullptr || made.size() == made.capacity()) return STATUS_NO_MEMORY;
    // Listed before the move below, which leaves view empty. The entry is a plain pointer; the
    // caller owns the view.
    made.push_back(view.get());
    *out = std::move(view);
    return STATUS_OK;
  }

  ViewPlatformFactory* previous_;
};
