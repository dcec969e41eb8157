/*
 * Builds, lays out, paints, walks and deletes the frame trees of a page, working on the nodes
 * passed in and keeping no state of its own. A frameset tree is built, sized and laid out in one
 * call, while an inline root starts empty and gets its frames one at a time. Painting, showing,
 * stopping, saving and restyling share one walk, which calls the topmost page on each branch and
 * leaves deeper frames to that page. Roots are handed out as plain pointers, so whoever takes one
 * must give it back to be deleted.
 */
#include "core/pages/frames/frame_trees.h"

#include <algorithm>

#include "core/display/view/document_view.h"
#include "core/graphics/raster/port_painter.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/pages/frames/page_frame_owner.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/port/pixel_rect.h"

namespace {

// Pre-order below the root, without recursion.
FrameNode* NextBelow(FrameNode* node, const FrameNode* root) {
  if (FrameNode* child = node->FirstChildFrame()) return child;
  // A frame without children climbs until an ancestor has a next sibling; stopping at the root
  // keeps the walk out of the root's own siblings.
  for (; node && node != root; node = node->GetParentFrame())
    if (FrameNode* next = node->NextFrame()) return next;
  return nullptr;
}

// The frames whose page answers for the frame, skipping what lies below a
// frame that shows a page (that page walks its own frames).
template <class Call>
void ForEachFramePage(FrameNode* root, Call call) {
  // A call that answers false ends the walk. The next frame is looked up after the call, so the
  // call must leave its frame linked in the tree.
  for (FrameNode* node = root->FirstChildFrame(); node;) {
    if (PageDocument* page = node->GetPageDocument()) {
      if (!call(node, page)) return;
      FrameNode* next = nullptr;
      // Moves on to the next sibling, or that of the nearest ancestor having one, without looking
      // at the frame's children.
      for (FrameNode* up = node; up && up != root && !next; up = up->GetParentFrame())
        next = up->NextFrame();
      node = next;
      continue;
    }
    node = NextBelow(node, root);
  }
}

}  // namespace

// The root itself is not visited. The visitor must not unlink or delete the node it is given,
// because the step to the next one starts from it.
bool FrameTrees::ForEachFrame(FrameNode* root, FrameVisitor* visitor) {
  for (FrameNode* node = root->FirstChildFrame(); node; node = NextBelow(node, root))
    if (!visitor->Visit(node)) return false;
  return true;
}

bool FrameTrees::HasFinishedLoading(FrameNode* frame) {
  NavigationManager* manager = frame->GetNavigationManager();
  // A frame without navigation manager counts as idle, so only its page, if any, can hold it back.
  const int32_t phase = manager ? manager->GetLoadPhase() : LOAD_PHASE_IDLE;
  if (phase != LOAD_PHASE_IDLE && phase != LOAD_PHASE_SHOWN) return false;
  PageDocument* page = frame->GetPageDocument();
  return !page || page->IsLoadComplete();
}

int32_t FrameTrees::LoadPhase(FrameNode* frame) {
  NavigationManager* manager = frame->GetNavigationManager();
  return manager ? manager->GetLoadPhase() : LOAD_PHASE_IDLE;
}

bool FrameTrees::HasChildren(FrameNode* frame) { return !frame->IsEmpty(); }

MarkupNode* FrameTrees::GetElement(FrameNode* frame) { return frame->GetFrameElement(); }

// The check climbs from the frame through its parents; at the root the owner hears that its frames
// are complete.
void FrameTrees::DocumentCompleted(FrameNode* frame) { (void)frame->CheckLoaded(); }

