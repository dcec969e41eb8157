/*
 * Joins a widget host to the view tree by owning a container node and registering itself as that
 * node's paint hook and input listener. Calls from the host go down to the node or its platform
 * view, while paint and pointer calls from the tree go on to the host's listeners. Either listener
 * may be null, in which case the call does nothing or returns a neutral answer.
 */
#include "core/display/tree/widget_tree_node.h"

#include "core/port/port_child_view.h"

Status WidgetTreeNode::Create(Own<WidgetViewNode>* out, WidgetViewNode* parent,
                              PortWindow* window) {
  ViewNode* parent_node = nullptr;
  // A null parent, or one of another class, gives a null parent_node, so the container is then
  // made with the window alone.
  if (WidgetTreeNode* tree_parent = dynamic_cast<WidgetTreeNode*>(parent))
    parent_node = tree_parent->GetNode();
  Own<WidgetTreeNode> made;
  RETURN_IF_ERROR(CreateUnder(&made, parent_node, window));
  *out = std::move(made);
  return STATUS_OK;
}

Status WidgetTreeNode::CreateUnder(Own<WidgetTreeNode>* out, ViewNode* parent, PortWindow* window) {
  Own<WidgetTreeNode> made(new (std::nothrow) WidgetTreeNode());  // its constructor is private
  if (made == nullptr) return STATUS_NO_MEMORY;
  // If this fails, made is destroyed on return, perhaps with node_ still null, which is why the
  // destructor checks it.
  RETURN_IF_ERROR(ContainerViewNode::Create(&made->node_, window, nullptr, parent));
  made->node_->SetPaintHook(made.get());
  made->node_->SetInputListener(made.get());
  *out = std::move(made);
  return STATUS_OK;
}

// Members are destroyed after this body, so the node is detached first and cannot call back into a
// host that is partly gone.
WidgetTreeNode::~WidgetTreeNode() {
  if (node_ != nullptr) {
    node_->SetPaintHook(nullptr);
    node_->SetInputListener(nullptr);
  }
}

InputTarget* WidgetTreeNode::GetInputTarget() {
  PortChildView* view = node_->GetPortView();
  return view == nullptr ? nullptr : view->GetInputTarget();
}

void WidgetTreeNode::SetTextInputHandler(TextInputProxy* proxy) {
  if (PortChildView* view = node_->GetPortView()) view->SetTextInputListener(proxy);
}

void WidgetTreeNode::GetOrigin(int32_t* x, int32_t* y) {
  const PainterPoint origin = node_->ToContainerPoint(PainterPoint{0, 0});
  *x = origin.x;
  *y = origin.y;
}

bool WidgetTreeNode::BeforePaint(intptr_t /*argument*/) {
  // Having no listener counts as ready; otherwise this node would make PrepareTree report false.
  return paintListener_ == nullptr || paintListener_->Prepare();
}

void WidgetTreeNode::Paint(const PixelRect& rect, PortPainter* painter, ViewNode* /*node*/,
                           int32_t offset_x, int32_t offset_y) {
  if (paintListener_ != nullptr) paintListener_->Paint(rect, painter, offset_x, offset_y);
}

void WidgetTreeNode::OnPointerMove(PainterPoint point, ViewNode* /*node*/) {
  // The tree's interface has no return value for pointer calls, so the listener's result is
  // dropped on purpose.
  if (inputListener_ != nullptr) static_cast<void>(inputListener_->OnPointerMove(point.x, point.y));
}

void WidgetTreeNode::OnPointerDown(PainterPoint point, int32_t button, int32_t click_count,
                                   ViewNode* /*node*/) {
  if (inputListener_ != nullptr)
    static_cast<void>(inputListener_->OnPointerDown(point.x, point.y, button, click_count));
}

void WidgetTreeNode::OnPointerUp(PainterPoint point, int32_t button, ViewNode* /*node*/) {
  if (inputListener_ != nullptr)
    static_cast<void>(inputListener_->OnPointerUp(point.x, point.y, button));
}

int32_t WidgetTreeNode::OnWheel(int32_t value, int32_t flag, ViewNode* /*node*/) {
  // The listener's answer is reduced to 1 or 0, and 0 without a listener leaves the wheel
  // unhandled.
  return inputListener_ != nullptr && inputListener_->OnWheel(value, flag) ? 1 : 0;
}
