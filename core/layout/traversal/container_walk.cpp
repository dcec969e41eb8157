// The walk of a container's items: in list order, and for a long list
// culled by the visitor's band through the container's extent index; a
// walk aimed at a target, or one that waits for its start, begins at the
// block that leads there.
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/item_extent_index.h"

namespace {

// The block item of the list whose element is the target or holds it, when
// the target lies in a child block of the container's element. Items
// before it hold no way to the target: a targeted walk passes them by.
LayoutItem* BlockTowards(const ListHead& items, MarkupNode* holder, MarkupNode* target) noexcept {
  if (!holder) return nullptr;
  for (MarkupNode* at = target; at; at = at->ParentNode()) {
    if (at->ParentNode() != holder) continue;
    LayoutNode* box = at->GetLayoutBox();
    if (!box || !box->IsBlockContainer()) return nullptr;
    LayoutItem* item = static_cast<BlockBox*>(box);
    return item->List() == &items ? item : nullptr;
  }
  return nullptr;
}

}  // namespace

void ContainerContent::Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept {
  MarkupNode* element = Side() ? Side()->GetElement() : nullptr;
  auto* item = static_cast<LayoutItem*>(items_.First());
  int64_t from = 0, to = 0;
  if (item && traversal->target && !traversal->targetDone && !traversal->IgnoresPaintOrder()) {
    if (LayoutItem* towards = BlockTowards(items_, element, traversal->target)) item = towards;
  } else if (MarkupNode* start = item ? traversal->GetStartElement() : nullptr) {
    if (LayoutItem* towards = BlockTowards(items_, element, start)) item = towards;
  } else if (item && traversal->GetItemBand(&from, &to) && ItemExtentIndex::MayUse()) {
    if (!extent_index_ || !extent_index_->IsCurrent()) {
      // A walk inside this one keeps the index the outer walk reads.
      if (!extent_index_ || !extent_index_->InWalk())
        extent_index_ = ItemExtentIndex::Build(items_);
    }
    if (extent_index_ && extent_index_->IsCurrent() && !extent_index_->InWalk()) {
      item = extent_index_->Walk(traversal, node, this, element, from, to);
    }
  }
  for (; item; item = item->NextItem()) {
    if (traversal->targetDone || traversal->failed) break;
    item->Traverse(traversal, node, this, element);
  }
}
