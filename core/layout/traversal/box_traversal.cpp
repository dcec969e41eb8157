// The visitor's base answers and the walk that orders boxes for painting:
// a layer box (the root, or a positioned box) is walked twice, backgrounds
// first and lines second, with the positioned boxes without a layer of
// their own between the two passes and the stacking layers around them.
// Every box reached out of tree order is reached by walking the content
// again towards it, so the translation and the cascade nodes along the way
// are those of tree order.
#include "core/layout/traversal/box_traversal.h"

#include "core/base/containers/list_item.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/replaced/form_control_content.h"

namespace {

// Borrowed: Install only stores the pointer and nothing here deletes it, so a host has to be
// uninstalled with null before it goes away. Null is a normal state, which the walk checks before
// each use.
TraversalDocumentHost* g_traversal_host = nullptr;

}  // namespace

TraversalDocumentHost::~TraversalDocumentHost() = default;

TraversalDocumentHost* TraversalDocumentHost::Current() noexcept { return g_traversal_host; }

void TraversalDocumentHost::Install(TraversalDocumentHost* host) noexcept {
  g_traversal_host = host;
}

BoxTraversal::~BoxTraversal() = default;

// WalkLayerBox passes reason 1 once the target's box is left, and a nonzero targetDone makes
// WalkBox answer 1 for whatever follows. WalkTowards passes 0 after restoring the outer target,
// which lets the outer walk go on.
void BoxTraversal::LeaveTarget(int32_t reason, LayoutBox* /*box*/) noexcept {
  // The walk aimed at a target ends where the target's box was left.
  if (target) targetDone = reason;
}

LayoutView* BoxTraversal::GetView() noexcept {
  return document ? document->GetDocumentView() : nullptr;
}

bool BoxTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                            TraversalScratch* /*scratch*/) noexcept {
  // A node that is already set is kept, so an override can push its own before calling the base.
  if (*child) return true;
  // A missing parent is treated like a failed push: both set failed, which ends the whole walk
  // with -2.
  CascadeNode* pushed = parent ? parent->PushChild(box->GetElement()) : nullptr;
  if (!pushed) {
    failed = 1;
    return false;
  }
  *child = pushed;
  return true;
}

CascadeNode* BoxTraversal::PushBoxNode(CascadeNode* parent, LayoutNode* part) noexcept {
  CascadeNode* pushed = parent ? parent->PushChild(part->GetElement()) : nullptr;
  if (!pushed) failed = 1;
  return pushed;
}

void BoxTraversal::VisitReplacedContent(CascadeNode* node, ReplacedContent* content,
                                        LineItem* /*line*/) noexcept {
  if (content && content->IsFormControl()) {
    VisitFormControl(node, static_cast<FormControlContent*>(content));
  }
}

bool BoxTraversal::EnterLine(CascadeNode* /*node*/, LineItem* line, MarkupNode* /*element*/,
                             TraversalScratch* /*scratch*/) noexcept {
  if (!target) return true;
  // The line's first element alone decides: it must be the target or one of its ancestors. While a
  // target is set, a line without a first element is refused.
  MarkupNode* first = line->GetFirstElement();
  return first && (first == target || first->IsAncestorOf(target));
}

bool BoxTraversal::IsOnTargetPath(const MarkupNode* element) noexcept {
  // With paint order ignored every element passes, even null, so the path checks in WalkBox and
  // WalkLayerBox filter nothing.
  if (IgnoresPaintOrder()) return true;
  if (!target || !element) return false;
  return element == target || element->IsAncestorOf(target);
}

// Climbs from the target's parent and overwrites the result at each container or table, so the one
// nearest the ancestor wins. For A > B (container) > C (inline) > D (table) > target, found is D,
// then B, and B is returned on reaching A. The target itself is not a candidate, and ancestor ==
// target gives null.
MarkupNode* BoxTraversal::FindPathElement(MarkupNode* ancestor, MarkupNode* target) noexcept {
  if (!target) return nullptr;
  MarkupNode* found = nullptr;
  for (MarkupNode* at = ancestor == target ? target : target->ParentNode(); at;
       at = at->ParentNode()) {
    if (at == ancestor) return found;
    LayoutNode* box = at->GetLayoutBox();
    if (box && (box->GetContainerContent() || box->GetTableContent())) found = at;
  }
  return nullptr;
}

