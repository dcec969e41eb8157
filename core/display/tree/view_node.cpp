/*
 * Keeps the tree of nodes and carries geometry, invalidation, painting and hit tests through it.
 * Positions are relative to the parent, so a walk upwards adds x_ and y_ at each plain node and a
 * walk downwards subtracts them; both kinds of conversion stop at the nearest container, whose own
 * position is not counted. Requests that need a platform view go to that container. Moves and size
 * changes are reported through a walk of the whole subtree, which lets nodes that depend on their
 * ancestors place themselves again.
 */
#include "core/display/tree/view_node.h"

#include "core/display/tree/container_view_node.h"
#include "core/port/port_child_view.h"

namespace {

// Shared by all nodes and not owned; it may be null, so each use checks it.
ViewSvgHook* g_svgHook = nullptr;

PixelRect Offset(const PixelRect& rect, int32_t dx, int32_t dy) {
  return PixelRect{rect.x + dx, rect.y + dy, rect.width, rect.height};
}

}  // namespace

void ViewNode::SetSvgHook(ViewSvgHook* hook) { g_svgHook = hook; }
ViewSvgHook* ViewNode::GetSvgHook() { return g_svgHook; }

Status ViewNode::CreateChild(Own<ViewNode>* out, ViewNode* parent) {
  *out = MakeOwn<ViewNode>();
  if (*out == nullptr) return STATUS_ERROR;
  (*out)->AttachTo(parent);
  return STATUS_OK;
}

ViewNode::ViewNode() = default;

ViewNode::~ViewNode() {
  // Every container above forgets this node and anything below it, since
  // the children left behind can no longer reach those containers.
  for (ViewNode* above = parent_; above != nullptr; above = above->parent_) {
    if (above->IsContainer()) static_cast<ContainerViewNode*>(above)->ForgetNode(this);
  }
  link_.Unlink();
  // Unlinking shortens the list, which ends the loop. Clearing parent_ keeps a surviving child
  // from climbing into this node once it is gone.
  while (ViewNode* child = FirstChild()) {
    child->link_.Unlink();
    child->parent_ = nullptr;
  }
}

// The node must not be in another child list yet, as nothing is unlinked here. The last place in
// the list means painted last and hit first.
void ViewNode::AttachTo(ViewNode* parent) {
  if (parent == nullptr) return;
  parent_ = parent;
  link_.AppendTo(&parent->children_);
}

ViewNode* ViewNode::FirstChild() const { return NodeOf(children_.First()); }
ViewNode* ViewNode::LastChild() const { return NodeOf(children_.Last()); }
ViewNode* ViewNode::NextSibling() const { return NodeOf(link_.Next()); }
ViewNode* ViewNode::PreviousSibling() const { return NodeOf(link_.Previous()); }

// With children A and B under root and A1 under A, the walk goes root, A, A1, B. Without descend,
// A is followed by B. The climb ends at root, so root's own siblings are never reached.
ViewNode* ViewNode::NextInWalk(ViewNode* from, ViewNode* root, bool descend) {
  if (descend && from->FirstChild() != nullptr) return from->FirstChild();
  for (ViewNode* node = from; node != root && node != nullptr; node = node->parent_) {
    if (ViewNode* next = node->NextSibling()) return next;
  }
  return nullptr;
}

void ViewNode::SetVisible(bool visible) {
  if (IsVisible() == visible) return;
  SetFlag(VIEW_VISIBLE, visible);
  if (!visible) ReleaseCapture();
  Invalidate(PixelRect{0, 0, width_, height_});
  OnVisibilityChanged(visible);
}

// At each step r moves into the parent's coordinates and is cut to the node's rectangle there. For
// a 50 by 50 node at (10, 20), {40, 40, 30, 30} becomes {50, 60, 30, 30} and is cut to {50, 60,
// 10, 10}. A rectangle that falls wholly outside ends the walk.
void ViewNode::Invalidate(const PixelRect& rect) {
  PixelRect r = rect;
  for (ViewNode* node = this; node != nullptr; node = node->parent_) {
    // The virtual call hands the rest to the container. Leaving out this node itself keeps a
    // container that runs this base method from calling itself without end.
    if (node->IsContainer() && node != this) {
      node->Invalidate(r);
      return;
    }
    r = Offset(r, node->x_, node->y_);
    const PixelRect bounds = node->GetRect();
    if (!PixelRect::Intersects(r, bounds)) return;
    if (node->HasSvgOwner() && node->IsVisible()) {
      if (g_svgHook != nullptr) g_svgHook->InvalidateOwner(node->svgOwner_, node->svgOwnerId_, 1);
      return;
    }
    PixelRect::Intersection(&r, r, bounds);
  }
}

