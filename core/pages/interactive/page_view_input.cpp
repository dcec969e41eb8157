/*
 * Carries pointer input between a document view and the page its navigation manager shows, in both
 * directions. Raw view events go into the listener, which calls back through the host methods
 * here; these turn the point into document coordinates and pass it to the page, its interactive
 * document or a form control. The page, window and interactive document are looked up anew on each
 * call, so a navigation between two events leaves no stale pointer, and a missing one makes the
 * call do nothing or answer false. Besides the listeners, only the tapped link with its window and
 * the last menu target are kept.
 */
#include "core/pages/interactive/page_view_input.h"

#include <cstdint>
#include <string_view>

#include "core/base/messages/message_router.h"
#include "core/display/tree/plugin_view_node.h"
#include "core/display/view/document_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/form_widget_binding.h"
#include "core/layout/content/box_content.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_context_menu.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Borrowed, not owned: whoever sets it must keep it alive until another, or null, is set. While
// null, the SVG check does nothing.
PageSvgInput* g_svg_input = nullptr;

// The view's input state carries no zoom or history modes of its own.
constexpr uint32_t VIEW_INPUT_STATE = 0;

// Packs the click count into the high 16 bits and the button into the low 16: button 1 with count
// 2 gives 0x00020001. The button must fit in 16 bits, or it would run into the count.
uint32_t Words(int32_t button, int32_t count) {
  return (static_cast<uint32_t>(count) << 16) | static_cast<uint32_t>(button);
}

ViewPoint PointOf(PainterPoint point) { return ViewPoint{point.x, point.y}; }

}  // namespace

InteractiveDocument* GetInteractiveDocumentOf(NavigationManager* manager) noexcept {
  PageDocument* page = manager ? manager->CurrentPage() : nullptr;
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  return host ? host->Document() : nullptr;
}

// Makes the first frame in depth-first order that shows the document the active one; a later frame
// showing the same document is not reached. A null argument answers false, so callers may pass
// lookups that failed.
bool ActivateFrameOfDocument(FrameNode* root, PageDocument* top, PageDocument* document) noexcept {
  if (!root || !top || !document) return false;
  // NextInOrder leaves the tree past its last frame.
  const FrameNode* stop = nullptr;
  // Finds the first frame after the root's subtree: the next sibling of the root or else of its
  // nearest ancestor that has one. With root R holding A and B and followed by S, stop is S, and
  // the walk visits R, A and B. When nothing follows, stop stays null and the walk ends at the end
  // of the tree.
  for (const FrameNode* up = root; up && !stop; up = up->GetParentFrame()) stop = up->NextFrame();
  for (FrameNode* frame = root; frame && frame != stop; frame = frame->NextInOrder()) {
    if (frame->GetPageDocument() != document) continue;
    top->SetActiveFrameNode(frame);
    return true;
  }
  return false;
}

PageSvgInput::~PageSvgInput() = default;

void SetPageSvgInput(PageSvgInput* svg) noexcept { g_svg_input = svg; }

void PageViewInput::OnSvgFocusCheck(ViewNode* node) noexcept {
  PageDocument* page = Page();
  // Without a registered SVG module the root is left null, and the check ends at the null test
  // below.
  MarkupNode* root = page && g_svg_input ? page->GetRootElement() : nullptr;
  // The document element: the tree's root, or the first element under a
  // root that is none.
  MarkupNode* element = root;
  if (element && !element->IsElement()) {
    element = element->FirstChildNode();
    while (element && !element->IsElement()) element = element->NextSiblingNode();
  }
  if (!element || element->GetNamespaceType() != XML_NS_TYPE_SVG) return;
  if (!g_svg_input->TakesInput(element)) return;
  DocumentView* view = page->GetDocumentView();
  // Reached only once the module has agreed to take the input; before that, neither the widget's
  // nor the node's flag is touched. Nothing here sets the flags back.
  if (UiControl* widgets = view ? view->GetRootWidget() : nullptr)
    widgets->SetFlag(UiControl::FLAG_FOCUSABLE, false);
  if (node) node->SetFlag(VIEW_HIT_TESTABLE, false);
}

