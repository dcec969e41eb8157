// Random geometry, content sizes, zooms, scrolls and pointer pans on a
// document view with its scroll bars: every scroll the view carries out
// ends inside the content (or at its start when the content is smaller
// than the view), the bars keep within their ranges, and nothing
// overflows on the way.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/port/port_ui_defaults.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "fuzz/fuzz_support.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return size_ == 0; }
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // Takes up to four bytes in the byte order of the machine and leaves the missing ones 0, so a
  // last pair 01 02 gives 0x0201 = 513 on a little-endian one.
  int32_t Word() {
    uint32_t v = 0;
    const size_t n = size_ < 4 ? size_ : 4;
    std::memcpy(&v, data_, n);
    data_ += n;
    size_ -= n;
    return static_cast<int32_t>(v);
  }
  // Mostly page-sized values, sometimes anything.
  int32_t Size() {
    // The word is read before the byte that decides its use. The remainder is taken unsigned so
    // that it can't be negative: -1 becomes 4294967295 % 5000 = 2295. When the low three bits of
    // the byte are 0 the word passes unchanged, negative or huge.
    const int32_t v = Word();
    return (Byte() & 7) == 0 ? v : int32_t(uint32_t(v) % 5000);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

class Bars : public PortUiDefaults {
 public:
  // Height and width differ, so mixing up the two bars would change the geometry.
  int32_t GetScrollbarHeight() override { return 13; }
  int32_t GetScrollbarWidth() override { return 16; }
  uint32_t GetUiColor(int32_t) override { return 0; }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 1; }
  int32_t ButtonsTakeFocus() override { return 1; }
};

class Window : public ViewWindow {
 public:
  void RaiseErrorStatus(Status) override {}
  int32_t GetWindowType() override { return 0; }
  void OnUpdatesResumed() override {}
  bool HasContentOfItsOwn() override { return false; }
};

// The two flags are plain fields so that operation 10 can flip them between calls; the view sees
// them through the overrides.
class Page : public ViewPageDocument {
 public:
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView*) override { return STATUS_OK; }
  void ClearFixedContentFlags() override {}
  bool IsRootRightToLeft() override { return right_to_left; }
  bool HasFixedPositionContent() override { return fixed; }
  bool right_to_left = false;
  bool fixed = false;
};

// Hands out pointers to its own members, so it has to outlive the view that was given it.
class Manager : public ViewNavigationManager {
 public:
  ViewWindow* GetWindow() override { return &window; }
  int32_t GetLoadState() override { return VIEW_LOAD_STATE_SHOWN; }
  bool IsTopDocument() override { return true; }
  ViewPageDocument* GetCurrentDocument() override { return &page; }
  Window window;
  Page page;
};

class Node : public DocumentViewNode {
 public:
  bool IsShownInTree() override { return true; }
  void Invalidate(const PixelRect&) override {}
  void LockUpdates(bool) override {}
  void GetContainerPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  bool Scroll(int32_t, int32_t) override { return true; }
  int32_t QueryPress() override { return 5; }
};

// Holds a 64-bit result at the nearest 32-bit limit instead of letting it wrap to the other sign.
int32_t Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// Content 1000 high in a visible height of 320 allows y from 0 to 680; content 200 high gives
// -120, and then only y = 0 passes. Horizontally the range starts at minus the left overflow: with
// an overflow of 50, a width of 400 and 240 visible, x may run from -50 to 160.
void CheckInsideContent(DocumentView& view) {
  PixelRect visible;
  view.GetVisibleDocRect(&visible);
  int32_t x = 0, y = 0;
  view.GetViewPosition(&x, &y);
  // Widened before the subtraction, since the content size can be any 32-bit value and the
  // difference might not fit.
  const int32_t max_y = Clamp(int64_t{view.GetContentHeight()} - visible.height);
  fuzz::Check(y >= 0);
  fuzz::Check(y <= (max_y > 0 ? max_y : 0));
  const int32_t min_x = Clamp(-int64_t{view.GetLeftOverflow()});
  const int32_t max_x = Clamp(int64_t{view.GetContentWidth()} - visible.width);
  fuzz::Check(x >= min_x);
  // When the content is narrower than the view, max_x falls below min_x and x has to be exactly
  // min_x.
  fuzz::Check(x <= (max_x > min_x ? max_x : min_x));
}