// Each level moves rect into its parent's coordinates until an override answers; a chain of plain
// nodes up to the root gives null.
PortPainter* ViewNode::BeginPaint(const PixelRect& rect, int32_t flag) {
  if (parent_ == nullptr) return nullptr;
  return parent_->BeginPaint(Offset(rect, x_, y_), flag);
}

void ViewNode::EndPaint(const PixelRect& rect) {
  if (parent_ != nullptr) parent_->EndPaint(Offset(rect, x_, y_));
}

PortChildView* ViewNode::GetPortView() {
  ContainerViewNode* container = FindContainer();
  return container == nullptr ? nullptr : container->GetPortView();
}

bool ViewNode::IsButtonDown(int32_t index) {
  PortChildView* view = GetPortView();
  return view != nullptr && view->IsButtonDown(index);
}

void ViewNode::GetPointerPosition(int32_t* x, int32_t* y) {
  PainterPoint point;
  if (PortChildView* view = GetPortView()) view->GetPointerPosition(&point.x, &point.y);
  point = FromContainerPoint(point);
  *x = point.x;
  *y = point.y;
}

namespace {

// Walks a node's subtree without recursion: entering(node) as the walk
// reaches a node, leaving(node) as it leaves it, after its last child.
template <typename Entering, typename Leaving>
void WalkSubtree(ViewNode* root, Entering entering, Leaving leaving) {
  ViewNode* node = root;
  while (node != nullptr) {
    entering(node);
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      continue;
    }
    // For root with A and B, and A1 under A, the leaving order is A1, A, B, root. Links are read
    // after the callbacks have run, so a callback must not delete the node it is given.
    for (;;) {
      leaving(node);
      if (node == root) return;
      if (ViewNode* next = node->NextSibling()) {
        node = next;
        break;
      }
      node = node->GetParent();
      if (node == nullptr) return;
    }
  }
}

}  // namespace

void ViewNode::OnMoved() {
  WalkSubtree(
      this, [](ViewNode* node) { node->MovedSelf(); },
      [](ViewNode* node) { node->MovedAfterChildren(); });
}

// The whole subtree is told because a plug-in node far below is clipped by the sizes of its
// ancestors.
void ViewNode::OnResized() {
  WalkSubtree(
      this, [](ViewNode*) {}, [](ViewNode* node) { node->ResizedAfterChildren(); });
}

void ViewNode::OnVisibilityChanged(bool visible) {
  for (ViewNode* node = FirstChild(); node != nullptr;) {
    // A container answers for its own platform view and what lies below.
    const bool container = node->IsContainer();
    // The container gets its own call, so the walk then skips its subtree; entering it would
    // report the change there twice.
    if (container) node->OnVisibilityChanged(visible);
    node = NextInWalk(node, this, !container);
  }
}

// Both the old and the new area are invalidated, since either may need new pixels. With notify
// set, OnMoved runs even when the position is unchanged.
void ViewNode::SetPosition(int32_t x, int32_t y, bool notify, bool invalidate) {
  if (x != x_ || y != y_) {
    if (invalidate) Invalidate(PixelRect{0, 0, width_, height_});
    x_ = x;
    y_ = y;
    if (invalidate) Invalidate(PixelRect{0, 0, width_, height_});
  }
  if (notify) OnMoved();
}

void ViewNode::GetPosition(int32_t* x, int32_t* y) {
  *x = x_;
  *y = y_;
}

void ViewNode::SetSize(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return;
  // The old area has to be invalidated before the size changes, or a shrinking node would leave
  // its former edge unpainted.
  Invalidate(PixelRect{0, 0, width_, height_});
  width_ = width;
  height_ = height;
  Invalidate(PixelRect{0, 0, width_, height_});
  OnResized();
}

void ViewNode::GetSize(int32_t* width, int32_t* height) {
  *width = width_;
  *height = height_;
}

void ViewNode::ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) {
  // The children move without invalidation because their pixels are either copied by the container
  // or covered by the invalidation below.
  MoveChildren(dx, dy, true);
  if ((flags_ & VIEW_NO_SCROLL_COPY) != 0) {
    Invalidate(rect);
    return;
  }
  ContainerViewNode* container = FindContainer();
  if (container == nullptr) return;
  const PainterPoint origin = ToContainerPoint(PainterPoint{rect.x, rect.y});
  PixelRect moved{origin.x, origin.y, rect.width, rect.height};
  // Only the visible part is scrolled, so pixels outside the node's clip are left alone.
  PixelRect::Intersection(&moved, moved, GetVisibleRect());
  if (!moved.IsEmpty()) container->ScrollRect(moved, dx, dy);
}

