/*
 * Decides which elements a keypad move may land on. NavigationFilter::Create turns a bit mask into
 * one filter or a combination of several, and the filters answer Accept from the element's type or
 * from the shared tests for links, form controls and interactive elements. Those tests read the
 * tree and ask a NavigationElementFacts object for handlers, control objects and the like, so a
 * page can supply its own answers. GetCurrentElementFlags describes a single element with the same
 * tests.
 */
#include "core/pages/spatial/navigation_filter.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t EVENT_CLICK = 7;
constexpr int32_t EVENT_MOUSEOVER = 10;

// Input type codes: the keyword's place in the type list, from 1.
constexpr int32_t INPUT_TEXT = 1;
constexpr int32_t INPUT_CHECKBOX = 2;
constexpr int32_t INPUT_RADIO = 3;
constexpr int32_t INPUT_SUBMIT = 4;
constexpr int32_t INPUT_RESET = 5;
constexpr int32_t INPUT_IMAGE = 7;
constexpr int32_t INPUT_PASSWORD = 8;
constexpr int32_t INPUT_PUSHBUTTON = 10;
constexpr int32_t INPUT_FILE = 11;
constexpr int32_t INPUT_ADD = 22;
constexpr int32_t INPUT_MOVE_DOWN = 25;
constexpr int32_t INPUT_CODE_26 = 26;

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

const uni_char* Href(const MarkupNode* element) noexcept {
  return element->GetAttributeAsString(HTML_ATTRIBUTE_HREF, element->NamespaceIndex(), false,
                                       false, nullptr);
}

// Compares only as many characters as the prefix has, ignoring ASCII case, so "MAILTO:x" matches
// "mailto:". An element without an href matches no prefix.
bool HrefStartsWith(const MarkupNode* element, const uni_char* prefix) noexcept {
  const uni_char* href = Href(element);
  if (!href) return false;
  size_t length = 0;
  while (prefix[length]) ++length;
  return UniStrNCompareNoCaseAscii(href, prefix, length) == 0;
}

bool HasDisabledAttribute(const MarkupNode* element) noexcept {
  return element->HasAttribute(HTML_ATTRIBUTE_DISABLED, element->NamespaceIndex(), false);
}

// The range test takes in codes 22 to 25 whole, so the type codes between INPUT_ADD and
// INPUT_MOVE_DOWN count as buttons too.
bool IsButtonInputType(int32_t type) noexcept {
  return type == INPUT_SUBMIT || type == INPUT_RESET || type == INPUT_PUSHBUTTON ||
         (type >= INPUT_ADD && type <= INPUT_MOVE_DOWN);
}

// An element whose own kind makes it a link.
bool IsOwnLink(const MarkupNode* element) noexcept {
  // An area counts even without an href, while an a element needs one.
  if (IsHtml(element, HTML_ELEMENT_AREA)) return true;
  if (IsHtml(element, HTML_ELEMENT_A)) return Href(element) != nullptr;
  return element->IsType(WML_ELEMENT_DO, XML_NS_TYPE_WML) ||
         element->IsType(WML_ELEMENT_ANCHOR, XML_NS_TYPE_WML);
}

// Walks in document order up to the first node after the subtree, so options nested in a group are
// found as well. That end is null when nothing follows the select, hence the separate test of the
// walking pointer.
bool SelectHasEnabledOption(const MarkupNode* select) noexcept {
  const TreeNode* end = select->NextAfterSubtree();
  for (const TreeNode* at = select->Next(); at && at != end; at = at->Next()) {
    const auto* node = static_cast<const MarkupNode*>(at);
    if (IsHtml(node, HTML_ELEMENT_OPTION) && !HasDisabledAttribute(node)) return true;
  }
  return false;
}

// The href and image tests stand beside IsInteractiveElement, not behind it, so a mailto, tel or
// wtai link or an image is accepted even when that test turns it down, for example as disabled.
class DefaultFilter final : public NavigationFilter {
 public:
  bool Accept(MarkupNode* element, NavigationElementFacts* facts) override {
    return HrefStartsWith(element, u"mailto:") || IsHtml(element, HTML_ELEMENT_IMG) ||
           IsInteractiveElement(element, facts) || HrefStartsWith(element, u"tel:") ||
           HrefStartsWith(element, u"wtai:");
  }
  bool FirstFlag() override { return true; }
  const char16_t* GetName() override { return u"Picker mode filter"; }
};

// Both ends are inclusive. One type is given as low equal to high, and the heading filter relies
// on the codes from H1 to H6 being consecutive.
class TypeFilter final : public NavigationFilter {
 public:
  TypeFilter(int32_t low, int32_t high) noexcept : low_(low), high_(high) {}
  bool Accept(MarkupNode* element, NavigationElementFacts*) override {
    return element->GetNamespaceType() == XML_NS_TYPE_HTML && element->Type() >= low_ &&
           element->Type() <= high_;
  }