// Running out of memory in one frame is remembered for the answer, but the remaining frames are
// still painted.
Status FrameTrees::PaintFrames(FrameNode* root, const PixelRect& rect) {
  FrameOwner* owner = root->GetOwner();
  DocumentView* parent = owner ? owner->GetView() : nullptr;
  PortPainter* painter = parent && parent->HasPainter() ? parent->GetPainter() : nullptr;
  // The gaps between the frames show the frameset's background.
  if (painter && !rect.IsEmpty()) {
    parent->ClearRect(rect);
    if (!IsLaidOutInside(root)) root->PaintBorders(parent);
  }
  Status answer = STATUS_OK;
  ForEachFramePage(root, [&](FrameNode* frame, PageDocument* page) {
    // The overlap is taken in the root's coordinates and then moved to the frame's own: a frame at
    // 300,0 of 200 by 300 inside a rectangle 0,0 of 500 by 300 gives 300,0 and so the part 0,0 of
    // 200 by 300.
    const PixelRect area{frame->GetAbsoluteX(), frame->GetAbsoluteY(), frame->GetWidth(),
                         frame->GetHeight()};
    PixelRect part;
    PixelRect::Intersection(&part, rect, area);
    if (part.IsEmpty()) return true;
    part.x -= area.x;
    part.y -= area.y;
    DocumentView* view = frame->GetView();
    // Without a view or a painter the page displays the part by itself.
    if (!view || !painter) {
      if (page->Display(part) == STATUS_NO_MEMORY.Value()) answer = STATUS_NO_MEMORY;
      return true;
    }
    // The frame's view paints with its parent's painter, held to the
    // frame's rectangle.
    int32_t x = 0, y = 0;
    view->GetViewNode()->GetContainerPosition(&x, &y);
    // A clip that could not be pushed must not be popped, hence the return before the paint.
    if (painter->PushClip(PixelRect{x, y, area.width, area.height}) == STATUS_NO_MEMORY) {
      answer = STATUS_NO_MEMORY;
      return true;
    }
    if (view->Paint(part, painter) == STATUS_NO_MEMORY) answer = STATUS_NO_MEMORY;
    painter->PopClip();
    return true;
  });
  return answer;
}

FrameSizes FrameTrees::GetSizes(FrameNode* frame) {
  return FrameSizes{frame->GetWidth(), frame->GetHeight(), frame->GetLayoutWidth(),
                    frame->GetLayoutHeight()};
}

void FrameTrees::SetScrollSize(FrameNode* root, int32_t width, int32_t height) {
  root->SetSize(width, height);
}

void FrameTrees::SetLayoutSize(FrameNode* root, int32_t width, int32_t height) {
  root->SetLayoutSize(width, height);
}

// The size has to be set first, since the layout shares it out among the children. Nothing is
// loaded here, and only the stacked and fitted modes go on to fit the frames to their content.
void FrameTrees::Layout(FrameNode* root, int32_t width, int32_t height) {
  root->SetSize(width, height);
  (void)root->Layout(true, true, false, false, nullptr);
  const int32_t mode = root->GetOwner() ? root->GetOwner()->GetFrameMode() : FRAME_MODE_NORMAL;
  if (mode != FRAME_MODE_NORMAL) root->FitToContent(mode);
}

// Frameset frames are searched before inline ones, and the roots themselves are not compared.
FrameNode* FrameTrees::FindFrameById(PageDocument* owner, int32_t id) {
  for (FrameNode* root : {owner->GetFramesetRoot(), owner->GetInlineFrameRoot()}) {
    if (!root) continue;
    for (FrameNode* node = root->FirstChildFrame(); node; node = node->NextFrame())
      if (FrameNode* found = node->FindById(id)) return found;
  }
  return nullptr;
}

bool FrameTrees::IsLaidOutInside(FrameNode* root) {
  return root->GetOwner() && root->GetOwner()->GetFrameMode() != FRAME_MODE_NORMAL;
}

int FrameTrees::Undisplay(FrameNode* root, bool keep) {
  // Stays 1 when no frame below the root shows a page.
  int answer = 1;
  ForEachFramePage(root, [&](FrameNode*, PageDocument* page) {
    answer = page->Undisplay(keep);
    return true;
  });
  return answer;
}

// Every page is called even after a failure; the first error is the answer.
Status FrameTrees::Show(FrameNode* root, bool show) {
  Status answer = STATUS_OK;
  ForEachFramePage(root, [&](FrameNode*, PageDocument* page) {
    const Status shown = page->SetShown(show, false);
    if (shown.IsError() && answer.IsOk()) answer = shown;
    return true;
  });
  return answer;
}

Status FrameTrees::Stop(FrameNode* root) {
  Status answer = STATUS_OK;
  ForEachFramePage(root, [&](FrameNode*, PageDocument* page) {
    const Status stopped = page->StopLoading(false, 0);
    if (stopped.IsError() && answer.IsOk()) answer = stopped;
    return true;
  });
  return answer;
}

Status FrameTrees::SaveState(FrameNode* root) {
  Status answer = STATUS_OK;
  ForEachFramePage(root, [&](FrameNode*, PageDocument* page) {
    const Status saved = page->SaveState();
    // Only a lack of memory is reported; other errors are dropped and the walk goes on.
    if (saved == STATUS_NO_MEMORY) answer = saved;
    return true;
  });
  return answer;
}

