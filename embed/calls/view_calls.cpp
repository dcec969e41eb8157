// Host views, pointer and key input, colours: the bodies behind their rows
// once the router has made the row's checks. Until a body is built its call
// answers that it is not available.
#include <climits>

#include "core/base/memory/core_alloc.h"
#include "core/port/compositor_root.h"
#include "core/port/font_engine.h"
#include "core/port/port_view.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/pointer_image_file.h"
#include "embed/druv_bitmap_view.h"
#include "embed/druv_call_types.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_system_colour_hook.h"
#include "embed/druv_window.h"
#include "embed/screen/druv_screen.h"

namespace {

constexpr uint32_t CREATE_VIEW = 1;
constexpr uint32_t DESTROY_VIEW = 2;
constexpr uint32_t RESIZE_VIEW = 3;
constexpr uint32_t SET_VIEW_OWNER = 5;
constexpr uint32_t SET_VIEW_VISIBLE = 6;
constexpr uint32_t INVALIDATE_VIEW = 7;
constexpr uint32_t PAINT_VIEW = 8;
constexpr uint32_t CREATE_CHILD_VIEW = 9;
constexpr uint32_t DESTROY_CHILD_VIEW = 10;
constexpr uint32_t SEND_POINTER_EVENT = 11;
constexpr uint32_t SHOW_POINTER = 12;
constexpr uint32_t HIDE_POINTER = 13;
constexpr uint32_t SET_POINTER_IMAGE = 14;
constexpr uint32_t SEND_WHEEL_EVENT = 15;
constexpr uint32_t SET_POINTER_IMAGE_FROM_FILE = 182;
constexpr uint32_t ADD_FONT_RESOURCE = 17;
constexpr uint32_t SET_VIEW_COLOR = 288;
constexpr uint32_t SET_SYSTEM_COLOR = 140;
constexpr uint32_t SET_LINK_COLORS = 148;
constexpr uint32_t SET_TEXT_COLORS = 149;
constexpr uint32_t SET_DEFAULT_FONT = 150;
constexpr uint32_t SET_HIGHLIGHT_COLORS = 151;
constexpr uint32_t SET_FOCUS_COLORS = 152;
constexpr uint32_t SET_BACKGROUND_COLOR = 153;

// The host's size words as the view keeps them; checked by SizeFits first.
int32_t Narrow(intptr_t value) { return static_cast<int32_t>(value); }

// (width, height, row length, kind, pixels, out view)
int32_t CreateView(DruvCall& call) {
  const intptr_t kind = call.Int(3);
  if (!DruvHostView::IsKind(kind)) return 1;
  void* pixels = call.Pointer<void>(4);
  auto* out = call.Pointer<void*>(5);
  // Nothing is made that the host could not be told of, nor over a buffer
  // its own words say is too small.
  if (!out) return -3;
  *out = nullptr;
  if (!DruvHostView::SizeFits(call.Int(0), call.Int(1), call.Int(2), kind, pixels)) return -3;
  Own<DruvHostView> view =
      MakeOwn<DruvHostView>(Narrow(call.Int(0)), Narrow(call.Int(1)), Narrow(kind));
  if (!view) return -1;
  view->Resize(view->Width(), view->Height(), call.Int(2), pixels);
  if (!view->MakeScreen()) return -1;
  *out = view.get();
  view.release()->AppendTo(DruvGlobals::Get()->HostViews());
  return 0;
}

// A bitmap view goes with its bitmap and memory device context.
int32_t DestroyView(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(0));
  if (!view) return -2;
  if (view->Locked() || view->HasChildren()) return 1;
  // The host may be reading the pixels that go with it.
  DruvScreenHold hold;
  if (DruvScreen* screen = DruvScreen::Get()) screen->ForgetView(view);
  view->Unlink();
  delete view;  // the list owned it
  return 0;
}

// (width, height, row length, pixels, view)
int32_t ResizeView(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(4));
  if (!view) return -2;
  if (view->Locked() || view->AsBitmapView()) return 1;
  void* pixels = call.Pointer<void>(3);
  if (!DruvHostView::SizeFits(call.Int(0), call.Int(1), call.Int(2), view->Kind(), pixels)) {
    return -3;
  }
  DruvScreenHold hold;
  return view->ResizeAll(Narrow(call.Int(0)), Narrow(call.Int(1)), call.Int(2), pixels) ? 0 : 1;
}

