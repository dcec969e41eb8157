// A question to the user about a secure connection (a certificate problem,
// or which client certificate to send) and the way it reaches the user
// interface: the listener of the window it is asked in, or the embedding's
// default listener. The answer comes back later as a message on the core's
// main router, addressed to the link that asked.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/messages/message_ids.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/strings/uni_string.h"
#include "core/security/tls/tls_client_certificates.h"
#include "core/security/tls/tls_vector.h"

class MessageRouter;

// One line of a question: a UI string and up to two texts it shows.
struct TlsWarningLine {
  uint32_t text_id = 0;
  UniString first;
  UniString second;
};

class TlsQuestion {
 public:
  static constexpr int KIND_CLIENT_CERTIFICATE = 3;
  static constexpr uint32_t CHOICE_ACCEPT = 1;
  static constexpr uint32_t CHOICE_REFUSE = 2;
  static constexpr uint32_t CHOICE_CHOOSE = 4;

  // 1 accepts, 6 counts as 1; anything else refuses.
  static bool Accepts(int64_t answer) { return answer == 1 || answer == 6; }

  // STATUS_NO_MEMORY leaves the lines as they were.
  Status AddLine(uint32_t text_id, const uni_char* first = nullptr, const uni_char* second = nullptr);
  // What the user may answer, by kind.
  uint32_t Choices() const;

  // The verification outcome, or KIND_CLIENT_CERTIFICATE.
  int kind = 0;
  ByteArrayRecord certificate;
  CertificateList chain;
  UniString url;
  UniString host;
  uint16_t port = 0;
  UniString suite;
  uint16_t version = 0;
  uint32_t error_level = 0;
  uint32_t error_description = 0;
  OwningPtrVector<TlsWarningLine> lines;
  // The window asked in, as the layer above names it; null when none.
  MessageRouter* window = nullptr;
  MessageId answer_message = MSG_TLS_CERT_ANSWER;
  uint32_t link_id = 0;
  bool may_accept = false;
  bool expiry = false;
  int answer = 0;
  // The client certificates offered (kind 3) and the one chosen, 1-based
  // (0: none).
  Own<ClientCertCandidates> candidates;
  int chosen = 0;
};

class TlsQuestionListener {
 public:
  virtual ~TlsQuestionListener() = default;
  // False when the question cannot be put; otherwise the answer follows as
  // the question's message with its link id.
  virtual bool AskSecurityQuestion(TlsQuestion& question, uint32_t choices) = 0;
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

// Hands the question over; false when nobody took it.
bool TlsShowQuestion(TlsQuestion& question);
