// Relatively positioned inline boxes join the z-order list of their
// stacking context before their inline layout, with their z-index when
// they head a stacking context of their own.
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/style/computed/computed_style.h"

namespace {

// Only a pass that starts at the element (not one resuming inside it)
// enters it again.
void JoinStackingContext(RelativeInlineBox* box, CascadeNode* node, MarkupNode* resume,
                         int32_t z) noexcept {
  if (resume && resume != box->GetElement()) return;
  LayoutCascade* cascade = LayoutCascade::Current();
  ZOrderList* list = cascade ? cascade->GetStackingContext(node) : nullptr;
  if (!list) return;
  box->GetListEntry()->SetZ(z);
  list->Insert(box->GetListEntry());
}

}  // namespace

int32_t RelativeInlineBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                  int32_t resume_value) noexcept {
  JoinStackingContext(this, node, resume, 0);
  return InlineBox::Layout(node, context, resume, resume_value);
}

int32_t RelativeStackingInlineBox::Layout(CascadeNode* node, LayoutContext* context,
                                          MarkupNode* resume, int32_t resume_value) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  const int32_t z = style && style->zIndex != ComputedStyle::Z_INDEX_AUTO ? style->zIndex : 0;
  JoinStackingContext(this, node, resume, z);
  return InlineBox::Layout(node, context, resume, resume_value);
}
