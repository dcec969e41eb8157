// Both walks loop on the tree's own links and come round the document at
// most once, so a page of any size ends them.
#include "core/pages/stepping/element_stepper.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Finds where the highlight or the focus goes next by walking the document tree in document order,
// forward or backward. Stepping takes the first node that passes a type, link or heading test and
// activates it; tabbing compares tab indexes over the whole root and may need a second pass. Small
// predicates decide which nodes count, and the tree itself is only read here. Moving the highlight
// or focus is left to SteppingDocument, whose answer ends up in lastStatus. Each public walk
// resets lastStatus first, so a result of 0 with STATUS_OK means that nothing was found.
constexpr int32_t INPUT_RADIO = 3;
constexpr int32_t INPUT_HIDDEN = 6;
// Heading-like text: at least this many characters and fewer than the cap.
constexpr int32_t HEADING_TEXT_MIN = 4;
constexpr int32_t HEADING_TEXT_CAP = 80;

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

bool IsFormControl(const MarkupNode* node) noexcept {
  return IsHtml(node, HTML_ELEMENT_INPUT) || IsHtml(node, HTML_ELEMENT_SELECT) ||
         IsHtml(node, HTML_ELEMENT_TEXTAREA) || IsHtml(node, HTML_ELEMENT_BUTTON) ||
         IsHtml(node, HTML_ELEMENT_KEYGEN);
}

MarkupNode* NextNode(const MarkupNode* node, bool forward) noexcept {
  return static_cast<MarkupNode*>(forward ? node->Next() : node->Prev());
}

// Where a walk starts over: the root's first child, or its last descendant.
MarkupNode* WrapStart(const MarkupNode* root, bool forward) noexcept {
  return static_cast<MarkupNode*>(forward ? root->FirstChild() : root->LastDescendant());
}

// An empty attribute counts as a missing one, so callers need only test for null.
const uni_char* UsemapOf(const MarkupNode* node) noexcept {
  const uni_char* text =
      node->GetAttributeAsString(HTML_ATTRIBUTE_USEMAP, node->NamespaceIndex(), false, false, nullptr);
  return text && *text ? text : nullptr;
}

// Only the part after the first '#' names the map: "#nav" and "page#nav" both look for "nav", and
// so does plain "nav". The search starts from the topmost parent, so the map may stand before or
// after the image. With duplicates the first in document order wins.
MarkupNode* FindMapByFragment(const MarkupNode* any, const uni_char* usemap) noexcept {
  const uni_char* name = usemap;
  while (*name && *name != u'#') ++name;
  name = *name ? name + 1 : usemap;
  const MarkupNode* root = any;
  while (root->ParentNode()) root = root->ParentNode();
  for (TreeNode* at = const_cast<MarkupNode*>(root); at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!IsHtml(node, HTML_ELEMENT_MAP)) continue;
    const uni_char* id = node->GetIdValue();
    const uni_char* own = node->GetNameText();
    if ((id && UniStrEquals(id, name)) || (own && UniStrEquals(own, name))) return node;
  }
  return nullptr;
}

MarkupNode* EnclosingMap(const MarkupNode* node) noexcept {
  for (MarkupNode* at = node->ParentNode(); at; at = at->ParentNode()) {
    if (IsHtml(at, HTML_ELEMENT_MAP)) return at;
  }
  return nullptr;
}

// Null is a meaningful answer: radios outside every form compare equal by it.
MarkupNode* FormOf(const MarkupNode* node) noexcept {
  for (MarkupNode* at = node->ParentNode(); at; at = at->ParentNode()) {
    if (IsHtml(at, HTML_ELEMENT_FORM)) return at;
  }
  return nullptr;
}

bool OnlyChildOf(const MarkupNode* child, const MarkupNode* parent) noexcept {
  return child->ParentNode() == parent && !child->PrevSibling() && !child->NextSibling();
}

}  // namespace

SteppingDocument::~SteppingDocument() = default;
ExtensionFocusService::~ExtensionFocusService() = default;

// A failed activation gives 0 and ends the walk; no further candidate is tried.
int32_t ElementStepper::Activate(MarkupNode* element) noexcept {
  lastStatus = document_->ActivateElement(element);
  return lastStatus == STATUS_OK ? 1 : 0;
}

