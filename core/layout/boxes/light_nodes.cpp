/*
 * Ties options to their select and takes light nodes apart. Building an option adds it to the
 * select, tells the containing element's box its index and then colours its row; the two node
 * destructors clear the element's link to the node.
 */
#include "core/layout/boxes/light_nodes.h"

#include "core/base/status/status.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/replaced/form_control_content.h"

namespace {

// A node being deleted leaves its element's link when that still names it.
void ForgetNode(MarkupNode* element, const LayoutNode* node) noexcept {
  if (element && element->GetLayoutBox() == node) element->SetLayoutBox(nullptr);
}

void RecordOutOfMemory(LayoutPageDocument* document) noexcept {
  MarkupDocState* state = document ? document->GetParseState() : nullptr;
  if (state) state->SetOutOfMemory();
}

}  // namespace

ElementNode::~ElementNode() { ForgetNode(element_, this); }

// Goes through GetElement because the field may hold a layout record instead of the element.
TaggedElementNode::~TaggedElementNode() { ForgetNode(GetElement(), this); }

OptionBox::OptionBox(MarkupNode* element, SelectContent* select, LayoutPageDocument* document,
                     int32_t text_colour, int32_t background_colour) noexcept
    : ElementNode(element),
      text_colour_(text_colour),
      background_colour_(background_colour),
      index_(select ? select->AddOption(element) : -1) {
  if (index_ < 0) RecordOutOfMemory(document);
  NotifyContainer(document);
  // The element does not name this box yet: its row takes the colours here.
  if (select && index_ >= 0) select->ColourItem(index_, text_colour_, background_colour_);
}

// Returns what the box's UpdateOption returns, or 0 when there is no element, containing element
// or box. A negative index is passed on too.
int32_t OptionBox::NotifyContainer(LayoutPageDocument* document) noexcept {
  MarkupNode* element = GetElement();
  MarkupNode* container = element ? element->FindContainingElement(false, false, false) : nullptr;
  LayoutNode* box = container ? container->GetLayoutBox() : nullptr;
  if (!box) return 0;
  return box->UpdateOption(document, index_);
}

int32_t OptionBox::RegisterWithWml(LayoutPageDocument* document) noexcept {
  return NotifyContainer(document);
}

// The body runs before cells_ is destroyed, so the cells are unlinked while the list head still
// exists.
TableRowBox::~TableRowBox() { cells_.UnlinkAll(); }

TableRowGroupBox::~TableRowGroupBox() { rows_.UnlinkAll(); }

TableColumnBox::~TableColumnBox() { delete borders_; }

// Takes ownership and deletes the previous set, so a pointer got earlier from GetBorders must not
// be used afterwards.
void TableColumnBox::SetBorders(Own<BorderSet> borders) noexcept {
  delete borders_;
  borders_ = borders.release();
}
