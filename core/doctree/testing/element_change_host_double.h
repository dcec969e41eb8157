// A page side for attribute-change reactions that records each call in a
// CallLog ("load:<url>|<kind>", "event:<type>", "open:<url>",
// "canvas:<size>|<side>", "rebind", "rename-form", "regroup", "input-type", "control-state",
// "disabled", "frame:<code>" with the element) and answers as told.
#pragma once

#include <string>

#include "core/base/strings/uni_string.h"
#include "core/doctree/hooks/element_change_host.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/testing/document_service_doubles.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_handle.h"

namespace doctree_testing {

// Turns each reaction into a log entry and answers from the public fields. The number or URL of a
// call goes into the entry's name and the element's tag is added by the log, so a canvas resized
// to 120 in height reads "canvas:120|height:<canvas>". The log and the record are borrowed.
class ElementChangeHostDouble : public ElementChangeHost {
 public:
  explicit ElementChangeHostDouble(CallLog* log) : log_(log) {}

  bool IsShown() override { return shown; }
  bool ShowsImages() override { return images; }
  int32_t LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind) override {
    // The temporary string lives until the call ends, and the log appends its characters to its
    // own text, so no pointer to it remains.
    log_->Add(("load:" + Name(url) + "|" + std::to_string(kind)).c_str(), element);
    // A load that finished and told its element within the call.
    if (record_sends_event && record) record->SetFlag(InlineLoadRecord::FLAG_EVENT_SENT, true);
    return load_answer;
  }
  Status SendEvent(MarkupNode* element, int32_t type) override {
    log_->Add(("event:" + std::to_string(type)).c_str(), element);
    return STATUS_OK;
  }
  Status OpenInElementFrame(MarkupNode* element, const UrlHandle& url, bool* opened) override {
    *opened = has_frame;
    // The attempt is logged either way, as "open:" or "no-frame:". A missing frame is told by
    // *opened alone, since the status is OK in both cases.
    log_->Add(((has_frame ? "open:" : "no-frame:") + Name(url)).c_str(), element);
    return STATUS_OK;
  }
  Status ResizeCanvas(MarkupNode* canvas, int32_t size, bool vertical) override {
    log_->Add(("canvas:" + std::to_string(size) + (vertical ? "|height" : "|width")).c_str(),
              canvas);
    return STATUS_OK;
  }
  Status RebindXmlEventsListeners() override {
    log_->Add("rebind");
    return STATUS_OK;
  }
  Status RenameForm(MarkupNode* form) override {
    log_->Add("rename-form", form);
    return STATUS_OK;
  }
  Status RegroupRadio(MarkupNode* radio) override {
    log_->Add("regroup", radio);
    return STATUS_OK;
  }
  Status ChangeInputType(MarkupNode* input) override {
    log_->Add("input-type", input);
    return STATUS_OK;
  }
  Status FieldAttributeChanged(MarkupNode* input, int32_t code, bool in_document) override {
    // The suffix keeps apart the same attribute code told for a control in the document and for
    // one outside it.
    log_->Add(("field:" + std::to_string(code) + (in_document ? "|in" : "|out")).c_str(), input);
    return STATUS_OK;
  }
  Status ApplyControlState(MarkupNode* control) override {
    log_->Add("control-state", control);
    return STATUS_OK;
  }
  // Unlike its neighbours this call has no status, so a test cannot make it fail.
  void ControlDisabled(MarkupNode* element) override { log_->Add("disabled", element); }
  Status FrameAttributeChanged(MarkupNode* element, int32_t code) override {
    log_->Add(("frame:" + std::to_string(code)).c_str(), element);
    return STATUS_OK;
  }

  bool shown = true;
  bool images = true;
  bool has_frame = true;
  int32_t load_answer = 1;
  bool record_sends_event = false;
  InlineLoadRecord* record = nullptr;

 private:
  static std::string Name(const UrlHandle& url) {
    UniString name;
    // The name is built without credentials, so a user name or password in a URL does not show in
    // the log. A failure becomes a marker text in the entry, because this helper has no status to
    // answer.
    if (url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name) != STATUS_OK) return "<no memory>";
    std::string out;
    // Each unit is narrowed to one byte, which keeps ASCII names as they are; a null text gives an
    // empty name.
    for (const uni_char* text = name.CStr(); text && *text; ++text) out += static_cast<char>(*text);
    return out;
  }
  CallLog* log_;
};

}  // namespace doctree_testing
