/*
 * Gathers one handshake message at a time from a record source, has the holder parse and process
 * it, and in the other direction has the holder build a message and writes it out. Process works
 * only after Read has completed a message, whose bytes then stay available until the next Read or
 * ForgetMessage. The bound connection state is shared: the nested context reaches the session and
 * key exchange through it on each call, so a later Bind takes effect at once.
 */
#include "core/security/tls/tls_handshake_messages.h"

#include "core/base/records/record_element.h"
#include "core/base/time/current_time.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"

namespace {

// One type byte, then a three-byte body length with the high byte first.
constexpr size_t HEADER_SIZE = 4;

}  // namespace

// Each list is filled only while it is empty, so suites or methods already on the state are kept.
// Missing settings or preferences count as success and leave the state as it is.
Status TlsFillHelloOffer(TlsConnectionState& state) {
  TlsSettings* settings = state.Settings();
  TlsSuitePreferences* preferences = settings ? settings->GetSuitePreferences() : nullptr;
  if (preferences == nullptr) return STATUS_OK;
  if (state.OfferedSuites().Vector().Count() == 0) {
    RETURN_IF_ERROR(state.OfferedSuites().Vector().CopyFrom(preferences->Offered().Vector()));
  }
  if (state.OfferedCompression().Vector().Count() == 0) {
    RETURN_IF_ERROR(state.OfferedCompression().Vector().CopyFrom(preferences->Compression().Vector()));
  }
  return STATUS_OK;
}

TlsSession* TlsHolderMessages::SessionContext::Session() const {
  return owner_.state_ ? owner_.state_->Session() : nullptr;
}

// Without a session the caller gets none_, which this context owns: the reference is valid, but
// what is written there reaches no session.
ByteArrayRecord& TlsHolderMessages::SessionContext::SessionOcspResponse() {
  TlsSession* session = Session();
  return session ? session->OcspResponse() : none_;
}

ByteArrayRecord& TlsHolderMessages::SessionContext::SessionOcspRequest() {
  TlsSession* session = Session();
  return session ? session->OcspRequest() : none_;
}

void TlsHolderMessages::SessionContext::SetSessionAskedForStatus() {
  if (TlsSession* session = Session()) session->SetOcspRequested(true);
}

Status TlsHolderMessages::SessionContext::MakeOcspRequestExtensions(ByteArrayRecord& out) {
  out.Free();
  return STATUS_OK;
}

int TlsHolderMessages::SessionContext::NextKeyExchangeStep() {
  TlsConnectionState* state = owner_.state_;
  TlsKeyExchange* exchange = state ? state->KeyExchange() : nullptr;
  if (exchange == nullptr) {
    if (state) state->RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return TLS_NEXT_STOP;
  }
  return exchange->VerifyServerCertificate();
}

// context_ is declared before holder_ and so outlives the holder that was given its address; keep
// that order.
TlsHolderMessages::TlsHolderMessages() { holder_.SetMessageContext(&context_); }

TlsHolderMessages::~TlsHolderMessages() = default;

void TlsHolderMessages::ForgetMessage() {
  holder_.SelectType(TlsHandshake::TYPE_NONE);
  received_.Free();
  complete_ = false;
}

void TlsHolderMessages::Bind(TlsConnectionState* state) {
  state_ = state;
  holder_.Bind(state);
}

void TlsHolderMessages::Offer(const TlsHelloOffer& offer) { holder_.SetHelloOffer(offer); }

size_t TlsHolderMessages::Wanted() const {
  if (received_.Length() < HEADER_SIZE) return HEADER_SIZE;
  const uint8_t* header = received_.Data();
  return HEADER_SIZE + (size_t(header[1]) << 16 | size_t(header[2]) << 8 | header[3]);
}

Status TlsHolderMessages::Read(RecordSource& source) {
  if (complete_) ForgetMessage();
  // A message may span records: its bytes are kept until it is whole.
  uint8_t chunk[512];
  // The target moves, so it is computed again each round: first 4 bytes, then the body as well. A
  // header of 0B 00 01 02 gives 4 + 258 = 262. Asking only for what is missing leaves the next
  // message's bytes in the source.
  for (size_t wanted = Wanted(); received_.Length() < wanted; wanted = Wanted()) {
    size_t n = wanted - received_.Length();
    if (n > sizeof(chunk)) n = sizeof(chunk);
    n = source.Read(chunk, n);
    if (n == 0) return STATUS_NEED_DATA;
    const Status kept = received_.Write(chunk, n);
    if (kept.IsError()) {
      RaiseStatus(kept);
      return kept;
    }
  }
  // Set before parsing, so that the next Read drops a message that failed to parse instead of
  // adding to it.
  complete_ = true;
  holder_.RewindReading();
  MemoryRecordSource whole(received_.Data(), received_.Length());
  const Status read = holder_.ReadFrom(whole);
  // The holder has had all the bytes the header promised, so being incomplete here is a format
  // error and not a wait for data.
  if (read.IsOk() && !holder_.IsComplete()) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_DECODE_ERROR);
    return STATUS_BAD_FORMAT;
  }
  // An error already pending from the parsing is more exact, so it is not overlaid.
  if (read.IsError() && !holder_.IsPending() && !IsPending()) RaiseStatus(read);
  return read.IsError() ? read : STATUS_OK;
}

uint32_t TlsHolderMessages::Type() const { return complete_ ? received_.Data()[0] : NO_MESSAGE; }

int TlsHolderMessages::Process(const TlsProtocolFacts& facts) {
  if (!complete_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return TLS_NEXT_STOP;
  }
  return holder_.Process(state_, facts, GetCurrentTimeSeconds());
}

Status TlsHolderMessages::Prepare(uint32_t type, ByteArrayRecord& out) {
  if (state_ == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return STATUS_ERROR;
  }
  if (type == HandshakeMessage::CLIENT_HELLO) {
    const Status filled = TlsFillHelloOffer(*state_);
    if (filled.IsError()) {
      state_->RaiseStatus(filled);
      return filled;
    }
  }
  TlsStruct* message = nullptr;
  RETURN_IF_ERROR(Trapped([&] { message = holder_.Prepare(int(type), state_); }));
  // The holder can report trouble through a pending error on the state or on itself, so both are
  // tested before the pointer.
  if (state_->IsPending() || holder_.IsPending()) return STATUS_ERROR;
  if (message == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return STATUS_ERROR;
  }
  out.Free();
  const Status written = holder_.WriteTo(out, RecordElement::WRITE_WHOLE);
  if (written.IsError()) RaiseStatus(written);
  return written;
}

Own<TlsHandshakeMessages> TlsMakeHolderMessages() { return MakeOwn<TlsHolderMessages>(); }