void ViewNode::Scroll(int32_t dx, int32_t dy) {
  ScrollRect(PixelRect{0, 0, width_, height_}, dx, dy);
}

void ViewNode::UpdateNow() {
  if (ContainerViewNode* container = FindContainer()) container->UpdateNow();
}

PainterPoint* ViewNode::ToWindowPoint(PainterPoint* out, PainterPoint point) {
  const PainterPoint local = ToContainerPoint(point);
  *out = local;
  // Without a platform view the result stays in the coordinates ToContainerPoint gave.
  if (PortChildView* view = GetPortView()) view->ToRoot(&out->x, &out->y, local.x, local.y);
  return out;
}

uint8_t ViewNode::GetModifierKeys() {
  PortChildView* view = GetPortView();
  return view == nullptr ? 0 : view->IsKeyInputMode();
}

ContainerViewNode* ViewNode::FindContainer() {
  for (ViewNode* node = this; node != nullptr; node = node->parent_) {
    // The cast relies on VIEW_CONTAINER being set on ContainerViewNode objects only.
    if (node->IsContainer()) return static_cast<ContainerViewNode*>(node);
  }
  return nullptr;
}

// For a node at (3, 4) in a plain parent at (10, 20) under a container, (1, 1) becomes (14, 25). A
// container returns the point unchanged. FromContainerPoint is the exact inverse.
PainterPoint ViewNode::ToContainerPoint(PainterPoint point) const {
  for (const ViewNode* node = this; node != nullptr && !node->IsContainer(); node = node->parent_) {
    point.x += node->x_;
    point.y += node->y_;
  }
  return point;
}

PainterPoint ViewNode::FromContainerPoint(PainterPoint point) const {
  for (const ViewNode* node = this; node != nullptr && !node->IsContainer(); node = node->parent_) {
    point.x -= node->x_;
    point.y -= node->y_;
  }
  return point;
}

// Only direct children change position; deeper nodes move along because theirs are relative. With
// notify, each moved child still walks its subtree so that plug-in nodes there are placed again.
void ViewNode::MoveChildren(int32_t dx, int32_t dy, bool notify) {
  for (ViewNode* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if ((child->flags_ & VIEW_DETACHED) != 0) continue;
    child->SetPosition(child->x_ + dx, child->y_ + dy, notify, false);
  }
}

// A node at {10, 10, 100, 100} in a 60 by 60 plain parent is cut to {10, 10, 50, 50}. With that
// parent at (5, 5) in a 50 by 50 container, this becomes {15, 15, 50, 50} and finally {15, 15, 35,
// 35}.
PixelRect ViewNode::GetVisibleRect() const {
  if (IsContainer()) return PixelRect{0, 0, width_, height_};
  // r is kept in the coordinates of node's parent as the walk climbs.
  PixelRect r = GetRect();
  for (const ViewNode* node = parent_; node != nullptr; node = node->parent_) {
    if (node->IsContainer()) {
      PixelRect::Intersection(&r, r, PixelRect{0, 0, node->width_, node->height_});
      return r;
    }
    PixelRect::Intersection(&r, r, PixelRect{0, 0, node->width_, node->height_});
    if (r.IsEmpty()) return PixelRect{};
    r = Offset(r, node->x_, node->y_);
  }
  // Without a container the root's own coordinates stand in for one.
  return r;
}

ViewNode* ViewNode::ChildAt(int32_t x, int32_t y) const {
  // Later children are painted over earlier ones, so the search starts at the last. A new node
  // lacks VIEW_VISIBLE and is not found until it is shown.
  for (ViewNode* child = LastChild(); child != nullptr; child = child->PreviousSibling()) {
    const uint32_t needed = VIEW_VISIBLE | VIEW_HIT_TESTABLE;
    if ((child->flags_ & needed) == needed && PixelRect::ContainsPoint(child->GetRect(), x, y))
      return child;
  }
  return nullptr;
}

// The point is not checked against this node's own bounds, and the result is never null. A
// listener is asked only once a child was hit, and the node it returns must be a child of node,
// because only that one offset is subtracted.
ViewNode* ViewNode::HitTest(int32_t x, int32_t y) {
  ViewNode* node = this;
  for (;;) {
    ViewNode* child = node->ChildAt(x, y);
    if (child == nullptr) return node;
    if (node->inputListener_ != nullptr) {
      child = node->inputListener_->RedirectHit(PainterPoint{x, y}, node);
      if (child == nullptr) return node;
    }
    x -= child->x_;
    y -= child->y_;
    node = child;
  }
}