Status PageViewInput::AttachTo(DocumentView* view) noexcept {
  view->SetPageInput(this);
  view->SetPagePaint(&paint_);
  // Only this last step can fail. The input and paint listeners are then already set, so the view
  // still points at this object and DetachFrom is needed before it goes.
  return view->AddScrollListener(&scroll_);
}

void PageViewInput::DetachFrom(DocumentView* view) noexcept {
  view->SetPageInput(nullptr);
  view->SetPagePaint(nullptr);
  view->RemoveScrollListener(&scroll_);
}

// Another window's closing leaves the link alone. Window and link are dropped together, so no link
// outlives the window it was pressed in.
void PageViewInput::ForgetWindow(const BrowserWindow* window) noexcept {
  if (tapped_window_ != window) return;
  tapped_window_ = nullptr;
  tapped_link_ = UrlHandle();
}

// A frameset counts as no page, so the entries below that start from Page() do nothing on it; code
// that needs the frameset itself asks the manager directly.
PageDocument* PageViewInput::Page() const noexcept {
  PageDocument* page = manager_ ? manager_->CurrentPage() : nullptr;
  return page && !page->GetFramesetRoot() ? page : nullptr;
}

BrowserWindow* PageViewInput::Window() const noexcept {
  return manager_ ? manager_->GetWindow() : nullptr;
}

ViewNode* PageViewInput::RedirectHit(PainterPoint point, ViewNode* node) {
  ViewNode* child = node->ChildAt(point.x, point.y);
  // Anything but embedded content, null included, is answered as the tree found it; only a
  // plug-in's node needs the page's own hit test, since page content may lie over it.
  if (!child || (child->GetFlags() & VIEW_EMBEDDED_CONTENT) == 0) return child;
  PageDocument* page = Page();
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  if (!host) return nullptr;
  const ViewPoint at = page->ViewToDocument(PointOf(point));
  PointerHit hit;
  // From here on null means that the page takes the point: the hit failed, or it fell on an
  // element without a platform window.
  if (host->HitTest(at.x, at.y, &hit) != STATUS_OK || !hit.element) return nullptr;
  BoxContent* content = hit.element->GetContentObject();
  const uintptr_t window = content ? content->GetPlatformWindow() : 0;
  if (window == 0) return nullptr;
  // Windows may overlap: the one answered is the hit element's own, where
  // it takes the point, whatever lies over it in the tree.
  const uint32_t needed = VIEW_VISIBLE | VIEW_HIT_TESTABLE | VIEW_EMBEDDED_CONTENT;
  // Goes from the last child back to the first and skips nodes that are hidden, not hit-testable,
  // not embedded content or not under the point. Of two overlapping plug-ins, the one whose window
  // handle equals the hit element's is answered, even when the other comes first in this walk.
  for (ViewNode* n = node->LastChild(); n; n = n->PreviousSibling()) {
    if ((n->GetFlags() & needed) != needed ||
        !PixelRect::ContainsPoint(n->GetRect(), point.x, point.y))
      continue;
    auto* plugin = dynamic_cast<PluginViewNode*>(n);
    if (plugin && reinterpret_cast<uintptr_t>(plugin->GetPluginWindow()) == window) return n;
  }
  return nullptr;
}

void PageViewInput::OnPointerMove(PainterPoint point, ViewNode*) {
  listener_.OnPointerMove(PointOf(point), VIEW_INPUT_STATE);
}

void PageViewInput::OnPointerDown(PainterPoint point, int32_t button, int32_t click_count,
                                  ViewNode*) {
  listener_.OnButtonDown(PointOf(point), button, click_count, VIEW_INPUT_STATE);
}

