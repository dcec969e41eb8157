// The view's making and unmaking: its nodes of the view tree, scroll bars
// and listeners, shown and hidden, released when hidden with destruction
// and built again when shown.
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/view_node.h"
#include "core/display/tree/widget_tree_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/display/view/view_tree_link.h"
#include "core/display/view/widget_document_view.h"
#include "core/graphics/raster/port_painter.h"
#include "core/port/port_window.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

// Builds a view's window-side parts, takes them down and builds them again, while the DocumentView
// object itself stays. Init makes the control host, the tree link that viewNode points to and the
// scroll bars, and leaves the host's node hidden. Show reveals that node, and first runs Init
// again if partsReleased is set. ReleaseParts undoes Init and sets that flag, both for a view
// hidden with destruction and for an Init that failed halfway. Page input and paint hooks are kept
// in the view, so each new tree link receives them.
Own<DocumentView> DocumentView::CreateDocumentView(PortWindow* window,
                                                   ViewNavigationManager* manager,
                                                   int32_t scrolling_mode) {
  Own<DocumentView> view = MakeOwn<DocumentView>();
  if (!view) return nullptr;
  view->scrollingMode = scrolling_mode;
  view->navigationManager = manager;
  if (view->Init(window, nullptr).IsError()) return nullptr;
  if (window) {
    int32_t width = 0, height = 0;
    window->GetSize(&width, &height);
    // Place and size are given while the view is still hidden; Show then passes the stored
    // geometry on to SetGeometry. Without a window the view is returned built but not shown.
    view->SetPositionInParent(0, 0, 0, 0);
    view->SetSize(width, height);
    if (view->Show(true, false, 0, 0, nullptr).IsError()) return nullptr;
  }
  return view;
}

// The same window is a no-op only while the parts exist, so a call after a failed Init tries
// again. The shown state is read before the rebuild because Init clears shownFlag.
Status DocumentView::MoveToPlatformWindow(PortWindow* window) {
  if (window == platformWindow && !partsReleased) return STATUS_OK;
  const bool shown = shownFlag != 0;
  ReleaseParts(false);
  const Status status = Init(window, nullptr);
  // Init also succeeds with neither a window nor a parent document, and then there is no viewNode;
  // Show would turn that into an error.
  if (status.IsError() || !shown || !viewNode) return status;
  return Show(true, false, 0, 0, nullptr);
}

Status DocumentView::CreateFrameView(Own<DocumentView>* out, ViewNavigationManager* manager,
                                     int32_t scrolling_mode, ViewNode* parent) {
  *out = nullptr;
  Own<DocumentView> view = MakeOwn<DocumentView>();
  if (!view) return STATUS_NO_MEMORY;
  view->scrollingMode = scrolling_mode;
  view->navigationManager = manager;
  // A frame paints, measures and times itself with its parent's services.
  view->ShareServicesOf(this);
  ViewWindow* window = manager ? manager->GetWindow() : nullptr;
  // Only a manager with a negative frame id lends its window's platform window. Any other frame
  // passes null, and Init hangs it under a parent node instead.
  PortWindow* platform =
      window && manager->GetFrameId() < 0 ? window->GetPlatformWindow() : nullptr;
  const Status status = view->Init(platform, parent);
  // STATUS_ERROR passes through; every other failure reaches the caller as STATUS_NO_MEMORY, with
  // *out still null.
  if (status.IsError()) return status == STATUS_ERROR ? status : STATUS_NO_MEMORY;
  *out = std::move(view);
  return STATUS_OK;
}

void DocumentView::ShareServicesOf(const DocumentView* other) {
  // A new cache would give up the font in use.
  if (fontCache != other->fontCache) SetFontCache(other->fontCache);
  // These are one-time assignments: if the other view is given different services later, this view
  // keeps the ones it has now.
  faceRegistry = other->faceRegistry;
  uiDefaults = other->uiDefaults;
  settings = other->settings;
  router = other->router;
  screenInfo = other->screenInfo;
  textDrawing = other->textDrawing;
  skin = other->skin;
  colorFill = other->colorFill;
}

