// The page's reflow scheduling, layout suspension and deferred work.
#include "core/base/messages/message_router.h"
#include "core/display/view/document_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/reflow/layout_waiter.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr uint32_t LOADING_REFLOW_DELAY_MS = 2000;
constexpr uint32_t SCRIPT_REFLOW_DELAY_MS = 500;
// The image-policy keys of a layout mode.
constexpr int32_t RM_IRO = 12;
constexpr int32_t RM_IRL = 13;
constexpr int32_t RM_IUA = 14;

// Null for no document and for a document of another type, so callers test the result once.
PageDocument* AsPage(BaseDocument* document) {
  return document && document->GetType() == DOCUMENT_TYPE_PAGE
             ? static_cast<PageDocument*>(document)
             : nullptr;
}

}  // namespace

// Keeps at most one ordinary reflow message (second parameter 0) pending. A later request joins
// the pending one, unless it is immediate and the pending one is delayed.
void PageDocument::PostReflowMessage(bool immediate, bool reason) {
  MessageRouter* router = GetMessageRouter();
  if (!router) return;
  // A reason stays until a reflow takes it, also when one is pending.
  if (reason) reflow_reason_ = 1;
  if (reflow_posted_) {
    // With a message pending at 2000 ms, an immediate request cancels it and posts anew with delay
    // 0; a message already posted without delay serves as it is.
    if (!(reflow_delayed_ && immediate)) return;
    router->CancelPending(MSG_DOC_REFLOW, FrameParam(), 0);
    reflow_posted_ = 0;
  }
  uint32_t delay = 0;
  if (!immediate) {
    NavigationManager* manager = GetNavigationManager();
    bool loading = manager && manager->GetLoadPhase() == NavigationManager::LOAD_PHASE_LOADING;
    bool root_ready = markup_document_ && markup_document_->IsRootReady();
    // While the page loads, a root that is not ready or an inline load still out, say 3 done of 5
    // started, holds the reflow back so that arriving data shares one layout.
    if (loading && (!root_ready || inline_loads_done_ < inline_loads_started_))
      delay = LOADING_REFLOW_DELAY_MS;
    PageDocument* top = AsPage(GetTopDocument());
    // Running scripts only raise the delay: 0 becomes 500, but a loading delay of 2000 stays.
    if (top && top->IsScriptRunning() && delay < SCRIPT_REFLOW_DELAY_MS)
      delay = SCRIPT_REFLOW_DELAY_MS;
    // A rebuild with its reason set waits 500 ms even on an idle page, so that several changes can
    // share it.
    if (delay == 0 && reason) delay = SCRIPT_REFLOW_DELAY_MS;
  }
  // Nothing is pending when nobody takes the message.
  if (router->Post(MSG_DOC_REFLOW, FrameParam(), 0, delay) != 1) return;
  reflow_posted_ = 1;
  reflow_delayed_ = delay > 0 ? 1 : 0;
}

void PageDocument::ImageArrived(MarkupNode* element) {
  if (!layout_host_ || !element || !element->GetLayoutBox()) return;
  layout_host_->ImageLoaded(element);
  PostReflowMessage(false, false);
  // What the element's old size left on the screen goes with it.
  if (DocumentView* view = GetDocumentView()) view->InvalidateAll();
}

// Runs a pending reflow at once; Reflow itself cancels the message. During a reflow or a
// suspension the message is left pending.
void PageDocument::FlushPendingReflow() {
  if (layout_host_ && reflow_posted_ && !reflowing_ && layout_suspension_count_ <= 0)
    (void)Reflow(false, false, true);
}

// Second parameter 1 tells this message from the ordinary one, and it has its own flag, so one of
// each kind can be pending together.
void PageDocument::PostStructureReflow() {
  if (immediate_reflow_posted_) return;
  MessageRouter* router = GetMessageRouter();
  if (!router || router->Post(MSG_DOC_REFLOW, FrameParam(), 1, 0) != 1) return;
  immediate_reflow_posted_ = 1;
}

