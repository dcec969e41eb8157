/*
 * Answers element-rectangle questions by asking the page for its state and by running layout's box
 * walks over the document. The walks install the page's layout hosts first and then run through
 * PageStyledWalk, so boxes are met with their styles. Numeric answers from reflow and the walks
 * are reduced to a Status in which running out of memory is the one failure reported.
 */
#include "core/pages/layout/page_element_layout.h"

#include "core/layout/traversal/box_offset_traversal.h"
#include "core/layout/traversal/element_box_walk_traversal.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/pages/windows/browser_window.h"
#include "core/style/computed/computed_style.h"

Status PageElementLayout::Reflow() {
  // Any answer other than no memory counts as success, so a caller cannot tell from the status
  // whether the reflow had more to do.
  const int32_t answer = page_->Reflow(true, false, true);
  return answer == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

void PageElementLayout::ReportOutOfMemory() {
  if (BrowserWindow* window = page_->GetWindow()) window->RaiseErrorStatus(STATUS_NO_MEMORY);
}

bool PageElementLayout::IsParsing() { return !page_->IsParseEndDone(); }

LayoutRect PageElementLayout::VisibleArea() {
  const int32_t x = page_->ScrollX();
  const int32_t y = page_->ScrollY();
  // The rectangle holds edges, not sizes: scrolled to 100,200 with a view of 800 by 600 it is
  // 100,200,900,800.
  return LayoutRect{x, y, x + page_->GetViewWidth(), y + page_->GetViewHeight()};
}

Status PageElementLayout::TraverseBoxes(ElementBoxWalk* traversal, MarkupNode* root) {
  hosts_->Install();
  // Boxes are told with their styles, as they were painted.
  PageStyledWalk<ElementBoxWalkTraversal> walk(hosts_, traversal);
  const int32_t answer = walk.TraverseDocument(root, nullptr, false);
  return answer == -2 ? STATUS_NO_MEMORY : STATUS_OK;
}

Status PageElementLayout::GetComputedPosition(MarkupNode* element, int32_t* keyword) {
  const ComputedStyle* style = hosts_->BoxRects()->GetElementStyle(element);
  // A style that cannot be had is reported as no memory, and keyword is left unwritten.
  if (!style) return STATUS_NO_MEMORY;
  *keyword = style->position;
  return STATUS_OK;
}

Status PageElementLayout::GetBoxOffset(MarkupNode* root, const LayoutNode* box, LayoutRect* out,
                                       bool* found) {
  hosts_->Install();
  PageStyledWalk<BoxOffsetTraversal> offsets(hosts_, box);
  // An answer of 0 alone is not enough: the box counts as found when the walk ended with 0 and
  // also met it. The rectangle is written either way, so callers must look at found first.
  const int32_t answer = offsets.TraverseDocument(root, nullptr, false);
  *found = answer == 0 && offsets.IsFound();
  *out = offsets.Rect();
  return answer == -2 ? STATUS_NO_MEMORY : STATUS_OK;
}

Status PageElementLayout::ScrollElementIntoView(MarkupNode* element, int32_t alignment) {
  PageInteractiveHost* interactive = page_->GetInteractive();
  // A page without an interactive document has nothing to scroll, which is success and not an
  // error.
  if (!interactive || !page_->HasInteractiveDocument()) return STATUS_OK;
  return interactive->Activation()->ScrollIntoView(element, alignment);
}
