#include "core/base/records/error_status.h"

const uint16_t AlertDescriptionTable::CODES[COUNT] = {
    0,     // close_notify
    10,    // unexpected_message
    20,    // bad_record_mac
    21,    // decryption_failed
    22,    // record_overflow
    30,    // decompression_failure
    40,    // handshake_failure
    41,    // no_certificate
    42,    // bad_certificate
    43,    // unsupported_certificate
    44,    // certificate_revoked
    45,    // certificate_expired
    46,    // certificate_unknown
    47,    // illegal_parameter
    48,    // unknown_ca
    49,    // access_denied
    50,    // decode_error
    51,    // decrypt_error
    60,    // export_restriction
    70,    // protocol_version
    71,    // insufficient_security
    80,    // internal_error, and every unlisted description
    86,    // inappropriate_fallback
    90,    // user_canceled
    100,   // no_renegotiation
    808,   // accepted, raised by nothing
    298,   // accepted, raised by nothing
    554,   // certificate rejected by chain verification
    810,   // accepted, raised by nothing
    296,   // accepted, raised by nothing
    552,   // version fallbacks exhausted
    336,   // out of memory
    317,   // certificate not yet valid
    592,   // no protocol version enabled
    848,   // security library unavailable
    1104,  // security options missing or allowing no connection
    1360,  // accepted, raised by nothing
    1616,  // accepted, raised by nothing
    1872,  // accepted, raised by nothing
    346,   // the negotiated suite does not encrypt
    1066,  // OCSP response unusable
    1322,  // OCSP response signature does not verify
    327,   // server's Diffie-Hellman group too small
    304,   // missing issuer certificate being downloaded
    560,   // accepted, raised by nothing
    2128,  // accepted, raised by nothing
};

namespace {

void RecordInternalError(ErrorFields* info) {
  if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
}

}  // namespace

void ErrorFields::CopyFrom(const ErrorFields& other) {
  if (&other == this) return;
  Set(other.Level(), other.Description());
  text.Free();
  if (other.text.Length() > 0 && text.Write(other.text.Data(), other.text.Length()).IsError()) {
    text.Free();
  }
}

bool IsValidAlertLevel(uint32_t level, ErrorFields* info) {
  if (level <= ALERT_LEVEL_FATAL) return true;
  RecordInternalError(info);
  return false;
}

bool IsValidAlertDescription(uint32_t description, ErrorFields* info) {
  for (uint16_t code : AlertDescriptionTable::CODES) {
    if (code == description) return true;
  }
  RecordInternalError(info);
  return false;
}

void ErrorListenerLink::Detach() noexcept {
  listener_ = nullptr;
  Unlink();
}

void ErrorListenerLink::Signal(int32_t code) { owner_->Signal(code); }

void ErrorListenerLink::Attach(ErrorStatus* listener) noexcept {
  listener_ = listener;
  if (listener) {
    MoveInto(&listener->children_);
  } else {
    Unlink();
  }
}

ErrorStatus::~ErrorStatus() {
  link_.Detach();
  children_.DetachAll();
}

void ErrorStatus::Signal(int32_t code) {
  if (code == SIGNAL_RESET) Reset();
}

void ErrorStatus::TakeError(const ErrorStatus* from) {
  if (from == nullptr || !from->raised_) return;
  error_.CopyFrom(from->error_);
  NotifyError();
}

bool ErrorStatus::FilterError(const ErrorFields&) { return false; }

bool ErrorStatus::GetError(ErrorFields* out) const {
  if (!IsPending()) return false;
  if (out) out->CopyFrom(error_);
  return true;
}

bool ErrorStatus::HasNoError(ErrorFields* info) { return !GetError(info); }

void ErrorStatus::Reset() {
  error_.Set(ALERT_LEVEL_NONE, ALERT_NO_DESCRIPTION);
  error_.text.Free();
  raised_ = false;
  children_.Broadcast(SIGNAL_RESET).Ignore();
}

void ErrorStatus::SetLevel(uint32_t level) {
  error_.level.SetValue(IsValidAlertLevel(level) ? level : ALERT_LEVEL_UNSPECIFIED);
}

void ErrorStatus::SetDescription(uint32_t description) {
  bool kept = description == ALERT_NO_DESCRIPTION || IsValidAlertDescription(description);
  error_.description.SetValue(kept ? description : ALERT_INTERNAL_ERROR);
}

void ErrorStatus::SetError(uint32_t level, uint32_t description) {
  SetLevel(level);
  SetDescription(description);
}

void ErrorStatus::NotifyError() {
  raised_ = true;
  if (FilterError(error_)) return;
  if (ErrorStatus* listener = link_.Listener()) listener->TakeError(this);
}

void ErrorStatus::RaiseError(uint32_t level, uint32_t description) {
  SetError(level, description);
  NotifyError();
}

void ErrorStatus::RaiseErrorAndRecord(uint32_t level, uint32_t description, ErrorFields* info) {
  SetError(level, description);
  if (info) info->Set(error_.Level(), error_.Description());
  NotifyError();
}

void ErrorStatus::RaiseStatus(Status status) {
  RaiseError(ALERT_LEVEL_UNSPECIFIED,
             status == STATUS_NO_MEMORY ? ALERT_OUT_OF_MEMORY : ALERT_INTERNAL_ERROR);
}

void ErrorStatus::RaiseFromInfo(const ErrorFields& info) {
  error_.CopyFrom(info);
  NotifyError();
}

void ErrorStatus::ForwardAndCheck(ErrorStatus* listener) {
  link_.Attach(listener);
  if (raised_) NotifyError();
}

void ErrorStatus::ForwardBothAndCheck(ErrorStatus* listener, ErrorStatus* first,
                                      ErrorStatus* second) {
  if (first) first->ForwardAndCheck(listener);
  if (second) second->ForwardAndCheck(listener);
}

Status ErrorStatus::ToStatus() const {
  if (!IsPending()) return STATUS_OK;
  return error_.Description() == ALERT_OUT_OF_MEMORY ? STATUS_NO_MEMORY : STATUS_ERROR;
}
