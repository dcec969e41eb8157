/*
 * Builds the lines of a security question, works out which answers it allows, and passes it to a
 * listener found through the installed TlsQuestionWindows. That object is kept as a plain pointer
 * and is not freed here, so it must outlive its installation.
 */
#include "core/security/tls/tls_question.h"

#include "core/base/memory/own.h"

namespace {

TlsQuestionWindows* g_windows = nullptr;

}  // namespace

Status TlsQuestion::AddLine(uint32_t text_id, const uni_char* first, const uni_char* second) {
  // The line joins the list only once its texts are set, so a failed copy frees it and leaves the
  // list alone.
  Own<TlsWarningLine> line = MakeOwn<TlsWarningLine>();
  if (!line) return STATUS_NO_MEMORY;
  line->text_id = text_id;
  if (first) RETURN_IF_ERROR(line->first.Set(first));
  if (second) RETURN_IF_ERROR(line->second.Set(second));
  return lines.Add(std::move(line));
}

uint32_t TlsQuestion::Choices() const {
  // A certificate choice gives 4 | 2 = 6, whatever may_accept says.
  if (kind == KIND_CLIENT_CERTIFICATE) return CHOICE_CHOOSE | CHOICE_REFUSE;
  return (may_accept ? CHOICE_ACCEPT : 0) | CHOICE_REFUSE;
}

void SetTlsQuestionWindows(TlsQuestionWindows* windows) noexcept { g_windows = windows; }

TlsQuestionWindows* CurrentTlsQuestionWindows() noexcept { return g_windows; }

bool TlsShowQuestion(TlsQuestion& question) {
  if (g_windows == nullptr) return false;
  TlsQuestionListener* listener = g_windows->WindowListener(question.window);
  // The default listener stands in for a missing one, not for one that declines.
  if (listener == nullptr) listener = g_windows->DefaultListener();
  return listener != nullptr && listener->AskSecurityQuestion(question, question.Choices());
}
