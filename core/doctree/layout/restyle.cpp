/*
 * Turns changes of attributes, pseudo-class states and style rules into dirty marks on elements,
 * and recomputes the styles that are out of date. An attribute or state change enters through
 * ApplyPseudoClassChanges, which marks an element's properties dirty and hands the CHANGE_ flags
 * from AttributeChangeImpact to ApplyChangeFlags. RecomputeStyles later walks the tree, applies
 * the styles not yet computed and sends the resulting flags through ApplyChangeFlags too. The
 * walks share the STATE_STYLE_COMPUTED and STATE_STYLE_STALE marks, which choose what is restyled
 * and where a walk descends. CheckBoxKinds and RebuildPluginBoxes instead compare existing boxes
 * and mark those to be built again. Nothing is laid out here.
 */
#include "core/doctree/layout/restyle.h"

#include <initializer_list>

#include "core/base/containers/ptr_hash_table.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/layout/restyle_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Bits 12 to 24 of a change mask. ApplyPseudoClassChanges asks the host for form states only when
// one of them is set.
constexpr uint32_t FORM_STATE_BITS = 0x1FFF000;
// The input type of a file chooser: its height is laid out.
constexpr int32_t INPUT_TYPE_IMAGE = 7;

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types) noexcept {
  for (int32_t one : types)
    if (one == type) return true;
  return false;
}

bool IsHtml(const MarkupNode* element) noexcept {
  return element->IsElement() && element->GetNamespaceType() == XML_NS_TYPE_HTML;
}

// The next element in document order after the node, passing over
// generated nodes and other node kinds; null past the end.
MarkupNode* NextElement(MarkupNode* node) noexcept {
  for (MarkupNode* next = node->NextNonGenerated(); next; next = next->NextNonGenerated())
    if (next->IsElement()) return next;
  return nullptr;
}

// Unlike NextElement this does not enter the node's subtree, so counting with it counts siblings
// and not descendants.
MarkupNode* NextElementSibling(MarkupNode* node) noexcept {
  for (MarkupNode* next = node->NextSiblingNonGenerated(); next;
       next = next->NextSiblingNonGenerated())
    if (next->IsElement()) return next;
  return nullptr;
}

// Brings the stored state into the bit layout of the selector dependencies, so that it can be
// masked with and compared to the bits of a change. Only hover, focus and active are carried over.
uint32_t StoredStateAsBits(const MarkupNode* element) noexcept {
  const uint32_t stored = element->StoredDynamicState();
  return ((stored & ELEMENT_STATE_HOVER) ? SELECTOR_DEPENDS_HOVER : 0) |
         ((stored & ELEMENT_STATE_FOCUS) ? SELECTOR_DEPENDS_FOCUS : 0) |
         ((stored & ELEMENT_STATE_ACTIVE) ? SELECTOR_DEPENDS_ACTIVE : 0);
}

// The reverse of StoredStateAsBits. Bits other than the three are dropped, which is why form
// states are stored separately through StoreFormStates.
uint32_t BitsAsStoredState(uint32_t bits) noexcept {
  return ((bits & SELECTOR_DEPENDS_HOVER) ? ELEMENT_STATE_HOVER : 0) |
         ((bits & SELECTOR_DEPENDS_FOCUS) ? ELEMENT_STATE_FOCUS : 0) |
         ((bits & SELECTOR_DEPENDS_ACTIVE) ? ELEMENT_STATE_ACTIVE : 0);
}

}  // namespace

RestyleHost::~RestyleHost() = default;