// Init passes either a window or a parent node, never both. The new objects stay in locals until
// they are handed over, so an early return frees what was not yet moved; Init clears the rest
// through ReleaseParts.
Status DocumentView::InitControlHost(PortWindow* window, ViewNode* parent) {
  Own<WidgetTreeNode> node;
  const Status made = WidgetTreeNode::CreateUnder(&node, parent, window);
  if (made.IsError()) return made == STATUS_ERROR ? STATUS_NO_MEMORY : made;
  // Taken as a plain pointer because node moves into the control host below, while the tree link
  // still needs its view node.
  ContainerViewNode* host_node = node->GetNode();
  // The host paints its widgets through a document view of its own on its
  // node, measuring with this view's services.
  Own<WidgetDocumentView> host_view;
  RETURN_IF_ERROR(WidgetDocumentView::Create(&host_view, host_node, node.get(), this));
  // The host starts empty; the view gives it its place when it is shown.
  RETURN_IF_ERROR(controlHost->Init(PixelRect{}, window, std::move(node), std::move(host_view)));
  Own<ViewTreeLink> link;
  // Only a frame of a top-level frame set, or a top-level view, gets a
  // platform view of its own.
  bool own_container = window != nullptr;
  if (!window) {
    // Neither pointer needs a check: without a window, Init comes here only after finding a
    // navigation manager with a parent document.
    ViewPageDocument* parent_document = navigationManager->GetParentDocument();
    own_container = parent_document->IsFramesetDocument() && !parent_document->HasParentDocument();
    // An inline frame's host paints in its own pass, not its parent's.
    if (!parent_document->IsFramesetDocument()) host_node->SetFlag(VIEW_PAINT_IN_PARENT, false);
  }
  RETURN_IF_ERROR(ViewTreeLink::Create(&link, this, host_node, own_container));
  link->GetTreeNode()->SetVisible(true);
  if (pageInput) link->UsePageInput(pageInput);
  if (pagePaint) link->UsePagePaint(pagePaint);
  treeLink = std::move(link);
  // viewNode only borrows the link that treeLink owns, so the two must be cleared together, as
  // ReleaseParts does.
  viewNode = treeLink.get();
  return STATUS_OK;
}

// Expects the old parts to be gone: Show calls it only when partsReleased is set, and
// MoveToPlatformWindow calls ReleaseParts first. On failure it releases whatever it had made
// before returning the status.
Status DocumentView::Init(PortWindow* window, ViewNode* parent) {
  shownFlag = 0;
  backgroundColor = lightBackgroundColor = darkBackgroundColor = VIEW_COLOR_CURRENT;
  noBackgroundSet = 1;
  currentColor = 0;
  letterSpacing = 0;
  requestedFontNumber = 0;
  platformWindow = window;
  parentTreeNode = parent;
  // The new nodes take the view's size and side afresh.
  nodeWidth = nodeHeight = nodeX = 0;
  scrollbarsOnLeft = 0;

  controlHost = MakeOwn<ControlHost>();
  if (!controlHost) return STATUS_NO_MEMORY;
  ViewPageDocument* parent_document = nullptr;
  Status status = STATUS_OK;
  // A window makes a top-level host. Otherwise a parent document requires a node to hang under:
  // the given parent, or else the tree node of the parent document's view, and STATUS_ERROR if
  // there is neither. With no window and no parent document the view gets no tree link.
  if (window) {
    status = InitControlHost(window, nullptr);
  } else if (navigationManager && (parent_document = navigationManager->GetParentDocument())) {
    DocumentView* parent_view = parent_document->GetView();
    ViewNode* above = parent;
    if (!above && parent_view && parent_view->viewNode)
      above = parent_view->viewNode->GetTreeNode();
    status = above ? InitControlHost(nullptr, above) : STATUS_ERROR;
  }
  if (status.IsError()) {
    ReleaseParts(true);
    return status;
  }
  if (treeLink && !window) {
    if (ViewWindow* view_window = GetWindow()) {
      SetScale(view_window->GetZoomPercent() & 0xFFFF, false);
      textSizePercent = view_window->GetTextSizePercent();
    }
  }
  if (ViewNode* host_node = GetHostViewNode()) host_node->SetVisible(false);
  controlHost->SetParentTarget(&inputPart);
  const Status bars = CreateScrollbars();
  if (bars.IsError()) {
    ReleaseParts(true);
    return bars;
  }
  if (treeLink) treeLink->GetTreeNode()->SetParentTarget(&inputPart);
  fontSpec = FontSpec::Initial();
  ClearPainter();
  if (parent_document && parent_document->GetView())
    inputPart.SetParentTarget(parent_document->GetView()->GetInputTarget());
  // Cleared only once everything has succeeded. A failed Init leaves the flag set by ReleaseParts,
  // so the next Show tries again.
  partsReleased = 0;
  return STATUS_OK;
}

// A non-null parent replaces the remembered one when parts are rebuilt, and is ignored otherwise.
// Hiding a view whose parts are already released returns STATUS_ERROR, since it has no viewNode.
Status DocumentView::Show(bool show, bool destroy_when_hidden, int32_t dx, int32_t dy,
                          ViewNode* parent) {
  if (show && partsReleased) {
    RETURN_IF_ERROR(Init(platformWindow, parent ? parent : parentTreeNode));
  }
  if (!viewNode) return STATUS_ERROR;
  if (!show) {
    if (ViewNode* host_node = GetHostViewNode()) host_node->SetVisible(false);
    shownFlag = 0;
    if (destroy_when_hidden) ReleaseParts(false);
    return STATUS_OK;
  }
  // Geometry is applied only on the change from hidden to shown; for a view already shown, dx and
  // dy have no effect.
  if (!shownFlag) {
    shownFlag = 1;
    SetGeometry(positionX, positionY, viewWidth, viewHeight, dx, dy, true, false);
  }
  if (ViewNode* host_node = GetHostViewNode()) host_node->SetVisible(true);
  return STATUS_OK;
}