// The flag is cleared before the reflow runs, so a request made during it can post a new message.
int32_t PageDocument::HandleReflowMessage(bool structure) {
  if (structure)
    immediate_reflow_posted_ = 0;
  else
    reflow_posted_ = 0;
  return Reflow(false, structure, true);
}

// Lays this page out alone: without parents_first the page owning the view is not reflowed first.
int32_t PageDocument::SetOffsetInParent(int32_t offset) {
  offset_in_parent_ = offset;
  (void)Reflow(true, false, false);
  return 1;
}

// In the two small-screen modes an image policy that replaces images
// marks every img element as a candidate.
void PageDocument::MarkReplaceableImages(MarkupNode* root) {
  if (layout_mode_ != 1 && layout_mode_ != 2) return;
  const int32_t index = GetLayoutModeIndex();
  int32_t policy = 0;
  // The first key with a nonzero policy decides; the keys after it are not read.
  for (int32_t key : {RM_IRO, RM_IRL, RM_IUA})
    if (policy == 0) policy = ReadRenderModePref(index, key, true);
  if (policy == 0) return;
  for (TreeNode* node = root; node; node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    if (element->IsType(HTML_ELEMENT_IMG, XML_NS_TYPE_HTML))
      element->SetState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE, true);
  }
}

// Takes over any pending ordinary message, reflows the page owning the view first when asked, then
// this page's frames or tree. The answer is 0 or the value of the status that failed.
int32_t PageDocument::Reflow(bool layout, bool structure_changed, bool parents_first) {
  if (reflow_posted_) {
    if (MessageRouter* router = GetMessageRouter())
      router->CancelPending(MSG_DOC_REFLOW, FrameParam(), 0);
    reflow_posted_ = 0;
  }
  // The reason is taken and cleared up front, so one set while this reflow runs stays for the
  // next.
  bool reason = reflow_reason_ != 0;
  reflow_reason_ = 0;
  NavigationManager* manager = GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  if (frame && frame->IsBeingDeleted()) return 0;
  if (parents_first) {
    PageDocument* owner = GetViewOwnerDocument();
    if (owner != this) {
      // Called without parents_first, so the climb ends at the owner. Its failure ends this reflow
      // too.
      int32_t answer = owner->Reflow(layout, structure_changed, false);
      if (answer < 0) return answer;
    }
  }
  DocumentView* view = GetDocumentView();
  // Neither the view nor the container holding it paints a half-done layout.
  if (view) {
    // From here to the unlocks at the end there must be no early return, or the view and its
    // container would stay locked.
    view->LockUpdates(true);
    view->LockContainerUpdates();
  }
  reflowing_ = 1;
  int32_t answer = 0;
  if (layout_suspension_count_ <= 0) {
    // Entered also when the render mode is already 0 but its media were active: active then
    // becomes 0, differs from the stored 1 and forces a full rebuild, which drops the old media's
    // styles.
    if (mode_media_active_ || media_render_mode_) {
      int32_t media_flags = markup_document_ ? markup_document_->State()->MediaFlags() : 0;
      int32_t active = media_render_mode_ != 0 && (media_flags & GetModeMediaType()) ? 1 : 0;
      if (active != mode_media_active_) reason = true;
      mode_media_active_ = active;
    }
    MarkupNode* root = GetRootElement();
    if (frameset_root_) {
      if (structure_changed) {
        // Only a memory shortage is passed on; another failure of the rebuild leaves the answer at
        // 0.
        if (RebuildFrameset() == STATUS_NO_MEMORY) answer = STATUS_NO_MEMORY.Value();
      } else if (reason) {
        ReformatFrames();
      }
    } else if (root) {
      if (reason) {
        if (BrowserWindow* window = GetWindow()) {
          // The window's mode must be stored before the images are marked, since marking reads
          // layout_mode_.
          layout_mode_ = window->GetLayoutMode();
          automatic_modes_ = window->GetAutomaticModes() ? 1 : 0;
        }
        MarkReplaceableImages(root);
        // The next layout asks for them again under the new settings; a
        // page without one would lose them.
        if (layout_host_) inline_work_.DropLayoutRecords();
        UpdateLayoutMode(true);
        // The pages of the inline frames take the same settings.
        for (FrameNode* frame = inline_frame_root_ ? inline_frame_root_->FirstChildFrame()
                                                   : nullptr;
             frame; frame = frame->NextFrame()) {
          PageDocument* inner = AsPage(frame->GetCurrentDocument());
          if (!inner || inner == this) continue;
          // Set directly instead of posted: the inner page's Reflow on the next line takes it at
          // once and cancels any message of its own.
          inner->reflow_reason_ = 1;
          (void)inner->Reflow(layout, false, false);
        }
      }
      if (layout_host_) {
        Status status = layout_host_->ReflowTree(root, reason, layout);
        if (!status.IsOk()) answer = status.Value();
      }
    }
  }
  reflowing_ = 0;
  if (view) {
    view->UnlockContainerUpdates();
    view->LockUpdates(false);
  }
  return answer;
}

