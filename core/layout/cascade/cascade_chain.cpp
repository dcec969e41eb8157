// Building, pushing, closing and copying cascade chains. Every walk here
// loops along the chain or up the tree: documents nest deeper than any
// stack would allow recursion.
#include "core/base/containers/ptr_vector.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/factory/generated_content.h"
#include "core/layout/text/layout_view.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/svg_presentation.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Set through Install and cleared by the destructor of the host it points to. Calls through it are
// guarded by a null test, so chains can also be built and closed with no host, just without its
// services.
CascadeChainHost* g_host = nullptr;

constexpr int16_t DISPLAY_NONE = 1;
constexpr int16_t DISPLAY_INLINE = 48;
// Internal answer of one node's close: the box asked to be closed again.
constexpr int32_t CLOSE_AGAIN = 100;

LayoutNode* BoxOf(const MarkupNode* element) noexcept {
  return element ? element->GetLayoutBox() : nullptr;
}

// A null state counts as not deferred.
bool IsDeferred(const MarkupDocState* state) noexcept { return state && state->StyleDeferral(); }

StyleDocumentView* ViewOf(MarkupDocState* state) noexcept {
  return g_host ? g_host->GetView(state) : nullptr;
}

// The end-tag node precedes the stop element.
bool EndsBefore(const MarkupNode* element, const MarkupNode* stop) noexcept {
  // Without an end tag, or without a stop element, the answer is false. A build with no stop
  // therefore closes nothing.
  MarkupNode* end = element->GetEndTagNode(false);
  return end && stop && end->Precedes(stop);
}

// The nearest node at or above the node that is not closed.
CascadeNode* OpenAtOrAbove(CascadeNode* node) noexcept {
  while (node && node->IsClosed()) node = node->Previous();
  // Null when every node up to the top is closed. ComputeNodeStyle answers 0 for a null parent.
  return node;
}

// The first following sibling whose box is a block box.
MarkupNode* NextBlockSibling(const MarkupNode* element, CascadeBoxes* boxes) noexcept {
  if (!boxes) return nullptr;
  // Siblings with no box yet, and those with a box that is not a block, are passed over rather
  // than ending the search.
  for (MarkupNode* sibling = element->NextSiblingNode(); sibling;
       sibling = sibling->NextSiblingNode()) {
    LayoutNode* box = sibling->GetLayoutBox();
    if (box && boxes->IsBlockBox(box)) return sibling;
  }
  return nullptr;
}

// A node counts as its own ancestor here, so equal arguments give true.
bool Contains(const MarkupNode* ancestor, const MarkupNode* node) noexcept {
  for (const MarkupNode* up = node; up; up = up->ParentNode())
    if (up == ancestor) return true;
  return false;
}

// The ancestors of the element from just below top (exclusive; null: from
// the root) down to the element's parent, top first.
Status CollectAncestors(MarkupNode* element, const MarkupNode* top,
                        PtrVector<MarkupNode>* out) noexcept {
  // When top is not an ancestor, the walk runs to the root and collects every level, the same as
  // for a null top.
  for (MarkupNode* up = element->ParentNode(); up && up != top; up = up->ParentNode())
    if (Status status = out->Add(up); !status.IsOk()) return status;
  // The walk collected from the bottom up, so the list is reversed in place. With three entries, 0
  // and 2 trade places and 1 stays.
  for (int32_t low = 0, high = out->GetCount() - 1; low < high; ++low, --high) {
    // Held aside because the first Replace overwrites this slot.
    MarkupNode* swap = out->Get(low);
    RETURN_IF_ERROR(out->Replace(low, out->Get(high)));
    RETURN_IF_ERROR(out->Replace(high, swap));
  }
  return STATUS_OK;
}

}  // namespace

CascadeChainHost::~CascadeChainHost() {
  // Only the installed host clears the pointer. Destroying one that has already been replaced
  // leaves its successor in place.
  if (g_host == this) g_host = nullptr;
}

CascadeChainHost* CascadeChainHost::Current() noexcept { return g_host; }

bool CascadeChainHost::CreateAfterContent(MarkupNode*, CascadeNode* node, LayoutContext* context) {
  return BuildClosingAfterNode(node, context);
}

// Just the pointer is stored: the previous host is not destroyed, and null uninstalls.
void CascadeChainHost::Install(CascadeChainHost* host) noexcept { g_host = host; }

// --- Building ---

