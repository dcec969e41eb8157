// What validation and the form events ask of the page document: its
// report-invalid flag, the layout and highlight of a control, the script
// side that runs "invalid" handlers, and the entry that sends a form event
// in the running script task. The page area implements it; until the DOM
// exists, the script side answers that no handler waits.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/association/form_association_document.h"

class FormScriptTask;
class MarkupNode;

// Event types forms send.
inline constexpr int32_t FORM_EVENT_CLICK = 7;
inline constexpr int32_t FORM_EVENT_CHANGE = 24;
inline constexpr int32_t FORM_EVENT_SUBMIT = 25;
inline constexpr int32_t FORM_EVENT_INPUT = 31;
inline constexpr int32_t FORM_EVENT_INVALID = 46;
inline constexpr int32_t FORM_EVENT_FORMINPUT = 47;
inline constexpr int32_t FORM_EVENT_FORMCHANGE = 48;
inline constexpr int32_t FORM_EVENT_REPETITION_ADDED = 49;
inline constexpr int32_t FORM_EVENT_REPETITION_REMOVED = 50;
inline constexpr int32_t FORM_EVENT_REPETITION_MOVED = 51;

class FormValidationDocument : public virtual FormAssociationDocument {
 public:
  // Set while a validation with events may still show its one message.
  virtual bool GetReportInvalid() = 0;
  virtual void SetReportInvalid(bool on) = 0;
  virtual bool HasLayoutObject(MarkupNode* element) = 0;
  // Moves the highlight to the element when the document is interactive.
  virtual void HighlightElement(MarkupNode* element) = 0;
  // A handler for the event on the element's event path, or the DOM
  // environment's answer once there is one.
  virtual bool HasEventHandler(MarkupNode* element, int32_t event) = 0;
  [[nodiscard]] virtual Status ConstructScriptEnvironment() = 0;
  // A new task registered with the scheduler after the given one; null
  // without a scheduler or when it refuses.
  [[nodiscard]] virtual Status MakeScriptTask(FormScriptTask* after, FormScriptTask** out) = 0;
  // Hands the event to the DOM environment; *queued when it waits in the
  // task instead of having run.
  [[nodiscard]] virtual Status SendDomEvent(int32_t event, MarkupNode* target, FormScriptTask* task,
                                            bool* queued) = 0;
  // The page document's event entry, in the running script task if any.
  [[nodiscard]] virtual Status HandleFormEvent(int32_t event, MarkupNode* target) = 0;
  // The tree side changes to the document's elements go through.
  virtual DocumentContext GetDocumentContext() = 0;
};