void PageViewInput::OnPointerUp(PainterPoint point, int32_t button, ViewNode*) {
  // The release is where the pointer was last seen.
  if (point.x != listener_.lastPoint.x || point.y != listener_.lastPoint.y)
    listener_.OnPointerMove(PointOf(point), VIEW_INPUT_STATE);
  listener_.OnButtonUp(button, VIEW_INPUT_STATE);
}

int32_t PageViewInput::OnWheel(int32_t value, int32_t flag, ViewNode*) {
  return listener_.OnWheel(value, flag != 0, VIEW_INPUT_STATE);
}

bool PageViewInput::HasPage() { return Page() != nullptr; }

// A window takes input whenever it shows a page.
bool PageViewInput::AcceptsInput() { return Page() != nullptr; }

bool PageViewInput::PansOnDrag() {
  BrowserWindow* window = Window();
  return window && window->IsScrollPan();
}

bool PageViewInput::TakePointerContext() {
  InputRouter* router = InputRouter::Current();
  DocumentView* view = manager_ ? manager_->GetDocumentView() : nullptr;
  return router && view && router->SetMouseContext(view->GetInputTarget());
}

void PageViewInput::TellHostPointerEntered() {
  // Each missing piece has its own fallback: no host means no message, while a missing frame or
  // view, or default scrolling, sends the message without words.
  WidgetsModule* widgets = WidgetsModule::Current();
  WidgetHostCallback* host = widgets ? widgets->GetHostCallback() : nullptr;
  if (!host) return;
  FrameNode* frame = manager_ ? manager_->GetFrame() : nullptr;
  DocumentView* view = manager_ ? manager_->GetDocumentView() : nullptr;
  if (!frame || !view || frame->GetScrolling() == FrameNode::DEFAULT_SCROLLING) {
    (void)host->CallHost(HOST_MESSAGE_VIEW_POINTER_ENTERED, nullptr, 0);
    return;
  }
  // The position is passed as the frame gives it; only width and height are scaled to the screen.
  // The order is x, y, width, height.
  const intptr_t words[4] = {frame->GetAbsoluteX(), frame->GetAbsoluteY(),
                             view->ScaleToScreen(frame->GetWidth()),
                             view->ScaleToScreen(frame->GetHeight())};
  (void)host->CallHost(HOST_MESSAGE_FRAME_POINTER_ENTERED, words, 4);
}

void PageViewInput::ResetPointer() {
  PageDocument* page = Page();
  InteractiveDocument* interactive = GetInteractiveDocumentOf(manager_);
  if (!page || !interactive) return;
  // The press state is dropped before the hover is refreshed, so that the refresh does not run
  // with a press still pending. The listener's last point is used, as a reset brings none.
  page->DropPointerPressState();
  const ViewPoint at = page->ViewToDocument(listener_.lastPoint);
  interactive->ClearLinkStatusAndRefreshHover(at.x, at.y, false);
}

// The window sets none of the flags the left button reads.
bool PageViewInput::WindowFlag(uint32_t flag) {
  // The view's flags are bits of its window type's capabilities.
  BrowserWindow* window = Window();
  // A flag of several bits needs all of them in the window's capabilities; 0 answers false without
  // asking the window.
  return window && flag != 0 && window->HasAllCapabilities(flag);
}

bool PageViewInput::AllowsScriptRightClicks() {
  PageDocument* page = Page();
  return page && page->AllowsScriptRightClicks();
}

bool PageViewInput::IsInFrameset() {
  BrowserWindow* window = Window();
  NavigationManager* top = window ? window->GetNavigationManager() : nullptr;
  PageDocument* top_page = top ? top->CurrentPage() : nullptr;
  return top_page && top_page->GetFramesetRoot() && top_page != Page();
}

void PageViewInput::ActivateFrameOfPage() {
  BrowserWindow* window = Window();
  NavigationManager* top = window ? window->GetNavigationManager() : nullptr;
  PageDocument* top_page = top ? top->CurrentPage() : nullptr;
  // With no frameset on top, or no page in this view, one of the arguments is null and the call
  // changes nothing.
  if (top_page) (void)ActivateFrameOfDocument(top_page->GetFramesetRoot(), top_page, Page());
}

