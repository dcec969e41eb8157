// WindowControlManager: hands out the window controls of embedded windows
// and makes the platform window each one paints into, placed on a screen of
// the host view's size; on the core's side it is the window host, so
// windows that pages open and close reach the instance's window-list
// listener. The host interface module (slot 20) holds it.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/pages/windows/window_control.h"
#include "embed/druv_window_control.h"

class EmbeddedWindowControl;

// The instance-wide side of new and closed windows.
class WindowListEvents {
 public:
  virtual ~WindowListEvents() = default;
  // 0 when the host took the control (it owns it then), negative when not.
  virtual int32_t OnNewWindow(Own<WindowControl>* control, const WindowHost::NewWindowRequest& request) = 0;
  virtual void OnCloseWindow(EmbeddedWindowControl* control) = 0;
};

class WindowControlManager final : public DruvWindowControlManager, public WindowHost {
 public:
  WindowControlManager() noexcept = default;
  ~WindowControlManager() override;

  // Becomes the window list's host; false without a window list.
  bool Register();
  void Unregister();
  // Not owned; null refuses new windows.
  void SetWindowListEvents(WindowListEvents* events) { events_ = events; }

  // DruvWindowControlManager.
  [[nodiscard]] Status NewWindowControl(void* view, int32_t value, DruvWindowControl** out) override;
  void ReleaseWindowControl(DruvWindowControl* control) override;
  [[nodiscard]] Status CreatePortWindow(void* view, PortWindow** out) override;
  void DeletePortWindow(PortWindow* window) override;
  bool IsScreenView(void* view) override;
  [[nodiscard]] Status CreateHostViewport(PortWindow* window, void** out) override;
  void DeleteHostViewport(void* viewport) override;
  void SetPortWindowListener(PortWindow* window, void* listener) override;
  int32_t DefaultScale() override;

  // WindowHost.
  Own<WindowControl> MakeWindowControl() override;
  int32_t OpenNewWindow(Own<WindowControl>* control, const NewWindowRequest& request) override;
  void CloseWindow(WindowControl* control) override;

  // A control of this manager ready for a window, or null.
  Own<EmbeddedWindowControl> MakeControl();

 private:
  struct PlacedWindow;
  ListHead placed_;
  WindowListEvents* events_ = nullptr;
};

// Module 20: the host interface of the core, which holds the manager.
class HostInterfaceModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_HOST_INTERFACE;
  static HostInterfaceModule* Current() noexcept;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  WindowControlManager* Manager() const { return manager_.get(); }

 private:
  Own<WindowControlManager> manager_;
};
