/*
 * Takes a form from a button press, Enter or a script call to an opened URL or loaded seed data.
 * The free functions pick the way in and hand over to the document, which fires or skips the
 * "submit" event. A SubmitRequest then goes through Start, which asks permission and validates,
 * and Perform, which builds the URL and uses it. When validation has to wait for script, a heap
 * copy of the request listens to that task, and its finish event leads to Perform instead. The
 * request holds form, submitter and task as plain pointers, so the waiting copy first has the
 * script objects protected.
 */
#include "core/forms/submit/submit_request.h"

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attribute_urls.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/forms/association/form_association.h"
#include "core/forms/form_input_type.h"
#include "core/forms/keygen_field_value.h"
#include "core/forms/submit/form_submission.h"
#include "core/forms/submit/submit_request_document.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// "Offline Mode" of the network preferences.
constexpr int32_t NETWORK_OFFLINE_MODE = 72;

// Null until the window list installs its check; ToggleOfflineMode then skips the call.
PendingLoadsRecheck g_recheck = nullptr;

// Accepts null, so a missing submitter can be passed as it is. The namespace is compared as well
// because a type number alone does not say that the element is HTML.
bool IsHtml(const MarkupNode* element, int32_t type) {
  return element != nullptr && element->Type() == type && element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

bool IsInputOf(const MarkupNode* element, std::initializer_list<int32_t> types) {
  // Keeps GetInputType away from null and from elements that are not inputs.
  if (!IsHtml(element, HTML_ELEMENT_INPUT)) return false;
  for (int32_t type : types) {
    if (element->GetInputType() == type) return true;
  }
  return false;
}

// The element's own target attribute when it is not empty.
const uni_char* TargetOf(const MarkupNode* element) {
  if (element == nullptr) return nullptr;
  const auto* target = reinterpret_cast<const uni_char*>(
      element->GetAttribute(HTML_ATTRIBUTE_TARGET, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  // An empty attribute counts as absent, so that Perform goes on to the next source of a target.
  return target != nullptr && *target ? target : nullptr;
}

// The first submit or image input of the form, in document order.
MarkupNode* FindDefaultButton(FormAssociationDocument* document, MarkupNode* form) {
  FormControlIterator walk;
  walk.Init(document, form);
  for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
    // Disabled buttons are returned too: the first button decides, and SubmitImplicitly checks its
    // state. A later enabled button does not take over.
    if (IsInputOf(control, {FORM_INPUT_SUBMIT, FORM_INPUT_IMAGE})) return control;
  }
  return nullptr;
}

// Counts only the three types listed: a form with one text input and one checkbox gives 1, so
// Enter still submits it.
int32_t CountTextInputs(FormAssociationDocument* document, MarkupNode* form) {
  int32_t count = 0;
  FormControlIterator walk;
  walk.Init(document, form);
  for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
    if (IsInputOf(control, {FORM_INPUT_TEXT, FORM_INPUT_URL, FORM_INPUT_EMAIL})) ++count;
  }
  return count;
}

// Too long alone still submits; any other bit stops the request.
bool StopsSubmission(ValidityFlags bits) { return (bits & ~VALIDITY_TOO_LONG) != 0; }

}  // namespace

Status SubmitFromButton(SubmitRequestDocument* document, MarkupNode* form, MarkupNode* submitter, int32_t x,
                        int32_t y) {
  // A refused event is dropped and still answers OK; the caller cannot tell it from a submit that
  // was fired.
  if (!document->MayStartEvent()) return STATUS_OK;
  return document->FireSubmitEvent(form, submitter, x, y, document->GetRunningScriptTask());
}

Status SubmitFromScript(SubmitRequestDocument* document, MarkupNode* form, FormScriptTask* task, bool direct) {
  return document->SubmitWithoutEvent(form, task, direct);
}

Status SubmitImplicitly(SubmitRequestDocument* document, MarkupNode* element, int32_t input_flags) {
  MarkupNode* form = FindOwnerForm(document, element);
  // A field outside any form has nothing to submit, which is not an error.
  if (form == nullptr) return STATUS_OK;
  MarkupNode* button = FindDefaultButton(document, form);
  // Clicking lets the button become the submitter as if pressed. When it is disabled, the rule for
  // forms without a button applies.
  if (button != nullptr && !IsControlDisabled(button)) return document->ClickElement(button);
  // Enter submits a form of one field only: with several, it may be typed
  // in the middle of filling them.
  if (CountTextInputs(document, form) > 1) return STATUS_OK;
  FormScriptTask* task = document->GetRunningScriptTask();
  // The input flags need a task to travel on. Only a task made here receives them; one that is
  // already running keeps its own.
  if (task == nullptr) {
    RETURN_IF_ERROR(document->MakeScriptTask(nullptr, &task));
    if (task != nullptr) task->SetInputFlags(input_flags);
  }
  // No button took part, so there is no submitter and -1, -1 stands for the absent click point.
  return document->FireSubmitEvent(form, nullptr, -1, -1, task);
}

