// The page's look-ups and walks over its frame trees, focus between
// frames, and the end of its frames.
#include <algorithm>

#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_pointer_side.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"

namespace {

// Frames made by layout or by scripts have an origin of 3 and up.
constexpr int32_t ORIGIN_GENERATED = 3;
// Walks through pages inside frames stop this deep.
constexpr int32_t kMaxFrameNesting = 32;

FrameNode* RootOf(FrameNode* node) {
  while (FrameNode* parent = node->GetParentFrame()) node = parent;
  return node;
}

// A frame whose page is a frameset stands for that frameset's first (or
// last) frame.
FrameNode* Enter(FrameNode* frame, bool backwards) {
  // Goes down through framesets nested in framesets until it meets a frame whose page has none, or
  // an empty one. The guard ends the descent after 64 levels and gives back the frame reached.
  for (int guard = 0; frame && guard < 64; ++guard) {
    PageDocument* page = frame->GetPageDocument();
    FrameNode* frames = page ? page->GetFramesetRoot() : nullptr;
    if (!frames || frames->IsEmpty()) return frame;
    frame = backwards ? frames->LastDescendant() : frames->FirstLeaf();
  }
  return frame;
}

// The node after this one in a pre-order walk below the root.
FrameNode* NextBelow(FrameNode* node, const FrameNode* root) {
  // Children come first, then the nearest next sibling on the way up. The climb stops at root, so
  // the walk does not leave its subtree and a childless root yields null.
  if (FrameNode* child = node->FirstChildFrame()) return child;
  for (; node && node != root; node = node->GetParentFrame())
    if (FrameNode* next = node->NextFrame()) return next;
  return nullptr;
}

// A stack shorter than the view: its first leaf with a view and a height
// takes the rest, the frames below it move down, and every frameset
// around it grows with it.
void FillStack(FrameNode* root, int32_t visible_height) {
  // With a view of 600 and a stack of 400, the missing 200 go to the chosen leaf: at 100 high it
  // becomes 300, its later siblings move down 200, and the root ends at 600.
  const int64_t missing = int64_t{visible_height} - root->GetHeight();
  if (missing <= 0) return;
  FrameNode* leaf = root->FirstLeaf();
  while (leaf && leaf != root && !(leaf->GetView() && leaf->GetHeight() > 0))
    leaf = leaf->NextLeaf();
  // FirstLeaf gives the root itself when the tree is empty, and then nothing is there to grow.
  if (!leaf || leaf == root) return;
  const int32_t extra = static_cast<int32_t>(missing);
  for (FrameNode* node = leaf; node; node = node->GetParentFrame()) {
    node->SetSize(node->GetWidth(), node->GetHeight() + extra);
    // The root grows, but the loop ends before it would move siblings of the root.
    if (node == root) break;
    for (FrameNode* below = node->NextFrame(); below; below = below->NextFrame())
      below->SetPosition(below->GetX(), below->GetY() + extra);
  }
}

}  // namespace

// Fits the frames to their content, then, for a page that is not itself in a frame, fills the
// stack and places the views. In stacked mode the scroll position is settled last, since it
// depends on the final sizes. Other modes leave the tree untouched.
void PageDocument::ApplyFrameMode() {
  const int32_t mode = frame_mode_;
  FrameNode* root = frameset_root_;
  if (!root || (mode != FRAME_MODE_STACKED && mode != FRAME_MODE_FITTED)) return;
  // Must come before FitToContent: the remembered sizes are what SizeChangedSinceRemembered
  // compares with below.
  for (FrameNode* node = root; node; node = NextBelow(node, root)) node->RememberSize();
  root->FitToContent(mode);
  DocumentView* view = GetDocumentView();
  if (!InFrame()) {
    if (mode == FRAME_MODE_STACKED && view) FillStack(root, view->GetVisibleScreenHeight());
    bool changed = false;
    for (FrameNode* node = root; node; node = NextBelow(node, root)) {
      // The size check is skipped once a change is known, but PlaceView still runs for each node.
      changed = changed || node->SizeChangedSinceRemembered();
      node->PlaceView();
    }
    // The mark is cleared only by a fitted pass that changed no size.
    if (mode == FRAME_MODE_FITTED && !changed) frames_resized_ = 0;
  }
  if (mode != FRAME_MODE_STACKED || !view) return;
  // Frame places are screen pixels; the view scrolls in document units.
  int32_t view_x = 0, view_y = 0;
  view->GetViewPosition(&view_x, &view_y);
  const int64_t top = view->ScaleToScreen(view_y);
  const int64_t bottom = top + view->GetVisibleScreenHeight();
  if (FrameNode* frame = scroll_to_frame_) {
    const int64_t frame_bottom = int64_t{frame->GetAbsoluteY()} + frame->GetHeight();
    const bool finished =
        frame_trees_ ? frame_trees_->HasFinishedLoading(frame) : frame->IsLoaded();
    // The pending scroll waits until the frame has finished loading or reaches below the visible
    // bottom. The target is cleared first, so the scroll happens once and later passes leave the
    // user's position alone.
    if (finished || frame_bottom > bottom) {
      scroll_to_frame_ = nullptr;
      view->ScrollY(view->ScaleToDoc(frame->GetAbsoluteY()));
      return;
    }
  }
  const int64_t stack_bottom = int64_t{root->GetAbsoluteY()} + root->GetHeight();
  // When the stack ends above the visible bottom, the view scrolls back so that both ends meet,
  // but not above 0. A stack ending at 900 in a 600 high view whose bottom is at 1100 gives a top
  // of 300.
  if (stack_bottom < bottom) {
    const int64_t y = std::max<int64_t>(stack_bottom - view->GetVisibleScreenHeight(), 0);
    const int32_t to = view->ScaleToDoc(static_cast<int32_t>(y));
    if (to != view_y) view->ScrollY(to);
  }
}