// The point is not used: the answer rests on the element the interactive document last recorded
// under the pointer. The climb through the parents lets text or an image nested in an HTML A
// element count as on the link.
bool PageViewInput::IsOnLink(const ViewPoint&) {
  InteractiveDocument* interactive = GetInteractiveDocumentOf(manager_);
  MarkupNode* node = interactive ? interactive->pointerElement : nullptr;
  for (; node; node = node->ParentNode())
    if (node->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) return true;
  return false;
}

void PageViewInput::RememberTappedLink(const ViewPoint& point) {
  // The old link is dropped before anything can return early, so a press without a page, or a
  // lookup that fails, leaves an empty link beside the new window. Target and frame id are asked
  // for by the call but not kept.
  tapped_link_ = UrlHandle();
  tapped_window_ = Window();
  PageDocument* page = Page();
  if (!page) return;
  UniString target;
  int32_t frame_id = 0;
  if (page->GetLinkAtPoint(point.x, point.y, &tapped_link_, &target, &frame_id) != STATUS_OK)
    tapped_link_ = UrlHandle();
}

void PageViewInput::ClearDragSelection() {
  if (PageDocument* page = Page()) page->ClearDragSelectionEnded();
}

void PageViewInput::PointerAction(int32_t code, const ViewPoint& point) {
  PageDocument* page = Page();
  InteractiveDocument* interactive = GetInteractiveDocumentOf(manager_);
  if (!page || !interactive) return;
  const ViewPoint at = page->ViewToDocument(point);
  (void)interactive->PointerAction(code, at.x, at.y, 0, 0, false);
}

void PageViewInput::MouseDown(const ViewPoint& point, int32_t button, int32_t count) {
  PageDocument* page = Page();
  if (!page) return;
  const ViewPoint at = page->ViewToDocument(point);
  page->OnPointerDown(at.x, at.y, static_cast<int32_t>(Words(button, count)));
}

void PageViewInput::MouseUp(const ViewPoint& point, int32_t button, int32_t count) {
  PageDocument* page = Page();
  if (!page) return;
  const ViewPoint at = page->ViewToDocument(point);
  // Unlike a press, a release can answer an error, which goes to the window; without a window it
  // is dropped.
  const Status status = page->OnPointerUp(at.x, at.y, static_cast<int32_t>(Words(button, count)));
  if (status.IsError())
    if (BrowserWindow* window = Window()) window->RaiseErrorStatus(status);
}

void PageViewInput::MouseMove(const ViewPoint& point, bool left_down) {
  PageDocument* page = Page();
  if (!page) return;
  const ViewPoint at = page->ViewToDocument(point);
  // The count half of the packed word serves as the button's state here: 1 while the left button
  // is held, 0 otherwise.
  const Status status = page->OnPointerMove(
      at.x, at.y, static_cast<int32_t>(Words(POINTER_BUTTON_LEFT, left_down ? 1 : 0)), left_down);
  if (status.IsError())
    if (BrowserWindow* window = Window()) window->RaiseErrorStatus(status);
}

void PageViewInput::MouseWheel(const ViewPoint& point, int32_t delta, bool vertical) {
  PageDocument* page = Page();
  if (!page) return;
  const ViewPoint at = page->ViewToDocument(point);
  page->OnPointerGesture(at.x, at.y, delta, vertical);
}

// True means a form control lay at the point and was given the button, whatever it made of it;
// false leaves the button to the caller.
bool PageViewInput::GiveRightButtonToControl(const ViewPoint& point, bool press) {
  PageDocument* page = Page();
  if (!page) return false;
  const ViewPoint at = page->ViewToDocument(point);
  FormWidgetBinding* control = page->FormControlAt(at.x, at.y);
  if (!control) return false;
  // Press and release both read the listener's right-button count, so the control gets the count
  // as the listener has it at that moment.
  const int32_t count = listener_.clickCounts[POINTER_BUTTON_RIGHT];
  if (press) {
    (void)control->OnPointerDown(at.x, at.y, POINTER_BUTTON_RIGHT, count);
  } else {
    control->OnPointerUp(at.x, at.y, POINTER_BUTTON_RIGHT, count);
  }
  return true;
}

