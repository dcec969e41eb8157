/*
 * Lets element activation act on one page: it reads and moves the focus and the navigation
 * highlight, scrolls to elements, dispatches events and changes check fields. The highlight, focus
 * and area state lives in the InteractiveDocument reached through Document(); this class itself
 * adds only the record of the last highlight it had painted again. SetHighlight and
 * SetHighlightArea change that state, InvalidateHighlightOf asks for the affected place to be
 * painted, and UpdateHighlight draws the highlight when that paint comes. Boxes are in document
 * coordinates until they are handed to the view, which takes them relative to its position.
 */
#include "core/pages/interactive/page_activation_host.h"

#include "core/display/view/document_view.h"
#include "core/display/view/image_map_areas.h"
#include "core/display/view/view_clamp.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_widget_binding.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/traversal/selection_range.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_scroll_frames.h"
#include "core/pages/interactive/page_view_input.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_restyle.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/window_control.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// How far past its element a highlight may be drawn: the margin and the
// skin's padding, generously.
constexpr int64_t HIGHLIGHT_REACH = 16;

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         node->Type() == type;
}

const uni_char* Attribute(const MarkupNode* node, const uni_char* name) {
  return node->GetAttributeByName(name, NAMESPACE_ANY, false, nullptr);
}

// A scale of 1000 means unscaled; it is the answer both without an image and for an image that has
// no scale recorded.
int32_t ImageScale(const MarkupNode* image, int32_t code) {
  constexpr uintptr_t UNSCALED = 1000;
  return image ? static_cast<int32_t>(
                     image->GetAttribute(code, ATTR_NUMBER, UNSCALED, ATTR_GROUP_IMAGE, true))
               : static_cast<int32_t>(UNSCALED);
}

// The area's shape over its image, at the image's scale.
AreaOutlineShape AreaShapeOf(const MarkupNode* area, const MarkupNode* image) {
  AreaOutlineShape shape;
  // An area without a shape attribute reads as shape 1.
  shape.shape = static_cast<int32_t>(
      area->GetAttribute(HTML_ATTRIBUTE_SHAPE, ATTR_NUMBER, 1, XML_NS_INDEX_HTML, false));
  if (const auto* coords = reinterpret_cast<const IntListValue*>(area->GetAttribute(
          HTML_ATTRIBUTE_COORDS, ATTR_NUMBER_LIST, 0, XML_NS_INDEX_HTML, false))) {
    shape.coords = coords->Items();
    shape.count = coords->Count();
  }
  shape.scale_x = ImageScale(image, ATTR_PRIVATE_IMAGE_SCALE_X);
  shape.scale_y = ImageScale(image, ATTR_PRIVATE_IMAGE_SCALE_Y);
  return shape;
}

// The pointer and click event types that make an element clickable.
constexpr int32_t CLICK_TYPE_FIRST = 7;
constexpr int32_t CLICK_TYPE_LAST = 15;
constexpr int32_t CLICK_TYPE_DOUBLE = 29;

}  // namespace

PageActivationHost::PageActivationHost(PageDocument* page, PageInteractiveHost* interaction,
                                       PageLayoutHosts* hosts) noexcept
    : page_(page), interaction_(interaction), hosts_(hosts) {}

// The methods below use the result without testing it, so the interaction host must have its
// document before any of them is called.
InteractiveDocument* PageActivationHost::Document() noexcept { return interaction_->Document(); }

// Writes out only on success; a null element, one without a layout box or one without a border
// rectangle answers false.
bool PageActivationHost::GetElementBox(MarkupNode* element, PixelRect* out) noexcept {
  // These starting values describe an empty box: with the last pixel at -1 and the first at 0, the
  // width comes to -1 - 0 + 1 = 0. A left of 10 and a right of 19 give a width of 10.
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  if (!element || !element->GetLayoutBox() ||
      !hosts_->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom))
    return false;
  // Right and bottom are the last pixels.
  *out = PixelRect{left, top, right - left + 1, bottom - top + 1};
  return true;
}

// Scrolls only this page's own view; ScrollIntoView below also deals with scroll containers and
// frames. True means that a new position was asked for.
bool PageActivationHost::ScrollElementIntoView(MarkupNode* element, int32_t mode) noexcept {
  PixelRect box;
  if (!GetElementBox(element, &box)) return false;
  const PixelRect view{page_->ScrollX(), page_->ScrollY(), page_->GetViewWidth(),
                       page_->GetViewHeight()};
  int32_t x = view.x, y = view.y;
  if (!PageDocument::ComputeScrollIntoView(box, view, page_->GetDocumentWidth(),
                                           page_->GetDocumentHeight(), &x, &y, mode))
    return false;
  // Clamped before the comparison with the old position: at scroll 0, a computed -8 becomes 0
  // again, so nothing is scrolled and the answer is false.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x != view.x) page_->SetScrollX(x, false, 0);
  if (y != view.y) page_->SetScrollY(y, false, 0);
  return x != view.x || y != view.y;
}