// Suspensions nest: with a count of 2 the first call leaves 1 and the waiters stay; the second
// reaches 0 and runs them.
void PageDocument::ResumeLayout() {
  if (layout_suspension_count_ > 0) --layout_suspension_count_;
  if (layout_suspension_count_ <= 0) RunLayoutWaiters();
}

// Ends all nested suspensions at once: a count of 3 becomes -1. The old state is read first
// because the page needs restyling only if layout was really held back.
void PageDocument::ReleaseLayoutSuspension() {
  bool was_suspended = layout_suspension_count_ > 0;
  layout_suspension_count_ = -1;
  RunLayoutWaiters();
  if (!was_suspended) return;
  // What was painted meanwhile used a temporary style: all of it goes.
  if (MarkupNode* root = GetRootElement()) {
    root->MarkPropsDirty(markup_document_.get(), 0, true);
    PostReflowMessage(true, true);
  }
  if (DocumentView* view = GetDocumentView()) view->InvalidateAll();
}

// Unlike ReleaseLayoutSuspension, this asks for no reflow or repaint.
void PageDocument::CancelLayoutSuspension() {
  layout_suspension_count_ = -1;
  RunLayoutWaiters();
}

void PageDocument::RunLayoutWaiters() {
  // The head is read afresh each round, because a resumed waiter may delete others and a saved
  // next pointer could dangle. Waiters added meanwhile run too.
  while (ListItem* item = layout_waiters_.First()) {
    // The waiter may delete itself or leave the list while it resumes.
    item->Unlink();
    static_cast<LayoutWaiter*>(item)->ResumeAfterLayout();
  }
}

void PageDocument::AddLayoutWaiter(LayoutWaiter* waiter) { waiter->AppendTo(&layout_waiters_); }

void PageDocument::RemoveLayoutWaiter(LayoutWaiter* waiter) {
  // A waiter already unlinked by RunLayoutWaiters, or standing in another list, is left alone.
  if (waiter->List() == &layout_waiters_) waiter->Unlink();
}

// The page's own address is the message parameter, so the work reaches this page and no other. The
// flag is set only once the post succeeded, so a failed call can be repeated.
Status PageDocument::PostDeferredWork() {
  if (deferred_work_posted_) return STATUS_OK;
  MessageRouter* router = GetMessageRouter();
  if (!router) return STATUS_ERROR;
  MessageParam self = reinterpret_cast<MessageParam>(this);
  RETURN_IF_ERROR(router->Subscribe(this, MSG_DOC_DEFERRED_WORK, self));
  if (router->Post(MSG_DOC_DEFERRED_WORK, self, 0) != 1) return STATUS_NO_MEMORY;
  deferred_work_posted_ = 1;
  return STATUS_OK;
}

void PageDocument::RequestUndisplay() {
  // Stays set even if the post fails; OnScriptsIdle then tries again.
  undisplay_pending_ = 1;
  (void)PostDeferredWork();
}