CascadeNode* BuildCascadeChain(MarkupNode* element, MarkupNode* stop, ListHead* chain,
                               MarkupDocState* state, bool* forced, bool with_units) noexcept {
  // Fills chain from the root down to the element and answers the element's node, or null on
  // failure. A failure part way leaves the nodes made so far on the list for the caller to clear.
  if (!element || !chain) return nullptr;
  MarkupNode* root = element;
  while (root->ParentNode()) root = root->ParentNode();
  // A root without computed styles makes the whole chain compile again. The flag works both ways:
  // a true from the caller stays true, and the caller can read the decision afterwards.
  if (!root->HasState(MarkupNode::STATE_STYLE_COMPUTED) && forced) *forced = true;

  // This node never gets an element. It holds the default style, which the root inherits from.
  CascadeNode* first = AllocateCascadeNode();
  if (!first) return nullptr;
  first->AppendTo(chain);
  // Font state is saved from here on, so later failures must leave through done, where it is
  // restored. The return above is allowed only because nothing has been saved yet.
  if (g_host) {
    g_host->SaveFontState(state);
    g_host->ResetPaintState(state);
  }
  CascadeNode* result = nullptr;
  if (with_units && !first->Style()->CreateSpecifiedUnits()) goto done;
  first->Style()->Reset(nullptr, state, with_units);

  // The nodes are made bottom up, each placed right after the first node,
  // so the chain reads from the root down.
  for (MarkupNode* up = element; up; up = up->ParentNode()) {
    // For a p in body in html, the insertions run p, body, html, each right behind the first node,
    // which leaves defaults, html, body, p.
    CascadeNode* node = AllocateCascadeNode();
    if (!node) goto done;
    node->InsertAfter(first);
    node->SetElement(up);
  }
  {
    // The enclosing braces are needed: the gotos above may not jump past initialised variables
    // that are still in scope at done.
    bool force = forced && *forced;
    int32_t media = g_host ? g_host->GetMediaType(state) : 0;
    // Styles go from the top down, because each node inherits from one above it that must already
    // be computed.
    for (CascadeNode* node = first->Next(); node; node = node->Next()) {
      MarkupNode* level = node->Element();
      if (with_units && !node->Style()->CreateSpecifiedUnits()) goto done;
      if (force || !level->HasState(MarkupNode::STATE_STYLE_COMPUTED))
        UpdateStyleProperties(level, state, media, 0, false);
      // A level that ended before the stop is only marked closed and gets no computed style.
      // Levels below it inherit from the nearest open node above instead.
      if (EndsBefore(level, stop)) {
        node->SetClosed(true);
      } else {
        // An out-of-memory style is kept as far as it got.
        node->ComputeNodeStyle(state, OpenAtOrAbove(node->Previous()), false, false);
      }
      // Set only once the element's own level has been handled, so a goto before that leaves the
      // answer null.
      if (level == element) result = node;
    }
  }
done:
  if (g_host) g_host->RestoreFontState(state);
  return result;
}

CascadeNode* GetCascadeForElement(MarkupNode* element, MarkupNode* stop, ListHead* chain,
                                  MarkupDocState* state, bool with_units) noexcept {
  // On success the list holds the whole chain and the element's node is returned. On failure the
  // list is emptied.
  StyleQueryScope query;
  bool in_effect = false;
  bool has_layout = g_host && g_host->GetLayoutMode(state, &in_effect);
  // The layout mode is set to 0 only while the declarations are updated, then set back according
  // to in_effect.
  if (has_layout) g_host->SetModeFromTop(state, 0);
  if (g_host) g_host->UpdateDeclarations(state);
  if (has_layout) g_host->SetModeFromTop(state, in_effect ? 1 : 0);
  // The chain's items are compiled afresh with links unvisited, and left
  // to be compiled again for display.
  bool forced = true;
  CascadeNode* node = BuildCascadeChain(element, stop, chain, state, &forced, with_units);
  // With the flag off at the root, a later build that passes forced compiles every level again, so
  // the items made for this query are not reused.
  for (MarkupNode* up = element; up; up = up->ParentNode())
    up->SetState(MarkupNode::STATE_STYLE_COMPUTED, false);
  if (!node && chain) chain->DeleteAll();
  return node;
}

// --- One node's style ---

