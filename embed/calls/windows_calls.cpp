// Embedded windows, navigation and their history: the bodies behind their
// rows once the router has made the row's checks. Until a body is built its
// call answers that it is not available.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"

namespace {

constexpr uint32_t CREATE_WINDOW = 21;
constexpr uint32_t DESTROY_WINDOW = 22;
constexpr uint32_t OPEN_URL = 48;
constexpr uint32_t OPEN_URL_DIRECT = 49;

// The host's handles are taken only when they name the live instance and
// one of its windows.
DruvInstance* LiveInstance(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  return instance && instance == handle ? instance : nullptr;
}

DruvWindow* LiveWindow(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || !instance->HasWindow(handle)) return nullptr;
  return static_cast<DruvWindow*>(const_cast<void*>(handle));
}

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

}  // namespace

int32_t DruvRunWindowsCall(DruvCall& call) {
  switch (call.row->type) {
    case CREATE_WINDOW:
      return CreateWindow(call);
    case DESTROY_WINDOW:
      return DestroyWindow(call);
    case OPEN_URL:
      return OpenUrl(call, false);
    case OPEN_URL_DIRECT:
      return OpenUrl(call, true);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