MarkupNode* PageActivationHost::GetNavigationElement() { return Document()->navigationElement; }

// Passes false for clear_selection, so this move does not ask for the selection to be cleared.
// Focus and blur are handled by the document, unlike in TakeNavigationElement, where only the mark
// moves.
void PageActivationHost::SetNavigationElement(MarkupNode* element) {
  Document()->SetNavigationElement(element, false);
}

void PageActivationHost::TakeNavigationElement(MarkupNode* element) {
  Document()->TakeNavigationElement(element);
}

MarkupNode* PageActivationHost::GetFocusedElement() { return Document()->focusedElement; }

void PageActivationHost::SetFocusedElement(MarkupNode* element) {
  Document()->SetFocusedElement(element);
}

// The old place is measured with the area and focus state as it stands during this call, because
// GetShownBox reads both from the document.
void PageActivationHost::SetHighlight(MarkupNode* element, bool set) {
  InteractiveDocument* document = Document();
  // The highlight that moves away leaves nothing behind.
  if (document->highlightElement && document->highlightElement != element)
    InvalidateHighlightOf(document->highlightElement);
  if (element) element->SetHasDocumentReferences(true);
  document->highlightElement = element;
  // With set false the element is still remembered and can be invalidated, but UpdateHighlight
  // does not draw it as the highlighted element.
  document->highlightSet = set;
}

// The pointer and the flag change together, so a null area returns the highlight to the element.
// No repaint is asked for here.
void PageActivationHost::SetHighlightArea(MarkupNode* area) {
  InteractiveDocument* document = Document();
  if (area) area->SetHasDocumentReferences(true);
  document->highlightArea = area;
  document->highlightIsArea = area != nullptr;
}

// With paint false the rectangles and the painted part are not looked at, so empty ones will do.
void PageActivationHost::InvalidateHighlight() { UpdateHighlight(false, nullptr, 0, PixelRect{}); }

// The box that the highlight covers: the element's own, widened by the area's outline when the
// element is the focused one and an area is highlighted. An image at x 0 and 100 wide, with an
// outline from 80 to 120, gives a box 120 wide.
bool PageActivationHost::GetShownBox(MarkupNode* element, PixelRect* out) noexcept {
  if (!GetElementBox(element, out)) return false;
  const InteractiveDocument* document = Document();
  if (!document->highlightIsArea || !document->highlightArea || element != document->focusedElement)
    return true;
  // A circle or polygon may reach out of its image.
  PixelRect outline;
  if (GetAreaOutline(AreaShapeOf(document->highlightArea, element), *out, &outline) !=
      AREA_OUTLINE_NONE)
    PixelRect::Union(out, *out, outline);
  return true;
}

void PageActivationHost::InvalidateHighlightOf(MarkupNode* element) noexcept {
  DocumentView* view = page_->GetDocumentView();
  PixelRect box;
  if (!view || !GetShownBox(element, &box)) return;
  int32_t vx = 0, vy = 0;
  view->GetViewPosition(&vx, &vy);
  // From document to view coordinates: a box at 500 with the view at 300 lands at 200. The
  // subtraction is done in 64 bits and then clamped, since the difference of two extreme 32-bit
  // values would overflow.
  view->InvalidateActiveHighlight(ClampToInt32(int64_t{box.x} - vx),
                                  ClampToInt32(int64_t{box.y} - vy), box.width, box.height);
}

