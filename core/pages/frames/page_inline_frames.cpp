/*
 * Keeps the frames of a page's iframes in step with its layout and paint. SizeFrame runs on
 * content box sizes and may create a frame; PlaceFrame then gives that frame a screen position and
 * marks it placed. A paint takes three steps in order: BeginPaint clears the marks, the walk over
 * the page's boxes sets them again through PlaceFrame, and PaintPlaced draws the marked frames.
 * The placed mark on the frame is the state that links these steps.
 */
#include "core/pages/frames/page_inline_frames.h"

#include <algorithm>
#include <limits>

#include "core/display/view/background_deferral.h"
#include "core/display/view/document_view.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/graphics/raster/port_painter.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/port/pixel_rect.h"

namespace {

// Saturates instead of wrapping: 2147483650 becomes 2147483647. Callers widen to 64 bits before
// they add or subtract, so the sum itself cannot overflow.
int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Walks the direct children of the page's inline frame root, so the cost grows with the number of
// iframes. A null element, or a page with no such root yet, gives null.
FrameNode* PageInlineFrames::FindFrame(const MarkupNode* element) const noexcept {
  FrameNode* root = page_->GetInlineFrameRoot();
  if (!root || !element) return nullptr;
  for (FrameNode* frame = root->FirstChildFrame(); frame; frame = frame->NextFrame())
    if (frame->GetOwnElement() == element) return frame;
  return nullptr;
}

// Sizes arrive in document units and are compared and stored in screen pixels; without a view they
// are used unscaled.
Status PageInlineFrames::SizeFrame(MarkupNode* element, int32_t width, int32_t height) {
  DocumentView* view = page_->GetDocumentView();
  const int32_t screen_width = view ? view->ScaleToScreen(width) : width;
  const int32_t screen_height = view ? view->ScaleToScreen(height) : height;
  if (FrameNode* frame = FindFrame(element)) {
    // Layout may ask again with the same size, and then the view is left alone.
    if (frame->GetWidth() == screen_width && frame->GetHeight() == screen_height) return STATUS_OK;
    frame->SetSize(screen_width, screen_height);
    frame->PlaceView();
    return STATUS_OK;
  }
  // A page without the frames code shows no frames.
  if (!page_->GetFrameTrees()) return STATUS_OK;
  // A null frame from AddInlineFrame is reported as out of memory.
  return page_->AddInlineFrame(screen_width, screen_height, element, 0, 0, 0) ? STATUS_OK
                                                                              : STATUS_NO_MEMORY;
}

// Never creates a frame: an element that SizeFrame has not given one is ignored, as is a page
// without a view.
void PageInlineFrames::PlaceFrame(MarkupNode* element, const FrameContentBox& box, bool visible) {
  FrameNode* frame = FindFrame(element);
  DocumentView* view = page_->GetDocumentView();
  if (!frame || !view) return;
  // Screen pixels from the page view's scroll position, as the frame's
  // place in its parent is kept.
  PixelRect screen;
  view->ScaleRectValuesToScreen(&screen, box.x, box.y, box.width, box.height);
  // A box at screen x 500 with the page scrolled to 300 is placed at 200; one scrolled off to the
  // left gets a negative x.
  const int32_t x = Clamp32(int64_t{screen.x} - view->GetScaledViewX());
  const int32_t y = Clamp32(int64_t{screen.y} - view->GetScaledViewY());
  // Must be read before SetGeometry overwrites the old size. A mere move does not call PlaceView.
  const bool resized = frame->GetWidth() != screen.width || frame->GetHeight() != screen.height;
  frame->SetGeometry(x, y, screen.width, screen.height);
  if (resized) frame->PlaceView();
  if (DocumentView* frame_view = frame->GetView()) frame_view->SetShown(visible);
  // The mark takes the box in document units, unlike the screen pixels given to SetGeometry.
  frame->MarkPlaced(PixelRect{box.x, box.y, box.width, box.height}, visible);
}

void PageInlineFrames::HideFrame(MarkupNode* element) {
  FrameNode* frame = FindFrame(element);
  if (!frame) return;
  frame->ClearPlaced();
  if (DocumentView* frame_view = frame->GetView()) frame_view->SetShown(false);
  // The zero size also makes the next PlaceFrame with a real size see a change and place the view
  // again.
  frame->SetGeometry(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 0,
                     0);
  frame->PlaceView();
}

// On false the three outputs are left untouched, so callers must test the result first.
bool PageInlineFrames::GetFrameDocumentSize(MarkupNode* element, int32_t* width, int32_t* height,
                                            bool* complete) {
  FrameNode* frame = FindFrame(element);
  PageDocument* shown = frame ? frame->GetPageDocument() : nullptr;
  if (!shown || !shown->GetRootElement()) return false;
  *width = shown->GetDocumentWidth();
  *height = shown->GetDocumentHeight();
  // A frame without a manager counts as idle, which leaves IsLoadComplete to decide.
  NavigationManager* manager = frame->GetNavigationManager();
  const int32_t phase = manager ? manager->GetLoadPhase() : LOAD_PHASE_IDLE;
  *complete = shown->IsLoadComplete() && (phase == LOAD_PHASE_IDLE || phase == LOAD_PHASE_SHOWN);
  return true;
}

void PageInlineFrames::FrameDocumentLoaded(FrameNode* frame) {
  MarkupNode* element = frame ? frame->GetOwnElement() : nullptr;
  // The lookup confirms that the frame is this page's own inline frame for the element before its
  // box is used.
  LayoutNode* box = element && FindFrame(element) == frame ? element->GetLayoutBox() : nullptr;
  auto* content = box ? dynamic_cast<FrameContent*>(box->GetContent()) : nullptr;
  // The iframe takes the same route as an image whose size has just become known. Content of
  // another kind fails the cast and is skipped.
  if (content && !content->IsSizeKnown()) page_->ImageArrived(element);
}

void PageInlineFrames::BeginPaint() noexcept {
  FrameNode* root = page_->GetInlineFrameRoot();
  if (!root) return;
  for (FrameNode* frame = root->FirstChildFrame(); frame; frame = frame->NextFrame())
    frame->ClearPlaced();
}

// A frame that fails for lack of memory does not stop the others; the failure is remembered and
// returned at the end.
Status PageInlineFrames::PaintPlaced(const PixelRect& rect) {
  FrameNode* root = page_->GetInlineFrameRoot();
  DocumentView* parent = page_->GetDocumentView();
  PortPainter* painter = parent && parent->HasPainter() ? parent->GetPainter() : nullptr;
  if (!root || !painter || rect.IsEmpty()) return STATUS_OK;
  PixelRect painted;
  parent->ScaleRectValuesToScreen(&painted, rect.x, rect.y, rect.width, rect.height);
  Status answer = STATUS_OK;
  for (FrameNode* frame = root->FirstChildFrame(); frame; frame = frame->NextFrame()) {
    DocumentView* view = frame->GetView();
    if (!frame->IsPlaced() || !frame->IsPlacedShown() || !view || !view->GetViewNode()) continue;
    // The frame's area and the painted rectangle are both in screen pixels here, so they can be
    // intersected directly.
    const PixelRect area{frame->GetAbsoluteX(), frame->GetAbsoluteY(), frame->GetWidth(),
                         frame->GetHeight()};
    PixelRect part;
    PixelRect::Intersection(&part, painted, area);
    if (part.IsEmpty()) continue;
    // The page's queued backgrounds under the frame go to the screen
    // first, or they would be painted over it when the page's paint ends.
    if (BackgroundDeferral* deferral = parent->GetBackgroundDeferral())
      deferral->FlushUnder(frame->GetPlacedBox());
    int32_t x = 0, y = 0;
    view->GetViewNode()->GetContainerPosition(&x, &y);
    // The clip is in the container's coordinates. With the area at x 200, the part at x 250 and
    // the container position at 210, it starts at 210 + 250 - 200 = 260.
    const PixelRect clip{Clamp32(int64_t{x} + part.x - area.x),
                         Clamp32(int64_t{y} + part.y - area.y), part.width, part.height};
    // A failed push is skipped without a PopClip, which keeps pushes and pops paired.
    if (painter->PushClip(clip) == STATUS_NO_MEMORY) {
      answer = STATUS_NO_MEMORY;
      continue;
    }
    // The frame's view paints from its own corner, so the part at 250 becomes 50. This has to
    // follow the clip, which needs the part still in the page's coordinates.
    part.x -= area.x;
    part.y -= area.y;
    if (view->Paint(part, painter) == STATUS_NO_MEMORY) answer = STATUS_NO_MEMORY;
    painter->PopClip();
  }
  return answer;
}
