/*
 * Joins a subtree of view nodes to one platform view. Create gets that view from the installed
 * factory, which must be set beforehand, attaches the node to its parent and registers it for
 * paint and input. Paint calls then run down the tree with a shared painter, and pointer calls are
 * hit-tested and passed to the listener of the node found, while size, position, visibility,
 * scrolling and invalidation go out to the platform view. The dispatch methods share the hovered
 * and captured nodes, which ForgetNode clears when a node goes away.
 */
#include "core/display/tree/container_view_node.h"

#include "core/base/module/core.h"

namespace {

// Shared by all containers and not owned: the factory must outlive its use here, and while it is
// null Construct fails.
ViewPlatformFactory* g_platformFactory = nullptr;

// A node counts as below itself. A null node gives false, so ForgetNode can pass hovered_ or
// captured_ without checking it first.
bool IsAtOrBelow(const ViewNode* node, const ViewNode* top) {
  for (; node != nullptr; node = node->GetParent()) {
    if (node == top) return true;
  }
  return false;
}

}  // namespace

void ContainerViewNode::SetPlatformFactory(ViewPlatformFactory* factory) {
  g_platformFactory = factory;
}
ViewPlatformFactory* ContainerViewNode::GetPlatformFactory() { return g_platformFactory; }

ContainerViewNode::ContainerViewNode() {
  // The base class's other flags stay. This node gets paint calls from its own platform view, so
  // it must not be painted as part of its parent.
  flags_ = (flags_ | VIEW_CONTAINER) & ~VIEW_PAINT_IN_PARENT;
}

ContainerViewNode::~ContainerViewNode() {
  if (platformView_ != nullptr) {
    // Both listeners are dropped before the platform view is destroyed, so a call it makes on its
    // way out can't reach a half-destroyed node.
    platformView_->SetPaintListener(nullptr);
    platformView_->SetInputListener(nullptr);
  }
}

Status ContainerViewNode::Create(Own<ContainerViewNode>* out, PortWindow* window,
                                 PortChildView* platform_parent, ViewNode* parent) {
  *out = MakeOwn<ContainerViewNode>();
  if (*out == nullptr) return STATUS_ERROR;
  const Status status = (*out)->Construct(window, platform_parent, parent);
  if (status.IsError()) out->reset();
  return status;
}

Status ContainerViewNode::Construct(PortWindow* window, PortChildView* platform_parent,
                                    ViewNode* parent) {
  if (g_platformFactory == nullptr) return STATUS_ERROR;
  Status status = STATUS_OK;
  if (parent != nullptr) {
    status = g_platformFactory->CreateInView(&platformView_, parent->GetPortView());
  } else if (platform_parent != nullptr) {
    status = g_platformFactory->CreateInView(&platformView_, platform_parent);
  } else {
    status = g_platformFactory->CreateInWindow(&platformView_, window);
  }
  // A factory may fail after it has filled in the view, so the view is dropped here; success
  // without a view is refused below as well.
  if (status.IsError()) {
    platformView_.reset();
    return status;
  }
  if (platformView_ == nullptr) return STATUS_ERROR;
  // Attaching waits until the platform view exists, so a failure above leaves the parent's
  // children as they were. The listeners follow, so paint and input find the node already in the
  // tree.
  AttachTo(parent);
  platformView_->SetPaintListener(this);
  platformView_->SetInputListener(this);
  platformView_->SetTextInputListener(g_platformFactory->GetTextInputHandler());
  return STATUS_OK;
}

void ContainerViewNode::Invalidate(const PixelRect& rect) {
  // The platform view hears only of its own pixels.
  if (platformView_ == nullptr) return;
  int32_t width = 0, height = 0;
  platformView_->GetSize(&width, &height);
  PixelRect inside;
  PixelRect::Intersection(&inside, rect, PixelRect{0, 0, width, height});
  // In a view 48 wide, a rectangle at x 40 with width 20 is cut to 8 pixels; one wholly outside
  // becomes empty and is not sent.
  if (!inside.IsEmpty()) platformView_->InvalidateRect(inside);
}

// Only the outermost call acquires a painter; nested calls get the same one and raise the depth.
// If acquiring fails the depth stays 0, so a null result needs no EndPaint and the next call tries
// again.
PortPainter* ContainerViewNode::BeginPaint(const PixelRect& /*rect*/, int32_t /*flag*/) {
  if (paintDepth_ == 0 && platformView_ != nullptr) {
    painter_ = platformView_->AcquirePainter();
    if (painter_ != nullptr) ++paintDepth_;
    return painter_;
  }
  if (painter_ != nullptr) ++paintDepth_;
  return painter_;
}

void ContainerViewNode::EndPaint(const PixelRect& /*rect*/) {
  if (paintDepth_ == 0) return;
  // After two BeginPaint calls the first EndPaint only lowers the depth to 1; the second releases
  // the painter and forgets it.
  if (--paintDepth_ == 0) {
    if (platformView_ != nullptr) platformView_->ReleasePainter();
    painter_ = nullptr;
  }
}

