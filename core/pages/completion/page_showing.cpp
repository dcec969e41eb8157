// A page becoming, or ceasing to be, the one its navigation manager shows,
// and the element state it keeps across a reload with the script thread
// that holds other scripts back while that state comes back.
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_router.h"
#include "core/pages/completion/document_state_record.h"
#include "core/pages/completion/load_wait_task.h"
#include "core/pages/completion/page_load_services.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/completion/snapshot_state_record.h"
#include "core/pages/display/interactive_side.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/display/page_svg_service.h"
#include "core/pages/display/page_view_geometry.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Pages keep their controls' state through the tree's snapshot unless
// the composition or a test installs another maker.
DocumentStateMaker g_state_maker = &SnapshotStateRecord::Make;

// Finds a task inside the load-wait task of any frame document.
class LoadWaitSearch : public FrameVisitor {
 public:
  explicit LoadWaitSearch(const ScriptTask* task) : task_(task) {}
  bool Visit(FrameNode* frame) override {
    PageDocument* page = PageDocument::FromDocument(frame->GetCurrentDocument());
    if (page && page->IsInLoadWaitTask(task_)) found = true;
    return !found;
  }
  bool found = false;

 private:
  const ScriptTask* task_;
};

}  // namespace

DocumentStateRecord::~DocumentStateRecord() = default;
PageScripts::~PageScripts() = default;
PageLoadServices::~PageLoadServices() = default;

void SetDocumentStateMaker(DocumentStateMaker maker) noexcept { g_state_maker = maker; }
DocumentStateMaker GetDocumentStateMaker() noexcept { return g_state_maker; }

Status PageDocument::SetShown(bool show, bool second) {
  (void)second;
  // Undisplay refuses while this count is above zero, so nothing called from here can drop the
  // laid-out state halfway. The count must come down again on the way out.
  ++show_count_;
  reflow_posted_ = 0;
  immediate_reflow_posted_ = 0;
  Status answer = STATUS_OK;
  if (show) {
    redisplay_requested_ = 0;
    if (load_services_) load_services_->DetachWindowProxy(this);
    if (page_scripts_) page_scripts_->Resume();
    // The link is cleared from both ends, but the other page's end only while it still names this
    // page, since another page may have taken its place there.
    if (replaces_ && replaces_->replaced_by_ == this) replaces_->replaced_by_ = nullptr;
    replaces_ = nullptr;
    // A finished tree shown again has its controls already, so state saved for a new tree is
    // dropped. An unfinished one keeps it for RestoreSavedState.
    if (saved_state_ && markup_document_ && markup_document_->IsComplete()) saved_state_.reset();
    if (load_services_) {
      UrlHandle loading = load_services_->GetLoadingUrl();
      if (!loading.IsEmpty()) UpdateWindowAddress(loading);
      if (IsTopLevel() && markup_document_ && !viewport_declared_)
        load_services_->SetZoomLimits(ZoomLimits{});
    }
  } else if (IsShown()) {
    if (load_services_) load_services_->CancelRefresh();
    // The page's threads wait while it is hidden; showing resumes them.
    if (page_scripts_) page_scripts_->ShutDown(false);
    Status left = UnsubscribeAll(false);
    if (left.IsError()) answer = left;
    hidden_ = 1;
  }
  // Comes after the branches above because they ask IsShown about the state before this change.
  MarkShown(show);
  if (svg_service_) svg_service_->ShownStateChanged(show);

  // Both bits are worked out anew, so without a window they stay off. A page whose URL is itself
  // an image shows images even when the window does not, but loading follows the window alone.
  view_flags_ &= ~(PAGE_VIEW_LOADS_IMAGES | PAGE_VIEW_SHOWS_IMAGES);
  if (BrowserWindow* window = GetWindow()) {
    if (window->LoadsImages()) view_flags_ |= PAGE_VIEW_LOADS_IMAGES;
    if (window->ShowsImages() || GetUrl().GetIntAttribute(URL_INT_IS_IMAGE) != 0)
      view_flags_ |= PAGE_VIEW_SHOWS_IMAGES;
  }

  Status shown = STATUS_OK;
  if (frameset_root_) {
    Status left = UnsubscribeAll(show);
    if (left.IsError() && answer.IsOk()) answer = left;
    if (frame_trees_) shown = frame_trees_->Show(frameset_root_, show);
  } else {
    if (interactive_side_) shown = interactive_side_->Show(show);
    if (shown.IsOk() && inline_frame_root_ && frame_trees_)
      shown = frame_trees_->Show(inline_frame_root_, show);
  }
  if (shown.IsError() && answer.IsOk()) answer = shown;

  if (show) {
    int32_t x = 0, y = -1;
    if (load_services_) load_services_->GetEntryScroll(this, &x, &y);
    if (y != -1 && view_geometry_) view_geometry_->SetPendingScrollRestore(x, y);
  } else if (GetHistoryNavigationMode() == 2 &&
             !(load_services_ && load_services_->EntryKeeps(this))) {
    // In history mode 2 Undisplay does not keep the tree whatever it is asked, so the request is
    // made only for a page that no history entry keeps.
    RequestUndisplay();
  }
  --show_count_;
  return answer;
}

