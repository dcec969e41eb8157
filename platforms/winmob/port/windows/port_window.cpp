/*
 * Implements a platform window as one painter view placed in the compositor's view tree. Init
 * picks the place and creates the view; later calls change it through the installed tree and, for
 * showing, activation, hiding and resizing, then tell the listener. Before Init succeeds there is
 * no view, so the methods test for it and for the tree, and mostly do nothing or answer zero. The
 * window owns its view even though the tree links it under a parent, while native child windows
 * are merely linked into a list and notified.
 */
#include "core/port/port_window.h"

#include "core/graphics/raster/painter_view.h"
#include "platforms/winmob/port/windows/window_view_tree.h"

namespace {

WindowViewTree* Tree() { return WindowViewTree::Installed(); }

// Unsigned, as the system compares: a negative request counts as very large.
int32_t Clamp(int32_t value, int32_t minimum, int32_t maximum) {
  // The maximum is applied first, so the minimum wins if the two conflict: 350 with minimum 400
  // and maximum 300 becomes 300, then 400. A request of -5 between 10 and 300 counts as very large
  // and gives 300.
  uint32_t v = static_cast<uint32_t>(value);
  if (v > static_cast<uint32_t>(maximum)) v = static_cast<uint32_t>(maximum);
  if (v < static_cast<uint32_t>(minimum)) v = static_cast<uint32_t>(minimum);
  return static_cast<int32_t>(v);
}

// The next item is read before the visit, so a visitor may unlink the child it is given without
// breaking the walk.
template <class Visit>
void ForEachNative(const ListHead& list, Visit&& visit) {
  for (ListItem* item = list.First(); item != nullptr;) {
    ListItem* next = item->Next();
    visit(static_cast<NativeChildWindow*>(item));
    item = next;
  }
}

}  // namespace

Status PortWindow::Create(Own<PortWindow>* out) {
  *out = MakeOwn<PortWindow>();
  return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
}

// Native children are unlinked, not deleted, so none stays in the list of a window that is gone.
// The view leaves its parent before it is deleted, or the tree would keep a dangling child.
PortWindow::~PortWindow() {
  while (ListItem* child = native_children_.First()) child->Unlink();
  if (view_ != nullptr) {
    if (view_->parent != nullptr && Tree() != nullptr) Tree()->RemoveChild(view_->parent, view_);
    delete view_;  // owned by the window, not by the parent it was placed in
    view_ = nullptr;
  }
}

Status PortWindow::Init(int32_t kind, int32_t, PortWindow* parent_a, PortWindow* parent_b,
                        CompositorView* screen_view) {
  WindowViewTree* tree = Tree();
  if (tree == nullptr) return STATUS_NOT_SUPPORTED;
  CompositorView* place = nullptr;
  // The first parent given decides, even when it has no view: Init then fails with STATUS_ERROR
  // instead of trying parent_b or the screen.
  if (parent_a != nullptr) {
    place = parent_a->view_;
  } else if (parent_b != nullptr) {
    place = parent_b->view_;
  } else if (screen_view != nullptr) {
    place = tree->GetDesktopView(screen_view);
  }
  kind_ = kind;
  // A top-level window uses its parent only to find the screen and is then placed in that screen's
  // desktop view, beside its parent instead of inside it.
  if (kind == KIND_TOP_LEVEL) {
    CompositorView* screen = place != nullptr ? tree->GetRootScreen(place) : nullptr;
    place = screen != nullptr ? tree->GetDesktopView(screen) : nullptr;
    if (place == nullptr) return STATUS_ERROR;
  }
  if (place == nullptr) return STATUS_ERROR;
  Own<PainterView> view = MakeOwn<PainterView>(nullptr, 0, 0, 0, 0);
  if (view == nullptr) return STATUS_NO_MEMORY;
  if (kind == 13 || kind == 14) tree->SetLayered(view.get(), true);
  // From here the destructor is responsible for the view. The earlier failure returns leave view_
  // null, so a failed Init puts nothing in the tree.
  view_ = view.release();
  tree->AddChild(place, view_, nullptr);
  // A copy of the place's size at this moment; a later resize of the parent does not move these
  // limits.
  max_width_ = place->rect.width;
  max_height_ = place->rect.height;
  // AddChild without a sibling puts the view at the bottom, so a new window has to be raised
  // explicitly.
  tree->Restack(view_, WindowViewTree::TO_TOP);
  return STATUS_OK;
}

// Moves the view to the bottom of the new parent's children and takes that parent's size as the
// new maximum. The current size is not clamped again; the limit applies from the next SetSize.
// Top-level windows ignore the call.
void PortWindow::SetParent(PortWindow* parent_a, PortWindow* parent_b) {
  if (kind_ == KIND_TOP_LEVEL || view_ == nullptr || Tree() == nullptr) return;
  PortWindow* parent = parent_a != nullptr ? parent_a : parent_b;
  // A window cannot be placed in itself.
  if (parent == nullptr || parent == this || parent->view_ == nullptr) return;
  if (view_->parent != nullptr) Tree()->RemoveChild(view_->parent, view_);
  Tree()->AddChild(parent->view_, view_, nullptr);
  max_width_ = parent->view_->rect.width;
  max_height_ = parent->view_->rect.height;
}

void PortWindow::Show(int32_t flag) {
  if (view_ != nullptr && Tree() != nullptr) Tree()->SetVisible(view_, flag != 0);
  if (listener_ != nullptr) listener_->OnShown(flag);
}

