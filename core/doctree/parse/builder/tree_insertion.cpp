// Dirty marking and the tree insertion and removal the builder needs: every
// change keeps the tree links consistent and tells the page view, when there
// is one, what changed.
#include "core/doctree/parse/builder/tree_insertion.h"

#include <climits>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_ns_registry.h"

PageDocumentView::~PageDocumentView() = default;

void DocumentContext::InitFromDocument(DocumentContext* context, PageDocumentView* page) noexcept {
  *context = DocumentContext{};
  context->page = page;
  context->markup = page ? page->ShownDocument() : nullptr;
  context->state = context->markup ? context->markup->State() : nullptr;
  context->script = page ? page->PageScriptEnvironment() : nullptr;
  context->changes = page ? page->ElementChanges() : nullptr;
  context->reactions = page ? page->Reactions() : nullptr;
}

void DocumentContext::InitFromMarkupDocument(DocumentContext* context,
                                             MarkupDocument* document) noexcept {
  *context = DocumentContext{};
  if (!document) return;
  context->page = document->State()->PageView();
  context->markup = document;
  context->state = document->State();
  context->script = context->page ? context->page->PageScriptEnvironment() : nullptr;
  context->changes = context->page ? context->page->ElementChanges() : nullptr;
  context->reactions = context->page ? context->page->Reactions() : nullptr;
}

void DocumentContext::InitFromEnvironment(DocumentContext* context,
                                          ScriptEnvironmentView* environment) noexcept {
  MarkupDocState* state = environment ? environment->PageDocumentState() : nullptr;
  InitFromDocument(context, state ? state->PageView() : nullptr);
  context->script = environment;
}

namespace {

bool IsSvg(const MarkupNode* node) noexcept {
  return node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_SVG;
}

// An SVG element other than svg itself is left to its svg element.
bool LeftToSvgElement(const MarkupNode* element) noexcept {
  if (!IsSvg(element) || element->Type() == SVG_ELEMENT_SVG) return false;
  for (const MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    if (IsSvg(up) && up->Type() == SVG_ELEMENT_SVG) return true;
  }
  return false;
}

bool IsTextLike(const MarkupNode* node) noexcept {
  const int32_t type = node->Type();
  return (type >= NODE_TYPE_TEXT && type <= 134) || type == 136;
}

void MarkStyledSubtree(MarkupNode* node) noexcept {
  const TreeNode* end = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk && walk != end; walk = walk->Next()) {
    MarkupNode* each = static_cast<MarkupNode*>(walk);
    if (!each->IsElement()) continue;
    each->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
    each->SetState(MarkupNode::STATE_STYLE_STALE, true);
  }
}

bool IsHtmlType(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// A sheet object (an imported sheet's link), or the loaded sheet's text
// kept as the link's children, which the page's sheets are built from.
bool HoldsStyleSheet(const MarkupNode* node) noexcept {
  int32_t index =
      node->FindAttributeIndex(ATTR_PRIVATE_OBJECT, nullptr, ATTR_GROUP_MARKUP, false, true, false);
  if (index >= 0 && node->Slots()[index].value != 0) return true;
  return node->IsStyleSheetLink() && node->HoldsStyleSheetText();
}

// The input type code of radio buttons (GetInputType's numbering).
constexpr int32_t INPUT_TYPE_RADIO = 3;

uintptr_t ScriptState(const MarkupNode* script) noexcept {
  return script->GetAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true);
}

