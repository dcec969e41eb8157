// ContainerViewNode: a view node that owns a platform view. It receives
// that view's paint and pointer calls, paints itself and its windowless
// descendants with one painter, and keeps the pointer state of the nodes
// below it: the hovered node, the captured node and the last position.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/tree/view_node.h"
#include "core/graphics/raster/painter_view.h"
#include "core/port/port_child_view.h"

class PortWindow;
class TextInputProxy;

// Where containers get their platform views; the composition installs
// one over PortChildView::CreateInWindow and CreateInView.
class ViewPlatformFactory {
 public:
  virtual ~ViewPlatformFactory() = default;
  [[nodiscard]] virtual Status CreateInWindow(Own<PortChildView>* out, PortWindow* window) = 0;
  [[nodiscard]] virtual Status CreateInView(Own<PortChildView>* out, PortChildView* parent) = 0;
  // The widgets module's text-input handler for every new platform view.
  virtual TextInputProxy* GetTextInputHandler() { return nullptr; }
};

class ContainerViewNode : public ViewNode, public ViewPaintListener, public ViewInputListener {
 public:
  static void SetPlatformFactory(ViewPlatformFactory* factory);
  static ViewPlatformFactory* GetPlatformFactory();

  // With a parent node the platform view is a child of the parent's; else
  // of platform_parent, or in the window. STATUS_ERROR when memory runs
  // out, or the platform view's failure; out is then null.
  [[nodiscard]] static Status Create(Own<ContainerViewNode>* out, PortWindow* window,
                                     PortChildView* platform_parent, ViewNode* parent);

  ContainerViewNode();
  ~ContainerViewNode() override;

  void Invalidate(const PixelRect& rect) override;
  PortPainter* BeginPaint(const PixelRect& rect, int32_t flag) override;
  void EndPaint(const PixelRect& rect) override;
  PortChildView* GetPortView() override { return platformView_.get(); }
  void OnVisibilityChanged(bool visible) override;
  void GetPosition(int32_t* x, int32_t* y) override;
  void SetSize(int32_t width, int32_t height) override;
  void GetSize(int32_t* width, int32_t* height) override;
  void ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) override;
  void Scroll(int32_t dx, int32_t dy) override;
  void UpdateNow() override;
  void LockUpdates(bool lock) override;

  // The platform view's place: the container's position plus those of its
  // ancestors below the parent's container.
  PainterPoint GetPlatformOffset() const;
  void IncreaseUpdateLock() { ++updateLock_; }
  void DecreaseUpdateLock() {
    if (updateLock_ > 0) --updateLock_;
  }

  // The platform view's calls.
  bool OnPrepare(intptr_t argument);
  void OnPaint(const PixelRect& rect);
  void OnPointerMove(PainterPoint point);
  void OnPointerDown(int32_t button, int32_t click_count);
  void OnPointerUp(int32_t button);
  void OnPointerLeave();
  int32_t OnWheel(int32_t value, int32_t flag);
  void OnCaptureLost();

  // p is this container or a node below it, the point in p's coordinates.
  void DispatchPointerMove(ViewNode* p, PainterPoint point);
  void DispatchPointerDown(ViewNode* p, PainterPoint point, int32_t button, int32_t click_count);
  void DispatchPointerUp(ViewNode* p, PainterPoint point, int32_t button);
  int32_t DispatchWheel(ViewNode* p, int32_t value, int32_t flag);

  ViewNode* GetHoveredNode() const { return hovered_; }
  ViewNode* GetCapturedNode() const { return captured_; }
  int32_t GetCaptureButton() const { return captureButton_; }
  PainterPoint GetLastPointerPosition() const { return lastPointer_; }
  int32_t GetPaintDepth() const { return paintDepth_; }

  // ViewPaintListener and ViewInputListener of the platform view.
  bool CanPaintNow() override { return OnPrepare(0); }
  void Paint(const PixelRect& rect, void* /*cookie*/) override { OnPaint(rect); }
  void PointerMoved(PainterPoint point, void* /*cookie*/) override { OnPointerMove(point); }
  void ButtonPressed(int32_t button, uint8_t click_count, void* /*cookie*/) override {
    OnPointerDown(button, click_count);
  }
  void ButtonReleased(int32_t button, void* /*cookie*/) override { OnPointerUp(button); }
  void PointerLeft() override { OnPointerLeave(); }
  bool WheelTurned(int32_t value, uint8_t flag) override { return OnWheel(value, flag) != 0; }

 protected:
  [[nodiscard]] Status Construct(PortWindow* window, PortChildView* platform_parent,
                                 ViewNode* parent);
  void MovedSelf() override;
  // Shows the platform view exactly when the node and its ancestors below
  // the parent's container are visible.
  void ApplyVisibility();

 private:
  friend class ViewNode;
  // A node below this container is going away.
  void ForgetNode(ViewNode* node);

  Own<PortChildView> platformView_;
  PortPainter* painter_ = nullptr;
  int32_t paintDepth_ = 0;
  bool preparing_ = false;
  int32_t updateLock_ = 0;
  ViewNode* hovered_ = nullptr;
  ViewNode* captured_ = nullptr;
  int32_t captureButton_ = 0;
  PainterPoint capturePoint_;
  PainterPoint lastPointer_;
  // Nodes below this container destroyed so far.
  uint32_t removals_ = 0;
};
