// ViewTreeLink: a document view's place in the view tree. Under the host
// node (the view's control host's container, where the root widget and the
// scroll bars paint and take input) it owns the view node where the
// document paints: a container of its own for a top-level view or a frame
// of a top-level frame set, else a plain child node. The view node's paint
// hook paints the document through the view and its input listener pans it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/tree/view_node.h"
#include "core/display/view/view_hosts.h"

class DocumentView;
class PortWindow;

class ViewTreeLink final : public DocumentViewNode {
 public:
  // The view node under host, which must outlive the link; own_container
  // gives the view node a platform view of its own. STATUS_NO_MEMORY, or
  // the platform view's failure; out is then null and nothing is left in
  // the tree.
  [[nodiscard]] static Status Create(Own<ViewTreeLink>* out, DocumentView* view, ViewNode* host,
                                     bool own_container);
  explicit ViewTreeLink(DocumentView* view) : documentPaint_(view), input_(view) {}
  ~ViewTreeLink() override;

  // Whether the node and everything above it are visible.
  bool IsShownInTree() override;
  // Rectangles from the page's corner; the host's reach the bars too.
  void Invalidate(const PixelRect& rect) override;
  void LockUpdates(bool lock) override;
  void LockContainerUpdates(bool lock) override;
  void GetContainerPosition(int32_t* x, int32_t* y) override;
  bool Scroll(int32_t dx, int32_t dy) override;
  bool ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) override;
  void MoveChildren(int32_t dx, int32_t dy) override { node_->MoveChildren(dx, dy, true); }
  void UpdateNow() override;
  void GetPointerPosition(int32_t* x, int32_t* y) override { node_->GetPointerPosition(x, y); }
  void SetPosition(int32_t x, int32_t y) override { node_->SetPosition(x, y, true, true); }
  void SetSize(int32_t width, int32_t height) override { node_->SetSize(width, height); }
  void RedeliverPointer() override;
  void SetNoScrollCopy(bool on) override;
  void PaintTree(PortPainter* painter, int32_t x, int32_t y) override;
  // The page's listener takes the node's input in place of panning; null
  // gives it back to the panning.
  void UsePageInput(ViewNodeInputListener* input) {
    node_->SetInputListener(input ? input : &input_);
  }
  // The page's paint hook paints the node in place of the view alone;
  // null gives it back to the view.
  void UsePagePaint(ViewPaintHook* paint) { node_->SetPaintHook(paint ? paint : &documentPaint_); }
  ViewNode* GetTreeNode() override { return node_.get(); }
  ViewNode* GetHostTreeNode() override { return host_; }
  PortChildView* GetPlatformView() override { return node_->GetPortView(); }

 private:
  // The document, painted through the view at the node's place.
  class DocumentPaint : public ViewPaintHook {
   public:
    explicit DocumentPaint(DocumentView* view) : view_(view) {}
    bool BeforePaint(intptr_t) override { return true; }
    void Paint(const PixelRect& rect, PortPainter* painter, ViewNode* node, int32_t offset_x,
               int32_t offset_y) override;

   private:
    DocumentView* view_;
  };
  // A drag on the document pans it; otherwise hover follows the pointer.
  class PanInput : public ViewNodeInputListener {
   public:
    explicit PanInput(DocumentView* view) : view_(view) {}
    void OnPointerMove(PainterPoint point, ViewNode* node) override;
    void OnPointerDown(PainterPoint point, int32_t button, int32_t click_count,
                       ViewNode* node) override;
    void OnPointerUp(PainterPoint point, int32_t button, ViewNode* node) override;
    void OnPointerLeave() override {}
    int32_t OnWheel(int32_t, int32_t, ViewNode*) override { return 0; }
    void OnPointerEnter() override {}
    ViewNode* RedirectHit(PainterPoint point, ViewNode* node) override {
      return node->ChildAt(point.x, point.y);
    }
    void OnSubtreeNotice(ViewNode*) override {}

   private:
    DocumentView* view_;
  };

  DocumentPaint documentPaint_;
  PanInput input_;
  ViewNode* host_ = nullptr;  // the control host's
  Own<ViewNode> node_;
};
