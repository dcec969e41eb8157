/*
 * Charges layout nodes to the document memory budget as they are allocated and freed, and gives
 * simple answers to layout queries. The element mark is kept as a state bit on the markup element,
 * not in the node, so it does not go away with the node.
 */
#include "core/doctree/hooks/layout_node.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/nodes/markup_node.h"

void* LayoutNode::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = CoreAlloc(size);
  // Charged only once the block exists, so a failed allocation returns null and leaves the budget
  // as it was. The sized delete must give back the same size.
  if (block) DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(size), false);
  return block;
}

void LayoutNode::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(size));
  CoreFree(block);
}

void LayoutNode::operator delete(void* block, const std::nothrow_t&) noexcept { CoreFree(block); }

LayoutNode::~LayoutNode() = default;

LayoutRectSink::~LayoutRectSink() = default;

// Passes the sink one rectangle covering the whole element; when GetRect answers false, the sink
// is not called.
bool LayoutNode::ListRects(PageDocumentHost* document, int32_t kind, LayoutRectSink* sink) noexcept {
  LayoutRect rect;
  if (!GetRect(document, kind, &rect, 0, -1)) return false;
  sink->Add(rect);
  return true;
}

void LayoutNode::GetInlineExtents(int16_t* ascent, int16_t* descent, int16_t* height,
                                  int16_t* top_extra, int16_t* bottom_extra, int16_t* shift,
                                  int32_t* line_aligned) noexcept {
  ZeroSevenOutputs(ascent, descent, height, top_extra, bottom_extra, shift, line_aligned);
}

bool LayoutNode::GetElementMark() const noexcept {
  const MarkupNode* element = GetElement();
  return element && element->HasState(MarkupNode::STATE_ELEMENT_MARK);
}

// Returns the element that took the mark, or null when there was none and nothing was stored.
MarkupNode* LayoutNode::SetElementMark(bool on) noexcept {
  MarkupNode* element = GetElement();
  if (element) element->SetState(MarkupNode::STATE_ELEMENT_MARK, on);
  return element;
}

void ZeroSevenOutputs(int16_t* a, int16_t* b, int16_t* c, int16_t* d, int16_t* e, int16_t* f,
                      int32_t* g) noexcept {
  *a = *b = *c = *d = *e = *f = 0;
  *g = 0;
}
