// Windows on the display: each window's 32-bit surface, its update area and
// WM_PAINT, and, with an X display, an X window fed by XPutImage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platforms/wince/src/gdi/gdi_objects.h"
#include "platforms/wince/src/internal.h"
#include "wince/gdi.h"
#include "wince/stand_in.h"
#include "wince/window.h"

namespace wince {

namespace {

// The surface holds the pixels that count and the X window is only a copy of it. A window that is
// hidden, or has no X display, can therefore still be drawn on and read back.
struct DisplayWindow {
  RECT place{0, 0, 0, 0};
  bool visible = false;
  gdi::Bitmap surface;
  // Bounding box of everything invalidated since the last BeginPaint, in surface coordinates. Left
  // not below right means nothing is waiting.
  RECT update{0, 0, 0, 0};
  // True from a successful post of WM_PAINT until BeginPaint, so repeated invalidations share one
  // message.
  bool paint_posted = false;
  // Zero means no X window exists: none made yet, window destroyed, or connection closed or lost.
  Window x_window = 0;
  // Window contexts open on the surface: a destroyed window's record goes
  // with the last of them.
  int contexts = 0;
  bool destroyed = false;
};

struct DisplayState {
  // Records are held by pointer so that their addresses survive a rehash: open contexts keep a
  // pointer to the surface inside.
  std::unordered_map<HWND, std::unique_ptr<DisplayWindow>> windows;
  // Tells a name given through SetDisplay, even an empty one, from no name at all, where the
  // DISPLAY variable decides.
  bool name_set = false;
  std::string name;
  // Limits opening to one attempt. Without it, every drawing call would try again after a failure.
  bool tried = false;
  Display* display = nullptr;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

bool g_lost = false;

// X errors are the stand-in's own business: reported nowhere, never fatal.
int IgnoreError(Display*, XErrorEvent*) { return 0; }
// Xlib ends the process after an I/O error unless an exit handler returns. This handler only
// records the loss, and KeepRunning, set per connection, lets the call come back.
int NoteLoss(Display*) {
  g_lost = true;
  return 0;
}
void KeepRunning(Display*, void*) { g_lost = true; }

// Gives the connection, opening it on first use, or null when there is none. Callers ask again
// each time instead of keeping the pointer, since a loss noticed in between retires it here.
Display* XDisplay() {
  DisplayState& state = State();
  if (g_lost && state.display != nullptr) {
    // A lost connection cannot be closed cleanly; it is kept aside for the
    // rest of the process, and its windows are gone with it.
    static std::vector<Display*>* lost = new std::vector<Display*>;
    lost->push_back(state.display);
    state.display = nullptr;
    for (auto& [window, record] : state.windows) record->x_window = 0;
  }
  // After a loss, tried is still true, so this returns null and work goes on with surfaces alone
  // until CloseDisplay clears the flag.
  if (state.display != nullptr || state.tried) return state.display;
  state.tried = true;
  std::string name = state.name;
  if (!state.name_set) {
    const char* env = std::getenv("DISPLAY");
    name = env != nullptr ? env : "";
  }
  if (name.empty()) return nullptr;
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(NoteLoss);
  g_lost = false;
  state.display = XOpenDisplay(name.c_str());
  if (state.display != nullptr) XSetIOErrorExitHandler(state.display, KeepRunning, nullptr);
  return state.display;
}

void CloseDisplay() {
  DisplayState& state = State();
  // Requests go out only on a live connection; the ids and flags below are reset either way, so
  // the next XDisplay call starts afresh.
  if (state.display != nullptr && !g_lost) {
    for (auto& [window, record] : state.windows) {
      if (record->x_window != 0) XDestroyWindow(state.display, record->x_window);
    }
    XCloseDisplay(state.display);
  }
  for (auto& [window, record] : state.windows) record->x_window = 0;
  state.display = nullptr;
  state.tried = false;
}

// Gives the surface the asked size, each side held to 1 through MAX_SIDE. The same size keeps the
// pixels; a new size drops them for zeroed ones. For 200 by 100 the stride is 800 bytes and the
// buffer 80000.
bool Shape(gdi::Bitmap& surface, int width, int height) {
  width = std::clamp(width, 1, static_cast<int>(gdi::MAX_SIDE));
  height = std::clamp(height, 1, static_cast<int>(gdi::MAX_SIDE));
  if (surface.pixels && surface.width == width && surface.height == height) return true;
  size_t stride = static_cast<size_t>(width) * 4;
  surface.pixels.reset(new uint8_t[stride * static_cast<size_t>(height)]());
  surface.width = width;
  surface.height = height;
  surface.stride = stride;
  surface.layout = gdi::LayoutForDepth(32);
  surface.top_down = true;
  return true;
}

// Lookup only, without asking IsWindow, so it also finds the record of a destroyed window that
// still has contexts. Record below makes a missing one, but for live windows only.
DisplayWindow* FindWindowRecord(HWND window) {
  auto found = State().windows.find(window);
  return found == State().windows.end() ? nullptr : found->second.get();
}

DisplayWindow* Record(HWND window) {
  if (!IsWindow(window)) return nullptr;
  DisplayWindow* record = FindWindowRecord(window);
  if (record != nullptr) {
    // A handle given again to a new window.
    record->destroyed = false;
    return record;
  }
  auto made = std::make_unique<DisplayWindow>();
  // A record has pixels from the start, so a context opened before any placement has something to
  // point at.
  Shape(made->surface, 1, 1);
  record = made.get();
  State().windows.emplace(window, std::move(made));
  return record;
}

// Copies part of the surface to the same spot in the X window. The area is first cut to the
// surface: on a 200 by 100 surface, -10,5,50,300 becomes 0,5,50,100, a copy of 50 by 95.
void Put(DisplayWindow& record, RECT area) {
  Display* display = XDisplay();
  if (display == nullptr || record.x_window == 0) return;
  RECT all{0, 0, record.surface.width, record.surface.height};
  area.left = std::max(area.left, all.left);
  area.top = std::max(area.top, all.top);
  area.right = std::min(area.right, all.right);
  area.bottom = std::min(area.bottom, all.bottom);
  if (area.left >= area.right || area.top >= area.bottom) return;
  int screen = DefaultScreen(display);
  // The image wraps the surface memory without copying: 24 bits of colour in 32-bit units, with
  // rows one surface stride apart.
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(record.surface.pixels.get()),
                               static_cast<unsigned>(record.surface.width), static_cast<unsigned>(record.surface.height),
                               32, static_cast<int>(record.surface.stride));
  if (image == nullptr) return;
  XPutImage(display, record.x_window, DefaultGC(display, screen), image, area.left, area.top, area.left, area.top,
            static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
  // XDestroyImage would free the data as well, but that array belongs to the surface.
  image->data = nullptr;  // the surface's own pixels
  XDestroyImage(image);
  XSync(display, False);
}

// Exposed parts are drawn again from the surfaces.
void Pump() {
  Display* display = XDisplay();
  if (display == nullptr) return;
  // XNextEvent blocks on an empty queue, so XPending is asked first. The loss flag is tested each
  // round because Put can lose the connection inside the loop.
  while (!g_lost && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != Expose) continue;
    for (auto& [window, record] : State().windows) {
      if (record->x_window != event.xexpose.window) continue;
      // X reports a corner and a size, while RECT wants edges: 10,20 with size 30 by 40 becomes
      // 10,20,40,60.
      Put(*record, RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height});
    }
  }
}

void ShowOnDisplay(DisplayWindow& record) {
  Display* display = XDisplay();
  if (display == nullptr) return;
  int screen = DefaultScreen(display);
  // Hiding only unmaps, so a later show reuses the X window if it still has one.
  if (record.x_window == 0) {
    record.x_window = XCreateSimpleWindow(display, RootWindow(display, screen), record.place.left, record.place.top,
                                          static_cast<unsigned>(record.surface.width),
                                          static_cast<unsigned>(record.surface.height), 0,
                                          BlackPixel(display, screen), BlackPixel(display, screen));
    // Selected before mapping, so that the exposure caused by the first map is reported and Pump
    // can fill the window.
    XSelectInput(display, record.x_window, ExposureMask);
  }
  XMapWindow(display, record.x_window);
  XSync(display, False);
}

// Grows the update area to the box around old and new parts: 0,0,10,10 joined with 50,50,60,60
// gives 0,0,60,60. A null rect means the whole surface; an empty one adds nothing and posts
// nothing.
void Invalidate(HWND window, DisplayWindow& record, const RECT* rect) {
  RECT all{0, 0, record.surface.width, record.surface.height};
  RECT add = rect != nullptr ? *rect : all;
  if (add.left >= add.right || add.top >= add.bottom) return;
  if (record.update.left >= record.update.right) {
    record.update = add;
  } else {
    record.update.left = std::min(record.update.left, add.left);
    record.update.top = std::min(record.update.top, add.top);
    record.update.right = std::max(record.update.right, add.right);
    record.update.bottom = std::max(record.update.bottom, add.bottom);
  }
  // If posting fails the flag stays false, and the next invalidation tries again.
  if (!record.paint_posted && PostMessageW(window, WM_PAINT, 0, 0)) record.paint_posted = true;
}

}  // namespace