int32_t CascadeNode::ComputeNodeStyle(MarkupDocState* state, CascadeNode* parent, bool into_alt,
                                      bool run_in) noexcept {
  // Answers 1 when the style is in place and 0 on failure. With into_alt the result goes to the
  // alternate style and the main style stays as it was. The parent must be an open node whose
  // style is already computed.
  MarkupNode* element = element_;
  if (!element || !parent || !EnsurePart()) return 0;
  CascadeBoxes* boxes = CascadeBoxes::Current();
  if (element->IsText()) {
    // Text needs a parent element to copy from. The node of defaults has none, so text directly
    // below it fails.
    if (!parent->Element()) return 0;
    LayoutNode* parent_box = BoxOf(parent->Element());
    ContainerContent* container = parent_box && boxes ? boxes->GetContainer(parent_box) : nullptr;
    SetContainer(container ? container : parent->Container());
    SetFormattingContext(nullptr);
    SetStackingContext(nullptr);
    ComputedStyle* style = Style();
    // Text has no rules of its own: it takes a full copy of the parent's style, and the lines
    // below undo what must not carry over.
    if (!style->CopyFrom(*parent->StyleInEffect())) return 0;
    // Background images do not inherit, so the copied one is dropped.
    style->backgroundImage = 0;
    // When the parent's content is replaced by the content property, its real text is hidden,
    // while text generated for that property still shows.
    if (style->content && !element->HasState(MarkupNode::STATE_GENERATED_TEXT))
      style->display = DISPLAY_NONE;
    if (StyleDocumentView* view = ViewOf(state)) style->ApplyFontToView(view);
    // A block parent's display came along with the copy. Text is inline unless it is hidden.
    if (style->display != DISPLAY_NONE) style->display = DISPLAY_INLINE;
    return 1;
  }
  // A foreign object starts from a reset style and inherits nothing but the SVG presentation
  // properties.
  if (element->IsType(SVG_ELEMENT_FOREIGN_OBJECT, XML_NS_TYPE_SVG)) {
    ComputedStyle* style = Style();
    style->Reset(nullptr, state, false);
    const ComputedStyle* from = parent->StyleInEffect();
    if (from->svgProperties) {
      // Cloned before the old properties are released, so a failed clone leaves the style with
      // what it had.
      SvgPresentation* copy = from->svgProperties->Clone();
      if (!copy) return 0;
      if (style->svgProperties) style->svgProperties->Release();
      style->svgProperties = copy;
    }
    return 1;
  }

  // The context element lends its box's contexts and container.
  MarkupNode* context = parent->Element();
  // Normally the parent's box supplies the contexts. An element whose box disagrees with the push
  // about being run-in, or a run-in push with no box yet, takes them from the following block,
  // since a run-in is laid out inside that block. With no such block, the parent node's own values
  // serve.
  LayoutNode* own_box = BoxOf(element);
  if (own_box && boxes && boxes->IsRunIn(own_box) != run_in)
    context = NextBlockSibling(element, boxes);
  else if (run_in && !own_box)
    context = NextBlockSibling(element, boxes);
  const ComputedStyle* parent_style = parent->Style();
  bool parent_hidden = parent_style->display == DISPLAY_NONE;
  LayoutNode* context_box = BoxOf(context);
  ContainerContent* container = nullptr;
  FormattingContextLists* formatting = nullptr;
  ZOrderList* stacking = nullptr;
  if (context_box && boxes) {
    formatting = boxes->GetFormattingContext(context_box);
    stacking = boxes->GetStackingContext(context_box);
    // The container stays null under a hidden parent and when the context box has table content.
    // Otherwise it falls back to the parent node's.
    if (!parent_hidden && !boxes->GetTableContent(context_box)) {
      container = boxes->GetContainer(context_box);
      if (!container) container = parent->Container();
    }
  } else if (!parent_hidden) {
    container = parent->Container();
  }
  SetContainer(container);
  // Unlike the container, a missing formatting or stacking context is always taken from the parent
  // node.
  SetFormattingContext(formatting ? formatting : parent->FormattingContext());
  SetStackingContext(stacking ? stacking : parent->StackingContext());
  // Once a node has an end tag in the tree, every node styled below it is marked as well.
  // PushAtLevel reads the mark to skip the search for ended elements when there can be none.
  end_known_ = parent->end_known_ || element->GetEndTagNode(false) != nullptr;

  // Passed on only when it differs from the parent's; null tells ComputeStyle that there is no
  // separate container.
  ContainerContent* given = container != parent->Container() ? container : nullptr;
  if (!into_alt) {
    if (ComputeStyle(Style(), element, parent, state, given).IsError()) return 0;
    // Without a first-line style, an alternate left over from earlier use of this node is freed,
    // so it cannot outlive the style it belonged to.
    if (!has_alt_style_) {
      CascadeNodePart* part = PartOf(this);
      FreeComputedStyle(part->alt_style);
      part->alt_style = nullptr;
      return 1;
    }
    // The alternate starts as a copy of the main style just computed, and the first-line rules are
    // applied on top of it.
    if (!EnsureAltStyle(true)) return 0;
  } else {
    if (!EnsureAltStyle(false)) return 0;
    if (ComputeStyle(AltStyle(), element, parent, state, given).IsError()) return 0;
    if (!has_alt_style_) return 1;
  }
  return ComputeFirstLineStyle(state).IsError() ? 0 : 1;
}

// Makes sure the part has an alternate style, either a copy of the main style or a reset one. An
// existing one is refilled in place, so pointers to it remain good.
bool CascadeNode::EnsureAltStyle(bool copy) noexcept {
  if (!EnsurePart()) return false;
  CascadeNodePart* part = PartOf(this);
  if (part->alt_style) {
    if (!copy) {
      part->alt_style->Reset(nullptr, nullptr, false);
      return true;
    }
    return part->alt_style->CopyFrom(part->style);
  }
  ComputedStyle* alt = AllocateComputedStyle();
  if (!alt) return false;
  if (copy) {
    // A new style is attached to the part only after it has been filled. One that fails halfway is
    // freed here and never seen through the part.
    if (!alt->CopyFrom(part->style)) {
      FreeComputedStyle(alt);
      return false;
    }
  } else {
    alt->Reset(nullptr, nullptr, false);
  }
  part->alt_style = alt;
  return true;
}

// --- Pushing ---

CascadeNode* CascadeNode::PushChild(LayoutContext* context, MarkupNode* child,
                                    bool run_in) noexcept {
  // Makes the next node stand for child, reusing it if it already does. What stood there is closed
  // first, and only then is the new style computed.
  if (!child) return nullptr;
  // A walk that passes through an element without a box of its own (an
  // inline around a block) pushes the grandchild here; the levels between
  // are pushed first, so the child inherits from its own parent.
  if (element_ && child->ParentNode() != element_ && Contains(element_, child))
    return PushChainTo(context, child);
  MarkupDocState* state = context ? context->parse_state : nullptr;
  // Without a document there is nothing to lay out, so the push only records the element, closing
  // no ended elements and computing no style.
  bool page = context && context->document;
  bool suspended = page && g_host && g_host->IsLayoutSuspended(context);
  if (pending_end_ && page && !suspended && !context->measuring && !IsDeferred(state)) {
    // Cleared before the close so that the end is handled once.
    pending_end_ = false;
    if (!CloseEndedElements(child, false, state, context, false)) return nullptr;
  }
  CascadeNode* next = Next();
  // A node that already stands for the child is handed back as it is, with its style not computed
  // again.
  if (next && next->element_ == child && next->Part()) return next;
  if (!next) {
    next = NextOrNew();
    if (!next) return nullptr;
  } else if (next->element_) {
    // A different element stands below. It and everything deeper are closed, deepest first, before
    // the node is reused.
    int32_t closed = next->CloseElements(context, true);
    if (closed == CLOSE_NO_MEMORY) return nullptr;
    // An end was still pending among them. Elements that ended before the child are closed now,
    // and the rest of the chain is cleared.
    if (closed == CLOSE_STOP) {
      if (page && !CloseEndedElements(child, false, state, context, false)) return nullptr;
      ClearFollowing(false);
    }
  }
  if (!next->EnsurePart()) return nullptr;
  next->Clear();
  next->element_ = child;
  // The child's own end is only noted here. The next push from its node, or FinishElement, acts on
  // it.
  next->pending_end_ = child->CarriesEndTag();
  if (!page || IsDeferred(state) || suspended) return next;
  if (!next->ComputeNodeStyle(state, OpenAtOrAbove(this), false, run_in)) return nullptr;
  return next;
}

