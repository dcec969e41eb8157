// A URL waiting for the host's confirmation.
#include "core/pages/events/open_confirmation.h"

#include <new>

#include "core/pages/document/page_document.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/forms/page_form_document.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {
// The task waits with this block reason while the host decides.
constexpr int32_t BLOCK_FOR_CONFIRMATION = 4;
constexpr int32_t UNKNOWN_SECURITY = 5;
}  // namespace

OpenConfirmation* OpenConfirmation::Create(PageDocument* page, PageEventServices* services,
                                           const UrlHandle& url, std::u16string_view target,
                                           int32_t first_word, int32_t second_word) noexcept {
  OpenConfirmation* made =
      new (std::nothrow) OpenConfirmation(page, services, first_word, second_word);
  if (!made) return nullptr;
  made->url_ = url;
  if (!target.empty() &&
      made->target_.Set(target.data(), static_cast<int>(target.size())).IsError()) {
    made->Release();
    return nullptr;
  }
  return made;
}

OpenConfirmation::OpenConfirmation(PageDocument* page, PageEventServices* services,
                                   int32_t first_word, int32_t second_word) noexcept
    : page_(page), services_(services), first_word_(first_word), second_word_(second_word) {}

OpenConfirmation::~OpenConfirmation() {
  watch_.Unlink();
  if (page_ && page_->GetPendingConfirmation() == this) page_->ForgetConfirmation(this);
}

void OpenConfirmation::Release() noexcept {
  if (--references_ == 0) delete this;
}

Status OpenConfirmation::GetTargetHost(UniString* out) const {
  return url_.CopyUniStringAttribute(URL_USTR_HOST, out);
}

Status OpenConfirmation::GetDocumentHost(UniString* out) const {
  if (!page_) return out->Set(u"");
  return page_->GetUrl().CopyUniStringAttribute(URL_USTR_HOST, out);
}

bool OpenConfirmation::TargetIsHttp() const { return url_.Type() == URL_TYPE_HTTP; }

// Levels 0 to 3 pass through; any other value, such as -1 or 4, gives 5, and so does a page
// already gone.
int32_t OpenConfirmation::DocumentSecurity() const {
  if (!page_) return UNKNOWN_SECURITY;
  int32_t level = page_->GetUrl().GetIntAttribute(URL_INT_SECURITY_LEVEL);
  return level >= 0 && level <= 3 ? level : UNKNOWN_SECURITY;
}

// An answer that comes before Proceed was called is just stored, and the later Proceed acts on it.
void OpenConfirmation::Answer(int32_t value) {
  if (answered_) return;
  // The host may hold the only other reference and drop it from inside.
  AddRef();
  // Set before Proceed, which would otherwise go on waiting.
  answered_ = true;
  answer_ = value;
  if (waiting_ && !cancelled_) {
    (void)Proceed();
    // Acted on: the page lets go of it.
    if (page_ && page_->GetPendingConfirmation() == this) page_->ForgetConfirmation(this);
  }
  Release();
}

// Called before the answer, this notes that the page waits; called after it, it lets the task go
// and opens the URL at most once.
int32_t OpenConfirmation::Proceed() {
  if (!answered_) {
    waiting_ = true;
    return CONFIRMATION_WAITING;
  }
  // ReleaseTask clears task_, so the pointer is kept for OpenInWindow.
  ScriptTask* task = task_;
  if (task_) ReleaseTask();
  // The task has been released by now, so a refusal does not leave the script blocked.
  if (answer_ == 0 || cancelled_ || !page_ || acted_) return CONFIRMATION_DONE;
  // Set ahead of the opening, so that a nested call cannot open the URL twice.
  acted_ = true;
  Status opened = services_->OpenInWindow(
      url_, page_->GetFrameId(), std::u16string_view(target_.CStr(), target_.Length()),
      first_word_, second_word_, task);
  if (opened.IsError()) return opened.Value();
  // page_ is tested again because a Cancel during the opening clears it.
  if (form_submission_ && page_) {
    if (PageFormDocument* forms = page_->FormDocumentIfMade()) forms->ClearPendingForm();
  }
  return CONFIRMATION_DONE;
}

// The host may still hold a reference, so the request lives on without a page, and its queries
// must cope with a null page_.
void OpenConfirmation::Cancel() {
  cancelled_ = true;
  if (task_) ReleaseTask();
  page_ = nullptr;
}

Status OpenConfirmation::AttachTask(ScriptTask* task) {
  if (!task) return STATUS_OK;
  // Blocking comes first: if it fails, task_ stays null and no task is released later that was
  // never blocked.
  RETURN_IF_ERROR(services_->BlockTask(task));
  task_ = task;
  watch_.AppendTo(task->Listeners());
  return STATUS_OK;
}

void OpenConfirmation::ReleaseTask() {
  watch_.Unlink();
  ScriptTask* task = task_;
  task_ = nullptr;
  if (services_ && task) services_->ReleaseTask(task);
}

// Codes 1 to 3 end the watch. task_ is cleared without a release, as the task is ending by itself.
Status OpenConfirmation::TaskWatch::Signal(int32_t code) {
  if (code >= 1 && code <= 3) {
    Unlink();
    owner_->task_ = nullptr;
  }
  return STATUS_OK;
}
