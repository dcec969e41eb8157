/*
 * Makes and frees window controls, platform windows and viewports for the host, and passes on the
 * core's requests to open or close a window. Raw pointers go out through the out parameters and
 * come back to the matching release or delete call. Platform windows stay on a list meanwhile, so
 * the destructor can free those not returned; controls and viewports are on no such list.
 */
#include "embed/window_control/window_control_manager.h"

#include "core/base/module/core.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/compositor_view.h"
#include "core/port/port_view.h"
#include "core/port/port_window.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_instance.h"
#include "core/base/status/raise.h"
#include "embed/screen/druv_screen.h"
#include "embed/window_control/host_view_screen.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

constexpr int32_t PORT_WINDOW_KIND = 1;
constexpr int32_t PORT_WINDOW_VALUE = 79;
constexpr int32_t PREF_DISPLAY_SCALE = 206;

// The pointer is only compared with the listed items, not dereferenced, so an unlisted or null
// view gives null. It must be the address of the view's ListItem part to match.
DruvHostView* FindHostView(void* view) {
  DruvGlobals* globals = DruvGlobals::Get();
  if (!globals) return nullptr;
  for (ListItem* item = globals->HostViews()->First(); item; item = item->Next()) {
    if (item == view) return static_cast<DruvHostView*>(item);
  }
  return nullptr;
}

// The browser window asking is still running its close; its embedded
// window goes before the next slice.
void CloseWindowOfControl(void*, EmbeddedWindowControl* control) {
  DruvInstance* instance = DruvInstance::Get();
  // A missing instance is recorded as out of memory too.
  if (!instance || !instance->CloseWindowLater(control)) static_cast<void>(RecordErrorCondition(STATUS_NO_MEMORY));
}

}  // namespace

// A platform window and the screen of the host view's size it sits on.
struct WindowControlManager::PlacedWindow : public ListItem {
  // Declared before the screen, so by default it would be destroyed after it; the destructor's
  // reset turns that order round.
  Own<PortWindow> window;
  HostViewScreen screen;
  ~PlacedWindow() override {
    window.reset();  // leaves the screen's desktop before the screen goes
  }
};

WindowControlManager::~WindowControlManager() {
  // Goes first, so the window list no longer points here while the windows are deleted.
  Unregister();
  placed_.DeleteAll();
}

bool WindowControlManager::Register() {
  BrowserWindowList* list = BrowserWindowList::Current();
  if (!list) return false;
  list->SetHost(this);
  return true;
}

void WindowControlManager::Unregister() {
  BrowserWindowList* list = BrowserWindowList::Current();
  // A host that has since taken this one's place stays installed.
  if (list && list->GetHost() == this) list->SetHost(nullptr);
}

// Host and core requests both come through here, so their controls get the same destroy hook.
Own<EmbeddedWindowControl> WindowControlManager::MakeControl() {
  Own<EmbeddedWindowControl> control = MakeOwn<EmbeddedWindowControl>();
  if (!control) return control;
  static_cast<void>(control->Init());
  control->SetDestroyHook(&CloseWindowOfControl, nullptr);
  return control;
}

Status WindowControlManager::NewWindowControl(void*, int32_t, DruvWindowControl** out) {
  *out = nullptr;
  Own<EmbeddedWindowControl> control = MakeControl();
  if (!control) return STATUS_NO_MEMORY;
  *out = control.release();
  return STATUS_OK;
}

void WindowControlManager::ReleaseWindowControl(DruvWindowControl* control) {
  Own<DruvWindowControl> owned(control);
}