int32_t ReportMaxlengthOnly(SubmitRequestDocument* document, ValidityFlags bits) {
  // An exact comparison, so zero bits post nothing and callers need not test for them first.
  if (bits != VALIDITY_TOO_LONG) return 0;
  document->PostConsoleMessage(MAXLENGTH_ONLY_MESSAGE);
  return 1;
}

SubmitRequest::SubmitRequest(SubmitRequestDocument* document, MarkupNode* form, MarkupNode* submitter, int32_t x,
                             int32_t y, FormScriptTask* task, bool from_script, uint8_t load_flags)
    : document_(document),
      form_(form),
      submitter_(submitter),
      x_(x),
      y_(y),
      task_(task),
      from_script_(from_script),
      load_flags_(load_flags) {}

// protected_ is left out on purpose and starts false: were it copied, both destructors would
// release a protection that was taken once.
SubmitRequest::SubmitRequest(const SubmitRequest& other)
    : FormScriptTaskListener(),
      document_(other.document_),
      form_(other.form_),
      submitter_(other.submitter_),
      x_(other.x_),
      y_(other.y_),
      task_(other.task_),
      from_script_(other.from_script_),
      load_flags_(other.load_flags_),
      keys_generated_(other.keys_generated_) {}

SubmitRequest::~SubmitRequest() {
  // A destructor has no way to return the status, so it is dropped.
  if (protected_) (void)ProtectScriptObjects(false);
}

Status SubmitRequest::Start() {
  // Asked before the task is recorded, so a refused submission leaves no record.
  if (document_->RefusesSubmission(task_)) return STATUS_ERROR;
  document_->RecordSubmittingTask(task_);
  // Submits from script and isindex forms go straight to the WML check.
  if (!from_script_ && !IsHtml(form_, HTML_ELEMENT_ISINDEX)) {
    ValidationRun run{document_};
    ValidityFlags bits = 0;
    RETURN_IF_ERROR(ValidateForm(&run, &bits, form_, true, task_));
    if (bits != 0) {
      // The request must outlive this call, so a copy goes to the task as its listener. It takes
      // over the validation's task and protects the script objects before it is handed on; if
      // protecting fails, the copy is destroyed here.
      if (run.waiting && run.task != nullptr) {
        Own<SubmitRequest> waiting = MakeOwn<SubmitRequest>(*this);
        if (waiting == nullptr) return STATUS_NO_MEMORY;
        waiting->task_ = run.task;
        RETURN_IF_ERROR(waiting->ProtectScriptObjects(true));
        return run.task->AddListener(std::move(waiting));
      }
      // With the too-long bit alone the request goes on and a console message is posted. With a
      // second bit set, it ends here with OK and nothing opened.
      if (StopsSubmission(bits)) return STATUS_OK;
      (void)ReportMaxlengthOnly(document_, bits);
    }
  }
  // Stands outside the validation branch, so submits from script must pass it too.
  if (document_->HasWmlContext()) {
    bool passed = false;
    RETURN_IF_ERROR(document_->CheckWmlInputs(&passed));
    if (!passed) return STATUS_OK;
  }
  return Perform();
}

Status SubmitRequest::OnScriptTaskEvent(FormScriptTask*, int32_t event) {
  // Other events of the task leave the request waiting.
  if (event != SCRIPT_TASK_EVENT_FINISHED) return STATUS_OK;
  ValidationRun run{document_};
  ValidityFlags bits = 0;
  // The handlers may have changed the fields, so the earlier bits are no longer good. This pass
  // gets false and no task, unlike the one in Start.
  RETURN_IF_ERROR(ValidateForm(&run, &bits, form_, false, nullptr));
  if (StopsSubmission(bits)) return STATUS_OK;
  (void)ReportMaxlengthOnly(document_, bits);
  return Perform();
}