// Each part is checked before use, so this also works on a half-built view or when called twice.
// Focus is given up only when the view is to live on.
void DocumentView::ReleaseParts(bool destroying) {
  StopUpdateDelay();
  if (router) {
    const MessageParam self = reinterpret_cast<MessageParam>(this);
    // Ending the subscription is not enough: a recheck already pending carries this view's address
    // as its parameter, so it is cancelled too.
    router->Unsubscribe(this, MSG_VIEW_POINTER_RECHECK, self);
    router->CancelPending(MSG_VIEW_POINTER_RECHECK, self, 0);
  }
  pointerRecheckPending = 0;
  if (!destroying) inputPart.ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
  soundPlayer.reset();
  // The view node leaves the host's node before the host goes.
  if (treeLink) {
    if (viewNode == treeLink.get()) viewNode = nullptr;
    treeLink.reset();
  }
  DeleteScrollbars();
  // Nothing of the view's own widgets runs while it releases them: they
  // go now, not at a message that may never come.
  if (controlHost) controlHost->DeleteRootNow();
  controlHost.reset();
  verticalVisible = horizontalVisible = cornerVisible = 0;
  ReleaseCurrentFont();
  partsReleased = 1;
}

void DocumentView::SetPageInput(ViewNodeInputListener* input) {
  // Remembered even when no link exists, for InitControlHost to hand to the next one. A null
  // reaches a live link here, which is how a listener is taken off.
  pageInput = input;
  if (treeLink) treeLink->UsePageInput(input);
}

void DocumentView::SetPagePaint(ViewPaintHook* paint) {
  pagePaint = paint;
  if (treeLink) treeLink->UsePagePaint(paint);
}

void DocumentView::LockContainerUpdates() {
  if (viewNode) viewNode->LockContainerUpdates(true);
}

void DocumentView::UnlockContainerUpdates() {
  if (viewNode) viewNode->LockContainerUpdates(false);
}

void DocumentView::ApplyLayoutSize(bool relayout) {
  if (navigationManager)
    navigationManager->SetDocumentViewSize(layoutWidth, layoutHeight, relayout);
}

PortChildView* DocumentView::GetPortView() const {
  return viewNode ? viewNode->GetPlatformView() : nullptr;
}

DocumentView* DocumentView::GetHostDocumentView() const {
  auto* host_view =
      controlHost ? dynamic_cast<WidgetDocumentView*>(controlHost->GetDocumentView()) : nullptr;
  return host_view ? host_view->GetView() : nullptr;
}

ViewNode* DocumentView::GetHostViewNode() const {
  return viewNode ? viewNode->GetHostTreeNode() : nullptr;
}

void DocumentView::InvalidateViewPixels(const PixelRect& rect) {
  if (viewNode) viewNode->Invalidate(ViewToNode(rect));
}

void DocumentView::HoverAt(ViewPoint point) {
  ViewPageDocument* document =
      navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  if (document) document->UpdateHoverAt(point.x, point.y);
}

// Paints with the origin moved by the given offset, added to the one in force: with 5 set and an
// offset of 10, the paint runs at 15.
void DocumentView::PaintThroughNode(const PixelRect& rect, PortPainter* target, int32_t offset_x,
                                    int32_t offset_y) {
  const int32_t saved_x = originOffsetX, saved_y = originOffsetY;
  SetOriginOffset(ClampToInt32(int64_t{saved_x} + offset_x),
                  ClampToInt32(int64_t{saved_y} + offset_y));
  // The node's hook paints all of the node; what was asked is less.
  UpdateViewOrigin();
  // The clip is in the painter's coordinates, so the view origin is added just as Paint adds it:
  // rect.x 10 with an origin of 30 clips from 40.
  const PixelRect clip{ClampToInt32(int64_t{rect.x} + viewOriginX),
                       ClampToInt32(int64_t{rect.y} + viewOriginY), rect.width, rect.height};
  if (target->PushClip(clip).IsOk()) {
    (void)Paint(rect, target);
    target->PopClip();
  } else {
    RecordOutOfMemory();
  }
  // The saved values are put back rather than the offset subtracted, because a clamped sum could
  // not be undone that way.
  SetOriginOffset(saved_x, saved_y);
}