// The search starts at the root's children, so the root's own id is not matched here. The inline
// frames are searched only when the page has no frameset.
FrameNode* PageDocument::FindFrameById(int32_t id) {
  FrameNode* root = frameset_root_ ? frameset_root_ : inline_frame_root_;
  if (!root) return nullptr;
  for (FrameNode* child = root->FirstChildFrame(); child; child = child->NextFrame())
    if (FrameNode* found = child->FindById(id)) return found;
  return nullptr;
}

int32_t PageDocument::FindFrameByName(const uni_char* name) {
  FrameNode* root = frameset_root_ ? frameset_root_ : inline_frame_root_;
  return root ? root->FindFrameIdByName(name) : -1;
}

// The page's own frame id is answered without a search. Null means either no such frame or a frame
// with no document in it.
BaseDocument* PageDocument::FindDocumentByFrameId(int32_t id) {
  if (id == frame_id_) return this;
  FrameNode* frame = FindFrameById(id);
  return frame ? frame->GetCurrentDocument() : nullptr;
}

NavigationManager* PageDocument::FindNavigationManagerByFrameId(int32_t id) {
  if (id == frame_id_) return GetNavigationManager();
  FrameNode* frame = FindFrameById(id);
  return frame ? frame->GetNavigationManager() : nullptr;
}

bool PageDocument::ContainsDocument(const BaseDocument* document) {
  if (document == this) return true;
  for (FrameNode* root : {frameset_root_, inline_frame_root_}) {
    if (!root) continue;
    for (FrameNode* leaf = root->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) {
      // The first leaf of an empty tree is the root, which is no real frame.
      if (leaf == root) break;
      // Each leaf is tested by its own document and then, through its page, by the documents
      // nested inside it.
      PageDocument* page = leaf->GetPageDocument();
      if (leaf->GetCurrentDocument() == document || (page && page->ContainsDocument(document)))
        return true;
    }
  }
  return false;
}

// Counts the leaves of this page's own tree without entering the pages they show. Leaves whose
// element has an origin of 3 or more are left out; a leaf without an element counts.
int32_t PageDocument::CountFrames() {
  FrameNode* root = frameset_root_ ? frameset_root_ : inline_frame_root_;
  if (!root || root->IsEmpty()) return 0;
  int32_t count = 0;
  for (FrameNode* leaf = root->FirstLeaf(); leaf; leaf = leaf->NextLeaf()) {
    const MarkupNode* element = leaf->GetOwnElement();
    if (!element || element->Origin() < ORIGIN_GENERATED) ++count;
  }
  return count;
}

void PageDocument::GoToHistoryPosition(int32_t position) {
  FrameNode* root = inline_frame_root_ ? inline_frame_root_ : frameset_root_;
  if (!root) return;
  for (FrameNode* node = root->FirstChildFrame(); node;) {
    NavigationManager* manager = node->GetNavigationManager();
    // A node that shows a document, or has no children, ends the descent: its manager is moved if
    // it has a document, and the walk goes on at the next sibling, climbing as far as the root.
    // Other nodes are entered.
    if (node->GetCurrentDocument() || node->IsEmpty()) {
      if (manager && node->GetCurrentDocument()) (void)manager->GoToPosition(position);
      FrameNode* next = nullptr;
      for (FrameNode* up = node; up && up != root && !next; up = up->GetParentFrame())
        next = up->NextFrame();
      node = next;
    } else {
      node = node->FirstChildFrame();
    }
  }
}

void PageDocument::StorePagePosition() {
  ForEachPageInTree([](PageDocument* page) {
    NavigationManager* manager = page->GetNavigationManager();
    HistoryEntry* entry = manager ? manager->GetCurrentEntry() : nullptr;
    // A page inside a frame saves its position only when its frame mode is 0; a top-level page
    // does so in each mode.
    if (entry && page->HasInteractiveDocument() && (page->IsTopLevel() || page->frame_mode_ == 0)) {
      int32_t page_number = entry->GetSavedPageNumber();
      // With several pages, the number comes from the page at the current scroll height, or is the
      // page count when no page is found there. Otherwise the number already saved is kept.
      if (page->GetPageCount() > 1) {
        PageRecord* record = page->PageAt(page->ScrollY(), false);
        page_number = record ? page->GetPageNumber(record) : page->GetPageCount();
      }
      entry->SavePagePosition(page->ScrollX(), page->ScrollY(), page_number);
    }
    return PageWalk::ON;
  });
}

