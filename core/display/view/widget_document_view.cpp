/*
 * Lets widgets paint, clip, measure text and read the pointer through a private DocumentView tied
 * to the host's tree node. Instances come from Create, since the constructor leaves view_ null and
 * the calls below rely on it. Drawing needs a painter set first through SetPainter, while
 * measuring text works without one. What the inner view asks of its node goes out through
 * HostNodeLink to the host's ViewNode.
 */
#include "core/display/view/widget_document_view.h"

#include "core/display/tree/view_node.h"
#include "core/style/fonts/fonts_module.h"

Status WidgetDocumentView::Create(Own<WidgetDocumentView>* out, ViewNode* node,
                                  WidgetViewNode* widget_node, const DocumentView* services_owner) {
  *out = nullptr;
  Own<WidgetDocumentView> made = MakeOwn<WidgetDocumentView>(node, widget_node, services_owner);
  if (!made) return STATUS_NO_MEMORY;
  made->view_ = MakeOwn<DocumentView>();
  if (!made->view_) return STATUS_NO_MEMORY;
  // The view is handed the address of a member of the heap object. Moving the Own at the end moves
  // only the handle, so that address stays good.
  made->view_->SetViewNode(&made->link_);
  // With an owner the fonts are taken later, through SyncServices; only a view without one gets
  // them here.
  if (!services_owner) {
    if (FontsModule* fonts = FontsModule::Active()) {
      made->view_->SetFontCache(fonts->Cache());
      made->view_->SetFontFaceRegistry(fonts->Registry());
    }
  }
  *out = std::move(made);
  return STATUS_OK;
}

// view_ is null here when Create ran out of memory while making it.
WidgetDocumentView::~WidgetDocumentView() {
  // The view lets go of the node and the painter before it goes.
  if (view_) {
    view_->ClearPainter();
    view_->SetViewNode(nullptr);
  }
}

void WidgetDocumentView::InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                           int32_t deferrable) {
  view_->Invalidate(x, y, width, height, deferrable != 0);
}

void WidgetDocumentView::SyncServices() {
  if (servicesOwner_) view_->ShareServicesOf(servicesOwner_);
}

void WidgetDocumentView::SetPainter(PortPainter* painter) {
  if (painter) {
    SyncServices();
    view_->SetPainter(painter);
  } else {
    view_->ClearPainter();
  }
}

void WidgetDocumentView::BeginClipping(const PixelRect& rect) {
  if (!view_->GetPainter()) {
    // Counted so that the matching EndClipping takes this one off and leaves the view's own clips
    // alone.
    ++unpaintedClips_;
    return;
  }
  // A clip that cannot be had is recorded by the view and still matched.
  (void)view_->BeginClipping(rect);
}

void WidgetDocumentView::EndClipping() {
  if (unpaintedClips_ > 0) {
    --unpaintedClips_;
    return;
  }
  if (view_->GetPainter()) view_->EndClipping(0);
}

void WidgetDocumentView::SetColor(uint32_t color) {
  // The lowest byte goes first: 0x00FF8040 is passed on as 64, 128, 255, and bits 24 to 31 are
  // dropped.
  view_->SetColorRgb(int32_t(color & 255), int32_t(color >> 8 & 255), int32_t(color >> 16 & 255));
}

void WidgetDocumentView::FillRect(const PixelRect& rect) {
  if (view_->GetPainter()) view_->FillRect(rect);
}

void WidgetDocumentView::SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) {
  view_->SetFontNumber(font_number);
  view_->SetFontSize(size);
  view_->SetFontWeight(weight);
  // Style 2 becomes 1 and every other style 0.
  view_->SetFontStyle(style == 2 ? 1 : 0);
}

void WidgetDocumentView::GetPointerPosition(int32_t* x, int32_t* y) {
  ViewPoint point;
  view_->GetPointerPosition(&point);
  *x = point.x;
  *y = point.y;
}

int32_t WidgetDocumentView::BeginPan(int32_t x, int32_t y, int32_t scroll_is_pan) {
  return view_->BeginPan(ViewPoint{x, y}, scroll_is_pan != 0);
}

int32_t WidgetDocumentView::ContinuePan(int32_t x, int32_t y, InputTarget* pan_target) {
  return view_->MovePan(ViewPoint{x, y}, pan_target);
}

TextFontMetrics WidgetDocumentView::GetFontMetrics() {
  // The owner's services may have changed since the last call, so they are taken again before
  // anything is measured.
  SyncServices();
  TextFontMetrics metrics;
  metrics.ascent = view_->GetFontAscent();
  metrics.descent = view_->GetFontDescent();
  metrics.height = view_->GetFontHeight();
  metrics.average_width = view_->GetFontAverageCharWidth();
  return metrics;
}

bool WidgetDocumentView::GetDefaultFontMetrics(TextFontMetrics* metrics) {
  *metrics = GetFontMetrics();
  // The metrics are those of the font now set, and they are filled in even when the answer is
  // false.
  return metrics->height > 0;
}

int32_t WidgetDocumentView::GetStringWidth(const uni_char* text, int32_t count) {
  SyncServices();
  return view_->GetStringWidth(text, count);
}

void WidgetDocumentView::DrawString(int32_t x, int32_t y, const uni_char* text, int32_t count,
                                    int32_t) {
  if (view_->GetPainter()) view_->DrawString(x, y, text, count);
}

bool WidgetDocumentView::HostNodeLink::IsShownInTree() {
  // One hidden ancestor is enough to hide the host, so the walk goes from the node itself up to
  // the root.
  for (ViewNode* node = node_; node != nullptr; node = node->GetParent()) {
    if (!node->IsVisible()) return false;
  }
  return true;
}

void WidgetDocumentView::HostNodeLink::Invalidate(const PixelRect& rect) {
  node_->Invalidate(rect);
}

void WidgetDocumentView::HostNodeLink::LockUpdates(bool lock) { node_->LockUpdates(lock); }

void WidgetDocumentView::HostNodeLink::GetContainerPosition(int32_t* x, int32_t* y) {
  // The node's own origin, expressed in its container's coordinates.
  const PainterPoint at = node_->ToContainerPoint(PainterPoint{0, 0});
  *x = at.x;
  *y = at.y;
}

void WidgetDocumentView::HostNodeLink::GetPointerPosition(int32_t* x, int32_t* y) {
  node_->GetPointerPosition(x, y);
}

void WidgetDocumentView::HostNodeLink::UpdateNow() { node_->UpdateNow(); }

PortChildView* WidgetDocumentView::HostNodeLink::GetPlatformView() { return node_->GetPortView(); }