Status PageDocument::AddDeferredElementCallback(DeferredElementCallback* callback) {
  // The first callback posts the work that runs them all.
  if (deferred_element_callbacks_.IsEmpty()) RETURN_IF_ERROR(PostDeferredWork());
  // Linked only after the post succeeded: on an error the callback is in no list and stays with
  // the caller.
  callback->AppendTo(&deferred_element_callbacks_);
  return STATUS_OK;
}

Status PageDocument::UnsubscribeAll(bool drop_deferred) {
  MessageRouter* router = GetMessageRouter();
  if (!router) return STATUS_OK;
  router->UnsubscribeListener(this);
  MessageParam self = reinterpret_cast<MessageParam>(this);
  // UnsubscribeListener also ended the deferred work's subscription; it is renewed here so that
  // the message already posted still arrives.
  if (!drop_deferred && deferred_work_posted_)
    return router->Subscribe(this, MSG_DOC_DEFERRED_WORK, self);
  // What this page posted must never reach it once it is gone.
  router->CancelPending(MSG_DOC_DEFERRED_WORK, self, 0);
  deferred_work_posted_ = 0;
  if (destroying_) {
    router->CancelPending(MSG_DOC_REFLOW, FrameParam(), 0);
    router->CancelPending(MSG_DOC_REFLOW, FrameParam(), 1);
    router->CancelPending(MSG_DOC_SUSPENSION_END, FrameParam(), 0);
    reflow_posted_ = immediate_reflow_posted_ = 0;
  }
  return STATUS_OK;
}

bool PageDocument::IsScriptRunning() const {
  // While OnScriptsIdle has the check flag set, this page answers that no script runs, whatever
  // its scheduler holds.
  if (!in_scheduler_check_ && script_scheduler_ &&
      (script_scheduler_->IsRunning() || script_scheduler_->HasWaitingTasks()))
    return true;
  return false;
}

bool PageDocument::IsScriptBusy() const { return script_scheduler_ && script_scheduler_->IsBusy(); }

// True tells the caller to leave the update for now; the flag makes OnScriptsIdle take it up.
bool PageDocument::DeferViewUpdate() {
  NavigationManager* manager = GetNavigationManager();
  PageDocument* top = AsPage(GetTopDocument());
  if ((manager && manager->GetLoadPhase() == NavigationManager::LOAD_PHASE_LOADING) ||
      (top && top->IsScriptRunning())) {
    view_update_deferred_ = 1;
    return true;
  }
  return false;
}

// A pending undisplay goes first and ends the call. Otherwise work held back for scripts resumes,
// unless the top page still runs some.
void PageDocument::OnScriptsIdle() {
  if (undisplay_pending_) {
    (void)PostDeferredWork();
    return;
  }
  if (!IsShown()) return;
  PageDocument* top = AsPage(GetTopDocument());
  in_scheduler_check_ = 1;
  bool still_running = top && top != this && top->IsScriptRunning();
  in_scheduler_check_ = 0;
  if (still_running) return;
  if (reflow_posted_ && reflow_delayed_) {
    if (MessageRouter* router = GetMessageRouter())
      router->CancelPending(MSG_DOC_REFLOW, FrameParam(), 0);
    reflow_posted_ = 0;
    // Posting again works out the delay anew: 500 ms set for scripts drops to 0 once none run,
    // while a page still loading may get 2000. A stored reason is kept although false is passed.
    PostReflowMessage(false, false);
  }
  if (view_update_deferred_) {
    view_update_deferred_ = 0;
    NavigationManager* manager = GetNavigationManager();
    DocumentView* view = GetDocumentView();
    if (view && !(manager && manager->GetLoadPhase() == NavigationManager::LOAD_PHASE_LOADING))
      view->FlushInvalidation();
  }
}

// True also for a page without a root element, which has nothing laid out yet.
bool PageDocument::NeedsLayout() const { return !GetRootElement() || reflowing_ != 0; }

void PageDocument::RepaintBlinkingText() {
  MarkupNode* root = GetRootElement();
  if (reflowing_ || !root || !layout_host_) return;
  layout_host_->InvalidateBlinkingText(root, 0, 0, GetViewWidth(), GetViewHeight());
}