// Moves active_frame_ to the neighbouring leaf, or to the first or last one when no frame is
// active. On false the active frame stays as it was, so the caller can take the focus elsewhere.
bool PageDocument::FocusNextFrame(bool backwards) {
  FrameNode* found = nullptr;
  if (FrameNode* from = active_frame_) {
    // Past the end of a frame document's frames, on after the frame that
    // shows it.
    for (int guard = 0; from && !found && guard < 64; ++guard) {
      // The leaf steps stay within one tree. When they run out, the next round starts from the
      // frame that holds that tree's document, and a top-level tree ends the loop with null.
      FrameNode* step = backwards ? from->PreviousLeaf() : from->NextLeaf();
      if (step)
        found = Enter(step, backwards);
      else
        from = RootOf(from)->GetFocusParent();
    }
  } else {
    // The inline frames are preferred, but only if there are some; otherwise the frameset is used.
    FrameNode* root =
        inline_frame_root_ && !inline_frame_root_->IsEmpty() ? inline_frame_root_ : frameset_root_;
    if (root && !root->IsEmpty())
      found = Enter(backwards ? root->LastDescendant() : root->FirstLeaf(), backwards);
  }
  if (!found) return false;
  active_frame_ = found;
  return true;
}

Status PageDocument::DeleteFrames(bool unsubscribe) {
  // While the page is being shown nothing is deleted, yet the result is STATUS_OK, so success
  // alone does not mean that the frames are gone.
  if (show_count_ > 0) return STATUS_OK;
  if (unsubscribe) RETURN_IF_ERROR(UnsubscribeAll(false));
  FrameNode* frameset = frameset_root_;
  FrameNode* inline_frames = inline_frame_root_;
  // The members are cleared before the trees are deleted, so code that runs during the deletion
  // and asks this page for its frames finds none, not half-deleted ones.
  frameset_root_ = active_frame_ = inline_frame_root_ = nullptr;
  if (frame_trees_) {
    if (frameset) frame_trees_->Delete(frameset);
    if (inline_frames) frame_trees_->Delete(inline_frames);
  }
  reader_.reset();
  icon_url_ = UrlHandle();
  return STATUS_OK;
}

void PageDocument::ForEachFrameManagerOf(void (*call)(NavigationManager*, void*), void* data) {
  FrameNode* root = frameset_root_ ? frameset_root_ : inline_frame_root_;
  if (!root) return;
  // The step to the next node is taken from the current one after the call, so the callback must
  // not delete that node.
  for (FrameNode* node = root->FirstChildFrame(); node; node = NextBelow(node, root))
    if (NavigationManager* manager = node->GetNavigationManager()) call(manager, data);
}

// Visits this page first, then the pages in its frames. ON enters a page's frames, STOP ends the
// whole walk, and another value skips that page's frames while the walk goes on. The result is
// false only after STOP.
bool PageDocument::ForEachPageInTreeOf(PageWalk (*call)(PageDocument*, void*), void* data) {
  struct Walk {
    static bool From(PageDocument* page, int32_t depth, PageWalk (*call)(PageDocument*, void*),
                     void* data) {
      // A missing page or one nested too deep is passed over without stopping the walk.
      if (!page || depth > kMaxFrameNesting) return true;
      const PageWalk next = call(page, data);
      if (next != PageWalk::ON) return next != PageWalk::STOP;
      bool going = true;
      page->ForEachFrameManager([&](NavigationManager* manager) {
        // ForEachFrameManager has no early exit, so after a STOP the remaining managers are still
        // offered and going turns them away.
        if (going) going = From(manager->CurrentPage(), depth + 1, call, data);
      });
      return going;
    }
  };
  return Walk::From(this, 0, call, data);
}

bool PageDocument::HasPendingFormInTree() {
  // The walk returns false when it was stopped, which here means a pending form was found, hence
  // the negation.
  return !ForEachPageInTree([](PageDocument* page) {
    const bool pending = page->form_document_ && page->form_document_->HasPendingForm();
    return pending ? PageWalk::STOP : PageWalk::ON;
  });
}

// Compares addresses only and does not use the frame, so it can be called while the frame is being
// destroyed. A new member that points to a frame must be cleared here as well, or it would outlive
// its frame.
void PageDocument::ForgetFrame(const FrameNode* frame) {
  if (active_frame_ == frame) active_frame_ = nullptr;
  if (resized_frame_ == frame) resized_frame_ = nullptr;
  if (pointer_side_) pointer_side_->ForgetFrame(frame);
  if (scroll_to_frame_ == frame) scroll_to_frame_ = nullptr;
}