// (owner, view): the owner word is the host's paint callback.
int32_t SetViewOwner(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(1));
  if (!view) return -2;
  view->SetOwner(reinterpret_cast<DruvViewPaintCallback>(call.args[0]));
  return 0;
}

int32_t SetViewVisible(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(0));
  if (!view) return -2;
  view->SetVisible(call.Int(1) > 0);
  return 0;
}

// (rectangle copy, view)
int32_t InvalidateView(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(1));
  if (!view) return -2;
  const auto* rect = call.Pointer<const DruvRect>(0);
  if (!rect) return -3;
  PixelRect area{rect->x, rect->y, rect->width, rect->height};
  PixelRect::Intersection(&area, area, PixelRect{0, 0, view->Width(), view->Height()});
  view->Invalidate(area);
  return 0;
}

// The host reads the pixels under the screen lock, so the paint holds it.
int32_t PaintView(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(0));
  if (!view) return -2;
  DruvScreenHold hold;
  view->PaintNow();
  return 0;
}

constexpr intptr_t POINTER_MOVE = 0;
constexpr intptr_t POINTER_PRESS = 1;
constexpr intptr_t POINTER_RELEASE = 2;
constexpr intptr_t REFUSED_BUTTON = 4;
constexpr intptr_t WHEEL_FORWARD = 3;
constexpr intptr_t WHEEL_BACK = 4;
// Host points are kept to 30 bits: the tree adds view offsets and the
// sprite subtracts its hot spot without overflowing.
constexpr intptr_t POINT_LIMIT = intptr_t{1} << 30;
// A larger image is no pointer.
constexpr intptr_t MAX_POINTER_SIDE = 1024;

int32_t Point(intptr_t value) {
  if (value > POINT_LIMIT) return static_cast<int32_t>(POINT_LIMIT);
  if (value < -POINT_LIMIT) return static_cast<int32_t>(-POINT_LIMIT);
  return static_cast<int32_t>(value);
}

// (kind, x, y, button, clicks, view, window): the window's viewport, when
// it has one, turns the host's point into the core's.
int32_t SendPointerEvent(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(5));
  if (!view) return -2;
  const intptr_t kind = call.Int(0);
  const intptr_t button = call.Int(3);
  if (kind != POINTER_MOVE && kind != POINTER_PRESS && kind != POINTER_RELEASE) return -3;
  if (kind != POINTER_MOVE && button == REFUSED_BUTTON) return -3;
  int32_t x = Point(call.Int(1));
  int32_t y = Point(call.Int(2));
  if (DruvWindow* window = DruvLiveWindow(call.Pointer<void>(6))) {
    if (auto* viewport = static_cast<PortView*>(window->HostViewport())) {
      viewport->ScreenToCorePoint(&x, &y);
      x = Point(x);
      y = Point(y);
    }
  }
  DruvGlobals::Get()->SetKeyModifiers(0);
  CompositorRoot* root = view->ScreenRoot();
  if (!root) return 0;
  if (x != root->lastPointerX || y != root->lastPointerY) {
    CompositorView::DispatchPointerMove(root, x, y);
    view->Screen()->MovePointer(x, y);
  }
  const auto pressed = static_cast<int32_t>(button);
  const int32_t clicks = Point(call.Int(4));
  if (kind == POINTER_PRESS) CompositorView::DispatchPointerDown(root, x, y, pressed, clicks);
  if (kind == POINTER_RELEASE) CompositorView::DispatchPointerUp(root, x, y, pressed);
  return 0;
}

// (kind, x, y, amount, view): offered where the pointer is, or at the
// point while the view shows no pointer.
int32_t SendWheelEvent(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(4));
  if (!view) return -2;
  const intptr_t kind = call.Int(0);
  if (kind != WHEEL_FORWARD && kind != WHEEL_BACK) return -3;
  CompositorRoot* root = view->ScreenRoot();
  if (!root) return 0;
  int32_t x = Point(call.Int(1));
  int32_t y = Point(call.Int(2));
  if (view->Screen()->HasPointer()) {
    x = root->lastPointerX;
    y = root->lastPointerY;
  }
  CompositorView::DispatchWheel(root, x, y, Point(call.Int(3)), kind == WHEEL_FORWARD);
  return 0;
}

