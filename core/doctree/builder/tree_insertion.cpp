// Dirty marking and the tree insertion and removal the builder needs: every
// change keeps the tree links consistent and tells the page view, when there
// is one, what changed.
#include <climits>

#include "core/doctree/builder/page_document_view.h"
#include "core/doctree/markup_doc_state.h"
#include "core/doctree/markup_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/xml/xml_ns_registry.h"

PageDocumentView::~PageDocumentView() = default;

namespace {

bool IsSvg(const MarkupNode* node) noexcept {
  return node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_SVG;
}

// An SVG element other than svg itself is left to its svg element.
bool LeftToSvgElement(const MarkupNode* element) noexcept {
  if (!IsSvg(element) || element->Type() == SVG_ELEMENT_SVG) return false;
  for (const MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    // The svg element need not be the direct parent, as the climb passes over nodes of other
    // namespaces.
    if (IsSvg(up) && up->Type() == SVG_ELEMENT_SVG) return true;
  }
  return false;
}

bool IsTextLike(const MarkupNode* node) noexcept {
  const int32_t type = node->Type();
  return (type >= NODE_TYPE_TEXT && type <= 134) || type == 136;
}

void MarkStyledSubtree(MarkupNode* node) noexcept {
  // The end is taken once, before the walk; when it is null the walk runs to the last node of the
  // tree.
  const TreeNode* end = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk && walk != end; walk = walk->Next()) {
    MarkupNode* each = static_cast<MarkupNode*>(walk);
    if (!each->IsElement()) continue;
    each->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
    each->SetState(MarkupNode::STATE_STYLE_STALE, true);
  }
}

}  // namespace

// Marks the subtrees of count following element siblings for restyling, plus this one with
// include_self. A count of 1 with include_self becomes 2: this element and the next. A count of 0
// without it marks only the ancestors.
void MarkupNode::MarkPropsDirty(PageDocumentView* page, int32_t count, bool include_self) noexcept {
  SetState(STATE_STYLE_COMPUTED, false);
  // INT_MAX serves as "all following siblings"; adding one to it would overflow.
  if (count != INT_MAX && include_self) ++count;
  if (count != 0) {
    MarkupNode* node = include_self ? this : NextSiblingStyled();
    while (count > 0 && node) {
      // Siblings that are not elements are passed over without using up the count.
      if (node->IsElement()) {
        MarkStyledSubtree(node);
        --count;
      }
      node = node->NextSiblingStyled();
    }
  }
  MarkupNode* up = ParentNode();
  for (; up; up = up->ParentNode()) {
    // Relies on the nodes above a stale one being stale already, so the climb can end here.
    if (up->HasState(STATE_STYLE_STALE)) break;
    up->SetState(STATE_STYLE_STALE, true);
  }
  // A null up means that the climb reached the top without meeting a stale ancestor; otherwise no
  // message is posted.
  if (!up && page && page->IsShown()) page->PostReflowMessage();
}

void MarkupNode::MarkBoxDirty(PageDocumentView* page, bool box_too, bool mark_origin) noexcept {
  if (!page || LeftToSvgElement(this)) return;
  if (mark_origin) SetState(STATE_CHANGE_ORIGIN, true);
  MarkupNode* node = this;
  MarkupNode* last = nullptr;
  for (; node; node = node->ParentNode()) {
    // A change inside foreign content is reported for that SVG element, and nothing above it is
    // marked by this call.
    if (IsSvg(node) && node->Type() == SVG_ELEMENT_FOREIGN_OBJECT) {
      page->SvgLayoutChange(node);
      return;
    }
    // With box_too, a node that is dirty but not yet told does not end the climb. After a call
    // without box_too, a later one with it still goes up and tells the page.
    if (node->HasState(STATE_BOX_DIRTY) && (!box_too || node->HasState(STATE_BOX_TOLD))) return;
    node->SetState(STATE_BOX_DIRTY, true);
    if (box_too) {
      if (node->GetLayoutBox()) page->TellBoxDirty(node);
      node->SetState(STATE_BOX_TOLD, true);
    }
    last = node;
  }
  // A detached tree ends in a node of another type, so its marks stay but no layout is asked for.
  if (last && last->Type() == NODE_TYPE_ROOT) {
    if (box_too) {
      page->ClearRememberedPositions();
      page->RequestFullLayout();
    }
    if (page->IsShown()) page->PostReflowMessage();
  }
}

