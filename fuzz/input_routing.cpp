// Byte-coded view trees with overlays over them and pointer and wheel events
// between changes, views removed in between: the capture view is always a
// view of the tree (or none), and after a paint the back buffer equals a
// full repaint of the tree with the shown overlays drawn on top, in order.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"
#include "platforms/winmob/port/views/screen_overlay.h"

namespace {

using compositor_test::Expected;
using compositor_test::PatternView;
using compositor_test::Screen;

// Reading past the end gives 0, so an operation cut short by the end of the input still completes
// with defined operands.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  int Next() { return at < size ? data[at++] : 0; }
  // Gives -range to range: with range 30, byte 70 becomes 70 % 61 - 30 = -21. Past the end it
  // gives -range.
  int Signed(int range) { return Next() % (2 * range + 1) - range; }
};

// One flat colour for each overlay lets Session::Paint work out the expected pixels by filling the
// shown rectangle.
class SolidOverlay final : public ScreenOverlay {
 public:
  explicit SolidOverlay(uint32_t colour) : colour(colour) {}
  void Paint(const PixelRect& rect, PixelBuffer* target) override {
    for (int32_t y = rect.y; y < rect.Bottom(); ++y) {
      for (int32_t x = rect.x; x < rect.Right(); ++x) {
        // The clip test comes before PixelAddress, so no address is asked for outside the target's
        // clip.
        if (!PixelRect::ContainsPoint(target->clip, x, y)) continue;
        int32_t stride;
        *reinterpret_cast<uint32_t*>(target->PixelAddress(x, y, &stride)) = colour;
      }
    }
  }
  uint32_t colour;
};

class Session {
 public:
  explicit Session(Screen* screen) : screen_(screen) {
    views_.push_back(screen->Desktop());
    for (uint32_t i = 0; i < 3; ++i) {
      // The colours are 0xFF400000, 0xFF800000 and 0xFFC00000 and the sizes 3 by 5, 7 by 7 and 11
      // by 9, so a wrong drawing order shows wherever overlays overlap.
      overlays_.push_back(std::make_unique<SolidOverlay>(0xFF000000u | (0x400000u * (i + 1))));
      fuzz::Check(overlays_.back()->SetSize(int32_t(3 + 4 * i), int32_t(5 + 2 * i), 0).IsOk());
    }
  }

  void Run(Reader* in) {
    for (int op = 0; in->More() && op < 300; ++op) {
      Step(in);
      CheckCapture();
    }
    // A last paint compares the pixels even if the input never chose the paint operation.
    Paint();
  }

 private:
  // Skips the desktop at index 0, which is not to be removed or changed. With four views, byte 7
  // picks 1 + 7 % 3 = 2. With the desktop alone it returns null and reads no byte.
  PatternView* Pick(Reader* in) {
    if (views_.size() < 2) return nullptr;
    return static_cast<PatternView*>(views_[1 + in->Next() % (views_.size() - 1)]);
  }
  PixelRect Rect(Reader* in) {
    // A braced list is evaluated left to right, so the bytes are read in a fixed order. Sides run
    // from 0 to 47, so empty rectangles occur too.
    return PixelRect{in->Signed(30), in->Signed(30), in->Next() % 48, in->Next() % 48};
  }
  // Serves for both coordinates. The range of -60 to 60 reaches beyond the 48 by 40 screen on
  // every side.
  int32_t X(Reader* in) { return in->Signed(60); }