// The CHANGE_ flags that an attribute change calls for by itself, beyond what the recomputed style
// brings. 0 means no extra flags, not that the element may be left alone: ApplyPseudoClassChanges
// marks its properties dirty before it asks here.
uint32_t AttributeChangeImpact(PageLayoutState* state, const MarkupNode* element, int32_t attribute,
                               uint32_t namespace_type) noexcept {
  const int32_t type = element->Type();
  // Attributes of the WML namespace are settled here, so their codes never reach the switch, whose
  // cases are HTML attribute codes.
  if (namespace_type == XML_NS_TYPE_WML)
    return type == HTML_ELEMENT_P && attribute == WML_ATTRIBUTE_MODE ? CHANGE_LAYOUT : 0;
  RestyleHost* host = state ? state->Restyle() : nullptr;
  // False without a state or a restyling host. A width or background change then gives 0, and a
  // height change counts only for the input type tested in its case.
  auto maps = [&](int32_t code) { return host && host->MapsAttributeToStyle(element, code); };
  switch (attribute) {
    // These act through the rules that match or the declarations they hold, so the flags are left
    // to come from the restyled element.
    case 1:
    case HTML_ATTRIBUTE_ID:
    case HTML_ATTRIBUTE_CLASS:
    case HTML_ATTRIBUTE_STYLE:
      return 0;
    case HTML_ATTRIBUTE_HREF:
      return type == HTML_ELEMENT_A ? CHANGE_LAYOUT : 0;
    case HTML_ATTRIBUTE_NOSHADE:
      return type == HTML_ELEMENT_HR ? CHANGE_LAYOUT : 0;
    case HTML_ATTRIBUTE_TYPE:
      if (IsOneOf(type, {HTML_ELEMENT_LI, HTML_ELEMENT_UL, HTML_ELEMENT_OL})) return CHANGE_REPAINT;
      if (IsOneOf(type, {HTML_ELEMENT_INPUT, HTML_ELEMENT_SELECT, HTML_ELEMENT_KEYGEN,
                         HTML_ELEMENT_BUTTON, HTML_ELEMENT_TEXTAREA}))
        return CHANGE_STRUCTURE;
      return 0;
    case HTML_ATTRIBUTE_FRAME:
    case HTML_ATTRIBUTE_RULES:
      return type == HTML_ELEMENT_TABLE ? CHANGE_STRUCTURE : 0;
    case HTML_ATTRIBUTE_SIZE:
      if (IsOneOf(type, {HTML_ELEMENT_HR, HTML_ELEMENT_INPUT})) return CHANGE_LAYOUT;
      // Both flags are needed: ApplyChangeFlags uses the first to mark the form controls inside
      // the font element and then marks the element's own box.
      if (type == HTML_ELEMENT_FONT) return CHANGE_LAYOUT_FORM_CONTROLS | CHANGE_LAYOUT;
      return type == HTML_ELEMENT_SELECT ? CHANGE_STRUCTURE : 0;
    case HTML_ATTRIBUTE_WIDTH:
      return maps(attribute) ? CHANGE_STRUCTURE : 0;
    case HTML_ATTRIBUTE_HEIGHT:
      if (maps(attribute)) return CHANGE_LAYOUT;
      return type == HTML_ELEMENT_INPUT && element->GetInputType() == INPUT_TYPE_IMAGE
                 ? CHANGE_LAYOUT
                 : 0;
    // Three outcomes: elements in the first list are laid out again, those in the second get a new
    // box, and others are only repainted.
    case HTML_ATTRIBUTE_ALIGN:
      if (IsOneOf(type, {HTML_ELEMENT_P, HTML_ELEMENT_TH, HTML_ELEMENT_TR, HTML_ELEMENT_TD,
                         HTML_ELEMENT_DIV, HTML_ELEMENT_TBODY, HTML_ELEMENT_TFOOT,
                         HTML_ELEMENT_THEAD, HTML_ELEMENT_CENTER}))
        return CHANGE_LAYOUT;
      if (IsOneOf(type,
                  {HTML_ELEMENT_IMG, HTML_ELEMENT_TABLE, HTML_ELEMENT_INPUT, HTML_ELEMENT_OBJECT,
                   HTML_ELEMENT_CANVAS, HTML_ELEMENT_APPLET, HTML_ELEMENT_SELECT,
                   HTML_ELEMENT_KEYGEN, HTML_ELEMENT_BUTTON, HTML_ELEMENT_IFRAME,
                   HTML_ELEMENT_CAPTION, HTML_ELEMENT_EMBED, HTML_ELEMENT_TEXTAREA}))
        return CHANGE_STRUCTURE;
      return CHANGE_REPAINT;
    case HTML_ATTRIBUTE_COLOR:
      return IsOneOf(type, {HTML_ELEMENT_FONT, HTML_ELEMENT_HR}) ? CHANGE_REPAINT : 0;
    case HTML_ATTRIBUTE_TEXT:
    case HTML_ATTRIBUTE_LINK:
    case HTML_ATTRIBUTE_VLINK:
    case HTML_ATTRIBUTE_ALINK:
    case HTML_ATTRIBUTE_BGPROPERTIES:
      return type == HTML_ELEMENT_BODY ? CHANGE_REPAINT : 0;
    case HTML_ATTRIBUTE_TITLE:
      return IsOneOf(type, {HTML_ELEMENT_ABBR, HTML_ELEMENT_ACRONYM}) ? CHANGE_REPAINT : 0;
    case HTML_ATTRIBUTE_CLEAR:
      return type == HTML_ELEMENT_BR ? CHANGE_LAYOUT : 0;
    case HTML_ATTRIBUTE_NOWRAP:
      return IsOneOf(type, {HTML_ELEMENT_TH, HTML_ELEMENT_TD, HTML_ELEMENT_DIV}) ? CHANGE_LAYOUT
                                                                                 : 0;
    case HTML_ATTRIBUTE_BORDER:
      return IsOneOf(type, {HTML_ELEMENT_IMG, HTML_ELEMENT_TABLE, HTML_ELEMENT_OBJECT,
                            HTML_ELEMENT_CANVAS})
                 ? CHANGE_LAYOUT
                 : 0;
    case HTML_ATTRIBUTE_VALIGN:
      return IsOneOf(type,
                     {HTML_ELEMENT_TH, HTML_ELEMENT_TD, HTML_ELEMENT_COL, HTML_ELEMENT_COLGROUP})
                 ? CHANGE_LAYOUT
                 : 0;
    case HTML_ATTRIBUTE_VSPACE:
    case HTML_ATTRIBUTE_HSPACE:
      return IsOneOf(type,
                     {HTML_ELEMENT_IMG, HTML_ELEMENT_INPUT, HTML_ELEMENT_EMBED, HTML_ELEMENT_OBJECT,
                      HTML_ELEMENT_CANVAS, HTML_ELEMENT_APPLET, HTML_ELEMENT_SELECT,
                      HTML_ELEMENT_KEYGEN, HTML_ELEMENT_IFRAME, HTML_ELEMENT_TEXTAREA})
                 ? CHANGE_LAYOUT
                 : 0;
    case HTML_ATTRIBUTE_BGCOLOR:
      return IsOneOf(type, {HTML_ELEMENT_TH, HTML_ELEMENT_TR, HTML_ELEMENT_TD, HTML_ELEMENT_BODY,
                            HTML_ELEMENT_TABLE, HTML_ELEMENT_MARQUEE})
                 ? CHANGE_REPAINT
                 : 0;
    case HTML_ATTRIBUTE_DISABLED:
      return IsOneOf(type, {HTML_ELEMENT_INPUT, HTML_ELEMENT_SELECT, HTML_ELEMENT_OPTION,
                            HTML_ELEMENT_KEYGEN, HTML_ELEMENT_BUTTON, HTML_ELEMENT_TEXTAREA,
                            HTML_ELEMENT_OPTGROUP})
                 ? CHANGE_STRUCTURE
                 : 0;
    case HTML_ATTRIBUTE_DIRECTION:
      return type == HTML_ELEMENT_MARQUEE ? CHANGE_LAYOUT : 0;
    case HTML_ATTRIBUTE_TOPMARGIN:
    case HTML_ATTRIBUTE_LEFTMARGIN:
    case HTML_ATTRIBUTE_MARGINWIDTH:
    case HTML_ATTRIBUTE_MARGINHEIGHT:
      return type == HTML_ELEMENT_BODY ? CHANGE_LAYOUT : 0;
    case HTML_ATTRIBUTE_BACKGROUND:
      return maps(attribute) ? CHANGE_REPAINT : 0;
    case HTML_ATTRIBUTE_CELLSPACING:
    case HTML_ATTRIBUTE_CELLPADDING:
      return type == HTML_ELEMENT_TABLE ? CHANGE_LAYOUT : 0;
    case HTML_ATTRIBUTE_FRAMEBORDER:
      return type == HTML_ELEMENT_IFRAME ? CHANGE_LAYOUT : 0;
    // An attribute without a case gets the strongest flag, so a new attribute code is handled by a
    // rebuild until a cheaper case is added for it.
    default:
      return CHANGE_STRUCTURE;
  }
}