void MarkupNode::MarkStructureDirty(PageDocumentView* page, int32_t count) noexcept {
  if (!page) return;
  const bool html = IsElement() && GetNamespaceType() == XML_NS_TYPE_HTML;
  if (html && (Type() == HTML_ELEMENT_FRAMESET || Type() == HTML_ELEMENT_FRAME) &&
      page->HandleFrameChange(this)) {
    page->RequestFrameLayout();
    return;
  }
  if (LeftToSvgElement(this)) return;
  // A node already marked has passed its change upwards, so only the sibling loop below still runs
  // for it.
  if (!HasState(STATE_STRUCTURE_DIRTY)) {
    SetState(STATE_BOX_DIRTY | STATE_STRUCTURE_DIRTY, true);
    MarkupNode* parent = ParentNode();
    if (parent) {
      // While either end of the link was made by layout, the parent's structure is marked as well.
      // The climb turns into plain box marking at the first pair where neither was.
      if (Origin() == NODE_ORIGIN_LAYOUT || parent->Origin() == NODE_ORIGIN_LAYOUT)
        parent->MarkStructureDirty(page, 0);
      else
        parent->MarkBoxDirty(page, true, false);
    } else if (Type() == NODE_TYPE_ROOT) {
      page->ClearRememberedPositions();
      if (page->IsShown()) page->PostReflowMessage();
    }
  }
  // Text-like siblings do not count, and each marked sibling gets a count of 0 so that it does not
  // run along the row again.
  for (MarkupNode* sibling = NextSiblingNonGenerated(); sibling && count > 0;
       sibling = sibling->NextSiblingNonGenerated()) {
    if (IsTextLike(sibling)) continue;
    sibling->MarkStructureDirty(page, 0);
    --count;
  }
}

void MarkupNode::NoteSelectorDependencies(uint32_t flags) noexcept {
  // Generated nodes take none of the four rule states, but can still become dependent on dynamic
  // pseudo-classes below.
  if (GeneratedKind() == GENERATED_NONE) {
    if (flags & 0x20) SetState(STATE_FIRST_LETTER_RULE, true);
    if (flags & 0x10) SetState(STATE_FIRST_LINE_RULE, true);
    if (flags & 0x40) SetState(STATE_AFTER_RULE, true);
    if (flags & 0x80) SetState(STATE_BEFORE_RULE, true);
  }
  // The mask leaves out 0x10 to 0x80, so those rule flags alone do not set this state. Flags of
  // 0x21 on an ordinary element set both the first-letter state and this one.
  if (flags & (0x30Fu | 0x1FFF000u)) SetState(STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
}

// Undoes the four rule states only; STATE_DYNAMIC_PSEUDO_DEPENDENT stays as it was.
void MarkupNode::ClearSelectorDependencies(uint32_t flags) noexcept {
  if (GeneratedKind() != GENERATED_NONE) return;
  if (flags & 0x20) SetState(STATE_FIRST_LETTER_RULE, false);
  if (flags & 0x10) SetState(STATE_FIRST_LINE_RULE, false);
  if (flags & 0x40) SetState(STATE_AFTER_RULE, false);
  if (flags & 0x80) SetState(STATE_BEFORE_RULE, false);
}

MarkupNode* MarkupNode::LastDescendantNode() const noexcept {
  MarkupNode* last = static_cast<MarkupNode*>(LastDescendant());
  MarkupNode* parent = last->ParentNode();
  // A last node that lies in a text group is answered by the group itself.
  return parent && parent->Type() == NODE_TYPE_TEXT_GROUP ? parent : last;
}

bool MarkupNode::IsInDocument() const noexcept {
  const MarkupNode* top = this;
  while (top->ParentNode()) top = top->ParentNode();
  return top->Type() == NODE_TYPE_ROOT;
}

Status MarkupNode::AppendTo(const DocumentContext& context, MarkupNode* parent, bool relayout) noexcept {
  // Linking comes first, because the next call climbs the parent links to learn whether the node
  // is in the document.
  TreeNode::AppendTo(parent);
  return InsertIntoDocument(context, relayout);
}

Status MarkupNode::InsertIntoDocument(const DocumentContext& context, bool relayout) noexcept {
  // Inserting into a detached tree registers nothing and tells the page nothing.
  if (!IsInDocument()) return STATUS_OK;
  MarkupDocState* state = context.state;
  MarkupNode* parent = ParentNode();
  if (state && parent) {
    if (!state->DocumentElement() && parent->Type() == NODE_TYPE_ROOT && IsElement())
      state->SetDocumentElement(this);
    const bool html = IsElement() && GetNamespaceType() == XML_NS_TYPE_HTML;
    if (!state->IsXmlDocument() && (parent->Type() == NODE_TYPE_ROOT || (html && Type() == HTML_ELEMENT_HTML))) {
      // The inserted subtree may already hold its body, as when a complete html element is put
      // under the root. The first body child is taken.
      for (MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (child->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML)) {
          state->SetBodyElement(child);
          break;
        }
      }
    }
  }
  // A body directly under html becomes the document's body.
  if (state && parent && IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML) &&
      parent->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML) && !state->IsXmlDocument())
    state->SetBodyElement(this);
  if (relayout && parent && !(IsSvg(parent) && parent->Type() == SVG_ELEMENT_SVG)) {
    // A new first element child takes that place from the next element, which is then restyled
    // too; elsewhere the count is 0.
    MarkPropsDirty(context.page, IsFirstElementChild() ? 1 : 0, false);
    if (parent->HasState(STATE_BEFORE_RULE | STATE_AFTER_RULE))
      parent->MarkStructureDirty(context.page, 0);
    else
      MarkStructureDirty(context.page, 0);
  }
  if (context.page) context.page->NodeInserted(this);
  return STATUS_OK;
}

