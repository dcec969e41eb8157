// WindowViewTree: the operations of the compositor's view tree and of its
// screen roots that platform windows act through. The compositor installs
// its tree at start-up; before that no window can be placed (Init answers
// STATUS_NOT_SUPPORTED).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class CompositorView;

class WindowViewTree {
 public:
  // Restack positions.
  static constexpr int32_t TO_TOP = 2;
  static constexpr int32_t TO_BOTTOM = 3;

  static void Install(WindowViewTree* tree) { installed_ = tree; }
  static WindowViewTree* Installed() { return installed_; }

  virtual ~WindowViewTree() = default;
  // After the sibling, or at the bottom when it is null.
  virtual void AddChild(CompositorView* parent, CompositorView* child, CompositorView* after) = 0;
  virtual void RemoveChild(CompositorView* parent, CompositorView* child) = 0;
  virtual void Restack(CompositorView* view, int32_t position) = 0;
  // Moves or resizes the view, invalidating what changed.
  virtual void SetRect(CompositorView* view, const PixelRect& rect) = 0;
  virtual void SetVisible(CompositorView* view, bool visible) = 0;
  virtual void SetLayered(CompositorView* view, bool layered) = 0;
  virtual void Invalidate(CompositorView* view, const PixelRect& rect, bool with_children) = 0;
  // The view windows of a screen are placed in.
  virtual CompositorView* GetDesktopView(CompositorView* screen_view) = 0;
  // The screen a view is shown on, or null.
  virtual CompositorView* GetRootScreen(CompositorView* view) = 0;

 private:
  inline static WindowViewTree* installed_ = nullptr;
};