// Pushes each missing level in turn. Every PushChild here receives a direct child of its node's
// element, so it does not come back to this method and the nesting stays one deep.
CascadeNode* CascadeNode::PushChainTo(LayoutContext* context, MarkupNode* element) noexcept {
  if (!element) return nullptr;
  PtrVector<MarkupNode> ancestors;
  if (!CollectAncestors(element, element_, &ancestors).IsOk()) return nullptr;
  CascadeNode* node = this;
  for (MarkupNode* ancestor : ancestors) {
    node = node->PushChild(context, ancestor, false);
    if (!node) return nullptr;
  }
  return node->PushChild(context, element, false);
}

namespace {

// Steps 2 to 7 of the traversal push, once E's parent level is node.
CascadeNode* PushAtLevel(CascadeNode* node, MarkupDocState* state, MarkupNode* element,
                         MarkupNode* close_before) noexcept {
  CascadeNode* next = node->Next();
  if (next && next->Element() && next->Element() != element) {
    MarkupNode* standing = next->Element();
    // If the new element does not directly follow the one standing here, elements may have ended
    // in between, so the closing pass is asked for.
    if (!close_before && element != standing->NextSiblingNode()) close_before = element;
    // The new element wraps the one standing here, so a node is slipped in between and the deeper
    // chain is kept. With body, b standing, pushing a div that holds b gives body, div, b.
    if (Contains(element, standing)) {
      CascadeNode* fresh = AllocateCascadeNode();
      if (!fresh) return nullptr;
      fresh->InsertAfter(node);
      next = fresh;
    } else {
      node->ClearAfter();
    }
  } else if (!next) {
    next = node->NextOrNew();
    if (!next) return nullptr;
  }
  if (!next->EnsurePart()) return nullptr;
  if (next->Element() == element) return next;
  // A previous sibling means the element is not the parent's first content, so elements may have
  // ended before it.
  if (!close_before && element->PrevSiblingNode()) close_before = element;
  next->Clear();
  next->SetElement(element);
  CascadeNode* parent = OpenAtOrAbove(node);
  // The closing below can close the very parent this text would copy from. Its style therefore
  // waits until the closing is done and is then taken from the nearest node still open.
  bool text_later = element->IsText() && close_before;
  if (!text_later && !next->ComputeNodeStyle(state, parent, false, false)) return nullptr;
  if (parent->IsEndKnown()) {
    // Only reached when the parent is marked as having a known end tag at or above it. The null
    // context makes CloseEndedElements mark nodes closed without any work on boxes.
    if (close_before) {
      LayoutNode* box = BoxOf(close_before);
      CascadeBoxes* boxes = CascadeBoxes::Current();
      // When close_before itself carries an end tag and its box is not text, elements are matched
      // by that very end tag instead of by position in the document.
      bool exact = !(box && boxes && boxes->IsTextBox(box)) && close_before->CarriesEndTag();
      if (!next->CloseEndedElements(close_before, exact, state, nullptr, false)) return nullptr;
    } else if (element->CarriesEndTag()) {
      if (!next->CloseEndedElements(element, true, state, nullptr, false)) return nullptr;
    }
  }
  if (text_later && !next->ComputeNodeStyle(state, OpenAtOrAbove(node), false, false))
    return nullptr;
  if (g_host && element == g_host->GetActiveElement(state)) {
    ComputedStyle* style = next->Style();
    // The flag is off while the alternate style is copied and set again afterwards, so that the
    // copy has neither the flag nor the outline given to the main style.
    style->styleFlags &= ~0x400u;
    // Running out of memory here costs only the outline; the push itself still succeeds.
    if (!next->EnsureAltStyle(true)) return next;
    style->styleFlags |= 0x400u;
    style->outlineStyle = 157;
    int32_t padding = 0;
    int32_t border = 0;
    if (g_host->GetActiveElementSkin(&padding, &border)) {
      style->outlineOffset = static_cast<int16_t>(padding);
      style->outlineWidth = static_cast<int16_t>(border);
    }
  }
  return next;
}

}  // namespace