Status SubmitRequest::Perform() {
  document_->SetFormSubmitted();
  // The flag is set before the call and goes along with copies, so a request does this step once.
  if (!keys_generated_) {
    keys_generated_ = true;
    (void)GenerateKeys();
  }
  const MarkupDocState* state = document_->GetDocState();
  // Without parse state the submission gets an empty base URL.
  const UrlHandle base = state != nullptr ? state->GetBaseUrl() : UrlHandle();
  FormSubmission submission(base, form_, submitter_, x_, y_);
  UrlHandle url;
  Status status = STATUS_OK;
  submission.GetRequestUrl(&url, document_, &status);
  // Only lack of memory is returned as a failure. Otherwise the URL decides: an empty one ends the
  // request quietly with OK.
  if (status == STATUS_NO_MEMORY) return status;
  if (url.IsEmpty()) return STATUS_OK;
  if (!submission.ReplacesValues()) {
    // The new page is not tied to the script that pressed the button.
    if (!from_script_) task_ = nullptr;
    // The submitter's target wins over the form's, and the form's over the page's base target. If
    // none is found, null asks for the document's own.
    const uni_char* target = TargetOf(submitter_);
    if (target == nullptr) target = TargetOf(form_);
    if (target == nullptr) target = FindBaseTarget(form_);
    return document_->OpenUrlInTarget(url, target, load_flags_ & SUBMIT_LOAD_FLAGS_MASK, task_, document_);
  }
  // A data: URL needs no origin comparison; any other URL must share the document's origin before
  // it may fill the form.
  if (url.Type() == URL_TYPE_DATA || document_->IsSameOrigin(url)) {
    bool loaded_already = false;
    RETURN_IF_ERROR(document_->LoadSeedData(form_, url, &loaded_already));
    // Data that is already there brings no later load to seed the form, so seeding is asked for
    // here unless the form has its marker.
    if (loaded_already && !document_->IsFormSeeded(form_)) return document_->ApplySeedDataWhenLoaded(form_);
    return STATUS_OK;
  }
  UniString message;
  RETURN_IF_ERROR(message.Set(OTHER_DOMAIN_VALUES_MESSAGE));
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_FULL, &name));
  // The fixed text ends in "from ", so the URL follows without a separator.
  RETURN_IF_ERROR(message.Append(name.CStr()));
  document_->PostConsoleMessage(std::u16string_view(message.CStr(), static_cast<size_t>(message.Length())));
  return STATUS_OK;
}

Status SubmitRequest::ProtectScriptObjects(bool protect) {
  // Protecting twice asks the document once, which matches the single release in the destructor.
  // The flag changes only after the document succeeded.
  if (protect && protected_) return STATUS_OK;
  RETURN_IF_ERROR(document_->ProtectScriptObjects(form_, submitter_, protect));
  protected_ = protect;
  return STATUS_OK;
}

Status SubmitRequest::GenerateKeys() {
  FormControlIterator walk;
  walk.Init(document_, form_);
  for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
    // Key generation is not offered: no control ever has a key to submit.
    if (IsHtml(control, HTML_ELEMENT_KEYGEN) && KeygenFieldValue::HasKeyToSubmit(control)) break;
  }
  return STATUS_OK;
}

void InstallPendingLoadsRecheck(PendingLoadsRecheck recheck) { g_recheck = recheck; }

Status ToggleOfflineMode(bool toggle) {
  PrefModule* prefs = PrefModule::Current();
  PrefGroup* network = prefs != nullptr && prefs->Store() != nullptr ? prefs->Store()->Group(PREF_GROUP_NETWORK)
                                                                     : nullptr;
  // Without the network preferences nothing can be turned, and the answer is online even when a
  // toggle was asked for.
  if (network == nullptr) return Status(2);
  bool offline = network->GetInt(NETWORK_OFFLINE_MODE, nullptr) != 0;
  if (toggle) {
    // With 0 stored, a toggle writes 1, takes the URL module offline, runs the recheck and answers
    // 3. The next toggle writes 0, skips GoOffline and answers 2.
    RETURN_IF_ERROR(network->WriteInt(NETWORK_OFFLINE_MODE, offline ? 0 : 1));
    offline = !offline;
    if (offline) {
      UrlModule* urls = UrlModule::Current();
      if (urls != nullptr && urls->Facade() != nullptr) RETURN_IF_ERROR(urls->Facade()->GoOffline());
    }
    // Runs after either turn, once the preference is written, so the windows check against the new
    // state.
    if (g_recheck != nullptr) RETURN_IF_ERROR(g_recheck());
  }
  return Status(offline ? 3 : 2);
}

bool IsOfflineModeAfterToggle(bool toggle) {
  const Status answer = ToggleOfflineMode(toggle);
  if (answer.IsError()) RaiseFailure(answer);
  // An error equals neither answer and so reads as not offline.
  return answer == Status(3);
}