 private:
  int32_t low_;
  int32_t high_;
};

class FormControlFilter final : public NavigationFilter {
 public:
  bool Accept(MarkupNode* element, NavigationElementFacts* facts) override {
    return IsNavigationFormControl(element, facts);
  }
};

class LinkFilter final : public NavigationFilter {
 public:
  explicit LinkFilter(bool invert) noexcept : invert_(invert) {}
  bool Accept(MarkupNode* element, NavigationElementFacts*) override {
    // The comparison works as an exclusive or: with invert set, each element that is not a link is
    // accepted, whatever its type.
    return IsNavigationLink(element) != invert_;
  }

 private:
  bool invert_;
};

// Accepts what at least one member accepts, asking them in bit order and stopping at the first
// yes. FirstFlag and GetName are not passed on, so a combination that holds the default filter
// still answers false and null there.
class CombinedFilter final : public NavigationFilter {
 public:
  // One slot for each of the mask bits 0 to 6; Create uses the same constant as its loop limit, so
  // the array cannot be overrun.
  static constexpr int32_t MAX_MEMBERS = 7;
  bool Accept(MarkupNode* element, NavigationElementFacts* facts) override {
    for (int32_t i = 0; i < count; ++i) {
      if (members[i]->Accept(element, facts)) return true;
    }
    return false;
  }
  bool SecondFlag() override {
    for (int32_t i = 0; i < count; ++i) {
      if (members[i]->SecondFlag()) return true;
    }
    return false;
  }
  Own<NavigationFilter> members[MAX_MEMBERS];
  int32_t count = 0;
};

// Expects zero or a single bit. Zero and NAV_FILTER_DEFAULT both reach the default branch.
Status CreateSingle(uint32_t mask, Own<NavigationFilter>* out) noexcept {
  switch (mask) {
    case NAV_FILTER_HEADINGS:
      *out = MakeOwn<TypeFilter>(HTML_ELEMENT_H1, HTML_ELEMENT_H6);
      break;
    case NAV_FILTER_PARAGRAPHS:
      *out = MakeOwn<TypeFilter>(HTML_ELEMENT_P, HTML_ELEMENT_P);
      break;
    case NAV_FILTER_FORM_CONTROLS:
      *out = MakeOwn<FormControlFilter>();
      break;
    case NAV_FILTER_LINKS:
      *out = MakeOwn<LinkFilter>(false);
      break;
    case NAV_FILTER_IMAGES:
      *out = MakeOwn<TypeFilter>(HTML_ELEMENT_IMG, HTML_ELEMENT_IMG);
      break;
    case NAV_FILTER_NON_LINKS:
      *out = MakeOwn<LinkFilter>(true);
      break;
    default:
      *out = MakeOwn<DefaultFilter>();
      break;
  }
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace

NavigationElementFacts::~NavigationElementFacts() = default;
NavigationFilter::~NavigationFilter() = default;

// The last argument of HasEventHandler has the opposite sense of with_ancestors, hence the
// negation. Mouseover is asked only when there is no click handler.
bool MarkupElementFacts::HasPointerHandler(MarkupNode* element, bool with_ancestors) {
  return element->HasEventHandler(host_, EVENT_CLICK, !with_ancestors) ||
         element->HasEventHandler(host_, EVENT_MOUSEOVER, !with_ancestors);
}

bool MarkupElementFacts::HasControlObject(MarkupNode* element) {
  return element->GetFieldValue() != nullptr;
}

bool MarkupElementFacts::IsDisabled(MarkupNode* element) {
  return element->IsDisabled(element->GetMarkupDocument());
}

int32_t MarkupElementFacts::GetTabIndex(MarkupNode* element) {
  const int32_t namespace_index = element->NamespaceIndex();
  // A written tab index wins over the element's kind, in any namespace. The cast goes through the
  // signed pointer-sized type so that a stored -1 comes back as -1.
  if (element->HasAttribute(HTML_ATTRIBUTE_TABINDEX, namespace_index, false)) {
    return static_cast<int32_t>(static_cast<intptr_t>(
        element->GetAttribute(HTML_ATTRIBUTE_TABINDEX, ATTR_NUMBER, 0, namespace_index, false)));
  }
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML) return -1;
  switch (element->Type()) {
    case HTML_ELEMENT_A:
    case HTML_ELEMENT_AREA:
      return Href(element) ? 0 : -1;
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_TEXTAREA:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_KEYGEN:
      return 0;
    default:
      return -1;
  }
}

// Climbs from the element until an ancestor settles the question. Ancestors without a box are
// passed over even if they are links themselves, and the first one with a box of nonzero width
// that is not a link ends the climb with no.
bool IsNavigationLink(MarkupNode* element) noexcept {
  if (IsOwnLink(element)) return true;
  for (MarkupNode* at = element->ParentNode(); at; at = at->ParentNode()) {
    LayoutNode* box = at->GetLayoutBox();
    if (!box) continue;
    if (IsOwnLink(at)) return true;
    if (box->GetWidth() != 0) return false;
  }
  return false;
}

