// PageViewInput: the page's side of a document view's pointer input. The
// view's node hands it presses, moves, releases and the wheel in view
// coordinates; its DocumentViewInputListener turns them into the entries
// of the page the view's navigation manager shows, in document
// coordinates, so that they reach the page's interactive document. The
// link under the last press is kept with its window.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/display/tree/view_node.h"
#include "core/pages/interactive/context_target.h"
#include "core/pages/interactive/document_view_input_listener.h"
#include "core/pages/interactive/document_view_listeners.h"
#include "core/url/resource/url_handle.h"

class BrowserWindow;
class FrameNode;
class InteractiveDocument;
class MarkupNode;
class NavigationManager;
class PageDocument;

// The host messages of a pointer entering a view.
inline constexpr int32_t HOST_MESSAGE_FRAME_POINTER_ENTERED = 67;
inline constexpr int32_t HOST_MESSAGE_VIEW_POINTER_ENTERED = 68;

// The interactive document of the page the manager shows, or null.
InteractiveDocument* GetInteractiveDocumentOf(NavigationManager* manager) noexcept;
// The frame of the tree (depth first) that shows the document becomes the
// top document's active frame; false when none shows it.
bool ActivateFrameOfDocument(FrameNode* root, PageDocument* top, PageDocument* document) noexcept;

// The SVG module's answer whether the SVG document of a page's document
// element takes the pointer's input itself. Without one no SVG document
// does, and the view's widgets and node keep theirs.
class PageSvgInput {
 public:
  virtual ~PageSvgInput();
  virtual bool TakesInput(MarkupNode* document_element) = 0;
};
void SetPageSvgInput(PageSvgInput* svg) noexcept;

class PageViewInput final : public ViewNodeInputListener, public ViewInputHost {
 public:
  explicit PageViewInput(NavigationManager* manager) noexcept : manager_(manager) {}

  DocumentViewInputListener* Listener() noexcept { return &listener_; }
  DocumentViewPaintListener* PaintListener() noexcept { return &paint_; }
  DocumentViewScrollListener* ScrollListener() noexcept { return &scroll_; }
  // The view's pointer input, its node's paint and its scrolls come to
  // the page through this object; STATUS_NO_MEMORY leaves the scroll
  // listener out. Detach takes all three out again.
  [[nodiscard]] Status AttachTo(DocumentView* view) noexcept;
  void DetachFrom(DocumentView* view) noexcept;
  // The link under the last press and the window it was in; empty when
  // the press was off links.
  const UrlHandle& GetTappedLink() const noexcept { return tapped_link_; }
  BrowserWindow* GetTappedWindow() const noexcept { return tapped_window_; }
  // What the last context menu was about: its texts and flags; its
  // elements are not kept past the request, as the tree may change
  // before the menu acts.
  const ContextTarget& GetContextTarget() const noexcept { return context_; }
  // The window goes: no tapped link stays with it.
  void ForgetWindow(const BrowserWindow* window) noexcept;

  // ViewNodeInputListener: points in view coordinates.
  void OnPointerMove(PainterPoint point, ViewNode* node) override;
  void OnPointerDown(PainterPoint point, int32_t button, int32_t click_count,
                     ViewNode* node) override;
  void OnPointerUp(PainterPoint point, int32_t button, ViewNode* node) override;
  void OnPointerLeave() override {}
  // The pointer's state was lost: the page looks again at what lies under
  // it.
  void OnPointerReset() noexcept { listener_.OnPointerReset(); }
  int32_t OnWheel(int32_t value, int32_t flag, ViewNode* node) override;
  void OnPointerEnter() override {}
  // The widget or frame view at the point takes it, as its node's own;
  // over a node marked VIEW_EMBEDDED_CONTENT the page is hit-tested at the
  // point and the plug-in window of the embed or object hit there answers,
  // null (the page's own node) when page content lies over the window.
  ViewNode* RedirectHit(PainterPoint point, ViewNode* node) override;
  void OnSubtreeNotice(ViewNode* node) override { OnSvgFocusCheck(node); }
  // A page whose document element is SVG content that takes input itself:
  // the view's root widget stops taking the focus and the view's node
  // stops being hit, so that the pointer reaches the content.
  void OnSvgFocusCheck(ViewNode* node) noexcept;

  // ViewInputHost.
  bool HasPage() override;
  bool AcceptsInput() override;
  bool PansOnDrag() override;
  bool TakePointerContext() override;
  // 68 without words for a window's view; 67 with the frame's position
  // and its size on the screen for a frame that scrolls its own way.
  void TellHostPointerEntered() override;
  void ResetPointer() override;
  // Bits 1 (a double press off pages is the window's) and 8 (three and
  // four presses select by units) of the window's type.
  bool WindowFlag(uint32_t flag) override;
  bool AllowsScriptRightClicks() override;
  bool IsInFrameset() override;
  void ActivateFrameOfPage() override;
  bool IsOnLink(const ViewPoint& point) override;
  void RememberTappedLink(const ViewPoint& point) override;
  void WindowDoubleClick(const ViewPoint&) override {}
  // Three presses (2) and four (3) grow the page's selection to its
  // sentence and its paragraph.
  void UpdateSelectionDisplay(int32_t kind) override;
  void ClearDragSelection() override;
  void PointerAction(int32_t code, const ViewPoint& point) override;
  void ClearDoubleClickWord() override {}
  void MouseDown(const ViewPoint& point, int32_t button, int32_t count) override;
  void MouseUp(const ViewPoint& point, int32_t button, int32_t count) override;
  void MouseMove(const ViewPoint& point, bool left_down) override;
  void MouseWheel(const ViewPoint& point, int32_t delta, bool vertical) override;
  bool GiveRightButtonToControl(const ViewPoint& point, bool press) override;
  bool IsOnPlugin(const ViewPoint&) override { return false; }
  // The menu's target is gathered at the point and the window's control
  // is asked to show it.
  void RequestContextMenu(const ViewPoint& point) override;
  void ScrollViewBy(int32_t dx, int32_t dy) override;
  void InvokeAction(int32_t action) override;
  void PostWindowMessage(int32_t message, int32_t word) override;
  void SetZoom(int32_t percent) override;
  bool ScrollOpenList(int32_t) override { return false; }
  void ForgetCapturedFormElement() override;

 private:
  // The page the view shows; null for none or a frameset.
  PageDocument* Page() const noexcept;
  BrowserWindow* Window() const noexcept;

  NavigationManager* manager_;
  DocumentViewInputListener listener_{this};
  DocumentViewPaintListener paint_{manager_};
  DocumentViewScrollListener scroll_{manager_};
  UrlHandle tapped_link_;
  BrowserWindow* tapped_window_ = nullptr;
  ContextTarget context_;
};