void MarkupNode::RemoveFromDocument(const DocumentContext& context, bool /*keep*/) noexcept {
  FreePresentationProperties();
  // The page lets go of the node before its layout box pointer is cleared.
  if (context.page) context.page->ReleaseNode(this);
  SetLayoutBox(nullptr);
  MarkupDocState* state = context.state;
  if (state) {
    // The state keeps plain pointers to these nodes, so each one naming this node is reset.
    // Descendants are not looked at; ReleaseReferences calls this for every node of a subtree.
    if (state->BodyElement() == this) state->SetBodyElement(nullptr);
    if (state->DocumentElement() == this) state->SetDocumentElement(nullptr);
    if (state->CurrentForm() == this) state->SetCurrentForm(nullptr);
    if (state->ParagraphConversion() == this) state->SetParagraphConversion(nullptr);
  }
}

bool MarkupNode::ReleaseReferences(const DocumentContext& context, bool keep) noexcept {
  bool may_delete = true;
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    node->RemoveFromDocument(context, keep);
    // One node held by a script makes the answer false for the whole subtree, yet the walk goes on
    // so that the remaining nodes are released too. Nothing is deleted here.
    if (node->GetScriptObject() || (context.page && context.page->HasScriptWrapper(node))) may_delete = false;
  }
  return may_delete;
}

// Returns whether the caller may delete the subtree, as ReleaseReferences finds it. The ancestors
// looked at end before stop, or at the top when stop is null.
bool MarkupNode::DetachFromParent(const DocumentContext& context, MarkupNode* stop) noexcept {
  MarkupNode* parent = ParentNode();
  for (MarkupNode* up = parent; up && up != stop; up = up->ParentNode()) {
    MarkupNode* end = static_cast<MarkupNode*>(up->end_tag_);
    // Only ancestors whose end tag is carried inside the leaving subtree need a new carrier.
    if (!end || !IsAncestorOf(end) || IsSvg(up)) continue;
    end->SetCarriesEndTag(false);
    MarkupNode* replacement = nullptr;
    // The carrier becomes the last node before the leaving one. If p is the first child of div and
    // loses its only child b, which carried both end tags, div's moves to p and p is left with
    // none.
    if (MarkupNode* previous = PrevSiblingNode())
      replacement = previous->LastDescendantNode();
    else if (up != parent)
      replacement = parent;
    up->SetEndTagNode(replacement);
    if (replacement) replacement->SetCarriesEndTag(true);
  }
  // The page is told while the node is still linked, and the end tags above also had to be moved
  // before Detach, since they need its sibling and parent.
  if (context.page && parent) context.page->NodeRemoved(this);
  if (parent) Detach();
  return ReleaseReferences(context, false);
}