// Scripts of a subtree inserted outside the document are handled already.
Status MarkScriptsHandled(MarkupNode* root) noexcept {
  const TreeNode* end = root->NextAfterSubtree();
  for (TreeNode* walk = root; walk && walk != end; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (!node->IsScriptElement()) continue;
    if (node->SetAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_NUMBER,
                           ScriptState(node) | SCRIPT_STATE_HANDLED, false, ATTR_GROUP_MARKUP, true,
                           false, false, false, false) < 0)
      return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// The select that holds an option or optgroup, from the node's parent up
// (an optgroup in between is passed); a subtree's root stands under the
// given parent, where it was or now is.
MarkupNode* EnclosingSelect(MarkupNode* node, MarkupNode* root, MarkupNode* root_parent) noexcept {
  for (MarkupNode* up = node == root ? root_parent : node->ParentNode(); up;
       up = up == root ? root_parent : up->ParentNode()) {
    if (IsHtmlType(up, HTML_ELEMENT_SELECT)) return up;
    if (!IsHtmlType(up, HTML_ELEMENT_OPTGROUP)) return nullptr;
  }
  return nullptr;
}

// The radio inputs a walk collected, in a core array that doubles.
class RadioList {
 public:
  ~RadioList() { CoreFree(items_); }
  bool Add(MarkupNode* input) noexcept {
    if (count_ == capacity_) {
      int32_t capacity = capacity_ ? capacity_ * 2 : 8;
      auto* grown =
          static_cast<MarkupNode**>(CoreAlloc(sizeof(MarkupNode*) * static_cast<size_t>(capacity)));
      if (!grown) return false;
      for (int32_t i = 0; i < count_; ++i) grown[i] = items_[i];
      CoreFree(items_);
      items_ = grown;
      capacity_ = capacity;
    }
    items_[count_++] = input;
    return true;
  }
  MarkupNode* const* Items() const noexcept { return items_; }
  int32_t Count() const noexcept { return count_; }

 private:
  MarkupNode** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

void Keep(Status* first, Status status) noexcept {
  if (*first == STATUS_OK && status != STATUS_OK) *first = status;
}

// The body element directly under the document element, if any.
MarkupNode* FindBody(const MarkupDocState* state) noexcept {
  MarkupNode* html = state->DocumentElement();
  if (!html || !IsHtmlType(html, HTML_ELEMENT_HTML)) return nullptr;
  for (MarkupNode* child = html->FirstChildNode(); child; child = child->NextSiblingNode())
    if (IsHtmlType(child, HTML_ELEMENT_BODY)) return child;
  return nullptr;
}

}  // namespace

void MarkupNode::MarkPropsDirty(PageDocumentView* page, int32_t count, bool include_self) noexcept {
  SetState(STATE_STYLE_COMPUTED, false);
  if (count != INT_MAX && include_self) ++count;
  if (count != 0) {
    MarkupNode* node = include_self ? this : NextSiblingStyled();
    while (count > 0 && node) {
      if (node->IsElement()) {
        MarkStyledSubtree(node);
        --count;
      }
      node = node->NextSiblingStyled();
    }
  }
  MarkupNode* up = ParentNode();
  for (; up; up = up->ParentNode()) {
    if (up->HasState(STATE_STYLE_STALE)) break;
    up->SetState(STATE_STYLE_STALE, true);
  }
  if (!up && page && page->IsShown()) page->PostReflowMessage();
}

void MarkupNode::MarkBoxDirty(PageDocumentView* page, bool box_too, bool mark_origin) noexcept {
  if (!page || LeftToSvgElement(this)) return;
  if (mark_origin) SetState(STATE_CHANGE_ORIGIN, true);
  MarkupNode* node = this;
  MarkupNode* last = nullptr;
  for (; node; node = node->ParentNode()) {
    if (IsSvg(node) && node->Type() == SVG_ELEMENT_FOREIGN_OBJECT) {
      page->SvgLayoutChange(node);
      return;
    }
    if (node->HasState(STATE_BOX_DIRTY) && (!box_too || node->HasState(STATE_BOX_TOLD))) return;
    node->SetState(STATE_BOX_DIRTY, true);
    if (box_too) {
      if (node->GetLayoutBox()) page->TellBoxDirty(node);
      node->SetState(STATE_BOX_TOLD, true);
    }
    last = node;
  }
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
  if (!HasState(STATE_STRUCTURE_DIRTY)) {
    SetState(STATE_BOX_DIRTY | STATE_STRUCTURE_DIRTY, true);
    MarkupNode* parent = ParentNode();
    if (parent) {
      if (Origin() == NODE_ORIGIN_LAYOUT || parent->Origin() == NODE_ORIGIN_LAYOUT)
        parent->MarkStructureDirty(page, 0);
      else
        parent->MarkBoxDirty(page, true, false);
    } else if (Type() == NODE_TYPE_ROOT) {
      page->ClearRememberedPositions();
      if (page->IsShown()) page->PostReflowMessage();
    }
  }
  // Most calls mark no sibling: the walk to the next one climbs the tree.
  if (count <= 0) return;
  for (MarkupNode* sibling = NextSiblingNonGenerated(); sibling && count > 0;
       sibling = sibling->NextSiblingNonGenerated()) {
    if (IsTextLike(sibling)) continue;
    sibling->MarkStructureDirty(page, 0);
    --count;
  }
}

void MarkupNode::NoteSelectorDependencies(uint32_t flags) noexcept {
  if (GeneratedKind() == GENERATED_NONE) {
    if (flags & 0x20) SetState(STATE_FIRST_LETTER_RULE, true);
    if (flags & 0x10) SetState(STATE_FIRST_LINE_RULE, true);
    if (flags & 0x40) SetState(STATE_AFTER_RULE, true);
    if (flags & 0x80) SetState(STATE_BEFORE_RULE, true);
  }
  if (flags & (0x30Fu | 0x1FFF000u)) SetState(STATE_DYNAMIC_PSEUDO_DEPENDENT, true);
}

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
  return parent && parent->Type() == NODE_TYPE_TEXT_GROUP ? parent : last;
}

