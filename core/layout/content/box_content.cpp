/*
 * Supplies the shared memory accounting for layout contents and the default answers that content
 * families inherit when they don't override them. The defaults that need the element or its style
 * reach them through the box side link, which may be null, so each checks it first and falls back
 * to a neutral answer. The margin defaults add the element's own margin to accumulators shared by
 * the whole walk and then end that walk.
 */
#include "core/layout/content/box_content.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_content.h"
#include "core/style/computed/computed_style.h"

BoxContent::~BoxContent() = default;

void* BoxContent::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = CoreAlloc(size);
  if (block) DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(size), false);
  return block;
}

// The virtual destructor makes size that of the complete derived object, so the budget drops by
// what operator new added.
void BoxContent::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(size));
  CoreFree(block);
}

void BoxContent::operator delete(void* block, const std::nothrow_t&) noexcept { CoreFree(block); }

void* BoxContent::GetFormWidget(LayoutContext* /*context*/, int32_t /*position*/) noexcept {
  MarkupNode* element = box_side_ ? box_side_->GetElement() : nullptr;
  if (!element) return nullptr;
  const int32_t type = element->Type();
  if (type != HTML_ELEMENT_INPUT && type != HTML_ELEMENT_SELECT && type != HTML_ELEMENT_KEYGEN &&
      type != HTML_ELEMENT_TEXTAREA) {
    return nullptr;
  }
  // Only direct children are searched; one of the same type without an object is passed over and
  // the search goes on.
  for (MarkupNode* child = element->FirstChildNode(); child; child = child->NextSiblingNode()) {
    if (child->Type() != type) continue;
    if (void* object = child->GetPluginOrLayoutObject()) return object;
  }
  return nullptr;
}

// Changes margins only when include_own is set and a style exists, yet answers CONTENT_STOP either
// way.
int32_t BoxContent::CollapseBottomMargin(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                         MarginAccumulators* margins, bool include_own) noexcept {
  // A box without a style of its own (a table's parts) brings no margin.
  const ComputedStyle* style = box_side_ ? box_side_->GetStyle() : nullptr;
  if (include_own && style) {
    margins->Fold(style->marginBottom,
                  (style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK) != 0);
  }
  return CONTENT_STOP;
}

int32_t BoxContent::CollapseTopMargin(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                      MarginAccumulators* margins, bool include_own) noexcept {
  const ComputedStyle* style = box_side_ ? box_side_->GetStyle() : nullptr;
  if (!include_own || !style) return CONTENT_STOP;
  const int32_t margin = style->marginTop;
  if (margin == 0) return CONTENT_STOP;
  // A margin that doesn't collapse is not folded but kept as a maximum: with kept at 12, a margin
  // of 20 raises it to 20, while 8 or -5 leaves it alone.
  if (box_side_->MarginCollapses()) {
    margins->Fold(margin, (style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK) != 0);
  } else if (margin > margins->kept) {
    margins->kept = static_cast<int16_t>(margin);
  }
  return CONTENT_STOP;
}

int32_t BoxContent::TraverseInLine(BoxTraversal* traversal, CascadeNode* node,
                                   const TraversalRect* clip, int32_t position) noexcept {
  return box_side_ ? box_side_->TraverseChildren(traversal, node, clip, position) : 0;
}

// OnLoadProgress must run before the mark is read, since completing the load may set it; its
// status is dropped because only the mark decides the answer.
bool BoxContent::TakeSizeChange(LayoutPageDocument* document) noexcept {
  (void)OnLoadProgress(document);
  if (!IsReflowPending()) return false;
  SetReflowPending(false);
  return true;
}

ScrollListener::~ScrollListener() = default;

PluginListener::~PluginListener() = default;

ContentBoxSide::~ContentBoxSide() = default;

FloatBands::~FloatBands() = default;