int32_t ShowPointer(DruvCall& call, bool show) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(0));
  if (!view) return -2;
  if (!view->Screen()) return show ? 1 : 0;
  return view->Screen()->ShowPointer(show) == 0 ? 0 : 1;
}

bool InRange(intptr_t value, intptr_t low, intptr_t high) { return value >= low && value <= high; }

// The words of 14 from the hot spot on: hot x, hot y, width, height, row
// length, kind, pixels, alpha flag, palette. The image lies inside its own
// rows and its hot spot inside the image.
int32_t ApplyPointerImage(DruvHostView* view, const intptr_t* words) {
  const intptr_t kind = words[5];
  if (!DruvHostView::IsKind(kind) || !view->Screen()) return 1;
  const intptr_t width = words[2];
  const intptr_t height = words[3];
  if (!InRange(width, 1, MAX_POINTER_SIDE) || !InRange(height, 1, MAX_POINTER_SIDE)) return 1;
  if (!InRange(words[0], 0, width - 1) || !InRange(words[1], 0, height - 1)) return 1;
  const intptr_t stride = words[4];
  if (!InRange(stride, width * DruvHostView::BytesPerPixel(kind), MAX_POINTER_SIDE * 4 * 4))
    return 1;
  if (words[6] == 0) return 1;
  DruvPointerImage image;
  image.hot_x = static_cast<int32_t>(words[0]);
  image.hot_y = static_cast<int32_t>(words[1]);
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.stride = static_cast<int32_t>(stride);
  image.format = static_cast<uint32_t>(kind);
  image.pixels = reinterpret_cast<uint8_t*>(words[6]);
  image.palette = reinterpret_cast<uint8_t*>(words[8]);
  image.blend_mode = words[7] != 0 ? 2 : 1;
  return view->Screen()->SetPointerImage(image) == 0 ? 0 : 1;
}

// (the words of ApplyPointerImage, view)
int32_t SetPointerImage(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(9));
  if (!view) return -2;
  intptr_t words[9];
  for (int i = 0; i < 9; ++i) words[i] = call.Int(i);
  return ApplyPointerImage(view, words);
}

// The same with a file of the images folder in place of the pixels: the
// decoded picture comes with its own size, row length and kind (32-bit),
// the host's hot spot and alpha flag with it. The view keeps the pixels
// its pointer shows.
int32_t SetPointerImageFromFile(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(9));
  if (!view) return -2;
  DecodedPointerImage decoded;
  if (DecodePointerImageFile(call.Pointer<const char>(6), &decoded).IsError()) return 1;
  const intptr_t words[9] = {call.Int(0),
                             call.Int(1),
                             decoded.width,
                             decoded.height,
                             intptr_t{decoded.width} * 4,
                             0,
                             reinterpret_cast<intptr_t>(decoded.pixels),
                             call.Int(7),
                             0};
  const int32_t answer = ApplyPointerImage(view, words);
  if (answer == 0) {
    view->KeepPointerPixels(decoded.pixels);
  } else {
    CoreFree(decoded.pixels);
  }
  return answer;
}

// (rectangle, word A, word B, parent): the child's id, 0 for none.
int32_t CreateChildView(DruvCall& call) {
  DruvHostView* parent = DruvGlobals::FindHostView(call.Pointer<void>(3));
  const auto* rect = call.Pointer<const DruvRect>(0);
  if (!parent || !rect) return 0;
  DruvChildView* child = parent->AddChildView(
      PixelRect{rect->x, rect->y, rect->width, rect->height}, call.Int(1), call.Int(2));
  return child ? child->Id() : 0;
}

// (child id, parent): no value.
int32_t DestroyChildView(DruvCall& call) {
  DruvHostView* parent = DruvGlobals::FindHostView(call.Pointer<void>(1));
  if (!parent) return 0;
  if (DruvChildView* child = parent->FindChildView(call.Int(0))) parent->DeleteChildView(child);
  return 0;
}

// (view, four bytes): byte 0 the highest.
int32_t SetViewColor(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(0));
  const auto* bytes = call.Pointer<const uint8_t>(1);
  if (!view || !bytes) return -3;
  view->SetBackground(uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 |
                      uint32_t{bytes[2]} << 8 | bytes[3]);
  return 0;
}

uint32_t Colour(const DruvCall& call, int i) { return static_cast<uint32_t>(call.args[i]); }

