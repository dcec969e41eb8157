/*
 * Answers the keypad navigator's questions about a window from the window's present state. Only
 * the window pointer is held, so each call looks up the top page anew and copes with there being
 * none. Choosing an active document goes the other way: it is matched back to a frame, which is
 * recorded on the top page and in the navigation history. Highlight notices and focus leaving the
 * page go on to the window control, if there is one.
 */
#include "core/pages/windows/window_spatial_side.h"

#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/spatial/page_spatial_document.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/window_control.h"

SpatialDocument* WindowSpatialSide::SpatialOf(PageDocument* page) noexcept {
  return PageSpatialDocument::Of(page);
}

PageDocument* WindowSpatialSide::TopPage() const noexcept {
  NavigationManager* manager = window_->GetNavigationManager();
  return manager ? manager->CurrentPage() : nullptr;
}

SpatialDocument* WindowSpatialSide::GetTopDocument() { return SpatialOf(TopPage()); }

SpatialDocument* WindowSpatialSide::GetActiveFrameDocument() {
  PageDocument* top = TopPage();
  FrameNode* active = top ? top->GetActiveFrameNode() : nullptr;
  return active ? SpatialOf(active->GetPageDocument()) : nullptr;
}

// The top page's own document clears the active frame; another document is searched for among the
// frames. One that no frame shows leaves the active frame as it was.
void WindowSpatialSide::SetActiveDocument(SpatialDocument* document) {
  PageDocument* top = TopPage();
  if (!top) return;
  if (document == SpatialOf(top)) {
    top->SetActiveFrameNode(nullptr);
    return;
  }
  FrameNode* root = top->GetFramesetRoot() ? top->GetFramesetRoot() : top->GetInlineFrameRoot();
  const FrameNode* stop = nullptr;
  // Finds the first frame after the root's subtree by climbing until an ancestor has a next frame.
  // The walk below ends there and does not stray into frames outside this page; with no such frame
  // it runs to the end.
  for (const FrameNode* up = root; up && !stop; up = up->GetParentFrame()) stop = up->NextFrame();
  for (FrameNode* frame = root; frame && frame != stop; frame = frame->NextInOrder()) {
    if (SpatialOf(frame->GetPageDocument()) != document) continue;
    top->SetActiveFrameNode(frame);
    // The history keeps it for the position, for back and forward to
    // return to it.
    if (NavigationManager* manager = window_->GetNavigationManager())
      manager->SetActiveFrameForPosition(frame->GetId());
    return;
  }
}

bool WindowSpatialSide::LaysOutFramesInParent() {
  PageDocument* top = TopPage();
  if (!top || !top->GetFramesetRoot()) return false;
  const int32_t mode = top->GetFrameMode();
  return mode == FRAME_MODE_STACKED || mode == FRAME_MODE_FITTED;
}

void WindowSpatialSide::HighlightMoved() {
  if (WindowControl* control = window_->GetWindowControl()) control->OnHighlightMoved();
}

void WindowSpatialSide::HighlightGone() {
  if (WindowControl* control = window_->GetWindowControl()) control->OnHighlightGone();
}

void WindowSpatialSide::PassFocusOut(int32_t direction) {
  WindowControl* control = window_->GetWindowControl();
  if (!control) return;
  PageDocument* top = TopPage();
  FrameNode* active = top ? top->GetActiveFrameNode() : nullptr;
  // An active frame that has no page yet falls back to the top page.
  PageDocument* page = active && active->GetPageDocument() ? active->GetPageDocument() : top;
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  MarkupNode* element = host ? host->Spatial()->GetCurrentElement() : nullptr;
  PixelRect box;
  // With no current element, or one without a box, the control gets null instead of a starting
  // box.
  if (element && host->Activation()->GetElementBox(element, &box)) {
    // Window coordinates: the page's scroll taken off.
    box.x -= page->ScrollX();
    box.y -= page->ScrollY();
    // The page differs from the top page only when it came from the active frame, so that pointer
    // is set here. An element at x 500 in a frame placed at 120 and scrolled by 300 ends up at
    // 320.
    if (page != top) {
      box.x += active->GetAbsoluteX();
      box.y += active->GetAbsoluteY();
    }
    control->PassFocusOut(direction, &box);
    return;
  }
  control->PassFocusOut(direction, nullptr);
}
