// The child loop of a reflow pass and the boxes that only lay out their
// children: which child a resumed pass starts at, the rebuild of children
// whose structure changed, the boxes made on the way, and the line break
// that clears floats.
#include <cstdint>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The node is laid out in a container being laid out: a reflow pass, not
// the parser bringing in an element (which lays out its children itself).
bool InPass(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  return container && container->GetReflowState();
}

constexpr uint32_t DIRTY_MARKS = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                                 MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_CHANGE_ORIGIN;
constexpr uint32_t REBUILD_MARKS = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY;

bool IsWrapper(const MarkupNode* node) noexcept { return node->Origin() == NODE_ORIGIN_LAYOUT; }

// The child of the element that is the node or holds it.
MarkupNode* ChildHolding(MarkupNode* element, MarkupNode* node) noexcept {
  for (MarkupNode* at = node; at; at = at->ParentNode()) {
    if (at->ParentNode() == element) return at;
  }
  return nullptr;
}

void MarkForNextPass(MarkupNode* from) noexcept {
  for (MarkupNode* at = from; at; at = at->NextSiblingNode()) at->SetState(REBUILD_MARKS, true);
}

// A box about to be rebuilt lets go of the floats and positioned boxes
// its subtree placed.
void ReleasePlacedBoxes(LayoutNode* box, LayoutNode* child_box, CascadeNode* node,
                        MarkupNode* child, LayoutContext* context) noexcept {
  if (FormattingContextLists* own = child_box->GetFormattingContext()) {
    own->Floats()->UnlinkAll();
  }
  ZOrderList* positioned = child_box->GetStackingContext();
  if (!positioned && box) positioned = box->GetStackingContext();
  if (!positioned && node && node->Part()) positioned = node->StackingContext();
  if (positioned) (void)positioned->RepositionWithin(child, context);
}

enum class Rebuilt { kGoOn, kNext, kReturn };

// Step for a child whose structure changed: its boxes are made again.
// kGoOn lays the child out as usual, kNext continues with the following
// sibling of *child, kReturn returns *status.
Rebuilt RebuildChild(LayoutNode* box, CascadeNode* node, LayoutContext* context,
                     MarkupNode* element, MarkupNode** child, int32_t* status) noexcept {
  ReflowHost* host = ReflowHost::Current();
  MarkupNode* c = *child;
  if (LayoutNode* child_box = c->GetLayoutBox()) {
    if (node->Next() && node->Next()->Element()) {
      const int32_t closed = host->CloseChainBelow(node, context);
      if (closed == CLOSE_STOP) {
        if (context->document && !host->RecomputeFor(node, c, context)) {
          *status = LAYOUT_ABORT;
          return Rebuilt::kReturn;
        }
      } else if (closed != CLOSE_DONE) {
        *status = LAYOUT_ABORT;
        return Rebuilt::kReturn;
      }
    }
    child_box->MarkForRebuild(context->document);
    ReleasePlacedBoxes(box, child_box, node, c, context);
  }
  while (IsWrapper(c)) {
    MarkupNode* kept = nullptr;
    for (MarkupNode* at = c->FirstChildNode(); at && !kept; at = at->NextSiblingNode()) {
      if (!IsWrapper(at)) kept = at;
    }
    MarkupNode* after = c->NextSiblingNode();
    if (!host->RemoveWrapper(context, c)) {
      *status = LAYOUT_ABORT;
      return Rebuilt::kReturn;
    }
    c = kept ? kept : after;
    *child = c;
    if (!c) {
      *status = LAYOUT_CONTINUE;
      return Rebuilt::kReturn;
    }
  }
  for (MarkupNode* at = c->FirstChildNode(); at; at = at->NextSiblingNode()) {
    if (!at->IsElement()) continue;
    at->SetState(REBUILD_MARKS, true);
    at->SetState(MarkupNode::STATE_CHANGE_ORIGIN, false);
  }
  const int32_t answer = host->RebuildBoxes(context, c);
  c->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
  c->SetState(MarkupNode::STATE_STYLE_STALE, false);
  switch (answer) {
    case REBUILD_FOLLOWING_WAIT:
      MarkForNextPass(c);
      *status = LAYOUT_CONTINUE;
      return Rebuilt::kReturn;
    case REBUILD_STOP:
      *status = LAYOUT_STOPPED;
      return Rebuilt::kReturn;
    case REBUILD_INTERRUPTED:
      *status = LAYOUT_SUSPEND;
      return Rebuilt::kReturn;
    case REBUILD_NO_MEMORY:
      *status = LAYOUT_ABORT;
      return Rebuilt::kReturn;
    default:
      break;
  }
  // A child that was inside a wrapper is laid out; one directly under the
  // element goes on with its sibling.
  if (c->ParentNode() != element) {
    *child = c->ParentNode();
    return Rebuilt::kGoOn;
  }
  return Rebuilt::kNext;
}

