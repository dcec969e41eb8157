// Random pans, zooms, layouts and ticks with extreme values through the
// platform view: nothing divides by zero or overflows (the sanitizers watch),
// the screen lock is never left held, and at rest the visible rectangle lies
// inside the document.
#include <climits>
#include <cstdint>

#include "core/port/port_window.h"
#include "fuzz/fuzz_support.h"
#include "platforms/winmob/port/views/win_port_view.h"

namespace {

// The view's surroundings: a fixed screen, a clock that moves only when the test moves it, and a
// lock that merely counts.
class Host : public PortViewHost {
 public:
  Host() {
    screen.display = PixelRect{0, 0, 240, 320};
    screen.layoutWidth = 960;
  }
  // A count rather than a flag, so nested locks are fine, and both a missing unlock (1) and an
  // extra one (-1) show up as nonzero.
  void Lock() override { ++depth; }
  void Unlock() override { --depth; }
  const PortViewScreen& GetScreen() override { return screen; }
  int32_t ScrollCore(PortWindow*, int32_t, int32_t) override { return 0; }
  int32_t ZoomCore(PortWindow*, int32_t) override { return 0; }
  // Splits the millisecond clock: the starting 5000 reads as 5 seconds and 0 milliseconds.
  void GetTickTime(uint32_t* seconds, uint32_t* milliseconds) override {
    *seconds = static_cast<uint32_t>(now / 1000);
    *milliseconds = static_cast<uint32_t>(now % 1000);
  }
  void* GetCoreThread() override { return nullptr; }
  bool GetWindowPosition(PortWindow*, int32_t* x, int32_t* y) override {
    *x = *y = 0;
    return true;
  }
  PortViewScreen screen;
  int depth = 0;
  uint64_t now = 5000;
};

// Turns the input into operands. Past the end each byte reads as 0, so an operation cut short
// still runs, with zeros for what is missing.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Value() {
    static const int32_t extremes[] = {0, 1, -1, INT32_MAX, INT32_MIN, 65536, -65536, 1 << 30};
    const uint8_t kind = Byte();
    // Kinds 0 to 31 pick an extreme, so 11 gives entry 3, INT32_MAX. Other kinds read two more
    // bytes, high first, for -32768 to 32767: 0x80 0x05 is 32773, giving 5.
    if (kind < 32) return extremes[kind % 8];
    const uint8_t high = Byte();
    const uint8_t low = Byte();
    return static_cast<int32_t>((high << 8 | low) - 32768);
  }
  // Braces evaluate left to right, so the bytes map to the four fields in a fixed order.
  PixelRect Rect() { return PixelRect{Value(), Value(), Value(), Value()}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Declared first so that it outlives the window and the view, which is built with a pointer to
  // it.
  Host host;
  PortViewHost::Install(&host);
  Own<PortWindow> window;
  fuzz::Check(PortWindow::Create(&window).IsOk());
  WinPortView view(&host);
  fuzz::Check(view.Init(window.get()).IsOk());
  Reader in{data, size};
  // Mirror the last layout given to the view, for the bounds check at the end; they stay 0 if no
  // layout operation runs.
  int32_t document_width = 0, document_height = 0;
  for (int op = 0; in.More() && op < 400; ++op) {
    // Remainders 0 to 12 have their own case and 13 falls to the default: a byte of 27 toggles the
    // zoom.
    switch (in.Byte() % 14) {
      case 0: {
        // Read into locals because the evaluation order of call arguments is unspecified, and an
        // input must replay the same way under every compiler. The cases below do likewise.
        const int32_t dy = in.Value();
        const int32_t dx = in.Value();
        view.PanBy(dx, dy);
        break;
      }
      case 1:
        view.EndPan();
        break;
      case 2:
        view.SetVisibleRect(in.Rect());
        break;
      case 3: {
        const int32_t duration_ms = in.Value();
        view.AnimateTo(in.Rect(), duration_ms);
        break;
      }
      case 4:
        // The only place the clock moves during the loop, by 0 to 1020 ms, so time stands still
        // between other operations.
        host.now += in.Byte() * 4;
        view.Tick();
        break;
      case 5: {
        const bool animate = in.Byte() & 1;
        const int32_t step = in.Byte() & 1;
        const int32_t anchor_y = in.Value();
        view.ZoomIn(0, anchor_y, step, animate);
        break;
      }
      case 6: {
        const bool animate = in.Byte() & 1;
        const int32_t step = in.Byte() & 1;
        view.ZoomOut(step, animate);
        break;
      }
      case 7: {
        const int32_t duration_ms = in.Byte() & 1 ? 300 : 0;
        view.ZoomToPercent(in.Value(), duration_ms);
        break;
      }
      case 8: {
        const int32_t sx = in.Value(), sy = in.Value(), p = in.Value();
        document_width = in.Value();
        document_height = in.Value();
        view.SetLayout(sx, sy, p, document_width, document_height);
        break;
      }
      case 9: {
        const PixelRect full_rect = in.Rect();
        view.SetFocusRects(in.Rect(), full_rect);
        break;
      }
      case 10:
        view.ScrollIntoView(in.Rect());
        break;
      case 11: {
        // The second conversion works on the first one's result, so extreme points pass through
        // both. The results are not checked; the calls only have to run without a sanitizer
        // report.
        int32_t x = in.Value(), y = in.Value();
        view.ScreenToCorePoint(&x, &y);
        view.ScreenToDocumentPoint(&x, &y);
        PixelRect r, f;
        view.GetSourceRect(&r);
        view.GetFocusRectsOnScreen(&r, &f);
        view.GetFitZoom();
        view.GetReadableWidth(0);
        break;
      }
      case 12: {
        const int32_t min_from_host = in.Byte() & 1;
        view.SetMinZoom(in.Value(), min_from_host);
        const int32_t max_from_host = in.Byte() & 1;
        view.SetMaxZoom(in.Value(), max_from_host);
        view.SetDefaultZoom(in.Value());
        break;
      }
      default: {
        const bool animate = in.Byte() & 1;
        view.ZoomToggle(0, in.Value(), animate);
        break;
      }
    }
    // Checked after each operation, so a failure points at the operation that left the lock
    // unbalanced.
    fuzz::Check(host.depth == 0);
  }
  // Let any animation end, then look at the rectangle at rest.
  host.now += 1u << 30;
  view.Tick();
  PixelRect r;
  view.GetVisibleRect(&r);
  if (view.GetMode() <= 3 && r.width > 0) {
    fuzz::Check(r.x >= 0 && r.y >= 0);
    // The far edge is checked only when the rectangle fits. In a document 100 wide, a rectangle 80
    // wide may start at 20 but not at 21, while one 240 wide need only have x at 0 or more.
    if (r.width <= document_width) fuzz::Check(r.Right() <= document_width);
    if (r.height <= document_height) fuzz::Check(r.Bottom() <= document_height);
  }
  // The host is a local, so its installed pointer must be cleared before the function returns.
  PortViewHost::Install(nullptr);
  return 0;
}