// The argument is not enough, since a hidden ancestor also hides this view, so the state is worked
// out again from the chain.
void ContainerViewNode::OnVisibilityChanged(bool /*visible*/) { ApplyVisibility(); }

void ContainerViewNode::ApplyVisibility() {
  if (platformView_ == nullptr) return;
  bool shown = IsVisible();
  // Windowless ancestors have no platform view to hide, so their state must be applied here. The
  // walk ends at the next container, which handles its own platform view.
  for (ViewNode* node = GetParent(); shown && node != nullptr && !node->IsContainer();
       node = node->GetParent()) {
    shown = node->IsVisible();
  }
  platformView_->SetVisible(shown ? 1 : 0);
}

void ContainerViewNode::GetPosition(int32_t* x, int32_t* y) {
  if (platformView_ == nullptr) {
    ViewNode::GetPosition(x, y);
    return;
  }
  // This place counts from the parent's platform view, so it can differ from x_ and y_ when
  // windowless nodes lie between.
  platformView_->GetPosition(x, y);
}

void ContainerViewNode::SetSize(int32_t width, int32_t height) {
  if (platformView_ != nullptr) platformView_->SetSize(width, height);
  ViewNode::SetSize(width, height);
}

void ContainerViewNode::GetSize(int32_t* width, int32_t* height) {
  if (platformView_ == nullptr) {
    ViewNode::GetSize(width, height);
    return;
  }
  platformView_->GetSize(width, height);
}

void ContainerViewNode::ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) {
  if (platformView_ != nullptr) platformView_->ScrollRect(rect, dx, dy);
}

void ContainerViewNode::Scroll(int32_t dx, int32_t dy) {
  MoveChildren(dx, dy, false);
  // The child platform views move with the pixels; without copying, the
  // platform view moves them and repaints instead.
  if (platformView_ != nullptr) {
    static_cast<void>(platformView_->ScrollContent(dx, dy, (flags_ & VIEW_NO_SCROLL_COPY) != 0));
  }
  // Children are told only after the nodes and the pixels have moved; those marked VIEW_DETACHED
  // are passed over.
  for (ViewNode* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if ((child->GetFlags() & VIEW_DETACHED) == 0) child->OnMoved();
  }
}

void ContainerViewNode::UpdateNow() {
  // A request during a paint or a prepare, or under updateLock_, is dropped and not queued.
  // Passing it on could start a second paint inside the first.
  if (paintDepth_ != 0 || preparing_ || updateLock_ != 0 || platformView_ == nullptr) return;
  platformView_->PaintNow();
}

// This lock is kept by the platform view and is separate from updateLock_, which stops only
// UpdateNow.
void ContainerViewNode::LockUpdates(bool lock) {
  if (platformView_ != nullptr) platformView_->LockUpdates(lock);
}

PainterPoint ContainerViewNode::GetPlatformOffset() const {
  PainterPoint at{x_, y_};
  // A container at (5, 5) inside a windowless node at (10, 20) gets (15, 25). The container above
  // is not added, because its platform view is the origin.
  for (ViewNode* node = GetParent(); node != nullptr && !node->IsContainer();
       node = node->GetParent()) {
    int32_t x = 0, y = 0;
    node->ViewNode::GetPosition(&x, &y);
    at.x += x;
    at.y += y;
  }
  return at;
}

void ContainerViewNode::MovedSelf() {
  if (platformView_ == nullptr) return;
  const PainterPoint at = GetPlatformOffset();
  platformView_->SetPosition(at.x, at.y);
}

bool ContainerViewNode::OnPrepare(intptr_t argument) {
  // A nested call answers true at once and leaves the work to the outer one, so PrepareTree is
  // never entered twice.
  if (preparing_) return true;
  preparing_ = true;
  const bool ready = PrepareTree(argument);
  preparing_ = false;
  return ready;
}

void ContainerViewNode::OnPaint(const PixelRect& rect) {
  if (GetPaintHook() == nullptr) return;
  PortPainter* painter = BeginPaint(rect, 0);
  // There is no result to return, so the failure is recorded. EndPaint is skipped because
  // BeginPaint did not raise the depth.
  if (painter == nullptr) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return;
  }
  PaintTree(this, rect, painter, 0, 0);
  EndPaint(rect);
}

void ContainerViewNode::OnPointerMove(PainterPoint point) {
  // Press, release and wheel calls come without a point, so they use the position stored here.
  lastPointer_ = point;
  DispatchPointerMove(this, point);
}

void ContainerViewNode::OnPointerDown(int32_t button, int32_t click_count) {
  DispatchPointerDown(this, lastPointer_, button, click_count);
}

void ContainerViewNode::OnPointerUp(int32_t button) {
  DispatchPointerUp(this, lastPointer_, button);
}

void ContainerViewNode::OnPointerLeave() {
  // With hovered_ null, the next move sends OnPointerEnter again, even to the node that was
  // hovered before.
  hovered_ = nullptr;
  if (ViewNodeInputListener* listener = GetInputListener()) listener->OnPointerLeave();
}