bool MarkupNode::IsInDocument() const noexcept {
  const MarkupNode* top = this;
  while (top->ParentNode()) top = top->ParentNode();
  return top->Type() == NODE_TYPE_ROOT;
}

Status MarkupNode::AppendTo(const DocumentContext& context, MarkupNode* parent,
                            bool relayout) noexcept {
  TreeNode::AppendTo(parent);
  return InsertIntoDocument(context, relayout);
}

Status MarkupNode::InsertIntoDocument(const DocumentContext& context, bool relayout) noexcept {
  if (!IsInDocument()) {
    if (context.script && context.script->MarksDetachedScriptsHandled())
      return MarkScriptsHandled(this);
    return STATUS_OK;
  }
  MarkupDocState* state = context.state;
  MarkupNode* parent = ParentNode();
  if (state && parent) {
    if (!state->DocumentElement() && parent->Type() == NODE_TYPE_ROOT && IsElement())
      state->SetDocumentElement(this);
    const bool html = IsElement() && GetNamespaceType() == XML_NS_TYPE_HTML;
    if (!state->IsXmlDocument() &&
        (parent->Type() == NODE_TYPE_ROOT || (html && Type() == HTML_ELEMENT_HTML))) {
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
    MarkPropsDirty(context.page, IsFirstElementChild() ? 1 : 0, false);
    if (parent->HasState(STATE_BEFORE_RULE | STATE_AFTER_RULE))
      parent->MarkStructureDirty(context.page, 0);
    else
      MarkStructureDirty(context.page, 0);
  }
  if (context.page) context.page->NodeInserted(this);
  // The index of ids and names learns the whole subtree; a failure drops
  // the index, which the next query builds again.
  if (NamedElementIndex* index = state ? state->NamedElements() : nullptr) index->AddNames(this, true, false).Ignore();
  return OnSubtreeInsertedOrRemoved(context, parent, this, true);
}

void MarkupNode::RemoveFromDocument(const DocumentContext& context, bool keep) noexcept {
  MarkupDocState* state = context.state;
  // A context that names no page (a form's own changes) still leaves the
  // node's boxes, loads and sheet with the page that shows the state's tree.
  PageDocumentView* shown = context.page;
  if (!shown) shown = state ? state->PageView() : context.markup;
  FreePresentationProperties();
  // A node kept in the tree (a restyle) keeps its loads and plug-in; one
  // that leaves would have later loads and scripts reach it. A page named
  // in the context took the subtree's loads when told of the removal.
  if (!keep) {
    if (shown && !context.page) shown->ForgetElementLoads(this);
    DeletePluginObject();
  }
  if (context.page || (shown && GetLayoutBox())) shown->ReleaseNode(this);
  SetLayoutBox(nullptr);
  // The sheet set keeps a pointer to the sheet the element owns: it goes,
  // or the next restyle reads a deleted sheet. A restyle that only
  // releases boxes keeps the tree and its sheets.
  if (shown && (IsStyleElement() || IsStyleSheetLink()) && !IsInDocument())
    shown->ForgetStyleSheet(this);
  if (state) {
    if (state->BodyElement() == this) state->SetBodyElement(nullptr);
    if (state->DocumentElement() == this) state->SetDocumentElement(nullptr);
    state->ForgetForm(this);
    if (state->ParagraphConversion() == this) state->SetParagraphConversion(nullptr);
  }
}

bool MarkupNode::ReleaseReferences(const DocumentContext& context, bool keep) noexcept {
  bool may_delete = true;
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end; walk = walk->Next()) {
    MarkupNode* node = static_cast<MarkupNode*>(walk);
    node->RemoveFromDocument(context, keep);
    if (node->GetScriptObject() || (context.page && context.page->HasScriptWrapper(node)))
      may_delete = false;
  }
  return may_delete;
}