// Pushes element from this node even when levels in between are missing. With body, div standing
// and a p inside div and section, it moves down to div, then pushes section, then p.
CascadeNode* CascadeNode::PushElement(MarkupDocState* state, MarkupNode* element,
                                      MarkupNode* close_before) noexcept {
  if (!element) return nullptr;
  CascadeNode* node = this;
  MarkupNode* parent = element->ParentNode();
  CascadeBoxes* boxes = CascadeBoxes::Current();
  LayoutNode* box = BoxOf(element);
  // A run-in is pushed directly below this node, even though this node need not stand for its
  // parent.
  bool run_in = box && boxes && boxes->IsRunIn(box);
  if (parent != node->element_ && !run_in) {
    // Down the chain while it stands for E's ancestors below N's element.
    for (;;) {
      CascadeNode* next = node->Next();
      MarkupNode* standing = next ? next->element_ : nullptr;
      bool below = standing && standing != element && standing != node->element_ &&
                   Contains(standing, element) &&
                   (!node->element_ || Contains(node->element_, standing));
      // Stops at the first node that is not an ancestor of the element, so levels already styled
      // are kept and only the missing ones are pushed.
      if (!below) break;
      node = next;
      if (node->element_ == parent) break;
    }
    if (node->element_ != parent) {
      PtrVector<MarkupNode> ancestors;
      if (!CollectAncestors(element, node->element_, &ancestors).IsOk()) return nullptr;
      // Every level, and the element after them, closes against the same point. Without one from
      // the caller, that point is the element being pushed.
      MarkupNode* passed = close_before ? close_before : element;
      for (MarkupNode* ancestor : ancestors) {
        node = PushAtLevel(node, state, ancestor, passed);
        if (!node) return nullptr;
      }
      close_before = passed;
    }
  }
  return PushAtLevel(node, state, element, close_before);
}

// Pushes the levels down to the element and adds up their horizontal offset in offset, if given.
// Answers null on failure, and also when a level that may not be passed through ends before stop.
CascadeNode* CascadeNode::PushWithOffset(MarkupDocState* state, MarkupNode* element,
                                         MarkupNode* stop, int32_t* offset, bool accumulate,
                                         bool reevaluate_closed) noexcept {
  if (!element) return nullptr;
  CascadeBoxes* boxes = CascadeBoxes::Current();
  PtrVector<MarkupNode> levels;
  if (!CollectAncestors(element, element_, &levels).IsOk() || !levels.Add(element).IsOk())
    return nullptr;
  int32_t count = levels.GetCount();

  // Whether each level's ancestors add up their offsets is decided from the
  // element up; the pushes then run from the top down.
  enum : uint8_t {
    PASSABLE = 1,
    FIXED = 2,
    ABSOLUTE = 4,
    BLOCK = 8,
    CELL = 16,
    POSITIONED = 32,
    ADDS = 64
  };
  // The kinds are bit sets stored as pointer values, never dereferenced. Null slots are added
  // first because the loop below fills them from the last to the first.
  PtrVector<void> kinds;
  for (int32_t i = 0; i < count; ++i)
    if (!kinds.Add(nullptr).IsOk()) return nullptr;
  bool adds = accumulate;
  for (int32_t i = count - 1; i >= 0; --i) {
    MarkupNode* level = levels.Get(i);
    LayoutNode* box = BoxOf(level);
    uintptr_t kind = adds ? ADDS : 0;
    // What a level decides applies to its ancestors, not to itself; the element's own level
    // follows accumulate.
    bool next_adds = adds;
    if (box && boxes) {
      bool block = boxes->IsBlockBox(box);
      bool absolute = boxes->IsAbsolutePositioned(box);
      if (block) kind |= BLOCK;
      if (boxes->IsPositioned(box)) kind |= POSITIONED;
      if (boxes->IsTableCell(box)) kind |= CELL;
      if (absolute) {
        kind |= ABSOLUTE;
        uint32_t flags = 0;
        uint32_t position = 0;
        int32_t left = 0;
        boxes->GetAbsoluteRecord(box, &flags, &position, &left);
        if (!(flags & 1) && (position & 1)) {
          kind |= PASSABLE;
          // Levels above an absolutely positioned box add up only when its record gives 0x8000 for
          // left. With any other left they stop adding.
          next_adds = left == 0x8000;
        } else {
          kind |= FIXED;
        }
      } else if ((block && (boxes->GetBoxFlags(box) & 0x80000)) ||
                 (!block && !boxes->IsInlineBlockBox(box))) {
        kind |= PASSABLE;
      } else {
        kind |= FIXED;
      }
    } else {
      kind |= PASSABLE;
    }
    if (!kinds.Replace(i, reinterpret_cast<void*>(kind)).IsOk()) return nullptr;
    adds = next_adds;
  }

  CascadeNode* node = this;
  for (int32_t i = 0; i < count; ++i) {
    MarkupNode* level = levels.Get(i);
    uintptr_t kind = reinterpret_cast<uintptr_t>(kinds.Get(i));
    bool ends = EndsBefore(level, stop);
    // A fixed level cannot be skipped as closed, so the push gives up if it ended before the stop.
    if ((kind & FIXED) && ends) return nullptr;
    CascadeNode* next = node->NextOrNew();
    if (!next || !next->EnsurePart()) return nullptr;
    bool closed = (!next->closed_ || reevaluate_closed) ? ((kind & PASSABLE) && ends) : false;
    // A node that already stands for this level in the same state keeps its style, which makes
    // repeated pushes cheap.
    if (next->element_ != level || next->closed_ != closed) {
      next->ClearFollowing(true);
      next->element_ = level;
      next->closed_ = closed;
      if (!next->ComputeNodeStyle(state, node, false, false)) return nullptr;
    }
    node = next;
    if (closed) {
      // A closed level adds nothing to the offset, and the pushes go on unless it is the element
      // itself.
      if (level == element) return node;
      continue;
    }
    const ComputedStyle* style = node->Style();
    bool add = (kind & ADDS) != 0;
    LayoutNode* box = BoxOf(level);
    if (!offset) continue;
    // Left, border and margin count even when the level does not add up; only the padding depends
    // on that. With left 10, border 1, margin 4 and padding 2, the offset grows by 17 when adding
    // and by 15 otherwise.
    if (kind & ABSOLUTE) {
      if (add) *offset += style->paddingLeft;
      if (style->left != -32768) *offset += style->left;
      *offset += style->borderLeftWidth + style->marginLeft;
    } else if (kind & BLOCK) {
      if (add) {
        *offset += style->borderLeftWidth + style->paddingLeft + style->marginLeft;
        if ((kind & POSITIONED) && style->left != -32768) *offset += style->left;
      }
    } else if ((kind & CELL) && add && boxes) {
      // A cell's place comes from its column, not from its own box edges. The sum so far is moved
      // by the column's x less the table's padding: sum 8, column at 50 and padding 3 give 55.
      TableContent* table = node->FindEnclosingTable();
      CascadeNode* table_node = node->GetParentElementNode();
      // Finds the node of the table's element, the nearest one above whose box has table content,
      // for its spacing and padding.
      while (table_node &&
             !(BoxOf(table_node->element_) && boxes->GetTableContent(BoxOf(table_node->element_))))
        table_node = table_node->GetParentElementNode();
      if (table && table_node) {
        const ComputedStyle* table_style = table_node->Style();
        *offset = boxes->GetColumnX(table, boxes->GetCellColumn(box), table_style->borderSpacingH) +
                  *offset - table_style->paddingLeft;
      }
    }
  }
  return node;
}