// Covers the element itself and its whole subtree. The end is null when nothing follows the
// subtree, and the walk then runs to the end of the document.
void MarkFormControlsDirty(MarkupNode* element, PageLayoutState* state) noexcept {
  PageDocumentView* view = state && state->Host() ? state->Host()->View() : nullptr;
  const MarkupNode* end = element->NextAfterSubtreeNonGenerated();
  for (MarkupNode* node = element; node && node != end; node = node->NextNonGenerated()) {
    LayoutNode* box = node->GetLayoutBox();
    if (box && box->IsFormControlContent()) node->MarkBoxDirty(view, true, false);
  }
}

// Brings stored states up to date and marks the elements that depend on them. Without siblings
// only the element itself is handled, and skip_self has no effect. With siblings the walk goes in
// document order through the element, its descendants and the following siblings in reach. With
// bits of 0, as for a plain attribute change, no state is compared and every element visited is
// marked.
Status ApplyPseudoClassChanges(PageLayoutState* state, MarkupNode* element, uint32_t bits,
                               bool siblings, int32_t attribute, uint32_t attribute_namespace_type,
                               bool skip_self) noexcept {
  if (!element || !element->ParentNode() || !state) return STATUS_OK;
  RestyleHost* host = state->Restyle();
  PageDocumentView* view = state->Host() ? state->Host()->View() : nullptr;

  MarkupNode* first = element;
  MarkupNode* end = nullptr;
  if (siblings) {
    // This steps to the next element in document order, so skipping the element still leaves its
    // descendants in the walk.
    if (skip_self) first = NextElement(element);
    // The end: as many element siblings on as the sheets reach, plus one.
    const int32_t reach = host ? host->MaxDynamicReach() : 0;
    // With a reach of 1 the loop steps twice and ends on the second sibling, so the first sibling
    // and its subtree are still walked. With a reach of 0 the end is the next sibling, and only
    // the element's own subtree is covered.
    end = element;
    for (int32_t i = 0; end && i <= reach; ++i) end = NextElementSibling(end);
    if (!end) end = element->ParentNode()->NextAfterSubtreeNonGenerated();
  }

  // The hovered element and its ancestors, each found in one look-up
  // however deep the page.
  PtrHashTable hover_chain;
  // Filled only when hover is among the bits. A failed allocation returns before any element has
  // been changed.
  if (bits & SELECTOR_DEPENDS_HOVER) {
    for (MarkupNode* node = host ? host->HoveredElement() : nullptr; node;
         node = node->ParentNode())
      if (hover_chain.Add(node, nullptr) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  }
  MarkupNode* pressed = host ? host->PressedElement() : nullptr;
  MarkupNode* focused = host ? host->FocusedElement() : nullptr;
  MarkupNode* highlighted = host ? host->HighlightedElement() : nullptr;
  for (MarkupNode* node = first; node && node != end; node = NextElement(node)) {
    // Without siblings the end is null, so this line is what stops the walk after the one element.
    if (!siblings && node != element) break;
    uint32_t flags = 0;
    bool active_changed = false;
    if (bits) {
      const uint32_t before = StoredStateAsBits(node);
      // States that were not asked about keep their stored value; those asked about start cleared
      // and are set again below. With bits of hover alone, an element stored as hover and focus
      // that has left the hover chain ends up with focus only.
      uint32_t present = before & ~bits;
      if ((bits & SELECTOR_DEPENDS_HOVER) && hover_chain.Contains(node))
        present |= SELECTOR_DEPENDS_HOVER;
      // Active needs hover as well, either just found or kept from the stored state. It holds for
      // the pressed element alone, not for its ancestors, while hover holds for the whole chain.
      if ((bits & SELECTOR_DEPENDS_ACTIVE) && (present & SELECTOR_DEPENDS_HOVER) && pressed == node)
        present |= SELECTOR_DEPENDS_ACTIVE;
      // A highlighted element counts as focused too, unless the host has a prefocus mark on it.
      if ((bits & SELECTOR_DEPENDS_FOCUS) &&
          (node == focused || (node == highlighted && !(host && host->HasPrefocusMark(node)))))
        present |= SELECTOR_DEPENDS_FOCUS;
      active_changed = ((before ^ present) & SELECTOR_DEPENDS_ACTIVE) != 0;
      uint32_t form_states = 0;
      if ((bits & FORM_STATE_BITS) && host && host->ComputeFormStates(node, &form_states)) {
        const uint32_t old_states = host->StoredFormStates(node);
        // When only form states were asked about and this element's are unchanged, the whole walk
        // ends, not just the work on this element.
        if (old_states == form_states && !(bits & ~FORM_STATE_BITS)) break;
        host->StoreFormStates(node, form_states);
      }
      // Stored before the dependency test, so an element that no selector depends on still has a
      // current state for the next comparison. A dependent element is marked below even when its
      // state came out the same.
      node->StoreDynamicState(BitsAsStoredState(present));
      if (!node->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT)) continue;
    }
    // An element an earlier one marked with its subtree needs no new mark.
    if (node->HasState(MarkupNode::STATE_STYLE_COMPUTED) ||
        !node->HasState(MarkupNode::STATE_STYLE_STALE))
      node->MarkPropsDirty(view, 0, true);
    // Only the changed element gets the attribute's own flags; descendants and siblings are just
    // restyled. An attribute of 0 means that none changed.
    if (node == element && attribute)
      flags |= AttributeChangeImpact(state, node, attribute, attribute_namespace_type);
    // Link colours can come from the body's attributes and not from a rule, so the repaint is
    // asked for here: on a change of active if the body sets such a colour, and on any link or
    // visited change.
    if (node->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) &&
        ((active_changed && host && host->BodyHasActiveLinkColor()) ||
         (bits & (SELECTOR_DEPENDS_LINK | SELECTOR_DEPENDS_VISITED))))
      flags |= CHANGE_REPAINT;
    state->ApplyChangeFlags(node, flags);
    // ApplyChangeFlags returns nothing, so a lack of memory is read from the host. Elements
    // already handled keep their marks.
    if (host && host->IsOutOfMemory()) return STATUS_NO_MEMORY;
    if (host && (node->GetLayoutBox() ||
                 node->HasAttribute(ATTR_PRIVATE_PLUGIN_OBJECT, ATTR_GROUP_MARKUP, true)))
      host->MarkObjectForUpdate(node);
  }
  return STATUS_OK;
}