namespace gdi {

// Takes no lock itself: BeginPaint calls it with gdi::Lock held, and a std::mutex must not be
// locked twice by one thread. The caller receives the context as a raw pointer.
Context* WindowContext(HWND window) {
  DisplayWindow* record = Record(window);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto context = std::make_unique<Context>();
  context->kind = ContextKind::WINDOW;
  context->device = record->surface.layout;
  // Points at the record's own bitmap, so a resize shows through to open contexts. The contexts
  // count keeps the record alive for as long as they need it.
  context->bitmap = &record->surface;
  context->window = window;
  ++record->contexts;
  Register(context.get());
  context->brush = StockBrush(WHITE_BRUSH);
  if (context->brush != nullptr) ++context->brush->selections;
  context->font = SystemFont();
  if (context->font != nullptr) ++context->font->selections;
  return context.release();
}

// Counterpart of the count taken in WindowContext. If a window is destroyed with two contexts
// open, the first call leaves the record and the second erases it.
void WindowContextFreed(HWND window) {
  auto found = State().windows.find(window);
  if (found == State().windows.end()) return;
  DisplayWindow& record = *found->second;
  if (--record.contexts <= 0 && record.destroyed) State().windows.erase(found);
}

void ResetDisplay() {
  CloseDisplay();
  State().name_set = false;
  State().name.clear();
}

// Hidden and destroyed windows stop here, their drawing staying in the surface. For visible ones
// the changed area is sent at once and waiting exposures are served.
void AfterDraw(const Context& context, const RECT& area) {
  if (context.kind != ContextKind::WINDOW) return;
  DisplayWindow* record = FindWindowRecord(context.window);
  if (record == nullptr || !record->visible) return;
  Put(*record, area);
  Pump();
}

}  // namespace gdi

