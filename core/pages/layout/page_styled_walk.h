// A walk over a page's boxes outside a layout pass: each box's node gets
// its element's style as it is entered, the way a layout pass computes it,
// and a block is lent the record its lines read their style through. The
// page's paint and its hit tests walk this way, so boxes are hit where they
// were painted.
#pragma once

#include <utility>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/pages/layout/page_layout_hosts.h"

template <class Walk>
class PageStyledWalk final : public Walk {
 public:
  template <class... Args>
  explicit PageStyledWalk(PageLayoutHosts* hosts, Args&&... args) noexcept
      : Walk(hosts, std::forward<Args>(args)...), context_(hosts->LayoutState()) {
    context_.document = hosts;
    context_.view = hosts->MeasuringView();
    context_.parse_state = hosts->GetParseState();
  }

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    // A box the walk would refuse at once needs no style.
    if constexpr (requires(const Walk& walk) { walk.RefusesBox(box); }) {
      if (this->RefusesBox(box)) return false;
    }
    MarkupNode* element = box->GetElement();
    if (!*child && parent && element) {
      CascadeNode* pushed = parent->PushChild(&context_, element, false);
      if (!pushed) {
        this->failed = 1;
        return false;
      }
      *child = pushed;
    }
    if (!Walk::EnterBox(parent, child, box, scratch)) return false;
    auto* block = dynamic_cast<BlockBox*>(box);
    if (block && !block->GetBlockRecord() && !(scratch->words[2] & LENT_RECORD)) {
      if (!block->GetLayoutRecord(*child)) {
        this->failed = 1;
        return false;
      }
      scratch->words[2] |= LENT_RECORD;
    }
    return true;
  }

  // Rows and groups carry styles their cells inherit.
  CascadeNode* PushBoxNode(CascadeNode* parent, LayoutNode* part) noexcept override {
    MarkupNode* element = part->GetElement();
    CascadeNode* pushed = parent && element ? parent->PushChild(&context_, element, false)
                                            : Walk::PushBoxNode(parent, part);
    if (!pushed) this->failed = 1;
    return pushed;
  }

  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override {
    Walk::LeaveBox(child, box, scratch);
    if (!(scratch->words[2] & LENT_RECORD)) return;
    box->ReleaseLayoutRecord();
    scratch->words[2] &= ~LENT_RECORD;
  }

 private:
  static constexpr int32_t LENT_RECORD = 1;
  LayoutContext context_;
};