// Every host view shows the new colours at its next paint.
void InvalidateAllViews() {
  for (ListItem* item = DruvGlobals::Get()->HostViews()->First(); item; item = item->Next()) {
    auto* view = static_cast<DruvHostView*>(item);
    view->Invalidate(PixelRect{0, 0, view->Width(), view->Height()});
  }
}

// The words the port reads change; the router has checked the globals.
int32_t StoreColourWords(DruvCall& call, int first, int count, bool byte_swapped) {
  uint32_t* words = DruvGlobals::Get()->ColourWords();
  for (int i = 0; i < count; ++i) {
    const uint32_t colour = Colour(call, i + 1);
    words[first + i] = byte_swapped ? __builtin_bswap32(colour) : colour >> 8;
  }
  InvalidateAllViews();
  return 0;
}

// (instance, colour A, colour B): w10 and w12.
int32_t SetLinkColors(DruvCall& call) {
  uint32_t* words = DruvGlobals::Get()->ColourWords();
  words[10] = Colour(call, 1) >> 8;
  words[12] = Colour(call, 2) >> 8;
  InvalidateAllViews();
  return 0;
}

// (instance, colour, alpha): w7 keeps the colour's bytes as they come.
int32_t SetBackgroundColor(DruvCall& call) {
  uint32_t* words = DruvGlobals::Get()->ColourWords();
  words[7] = Colour(call, 1);
  words[8] = Colour(call, 2) >> 8;
  InvalidateAllViews();
  return 0;
}

// (instance, value): w6, the scrollbar size, changes the layout of every
// window's page.
int32_t SetDefaultFont(DruvCall& call) {
  DruvInstance* instance = call.Pointer<DruvInstance>(0);
  if (instance != DruvInstance::Get()) return -2;
  uint32_t* words = DruvGlobals::Get()->ColourWords();
  const auto value = static_cast<uint32_t>(call.args[1]);
  if (value == words[6]) return 0;
  words[6] = value;
  instance->ReformatAllWindows();
  InvalidateAllViews();
  return 0;
}

// (instance, packed word): bytes 1, 2, 3 and 0, byte 0 the lowest.
int32_t SetSystemColor(DruvCall& call) {
  DruvSystemColourHook* hook = GetDruvSystemColourHook();
  if (!hook) return 1;
  const uint32_t word = Colour(call, 1);
  hook->SetColour(static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                  static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word));
  return 0;
}

}  // namespace

int32_t DruvRunViewsCall(DruvCall& call) {
  switch (call.row->type) {
    case CREATE_VIEW:
      return CreateView(call);
    case DESTROY_VIEW:
      return DestroyView(call);
    case RESIZE_VIEW:
      return ResizeView(call);
    case SET_VIEW_OWNER:
      return SetViewOwner(call);
    case SET_VIEW_VISIBLE:
      return SetViewVisible(call);
    case INVALIDATE_VIEW:
      return InvalidateView(call);
    case PAINT_VIEW:
      return PaintView(call);
    case CREATE_CHILD_VIEW:
      return CreateChildView(call);
    case DESTROY_CHILD_VIEW:
      return DestroyChildView(call);
    case SEND_POINTER_EVENT:
      return SendPointerEvent(call);
    case SHOW_POINTER:
      return ShowPointer(call, true);
    case HIDE_POINTER:
      return ShowPointer(call, false);
    case SET_POINTER_IMAGE:
      return SetPointerImage(call);
    case SEND_WHEEL_EVENT:
      return SendWheelEvent(call);
    case SET_POINTER_IMAGE_FROM_FILE:
      return SetPointerImageFromFile(call);
    case ADD_FONT_RESOURCE:
      // (8-bit path): the dispatcher frees the copy.
      return FontEngine::AddFont(call.Pointer<const char>(0)).IsOk() ? 0 : 1;
    case SET_VIEW_COLOR:
      return SetViewColor(call);
    case SET_SYSTEM_COLOR:
      return SetSystemColor(call);
    case SET_LINK_COLORS:
      return SetLinkColors(call);
    case SET_TEXT_COLORS:
      return StoreColourWords(call, 3, 3, true);
    case SET_DEFAULT_FONT:
      return SetDefaultFont(call);
    case SET_HIGHLIGHT_COLORS:
      return StoreColourWords(call, 9, 4, false);
    case SET_FOCUS_COLORS:
      return StoreColourWords(call, 13, 4, false);
    case SET_BACKGROUND_COLOR:
      return SetBackgroundColor(call);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