  void Step(Reader* in) {
    CompositorRoot* root = screen_->view;
    const int op = in->Next() % 12;
    switch (op) {
      case 0: {
        if (views_.size() >= 12) return;
        const PixelRect rect = Rect(in);
        const auto seed = uint32_t(in->Next());
        auto* v = new PatternView(seed, rect);
        CompositorView::AddChild(views_[in->Next() % views_.size()], v, nullptr);
        views_.push_back(v);
        return;
      }
      case 1: {
        PatternView* v = Pick(in);
        if (!v) return;
        // Drops v and all its descendants from the list, so that no later step picks a view of the
        // removed subtree. The walk up the parent links has to be done before v is deleted.
        std::vector<CompositorView*> kept;
        for (CompositorView* w : views_) {
          bool inside = false;
          for (CompositorView* a = w; a != nullptr; a = a->parent) inside = inside || a == v;
          if (!inside) kept.push_back(w);
        }
        views_ = kept;
        // The capture view may be v or lie below it. CheckCapture runs right after this step, so
        // the root must have let go of it by then.
        CompositorView::RemoveChild(v->parent, v, false);
        delete v;
        return;
      }
      case 2:
        if (PatternView* v = Pick(in)) CompositorView::SetRect(v, Rect(in), true);
        return;
      case 3:
        if (PatternView* v = Pick(in)) CompositorView::SetVisible(v, !v->visible);
        return;
      case 4: {
        SolidOverlay* o = overlays_[size_t(in->Next() % 3)].get();
        if (o->Owner())
          ScreenOverlay::Remove(screen_->view, o);
        else
          ScreenOverlay::Add(screen_->view, o);
        return;
      }
      case 5: {
        SolidOverlay* o = overlays_[size_t(in->Next() % 3)].get();
        // Read into locals one by one, because C++ leaves the evaluation order of function
        // arguments open and the same input must replay the same way.
        const int32_t y = X(in);
        const int32_t x = X(in);
        ScreenOverlay::MoveTo(o, x, y);
        if (in->Next() % 4 == 0) {
          const int hot_y = in->Signed(3);
          const int hot_x = in->Signed(3);
          ScreenOverlay::SetHotSpot(o, hot_x, hot_y);
        }
        return;
      }
      case 6: {
        const int button = 1 + in->Next() % 3;
        const int32_t y = X(in);
        const int32_t x = X(in);
        // Presses and releases are chosen independently, so a release without a press, a second
        // press, or a removal between the two can all occur.
        CompositorView::DispatchPointerDown(root, x, y, button, 1);
        return;
      }
      case 7: {
        const int button = 1 + in->Next() % 3;
        const int32_t y = X(in);
        const int32_t x = X(in);
        CompositorView::DispatchPointerUp(root, x, y, button);
        return;
      }
      case 8: {
        const int32_t y = X(in);
        const int32_t x = X(in);
        CompositorView::DispatchPointerMove(root, x, y);
        return;
      }
      case 9: {
        const bool direction = in->Next() & 1;
        const int amount = in->Signed(5);
        const int32_t y = X(in);
        const int32_t x = X(in);
        CompositorView::DispatchWheel(root, x, y, amount, direction);
        return;
      }
      case 10:
        if (PatternView* v = Pick(in)) {
          v->seed = uint32_t(in->Next());
          // Setting the seed directly tells the compositor nothing, so the whole view is
          // invalidated by hand, in its own coordinates.
          CompositorView::Invalidate(v, PixelRect{0, 0, v->rect.width, v->rect.height}, false);
        }
        return;
      default:
        Paint();
        return;
    }
  }

  void CheckCapture() {
    CompositorView* capture = screen_->view->captureView;
    if (!capture) return;
    bool live = false;
    // Compares addresses only and never follows the capture pointer, so one left pointing at a
    // deleted view is reported rather than read.
    for (CompositorView* v : views_) live = live || v == capture;
    fuzz::Check(live);
  }

  void Paint() {
    CompositorView::PaintNow(screen_->view, true);
    std::vector<uint32_t> expected = Expected(*screen_);
    // Drawn first to last: the list's head is under the others.
    for (ScreenOverlay* o = screen_->view->overlays; o; o = o->Next()) {
      fuzz::Check(o->IsShown());
      const PixelRect& r = o->ShownRect();
      // Clamped to the screen, as overlays may hang over its edges: 5 rows from y = -2 fill rows 0
      // to 2.
      for (int64_t y = std::max(r.y, 0); y < std::min<int64_t>(r.Bottom(), screen_->height); ++y)
        for (int64_t x = std::max(r.x, 0); x < std::min<int64_t>(r.Right(), screen_->width); ++x)
          expected[size_t(y) * size_t(screen_->width) + size_t(x)] =
              static_cast<SolidOverlay*>(o)->colour;
    }
    // Compares every pixel, so an area that some change failed to invalidate shows up here.
    fuzz::Check(screen_->pixels == expected);
  }

  Screen* screen_;
  // The desktop stays at index 0, followed by the pattern views still in the tree. The list does
  // not own them.
  std::vector<CompositorView*> views_;
  std::vector<std::unique_ptr<SolidOverlay>> overlays_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Screen screen(48, 40);
  {
    // The inner scope ends the session first, so its overlays are destroyed while the screen they
    // may be added to still exists.
    Session session(&screen);
    session.Run(&in);
  }
  return 0;
}