// The change flags are dropped and only a lack of memory is reported. RecomputeStyles calls the
// host directly because it needs the flags.
int32_t PageLayoutState::ApplyElementStyle(MarkupNode* element) noexcept {
  if (!restyle_ || !element) return 0;
  const int32_t flags = restyle_->ApplyElementStyle(element);
  return flags == STATUS_NO_MEMORY.Value() || restyle_->IsOutOfMemory() ? STATUS_NO_MEMORY.Value()
                                                                        : 0;
}

// The strongest flag wins and the weaker ones are not handled separately: structure, then layout,
// then repaint. Structure together with repaint, for example, only marks the structure dirty.
void PageLayoutState::ApplyChangeFlags(MarkupNode* element, uint32_t flags) noexcept {
  PageDocumentView* view = host_ ? host_->View() : nullptr;
  if (flags & CHANGE_STRUCTURE) {
    element->MarkStructureDirty(view, 0);
    return;
  }
  if (flags & (CHANGE_LAYOUT | CHANGE_LAYOUT_REPAINT | CHANGE_LAYOUT_FORM_CONTROLS)) {
    if (flags & CHANGE_LAYOUT_FORM_CONTROLS) MarkFormControlsDirty(element, this);
    element->MarkBoxDirty(view, (flags & (CHANGE_REPAINT | CHANGE_LAYOUT_REPAINT)) != 0, false);
    return;
  }
  if (!(flags & CHANGE_REPAINT) || !element->GetLayoutBox()) return;
  // With a layout still due, a rectangle read now may not be where the box ends up, so the repaint
  // is tied to the box and not to an area.
  if (host_ && host_->RootNeedsLayout()) {
    element->MarkBoxDirty(view, true, false);
    return;
  }
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (restyle_ && restyle_->GetBorderRect(element, &left, &top, &right, &bottom)) {
    // Right and bottom are inclusive, hence the plus one: left 10 and right 19 give a width of 10.
    // The 64-bit arithmetic keeps the subtraction itself from overflowing.
    restyle_->Invalidate(left, top, static_cast<int32_t>(int64_t{right} - left + 1),
                         static_cast<int32_t>(int64_t{bottom} - top + 1));
  }
}