void BoxTraversal::GetViewportOrigin(int32_t* x, int32_t* y) noexcept {
  *x = 0;
  *y = 0;
  TraversalDocumentHost* host = TraversalDocumentHost::Current();
  if (!host || !document) return;
  // The window's corner is preferred; the scroll position is used only when that cannot be read.
  // Without a host or a document the origin stays (0, 0).
  if (host->GetWindowOrigin(document, x, y)) return;
  int32_t scroll_x = 0;
  host->GetScrollPosition(document, &scroll_x, y);
  if (!host->KeepsOriginXZero(document)) *x = scroll_x;
}

int32_t BoxTraversal::TraverseDocument(MarkupNode* rootElement, ListHead* cascadeList,
                                       bool reflowFirst) noexcept {
  TraversalDocumentHost* host = TraversalDocumentHost::Current();
  // Reads failed when called, not here. TraverseDocument does not clear it, so a visitor that once
  // ran out of memory keeps answering -2.
  auto answer = [this] { return failed ? -2 : 0; };
  if (host && document && host->IsLayoutSuspended(document)) return answer();
  if (reflowFirst && host && document && rootElement && host->NeedsReflow(document, rootElement)) {
    const int32_t reflowed = host->Reflow(document);
    // A refused reflow leaves failed alone, unlike running out of memory. Both return before the
    // walk begins.
    if (reflowed == -13) return -13;
    if (reflowed == -2) {
      failed = 1;
      return -2;
    }
  }
  // Read after the reflow, so the walk starts from the box the element has by then.
  LayoutNode* root = rootElement ? rootElement->GetLayoutBox() : nullptr;
  if (!root) return answer();
  CascadeNode* node = AllocateCascadeNode();
  if (!node) {
    failed = 1;
    return -2;
  }
  node->SetElement(nullptr);
  if (host && document) host->ResetViewPaintState(document);
  int32_t origin_x = 0, origin_y = 0;
  GetViewportOrigin(&origin_x, &origin_y);
  viewportOriginX = static_cast<int16_t>(origin_x);
  viewportOriginY = origin_y;
  fixedOriginX = viewportOriginX;
  fixedOriginY = viewportOriginY;
  LayoutCascade* cascade = LayoutCascade::Current();
  ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  if (style && host && document) host->ResetRootStyle(document, style);
  if (cascadeList) node->AppendTo(cascadeList);

  // Saved so that a walk started from inside another on the same visitor gives the outer walk its
  // root back. BeginWalk and EndWalk are paired around the traversal even when it fails; the early
  // returns above call neither.
  LayoutNode* saved_root = walkRoot_;
  walkRoot_ = root;
  BeginWalk();
  (void)root->Traverse(this, node, 0);
  EndWalk();
  walkRoot_ = saved_root;
  // A node of its own list frees the nodes pushed after it.
  if (!cascadeList) FreeCascadeNode(node);
  return answer();
}

void BoxTraversal::DeferBox(LayoutBox* box) noexcept {
  if (deferred_.Add(box) != STATUS_OK) {
    failed = 1;
    return;
  }
  if (!deferredFirst) deferredFirst = box;
  deferredLast = box;
}