Status WindowControlManager::CreatePortWindow(void* view, PortWindow** out) {
  *out = nullptr;
  // Owns window and screen until the list takes them, so each early return below frees both.
  Own<PlacedWindow> placed = MakeOwn<PlacedWindow>();
  if (!placed) return STATUS_NO_MEMORY;
  // A view that is not listed leaves the size at 0 by 0.
  int32_t width = 0;
  int32_t height = 0;
  // A view with a screen of its own shows its windows there, so its paint
  // calls paint them; without one they stand on a root of their own.
  CompositorView* root = nullptr;
  if (DruvHostView* host_view = FindHostView(view)) {
    width = host_view->Width();
    height = host_view->Height();
    root = host_view->ScreenRoot();
  }
  if (!root) {
    RETURN_IF_ERROR(placed->screen.Init(width, height));
    root = &placed->screen;
  }
  RETURN_IF_ERROR(PortWindow::Create(&placed->window));
  RETURN_IF_ERROR(placed->window->Init(PORT_WINDOW_KIND, PORT_WINDOW_VALUE, nullptr, nullptr, root));
  placed->window->SetSize(width, height);
  *out = placed->window.get();
  // The list owns the entry from here; the caller's pointer is borrowed and ends with
  // DeletePortWindow or the manager.
  placed.release()->AppendTo(&placed_);
  return STATUS_OK;
}

void WindowControlManager::DeletePortWindow(PortWindow* window) {
  for (ListItem* item = placed_.First(); item; item = item->Next()) {
    auto* placed = static_cast<PlacedWindow*>(item);
    if (placed->window.get() != window) continue;
    // Unlinked before it is freed, and the loop ends at once because the item's Next can no longer
    // be read. An unknown window changes nothing.
    placed->Unlink();
    Own<PlacedWindow> owned(placed);
    return;
  }
}

bool WindowControlManager::IsScreenView(void* view) {
  DruvScreen* screen = DruvScreen::Get();
  return view && screen && screen->View() == view;
}

Status WindowControlManager::CreateHostViewport(PortWindow* window, void** out) {
  *out = nullptr;
  Own<PortView> viewport;
  RETURN_IF_ERROR(PortView::Create(&viewport, window));
  *out = viewport.release();
  return STATUS_OK;
}

void WindowControlManager::DeleteHostViewport(void* viewport) {
  Own<PortView> owned(static_cast<PortView*>(viewport));
}

void WindowControlManager::SetPortWindowListener(PortWindow* window, void* listener) {
  // The void pointer must have been made from a PortWindowListener pointer, since the cast cannot
  // adjust the address of another base.
  if (window) window->SetListener(static_cast<PortWindowListener*>(listener));
}

int32_t WindowControlManager::DefaultScale() {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  return display ? display->GetInt(PREF_DISPLAY_SCALE) : 100;
}

Own<WindowControl> WindowControlManager::MakeWindowControl() { return MakeControl(); }

int32_t WindowControlManager::OpenNewWindow(Own<WindowControl>* control, const NewWindowRequest& request) {
  // On this refusal the control is untouched and stays with the caller.
  if (!events_) return -1;
  return events_->OnNewWindow(control, request);
}

void WindowControlManager::CloseWindow(WindowControl* control) {
  // Null or another kind of control is ignored.
  auto* embedded = dynamic_cast<EmbeddedWindowControl*>(control);
  if (!embedded) return;
  // An installed listener handles the close alone; the instance is asked only without one.
  if (events_) {
    events_->OnCloseWindow(embedded);
    return;
  }
  if (DruvInstance* instance = DruvInstance::Get()) static_cast<void>(instance->DestroyWindowForControl(embedded));
}

HostInterfaceModule* HostInterfaceModule::Current() noexcept {
  if (!Core::Exists()) return nullptr;
  // Null also when the slot holds a module of another type.
  return dynamic_cast<HostInterfaceModule*>(g_core.Module(SLOT));
}

void HostInterfaceModule::Init(const CoreStartupInfo&) {
  manager_ = MakeOwn<WindowControlManager>();
  if (!manager_) RaiseFailure(STATUS_NO_MEMORY);
}

// The manager's destructor leaves the window list and deletes the remaining platform windows;
// pointers from Manager() end here.
void HostInterfaceModule::Destroy() { manager_.reset(); }