void FrameTrees::RestyleLinksTo(FrameNode* root, const void* url_record) {
  const UrlHandle url = UrlHandle::OfRecord(static_cast<UrlRecord*>(const_cast<void*>(url_record)));
  ForEachFramePage(root, [&](FrameNode*, PageDocument* page) {
    page->RestyleLinksTo(url);
    return true;
  });
}

void FrameTrees::Detach(FrameNode* frame) { frame->Unlink(); }

void FrameTrees::CollectFrames(FrameNode* root, ListHead* list) { root->CollectFrames(list); }

// The page keeps its roots by plain pointer; they are deleted here only.
void FrameTrees::Delete(FrameNode* frame) { delete frame; }

// Until the release the new root is owned here, so an early return deletes it with the children
// made so far and leaves the caller's pointer null.
Status FrameTrees::BuildFramesetRoot(PageDocument* page, MarkupNode* frameset, int32_t width,
                                     int32_t height, bool load, ListHead* old_frames,
                                     FrameNode** root) {
  *root = nullptr;
  Own<PageFrameRoot> made = MakeOwn<PageFrameRoot>(page, frameset, page->TakeNextSerial(), width);
  if (!made) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(made->Init());
  const Status built = made->BuildFromFrameset(old_frames);
  // The answers for a leaf or a missing frameset are no failure here; the root is still sized and
  // laid out.
  if (built == STATUS_NO_MEMORY) return built;
  made->SetSize(width, height);
  made->SetLayoutSize(width, height);
  const Status laid_out = made->Layout(true, true, load, false, nullptr);
  if (laid_out == STATUS_NO_MEMORY) return laid_out;
  const int32_t mode = page->GetFrameMode();
  if (mode != FRAME_MODE_NORMAL) made->FitToContent(mode);
  *root = made.release();
  // When only a frame's URL could not be made, the caller gets the finished root together with
  // STATUS_NO_MEMORY and has to take charge of it despite the error.
  return laid_out == FrameNode::RESULT_URL_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_OK;
}

FrameNode* FrameTrees::CreateInlineRoot(PageDocument* page, DocumentView*) {
  Own<PageFrameRoot> made = MakeOwn<PageFrameRoot>(page, nullptr, page->TakeNextSerial(), 0);
  if (!made) return nullptr;
  made->SetSize(page->GetViewWidth(), page->GetViewHeight());
  if (made->Init().IsError()) return nullptr;
  return made.release();
}

// A frame of 300 by 150 starts at -300,-150. Null means it could not be made; a load that fails to
// start still returns the frame, which the root's list then holds.
FrameNode* FrameTrees::CreateInlineFrame(FrameNode* root, MarkupNode* element, const UrlHandle& url,
                                         int32_t width, int32_t height, int32_t) {
  FrameOwner* owner = root->GetOwner();
  // Off screen until the page's layout places it.
  Own<FrameNode> made =
      MakeOwn<FrameNode>(owner ? owner->TakeFrameId() : 0, -width, -height, width, height, owner,
                         element, FRAMESET_SIZE_ABSOLUTE, 0, true, nullptr, false);
  if (!made || made->Init(owner ? owner->GetView() : nullptr).IsError()) return nullptr;
  FrameNode* frame = made.release();
  frame->AppendTo(root);
  NavigationManager* manager = frame->GetNavigationManager();
  BaseDocument* page = owner ? owner->GetDocument() : nullptr;
  if (manager && page && !url.IsEmpty()) {
    // A manager without a message router takes the page's, and this must happen before the URL is
    // opened.
    if (!manager->GetMessageRouter()) manager->SetMessageRouter(page->GetMessageRouter());
    (void)manager->OpenUrl(url, page->GetUrl());
  }
  return frame;
}

// Only direct children are compared, by the element they hold themselves.
FrameNode* FrameTrees::FindChildFor(FrameNode* root, MarkupNode* element) {
  for (FrameNode* child = root->FirstChildFrame(); child; child = child->NextFrame())
    if (child->GetOwnElement() == element) return child;
  return nullptr;
}

void FrameTrees::ReuseFrame(FrameNode* root, FrameNode* frame, MarkupNode*, int32_t width,
                            int32_t height, int32_t position, int32_t) {
  // A frame already under this root keeps its place in the list.
  if (frame->GetParentFrame() != root) frame->AppendTo(root);
  frame->SetSize(width, height);
  NavigationManager* manager = frame->GetNavigationManager();
  // A negative position leaves the frame's history where it is; 0 is a valid position.
  if (manager && position >= 0) (void)manager->GoToPosition(position);
}