void PageViewInput::RequestContextMenu(const ViewPoint& point) {
  PageDocument* page = Page();
  BrowserWindow* window = Window();
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  // Cleared before the early return, so a request that finds no host or window does not leave the
  // previous menu's target behind.
  context_.Clear();
  if (!host || !window) return;
  const ViewPoint at = page->ViewToDocument(point);
  PointerHit hit;
  Status status = host->HitTest(at.x, at.y, &hit);
  PageContextMenu menu(page, at.x, at.y);
  // Fill runs only after a successful hit test, and its own status replaces that one, so the
  // single check below covers both failures. The hit element may be null even on success.
  if (status == STATUS_OK)
    status = context_.Fill(hit.element, hit.element && hit.element->IsText(), &menu);
  // Done before the status check, so the elements are let go on the error path as well.
  context_.textElement = context_.imageElement = context_.linkElement = nullptr;
  if (status != STATUS_OK) {
    window->RaiseErrorStatus(status);
    return;
  }
  // The view borrows the string's characters without copying them, so context_ must stay unchanged
  // until the control's call returns. A string without a buffer yields an empty literal, not a
  // null pointer.
  auto view = [](const UniString& text) {
    return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
  };
  if (WindowControl* control = window->GetWindowControl())
    control->OnContextMenu(at.x, at.y, context_.flags, context_.secondFlags, view(context_.linkUrl),
                           view(context_.imageUrl), view(context_.selectedText));
}

void PageViewInput::UpdateSelectionDisplay(int32_t kind) {
  PageDocument* page = Page();
  if (!page) return;
  const Status status = page->ExpandPointerSelection(kind);
  BrowserWindow* window = Window();
  // Only running out of memory is reported; any other failure to expand the selection passes
  // silently.
  if (status == STATUS_NO_MEMORY && window) window->RaiseErrorStatus(status);
}

void PageViewInput::ScrollViewBy(int32_t dx, int32_t dy) {
  PageDocument* page = Page();
  if (!page) return;
  // Never before the document's start.
  const int64_t x = int64_t{page->ScrollX()} + dx;
  const int64_t y = int64_t{page->ScrollY()} + dy;
  page->SetScrollX(static_cast<int32_t>(x < 0 ? 0 : x > INT32_MAX ? INT32_MAX : x), false, 0);
  page->SetScrollY(static_cast<int32_t>(y < 0 ? 0 : y > INT32_MAX ? INT32_MAX : y), false, 0);
}

void PageViewInput::InvokeAction(int32_t action) {
  BrowserWindow* window = Window();
  if (!window) return;
  // Any action other than back and forward is ignored.
  if (action == ACTION_BACK) window->HistoryBack();
  if (action == ACTION_FORWARD) window->HistoryForward();
}

void PageViewInput::PostWindowMessage(int32_t message, int32_t word) {
  BrowserWindow* window = Window();
  // The message goes to the router of this view's window; with no window or router it is dropped,
  // and a failed post is not reported.
  MessageRouter* router = window ? window->GetMessageRouter() : nullptr;
  if (router)
    (void)router->Post(static_cast<MessageId>(message), static_cast<MessageParam>(word), 0);
}

void PageViewInput::SetZoom(int32_t percent) {
  if (BrowserWindow* window = Window()) window->SetZoom(percent);
}

void PageViewInput::ForgetCapturedFormElement() {
  if (InteractiveDocument* interactive = GetInteractiveDocumentOf(manager_))
    interactive->SetCapturedFormElement(nullptr);
}