bool IsNavigationFormControl(MarkupNode* element, NavigationElementFacts* facts) noexcept {
  // A select is judged by its options alone: without an enabled one it fails here and, being
  // neither input nor button, fails the tests below too.
  if (IsHtml(element, HTML_ELEMENT_SELECT)) {
    if (SelectHasEnabledOption(element)) return true;
  } else if (facts->HasControlObject(element) && !HasDisabledAttribute(element)) {
    return true;
  }
  const bool input = IsHtml(element, HTML_ELEMENT_INPUT);
  if (input && element->GetInputType() == INPUT_IMAGE) return true;
  const bool button =
      IsHtml(element, HTML_ELEMENT_BUTTON) || (input && IsButtonInputType(element->GetInputType()));
  // Buttons that have no control object can still count, provided they are enabled and laid out.
  return button && !facts->IsDisabled(element) && element->GetLayoutBox() != nullptr;
}

// The disabled test comes first, so it overrules links, handlers and tab index alike. The costlier
// questions to the facts object follow only when the element is neither a link nor a form control.
bool IsInteractiveElement(MarkupNode* element, NavigationElementFacts* facts) noexcept {
  if (facts->IsDisabled(element)) return false;
  if (IsNavigationLink(element) || IsNavigationFormControl(element, facts)) return true;
  const bool root = element->ParentNode() == nullptr || !element->ParentNode()->IsElement();
  // Handlers on the root or the body are left out, as they would make the page's outermost
  // elements targets. Only the element's own handlers are asked for here, not inherited ones.
  if (!root && !IsHtml(element, HTML_ELEMENT_BODY) && facts->HasPointerHandler(element, false)) {
    return true;
  }
  return facts->GetTabIndex(element) >= 0;
}

Status NavigationFilter::Create(uint32_t mask, Own<NavigationFilter>* out) noexcept {
  out->reset();
  // A mask with one bit shares no bit with itself minus one: 8 & 7 is 0, but 24 & 23 is 16, so 24
  // becomes a combination. A mask above 64 is combined even if it is a single bit; 128 gives a
  // filter without members, which accepts nothing.
  const bool single = mask == 0 || (mask <= NAV_FILTER_NON_LINKS && (mask & (mask - 1)) == 0);
  if (single) return CreateSingle(mask, out);
  Own<CombinedFilter> combined = MakeOwn<CombinedFilter>();
  if (!combined) return STATUS_NO_MEMORY;
  for (uint32_t bit = 0; bit < CombinedFilter::MAX_MEMBERS; ++bit) {
    if (!(mask & (1u << bit))) continue;
    // The count goes up only after the slot is filled, so Accept does not meet an empty member. On
    // failure the partial combination is freed on return and *out stays empty.
    RETURN_IF_ERROR(CreateSingle(1u << bit, &combined->members[combined->count]));
    ++combined->count;
  }
  *out = std::move(combined);
  return STATUS_OK;
}

uint32_t GetCurrentElementFlags(MarkupNode* element, NavigationElementFacts* facts) noexcept {
  if (!element) return 0;
  uint32_t flags = 0;
  if (IsNavigationLink(element)) flags |= NAV_FLAG_LINK;
  // Handlers of ancestors count here, unlike in IsInteractiveElement, so an element inside a
  // clickable block carries the flag as well.
  if (facts->HasPointerHandler(element, true)) flags |= NAV_FLAG_HANDLER;
  if (IsNavigationFormControl(element, facts)) {
    flags |= NAV_FLAG_FORM_CONTROL;
    if (IsHtml(element, HTML_ELEMENT_SELECT)) {
      flags |= 0x400;
    } else if (IsHtml(element, HTML_ELEMENT_TEXTAREA)) {
      flags |= 0x800;
    } else {
      switch (element->GetInputType()) {
        case INPUT_TEXT: flags |= 0x1000; break;
        case INPUT_CHECKBOX: flags |= 0x4000; break;
        case INPUT_RADIO: flags |= 0x8000; break;
        case INPUT_SUBMIT: flags |= 0x10000; break;
        case INPUT_RESET: flags |= 0x20000; break;
        // Same bit as NAV_FLAG_IMAGE, so an image input and an img element both report as images.
        case INPUT_IMAGE: flags |= 0x80; break;
        case INPUT_PASSWORD: flags |= 0x2000; break;
        case INPUT_PUSHBUTTON: flags |= 0x200000; break;
        case INPUT_FILE: flags |= 0x40000; break;
        case INPUT_CODE_26: flags |= 0x800; break;
        default: break;
      }
    }
  }
  if (IsHtml(element, HTML_ELEMENT_IMG)) flags |= NAV_FLAG_IMAGE;
  if (facts->GetTabIndex(element) >= -1) flags |= NAV_FLAG_TAB_STOP;
  return flags;
}