bool MarkupNode::DetachFromParent(const DocumentContext& context, MarkupNode* stop) noexcept {
  MarkupNode* parent = ParentNode();
  for (MarkupNode* up = parent; up && up != stop; up = up->ParentNode()) {
    MarkupNode* end = static_cast<MarkupNode*>(up->end_tag_);
    if (!end || !IsAncestorOf(end) || IsSvg(up)) continue;
    end->SetCarriesEndTag(false);
    // An end the parse ahead of a queued script recorded goes with what it
    // parsed: the parse after the script decides it again.
    if (Origin() == NODE_ORIGIN_DEFERRED_EVENTS && up->Origin() != NODE_ORIGIN_DEFERRED_EVENTS) {
      up->SetEndTagNode(nullptr);
      continue;
    }
    MarkupNode* replacement = nullptr;
    if (MarkupNode* previous = PrevSiblingNode())
      replacement = previous->LastDescendantNode();
    else if (up != parent)
      replacement = parent;
    up->SetEndTagNode(replacement);
    if (replacement) replacement->SetCarriesEndTag(true);
  }
  if (context.page && parent) context.page->NodeRemoved(this);
  if (NamedElementIndex* index = context.state ? context.state->NamedElements() : nullptr; index && parent)
    index->RemoveNames(this, true).Ignore();
  if (parent) Detach();
  return ReleaseReferences(context, false);
}

SubtreeReactions::~SubtreeReactions() = default;

Status MarkupNode::InsertBefore(const DocumentContext& context, MarkupNode* sibling,
                                bool relayout) noexcept {
  TreeNode::InsertBefore(sibling);
  return InsertIntoDocument(context, relayout);
}

Status MarkupNode::InsertAfter(const DocumentContext& context, MarkupNode* sibling,
                               bool relayout) noexcept {
  TreeNode::InsertAfter(sibling);
  return InsertIntoDocument(context, relayout);
}

Status MarkupNode::InsertScriptNode(MarkupNode* parent, const DocumentContext& context,
                                    MarkupNode* node, MarkupNode* sibling) noexcept {
  if (!parent || !node || node->ParentNode() || (sibling && sibling->ParentNode() != parent) ||
      node == parent || node->IsAncestorOf(parent))
    return STATUS_ERROR;
  // A moved link keeps its loaded sheet's text as the sheet's, not as
  // text a script wrote.
  const TreeNode* end = node->NextAfterSubtree();
  for (TreeNode* walk = node; walk && walk != end; walk = walk->Next()) {
    auto* each = static_cast<MarkupNode*>(walk);
    if (each->Origin() != NODE_ORIGIN_SYSTEM_LINK) each->SetOrigin(NODE_ORIGIN_SCRIPT);
  }
  if (sibling)
    node->TreeNode::InsertBefore(sibling);
  else
    node->TreeNode::AppendTo(parent);
  return node->InsertIntoDocument(context, true);
}

