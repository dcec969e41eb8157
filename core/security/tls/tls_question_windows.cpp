/*
 * Routes a CertDialog to the listener of its window, or to the default listener, both to show it
 * and to withdraw it. The installed TlsQuestionWindows is not owned and must stay valid while it
 * is set.
 */
#include "core/security/tls/tls_question_windows.h"

#include "core/security/cert/cert_dialog.h"

namespace {

TlsQuestionWindows* g_windows = nullptr;

TlsQuestionListener* ListenerFor(const CertDialog& question) {
  if (g_windows == nullptr) return nullptr;
  TlsQuestionListener* listener = g_windows->WindowListener(question.window);
  return listener ? listener : g_windows->DefaultListener();
}

}  // namespace

void SetTlsQuestionWindows(TlsQuestionWindows* windows) noexcept { g_windows = windows; }

TlsQuestionWindows* CurrentTlsQuestionWindows() noexcept { return g_windows; }

bool TlsShowQuestion(CertDialog& question) {
  TlsQuestionListener* listener = ListenerFor(question);
  return listener != nullptr && listener->AskSecurityQuestion(question, question.Choices());
}

void TlsWithdrawQuestion(CertDialog& question) {
  // The listener is looked up afresh, not remembered from the showing, so the question's window
  // must not change in between. With no listener, nothing happens.
  if (TlsQuestionListener* listener = ListenerFor(question)) listener->WithdrawSecurityQuestion(question);
}
