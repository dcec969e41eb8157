// FormPopupWindow: the platform pop-up window, with a widget container of
// its own filling it, that form widgets open next to themselves (a drop-down
// list, a calendar, a completion list, a validation bubble derive from it).
// It places itself below or above the widget within the work area, and
// shows or hides at once or later through core message 6, so a widget may
// close its pop-up from inside the pop-up's own event handling. When its
// platform window goes away it deletes itself through the same message,
// after telling its owner.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_target.h"

class ControlHost;
class UiControl;

// Where pop-ups may go: the visible part of the embedding host's own
// viewport when it has one, else the screen's work area. The embedding
// layer fills it in at start-up.
class FormPopupPlacement {
 public:
  virtual ~FormPopupPlacement() = default;
  // False when the host has no viewport of its own.
  virtual bool GetHostViewportRect(PortWindow* window, PixelRect* out) = 0;
  // The work area of the screen that holds (x, y).
  virtual void GetScreenWorkArea(PixelRect* out, int32_t x, int32_t y) = 0;
};

// Told before a pop-up deletes itself, so the owner forgets it.
class FormPopupOwner {
 public:
  virtual ~FormPopupOwner() = default;
  virtual void OnPopupDeleting(class FormPopupWindow* popup) = 0;
};

class FormPopupWindow : public MessageListener, public PortWindowListener, public InputTarget {
 public:
  static constexpr int32_t WINDOW_STYLE = 79;
  static constexpr int32_t MIN_HEIGHT = 40;
  // The second parameter of message 6 besides 0 (hide) and 1 (show).
  static constexpr intptr_t MESSAGE_DELETE = 2;

  FormPopupWindow() = default;
  ~FormPopupWindow() override;

  // The platform window of that kind in the parent, and its container.
  // The three words are passed on to the platform window (every caller
  // passes 0). On failure the owner deletes the pop-up.
  [[nodiscard]] Status Create(int32_t kind, PortWindow* parent, intptr_t word1 = 0, intptr_t word2 = 0,
                              intptr_t word3 = 0);
  // At once with now, else when message 6 arrives.
  void SetVisible(bool now, bool visible);
  // With show and a rectangle, moves and sizes window and container first.
  void ShowAt(bool show, const PixelRect* rect);
  // The screen rectangle for a pop-up of width x height next to widget;
  // force places it as if it did not fit below.
  void ComputeRect(PixelRect* out, UiControl* widget, int32_t width, int32_t height, bool force);

  PortWindow* GetPlatformWindow() const { return window_.get(); }
  ControlHost* GetControlHost() const { return host_.get(); }
  void SetOwner(FormPopupOwner* owner) { owner_ = owner; }

  static void SetPlacement(FormPopupPlacement* placement);
  static FormPopupPlacement* GetPlacement();

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void OnResized(int32_t width, int32_t height) override;
  void OnWindowGone() override;

 protected:
  // The port's window; tests put a recording one in its place.
  [[nodiscard]] virtual Status CreatePlatformWindow(Own<PortWindow>* out);

 private:
  void ShowNow(bool visible);

  Own<PortWindow> window_;
  Own<ControlHost> host_;
  FormPopupOwner* owner_ = nullptr;
  bool subscribed_ = false;
};