void BoxTraversal::WalkDeferredBoxes(BoxContent* content, CascadeNode* cascadeNode) noexcept {
  if (IgnoresPaintOrder()) return;
  // Detached: boxes deferred while these are walked belong to their own
  // layers' first passes.
  const int32_t begin = deferredStart_;
  // With begin 2 and five boxes held, this walk handles 2 to 4 and nested layers append from 5.
  // Afterwards everything from 2 on is removed and deferredStart_ is 2 again, leaving the outer
  // layer's boxes 0 and 1 untouched.
  const int32_t end = deferred_.GetCount();
  deferredStart_ = end;
  deferredFirst = nullptr;
  deferredLast = nullptr;
  for (int32_t i = begin; i < end && !failed; ++i) {
    MarkupNode* element = deferred_.Get(i)->GetElement();
    if (target && element != target) continue;
    if (content) WalkTowards(content, cascadeNode, element);
  }
  (void)deferred_.Remove(begin, deferred_.GetCount() - begin);
  deferredStart_ = begin;
}

void BoxTraversal::WalkTowards(BoxContent* content, CascadeNode* node,
                               MarkupNode* element) noexcept {
  MarkupNode* previous = target;
  MarkupNode* previous_path = pathElement;
  if (!IgnoresPaintOrder()) target = element;
  pathElement = FindPathElement(node ? node->Element() : nullptr, element);
  // The content may stop early once the target is done, so the translation is corrected by its
  // difference: if x was 100 and is now 130, Translate receives -30.
  const int32_t x = GetTranslationX();
  const int32_t y = GetTranslationY();
  content->Traverse(this, node);
  Translate(x - GetTranslationX(), y - GetTranslationY());
  if (!IgnoresPaintOrder()) target = previous;
  pathElement = previous_path;
  // Cleared after the outer target is back, since LeaveTarget looks at target. A value left set
  // would end the caller's walk along with this one.
  targetDone = 0;
  LeaveTarget(0, nullptr);
}

void BoxTraversal::WalkStackingList(ZOrderList* list, LayoutNode* box, CascadeNode* node,
                                    bool negative) noexcept {
  // A walk aimed at a target reaches it through the content; paint order
  // ignored walks layers where the tree has them.
  if (!list || target || IgnoresPaintOrder()) return;
  BoxContent* content = box->GetContent();
  if (!content) return;
  MarkupNode* containing = box->GetElement();
  for (ListItem* item = list->Ordered()->First(); item && !failed;) {
    auto* entry = static_cast<ZOrderEntry*>(item);
    // A layer walked may rebuild its own lists, never this one's order.
    item = item->Next();
    // WalkLayerBox calls this twice, before and after the layer's own content: z -1 belongs to the
    // first call, z 0 and above to the second.
    if ((entry->GetZ() < 0) != negative) continue;
    MarkupNode* element = entry->GetElement();
    if (!element || !AcceptPositionedBox(element, containing)) continue;
    const int32_t saved_state = state;
    // Keeps positioned boxes on the way from being deferred. WalkLayerBox sets the reached layer
    // back to the first pass, so it still gets both passes.
    if (state != TRAVERSAL_PLAIN) state = TRAVERSAL_SECOND_PASS;
    WalkTowards(content, node, element);
    state = saved_state;
  }
}

// The answer 1 also covers a box that was skipped; only -2 asks the caller to stop.
int32_t BoxTraversal::WalkBox(LayoutNode* box, CascadeNode* parent, int32_t x, int32_t y) noexcept {
  if (failed) return -2;
  if (targetDone || state < TRAVERSAL_PLAIN || state > TRAVERSAL_SECOND_PASS) return 1;
  // Depths 0 to 1023 are walked. A deeper box is passed over without setting failed.
  if (walkDepth_ >= TRAVERSAL_DEPTH_LIMIT) return 1;
  // Lowers the depth on every return below, including the one through WalkLayerBox.
  struct DepthGuard {
    explicit DepthGuard(int32_t* depth) noexcept : depth(depth) { ++*depth; }
    ~DepthGuard() { --*depth; }
    int32_t* depth;
  } guard(&walkDepth_);
  if (box == walkRoot_ || box->IsPositioned()) return WalkLayerBox(box, parent, x, y);
  if (target && !IsOnTargetPath(box->GetElement())) return 1;
  auto* layout_box = static_cast<LayoutBox*>(box);
  Translate(x, y);
  TraversalScratch scratch;
  CascadeNode* child = nullptr;
  if (EnterBox(parent, &child, layout_box, &scratch)) {
    if (BoxContent* content = box->GetContent()) content->Traverse(this, child);
    LeaveBox(child, layout_box, &scratch);
  }
  // Undone even when EnterBox refused the box, whereas LeaveBox is called only after it accepted.
  Translate(-x, -y);
  return failed ? -2 : 1;
}