// Works in two ways. If the root has never been computed, every element is styled, whatever its
// own marks. Otherwise the walk enters an element's subtree only if that element is stale, so a
// change deep in the tree is found only when all its ancestor elements up to the root carry the
// stale mark.
Status PageLayoutState::RecomputeStyles(bool only_dirty) noexcept {
  MarkupNode* root = host_ ? host_->Root() : nullptr;
  if (!root || !restyle_) return STATUS_OK;
  // Read once before the walk, because the loop sets this very mark on the root. Reading it again
  // later would turn a first full pass into a partial one.
  const bool root_computed = root->HasState(MarkupNode::STATE_STYLE_COMPUTED);
  if (root_computed && !root->HasState(MarkupNode::STATE_STYLE_STALE)) return STATUS_OK;
  MarkupNode* canvas_element = nullptr;
  MarkupNode* node = root;
  while (node) {
    const bool stale = node->HasState(MarkupNode::STATE_STYLE_STALE);
    bool descend;
    // An element that is computed but stale is not restyled; the stale mark just leads the walk to
    // its descendants. Nodes other than elements are always entered.
    if (!node->IsElement() || (root_computed && node->HasState(MarkupNode::STATE_STYLE_COMPUTED))) {
      descend = !node->IsElement() || stale;
    } else {
      const int32_t flags = restyle_->ApplyElementStyle(node);
      if (flags == STATUS_NO_MEMORY.Value() || restyle_->IsOutOfMemory()) return STATUS_NO_MEMORY;
      if (flags > 0) {
        ApplyChangeFlags(node, static_cast<uint32_t>(flags));
        // Only the first element whose style changed is remembered: a child of the root in an XML
        // document, otherwise html or body.
        const bool canvas = restyle_->IsXmlDocument()
                                ? node->ParentNode() == root
                                : node->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML) ||
                                      node->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML);
        if (canvas && !canvas_element) canvas_element = node;
      }
      if (node->GetNamespaceType() == XML_NS_TYPE_SVG) restyle_->SvgStyleRecomputed(node);
      // Tested after ApplyChangeFlags, so a structure mark that this element has just received
      // counts. With only_dirty its subtree is then passed over, though the element's own stale
      // mark is cleared below.
      descend = !root_computed ||
                (stale && !(only_dirty && node->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)));
    }
    node->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
    node->SetState(MarkupNode::STATE_STYLE_STALE, false);
    node = descend ? static_cast<MarkupNode*>(node->Next())
                   : static_cast<MarkupNode*>(node->NextAfterSubtree());
  }
  // Done after the walk because UpdateCanvasStyle may replace html with body, which comes later in
  // document order and may be restyled after it.
  if (canvas_element) return UpdateCanvasStyle(canvas_element);
  return STATUS_OK;
}