// A zero flag leaves the stacking order alone, but the listener and then the native children still
// hear of it.
void PortWindow::Activate(int32_t flag) {
  if (flag != 0 && view_ != nullptr && Tree() != nullptr)
    Tree()->Restack(view_, WindowViewTree::TO_TOP);
  if (listener_ != nullptr) listener_->OnActivated(flag);
  NotifyNativeActivation(flag);
}

void PortWindow::Hide(int32_t flag) {
  if (view_ != nullptr && Tree() != nullptr) Tree()->SetVisible(view_, false);
  if (listener_ != nullptr) listener_->OnHidden(flag);
}

void PortWindow::GetSize(int32_t* width, int32_t* height) {
  *width = view_ != nullptr ? view_->rect.width : 0;
  *height = view_ != nullptr ? view_->rect.height : 0;
}

void PortWindow::SetSize(int32_t width, int32_t height) {
  const int32_t w = Clamp(width, min_width_, max_width_);
  const int32_t h = Clamp(height, min_height_, max_height_);
  if (view_ == nullptr) return;
  if (Tree() != nullptr) Tree()->SetRect(view_, PixelRect{view_->rect.x, view_->rect.y, w, h});
  // Reports the rectangle the view has after the tree's call, not the requested size: a width of
  // 1000 with maximum 800 asks the tree for 800.
  if (listener_ != nullptr) listener_->OnResized(view_->rect.width, view_->rect.height);
}

void PortWindow::GetPosition(int32_t* x, int32_t* y) {
  *x = view_ != nullptr ? view_->rect.x : 0;
  *y = view_ != nullptr ? view_->rect.y : 0;
}

void PortWindow::SetPosition(int32_t x, int32_t y) {
  if (view_ == nullptr || Tree() == nullptr) return;
  Tree()->SetRect(view_, PixelRect{x, y, view_->rect.width, view_->rect.height});
}

// Takes effect at the next SetSize; the present size stays even if it is now too small.
void PortWindow::SetMinSize(int32_t width, int32_t height) {
  min_width_ = width;
  min_height_ = height;
}

void PortWindow::SetMaxSize(int32_t width, int32_t height) {
  max_width_ = width;
  max_height_ = height;
}

void PortWindow::GetFrameInsets(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  *left = *top = *right = *bottom = 0;
}

void PortWindow::InvalidateAll() {
  if (view_ == nullptr || Tree() == nullptr) return;
  Tree()->Invalidate(view_, PixelRect{0, 0, view_->rect.width, view_->rect.height}, true);
}

void PortWindow::BringToFront() {
  if (view_ != nullptr && Tree() != nullptr) Tree()->Restack(view_, WindowViewTree::TO_TOP);
}

void PortWindow::SendToBack() {
  if (view_ != nullptr && Tree() != nullptr) Tree()->Restack(view_, WindowViewTree::TO_BOTTOM);
}

CompositorView* PortWindow::RootScreen() const {
  return view_ != nullptr && Tree() != nullptr ? Tree()->GetRootScreen(view_) : nullptr;
}

void PortWindow::SetCursor(int32_t kind) {
  // Repeated requests for the same cursor stop here, so the listener hears only changes.
  if (kind == cursor_) return;
  cursor_ = kind;
  if (cursor_listener_ != nullptr) cursor_listener_->OnCursorChanged(kind, RootScreen());
}

Status PortWindow::MoveToScreen(CompositorView* screen_view) {
  WindowViewTree* tree = Tree();
  if (screen_view == nullptr || tree == nullptr || view_ == nullptr) return STATUS_ERROR;
  // The desktop is looked up before the view is detached, so a failure leaves the window where it
  // was.
  CompositorView* desktop = tree->GetDesktopView(screen_view);
  if (desktop == nullptr) return STATUS_ERROR;
  if (view_->parent != nullptr) tree->RemoveChild(view_->parent, view_);
  tree->AddChild(desktop, view_, nullptr);
  return STATUS_OK;
}

void PortWindow::AttachNativeChild(NativeChildWindow* child) {
  if (child == nullptr) return;
  child->AppendTo(&native_children_);
  child->Reposition();
}

void PortWindow::NotifyNativeActivation(int32_t flag) {
  ForEachNative(native_children_,
                [flag](NativeChildWindow* child) { child->NotifyActivation(flag); });
}

void PortWindow::NotifyNativeFreeze(int32_t flag) {
  ForEachNative(native_children_, [flag](NativeChildWindow* child) { child->NotifyFreeze(flag); });
}

void PortWindow::RepositionNativeChildren() {
  ForEachNative(native_children_, [](NativeChildWindow* child) { child->Reposition(); });
}

void PortWindow::ShowNativeChildren(int32_t flag) {
  ForEachNative(native_children_, [flag](NativeChildWindow* child) {
    if (flag != 0) {
      child->Show();
    } else {
      child->Hide();
    }
  });
}

void PortWindow::SetHasHostView(bool has_host_view) {
  if (has_host_view == has_host_view_) return;
  has_host_view_ = has_host_view;
  if (view_ != nullptr && view_->parent != nullptr && Tree() != nullptr) {
    // The parent is repainted over the area this view covers. The rectangle is in the parent's
    // coordinates, unlike InvalidateAll, which starts at 0, 0 within the view itself.
    Tree()->Invalidate(view_->parent, view_->rect, true);
  }
}

// Counts direct children only; views nested deeper are not included.
int32_t PortWindow::GetChildViewCount() const {
  int32_t count = 0;
  if (view_ == nullptr) return 0;
  for (CompositorView* child = view_->firstChild; child != nullptr; child = child->nextSibling)
    ++count;
  return count;
}