int32_t BoxTraversal::WalkLayerBox(LayoutNode* box, CascadeNode* parent, int32_t x,
                                   int32_t y) noexcept {
  MarkupNode* element = box->GetElement();
  auto* layout_box = static_cast<LayoutBox*>(box);
  ZOrderList* stacking = box->GetStackingContext();
  if (box != walkRoot_) {
    // Stacking layers met in tree order are skipped here, because WalkStackingList reaches them
    // with an aimed walk.
    if (stacking && !IsOnTargetPath(element)) return 1;
    // In the second pass a positioned box was already walked by WalkDeferredBoxes, so only an
    // aimed walk may enter it again.
    if (state == TRAVERSAL_SECOND_PASS && !IsOnTargetPath(element)) return 1;
    if (target && !IsOnTargetPath(element)) return 1;
    // Painted between the backgrounds and the lines of its layer.
    if (state == TRAVERSAL_FIRST_PASS && !stacking && !IgnoresPaintOrder()) {
      DeferBox(layout_box);
      return failed ? -2 : 1;
    }
  }
  MarkupNode* saved_target = nullptr;
  // The target is cleared while its box is walked; otherwise the path checks would reject all its
  // descendants.
  const bool reached = target && element == target && !IgnoresPaintOrder();
  if (reached) {
    saved_target = target;
    target = nullptr;
  }
  const int32_t saved_state = state;
  const int16_t saved_positioned_x = positionedOriginX;
  const int32_t saved_positioned_y = positionedOriginY;
  const int16_t saved_fixed_x = fixedOriginX;
  const int32_t saved_fixed_y = fixedOriginY;
  Translate(x, y);
  // A stacking box becomes the origin for positioned boxes inside it, taken after its own offset
  // is added. The fixed origin goes back to the viewport's.
  if (stacking) {
    positionedOriginX = static_cast<int16_t>(GetTranslationX());
    positionedOriginY = GetTranslationY();
    fixedOriginX = viewportOriginX;
    fixedOriginY = viewportOriginY;
  }
  // A box a targeted walk reached is walked whole.
  if (reached && state != TRAVERSAL_PLAIN) state = TRAVERSAL_FIRST_PASS;

  TraversalScratch scratch;
  CascadeNode* child = nullptr;
  if (EnterBox(parent, &child, layout_box, &scratch)) {
    BoxContent* content = box->GetContent();
    WalkStackingList(stacking, box, child, true);
    if (state == TRAVERSAL_FIRST_PASS) {
      if (content) content->Traverse(this, child);
      PassBoundary(child, layout_box);
      // Must change before the deferred boxes are walked: in the first pass WalkLayerBox would
      // only defer them again.
      state = TRAVERSAL_SECOND_PASS;
      WalkDeferredBoxes(content, child);
    }
    // Runs in every state: as the line pass after a first pass, and as the single walk of the
    // content otherwise.
    if (content && !failed) content->Traverse(this, child);
    WalkStackingList(stacking, box, child, false);
    LeaveBox(child, layout_box, &scratch);
  }
  if (reached) {
    // Restored before LeaveTarget, whose base version records the reason only while a target is
    // set.
    if (!IgnoresPaintOrder()) target = saved_target;
    LeaveTarget(1, layout_box);
  }
  // The switch to the second pass belongs to this layer alone. Left in place, it would make the
  // parent's remaining boxes skip their first pass.
  state = saved_state;
  positionedOriginX = saved_positioned_x;
  positionedOriginY = saved_positioned_y;
  fixedOriginX = saved_fixed_x;
  fixedOriginY = saved_fixed_y;
  Translate(-x, -y);
  return failed ? -2 : 1;
}