// Hidden nodes and containers are visited too. The walk goes on from node after the call, so a
// listener must not delete it.
void ViewNode::NotifySubtree() {
  for (ViewNode* node = this; node != nullptr; node = NextInWalk(node, this, true)) {
    if (node->inputListener_ != nullptr) node->inputListener_->OnSubtreeNotice(node);
  }
}

void ViewNode::PaintTree(ViewNode* root, const PixelRect& rect, PortPainter* painter,
                         int32_t offset_x, int32_t offset_y) {
  // Each node keeps the rectangle it paints, so the walk climbs back
  // without a stack.
  root->paintRect_ = rect;
  for (ViewNode* node = root; node != nullptr;) {
    bool descend = false;
    if (node->IsVisible()) {
      PixelRect r;
      PixelRect::Intersection(&r, node->paintRect_, PixelRect{0, 0, node->width_, node->height_});
      node->paintRect_ = r;
      if (!r.IsEmpty()) {
        if (node->paintHook_ != nullptr) {
          // The hook may change the painter's color, so it is saved here and put back byte by
          // byte, lowest first: 0x332211 returns as 0x11, 0x22, 0x33, with the last argument fixed
          // at 0xFF.
          const uint32_t color = painter->GetColor();
          const PainterPoint at = node->ToContainerPoint(PainterPoint{0, 0});
          // A hook that cannot be clipped to its node is not let paint
          // past it.
          if (painter
                  ->PushClip(
                      PixelRect{at.x + offset_x, at.y + offset_y, node->width_, node->height_})
                  .IsOk()) {
            node->paintHook_->Paint(r, painter, node, offset_x, offset_y);
            painter->SetColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, 0xFF);
            painter->PopClip();
          }
        }
        // The children are painted even when this node has no hook or its clip failed. A hidden
        // node or an empty rectangle leaves out the whole subtree.
        descend = true;
      }
    }
    // The next node painted in this walk, with its rectangle moved into it.
    ViewNode* next = nullptr;
    if (descend) {
      for (ViewNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if ((child->flags_ & VIEW_PAINT_IN_PARENT) != 0) {
          next = child;
          break;
        }
      }
    }
    // With no child to paint, the search tries later siblings, then those of each ancestor below
    // root. A node without VIEW_PAINT_IN_PARENT is passed over together with its subtree.
    for (ViewNode* from = node; next == nullptr && from != root && from != nullptr;
         from = from->parent_) {
      for (ViewNode* sibling = from->NextSibling(); sibling != nullptr;
           sibling = sibling->NextSibling()) {
        if ((sibling->flags_ & VIEW_PAINT_IN_PARENT) != 0) {
          next = sibling;
          break;
        }
      }
    }
    // The parent's cut rectangle is still stored from its own turn. With {10, 10, 30, 30} there
    // and a 20 by 20 child at (25, 5), the child gets {-15, 5, 30, 30}, cut to {0, 5, 15, 15} on
    // its turn.
    if (next != nullptr) next->paintRect_ = Offset(next->parent_->paintRect_, -next->x_, -next->y_);
    node = next;
  }
}

bool ViewNode::PrepareTree(intptr_t argument) {
  bool ready = true;
  for (ViewNode* node = this; node != nullptr;) {
    if (node->paintHook_ != nullptr && node->IsVisible() && node->width_ > 0 && node->height_ > 0) {
      // The walk goes on after a hook that is not ready, so the others still get their BeforePaint
      // call.
      if (!node->paintHook_->BeforePaint(argument)) ready = false;
    }
    // Containers below this node are skipped with all they hold; the loop is needed because the
    // node after one may be a container as well.
    ViewNode* next = NextInWalk(node, this, true);
    while (next != nullptr && next->IsContainer()) next = NextInWalk(next, this, false);
    node = next;
  }
  return ready;
}

void ViewNode::ReleaseCapture() {
  ContainerViewNode* container = FindContainer();
  if (container != nullptr && container->captured_ == this) container->captured_ = nullptr;
}

// Without an SVG owner or an installed hook the point comes back unchanged.
PainterPoint ViewNode::TransformBySvgOwner(PainterPoint point) const {
  if (!HasSvgOwner() || g_svgHook == nullptr) return point;
  return g_svgHook->TransformPoint(svgOwnerId_, svgOwner_, point);
}