// With paint false the highlight's place is only invalidated. With paint true it is drawn over
// what was just painted; painted is in document coordinates, like the boxes compared with it.
void PageActivationHost::UpdateHighlight(bool paint, const PixelRect* rects, int32_t count,
                                         const PixelRect& painted) noexcept {
  InteractiveDocument* document = Document();
  const bool area = document->highlightIsArea && document->highlightArea;
  if (!paint) {
    InvalidateHighlightOf(document->highlightIsArea ? document->focusedElement
                                                    : document->highlightElement);
    return;
  }
  // An area has no box of its own here, so it is shown through the focused element, whether or not
  // highlightSet is on. Without an area, highlightSet decides.
  MarkupNode* shown = area                     ? document->focusedElement
                      : document->highlightSet ? document->highlightElement
                                               : nullptr;
  DocumentView* view = page_->GetDocumentView();
  PixelRect image, box;
  // Two boxes are needed: the element's bare one places an area's outline, and the widened one
  // decides what has to be painted.
  if (!shown || !view || !GetElementBox(shown, &image) || !GetShownBox(shown, &box)) return;
  int32_t tx = 0, ty = 0, vx = 0, vy = 0;
  view->GetTranslation(&tx, &ty);
  view->GetViewPosition(&vx, &vy);
  // The lines a paint keeps decide how the highlight is drawn, so a paint
  // that shows only part of the element (a scroll's new strip) has the
  // whole of it painted again rather than drawing its part another way;
  // once, so that a paint that can never hold it still draws.
  const PixelRect reach{ClampToInt32(int64_t{box.x} - HIGHLIGHT_REACH),
                        ClampToInt32(int64_t{box.y} - HIGHLIGHT_REACH),
                        ClampToInt32(int64_t{box.width} + 2 * HIGHLIGHT_REACH),
                        ClampToInt32(int64_t{box.height} + 2 * HIGHLIGHT_REACH)};
  // A box at x 100 and 50 wide reaches from 84 to 166; a paint that misses this range cannot have
  // touched the highlight.
  if (!PixelRect::Intersects(reach, painted)) return;
  PixelRect shown_part;
  // Only the part inside the view is demanded. An element 2000 high in a view of 600 could
  // otherwise never count as wholly painted.
  PixelRect::Intersection(&shown_part, box,
                          PixelRect{vx, vy, view->GetVisibleWidth(), view->GetVisibleHeight()});
  if (!painted.ContainsRect(shown_part)) {
    // The same element with the same box has already had its full repaint, so this partial paint
    // goes on to draw. A box that moved or changed size gets a new attempt.
    const bool again = shown == repainted_ && box.x == repainted_box_.x &&
                       box.y == repainted_box_.y && box.width == repainted_box_.width &&
                       box.height == repainted_box_.height;
    if (!again) {
      // This record ends the cycle: without it, each partial paint would ask for another one and
      // the highlight might never be drawn.
      repainted_ = shown;
      repainted_box_ = box;
      InvalidateHighlightOf(shown);
      return;
    }
  } else {
    // A paint that held the whole visible part clears the record, so a later partial paint may ask
    // for a full one again.
    repainted_ = nullptr;
  }
  const SelectionRange* selection = hosts_->Pointer()->Selection();
  // With text selected, the line rectangles are skipped and the plain box is drawn. The same box
  // follows when the view does not answer 1 to the rectangles.
  const bool selected = selection && !selection->IsEmpty();
  // Lines too close to be highlighted apart are refused by the view.
  if (!area && !selected && view->DrawActiveHighlightRects(rects, count) == 1) return;
  // At the element's place in the view as the paint left its translation.
  if (area) {
    // Takes the bare image box because the area's coordinates count from the image's corner. The
    // widened box would shift an outline that leans out 10 to the left by those 10.
    view->DrawAreaOutline(
        AreaShapeOf(document->highlightArea, shown),
        PixelRect{ClampToInt32(int64_t{image.x} + tx - vx),
                  ClampToInt32(int64_t{image.y} + ty - vy), image.width, image.height});
    return;
  }
  view->DrawActiveHighlight(ClampToInt32(int64_t{box.x} + tx - vx),
                            ClampToInt32(int64_t{box.y} + ty - vy), box.width, box.height, area);
}

void PageActivationHost::ClearHighlight(bool send_blur, bool clear_selection, bool forget_focus) {
  Document()->ClearHighlight(send_blur, clear_selection, forget_focus);
}

// Makes this page's frame the active one by searching from the window's current top page. Nothing
// happens without a window or a current page, or when this page is the top one.
void PageActivationHost::MakeFrameActive() {
  BrowserWindow* window = page_->GetWindow();
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  PageDocument* top = manager ? manager->CurrentPage() : nullptr;
  if (!top || top == page_) return;
  // A page with a frameset is searched through that; only without one are its inline frames used.
  FrameNode* root = top->GetFramesetRoot() ? top->GetFramesetRoot() : top->GetInlineFrameRoot();
  (void)ActivateFrameOfDocument(root, top, page_);
}

// An element counts when a form widget is bound to it or when its layout box carries button
// content, so a button needs to be laid out to be found by the second test.
bool PageActivationHost::HasControlObject(MarkupNode* element) {
  if (!element) return false;
  if (PageFormControls::FindElementBinding(element)) return true;
  // A button element's face is drawn by its box rather than a widget.
  LayoutNode* box = element->GetLayoutBox();
  return box && box->GetButtonContent() != nullptr;
}

// Only a bound widget can take the focus; for a null element or one without a binding this does
// nothing.
void PageActivationHost::FocusWidget(MarkupNode* element, int32_t reason) {
  if (FormWidgetBinding* binding =
          element ? PageFormControls::FindElementBinding(element) : nullptr)
    binding->GiveFocus(reason);
}

