/*
 * Carries pointer input, hit tests, restyling and focus questions between a page and its
 * interactive document. BoxWidgetPointer offers a press to the hit element and its ancestors, then
 * sends later events straight to the one that took it until the release. HandleMouseEvent runs the
 * page's handlers first and reports completion afterwards, by message or directly if posting
 * fails. Elements are held as plain pointers here and in the member documents, so ForgetSubtree or
 * ForgetTree must run before elements go away; both rely on the document-references mark to find
 * them.
 */
#include "core/pages/layout/page_interactive_host.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/doctree/layout/restyle.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/forms/form_widget_binding.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/traversal/point_hit_traversal.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/interactive/link_at_point.h"
#include "core/pages/interactive/page_hit_test.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"

namespace {

using PageHitWalk = PageStyledWalk<PointHitTraversal>;

}  // namespace

namespace {

// The navigator of every window that made one: a page's documents and
// elements may be remembered by any of them.
template <typename Visit>
void ForEachNavigator(Visit visit) noexcept {
  BrowserWindowList* windows = BrowserWindowList::Current();
  if (!windows) return;
  for (BrowserWindow* window = windows->First(); window;
       window = static_cast<BrowserWindow*>(window->Next())) {
    if (SpatialNavigator* navigator = window->ExistingSpatialNavigator()) visit(navigator);
  }
}

}  // namespace

PageInteractiveHost::PageInteractiveHost(PageDocument* page, PageLayoutHosts* hosts) noexcept
    : page_(page), hosts_(hosts) {
  // Members are built in declaration order and document_ comes before activation_ and find_, so it
  // can be given their parts only here, once all of them exist.
  document_.SetActivation(activation_.Activation());
  document_.SetSelection(find_.Selection());
}

PageInteractiveHost::~PageInteractiveHost() {
  // Set first, so that IsBeingTornDown already answers true to whatever is called during
  // destruction. The navigators are told while spatial_ is still alive, as members are destroyed
  // only after this body.
  torn_down_ = true;
  ForEachNavigator([this](SpatialNavigator* navigator) { navigator->ForgetDocument(&spatial_); });
}

void PageInteractiveHost::ForgetSubtree(MarkupNode* node) noexcept {
  if (!node) return;
  // Selection points and hits lie in text, which carries no mark.
  find_.ForgetSubtree(node);
  // The walk covers node itself and its descendants in tree order; a null stop means the subtree
  // ends the tree, and the loop then runs to the last node.
  TreeNode* stop = node->NextAfterSubtree();
  for (TreeNode* at = node; at && at != stop; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    // Only what the document marked can be held by it.
    if (!element->HasDocumentReferences()) continue;
    if (element == highlighted_) highlighted_ = nullptr;
    if (element == widget_holder_) widget_holder_ = nullptr;
    if (PageFormDocument* forms = page_->FormDocumentIfMade()) forms->ForgetElement(element);
    document_.ForgetElement(element);
    spatial_.ForgetElement(element);
    ForEachNavigator([element](SpatialNavigator* navigator) { navigator->ForgetElement(element); });
  }
}

void PageInteractiveHost::ForgetTree(MarkupNode* root) noexcept {
  // The earlier value is put back rather than false, so a host that TearDown has already closed
  // stays closed.
  const bool torn_down = torn_down_;
  torn_down_ = true;
  ForgetSubtree(root);
  torn_down_ = torn_down;
}

namespace {

// 1 when the element's scroll bar took the event, 2 its button face, 0
// neither.
int32_t DeliverToBoxWidget(MarkupDocState* state, MarkupNode* element, int32_t event, int32_t x,
                           int32_t y) noexcept {
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  if (!box) return 0;
  if (ScrollableContent* scrolled = box->GetScrollableContent()) {
    // The bars are placed from the box's style, which its record holds
    // only through a walk: one is lent for the event.
    auto* block = dynamic_cast<BlockBox*>(static_cast<LayoutBox*>(box));
    ListHead chain;
    bool lent = false;
    // A record is borrowed only when the block has none. One that a running walk put there is used
    // as it is and must not be released here, which is why lent is tracked. A box that is not a
    // block gets the event without any record.
    if (block && !block->GetBlockRecord()) {
      CascadeNode* node = GetCascadeForElement(element, nullptr, &chain, state, false);
      lent = node && block->GetLayoutRecord(node);
    }
    const bool taken = scrolled->HandleScrollbarPointer(event, x, y);
    // The record was made from a cascade node on the chain, so it is given back before the chain's
    // nodes are deleted.
    if (lent) block->ReleaseLayoutRecord();
    chain.DeleteAll();
    if (taken) return 1;
  }
  if (ButtonContent* button = box->GetButtonContent()) {
    if (button->HandleFacePointer(event, x, y)) return 2;
  }
  return 0;
}

}  // namespace