// The body takes the place of the html element when there is one; without a body the html element
// itself is used.
Status PageLayoutState::UpdateCanvasStyle(MarkupNode* element) noexcept {
  if (!restyle_ || !element) return STATUS_OK;
  if (element->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML)) {
    if (MarkupNode* body = restyle_->BodyElement()) element = body;
  }
  return restyle_->UpdateCanvas(element);
}

namespace {

bool ExpectsBlockContainer(int32_t type) noexcept {
  return IsOneOf(type, {HTML_ELEMENT_P,        HTML_ELEMENT_UL,        HTML_ELEMENT_OL,
                        HTML_ELEMENT_DL,       HTML_ELEMENT_DT,        HTML_ELEMENT_DD,
                        HTML_ELEMENT_HR,       HTML_ELEMENT_PRE,       HTML_ELEMENT_DIR,
                        HTML_ELEMENT_DIV,      HTML_ELEMENT_XMP,       HTML_ELEMENT_MENU,
                        HTML_ELEMENT_FORM,     HTML_ELEMENT_BODY,      HTML_ELEMENT_HTML,
                        HTML_ELEMENT_CENTER,   HTML_ELEMENT_LEGEND,    HTML_ELEMENT_ADDRESS,
                        HTML_ELEMENT_ISINDEX,  HTML_ELEMENT_LISTING,   HTML_ELEMENT_MARQUEE,
                        HTML_ELEMENT_FIELDSET, HTML_ELEMENT_PLAINTEXT, HTML_ELEMENT_BLOCKQUOTE});
}

bool AlwaysRebuilt(const MarkupNode* element) noexcept {
  const int32_t type = element->Type();
  // An absent size reads as 3, so a font element without the attribute is not forced, while size 4
  // is.
  if (type == HTML_ELEMENT_FONT) return GetFontSizeAttribute(element) > 3;
  return IsOneOf(type, {HTML_ELEMENT_AREA, HTML_ELEMENT_META, HTML_ELEMENT_BASE, HTML_ELEMENT_LINK,
                        HTML_ELEMENT_TITLE, HTML_ELEMENT_STYLE, HTML_ELEMENT_SCRIPT,
                        HTML_ELEMENT_IMG, HTML_ELEMENT_EMBED, HTML_ELEMENT_OBJECT,
                        HTML_ELEMENT_CANVAS, HTML_ELEMENT_APPLET, HTML_ELEMENT_IFRAME});
}

// The element's box is of the kind its display asks for.
bool BoxFitsDisplay(MarkupNode* element, LayoutNode* box, const BoxStyle& style,
                    bool table_flag) noexcept {
  const int32_t type = element->Type();
  // Both the new style and the existing box must be unpositioned. A box that was positioned does
  // not fit even if the style is static now, so it is built again.
  const bool in_flow = style.position_static && !box->IsPositioned();
  if (ExpectsBlockContainer(type))
    return box->IsBlockContainer() && style.display == BoxDisplay::BLOCK && in_flow;
  switch (type) {
    case HTML_ELEMENT_LI:
      return box->GetListMarker() && style.display == BoxDisplay::LIST_ITEM;
    case HTML_ELEMENT_TH:
    case HTML_ELEMENT_TD:
      return box->IsTableCell() && style.display == BoxDisplay::TABLE_CELL;
    case HTML_ELEMENT_TR:
      return box->IsTableRow() && style.display == BoxDisplay::TABLE_ROW;
    case HTML_ELEMENT_COL:
    case HTML_ELEMENT_COLGROUP:
      return box->IsTableColumn() && (style.display == BoxDisplay::TABLE_COLUMN ||
                                      style.display == BoxDisplay::TABLE_COLUMN_GROUP);
    case HTML_ELEMENT_TBODY:
    case HTML_ELEMENT_TFOOT:
    case HTML_ELEMENT_THEAD:
      return box->IsTableRowGroup() && (style.display == BoxDisplay::TABLE_ROW_GROUP ||
                                        style.display == BoxDisplay::TABLE_HEADER_GROUP ||
                                        style.display == BoxDisplay::TABLE_FOOTER_GROUP);
    case HTML_ELEMENT_CAPTION:
      return box->IsTableCaption() && style.display == BoxDisplay::TABLE_CAPTION;
    case HTML_ELEMENT_TABLE: {
      (void)table_flag;
      const bool fits = (box->IsBlockContainer() && style.display == BoxDisplay::TABLE) ||
                        (box->IsInline() && style.display == BoxDisplay::INLINE_TABLE && in_flow);
      return fits;
    }
    default:
      // These never fit, whatever their display, so a check always has them built again if they
      // have a box.
      if (AlwaysRebuilt(element)) return false;
      return box->IsInline() && style.display == BoxDisplay::INLINE && in_flow;
  }
}

}  // namespace