// --- Closing ---

namespace {

// One node's end-of-element work (steps 3 to 7); below is the result the
// deeper nodes gave. CLOSE_AGAIN when a recursive close must run again.
int32_t CloseOne(CascadeNode* node, LayoutContext* context, bool recursive,
                 int32_t below) noexcept {
  MarkupNode* element = node->Element();
  if (!element) return CLOSE_DONE;
  MarkupDocState* state = context ? context->parse_state : nullptr;
  int32_t result = CLOSE_DONE;
  // A pending end overrides what the deeper nodes gave. Otherwise their result is handed on, so a
  // stop deep in the chain reaches the top.
  if (recursive) result = node->IsPendingEnd() && !IsDeferred(state) ? CLOSE_STOP : below;
  if (node->IsClosed() || IsDeferred(state)) return result;
  CascadeBoxes* boxes = CascadeBoxes::Current();
  LayoutNode* box = BoxOf(element);
  // An element without a box has nothing to end, but one with an end tag still needs its
  // placeholder boxes.
  if (!box || !boxes) {
    if (element->CarriesEndTag() && g_host && !g_host->EnsurePlaceholderBoxes(element, context))
      return CLOSE_NO_MEMORY;
  } else {
    if (!recursive) {
      // Marked before EndElement runs, and left marked if the box asks to be closed again.
      node->SetClosed(true);
    } else if ((node->Style()->pseudoFlags & ComputedStyle::PSEUDO_AFTER) &&
               !boxes->IsTextBox(box) && !boxes->IsPassThrough(box)) {
      MarkupNode* last =
          element->LastChild() ? static_cast<MarkupNode*>(element->LastChild()) : nullptr;
      // Generated content may sit inside nested wrapper nodes at the end of the element, so the
      // search steps down through last children before looking at the kind.
      while (last && last->Origin() == 4 && last->GeneratedKind() == MarkupNode::GENERATED_NONE &&
             last->LastChild())
        last = static_cast<MarkupNode*>(last->LastChild());
      ContainerContent* container = boxes->GetContainer(box);
      // Closing can run more than once for an element; content that is already there must not be
      // made a second time.
      bool has_after = last && last->GeneratedKind() == MarkupNode::GENERATED_AFTER;
      if (!has_after && (!container || boxes->IsBeingLaidOut(container)) && g_host) {
        if (!g_host->CreateAfterContent(element, node, context)) return CLOSE_NO_MEMORY;
        // Making the content may have pushed nodes below this one. They are closed before the
        // element's own box ends.
        if (CascadeNode* next = node->Next(); next && next->Element())
          if (next->CloseElements(context, true) == CLOSE_NO_MEMORY) return CLOSE_NO_MEMORY;
      }
    }
    int32_t answer = boxes->EndElement(box, context);
    // A recursive close is run again by CloseElements. A single close reports CLOSE_STOP instead,
    // and CloseEndedElements then starts its walk over.
    if (answer == END_ELEMENT_AGAIN) return recursive ? CLOSE_AGAIN : CLOSE_STOP;
    if (answer == END_ELEMENT_FAILED) return CLOSE_NO_MEMORY;
    if (MarkupNode* end = element->GetEndTagNode(false); end && g_host)
      if (!g_host->EnsurePlaceholderBoxes(end, context)) return CLOSE_NO_MEMORY;
  }
  // A recursive close has finished everything deeper, so the node is emptied for reuse. A single
  // close leaves open nodes below it, so the node stays in the chain and is only marked closed.
  if (recursive)
    node->Clear();
  else
    node->SetClosed(true);
  return result;
}

}  // namespace