// The open line of the container holds nothing yet and follows a line a
// forced break ended. Out-of-flow boxes placed since do not count.
bool LineOpensAfterForcedBreak(ContainerContent* container) noexcept {
  const ContainerReflowState* state = container ? container->GetReflowState() : nullptr;
  if (!state || state->line_has_content) return false;
  for (auto* item = static_cast<LayoutItem*>(container->Items().Last()); item;
       item = item->PreviousItem()) {
    if (item == state->line) continue;
    if (item->IsLine()) return true;
    if (!item->IsBlockBox()) continue;
    auto* block = static_cast<BlockItem*>(item);
    const ComputedStyle* style = block->GetItemStyle();
    const bool out_of_flow =
        block->IsFloatBox() ||
        (style && (style->position == CSS_KW_ABSOLUTE || style->position == CSS_KW_FIXED));
    if (!out_of_flow) return false;
  }
  return false;
}

// The inline elements still open below the node end, the deepest first,
// before the box's own lines close: the end edge of the last one takes
// room on its line as it does when a following sibling's push ends it.
// Two are left to end as before. The root's: without the browser sheet the
// body is inline, and its end margin would make a line below the page. And
// those ending right after a forced break: their edges belong to the line
// the break ended, and on the empty line after it they would make one more.
int32_t EndOpenInlines(CascadeNode* node, LayoutContext* context) noexcept {
  const MarkupNode* element = node->Element();
  if (!element || element->Type() == NODE_TYPE_ROOT || element->Type() == HTML_ELEMENT_HTML) {
    return LAYOUT_CONTINUE;
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  CascadeNode* deepest = node;
  while (deepest->Next() && deepest->Next()->Element()) deepest = deepest->Next();
  bool line_checked = false;
  for (CascadeNode* at = deepest; at != node; at = at->Previous()) {
    LayoutNode* box = at->Element()->GetLayoutBox();
    auto* inline_box = box && box->IsInline() ? static_cast<InlineBox*>(box) : nullptr;
    if (!inline_box || !inline_box->GetInlineRecord()) continue;
    if (!line_checked) {
      line_checked = true;
      if (LineOpensAfterForcedBreak(cascade ? cascade->GetContainer(at) : nullptr)) break;
    }
    int32_t ended = inline_box->FinishLayout(context, 0);
    if (ended == LAYOUT_RESTART) ended = inline_box->FinishLayout(context, 0);
    if (ended != LAYOUT_CONTINUE) return LAYOUT_ABORT;
  }
  return LAYOUT_CONTINUE;
}

// The container a run-in is handed to.
ContainerContent* RunInContainer(LayoutNode* box, CascadeNode* node) noexcept {
  if (node->IsBeforeResume()) return node->Part() ? node->Container() : nullptr;
  return box ? box->GetContainerContent() : nullptr;
}

}  // namespace

