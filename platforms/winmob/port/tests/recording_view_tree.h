// Test doubles for the platform windows: a view tree that links views as the
// compositor does and records what else it was asked (restacks, visibility,
// rectangles, invalidations), screens whose desktop is their first child,
// and native child windows that record their calls.
#pragma once

#include <string>
#include <vector>

#include "core/port/compositor_view.h"
#include "core/port/native_child_window.h"
#include "platforms/winmob/port/windows/window_view_tree.h"

// The tree is installed for as long as the object lives. Keep one at a time: the destructor
// installs null, whichever tree was put in last.
class RecordingViewTree : public WindowViewTree {
 public:
  struct Invalidation {
    CompositorView* view;
    PixelRect rect;
    bool with_children;
  };

  RecordingViewTree() { Install(this); }
  ~RecordingViewTree() override { Install(nullptr); }

  void AddChild(CompositorView* parent, CompositorView* child, CompositorView* after) override {
    CompositorView::AddChild(parent, child, after);
  }
  void RemoveChild(CompositorView* parent, CompositorView* child) override {
    CompositorView::RemoveChild(parent, child, false);
  }
  void Restack(CompositorView* view, int32_t position) override {
    // The position is recorded first, so a request for a view without a parent is still seen by
    // the test although nothing moves.
    restacks.push_back(position);
    CompositorView* parent = view->parent;
    if (parent == nullptr) return;
    // The view is unlinked before the walk for the last sibling, or a view already on top would be
    // found as its own predecessor.
    CompositorView::RemoveChild(parent, view, false);
    CompositorView* last = nullptr;
    // With children A, B, C, sending A to the top leaves B, C, finds C as the last and links A
    // after it: B, C, A. Any other position passes a null predecessor, so those positions are not
    // told apart.
    if (position == TO_TOP) {
      for (CompositorView* c = parent->firstChild; c != nullptr; c = c->nextSibling) last = c;
    }
    CompositorView::AddChild(parent, view, last);
  }
  // The setters write the field and nothing more, so invalidations holds just the explicit
  // Invalidate calls.
  void SetRect(CompositorView* view, const PixelRect& rect) override { view->rect = rect; }
  void SetVisible(CompositorView* view, bool visible) override { view->visible = visible; }
  void SetLayered(CompositorView* view, bool layered) override { view->layered = layered; }
  void Invalidate(CompositorView* view, const PixelRect& rect, bool with_children) override {
    invalidations.push_back({view, rect, with_children});
  }
  // A screen's desktop is its first child.
  CompositorView* GetDesktopView(CompositorView* screen_view) override {
    return screen_view->firstChild;
  }
  CompositorView* GetRootScreen(CompositorView* view) override {
    while (view != nullptr && view->parent != nullptr) view = view->parent;
    // A view without a parent is its own root, and null gives null.
    return view;
  }

  // The order of a parent's children, bottom first.
  static std::vector<CompositorView*> Children(const CompositorView* parent) {
    std::vector<CompositorView*> out;
    for (CompositorView* c = parent->firstChild; c != nullptr; c = c->nextSibling) out.push_back(c);
    return out;
  }

  // Nothing here empties the two lists, so a test that looks at one step has to clear them or
  // count from an earlier size.
  std::vector<int32_t> restacks;
  std::vector<Invalidation> invalidations;
};

// Several children can share one log, which then shows the order of calls across windows. The log
// is not owned and must outlive them. A child named "a" told NotifyActivation(1) adds "a
// activation 1".
class RecordingNativeChild : public NativeChildWindow {
 public:
  explicit RecordingNativeChild(std::vector<std::string>* log, std::string name)
      : log_(log), name_(name) {}

  // Init, SetClip, SetSize and the handle calls leave no entry in the log.
  Status Init(const PixelRect&, int32_t, CompositorView*) override { return STATUS_OK; }
  void Show() override { Record("show"); }
  void Hide() override { Record("hide"); }
  void SetClip(int32_t, int32_t) override {}
  void SetSize(int32_t, int32_t) override {}
  intptr_t GetHandle() override { return handle_; }
  void SetHandle(intptr_t handle) override { handle_ = handle; }
  // Leaves the list the window is linked in, also without a log entry.
  void Detach() override { Unlink(); }
  void NotifyActivation(int32_t flag) override { Record("activation " + std::to_string(flag)); }
  void NotifyFreeze(int32_t flag) override { Record("freeze " + std::to_string(flag)); }
  void Reposition() override { Record("reposition"); }

 private:
  void Record(const std::string& what) { log_->push_back(name_ + " " + what); }

  std::vector<std::string>* log_;
  std::string name_;
  intptr_t handle_ = 0;
};
