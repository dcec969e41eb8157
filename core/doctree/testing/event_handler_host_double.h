// A script side for handler attributes that records what it is asked
// ("construct", "object:<tag>", "handler:<tag>:<type>=<text>") and answers
// as told.
#pragma once

#include <string>

#include "core/doctree/hooks/event_handler_host.h"
#include "core/doctree/testing/document_service_doubles.h"

namespace doctree_testing {

// Logs what the script side is asked to make and keeps just enough state to answer later
// questions: whether an environment exists, and which one element has a node object. Failures are
// chosen by the status fields and by the number of the handler that is to fail.
class EventHandlerHostDouble : public EventHandlerHost {
 public:
  explicit EventHandlerHostDouble(CallLog* log) : log_(log) {}

  Status ConstructScriptEnvironment() override {
    log_->Add("construct");
    // A failing construction is logged but leaves has_environment unchanged.
    if (construct_status != STATUS_OK) return construct_status;
    // With makes_environment false the call succeeds and still makes no environment; one that
    // already exists is kept.
    has_environment = makes_environment || has_environment;
    return STATUS_OK;
  }
  bool HasScriptEnvironment() override { return has_environment; }
  bool IsScriptingEnabled() override { return scripting_enabled; }
  bool HasNodeObject(MarkupNode* element) override { return element == object_of; }
  Status MakeNodeObject(MarkupNode* element) override {
    log_->Add("object", element);
    // Only the latest element is remembered: after an object for a second element, HasNodeObject
    // answers false for the first.
    if (object_status == STATUS_OK) object_of = element;
    return object_status;
  }
  Status SetHandlerFromText(MarkupNode* element, int32_t type, const uni_char* text,
                            int32_t length) override {
    std::string entry = "handler:" + TagOf(element) + ":" + std::to_string(type) + "=";
    // Exactly length units are read, so the text needs no terminator.
    for (int32_t i = 0; i < length; ++i) entry += static_cast<char>(text[i]);
    log_->Add(entry.c_str());
    // Each call counts, the failing one too. With fail_handler_at 2 the first call succeeds, the
    // second answers STATUS_NO_MEMORY and the third succeeds again; all three are in the log.
    return ++handlers_set == fail_handler_at ? STATUS_NO_MEMORY : STATUS_OK;
  }
  bool HasListenerOnElement(MarkupNode* element, int32_t) override {
    log_->Add("listener-on", element);
    return listens;
  }
  bool HasListener(MarkupNode* element, int32_t) override {
    log_->Add("listener", element);
    return listens;
  }

  bool has_environment = false;
  bool makes_environment = true;
  bool scripting_enabled = true;
  bool listens = false;
  Status construct_status = STATUS_OK;
  Status object_status = STATUS_OK;
  int32_t fail_handler_at = 0;  // 0: never
  MarkupNode* object_of = nullptr;

 private:
  CallLog* log_;
  int32_t handlers_set = 0;
};

}  // namespace doctree_testing