namespace internal {

void PlaceWindow(HWND window, int x, int y, int width, int height) {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Guarded(false, [&] {
    DisplayWindow* record = Record(window);
    if (record == nullptr) return false;
    // CW_USEDEFAULT is a marker, not a coordinate, so it must be replaced before the sums below.
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT || width <= 0) width = 1;
    if (height == CW_USEDEFAULT || height <= 0) height = 1;
    record->place = RECT{x, y, x + std::min(width, static_cast<int>(gdi::MAX_SIDE)),
                         y + std::min(height, static_cast<int>(gdi::MAX_SIDE))};
    return Shape(record->surface, width, height);
  });
}

void ForgetWindowSurface(HWND window) {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  DisplayWindow* record = FindWindowRecord(window);
  if (record == nullptr) return;
  Display* display = XDisplay();
  if (display != nullptr && record->x_window != 0) {
    XDestroyWindow(display, record->x_window);
    XSync(display, False);
  }
  record->x_window = 0;
  // With no context open the record can go now; otherwise WindowContextFreed erases it later.
  if (record->contexts <= 0) {
    State().windows.erase(window);
    return;
  }
  // Contexts still open on it keep drawing into nothing.
  record->visible = false;
  record->destroyed = true;
}

}  // namespace internal

// Only stores the name; the connection is opened by the next call that needs it.
void StandIn::SetDisplay(const std::string& name) {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  CloseDisplay();
  State().name_set = true;
  State().name = name;
}

unsigned long StandIn::WindowXId(HWND window) {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  Pump();
  DisplayWindow* record = FindWindowRecord(window);
  return record != nullptr ? record->x_window : 0;
}

