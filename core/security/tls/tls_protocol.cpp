/*
 * Keeps two ordered, singly linked lists of handshake steps and searches them from the head on
 * each query. AddStep and AddRows build the lists, CheckIncoming uses up incoming steps as
 * messages arrive, and NextOutgoingStep hands out the client's next action. The lists own their
 * steps, and handing out a COMPLETE action empties both.
 */
#include "core/security/tls/tls_protocol.h"

#include "core/base/memory/core_alloc.h"

TlsProtocol::~TlsProtocol() {
  ClearList(List::INCOMING);
  ClearList(List::OUTGOING);
}

void TlsProtocol::ClearList(List list) {
  // Head gives a reference to the member itself, so the loop leaves the list null and ready to be
  // filled again.
  HandshakeStep*& head = Head(list);
  while (head) {
    HandshakeStep* next = head->next;
    CoreFree(head);
    head = next;
  }
}

void TlsProtocol::AddStep(List list, uint32_t id, uint32_t message_type, uint32_t state,
                          uint32_t action, HandshakeStepRow::Position position,
                          uint32_t reference) {
  auto* step = static_cast<HandshakeStep*>(CoreAlloc(sizeof(HandshakeStep)));
  if (step == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  *step = HandshakeStep{id, message_type, state, action, nullptr};
  // Holding the link that points at a step, not the step, makes inserting at the head the same
  // operation as inserting further on.
  HandshakeStep** link = &Head(list);
  if (position == HandshakeStepRow::FIRST) {
    step->next = *link;
    *link = step;
    return;
  }
  if (position == HandshakeStepRow::BEFORE || position == HandshakeStepRow::AFTER) {
    HandshakeStep** at = link;
    while (*at && (*at)->id != reference) at = &(*at)->next;
    if (*at) {
      if (position == HandshakeStepRow::AFTER) at = &(*at)->next;
      step->next = *at;
      *at = step;
      return;
    }
  }
  while (*link) link = &(*link)->next;
  *link = step;
}

void TlsProtocol::AddRows(const HandshakeStepRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const HandshakeStepRow& row = rows[i];
    AddStep(row.list == HandshakeStepRow::INCOMING ? List::INCOMING : List::OUTGOING, row.id,
            row.message_type, row.state, row.action, row.position, row.reference);
  }
}

void TlsProtocol::RemoveSteps(List list, uint32_t id, bool only_that) {
  HandshakeStep** link = &Head(list);
  while (*link && (*link)->id != id) link = &(*link)->next;
  if (*link == nullptr) return;
  if (only_that) {
    HandshakeStep* step = *link;
    *link = step->next;
    CoreFree(step);
    return;
  }
  // The list is cut at this link before the detached tail, the found step included, is freed.
  HandshakeStep* step = *link;
  *link = nullptr;
  while (step) {
    HandshakeStep* next = step->next;
    CoreFree(step);
    step = next;
  }
}

uint32_t TlsProtocol::StepState(List list, uint32_t id) const {
  for (const HandshakeStep* step = Head(list); step; step = step->next) {
    if (step->id == id) return step->state;
  }
  return 0;
}

uint32_t TlsProtocol::CheckIncoming(uint32_t message_type) {
  for (HandshakeStep* step = incoming_; step; step = step->next) {
    // The first step of this type decides: once it is DONE, a repeat of the message raises the
    // error.
    if (step->message_type == message_type) {
      if (step->state == TLS_STEP_ANY_TIME) return step->action;
      if (step->state == TLS_STEP_OPTIONAL || step->state == TLS_STEP_REQUIRED) {
        step->state = TLS_STEP_DONE;
        return step->action;
      }
      break;
    }
    // Optional and finished steps may be passed over, but a pending required step blocks whatever
    // follows it.
    if (step->state == TLS_STEP_REQUIRED) break;
  }
  RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
  return TLS_ACTION_UNEXPECTED;
}

uint32_t TlsProtocol::NextOutgoingStep(uint32_t* message_type) {
  for (HandshakeStep* step = outgoing_; step; step = step->next) {
    // Steps behind a STOP are held back for as long as it is in the list.
    if (step->state == TLS_STEP_STOP) break;
    if (step->state != TLS_STEP_TO_RUN) continue;
    step->state = TLS_STEP_RUN;
    *message_type = step->message_type;
    // Copied first because ClearList frees the step itself.
    uint32_t action = step->action;
    if (action == TLS_ACTION_COMPLETE) {
      ClearList(List::INCOMING);
      ClearList(List::OUTGOING);
    }
    return action;
  }
  *message_type = TLS_STEP_NO_MESSAGE;
  return TLS_ACTION_NONE;
}
