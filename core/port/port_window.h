// PortWindow: a window as the core sees it (the window of an embedded
// browser window, a form control's popup, a plug-in's window). It owns one
// view in the platform's view tree and answers show, hide, activate, move,
// resize, raise, lower, cursor and invalidate by acting on that view. Native
// child windows registered with it follow its activation, moves and pan or
// zoom gestures. The port defines the operations.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/native_child_window.h"

class CompositorView;
class PainterView;

// Told by a window of what happened to it; the core implements it.
class PortWindowListener {
 public:
  virtual ~PortWindowListener() = default;
  // After the new size is stored.
  virtual void OnResized(int32_t, int32_t) {}
  // The window goes away: a popup deletes itself. The port never destroys a
  // window by itself, so nothing here calls it.
  virtual void OnWindowGone() {}
  // 1 activated, 0 deactivated.
  virtual void OnActivated(int32_t) {}
  virtual void OnCloseRequested() {}
  virtual bool ConfirmClose() { return true; }
  virtual void OnHidden(int32_t) {}
  virtual void OnShown(int32_t) {}
};

// The embedding layer's: told of a window's new cursor kind.
class PortCursorListener {
 public:
  virtual ~PortCursorListener() = default;
  virtual void OnCursorChanged(int32_t kind, CompositorView* screen_view) = 0;
};

class PortWindow {
 public:
  static constexpr int32_t KIND_TOP_LEVEL = 2;
  static constexpr int32_t DEFAULT_CURSOR = 2;

  // STATUS_NO_MEMORY with out null when memory runs out.
  static Status Create(Own<PortWindow>* out);

  PortWindow() = default;
  PortWindow(const PortWindow&) = delete;
  PortWindow& operator=(const PortWindow&) = delete;
  // Deletes the view and lets go of the native child windows.
  virtual ~PortWindow();
  // Places a new view in parent A's view, else B's, else the screen's
  // desktop; kind 2 at the top level of that screen. -1 for kind 2 with
  // nowhere to go, -2 when memory runs out; the window has no view then.
  [[nodiscard]] virtual Status Init(int32_t kind, int32_t unused, PortWindow* parent_a,
                                    PortWindow* parent_b, CompositorView* screen_view);
  virtual void SetParent(PortWindow* parent_a, PortWindow* parent_b);
  // Only widgets marked for it may take focus when 2; nothing sets that here.
  virtual int32_t GetFocusMode() { return 0; }
  virtual int32_t Reserved4() { return 0; }
  virtual int32_t Reserved5() { return 0; }
  virtual void SetListener(PortWindowListener* listener) { listener_ = listener; }
  virtual void Show(int32_t flag);
  virtual void Activate(int32_t flag);
  virtual void Hide(int32_t flag);
  virtual void GetOuterSize(int32_t* width, int32_t* height) { GetSize(width, height); }
  virtual void SetOuterSize(int32_t width, int32_t height) { SetSize(width, height); }
  virtual void GetSize(int32_t* width, int32_t* height);
  // Within the maximum and then the minimum size, compared unsigned.
  virtual void SetSize(int32_t width, int32_t height);
  virtual void GetOuterPosition(int32_t* x, int32_t* y) { GetPosition(x, y); }
  virtual void SetOuterPosition(int32_t x, int32_t y) { SetPosition(x, y); }
  virtual void GetPosition(int32_t* x, int32_t* y);
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void SetMinSize(int32_t width, int32_t height);
  virtual void SetMaxSize(int32_t width, int32_t height);
  // No frame on this platform: all 0.
  virtual void GetFrameInsets(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  virtual void Reserved20() {}
  virtual void Reserved21() {}
  virtual void Reserved22() {}
  virtual int32_t Reserved23() { return 1; }
  virtual void Reserved24() {}
  virtual void Reserved25() {}
  virtual void Reserved26() {}
  virtual void Reserved27() {}
  virtual void InvalidateAll();
  virtual int32_t GetKind() { return kind_; }
  virtual void BringToFront();
  virtual void SendToBack();
  virtual void Raise() { BringToFront(); }
  virtual void Reserved33() {}
  virtual void Reserved34() {}
  virtual void SetCursor(int32_t kind);
  virtual int32_t GetCursor() { return cursor_; }

  void SetCursorListener(PortCursorListener* listener) { cursor_listener_ = listener; }
  // Into the desktop of the screen; -1 without one.
  [[nodiscard]] Status MoveToScreen(CompositorView* screen_view);
  void AttachNativeChild(NativeChildWindow* child);
  void NotifyNativeActivation(int32_t flag);
  void NotifyNativeFreeze(int32_t flag);
  void RepositionNativeChildren();
  void ShowNativeChildren(int32_t flag);

  // The window's view; null before Init.
  PainterView* GetView() const { return view_; }
  // Whether a host view stands in the window's view; a change repaints the
  // view's place in its parent.
  void SetHasHostView(bool has_host_view);
  bool HasHostView() const { return has_host_view_; }
  int32_t GetChildViewCount() const;
  const ListHead& NativeChildren() const { return native_children_; }

 private:
  CompositorView* RootScreen() const;

  PainterView* view_ = nullptr;
  PortWindowListener* listener_ = nullptr;
  PortCursorListener* cursor_listener_ = nullptr;
  int32_t kind_ = 0;
  int32_t min_width_ = 0;
  int32_t min_height_ = 0;
  int32_t max_width_ = 0;
  int32_t max_height_ = 0;
  int32_t cursor_ = DEFAULT_CURSOR;
  bool has_host_view_ = false;
  ListHead native_children_;
};
