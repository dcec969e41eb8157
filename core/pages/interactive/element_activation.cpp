/*
 * Moves highlight and focus to one element, clicks it or scrolls to it by driving ActivationHost
 * in a fixed order of calls. A click on a field or a clickable element goes through
 * HighlightElement, which focuses a form control's widget itself and can pass other elements on to
 * ActivateElement. Both drop the former highlight before setting a new one, with the
 * in-focus-change flag raised meanwhile. Highlight, focus and navigation element live behind the
 * host; kept here are just the fragment target and a mark that the focus came from an activation.
 */
#include "core/pages/interactive/element_activation.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/form_input_type.h"
#include "core/xml/xml_ns_registry.h"

ActivationHost::~ActivationHost() = default;

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         node->Type() == type;
}

bool IsInputOf(const MarkupNode* node, int32_t input_type) {
  return IsHtml(node, HTML_ELEMENT_INPUT) && node->GetInputType() == input_type;
}

bool IsFormControl(const MarkupNode* node) {
  return IsHtml(node, HTML_ELEMENT_INPUT) || IsHtml(node, HTML_ELEMENT_SELECT) ||
         IsHtml(node, HTML_ELEMENT_TEXTAREA) || IsHtml(node, HTML_ELEMENT_KEYGEN) ||
         IsHtml(node, HTML_ELEMENT_BUTTON);
}

const uni_char* Attribute(const MarkupNode* node, const uni_char* name) {
  return node->GetAttributeByName(name, NAMESPACE_ANY, false, nullptr);
}

// Sets the page's in-focus-change flag for as long as it lives.
class InFocusChange {
 public:
  explicit InFocusChange(ActivationHost* host) noexcept : host_(host) { host_->SetInFocusChange(true); }
  // Writes false rather than the earlier value, so scopes must not be nested: the inner one would
  // end the flag for the outer.
  ~InFocusChange() { host_->SetInFocusChange(false); }
  InFocusChange(const InFocusChange&) = delete;
  InFocusChange& operator=(const InFocusChange&) = delete;

 private:
  ActivationHost* host_;
};

}  // namespace

// A false answer does not mean that nothing happened. Past the two early checks the old highlight
// is already cleared and the frame active, even when the new element is then turned down.
bool ElementActivation::HighlightElement(MarkupNode* element, int32_t origin,
                                         bool clear_selection, bool scroll,
                                         bool activate) noexcept {
  if (!element || element == host_->GetNavigationElement()) return false;
  const bool by_script = origin == ACTIVATION_ORIGIN_SCRIPT;
  // Decided before anything is cleared, so a script's refused request leaves the present highlight
  // as it was.
  if (by_script && (IsInputOf(element, FORM_INPUT_TEXT) || IsInputOf(element, FORM_INPUT_PASSWORD))) {
    return false;
  }
  const int32_t reason = by_script ? FOCUS_REASON_OTHER : FOCUS_REASON_ACTIVATE;
  {
    InFocusChange flag(host_);
    host_->ClearHighlight(!by_script, clear_selection, true);
  }
  host_->MakeFrameActive();
  // SVG content highlights through its own module, which is not reached
  // from here.
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  if (IsFormControl(element) && !IsInputOf(element, FORM_INPUT_IMAGE)) {
    if (!host_->HasControlObject(element)) return false;
    if (scroll) host_->ScrollIntoView(element, SCROLL_CENTRE).Ignore();
    {
      InFocusChange flag(host_);
      host_->FocusWidget(element, reason);
    }
    host_->SetNavigationElement(element);
    return true;
  }
  // Without activate the element just becomes the navigation element; with it, a failed activation
  // leaves the navigation element untaken.
  if (activate && !ActivateElement(element, origin, true, false, clear_selection, true)) return false;
  host_->TakeNavigationElement(element);
  if (IsHtml(element, HTML_ELEMENT_AREA)) host_->ShowStatus(Attribute(element, u"alt"), Attribute(element, u"title"));
  return true;
}

// Walks the whole subtree even after an image object is found, because visible text further on
// still decides for the link. A link around one image object and blanks gives that object; with
// the word "more" behind it, the link itself.
MarkupNode* ElementActivation::LinkHighlightOf(MarkupNode* link) noexcept {
  MarkupNode* content = nullptr;
  const TreeNode* stop = link->NextAfterSubtree();
  for (TreeNode* walk = link->FirstChild(); walk && walk != stop; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (!node->GetLayoutBox()) continue;
    // Text of its own keeps the link itself highlighted.
    if (node->IsText() && !node->IsWhitespaceOnly()) return link;
    if (content || !node->IsElement()) continue;
    const uni_char* type = IsHtml(node, HTML_ELEMENT_OBJECT) ? Attribute(node, u"type") : nullptr;
    const bool image_object =
        type && (UniStrNCompareNoCase(type, u"image/", 6) == 0 ||
                 UniStrNCompareNoCase(type, u"text/svg", 8) == 0);
    if (image_object || host_->HoldsEmbeddedContent(node)) content = node;
  }
  return content ? content : link;
}

