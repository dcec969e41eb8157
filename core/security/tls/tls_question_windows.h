// How a question to the user about a secure connection (a certificate
// problem, or which client certificate to send) reaches the user
// interface: the listener of the window it is asked in, or the embedding's
// default listener. The question is a CertDialog; the user answers through
// its Answer, which posts the dialog's answer message to the link that
// asked. Core thread only.
#pragma once

#include <cstdint>

class CertDialog;
class MessageRouter;

// The message's answer: 1 accepts, 6 counts as 1; anything else refuses.
inline bool TlsAnswerAccepts(int64_t answer) { return answer == 1 || answer == 6; }

class TlsQuestionListener {
 public:
  virtual ~TlsQuestionListener() = default;
  // False when the question cannot be put. Otherwise the user interface
  // answers once through question.Answer; the dialog stays the asker's and
  // is not touched after that answer or after it is withdrawn.
  virtual bool AskSecurityQuestion(CertDialog& question, uint32_t choices) = 0;
  // The question's connection ended before an answer: the dialog goes now.
  virtual void WithdrawSecurityQuestion(CertDialog& question) = 0;
};

// The embedding's side: the listener of a window by its id, and the
// default listener for questions of no known window.
class TlsQuestionWindows {
 public:
  virtual ~TlsQuestionWindows() = default;
  // Null when the window has no listener.
  virtual TlsQuestionListener* WindowListener(MessageRouter* window) = 0;
  // Null when it cannot be made.
  virtual TlsQuestionListener* DefaultListener() = 0;
};

// None installed: no question can be shown.
void SetTlsQuestionWindows(TlsQuestionWindows* windows) noexcept;
TlsQuestionWindows* CurrentTlsQuestionWindows() noexcept;

// Hands the question over with the choices of its kind; false when nobody
// took it.
bool TlsShowQuestion(CertDialog& question);
// Tells the listener that had the question that it is gone.
void TlsWithdrawQuestion(CertDialog& question);