// Reads the surface, not the X window, so it works without a display. Pixels come row by row from
// the top with the high byte cleared: 0xFF102030 is given as 0x00102030. Width and height must not
// be null.
bool StandIn::WindowPixels(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  DisplayWindow* record = FindWindowRecord(window);
  if (record == nullptr || pixels == nullptr) return false;
  *width = record->surface.width;
  *height = record->surface.height;
  pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  for (int y = 0; y < *height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(record->surface.Row(y));
    for (int x = 0; x < *width; ++x) (*pixels)[static_cast<size_t>(y * *width + x)] = row[x] & 0x00FFFFFFu;
  }
  return true;
}

// Returns whether the window was visible before. Every command but SW_HIDE counts as show, and
// showing a visible window changes nothing.
BOOL ShowWindow(HWND window, int command) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded(FALSE, [&] {
    DisplayWindow* record = Record(window);
    if (record == nullptr) return FALSE;
    BOOL was = record->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
      record->visible = false;
      Display* display = XDisplay();
      if (display != nullptr && record->x_window != 0) {
        XUnmapWindow(display, record->x_window);
        XSync(display, False);
      }
      return was;
    }
    if (!record->visible) {
      record->visible = true;
      ShowOnDisplay(*record);
      // The whole window is marked for painting on the change from hidden to shown.
      Invalidate(window, *record, nullptr);
    }
    return was;
  });
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) noexcept {
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded(FALSE, [&] {
    DisplayWindow* record = Record(window);
    if (record == nullptr) return FALSE;
    width = std::min(width, static_cast<int>(gdi::MAX_SIDE));
    height = std::min(height, static_cast<int>(gdi::MAX_SIDE));
    // The sums are tested in 64 bits and capped: x 2147483000 with width 1000 would pass
    // INT32_MAX, so the right edge becomes 2147483647.
    record->place = RECT{x, y, static_cast<LONG>(int64_t{x} + width > INT32_MAX ? INT32_MAX : x + width),
                         static_cast<LONG>(int64_t{y} + height > INT32_MAX ? INT32_MAX : y + height)};
    // A move without a size change keeps the pixels; a new size starts blank, whether or not a
    // repaint is asked for.
    Shape(record->surface, width, height);
    Display* display = XDisplay();
    if (display != nullptr && record->x_window != 0) {
      XMoveResizeWindow(display, record->x_window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XSync(display, False);
    }
    if (repaint && record->visible) Invalidate(window, *record, nullptr);
    return TRUE;
  });
}

// The erase argument is ignored. Hidden windows gather an update area and get WM_PAINT too.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) noexcept {
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded(FALSE, [&] {
    DisplayWindow* record = Record(window);
    if (record == nullptr) return FALSE;
    Invalidate(window, *record, rect);
    return TRUE;
  });
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) noexcept {
  if (paint == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(gdi::Lock());
  return internal::Guarded<HDC>(nullptr, [&]() -> HDC {
    DisplayWindow* record = Record(window);
    if (record == nullptr) return nullptr;
    // Opened before anything is changed, so on failure the caller's structure and the update area
    // stay as they were.
    gdi::Context* context = gdi::WindowContext(window);
    if (context == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = reinterpret_cast<HDC>(context);
    paint->rcPaint = record->update;
    context->clipped = true;
    if (record->update.left < record->update.right) context->clip.push_back(record->update);
    // Cleared only after the area was copied to rcPaint and the clip. Anything invalidated during
    // painting then starts a new area and posts a new WM_PAINT.
    record->update = RECT{0, 0, 0, 0};
    record->paint_posted = false;
    return paint->hdc;
  });
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) noexcept {
  if (paint == nullptr) return FALSE;
  {
    // The inner block ends the guard before ReleaseDC, so that call runs without this lock held.
    std::lock_guard<std::mutex> guard(gdi::Lock());
    DisplayWindow* record = FindWindowRecord(window);
    if (record != nullptr && record->visible) {
      Put(*record, paint->rcPaint);
      Pump();
    }
  }
  return ReleaseDC(window, paint->hdc) == 1 ? TRUE : FALSE;
}

}  // namespace wince