// Ends the element of this node, and with recursive those of all deeper nodes first. Answers
// CLOSE_NO_MEMORY as soon as any of them fails.
int32_t CascadeNode::CloseElements(LayoutContext* context, bool recursive) noexcept {
  if (!element_) return CLOSE_DONE;
  if (!recursive) return CloseOne(this, context, false, CLOSE_DONE);
  // From the deepest node with an element up to this one.
  for (;;) {
    // Looked up afresh on every round, because ending a box can have added nodes to the chain.
    CascadeNode* node = this;
    while (node->Next() && node->Next()->element_) node = node->Next();
    int32_t below = CLOSE_DONE;
    bool again = false;
    for (;;) {
      int32_t result = node->element_ ? CloseOne(node, context, true, below) : CLOSE_DONE;
      if (result == CLOSE_NO_MEMORY) return CLOSE_NO_MEMORY;
      if (result == CLOSE_AGAIN) {
        if (node != this) {
          // That node's close runs again from its own deepest node.
          CascadeNode* restart = node;
          // The nested call closes everything from that node down, and its answer then counts as
          // that node's result for the levels above.
          int32_t again_result = restart->CloseElements(context, true);
          if (again_result == CLOSE_NO_MEMORY) return CLOSE_NO_MEMORY;
          result = again_result;
        } else {
          again = true;
          break;
        }
      }
      // If closing has left this node without an element, the answer is CLOSE_DONE whatever the
      // deeper nodes gave.
      if (node == this) return element_ ? result : CLOSE_DONE;
      below = result;
      node = node->Previous();
    }
    if (!again) return CLOSE_DONE;
  }
}

// Closes the nodes from this one up whose end tag is element itself (exact) or lies before it,
// then restyles the open nodes left below them. Answers 0 on failure. With reopen, closed nodes
// whose end does not lie before element are opened again.
int32_t CascadeNode::CloseEndedElements(MarkupNode* element, bool exact, MarkupDocState* state,
                                        LayoutContext* context, bool reopen) noexcept {
  if (!element) return 1;
  CascadeBoxes* boxes = CascadeBoxes::Current();
  CascadeNode* highest = nullptr;
  CascadeNode* open_above = nullptr;
restart:
  // Through the walk, highest is the topmost node changed so far and open_above the nearest open
  // node above it. Each change resets open_above, so that it ends up as the parent to restyle
  // from.
  highest = nullptr;
  open_above = nullptr;
  for (CascadeNode* node = this; node; node = node->Previous()) {
    MarkupNode* level = node->element_;
    if (!level) {
      if (!open_above) open_above = node;
      continue;
    }
    MarkupNode* end = level->GetEndTagNode(false);
    if (node->closed_) {
      if (reopen && !(end && end->Precedes(element))) {
        node->closed_ = false;
        highest = node;
        open_above = nullptr;
      }
      continue;
    }
    // An element without an end tag in the tree never counts as ended here.
    bool ended = end && (exact ? end == element : end->Precedes(element));
    if (!ended) {
      if (!open_above) open_above = node;
      continue;
    }
    LayoutNode* box = BoxOf(level);
    // A table that has ended stops the walk: neither it nor any node above it is closed from here.
    if (box && boxes && boxes->IsTableObject(box)) {
      if (!open_above) open_above = node;
      break;
    }
    if (!context) {
      node->closed_ = true;
    } else {
      // In an exact close, element is the end tag itself, so layout goes on from the node after
      // it.
      MarkupNode* current = exact ? static_cast<MarkupNode*>(element->Next()) : element;
      MarkupNode* saved = g_host ? g_host->SetCurrentElement(context, current) : nullptr;
      if (box && boxes && boxes->IsContainerBox(box)) {
        LayoutNode* own_box = BoxOf(element_);
        ContainerContent* container = own_box ? boxes->GetContainer(own_box) : nullptr;
        if (!container && Part()) container = Container();
        // The line in progress is finished in the starting node's container before the box around
        // it ends.
        if (container) boxes->EndLine(container, context);
      }
      int32_t closed = node->CloseElements(context, false);
      // Put back before the result is looked at, so the failing and restarting paths restore it
      // too.
      if (g_host) g_host->SetCurrentElement(context, saved);
      if (closed == CLOSE_NO_MEMORY) return 0;
      if (closed == CLOSE_STOP) goto restart;
    }
    highest = node;
    open_above = nullptr;
  }
  // Overlapping tags need this. For b, i, then the end of b and more text, b is closed while i
  // stays open, so i is styled again from b's parent and loses the bold.
  if (highest) {
    CascadeNode* from = open_above;
    for (CascadeNode* node = highest; node; node = node->Next()) {
      if (node->element_ && !node->closed_ && !node->element_->IsText() && from) {
        // The result goes into the alternate style, so the main style still holds what applied
        // before the close.
        if (!node->ComputeNodeStyle(state, from, true, false)) return 0;
        from = node;
      }
      // Nodes below this one are not restyled.
      if (node == this) break;
    }
  }
  return 1;
}

// Acts on an end noted by PushChild, then flushes the deferred floats and stacking content inside
// the element. Answers 0 when the closing or the stacking flush fails, and 1 otherwise.
int32_t CascadeNode::FinishElement(LayoutContext* context, bool flush_floats,
                                   bool flush_stacking) noexcept {
  if (pending_end_) {
    pending_end_ = false;
    if (element_ && !CloseEndedElements(element_, true, context ? context->parse_state : nullptr,
                                        context, false))
      return 0;
  }
  CascadeBoxes* boxes = CascadeBoxes::Current();
  if (!boxes || !Part()) return 1;
  if (flush_floats && FormattingContext())
    boxes->FlushDeferredInside(FormattingContext(), element_, context);
  if (flush_stacking && StackingContext() &&
      !boxes->FlushStackingInside(StackingContext(), element_, context))
    return 0;
  return 1;
}

