// WidgetTreeNode: the widget hosts' platform view node (WidgetViewNode) as
// a container of the view tree. The host's paint listener paints as the
// container's paint hook, its input listener hears the pointer input the
// container routes to it, and the native text input goes to the
// container's platform view.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/tree/container_view_node.h"
#include "core/widgets/host/widget_view.h"

class WidgetTreeNode : public WidgetViewNode, private ViewPaintHook, private ViewNodeInputListener {
 public:
  // A container under parent's container (a WidgetTreeNode or null), else
  // in the window; the failures of ContainerViewNode::Create.
  [[nodiscard]] static Status Create(Own<WidgetViewNode>* out, WidgetViewNode* parent,
                                     PortWindow* window);
  // The same under any node of the tree (a frame's host hangs under its
  // parent's view node); null parent: in the window.
  [[nodiscard]] static Status CreateUnder(Own<WidgetTreeNode>* out, ViewNode* parent,
                                          PortWindow* window);

  ~WidgetTreeNode() override;

  ContainerViewNode* GetNode() const { return node_.get(); }

  InputTarget* GetInputTarget() override;
  void SetPosition(int32_t x, int32_t y) override { node_->SetPosition(x, y, true, true); }
  void SetSize(int32_t width, int32_t height) override { node_->SetSize(width, height); }
  void Show(bool shown) override { node_->SetVisible(shown); }
  void SetPaintListener(WidgetViewNodePaintListener* listener) override {
    paintListener_ = listener;
  }
  void SetInputListener(WidgetViewNodeInputListener* listener) override {
    inputListener_ = listener;
  }
  void SetTextInputHandler(TextInputProxy* proxy) override;
  // The node's top-left corner in its container's painter space.
  void GetOrigin(int32_t* x, int32_t* y) override;
  // The node paints all it is asked to.
  void GetPaintRect(PixelRect* /*rect*/) override {}
  // Focus and scrolling into sight are the document view's business; the
  // tree has nothing to do for them.
  void NotifyFocus(InputTarget*, InputTarget*, int32_t) override {}
  void MakeVisible(const PixelRect& /*screen_rect*/) override {}
  void UpdateScreenNow() override { node_->UpdateNow(); }
  PortChildView* GetChildView() override { return node_->GetPortView(); }
  bool IsPointerButtonDown(int32_t button) override { return node_->IsButtonDown(button); }

 private:
  WidgetTreeNode() = default;

  bool BeforePaint(intptr_t argument) override;
  void Paint(const PixelRect& rect, PortPainter* painter, ViewNode* node, int32_t offset_x,
             int32_t offset_y) override;
  void OnPointerMove(PainterPoint point, ViewNode* node) override;
  void OnPointerDown(PainterPoint point, int32_t button, int32_t click_count,
                     ViewNode* node) override;
  void OnPointerUp(PainterPoint point, int32_t button, ViewNode* node) override;
  void OnPointerLeave() override {}
  int32_t OnWheel(int32_t value, int32_t flag, ViewNode* node) override;
  void OnPointerEnter() override {}
  ViewNode* RedirectHit(PainterPoint point, ViewNode* node) override {
    return node->ChildAt(point.x, point.y);
  }
  void OnSubtreeNotice(ViewNode* /*node*/) override {}

  Own<ContainerViewNode> node_;
  WidgetViewNodePaintListener* paintListener_ = nullptr;
  WidgetViewNodeInputListener* inputListener_ = nullptr;
};
