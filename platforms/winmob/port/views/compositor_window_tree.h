// CompositorWindowTree: the view tree platform windows act through, over the
// compositor's own tree operations and its screens' desktops.
//
// Core thread only.
#pragma once

#include "platforms/winmob/port/windows/window_view_tree.h"

class CompositorWindowTree : public WindowViewTree {
 public:
  // The process's one tree.
  static CompositorWindowTree* Get();

  void AddChild(CompositorView* parent, CompositorView* child, CompositorView* after) override;
  void RemoveChild(CompositorView* parent, CompositorView* child) override;
  void Restack(CompositorView* view, int32_t position) override;
  void SetRect(CompositorView* view, const PixelRect& rect) override;
  void SetVisible(CompositorView* view, bool visible) override;
  void SetLayered(CompositorView* view, bool layered) override;
  void Invalidate(CompositorView* view, const PixelRect& rect, bool with_children) override;
  CompositorView* GetDesktopView(CompositorView* screen_view) override;
  CompositorView* GetRootScreen(CompositorView* view) override;
};
