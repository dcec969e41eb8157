// A page side for default actions that records each call in a CallLog
// ("follow:<url>|<target>|<type>" with the element, "submit:<form>",
// "click:<tag>" ...) and answers as told.
#pragma once

#include <string>

#include "core/base/strings/uni_string.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_handle.h"

namespace doctree_testing {

// Logs the default actions asked of the page and answers from the public fields. Some questions
// about the pointer and the selection have fixed answers and leave no entry. The pressed element
// is real state: what SetPressedElement stores, PressedElement reads back. The log is borrowed and
// must outlive the double.
class ElementEventHostDouble : public ElementEventHost {
 public:
  explicit ElementEventHostDouble(CallLog* log) : log_(log) {}

  bool MayNavigate() override { return may_navigate; }
  Status FollowLink(const UrlHandle& url, const uni_char* target, int32_t type, bool modifier1,
                    bool modifier0, ScriptTask*, MarkupNode* element) override {
    UniString name;
    // The name is built before anything is logged, so running out of memory leaves no entry.
    if (url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name) != STATUS_OK)
      return STATUS_NO_MEMORY;
    std::string entry =
        "follow:" + Narrow(name.CStr()) + "|" + Narrow(target) + "|" + std::to_string(type);
    // The suffix appears only when a modifier is set: "|1" for modifier1, "|0" for modifier0 and
    // "|10" for both.
    if (modifier1 || modifier0)
      entry += std::string("|") + (modifier1 ? "1" : "") + (modifier0 ? "0" : "");
    log_->Add(entry.c_str(), element);
    // A failing follow_status still leaves the entry: the log shows the attempt, the status its
    // outcome.
    return follow_status;
  }
  // The widget of widget_element takes a wheel; the page's scroll is
  // recorded.
  bool ScrollElementWidget(MarkupNode* element, bool horizontal, int32_t amount) override {
    // Any other element declines the wheel without an entry. An accepted one names its axis and
    // amount: -3 sideways gives "widget:x-3".
    if (element != widget_element) return false;
    log_->Add(("widget:" + std::string(horizontal ? "x" : "y") + std::to_string(amount)).c_str(),
              element);
    return true;
  }
  bool InvokeScrollAction(int32_t action, int32_t amount) override {
    // The page accepts any scroll, so a test tells a wheel taken by a widget from one taken by the
    // page by the entry's prefix.
    log_->Add(("scroll:" + std::to_string(action) + "|" + std::to_string(amount)).c_str());
    return true;
  }
  MarkupNode* widget_element = nullptr;
  bool ConfirmWmlTask(MarkupNode* element) override {
    log_->Add("confirm", element);
    return confirms_wml;
  }
  Status SubmitForm(MarkupNode* form, MarkupNode*, int32_t map_x, int32_t map_y, ScriptTask*, bool,
                    uint32_t) override {
    // The point comes before the form's tag, as in "submit@3,4:<form>". The control that submits,
    // the script task and the remaining arguments are not recorded.
    log_->Add(("submit@" + std::to_string(map_x) + "," + std::to_string(map_y)).c_str(), form);
    return STATUS_OK;
  }
  // The nearest form around the control.
  MarkupNode* OwnerForm(MarkupNode* control) override {
    // The search starts at the parent, so a form given as the control does not answer itself.
    // Without a form around it the answer is null.
    for (MarkupNode* up = control->ParentNode(); up; up = up->ParentNode())
      if (up->Type() == HTML_ELEMENT_FORM) return up;
    return nullptr;
  }
  Status ResetForm(MarkupNode* form) override {
    log_->Add("reset", form);
    return STATUS_OK;
  }
  // Only logged: the pressed element stays as it is until SetPressedElement changes it.
  void DropPendingPress() override { log_->Add("drop-press"); }
  MarkupNode* PressedElement() override { return pressed; }
  void SetPressedElement(MarkupNode* element) override { pressed = element; }
  bool HasPointerCapture() override { return false; }
  bool AllowsSelection() override { return true; }
  // This and the two calls below log their name without the coordinates, so a test sees which
  // selection step was chosen but not where.
  Status ExtendSelectionTo(int32_t, int32_t) override { return Logged("extend-selection"); }
  Status SelectWordAtPress(int32_t, int32_t) override { return Logged("select-word"); }
  Status StartSelectionAt(int32_t, int32_t) override { return Logged("start-selection"); }
  bool PressLeftSelection() override { return left_selection; }
  bool AllowsClickOverSelection() override { return false; }
  Status HandleMouseEvent(int32_t type, MarkupNode* target, int32_t, int32_t, uint32_t,
                          uint32_t) override {
    // Types 7 and 29 get names of their own; all others share "mouse", so the log does not tell
    // them apart.
    log_->Add(type == 7 ? "click" : type == 29 ? "dblclick" : "mouse", target);
    return STATUS_OK;
  }
  void RunQueuedActions() override { log_->Add("queued"); }
  void RaiseErrorStatus(Status status) override {
    // The value follows without a colon, so a status of -2 reads "raise-2".
    log_->Add(("raise" + std::to_string(status.Value())).c_str());
  }

  bool confirms_wml = true;
  bool may_navigate = true;
  bool left_selection = false;
  Status follow_status = STATUS_OK;
  MarkupNode* pressed = nullptr;

 private:
  // A null text gives an empty string, so a link without a target logs two bars in a row:
  // "follow:<url>||<type>".
  static std::string Narrow(const uni_char* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
  }
  Status Logged(const char* call) {
    log_->Add(call);
    return STATUS_OK;
  }
  CallLog* log_;
};

}  // namespace doctree_testing