Status MarkupNode::OnSubtreeInsertedOrRemoved(const DocumentContext& context, MarkupNode* parent,
                                              MarkupNode* root, bool inserted) noexcept {
  SubtreeReactions* reactions = context.reactions;
  if (!reactions || !root) return STATUS_OK;
  MarkupDocState* state = context.state;
  Status first = STATUS_OK;
  bool text_changed = false;
  bool svg = false;
  bool reflow = false;
  MarkupNode* changed_select = nullptr;
  RadioList radios;
  const TreeNode* end = root->NextAfterSubtree();
  for (TreeNode* walk = root; walk && walk != end;) {
    auto* node = static_cast<MarkupNode*>(walk);
    MarkupNode* up = node == root ? parent : node->ParentNode();
    walk = walk->Next();
    const int32_t type = node->Type();
    if (type == NODE_TYPE_TEXT || type == NODE_TYPE_TEXT_GROUP || type == NODE_TYPE_COMMENT) {
      text_changed = true;
      continue;
    }
    if (type == NODE_TYPE_PROCESSING_INSTRUCTION && HoldsStyleSheet(node)) {
      if (inserted) {
        Keep(&first, reactions->LinkInserted(node));
      } else {
        reactions->LinkRemoved(node);
        reflow = true;
      }
      continue;
    }
    if (!node->IsElement()) continue;
    if (node->GetNamespaceType() == XML_NS_TYPE_SVG) svg = true;
    if (node->IsScriptElement()) {
      if (!inserted)
        reactions->ScriptRemoved(node);
      else if (!(ScriptState(node) & SCRIPT_STATE_HANDLED) &&
               !(context.script && context.script->TakesOverScript(node)))
        Keep(&first, reactions->RunInsertedScript(node));
      walk = node->NextAfterSubtree();
      continue;
    }
    if (node->GetNamespaceType() != XML_NS_TYPE_HTML) continue;
    switch (type) {
      case HTML_ELEMENT_STYLE:
        if (inserted)
          Keep(&first, reactions->BuildStyleSheet(node));
        else
          reactions->RemoveStyleSheet(node);
        reflow = true;
        break;
      case HTML_ELEMENT_LINK:
        if (!HoldsStyleSheet(node)) break;
        if (inserted) {
          Keep(&first, reactions->LinkInserted(node));
        } else {
          reactions->LinkRemoved(node);
          reflow = true;
        }
        break;
      case HTML_ELEMENT_BODY:
        if (!state || !up || !IsHtmlType(up, HTML_ELEMENT_HTML)) break;
        if (inserted)
          state->SetBodyElement(node);
        else if (state->BodyElement() == node)
          state->SetBodyElement(nullptr);
        break;
      case HTML_ELEMENT_BASE:
        Keep(&first, reactions->BaseChanged(node));
        break;
      case HTML_ELEMENT_INPUT:
        if (inserted && node->GetInputType() == INPUT_TYPE_RADIO && !radios.Add(node))
          Keep(&first, STATUS_NO_MEMORY);
        break;
      case HTML_ELEMENT_TITLE:
        reactions->TitleChanged(node);
        break;
      case HTML_ELEMENT_OBJECT:
        if (context.page && context.page->HasScriptWrapper(node))
          reactions->PluginShown(node, inserted);
        break;
      case HTML_ELEMENT_OPTION:
      case HTML_ELEMENT_OPTGROUP:
        if (MarkupNode* select = EnclosingSelect(node, root, parent)) {
          if (changed_select && changed_select != select) reactions->OptionsSettled(changed_select);
          changed_select = select;
          Keep(&first, reactions->OptionsChanged(select, node, inserted));
        }
        break;
      case HTML_ELEMENT_IFRAME:
        if (inserted && reactions->AllowsFrames()) {
          Keep(&first, reactions->CreateFrame(node, IFRAME_DEFAULT_WIDTH, IFRAME_DEFAULT_HEIGHT));
          walk = node->NextAfterSubtree();
        }
        break;
      default:
        break;
    }
  }
  // Settled while the walk's nodes still live, with or without a parent.
  if (changed_select) reactions->OptionsSettled(changed_select);
  if (text_changed && parent) Keep(&first, reactions->TextChanged(parent));
  if (radios.Count() > 0)
    Keep(&first, reactions->RebuildRadioGroups(radios.Items(), radios.Count()));
  if (svg) reactions->SvgChanged(parent);
  if (reflow) reactions->ReflowRoot();
  if (parent) reactions->ParentChanged(parent);
  return first;
}

bool MarkupNode::OnRemovedFromTree(const DocumentContext& context) noexcept {
  MarkupNode* parent = ParentNode();
  if (context.reactions) {
    if (IsHtmlType(this, HTML_ELEMENT_OPTION)) {
      if (MarkupNode* select = EnclosingSelect(this, this, parent))
        context.reactions->OptionLeavesBox(select, this);
    } else if (IsHtmlType(this, HTML_ELEMENT_OPTGROUP)) {
      // Its options leave the select's list first; they stay in the optgroup.
      if (MarkupNode* select = EnclosingSelect(this, this, parent)) {
        for (MarkupNode* child = FirstChildNode(); child; child = child->NextSiblingNode())
          if (IsHtmlType(child, HTML_ELEMENT_OPTION))
            context.reactions->OptionLeavesBox(select, child);
        context.reactions->OptionLeavesBox(select, this);
      }
    }
  }
  if (context.page && context.state && parent) {
    if (parent->Origin() == NODE_ORIGIN_LAYOUT)
      parent->MarkStructureDirty(context.page, 0);
    else if (!(IsSvg(parent) && parent->Type() == SVG_ELEMENT_SVG))
      parent->MarkBoxDirty(context.page, true, false);
    MarkPropsDirty(context.page, IsFirstElementChild() ? 1 : 0, false);
  }
  return DetachFromParent(context, nullptr);
}