MarkupDocState* PageInteractiveHost::ParseState() noexcept { return hosts_->GetParseState(); }

bool PageInteractiveHost::ScrollContainerAction(MarkupNode* element, int32_t action, int32_t* dx,
                                                int32_t* dy) noexcept {
  *dx = *dy = 0;
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  ScrollableContent* scrolled = box ? box->GetScrollableContent() : nullptr;
  if (!scrolled) return false;
  // A missing bar counts as 0 both before and after, so its axis reports no movement. A vertical
  // bar going from 40 to 100 gives a dy of 60.
  auto value = [](ContentScrollbar* bar) { return bar ? bar->GetValue() : 0; };
  const int32_t x = value(scrolled->GetHorizontalBar());
  const int32_t y = value(scrolled->GetVerticalBar());
  // A page is the box's height less its padding, which its style gives:
  // a record is lent for the action, as for a pointer on the bars.
  auto* block = dynamic_cast<BlockBox*>(static_cast<LayoutBox*>(box));
  ListHead chain;
  bool lent = false;
  if (block && !block->GetBlockRecord()) {
    CascadeNode* node = GetCascadeForElement(element, nullptr, &chain, ParseState(), false);
    lent = node && block->GetLayoutRecord(node);
  }
  (void)scrolled->HandleAction(action, 1);
  if (lent) block->ReleaseLayoutRecord();
  chain.DeleteAll();
  *dx = value(scrolled->GetHorizontalBar()) - x;
  *dy = value(scrolled->GetVerticalBar()) - y;
  // True means only that the element has scrollable content: a bar already at its end gives true
  // with both distances 0.
  return true;
}

bool PageInteractiveHost::BoxWidgetPointer(int32_t event, int32_t x, int32_t y) noexcept {
  // No hit test is made while something holds the pointer, so a drag goes on when the pointer
  // leaves the box. The answer repeats what took the press, whatever the widget makes of this
  // event.
  if (widget_holder_) {
    const bool scrollbar = holder_is_scrollbar_;
    (void)DeliverToBoxWidget(ParseState(), widget_holder_, event, x, y);
    if (event == WIDGET_POINTER_RELEASE) widget_holder_ = nullptr;
    return scrollbar;
  }
  if (event != WIDGET_POINTER_PRESS) return false;
  PointerHit hit;
  if (HitTest(x, y, &hit) != STATUS_OK) return false;
  // The innermost box gets the first chance, so a scroll container nested in another takes the
  // press on its own bar before the outer one sees it.
  for (MarkupNode* node = hit.element; node; node = node->ParentNode()) {
    const int32_t taken = DeliverToBoxWidget(ParseState(), node, event, x, y);
    if (!taken) continue;
    widget_holder_ = node;
    // Removal then reaches ForgetSubtree for it.
    node->SetHasDocumentReferences(true);
    holder_is_scrollbar_ = taken == 1;
    return holder_is_scrollbar_;
  }
  return false;
}

MarkupNode* PageInteractiveHost::GetRootElement() { return page_->GetRootElement(); }

Status PageInteractiveHost::HitTest(int32_t x, int32_t y, PointerHit* hit) {
  *hit = PointerHit();
  // A page with no root or no layout yet is not an error: the status is OK and the hit stays
  // empty, so callers must check its element too.
  MarkupNode* root = page_->GetRootElement();
  if (!root || !root->GetLayoutBox()) return STATUS_OK;
  hosts_->Install();
  PageHitWalk walk(hosts_, x, y, true);
  return HitTestPageWith(&walk, root, hit);
}

MarkupNode* PageInteractiveHost::AreaAt(MarkupNode* image, int32_t x, int32_t y) {
  // The starting values describe an empty rectangle, since both edges are inclusive. An image over
  // columns 10 to 19 has left 10 and right 19, and is passed on with right 20, a width of 10.
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  if (!image || !hosts_->RestyleOf()->GetBorderRect(image, &left, &top, &right, &bottom))
    return nullptr;
  // The border rectangle's right and bottom are its last pixels.
  const NavRect rect{left, top, right + 1, bottom + 1};
  return LinkAtPoint::MapAreaAt(page_->GetRootElement(), image, rect, x, y);
}