// Real headings pass at once. Other elements must have a font larger than the body's and a text of
// 4 to 79 characters. The text is counted last, only for nodes that passed the font test.
bool ElementStepper::IsHeadingLike(MarkupNode* node, int32_t body_font) noexcept {
  if (node->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  if (node->Type() >= HTML_ELEMENT_H1 && node->Type() <= HTML_ELEMENT_H6) return true;
  if (!node->IsElement() || IsHtml(node, HTML_ELEMENT_OPTION) || IsFormControl(node)) return false;
  // A negative body font means there is nothing to compare with, so only H1 to H6 count then.
  if (body_font < 0 || document_->GetFontSize(node) <= body_font) return false;
  const int32_t length = document_->CountTextLength(node);
  return length >= HEADING_TEXT_MIN && length < HEADING_TEXT_CAP;
}

// The order of the tests matters: any-link mode ignores the type range, and heading mode replaces
// the range for HTML nodes only.
bool ElementStepper::Qualifies(MarkupNode* node, const StepMode& mode, int32_t body_font) noexcept {
  if (mode.anyLink) return document_->IsLink(node);
  if (mode.headings && node->GetNamespaceType() == XML_NS_TYPE_HTML) {
    return IsHeadingLike(node, body_font);
  }
  return node->Type() >= mode.lowest && node->Type() <= mode.highest;
}

// Null means the image leads to no area, and the caller then judges the node like any other.
MarkupNode* ElementStepper::EnterImageMap(MarkupNode* node, const StepMode& mode) noexcept {
  if (!mode.linksIncluded) return nullptr;
  if (!IsHtml(node, HTML_ELEMENT_IMG) && !IsHtml(node, HTML_ELEMENT_INPUT) &&
      !IsHtml(node, HTML_ELEMENT_OBJECT)) {
    return nullptr;
  }
  const uni_char* usemap = UsemapOf(node);
  if (!usemap || !document_->NavigatesImageMap(node)) return nullptr;
  MarkupNode* map = FindMapByFragment(node, usemap);
  if (!map || map == mode.leftMap) return nullptr;
  MarkupNode* from = mode.forward ? map : static_cast<MarkupNode*>(map->LastDescendant());
  if (!from) return nullptr;
  // Going backward the search starts at the map's last descendant, which may itself be the wanted
  // area, so it is tested before the search moves on from it.
  if (!mode.forward && (IsHtml(from, HTML_ELEMENT_AREA) || IsHtml(from, HTML_ELEMENT_A))) {
    return from;
  }
  MarkupNode* found = from->FindNextAnchorOrArea(mode.forward, map);
  // The result counts only if it lies inside the map.
  return found && map->IsAncestorOf(found) ? found : nullptr;
}

int32_t ElementStepper::StepToElement(int32_t lowest, int32_t highest, bool forward,
                                      bool any_link) noexcept {
  lastStatus = STATUS_OK;
  document_->ClearSelection(false);
  MarkupNode* root = document_->GetRoot();
  if (!root) return 0;
  StepMode mode{lowest, highest, forward, any_link, false, false, false, nullptr};
  // A range of 128 to 365 includes links but is not links only; 256 to 256 is both; 269 to 274 is
  // heading mode.
  mode.linksIncluded = (lowest <= STEP_TYPE_LINK && highest >= STEP_TYPE_LINK) || any_link;
  mode.linksOnly = lowest == STEP_TYPE_LINK && highest == STEP_TYPE_LINK && !any_link;
  mode.headings = lowest == STEP_TYPE_H1 && highest == STEP_TYPE_H6;

  MarkupNode* navigation = document_->GetNavigationElement();
  NavRect rect;
  if (navigation && document_->GetElementRect(navigation, &rect)) {
    const NavRect visible = document_->GetVisibleArea();
    // A highlight wholly above or below the view is no starting point, so the walk begins at what
    // the user sees. With 1000 to 1600 visible, a bottom edge of 990 drops it and one of 1000
    // keeps it.
    if (rect.bottom < visible.top || rect.top > visible.bottom) {
      navigation = nullptr;
      document_->DropHighlightArea();
    }
  }
  MarkupNode* area = navigation ? document_->GetHighlightArea() : nullptr;
  if (area && mode.linksIncluded) {
    MarkupNode* map = EnclosingMap(area);
    MarkupNode* next = map ? area->FindNextAnchorOrArea(forward, map) : nullptr;
    if (next && map->IsAncestorOf(next)) return Activate(next);
    // Past its last area the walk leaves the map for good: entering it
    // again through its image would bring the highlight back to the area
    // it came from, round and round.
    mode.leftMap = map;
  }

  MarkupNode* at = nullptr;
  if (navigation) {
    at = NextNode(navigation, forward);
  } else if (MarkupNode* visible = document_->FindFirstVisibleElement()) {
    at = visible;
  } else {
    at = static_cast<MarkupNode*>(forward ? root->FirstLeaf() : root->LastDescendant());
  }

  MarkupNode* body = root->GetMarkupDocument() ? root->GetMarkupDocument()->GetBodyElement() : nullptr;
  // The body lookup can yield a text node; its parent is then measured instead.
  if (body && body->IsText()) body = body->ParentNode();
  const int32_t body_font = mode.headings && body ? document_->GetFontSize(body) : -1;

  bool wrapped = false;
  for (;;) {
    // Running off the root the first time restarts at the other end; the second time ends the
    // loop.
    if (!at || !root->IsAncestorOf(at)) {
      if (wrapped) break;
      wrapped = true;
      at = WrapStart(root, forward);
      if (!at) break;
    }
    MarkupNode* node = at;
    // The walk advances before the tests, so each continue below moves on.
    at = NextNode(node, forward);
    // Areas are reached through the image that uses their map, not by their place in the tree.
    if (IsHtml(node, HTML_ELEMENT_MAP) || IsHtml(node, HTML_ELEMENT_AREA)) continue;
    if (node->GeneratedKind() != MarkupNode::GENERATED_NONE) continue;
    // This comes before the type test, so an image with a usable map yields its area and not
    // itself.
    if (MarkupNode* in_map = EnterImageMap(node, mode)) return Activate(in_map);
    if (!Qualifies(node, mode, body_font)) continue;
    // After wrapping, the walk can meet its own start, which would be no move.
    if (node == navigation) continue;
    if (mode.linksOnly && !document_->IsLink(node)) continue;
    // An element and its only child count as one stop. From a highlighted link holding just an
    // image, forward skips the image; from that image, backward skips the link.
    if (navigation && forward && OnlyChildOf(node, navigation)) continue;
    if (navigation && !forward && OnlyChildOf(navigation, node)) continue;
    return Activate(node);
  }
  document_->ClearSelection(true);
  return 0;
}

// A radio group is one tab stop once a member is checked: the others answer false. While none is
// checked, each member is a stop, and a radio without a name stands alone.
bool ElementStepper::RadioTakesTab(MarkupNode* radio) noexcept {
  if (document_->IsChecked(radio)) return true;
  const uni_char* name = radio->GetNameText();
  if (!name) return true;
  MarkupNode* form = FormOf(radio);
  // Without a form the search covers the whole tree, and the FormOf comparison then leaves out
  // radios that belong to a form.
  MarkupNode* scope = form ? form : radio;
  while (!form && scope->ParentNode()) scope = scope->ParentNode();
  const TreeNode* end = scope->NextAfterSubtree();
  for (TreeNode* at = scope; at && at != end; at = at->Next()) {
    auto* other = static_cast<MarkupNode*>(at);
    if (other == radio || !IsHtml(other, HTML_ELEMENT_INPUT)) continue;
    if (other->GetInputType() != INPUT_RADIO || FormOf(other) != form) continue;
    const uni_char* other_name = other->GetNameText();
    if (other_name && UniStrEquals(other_name, name) && document_->IsChecked(other)) return false;
  }
  return true;
}

int32_t ElementStepper::TabStopIndex(MarkupNode* node) noexcept {
  if (!node->IsElement() || node->GeneratedKind() != MarkupNode::GENERATED_NONE) return -1;
  bool qualifies = false;
  if (IsFormControl(node)) {
    qualifies = node->GetLayoutBox() && document_->IsShown(node) && !facts_->IsDisabled(node);
    if (qualifies && IsHtml(node, HTML_ELEMENT_INPUT)) {
      const int32_t type = node->GetInputType();
      qualifies = type != INPUT_HIDDEN && (type != INPUT_RADIO || RadioTakesTab(node));
    }
  } else if (IsHtml(node, HTML_ELEMENT_A)) {
    // A link is a tab stop only with an explicit tabindex attribute.
    qualifies = node->HasAttribute(HTML_ATTRIBUTE_TABINDEX, node->NamespaceIndex(), false) &&
                document_->IsShown(node);
  } else if (IsHtml(node, HTML_ELEMENT_AREA)) {
    // An area is judged by whether the image showing its map is shown.
    MarkupNode* image = document_->FindMapImage(node);
    qualifies = image && document_->IsShown(image);
  } else if (node->GetNamespaceType() == XML_NS_TYPE_SVG) {
    qualifies = extension_ && extension_->IsFocusable(node);
  }
  if (!qualifies) return -1;
  const int32_t index = facts_->GetTabIndex(node);
  return index < 0 ? -1 : index;
}

int32_t ElementStepper::Focus(MarkupNode* element, bool forward) noexcept {
  lastStatus = document_->HighlightAndFocus(element, forward);
  return lastStatus == STATUS_OK ? 1 : 0;
}

int32_t ElementStepper::TabToElement(bool forward) noexcept {
  lastStatus = STATUS_OK;
  MarkupNode* root = document_->GetTabRoot();
  if (!root) return 0;
  MarkupNode* focused = document_->GetFocusedFormElement();
  // A control of several fields gets the first chance, so focus leaves it only when it has no
  // further field that way.
  if (focused && document_->MoveFocusInsideWidget(focused, forward)) return 1;
  MarkupNode* start = focused ? focused : document_->GetNavigationElement();
  // A start outside the tab root is ignored, and the walk runs as if nothing were focused.
  if (start && !root->IsAncestorOf(start) && start != root) start = nullptr;
  // Without a start, index 1 is sought first, so positive indexes come before index 0.
  int32_t current = 1;
  if (start) {
    const int32_t own = facts_->GetTabIndex(start);
    current = own < 0 ? 0 : own;
    if (extension_ && start->GetNamespaceType() == XML_NS_TYPE_SVG) {
      if (MarkupNode* inside = extension_->FindNextFocusable(start, forward)) {
        return Focus(inside, forward);
      }
    }
  }

  // One pass in document order finds both the next stop of the same index
  // past the start and the nearest index beyond the current one.
  MarkupNode* first = static_cast<MarkupNode*>(forward ? root : root->LastDescendant());
  if (!first) first = root;
  auto inside = [root](const MarkupNode* at) { return at == root || root->IsAncestorOf(at); };
  // Returns the first stop of the given index past the start, else the one with the nearest index
  // in the walk's direction. The start itself is never returned. Forward from index 2, with 5 and
  // 3 left, it gives 3.
  auto walk = [&](int32_t index, bool need_after_start, int32_t* beyond_index) -> MarkupNode* {
    MarkupNode* beyond = nullptr;
    bool after_start = !need_after_start;
    for (MarkupNode* at = first; at && inside(at); at = NextNode(at, forward)) {
      if (at == start) {
        after_start = true;
        continue;
      }
      const int32_t t = TabStopIndex(at);
      if (t < 0) continue;
      if (t == index && after_start) return at;
      const bool further = forward ? t > index : t < index;
      // The strict comparison keeps the first stop met among equal indexes. The stored index is
      // read only once a candidate has set it.
      if (beyond_index && further &&
          (!beyond || (forward ? t < *beyond_index : t > *beyond_index))) {
        beyond = at;
        *beyond_index = t;
      }
    }
    return beyond;
  };
  int32_t beyond_index = 0;
  if (MarkupNode* found = walk(current, start != nullptr, &beyond_index)) {
    return Focus(found, forward);
  }
  // Round to the other end of the order: index 0 forward, the largest back.
  int32_t restart = 0;
  if (!forward) {
    for (MarkupNode* at = first; at && inside(at); at = NextNode(at, forward)) {
      const int32_t t = TabStopIndex(at);
      if (t > restart) restart = t;
    }
  }
  // With A=1, B=2 and C=0, forward goes from B to C here, and from C to A by the first walk.
  // Backward from C, the largest index, 2, leads to B. If no stop has index 0, the smallest
  // positive one is taken.
  if (MarkupNode* found = walk(restart, false, &beyond_index)) return Focus(found, forward);
  return 0;
}