bool PageActivationHost::HoldsEmbeddedContent(MarkupNode* element) {
  // Plug-ins are not shown here; an inline frame's document is the
  // embedded content a page holds.
  FrameNode* root = page_->GetInlineFrameRoot();
  // Compares only the frames directly under the inline frame root, each by the element that owns
  // it. A page without such a root holds none.
  for (FrameNode* frame = root ? root->FirstChildFrame() : nullptr; frame;
       frame = frame->NextFrame()) {
    if (frame->GetOwnElement() == element) return true;
  }
  return false;
}

void PageActivationHost::ShowStatus(const uni_char* text, const uni_char*) {
  // Only the first text is shown, and it is dropped when there is no current window list.
  if (BrowserWindowList* windows = BrowserWindowList::Current())
    (void)windows->SetStatusText(text, 0, 0);
}

Status PageActivationHost::Dispatch(MarkupNode* target, int32_t event, uint32_t modifiers) {
  // HandleEvent fills this in, but it is not passed on; the caller learns only the status.
  bool acted = false;
  return page_->HandleEvent(event, target, target, modifiers, nullptr, &acted);
}

void PageActivationHost::Restyle(MarkupNode* element, uint32_t mask) {
  const Status status = interaction_->Restyle(element, mask);
  // The caller gets no result, so a failed restyle is recorded here instead.
  if (status != STATUS_OK) interaction_->RecordError(status);
}

// An anchor without an href is not refused at once: a form value, a tabindex or a handler can
// still make it clickable.
bool PageActivationHost::IsClickable(MarkupNode* element) {
  if (!element || !element->IsElement()) return false;
  if ((IsHtml(element, HTML_ELEMENT_A) || IsHtml(element, HTML_ELEMENT_AREA)) &&
      Attribute(element, u"href"))
    return true;
  if (element->GetFieldValue()) return true;
  // The attribute's presence is enough; its value is not read, so a tabindex of -1 counts too.
  if (element->GetNamespaceType() == XML_NS_TYPE_HTML && Attribute(element, u"tabindex"))
    return true;
  // Tries the nine types from 7 to 15 in turn; type 29 lies outside that run and is tested after
  // the loop.
  for (int32_t type = CLICK_TYPE_FIRST; type <= CLICK_TYPE_LAST; ++type) {
    if (element->HasEventHandler(nullptr, type, false)) return true;
  }
  return element->HasEventHandler(nullptr, CLICK_TYPE_DOUBLE, false);
}

// An element without a check value answers false, the same as an unchecked one.
bool PageActivationHost::IsChecked(MarkupNode* element) {
  CheckFieldValue* value = CheckFieldValue::Of(element);
  return value && value->IsChecked(element);
}

Status PageActivationHost::SetChecked(MarkupNode* element, bool checked) {
  CheckFieldValue* value = CheckFieldValue::Of(element);
  // Not a check field: nothing is changed, and the OK status does not tell the caller so.
  if (!value) return STATUS_OK;
  return value->SetChecked(element, checked, nullptr, true);
}

Status PageActivationHost::OnFieldValueChanged(MarkupNode* element) {
  // Reported as a user's change with the change event asked for, so "input" and "change" are both
  // due, unless an earlier dispatch fails and ends the sequence.
  return Document()->OnFieldValueChanged(element, true, true, 0);
}

Status PageActivationHost::ScrollIntoView(MarkupNode* element, int32_t mode) {
  // Through the scroll containers around the element and the frames the
  // page is shown in.
  PixelRect box;
  // An element without a box is passed over, and the outcome of the scrolling is dropped; the
  // answer is OK in every case.
  if (GetElementBox(element, &box))
    (void)PageScrollFrames::ScrollRectIntoView(page_, hosts_, box, element, mode);
  return STATUS_OK;
}

// Having a layout box is not enough: the border rectangle must be obtainable as well.
bool PageActivationHost::HasBoxRect(MarkupNode* node) {
  PixelRect box;
  return GetElementBox(node, &box);
}

void PageActivationHost::ScrollToTop() {
  page_->SetScrollX(0, false, 0);
  page_->SetScrollY(0, false, 0);
}

void PageActivationHost::TellHighlightMoved() {
  BrowserWindow* window = page_->GetWindow();
  // A page without a window, or a window without a control, has nobody to tell.
  if (WindowControl* control = window ? window->GetWindowControl() : nullptr)
    control->OnHighlightMoved();
}

void PageActivationHost::RecordErrorCondition(Status status) { interaction_->RecordError(status); }
