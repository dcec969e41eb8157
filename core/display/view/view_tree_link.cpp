/*
 * Joins a document view to the view tree in both directions. Invalidation, scrolling and update
 * locks go from the view to its own node, the host or the container around them; painting and
 * pointer input come back from the node through two small objects held inside the link. Create has
 * to succeed before anything else is called, since the other methods use the node and the host
 * without checking them.
 */
#include "core/display/view/view_tree_link.h"

#include "core/display/tree/container_view_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"

Status ViewTreeLink::Create(Own<ViewTreeLink>* out, DocumentView* view, ViewNode* host,
                            bool own_container) {
  *out = nullptr;
  Own<ViewTreeLink> link = MakeOwn<ViewTreeLink>(view);
  if (!link) return STATUS_NO_MEMORY;
  link->host_ = host;
  Status status = STATUS_OK;
  if (own_container) {
    Own<ContainerViewNode> node;
    status = ContainerViewNode::Create(&node, nullptr, nullptr, host);
    link->node_ = std::move(node);
  } else {
    status = ViewNode::CreateChild(&link->node_, host);
  }
  // STATUS_ERROR is reported as STATUS_NO_MEMORY and other errors pass unchanged. Returning here
  // destroys the half-built link and leaves the caller's pointer null.
  if (status.IsError()) return status == STATUS_ERROR ? STATUS_NO_MEMORY : status;
  // The node keeps plain pointers into the link, so the link must stay at one address; moving the
  // Own hands over only the pointer.
  link->node_->SetPaintHook(&link->documentPaint_);
  link->node_->SetInputListener(&link->input_);
  *out = std::move(link);
  return STATUS_OK;
}

// Members are destroyed in reverse order of declaration, so node_ goes first, while the hook and
// listener it points to still exist.
ViewTreeLink::~ViewTreeLink() = default;

void ViewTreeLink::Invalidate(const PixelRect& rect) {
  const PixelRect at = node_->GetRect();
  const PixelRect in_host{ClampToInt32(int64_t{rect.x} + at.x),
                          ClampToInt32(int64_t{rect.y} + at.y), rect.width, rect.height};
  // A plain view node paints in the host's pass; a container of its own,
  // and the host then only for what lies beside it.
  if (node_->IsContainer()) {
    node_->Invalidate(rect);
    // With the node at x 0 and 100 wide, a rectangle from 90 to 110 sticks out by 10, so the host
    // is invalidated as well.
    if (at.ContainsRect(in_host)) return;
  }
  host_->Invalidate(in_host);
}

// The host's node is locked through the host's own view.
void ViewTreeLink::LockUpdates(bool lock) { node_->LockUpdates(lock); }

void ViewTreeLink::UpdateNow() {
  if (node_->IsContainer()) node_->UpdateNow();
  host_->UpdateNow();
}

bool ViewTreeLink::IsShownInTree() {
  for (ViewNode* node = node_.get(); node != nullptr; node = node->GetParent()) {
    if (!node->IsVisible()) return false;
  }
  return true;
}

void ViewTreeLink::LockContainerUpdates(bool lock) {
  // The container is looked up at each call, so a lock and its unlock balance only if the node
  // stays under the same container between them.
  ContainerViewNode* container = node_->FindContainer();
  if (!container) return;
  if (lock) {
    container->IncreaseUpdateLock();
  } else {
    container->DecreaseUpdateLock();
  }
}

void ViewTreeLink::GetContainerPosition(int32_t* x, int32_t* y) {
  const PainterPoint at = node_->ToContainerPoint(PainterPoint{0, 0});
  *x = at.x;
  *y = at.y;
}

bool ViewTreeLink::Scroll(int32_t dx, int32_t dy) {
  if (!node_->FindContainer()) return false;
  node_->Scroll(dx, dy);
  return true;
}

bool ViewTreeLink::ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) {
  if (!node_->FindContainer()) return false;
  node_->ScrollRect(rect, dx, dy);
  return true;
}

void ViewTreeLink::RedeliverPointer() {
  ContainerViewNode* container = node_->FindContainer();
  // While a node holds the capture, no move is made up for it.
  if (!container || container->GetCapturedNode()) return;
  const PainterPoint at = container->GetLastPointerPosition();
  ViewNode* target = container->HitTest(at.x, at.y);
  // The move is sent only when the node under the pointer is this one or lies below it. A pointer
  // resting on a scroll bar, which hangs under the host instead, causes none.
  for (ViewNode* node = target; node != nullptr; node = node->GetParent()) {
    if (node == node_.get()) {
      container->OnPointerMove(at);
      return;
    }
  }
}

void ViewTreeLink::SetNoScrollCopy(bool on) {
  node_->SetFlag(VIEW_NO_SCROLL_COPY, on);
  host_->SetFlag(VIEW_NO_SCROLL_COPY, on);
}

void ViewTreeLink::PaintTree(PortPainter* painter, int32_t x, int32_t y) {
  // Painting into another view's painter: the host's rectangle at (x, y).
  const PixelRect host = host_->GetRect();
  ViewNode::PaintTree(host_, PixelRect{0, 0, host.width, host.height}, painter, x, y);
}

void ViewTreeLink::DocumentPaint::Paint(const PixelRect& rect, PortPainter* painter, ViewNode*,
                                        int32_t offset_x, int32_t offset_y) {
  view_->PaintThroughNode(rect, painter, offset_x, offset_y);
}

void ViewTreeLink::PanInput::OnPointerMove(PainterPoint point, ViewNode*) {
  const ViewPoint at{point.x, point.y};
  // A result of 0 means no pan used the move, so hover gets it; otherwise hover stays still during
  // the drag.
  if (view_->MovePan(at, view_->GetInputTarget()) == 0) view_->HoverAt(at);
}

void ViewTreeLink::PanInput::OnPointerDown(PainterPoint point, int32_t button, int32_t, ViewNode*) {
  // The result can be dropped because each later move asks MovePan again.
  if (button == 0) (void)view_->BeginPan(ViewPoint{point.x, point.y}, true);
}

void ViewTreeLink::PanInput::OnPointerUp(PainterPoint, int32_t button, ViewNode*) {
  if (button == 0) (void)view_->EndPan();
}
