// WidgetDocumentView: the document view a control host paints its widget
// tree through (a view's scroll bars, a pop-up's list), seen by the widgets
// as their WidgetView and as the text side they measure and draw text in.
// It owns a DocumentView of its own whose view node is the host's node, so
// invalidations, update locks and the pointer go through that node like
// any view's. Fonts come from the document view whose host it serves, or
// for a pop-up from the fonts module.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/text/text_drawing_view.h"

class ViewNode;

class WidgetDocumentView final : public WidgetView, public TextDrawingView {
 public:
  // Over the host's tree node and its widget face, which must outlive the
  // view, as must services_owner (the view whose services it shares; null
  // for a pop-up's). STATUS_NO_MEMORY when it cannot be made.
  [[nodiscard]] static Status Create(Own<WidgetDocumentView>* out, ViewNode* node,
                                     WidgetViewNode* widget_node,
                                     const DocumentView* services_owner);
  WidgetDocumentView(ViewNode* node, WidgetViewNode* widget_node,
                     const DocumentView* services_owner)
      : link_(node), widgetNode_(widget_node), servicesOwner_(services_owner) {}
  ~WidgetDocumentView() override;

  DocumentView* GetView() const { return view_.get(); }

  void InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t deferrable) override;
  void GetTranslation(int32_t* x, int32_t* y) override { view_->GetTranslation(x, y); }
  void SetTranslation(int32_t x, int32_t y) override { view_->SetTranslation(x, y); }
  PortPainter* GetPainter() override { return view_->GetPainter(); }
  void SetPainter(PortPainter* painter) override;
  // Without a painter nothing is drawn and the clip's end pops nothing.
  void BeginClipping(const PixelRect& rect) override;
  void EndClipping() override;
  void SetColor(uint32_t color) override;
  void FillRect(const PixelRect& rect) override;
  void SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) override;
  int32_t GetScalePercent() override { return view_->GetScalePercent(); }
  int32_t ScaleToDoc(int32_t value) override { return view_->ScaleToDoc(value); }
  void ScaleRectToDoc(PixelRect* out, const PixelRect& rect) override {
    view_->ScaleRectToDoc(out, rect);
  }
  void ScaleRectToScreen(PixelRect* out, const PixelRect& rect) override {
    view_->ScaleRectToScreen(out, rect.x, rect.y, rect.width, rect.height);
  }
  void GetViewPosition(int32_t* x, int32_t* y) override { view_->GetViewPosition(x, y); }
  WidgetViewNode* GetViewNode() override { return widgetNode_; }
  // A host's view belongs to no browser window.
  WidgetWindowSide* GetWindowSide() override { return nullptr; }
  void OnWidgetTookPointer(UiControl*) override {}
  void GetPointerPosition(int32_t* x, int32_t* y) override;
  int32_t BeginPan(int32_t x, int32_t y, int32_t scroll_is_pan) override;
  int32_t ContinuePan(int32_t x, int32_t y, InputTarget* pan_target) override;
  int32_t EndPan(int32_t, int32_t) override { return view_->EndPan(); }
  void BeginPaintThrough(PortPainter* painter) override { SetPainter(painter); }
  void EndPaintThrough() override { SetPainter(nullptr); }
  TextDrawingView* GetOwnTextView() override { return this; }

  // The text side, in the view's current font.
  void SetWordSpacing(int32_t) override {}
  TextFontMetrics GetFontMetrics() override;
  bool GetDefaultFontMetrics(TextFontMetrics* metrics) override;
  int32_t GetStringWidth(const uni_char* text, int32_t count) override;
  // The view draws a run in the order given.
  void DrawString(int32_t x, int32_t y, const uni_char* text, int32_t count,
                  int32_t flags) override;
  uint32_t GetColor() override { return view_->GetColor(); }
  void Translate(int32_t dx, int32_t dy) override { WidgetView::Translate(dx, dy); }

 private:
  // The host's node as the document view's node: it paints nothing of a
  // document, it only carries invalidations, locks and the pointer.
  class HostNodeLink final : public DocumentViewNode {
   public:
    explicit HostNodeLink(ViewNode* node) : node_(node) {}
    bool IsShownInTree() override;
    void Invalidate(const PixelRect& rect) override;
    void LockUpdates(bool lock) override;
    void GetContainerPosition(int32_t* x, int32_t* y) override;
    void GetPointerPosition(int32_t* x, int32_t* y) override;
    void UpdateNow() override;
    ViewNode* GetTreeNode() override { return node_; }
    ViewNode* GetHostTreeNode() override { return node_; }
    PortChildView* GetPlatformView() override;

   private:
    ViewNode* node_;
  };

  // Takes the owner's services as they are now: the owner gets them after
  // it is made.
  void SyncServices();

  HostNodeLink link_;
  WidgetViewNode* widgetNode_;
  const DocumentView* servicesOwner_;
  Own<DocumentView> view_;
  int32_t unpaintedClips_ = 0;
};