// Drops the first-line style along with everything below this node, then reopens closed nodes
// above whose end tag does not lie before this element.
void CascadeNode::EndFirstLine() noexcept {
  ClearAfter();
  has_alt_style_ = false;
  if (CascadeNodePart* part = PartOf(this)) {
    FreeComputedStyle(part->alt_style);
    part->alt_style = nullptr;
  }
  CascadeNode* highest = nullptr;
  for (CascadeNode* node = this; node; node = node->Previous()) {
    if (!node->closed_ || !node->element_) continue;
    MarkupNode* end = node->element_->GetEndTagNode(false);
    if (!(end && element_ && end->Precedes(element_))) {
      node->closed_ = false;
      highest = node;
    }
  }
  // Ends are marked as known from the topmost reopened node down, so later pushes look for the
  // ends of these elements again.
  for (CascadeNode* node = highest; node && node->element_; node = node->Next())
    node->end_known_ = true;
}

// --- Copying ---

int32_t CascadeNode::CopyChain(CascadeNode* source, MarkupNode* stop, ListHead* target,
                               CascadeNode* /*origin*/, MarkupDocState* state) noexcept {
  // A null source or target gives the same answer as running out of memory. Any failure leaves the
  // nodes copied so far on the target.
  if (!source || !target) return CLOSE_NO_MEMORY;
  CascadeNode* first = source;
  while (first->Previous()) first = first->Previous();
  int32_t result = COPY_COPIED;
  for (CascadeNode* from = first;; from = from->Next()) {
    // Nodes without an element, such as the one with the defaults, are not copied, so the target
    // starts at the first element.
    if (from->element_) {
      CascadeNode* copy = AllocateCascadeNode();
      if (!copy) return CLOSE_NO_MEMORY;
      copy->AppendTo(target);
      copy->element_ = from->element_;
      copy->pending_end_ = from->pending_end_;
      copy->end_known_ = from->end_known_;
      // An element that ended before stop is copied as a closed node with no style.
      if (EndsBefore(from->element_, stop)) {
        copy->closed_ = true;
      } else if (from->closed_ || result == COPY_RECOMPUTED) {
        CascadeNode* above = OpenAtOrAbove(from->Previous());
        if (!above) return CLOSE_NO_MEMORY;
        // The copy's parent level in its own chain stands for the same
        // element as the source's; its style is the source's.
        copy->SetContainer(from->Part() ? from->Container() : nullptr);
        if (!copy->Style()->CopyFrom(*above->StyleInEffect())) return CLOSE_NO_MEMORY;
        if (!copy->ComputeNodeStyle(state, above, true, false)) return CLOSE_NO_MEMORY;
        result = COPY_RECOMPUTED;
      } else if (from->Part()) {
        // Nothing above has changed, so both styles, the contexts and the container are carried
        // over unchanged.
        if (!copy->Style()->CopyFrom(*from->Style())) return CLOSE_NO_MEMORY;
        if (from->AltStyle()) {
          CascadeNodePart* part = PartOf(copy);
          part->alt_style = AllocateComputedStyle();
          if (!part->alt_style || !part->alt_style->CopyFrom(*from->AltStyle()))
            return CLOSE_NO_MEMORY;
        }
        copy->SetContainer(from->Container());
        copy->SetFormattingContext(from->FormattingContext());
        copy->SetStackingContext(from->StackingContext());
        copy->has_alt_style_ = from->has_alt_style_;
      }
    }
    // The source node is the last one copied; anything below it in the chain stays out.
    if (from == source) break;
  }
  return result;
}

int32_t CascadeNode::CopyChainTo(ListHead* target, MarkupDocState* state) noexcept {
  // With this node's own element as stop, ancestors that ended before it arrive closed. Copied and
  // recomputed chains both answer 0.
  int32_t result = CopyChain(this, element_, target, this, state);
  return result == CLOSE_NO_MEMORY ? CLOSE_NO_MEMORY : 0;
}

void CascadeNode::SelectFont(LayoutView* view, int32_t face) noexcept {
  StyleDocumentView* style_view = view;
  if (!style_view || !Part()) return;
  // The face must be set before the capture, which reads the metrics from the view.
  style_view->SetFontNumber(face);
  Style()->CaptureFontMetrics(style_view);
}

// Goes from the deepest node up to and including this one. Closed nodes and elements without a box
// are left out.
void CascadeNode::DropOpenBoxState(LayoutContext* /*context*/) noexcept {
  CascadeBoxes* boxes = CascadeBoxes::Current();
  if (!boxes) return;
  CascadeNode* node = this;
  while (node->Next()) node = node->Next();
  for (;; node = node->Previous()) {
    if (node->element_ && !node->closed_)
      if (LayoutNode* box = BoxOf(node->element_)) boxes->DropReflowState(box);
    if (node == this) break;
  }
}

// Runs from the deepest node upwards, so the box of an inner element is updated before the one
// around it.
void CascadeNode::UpdateOpenBoxes(LayoutContext* context) noexcept {
  CascadeBoxes* boxes = CascadeBoxes::Current();
  if (!boxes) return;
  CascadeNode* node = this;
  while (node->Next()) node = node->Next();
  for (;; node = node->Previous()) {
    if (node->element_ && !node->closed_)
      if (LayoutNode* box = BoxOf(node->element_)) boxes->UpdateOpenLayout(box, context);
    if (node == this) break;
  }
}