int32_t LayoutBox::ReflowChildren(LayoutNode* box, CascadeNode* node, LayoutContext* context,
                                  MarkupNode* resume, int32_t resume_value) noexcept {
  MarkupNode* element = box ? box->GetElement() : nullptr;
  if (!element || !node || !context) return LAYOUT_ABORT;
  MarkupNode* child = element->FirstChildNode();
  MarkupNode* resume_child = nullptr;
  if (resume && resume != element) {
    resume_child = ChildHolding(element, resume);
    LayoutNode* resume_box = resume->GetLayoutBox();
    if (resume_child && !(resume_box && resume_box->IsRunInInline())) child = resume_child;
  }
  // Children before the one that holds the resume element were laid out
  // by the pass that stopped.
  bool before_resume = resume_child && child != resume_child;
  // From the start, the floats of a context it heads are placed anew.
  if (!resume || resume == element) {
    if (FormattingContextLists* own = box->GetFormattingContext()) own->Floats()->HoldAll();
  }
  FactoryChain* chain = FactoryChain::Current();
  ReflowHost* host = ReflowHost::Current();

  while (child) {
    if (child == context->stop_element) return LAYOUT_STOPPED;
    if (child == resume_child) before_resume = false;
    MarkupNode* next = child->NextSiblingNode();

    if (child->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)) {
      int32_t status = LAYOUT_CONTINUE;
      const Rebuilt rebuilt = RebuildChild(box, node, context, element, &child, &status);
      if (rebuilt == Rebuilt::kReturn) return status;
      if (rebuilt == Rebuilt::kNext) {
        child = child->NextSiblingNode();
        resume = nullptr;
        resume_value = INT32_MIN;
        continue;
      }
      next = child->NextSiblingNode();
    }

    if (child->HasState(MarkupNode::STATE_STYLE_COMPUTED)) {
      child->SetState(MarkupNode::STATE_STYLE_STALE, false);
    } else if (!host->ApplyElementStyle(context, child)) {
      return LAYOUT_ABORT;
    }

    LayoutNode* child_box = child->GetLayoutBox();
    if (child_box && child_box->IsRunInInline()) {
      if (ContainerContent* container = RunInContainer(box, node)) {
        container->MoveRunInTarget(context->document);
      }
    } else {
      CascadeNode* child_node = chain ? chain->PushChild(node, context, child) : nullptr;
      if (!child_node) return LAYOUT_ABORT;
      bool skip = false;
      if (!child_box) {
        if (box->IsPlaceholder()) {
          skip = true;
        } else {
          const int32_t made = LayOutElement(child_node, context, ELEMENT_LAYOUT_MAKE_BOX);
          switch (made) {
            case ELEMENT_LAYOUT_FAILED:
              return LAYOUT_ABORT;
            case ELEMENT_LAYOUT_STOP:
            case ELEMENT_LAYOUT_SUSPENDED:
              return LAYOUT_SUSPEND;
            case ELEMENT_LAYOUT_WRAPPED:
              // The wrapper now stands where the child stood.
              if (MarkupNode* wrapper = child->ParentNode(); wrapper && wrapper != element) {
                chain->ClearAfter(node);
                child = wrapper;
                continue;
              }
              break;
            case ELEMENT_LAYOUT_MUST_LEAVE:
              chain->ClearAfter(node);
              child = next;
              resume = nullptr;
              resume_value = INT32_MIN;
              continue;
            default:
              break;
          }
          chain->ClearAfter(child_node);
          child_box = child->GetLayoutBox();
          skip = child_box == nullptr;
        }
      }
      if (!skip) {
        if (child->HasState(MarkupNode::STATE_CHANGE_ORIGIN)) {
          child_box->MarkForRebuild(context->document);
        }
        child_node->SetBeforeResume(before_resume);
        const int32_t status = child_box->Layout(child_node, context, resume, resume_value);
        if (status != LAYOUT_CONTINUE) return status;
        // A child that now sits in a wrapper goes on after the wrapper.
        if (child->ParentNode() != element) {
          if (MarkupNode* holder = ChildHolding(element, child)) next = holder->NextSiblingNode();
        }
      }
    }
    child = next;
    resume = nullptr;
    resume_value = INT32_MIN;
  }
  return EndOpenInlines(node, context);
}

int32_t LayoutChildrenOnly(LayoutNode* box, CascadeNode* node, LayoutContext* context,
                           MarkupNode* resume, int32_t resume_value) noexcept {
  if (BaseLayout(box, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  if (!InPass(node)) return LAYOUT_CONTINUE;
  MarkupNode* element = box->GetElement();
  if (element) element->SetState(DIRTY_MARKS, false);
  if (resume == element) {
    resume = nullptr;
    resume_value = 0;
  }
  return LayoutBox::ReflowChildren(box, node, context, resume, resume_value);
}

int32_t LineBreakBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* /*resume*/,
                             int32_t /*resume_value*/) noexcept {
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  if (!InPass(node)) return LAYOUT_CONTINUE;
  MarkupNode* element = GetElement();
  if (!element) return LAYOUT_ABORT;
  element->SetState(DIRTY_MARKS, false);
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  if (!style || !container) return LAYOUT_ABORT;
  int32_t clear = style->clear;
  // The attribute wins over the style.
  switch (element->GetAttribute(HTML_ATTRIBUTE_CLEAR, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false)) {
    case 1:
      clear = CSS_KW_LEFT;
      break;
    case 2:
      clear = CSS_KW_RIGHT;
      break;
    case 3:
      clear = CSS_KW_BOTH;
      break;
    default:
      break;
  }
  int32_t status = container->BreakLine(context, element, true);
  if (status != CONTENT_DONE) return status;
  if (clear == CSS_KW_LEFT || clear == CSS_KW_RIGHT || clear == CSS_KW_BOTH) {
    ContainerReflowState* state = container->GetReflowState();
    ContentBoxSide* side = container->GetBoxSide();
    FloatBands* floats = side ? side->GetFloatBands() : nullptr;
    if (state && floats) {
      const int32_t below = floats->GetClearanceY(clear, state->y);
      if (below > state->y) state->y = below;
    }
  }
  return LayoutBox::ReflowChildren(this, node, context, nullptr, INT32_MIN);
}

void LayoutBox::NotifyContentChanged(LayoutPageDocument* document) noexcept {
  BoxContent* content = GetContent();
  MarkupNode* element = GetElement();
  if (!content || !element) return;
  if (content->TakeSizeChange(document)) ReflowHost::Current()->MarkDirty(element, document);
}

void InlineBox::NotifyContentChanged(LayoutPageDocument* document) noexcept {
  LayoutBox::NotifyContentChanged(document);
  MarkupNode* element = GetElement();
  if (element && GetLayoutRecord()) ReflowHost::Current()->MarkStructureDirty(element, document);
}
