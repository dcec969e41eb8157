// Byte-coded compositor trees: views added, removed, moved, hidden, layered,
// restacked, invalidated and scrolled, painted now and then. Every view's
// dirty list keeps at most five rectangles inside its bounds, and the back
// buffer always equals a full repaint of the tree.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"

namespace {

using compositor_test::Expected;
using compositor_test::PatternView;
using compositor_test::Screen;

// Hands out the input byte by byte. Past the end Next answers 0, so an operation cut short still
// gets all its arguments.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  int Next() { return at < size ? data[at++] : 0; }
  // Maps a byte to -range..range. For range 40, byte 200 gives 200 % 81 - 40 = -2, and an
  // exhausted input gives -40.
  int Signed(int range) { return Next() % (2 * range + 1) - range; }
};

// Keeps a flat list of the live views beside the real tree, with the desktop at index 0. The
// screen is borrowed and must outlive this object.
class Tree {
 public:
  explicit Tree(Screen* screen) : screen_(screen) { views_.push_back(screen->Desktop()); }

  void Run(Reader* in) {
    for (int op = 0; in->More() && op < 300; ++op) Step(in);
    // The closing paint checks damage left by operations after the last one that painted.
    Paint();
  }

 private:
  PatternView* Pick(Reader* in) {
    if (views_.size() < 2) return nullptr;
    // Index 0 is skipped, so the desktop is never deleted, moved or hidden. The cast holds because
    // every view after it was made by Step as a PatternView.
    return static_cast<PatternView*>(views_[1 + in->Next() % (views_.size() - 1)]);
  }
  PixelRect Rect(Reader* in) {
    // Braced initialisers are evaluated left to right, so the bytes are read in a fixed order.
    // Sides run from 0 to 63, so empty rectangles occur too.
    return PixelRect{in->Signed(40), in->Signed(40), in->Next() % 64, in->Next() % 64};
  }

  void Step(Reader* in) {
    const int op = in->Next() % 10;
    // With 16 views already listed, operation 0 goes on to Pick and ends in the default case,
    // which paints.
    if (op == 0 && views_.size() < 16) {
      const PixelRect rect = Rect(in);
      const int seed = in->Next();
      auto* v = new PatternView(seed, rect);
      CompositorView* parent = views_[in->Next() % views_.size()];
      CompositorView* after = nullptr;
      // One byte is read per existing child, and the last child with an odd byte becomes the one
      // to insert after. Null remains when there is none.
      for (CompositorView* c = parent->firstChild; c != nullptr; c = c->nextSibling) {
        if (in->Next() & 1) after = c;
      }
      CompositorView::AddChild(parent, v, after);
      views_.push_back(v);
      return;
    }
    PatternView* v = Pick(in);
    if (v == nullptr) return;
    switch (op) {
      case 1: {
        std::vector<CompositorView*> kept;
        // Drops v and every view below it from the list. This has to come before the delete, since
        // the walk reads parent links that run through v.
        for (CompositorView* w : views_) {
          bool inside = false;
          for (CompositorView* a = w; a != nullptr; a = a->parent) inside = inside || a == v;
          if (!inside) kept.push_back(w);
        }
        views_ = kept;
        delete v;
        break;
      }
      case 2:
        CompositorView::SetRect(v, Rect(in), true);
        break;
      case 3:
        CompositorView::SetVisible(v, !v->visible);
        break;
      case 4:
        CompositorView::Restack(
            v, in->Next() & 1 ? CompositorView::RESTACK_TOP : CompositorView::RESTACK_BOTTOM);
        break;
      case 5:
        CompositorView::SetLayered(v, !v->layered);
        break;
      case 6:
        v->seed = in->Next();
        // A new seed changes what the view should show, so its whole area, in its own coordinates,
        // is marked for repainting.
        CompositorView::Invalidate(v, PixelRect{0, 0, v->rect.width, v->rect.height}, false);
        break;
      case 7: {
        const bool with_children = in->Next() & 1;
        CompositorView::Invalidate(v, Rect(in), with_children);
        break;
      }
      case 8: {
        // Views made or resized here have sides of at most 63, so shifts of up to 70 can also push
        // the whole content out of view.
        const int32_t dx = in->Signed(70), dy = in->Signed(70);
        CompositorView::Scroll(v, PixelRect{0, 0, v->rect.width, v->rect.height}, dx, dy,
                               in->Next() & 1);
        v->scrollX += dx;
        v->scrollY += dy;
        break;
      }
      default:
        Paint();
        break;
    }
  }

  void Paint() {
    CompositorView::PaintNow(screen_->view, true);
    // The list limits are checked for the desktop too, and straight after painting. The pixel
    // comparison then catches damage that was never recorded or was lost.
    for (CompositorView* v : views_) {
      fuzz::Check(v->dirtyList.Count() <= 5);
      for (int32_t i = 0; i < v->dirtyList.Count(); ++i)
        fuzz::Check(v->dirtyBounds.ContainsRect(v->dirtyList[i]));
    }
    fuzz::Check(screen_->pixels == Expected(*screen_));
  }

  Screen* screen_;
  std::vector<CompositorView*> views_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Screen screen(48, 40);
  Tree tree(&screen);
  tree.Run(&in);
  return 0;
}
