/*
 * Gathers what goes wrong while a TLS structure is read into one pending error, and reads,
 * compares and writes two-byte versions. Parts added with AddForwardingPart report to the
 * structure, ReadFrom raises failures of the read itself, and Validate, asked after reading, turns
 * both into a yes or no.
 */
#include "core/security/tls/tls_struct.h"

void TlsStruct::AddForwardingPart(RecordElement* part, ErrorStatus* status) {
  if (part == nullptr) return;
  AddPart(part);
  if (status) status->ForwardAndCheck(this);
}

bool TlsStruct::Validate(ErrorFields* info) {
  if (GetError(info)) return false;
  if (!IsComplete()) {
    if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  return true;
}

Status TlsStruct::ReadFrom(RecordSource& source) {
  Status status = TaggedRecord::ReadFrom(source);
  // An error already pending stays, so the general status of the read does not replace what a part
  // reported.
  if (status.IsError() && status != STATUS_NEED_DATA && !IsPending()) RaiseStatus(status);
  return status;
}

ErrorInfo::ErrorInfo() {
  AddPart(&fields_.level);
  AddPart(&fields_.description);
}

ErrorInfo::ErrorInfo(uint32_t level, uint32_t description) : ErrorInfo() {
  // The setter rules live in ErrorStatus; borrow them through a scratch one.
  ErrorStatus rules;
  rules.SetError(level, description);
  fields_.Set(rules.Error().Level(), rules.Error().Description());
}

bool ErrorInfo::HasNoError(ErrorFields* info) {
  if (GetError(info)) return false;
  return IsValidAlertLevel(Level(), info) && IsValidAlertDescription(Description(), info);
}

ProtocolVersion::ProtocolVersion(uint8_t major, uint8_t minor)
    : initial_{major, minor}, major_(major), minor_(minor) {}

void ProtocolVersion::Assign(const ProtocolVersion& other) { Set(other.major_, other.minor_); }

void ProtocolVersion::Set(uint8_t major, uint8_t minor) {
  major_ = major;
  minor_ = minor;
}

int ProtocolVersion::Compare(uint8_t major, uint8_t minor) const {
  if (major_ != major) return major_ < major ? -1 : 1;
  if (minor_ != minor) return minor_ < minor ? -1 : 1;
  return 0;
}

Status ProtocolVersion::ReadFrom(RecordSource& source) {
  // got_ keeps a first byte from one call to the next; only a finished version starts over. major_
  // and minor_ hold their old values until both bytes are in.
  if (got_ == 2) got_ = 0;
  RETURN_IF_ERROR(ReadExactly(source, buffer_, 2, &got_));
  Set(buffer_[0], buffer_[1]);
  return STATUS_OK;
}

Status ProtocolVersion::WriteTo(RecordSink& target, int) const {
  const uint8_t bytes[2] = {major_, minor_};
  return target.Write(bytes, 2);
}

void ProtocolVersion::Clear() {
  Set(initial_[0], initial_[1]);
  got_ = 0;
}

uint8_t* StoreBigEndian(uint8_t* buffer, uint32_t value, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    size_t shift = 8 * (n - 1 - i);
    // Shifting a 32-bit value by 32 or more is undefined, hence the test: 0x0102 in 5 bytes gives
    // 00 00 00 01 02.
    buffer[i] = shift < 32 ? uint8_t(value >> shift) : 0;
  }
  return buffer + n;
}