// Acts only when the state really changes, so a repeated call neither sets the URL's pin again nor
// enters the page in the memory budget's list twice. Hidden pages are in that list, shown ones are
// taken out.
void PageDocument::MarkShown(bool show) {
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  if (show && !IsShown()) {
    SetShown(true);
    SecondPin().SetUrl(GetUrl());
    if (budget) budget->RemoveCachedDocument(this);
    if (!frameset_root_) SyncViewGeometry(true);
  } else if (!show && IsShown()) {
    pointer_moved_ = selecting_ = selection_deferred_ = drag_selection_ended_ = 0;
    SetShown(false);
    // A file URL stays pinned after hiding; the others are let go until the page is shown again.
    if (GetUrl().Type() != URL_TYPE_FILE) SecondPin().UnsetUrl();
    // A page that cannot join the list is only not dropped early.
    if (budget) (void)budget->AddCachedDocument(this);
  }
}

// State already waiting to be restored is kept rather than replaced, so two saves without a
// restore between them keep the first. Forbidden saving or a missing maker is no error; the frames
// or the interactive side still save theirs.
Status PageDocument::SaveState() {
  saving_ = 1;
  Status answer = STATUS_OK;
  bool forbidden = load_services_ && load_services_->ForbidsSavedState();
  if (!saved_state_ && !forbidden && g_state_maker) {
    Own<DocumentStateRecord> record;
    answer = g_state_maker(this, &record);
    if (answer.IsOk()) saved_state_ = std::move(record);
  }
  if (answer.IsOk()) {
    if (frameset_root_ && frame_trees_)
      answer = frame_trees_->SaveState(frameset_root_);
    else if (interactive_side_)
      answer = interactive_side_->SaveState();
  }
  saving_ = 0;
  return answer;
}

Status PageDocument::RestoreSavedState() {
  if (!saved_state_) return STATUS_OK;
  RETURN_IF_ERROR(saved_state_->PrepareForNewTree());
  return RestoreStep(true);
}

// With start set, the work is left to a load-wait task when scripts are enabled and one can be
// made; otherwise one step runs here. A negative step is a status, a finished one drops the state,
// and a yielding one leaves it for a further call.
Status PageDocument::RestoreStep(bool start) {
  if (!saved_state_) return STATUS_OK;
  if (start && page_scripts_ && page_scripts_->IsEnabled()) {
    RETURN_IF_ERROR(CreateLoadWaitTask());
    // The task runs the steps; without one they run here.
    if (load_wait_task_) return STATUS_OK;
  }
  int32_t step = saved_state_->RestoreStep();
  if (step < 0) return Status(step);
  if (step == STATE_RESTORE_DONE) {
    saved_state_.reset();
  } else if (step == STATE_RESTORE_YIELDS && load_wait_task_ && load_wait_task_->IsEvaluating()) {
    load_wait_task_->Yield();
  }
  return STATUS_OK;
}

// STATUS_OK does not promise a task: scripts may be off, the scheduler missing or the task turned
// away. Callers must look at load_wait_task_ afterwards.
Status PageDocument::CreateLoadWaitTask() {
  if (load_wait_task_ || !page_scripts_) return STATUS_OK;
  RETURN_IF_ERROR(page_scripts_->Construct());
  if (!page_scripts_->IsEnabled()) return STATUS_OK;
  ScriptTaskQueue* scheduler = page_scripts_->Scheduler();
  if (!scheduler) return STATUS_OK;
  Own<LoadWaitTask> made = MakeOwn<LoadWaitTask>(this);
  if (!made) return STATUS_NO_MEMORY;
  LoadWaitTask* task = made.get();
  task->SetScheduler(scheduler);
  // Ownership goes to the scheduler with the queued task, so load_wait_task_ only borrows it and
  // is set only after the scheduler accepted it.
  Own<ScriptTask> owned(made.release());
  Status added = scheduler->AddTask(&owned, nullptr);
  if (added == SCRIPT_QUEUED) {
    load_wait_task_ = task;
    return STATUS_OK;
  }
  owned.reset();
  return added == STATUS_NO_MEMORY ? added : STATUS_OK;
}

void PageDocument::OnLoadHandlersDone() {
  if (!(state_flags_ & PAGE_STATE_LOAD_WAITS)) return;
  // Cleared before the restore, so a second notice finds nothing to do.
  state_flags_ &= ~PAGE_STATE_LOAD_WAITS;
  (void)RestoreSavedState();
}

int32_t PageDocument::RestoreFormControl(MarkupNode* element) {
  if (!page_scripts_ || !element || !page_scripts_->HasHandler(element, PAGE_EVENT_CHANGE))
    return STATE_RESTORE_DONE;
  Status made = CreateLoadWaitTask();
  if (made.IsError()) return made.Value();
  bool started = false;
  // The handler interrupts the load-wait task, so the remaining controls wait for it. Without a
  // task nothing can wait, and the control counts as done even when a handler started.
  Status sent = page_scripts_->SendEvent(element, PAGE_EVENT_CHANGE, load_wait_task_, &started);
  if (sent.IsError()) return sent.Value();
  return started && load_wait_task_ ? STATE_RESTORE_YIELDS : STATE_RESTORE_DONE;
}

// Frames are asked through this same method on their own pages, so nested frames are covered too.
// A task also counts when it interrupts the load-wait task.
bool PageDocument::IsInLoadWaitTask(const ScriptTask* task) {
  if (!task) return false;
  if (load_wait_task_ && (task == load_wait_task_ || task->InterruptsThread(load_wait_task_)))
    return true;
  if (!frame_trees_) return false;
  LoadWaitSearch search(task);
  if (frameset_root_) (void)frame_trees_->ForEachFrame(frameset_root_, &search);
  if (!search.found && inline_frame_root_)
    (void)frame_trees_->ForEachFrame(inline_frame_root_, &search);
  return search.found;
}

MarkupNode* PageDocument::GetChangedFormValue(ScriptTask* task) {
  return page_scripts_ && task ? page_scripts_->ChangeEventTarget(task) : nullptr;
}
