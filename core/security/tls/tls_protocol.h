// The handshake step lists of a connection: what the server may send next
// and what the client still has to do, each an ordered list of steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/error_status.h"
#include "core/security/tls/tls_struct.h"

// Message type of a step that is not a handshake message.
inline constexpr uint32_t TLS_STEP_NO_MESSAGE = 255;

// Incoming states.
inline constexpr uint32_t TLS_STEP_ANY_TIME = 1;
inline constexpr uint32_t TLS_STEP_OPTIONAL = 4;
inline constexpr uint32_t TLS_STEP_REQUIRED = 5;
inline constexpr uint32_t TLS_STEP_DONE = 6;
// Outgoing states; a placeholder is TLS_STEP_ANY_TIME and is passed over.
inline constexpr uint32_t TLS_STEP_TO_RUN = 7;
inline constexpr uint32_t TLS_STEP_RUN = 8;
inline constexpr uint32_t TLS_STEP_STOP = 9;

// Actions for the link.
inline constexpr uint32_t TLS_ACTION_NONE = 0;
inline constexpr uint32_t TLS_ACTION_HANDLE = 1;
inline constexpr uint32_t TLS_ACTION_SEND = 2;
inline constexpr uint32_t TLS_ACTION_SEND_CHANGE_CIPHER_SPEC = 3;
inline constexpr uint32_t TLS_ACTION_NO_CLIENT_CERTIFICATE = 5;
inline constexpr uint32_t TLS_ACTION_COMPLETE = 7;
inline constexpr uint32_t TLS_ACTION_RENEGOTIATE = 8;
// What CheckIncoming answers for a message the list does not allow.
inline constexpr uint32_t TLS_ACTION_UNEXPECTED = 9;

struct HandshakeStep {
  uint32_t id;
  uint32_t message_type;
  uint32_t state;
  uint32_t action;
  HandshakeStep* next;
};

// One step to add, as the schedule tables list them.
struct HandshakeStepRow {
  enum List : uint8_t { INCOMING, OUTGOING };
  enum Position : uint8_t { FIRST = 0, BEFORE = 1, AFTER = 2, LAST = 3 };
  List list;
  uint32_t id;
  uint32_t message_type;
  uint32_t state;
  uint32_t action;
  Position position;
  uint32_t reference;
};

class TlsProtocol : public ErrorStatus {
 public:
  enum class List { INCOMING, OUTGOING };

  explicit TlsProtocol(const ProtocolVersion& version) : version_(version) {}
  ~TlsProtocol() override;

  const ProtocolVersion& Version() const { return version_; }

  // BEFORE or AFTER a missing reference puts the step last; out of memory
  // raises (511, 336) and the step is missing.
  void AddStep(List list, uint32_t id, uint32_t message_type, uint32_t state, uint32_t action,
               HandshakeStepRow::Position position = HandshakeStepRow::LAST,
               uint32_t reference = 0);
  void AddRows(const HandshakeStepRow* rows, size_t count);
  // The first step with the id; only_that keeps the steps after it.
  void RemoveSteps(List list, uint32_t id, bool only_that);
  // 0 when there is no such step.
  uint32_t StepState(List list, uint32_t id) const;
  const HandshakeStep* First(List list) const { return Head(list); }

  // The action of the step the message fulfils, or TLS_ACTION_UNEXPECTED
  // after raising (2, 10).
  virtual uint32_t CheckIncoming(uint32_t message_type);
  // The next outgoing action and its message type; 0 with 255 when none.
  uint32_t NextOutgoingStep(uint32_t* message_type);

 protected:
  void ClearList(List list);

 private:
  HandshakeStep*& Head(List list) { return list == List::INCOMING ? incoming_ : outgoing_; }
  HandshakeStep* Head(List list) const { return list == List::INCOMING ? incoming_ : outgoing_; }

  ProtocolVersion version_;
  HandshakeStep* incoming_ = nullptr;
  HandshakeStep* outgoing_ = nullptr;
};
