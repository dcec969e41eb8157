// What a submission asks of the page document beyond form association: its
// parse state (charset, base, URL), the window's forced charset, and the
// submission side that opens the request (the target choice, the console).
// The page area implements it.
//
// Core thread only.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/forms/association/form_association_document.h"

class FormScriptTask;
class MarkupDocState;
class UrlHandle;

class FormSubmissionDocument : public virtual FormAssociationDocument {
 public:
  // Null while the document has no parse state.
  virtual const MarkupDocState* GetDocState() = 0;
  // The charset the user forced on the window, or null.
  virtual const char* GetForcedCharset() = 0;
  // Opens the request in the named target (null: the document's own) with
  // the load flags, tied to the script task when there is one; the
  // submitting document comes along so that a javascript: action runs only
  // in a same-origin target.
  [[nodiscard]] virtual Status OpenUrlInTarget(const UrlHandle& url, const uni_char* target, int32_t load_flags,
                                               FormScriptTask* task, FormSubmissionDocument* submitter) = 0;
  virtual void PostConsoleMessage(std::u16string_view text) = 0;
};

// The DOM's event dispatch as forms use it ("invalid", "submit" and the
// repetition events): answers whether the default action may run.
class FormEventDispatcher {
 public:
  virtual ~FormEventDispatcher() = default;
  [[nodiscard]] virtual Status DispatchFormEvent(MarkupNode* target, std::u16string_view type, bool* proceed) = 0;
};