bool ElementActivation::ActivateElement(MarkupNode* element, int32_t origin, bool change_focus,
                                        bool scroll, bool clear_selection,
                                        bool show_highlight) noexcept {
  if (!element) return false;
  // An area needs no box, since the image that uses its map is shown and scrolled to in its place.
  if (!element->GetLayoutBox() && !IsHtml(element, HTML_ELEMENT_AREA)) return false;
  // Worked out before the focus moves: after SetFocusedElement the comparison would find the
  // element focused already and no focus event would go out.
  bool send_focus = origin != ACTIVATION_ORIGIN_SCRIPT && element != host_->GetFocusedElement();
  {
    InFocusChange flag(host_);
    host_->ClearHighlight(true, clear_selection, true);
  }
  host_->SetFocusedElement(element);
  // InteractiveDocument::SetFocusedElement takes this mark back, so it is set after the call and
  // not before.
  focusedByActivation = true;
  host_->MakeFrameActive();

  MarkupNode* shown = element;
  bool invalidate = true;
  if (IsHtml(element, HTML_ELEMENT_AREA)) {
    host_->SetHighlightArea(element);
    MarkupNode* map = element->ParentNode();
    while (map && !IsHtml(map, HTML_ELEMENT_MAP)) map = map->ParentNode();
    MarkupNode* root = element;
    while (root->ParentNode()) root = root->ParentNode();
    MarkupNode* image = map ? FindMapImage(map, root) : nullptr;
    if (image) {
      host_->SetFocusedElement(image);
      shown = image;
    }
  } else if (IsFormControl(element)) {
    const bool image_input = IsInputOf(element, FORM_INPUT_IMAGE);
    host_->SetHighlight(element, show_highlight || image_input);
    if (change_focus && host_->HasControlObject(element)) {
      host_->FocusWidget(element, send_focus ? FOCUS_REASON_ACTIVATE : FOCUS_REASON_OTHER);
      host_->TakeNavigationElement(element);
      host_->SetFocusedElement(element);
      // The widget has been given the focus with its reason, so no focus event is dispatched from
      // here as well.
      send_focus = false;
    }
    invalidate = image_input;
  } else if (host_->HoldsEmbeddedContent(element)) {
    host_->SetNavigationElement(element);
    host_->SetHighlight(element, true);
  } else {
    MarkupNode* highlighted = element;
    if (IsHtml(element, HTML_ELEMENT_A)) {
      host_->ShowStatus(Attribute(element, u"href"), nullptr);
      highlighted = LinkHighlightOf(element);
    }
    host_->SetHighlight(highlighted, true);
  }
  if (scroll) host_->ScrollIntoView(shown, SCROLL_CENTRE).Ignore();
  if (invalidate) host_->InvalidateHighlight();
  if (send_focus) {
    const Status status = host_->Dispatch(element, ACTIVATION_EVENT_FOCUS, 0);
    // Restyled before the status is looked at, so the element gets its focus style even when
    // memory ran out. Other dispatch errors do not fail the activation.
    host_->Restyle(element, ACTIVATION_FOCUS_RESTYLE);
    if (status == STATUS_NO_MEMORY) {
      host_->RecordErrorCondition(status);
      return false;
    }
  } else {
    host_->Restyle(element, ACTIVATION_FOCUS_RESTYLE);
  }
  return true;
}