Status MarkupNode::RemoveChildFromScript(const DocumentContext& context,
                                         bool* may_delete) noexcept {
  MarkupNode* parent = ParentNode();
  const bool in_document = IsInDocument();
  MarkupDocState* state = context.state;
  const bool body = state && state->BodyElement() == this;
  const bool free = OnRemovedFromTree(context);
  if (may_delete) *may_delete = free;
  if (!in_document) return STATUS_OK;
  if (state && !state->IsXmlDocument() && (body || !state->BodyElement()))
    state->SetBodyElement(FindBody(state));
  return OnSubtreeInsertedOrRemoved(context, parent, this, false);
}

Status MarkupNode::RemoveAllChildrenFromScript(const DocumentContext& context) noexcept {
  Status first = STATUS_OK;
  bool plain = false;
  bool generated = false;
  const bool in_document = IsInDocument();
  while (MarkupNode* child = FirstChildNonGenerated()) {
    bool free = false;
    Keep(&first, child->RemoveChildFromScript(context, &free));
    if (free) DeleteSubtree(child);
    plain = true;
  }
  while (MarkupNode* child = FirstChildNode()) {
    bool free = false;
    Keep(&first, child->RemoveChildFromScript(context, &free));
    if (free) DeleteSubtree(child);
    generated = true;
  }
  if (plain && generated && in_document) MarkStructureDirty(context.page, 0);
  return first;
}

Status MarkupNode::ResolveMisnesting(const DocumentContext& context) noexcept {
  MarkupNode* end_node = GetEndTagNode(true);
  if (!end_node || end_node == this || !IsAncestorOf(end_node)) return STATUS_OK;
  SetEndTagNode(nullptr);
  end_node->SetCarriesEndTag(false);
  Status first = STATUS_OK;
  MarkupNode* after = this;
  auto move = [&](MarkupNode* node) {
    node->DetachFromParent(context, nullptr);
    Keep(&first, node->InsertAfter(context, after, true));
    after = node;
  };
  // What came after the end tag: the end-tag node's children, then at
  // each level up to this element the siblings that follow.
  while (MarkupNode* child = end_node->FirstChildNode()) move(child);
  for (MarkupNode* level = end_node; level != this; level = level->ParentNode()) {
    while (MarkupNode* next = level->NextSiblingNode()) move(next);
  }
  return first;
}

Status MarkupNode::CopyChildren(MarkupNode* copy, MarkupDocState* state, const MarkupNode* source,
                                bool as_html) noexcept {
  MarkupNode* before = copy->LastChildNode();
  const MarkupNode* from = source->FirstChildNonGenerated();
  MarkupNode* into = copy;
  while (from) {
    MarkupNode* made = Create();
    if (!made || made->ConstructCopy(state, from, as_html) != STATUS_OK) {
      if (made) DeleteSubtree(made);
      for (MarkupNode* added = before ? before->NextSiblingNode() : copy->FirstChildNode();
           added;) {
        MarkupNode* next = added->NextSiblingNode();
        DeleteSubtree(added);
        added = next;
      }
      if (state) state->SetOutOfMemory();
      return STATUS_NO_MEMORY;
    }
    made->SetOrigin(NODE_ORIGIN_SCRIPT);
    made->SetClosed(from->IsClosed());
    made->TreeNode::AppendTo(into);
    if (const MarkupNode* child = from->FirstChildNonGenerated()) {
      from = child;
      into = made;
      continue;
    }
    while (from) {
      if (const MarkupNode* next = from->NextSiblingNonGenerated()) {
        from = next;
        break;
      }
      // Up past the wrappers the walk looked through, as the copy has none.
      from = from->ParentNonGenerated();
      if (from == source)
        from = nullptr;
      else
        into = into->ParentNode();
    }
  }
  return STATUS_OK;
}

Status MarkupNode::CloneForDocument(MarkupNode** out, ScriptEnvironmentView* script,
                                    const MarkupNode* source, bool deep) noexcept {
  *out = nullptr;
  MarkupDocState* target = script ? script->TargetDocumentState() : nullptr;
  if (!target) return STATUS_ERROR;
  MarkupNode* copy = Create();
  if (!copy) {
    target->SetOutOfMemory();
    return STATUS_NO_MEMORY;
  }
  if (copy->ConstructCopy(target, source, false) != STATUS_OK ||
      (deep && CopyChildren(copy, target, source, false) != STATUS_OK)) {
    copy->ReleaseReferences(DocumentContext{nullptr, target}, false);
    DeleteSubtree(copy);
    return STATUS_NO_MEMORY;
  }
  copy->SetClosed(true);
  *out = copy;
  return STATUS_OK;
}