void CheckBars(DocumentView& view) {
  for (ScrollbarWidget* bar : {view.GetVerticalScrollbar(), view.GetHorizontalScrollbar()}) {
    // The view may have no bar in a direction; there is then no range to check.
    if (!bar) continue;
    fuzz::Check(bar->GetIntValue() >= bar->GetMinimum());
    fuzz::Check(bar->GetIntValue() <= bar->GetMaximum());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  InputRouter router;
  InputRouter::SetCurrent(&router);
  {
    Bars bars;
    Manager manager;
    Node node;
    // Declared after the hosts it points to, so it is destroyed before them.
    DocumentView view;
    view.SetNavigationManager(&manager);
    view.SetUiDefaults(&bars);
    view.SetViewNode(&node);
    if (view.CreateScrollbars() != STATUS_OK) return 0;
    view.SetGeometry(0, 0, 240, 320, 0, 0, true, true);
    int ops = 0;
    // The count is raised before it is compared, so at most 199 operations run, which bounds the
    // time a long input takes.
    while (!in.Empty() && ++ops < 200) {
      switch (in.Byte() % 12) {
        case 0: {
          // The height comes first in the input though SetSize takes the width first; swapping
          // these lines would change what a stored input does. Both end up between 0 and 1999.
          const auto height = int32_t(uint32_t(in.Word()) % 2000);
          const auto width = int32_t(uint32_t(in.Word()) % 2000);
          view.SetSize(width, height);
          break;
        }
        case 1: {
          const int32_t width = in.Size(), height = in.Size(), left = in.Size();
          const bool force = in.Byte() & 1;
          const bool scroll = in.Byte() & 1;
          // Read y first and passed x first. As locals the values have a fixed reading order,
          // which call arguments would not.
          const int32_t scroll_y = in.Word();
          const int32_t scroll_x = in.Word();
          view.SetContentSizeAndScroll(width, height, left, scroll_x, scroll_y, scroll, force);
          break;
        }
        case 2: {
          const bool relayout = in.Byte() & 1;
          // The added 1 keeps the scale between 1 and 1000, never 0.
          view.SetScale(1 + int32_t(uint32_t(in.Word()) % 1000), relayout);
          break;
        }
        case 3: {
          int32_t x = 0, y = 0;
          // The position before the scroll is kept for the comparison below. A request for the
          // place where the view already stands is not checked, as it needs no scroll.
          view.GetViewPosition(&x, &y);
          const int32_t tx = in.Word(), ty = in.Word();
          const bool force = in.Byte() & 1;
          const bool a = in.Byte() & 1;
          view.ScrollToNow(tx, ty, a, force);
          if (tx != x || ty != y) CheckInsideContent(view);
          break;
        }
        case 4:
          (void)view.ScrollByX(in.Word());
          break;
        case 5:
          (void)view.ScrollByY(in.Word());
          break;
        case 6: {
          ViewPoint delta{in.Word(), in.Word()};
          (void)view.ScrollByPoint(&delta);
          break;
        }
        case 7: {
          const bool press_flag = in.Byte() & 1;
          (void)view.BeginPan(ViewPoint{in.Word(), in.Word()}, press_flag);
          break;
        }
        // A move or an end may come without a pan having begun, as the operations follow the input
        // in any order.
        case 8:
          (void)view.MovePan(ViewPoint{in.Word(), in.Word()}, view.GetInputTarget());
          break;
        case 9:
          (void)view.EndPanAndClear();
          break;
        case 10:
          // Changing the page alone tells the view nothing; UpdateScrollbars makes it look at its
          // bars again.
          manager.page.right_to_left = in.Byte() & 1;
          manager.page.fixed = in.Byte() & 1;
          view.UpdateScrollbars(true);
          break;
        case 11: {
          // Read ahead of the rectangle to fix the order. Any 32-bit value is passed on, 0 and
          // negative ones included.
          const int32_t percent = in.Word();
          view.ZoomAroundRect(PixelRect{in.Word(), in.Word(), in.Word(), in.Word()}, percent);
          break;
        }
      }
      // Runs after each operation, while the position itself is checked only after ScrollToNow.
      CheckBars(view);
    }
  }
  // The block above has ended, so the view was destroyed while the router was still current. The
  // pointer is cleared before the router itself goes out of scope.
  InputRouter::SetCurrent(nullptr);
  return 0;
}