// Walks the whole tree, not just stale parts. A box that no longer fits is marked for a rebuild,
// and one that stays is still marked for layout, since the new rules may change its size.
void PageLayoutState::CheckBoxKinds(bool check, bool display_only, bool table_flag) noexcept {
  MarkupNode* root = host_ ? host_->Root() : nullptr;
  if (!root || !restyle_) return;
  PageDocumentView* view = host_->View();
  MarkupNode* node = root;
  while (node) {
    LayoutNode* box = node->IsElement() ? node->GetLayoutBox() : nullptr;
    // The subtree is to be rebuilt anyway, so it is passed over. The root is exempt: even when it
    // is dirty, its descendants are still checked.
    if (node != root && node->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)) {
      node = static_cast<MarkupNode*>(node->NextAfterSubtree());
      continue;
    }
    if (box) {
      const BoxStyle style = restyle_->GetBoxStyle(node);
      // With display_only a box is caught when the style asks for a float and the box is none.
      // Otherwise every box that floats now is caught, whatever its style says.
      const bool float_mismatch = display_only ? style.floats && !box->IsFloat() : box->IsFloat();
      if (float_mismatch) node->MarkStructureDirty(view, 0);
      // Read again because the float test above may just have marked the element; such an element
      // needs no further check.
      if (!node->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)) {
        node->MarkBoxDirty(view, false, false);
        // BoxFitsDisplay compares bare type codes, so the namespace is tested first.
        if (check && IsHtml(node) && !BoxFitsDisplay(node, box, style, table_flag))
          node->MarkStructureDirty(view, 0);
        if (table_flag && node->IsType(HTML_ELEMENT_TABLE, XML_NS_TYPE_HTML) &&
            box->GetTableContent())
          host_->NotifyContentChanged(node);
      }
      if (!node->HasState(MarkupNode::STATE_STRUCTURE_DIRTY) && host_->LayoutMode() == 0 &&
          box->IsAbsolutelyPositioned() && box->HasScrollWidget())
        node->MarkStructureDirty(view, 0);
    }
    node = static_cast<MarkupNode*>(node->Next());
  }
}

// The rebuild mode is switched on even when no box is found or there is no root, and it stays on
// after the return until SetPluginRebuild turns it off.
int32_t PageLayoutState::RebuildPluginBoxes() noexcept {
  MarkupNode* root = host_ ? host_->Root() : nullptr;
  plugin_rebuild_ = true;
  int32_t marked = 0;
  for (MarkupNode* node = root; node; node = static_cast<MarkupNode*>(node->Next())) {
    LayoutNode* box = node->GetLayoutBox();
    if (box && box->IsPluginContent()) {
      node->MarkStructureDirty(host_->View(), 0);
      marked = 1;
    }
  }
  return marked;
}