MarkupNode* PageInteractiveHost::GetBodyElement() { return hosts_->RestyleOf()->BodyElement(); }

Status PageInteractiveHost::HandleMouseEvent(const PointerEventInput& input) {
  const Status status = page_->HandleMouseEvent(input);
  // A click returns without any completion report, so nothing may wait for OnPointerEventDone on
  // its account.
  if (input.type == PAGE_EVENT_CLICK) return status;
  // The page's handlers have run; the document hears of it through the
  // page's message so that queued actions replay outside this dispatch.
  MessageRouter* router = page_->GetMessageRouter();
  const MessageParam self = reinterpret_cast<MessageParam>(page_);
  bool posted = false;
  // The subscription is made once and reused by later events. The page pointer as parameter ties
  // the message to this page.
  if (router && (router->IsSubscribed(page_, MSG_DOC_POINTER_DONE, self) ||
                 router->Subscribe(page_, MSG_DOC_POINTER_DONE, self).IsOk())) {
    posted = router->Post(MSG_DOC_POINTER_DONE, self, 0) == 1;
  }
  // Without the message the event would stay in flight for good and every
  // later action would wait behind it.
  if (!posted) document_.OnPointerEventDone();
  return status;
}

Status PageInteractiveHost::Restyle(MarkupNode* element, uint32_t mask) {
  if (!element || !element->IsInDocument()) return STATUS_OK;
  return ApplyPseudoClassChanges(hosts_->LayoutState(), element, mask, true, 0, 0, false);
}

Status PageInteractiveHost::DispatchEvent(int32_t code, MarkupNode* target, int32_t source) {
  bool acted = false;
  return page_->HandleEvent(code, target, target, static_cast<uint32_t>(source), nullptr, &acted);
}

int32_t PageInteractiveHost::GetDocumentWidth() { return page_->GetDocumentWidth(); }

void PageInteractiveHost::MarkRootForLayout() {
  if (MarkupNode* root = page_->GetRootElement()) hosts_->MarkRootForReflow(root);
}

void PageInteractiveHost::MarkFieldChanged(MarkupNode* element, bool by_user) {
  FieldValue* value = element ? FieldValue::Of(element) : nullptr;
  if (!value) return;
  value->SetFlags(FieldValue::FLAG_CHANGED, true);
  // Changes not made by the user stop here: they set the general changed flag, but the form
  // document is not told of them.
  if (!by_user) return;
  value->SetFlags(FieldValue::FLAG_CHANGED_BY_USER, true);
  if (PageFormDocument* forms = page_->GetFormDocument()) forms->NoteUserChange(element);
}

// An element counts as focused only if its binding is the very one its control document names; a
// missing binding or document gives false.
bool PageInteractiveHost::HasFocusedObject(MarkupNode* element) {
  FormWidgetBinding* binding = element ? PageFormControls::FindElementBinding(element) : nullptr;
  FormControlDocument* controls = binding ? binding->GetDocument() : nullptr;
  return controls && controls->GetFocusedControl() == binding;
}

void PageInteractiveHost::ReleaseObjectFocus(MarkupNode* element, int32_t reason) {
  // The control's own blur follows only for a reason that announces it.
  if (FormWidgetBinding* binding =
          element ? PageFormControls::FindElementBinding(element) : nullptr)
    binding->DropFocus(reason);
}

void PageInteractiveHost::ClearLinkStatus() {
  if (BrowserWindow* window = page_->GetWindow()) window->ClearHoveredLink();
}

void PageInteractiveHost::ClearStatusText() {
  if (BrowserWindowList* windows = BrowserWindowList::Current())
    (void)windows->SetStatusText(nullptr, 0, 0);
}

// Switching off clears the mark only if this element still holds it. If B is marked before A is
// switched off, the late call for A leaves B highlighted.
void PageInteractiveHost::SetHighlightedMark(MarkupNode* element, bool on) {
  if (on) {
    highlighted_ = element;
  } else if (highlighted_ == element) {
    highlighted_ = nullptr;
  }
}

void PageInteractiveHost::RecordError(Status status) { (void)RecordErrorCondition(status); }