int32_t ContainerViewNode::OnWheel(int32_t value, int32_t flag) {
  return DispatchWheel(this, value, flag);
}

void ContainerViewNode::OnCaptureLost() { captured_ = nullptr; }

void ContainerViewNode::ForgetNode(ViewNode* node) {
  // Counted for every node, hovered or not, so DispatchWheel can tell that its way up may have
  // changed.
  ++removals_;
  if (IsAtOrBelow(hovered_, node)) hovered_ = nullptr;
  if (IsAtOrBelow(captured_, node)) captured_ = nullptr;
}

// Each dispatch reads the hovered and captured nodes again after every
// listener call: a listener may delete nodes, which clears them here and
// counts in removals_.
void ContainerViewNode::DispatchPointerMove(ViewNode* p, PainterPoint point) {
  ViewNode* target = nullptr;
  // Capture goes before the hit test, so a drag keeps its node even when the pointer leaves it.
  // Under an SVG owner the test uses the press point, which holds the target steady while the
  // pointer moves.
  if (captured_ != nullptr && captured_->HasSvgOwner()) {
    point = captured_->TransformBySvgOwner(point);
    target = captured_->HitTest(capturePoint_.x, capturePoint_.y);
  } else if (captured_ != nullptr) {
    target = captured_;
  } else if (p->HasSvgOwner()) {
    point = p->TransformBySvgOwner(point);
    target = p->HitTest(point.x, point.y);
  } else {
    target = p->HitTest(point.x, point.y);
  }
  if (target != hovered_) {
    ViewNode* old = hovered_;
    // Set before the listeners run: if one of them deletes the target, ForgetNode clears hovered_,
    // the comparison fails and the target is not touched again.
    hovered_ = target;
    if (old != nullptr && old->GetInputListener() != nullptr)
      old->GetInputListener()->OnPointerLeave();
    if (hovered_ != target) return;
    if (target != nullptr && target->GetInputListener() != nullptr)
      target->GetInputListener()->OnPointerEnter();
    if (hovered_ != target) return;
  }
  if (target == nullptr || target->GetInputListener() == nullptr) return;
  // The point goes from p's coordinates to the container's and from there to the target's.
  const PainterPoint at = target->FromContainerPoint(p->ToContainerPoint(point));
  target->GetInputListener()->OnPointerMove(at, target);
}

void ContainerViewNode::DispatchPointerDown(ViewNode* p, PainterPoint point, int32_t button,
                                            int32_t click_count) {
  // An SVG owner takes the capture itself, and the press point is kept so that later moves and the
  // release can find the same node inside it.
  if (p->HasSvgOwner()) {
    point = p->TransformBySvgOwner(point);
    captured_ = p;
    captureButton_ = button;
    capturePoint_ = point;
  }
  // Without an SVG owner, only the first button captures. If button 2 goes down while 1 is held,
  // it goes to the same node, and releasing 2 keeps the capture until 1 is released.
  if (captured_ == nullptr) {
    captured_ = p->HitTest(point.x, point.y);
    captureButton_ = button;
  }
  ViewNode* target = captured_;
  if (target != nullptr && target->HasSvgOwner())
    target = target->HitTest(capturePoint_.x, capturePoint_.y);
  if (target == nullptr || target->GetInputListener() == nullptr) return;
  const PainterPoint at = target->FromContainerPoint(p->ToContainerPoint(point));
  target->GetInputListener()->OnPointerDown(at, button, click_count, target);
}

void ContainerViewNode::DispatchPointerUp(ViewNode* p, PainterPoint point, int32_t button) {
  ViewNode* target = captured_ != nullptr ? captured_ : p->HitTest(point.x, point.y);
  if (captured_ != nullptr && captured_->HasSvgOwner())
    target = captured_->HitTest(capturePoint_.x, capturePoint_.y);
  if (target != nullptr && target->GetInputListener() != nullptr) {
    const PainterPoint at = target->FromContainerPoint(p->ToContainerPoint(point));
    target->GetInputListener()->OnPointerUp(at, button, target);
  }
  // Done after the listener call, so the node still holds the capture during OnPointerUp unless
  // something clears it there.
  if (button == captureButton_) captured_ = nullptr;
}

int32_t ContainerViewNode::DispatchWheel(ViewNode* p, int32_t value, int32_t flag) {
  ViewNode* node = captured_;
  if (node == nullptr) {
    // The stored position is in the container's coordinates and must be converted before p can
    // test it.
    const PainterPoint at = p->FromContainerPoint(lastPointer_);
    node = p->HitTest(at.x, at.y);
  }
  // A listener that deletes nodes ends the walk: the way up may be gone.
  while (node != nullptr) {
    if (ViewNodeInputListener* listener = node->GetInputListener()) {
      const uint32_t removals = removals_;
      const int32_t answer = listener->OnWheel(value, flag, node);
      if (answer != 0) return answer;
      if (removals != removals_) return 0;
    }
    // The walk includes this container but doesn't go on to its parents; 0 then means that no
    // listener took the wheel.
    node = node == this ? nullptr : node->GetParent();
  }
  return 0;
}
