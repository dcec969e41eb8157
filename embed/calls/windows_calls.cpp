// Embedded windows, navigation and their history: the bodies behind their
// rows once the router has made the row's checks. Until a body is built its
// call answers that it is not available.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_call_types.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"

namespace {

constexpr uint32_t CREATE_WINDOW = 21;
constexpr uint32_t DESTROY_WINDOW = 22;
constexpr uint32_t SET_WINDOW_RECT = 40;
constexpr uint32_t SHOW_WINDOW = 41;
constexpr uint32_t OPEN_URL = 48;
constexpr uint32_t OPEN_URL_DIRECT = 49;
constexpr uint32_t SET_LAYOUT_MODE = 70;
constexpr uint32_t GET_LAYOUT_MODE = 71;

// The host's handles are taken only when they name the live instance and
// one of its windows.
DruvInstance* LiveInstance(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  return instance && instance == handle ? instance : nullptr;
}

DruvWindow* LiveWindow(const void* handle) { return DruvLiveWindow(handle); }

// (instance, out window, view)
int32_t CreateWindow(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  DruvWindow* window = instance->CreateWindowForView(call.Pointer<void>(2));
  if (auto* out = call.Pointer<void*>(1)) *out = window;
  return window ? 0 : -1;
}

// (instance, window)
int32_t DestroyWindow(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->DestroyWindow(call.Pointer<void>(1)) ? 0 : -2;
}

// (window, URL): 0 opened or a null URL, 1 not opened.
int32_t OpenUrl(DruvCall& call, bool direct) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (!direct && window->Control()) window->Control()->PrepareTypedOpen();
  const char* url = call.Pointer<const char>(1);
  if (!url) return 0;
  const int32_t opened = direct ? window->LoadUrlDirect(url) : window->LoadUrl(url);
  return opened != 0 ? 0 : 1;
}

// (window, rectangle): a size below 0 would wrap in the window's clamp.
int32_t SetWindowRect(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  const auto* rect = call.Pointer<const DruvRect>(1);
  if (!rect || rect->width < 0 || rect->height < 0) return -3;
  window->SetRect(PixelRect{rect->x, rect->y, rect->width, rect->height});
  return 0;
}

int32_t ShowWindow(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  window->Show();
  return 0;
}

int32_t SetLayoutMode(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  const intptr_t mode = call.Int(1);
  if (mode >= 0 && mode <= 6) window->SetLayoutMode(static_cast<int32_t>(mode));
  return 0;
}

constexpr int32_t NO_LAYOUT_MODE = 6;

int32_t GetLayoutMode(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  return window ? window->GetLayoutMode() : NO_LAYOUT_MODE;
}

}  // namespace

DruvWindow* DruvLiveWindow(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || !instance->HasWindow(handle)) return nullptr;
  return static_cast<DruvWindow*>(const_cast<void*>(handle));
}

int32_t DruvRunWindowsCall(DruvCall& call) {
  switch (call.row->type) {
    case CREATE_WINDOW:
      return CreateWindow(call);
    case DESTROY_WINDOW:
      return DestroyWindow(call);
    case SET_WINDOW_RECT:
      return SetWindowRect(call);
    case SHOW_WINDOW:
      return ShowWindow(call);
    case SET_LAYOUT_MODE:
      return SetLayoutMode(call);
    case GET_LAYOUT_MODE:
      return GetLayoutMode(call);
    case OPEN_URL:
      return OpenUrl(call, false);
    case OPEN_URL_DIRECT:
      return OpenUrl(call, true);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