int32_t ElementActivation::ClickElement(MarkupNode* element, uint32_t modifiers) noexcept {
  if (!element) element = host_->GetFocusedElement();
  if (!element) return 2;
  if (IsInputOf(element, FORM_INPUT_CHECKBOX) || IsInputOf(element, FORM_INPUT_RADIO)) {
    host_->ScrollIntoView(element, SCROLL_CENTRE).Ignore();
    const bool checked = host_->IsChecked(element);
    // A checked radio button stays checked; a check box toggles.
    const bool now = IsInputOf(element, FORM_INPUT_RADIO) ? true : !checked;
    // Each step runs only if the one before succeeded, and the first error becomes the return
    // value.
    Status status = host_->SetChecked(element, now);
    if (!status.IsError()) status = host_->OnFieldValueChanged(element);
    if (!status.IsError()) status = host_->Dispatch(element, ACTIVATION_EVENT_CLICK, modifiers);
    return status.IsError() ? status.Value() : 3;
  }
  const bool button_input = IsInputOf(element, FORM_INPUT_SUBMIT) ||
                            IsInputOf(element, FORM_INPUT_IMAGE) ||
                            IsInputOf(element, FORM_INPUT_PUSHBUTTON);
  if (!button_input && (IsHtml(element, HTML_ELEMENT_INPUT) || IsHtml(element, HTML_ELEMENT_SELECT) ||
                        IsHtml(element, HTML_ELEMENT_KEYGEN) || IsHtml(element, HTML_ELEMENT_TEXTAREA))) {
    // Clicking such a field only highlights it and dispatches no click event; a field that is
    // already the navigation element answers 2.
    return HighlightElement(element, ACTIVATION_ORIGIN_CLICK, true, true, true) ? 3 : 2;
  }
  if (IsHtml(element, HTML_ELEMENT_LABEL) || IsHtml(element, HTML_ELEMENT_LEGEND)) {
    host_->ScrollIntoView(element, SCROLL_CENTRE).Ignore();
  }
  // The result is not needed: the click goes out even when the element was highlighted already or
  // refused the highlight.
  if (host_->IsClickable(element)) HighlightElement(element, ACTIVATION_ORIGIN_CLICK, true, true, true);
  const Status status = host_->Dispatch(element, ACTIVATION_EVENT_CLICK, modifiers);
  return status.IsError() ? status.Value() : 3;
}

void ElementActivation::ActivateNavigationElement() noexcept {
  MarkupNode* element = host_->GetNavigationElement();
  if (!element || !IsFormControl(element)) return;
  if (IsInputOf(element, FORM_INPUT_IMAGE)) {
    host_->TellHighlightMoved();
    return;
  }
  ActivateElement(element, ACTIVATION_ORIGIN_NAVIGATION, true, true, true, true);
}

void ElementActivation::ScrollToFragment(const uni_char* name, MarkupNode* root, bool ready,
                                         bool scroll) noexcept {
  if (!ready || !root) return;
  if (fragmentTarget) {
    MarkupNode* old = fragmentTarget;
    fragmentTarget = nullptr;
    host_->Restyle(old, 0);
  }
  if (!name || !*name) {
    if (scroll) host_->ScrollToTop();
    return;
  }
  // A named anchor counts as well as an id.
  MarkupNode* found = root->FindByNameOrId(name);
  // "top" in any letter case means the page's start only when no element bears that name.
  if (!found) {
    if (scroll && UniStrCompareNoCase(name, u"top") == 0) host_->ScrollToTop();
    return;
  }
  fragmentTarget = found;
  // Removal then reaches ForgetElement for it.
  found->SetHasDocumentReferences(true);
  host_->Restyle(found, 0);
  if (!scroll || !found->GetLayoutBox()) return;
  // The first node from the target on that shows, else the nearest before.
  MarkupNode* shown = nullptr;
  // The walk does not end with the target's subtree but runs on to the end of the document.
  for (TreeNode* walk = found; walk && !shown; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (host_->HasBoxRect(node)) shown = node;
  }
  // Steps back in reverse document order: the deepest last child of the sibling before, else the
  // parent. With A holding B and C and followed by D, the walk from D meets C, B, then A.
  for (TreeNode* walk = found; walk && !shown;) {
    TreeNode* before = walk->PrevSibling();
    if (before) {
      while (before->LastChild()) before = before->LastChild();
    } else {
      before = walk->Parent();
    }
    walk = before;
    if (walk && host_->HasBoxRect(static_cast<MarkupNode*>(walk))) shown = static_cast<MarkupNode*>(walk);
  }
  if (shown) host_->ScrollIntoView(shown, SCROLL_ALIGN_TOP).Ignore();
}

MarkupNode* ElementActivation::FindMapImage(MarkupNode* map, MarkupNode* first) noexcept {
  if (!map || !first) return nullptr;
  const uni_char* name = map->GetAttributeByName(u"name", NAMESPACE_ANY, false, nullptr);
  const uni_char* id = map->GetIdValue();
  for (TreeNode* walk = first; walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (!IsHtml(node, HTML_ELEMENT_IMG) && !IsHtml(node, HTML_ELEMENT_OBJECT) &&
        !IsInputOf(node, FORM_INPUT_IMAGE)) {
      continue;
    }
    const uni_char* usemap = node->GetAttributeByName(u"usemap", NAMESPACE_ANY, false, nullptr);
    if (!usemap) continue;
    const uni_char* hash = usemap;
    while (*hash && *hash != '#') ++hash;
    // "page#nav" and plain "nav" both give "nav", which must match in exact case.
    const uni_char* fragment = *hash ? hash + 1 : usemap;
    // Empty names are skipped; otherwise a usemap of "#" would match a map with an empty name.
    if ((name && *name && UniStrCompare(fragment, name) == 0) ||
        (id && *id && UniStrCompare(fragment, id) == 0)) {
      return node;
    }
  }
  return nullptr;
}
