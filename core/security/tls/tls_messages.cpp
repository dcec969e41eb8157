/*
 * Builds and parses TLS handshake messages and the one-byte cipher change message. Constructors
 * register the fields in wire order, and the TlsStruct base reads and writes them through that
 * list. On input, HandshakeMessage takes a four-byte header, chooses a body class by the type byte
 * and lets that body read a bounded stretch of the source; its saved state lets a read that ran
 * out of data resume. On output, ClientHello encodes its extensions into a single byte field,
 * while ServerHello checks the answer to them. Failures are returned, raised on the message, or
 * both.
 */
#include "core/security/tls/tls_messages.h"

#include <openssl/crypto.h>

#include <utility>

TlsExtension::TlsExtension() {
  AddPart(&type_);
  AddForwardingPart(&data_);
}

ServerName::ServerName() {
  AddPart(&name_type_);
  AddForwardingPart(&name_);
}

void ServerName::SetHostName(std::string_view host) {
  name_type_.SetValue(0);
  name_.SetTrapped(reinterpret_cast<const uint8_t*>(host.data()), host.size());
}

OcspStatusRequest::OcspStatusRequest() {
  AddForwardingPart(&responder_ids_);
  AddForwardingPart(&request_extensions_);
}

CertificateStatusRequest::CertificateStatusRequest() {
  AddPart(&status_type_);
  AddForwardingPart(&request_);
}

// The responder list stays empty, and the extensions come from the context. The session gets its
// own copy, and is marked as having asked only after everything before has succeeded, so a failed
// call does not set the mark.
void OcspStatusRequest::Prepare(TlsMessageContext* context) {
  responder_ids_.Vector().Clear();
  request_extensions_.Free();
  if (context == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  Status status = context->MakeOcspRequestExtensions(request_extensions_);
  if (status.IsError()) {
    request_extensions_.Free();
    RaiseStatus(status);
    return;
  }
  ByteArrayRecord& kept = context->SessionOcspRequest();
  kept.CopyFrom(request_extensions_);
  if (kept.IsPending()) {
    RaiseStatus(kept.ToStatus());
    return;
  }
  context->SetSessionAskedForStatus();
}

void CertificateStatusRequest::PrepareOcsp(TlsMessageContext* context) {
  status_type_.SetValue(OCSP);
  request_.Prepare(context);
}

CertificateStatus::CertificateStatus() {
  AddPart(&status_type_);
  AddForwardingPart(&ocsp_response_);
  AddPart(&rest_);
  SetStatusType(CertificateStatusRequest::OCSP);
}

// Exactly one of the two bodies is included at a time: the OCSP response for that type, the raw
// rest for every other.
void CertificateStatus::SetStatusType(uint32_t type) {
  status_type_.SetValue(type);
  bool ocsp = type == CertificateStatusRequest::OCSP;
  ocsp_response_.SetIncluded(ocsp);
  rest_.SetIncluded(!ocsp);
}

int CertificateStatus::Process(TlsMessageContext* context) {
  if (context == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return STEP_STOP_ON_ERROR;
  }
  if (StatusType() != CertificateStatusRequest::OCSP) {
    RaiseError(ALERT_LEVEL_FATAL, 113);  // stored as (2, 80)
    return STEP_STOP_ON_ERROR;
  }
  // The session's earlier response is dropped even if storing the new one fails. TakeError brings
  // such a failure over to this message, where IsPending() then stops the handshake.
  ByteArrayRecord& kept = context->SessionOcspResponse();
  kept.Reset();
  kept.SetFromElement(&ocsp_response_);
  TakeError(&kept);
  return IsPending() ? STEP_STOP_ON_ERROR : context->NextKeyExchangeStep();
}

// The body must be switched as soon as the type byte is in, because the parts after it are read
// next and only the included one may take the bytes.
Status CertificateStatus::TypeField::ReadFrom(RecordSource& source) {
  RETURN_IF_ERROR(ByteField::ReadFrom(source));
  owner_->SetStatusType(Value());
  return STATUS_OK;
}

ClientHello::ClientHello() {
  AddPart(&version_);
  AddForwardingPart(&random_);
  AddForwardingPart(&session_id_);
  AddForwardingPart(&suites_);
  AddForwardingPart(&compression_);
  AddForwardingPart(&extensions_);
}

bool ClientHello::NamesServer(std::string_view host) {
  if (host.empty() || host.front() == '[') return false;
  return host.find_first_not_of("0123456789.") != std::string_view::npos;
}

// Builds the list in a local and stores the encoded bytes last, so a failure on the way leaves the
// message with no extensions rather than some of them.
Status ClientHello::SetExtensions(std::string_view host, const CertificateStatusRequest* status_request,
                                  const ByteArray* renegotiated) {
  extensions_.Free();
  ExtensionList list;
  TlsVector& vector = list.Vector();
  if (NamesServer(host)) {
    ServerNameList names;
    RETURN_IF_ERROR(names.Vector().SetCount(1));
    names.Vector().At(0)->SetHostName(host);
    RETURN_IF_ERROR(vector.SetCount(vector.Count() + 1));
    TlsExtension* extension = list.Vector().At(vector.Count() - 1);
    extension->Type().SetValue(TlsExtension::SERVER_NAME);
    // SetHostName has no result, so an error from storing the name is picked up here before the
    // list is written.
    RETURN_IF_ERROR(names.ToStatus());
    RETURN_IF_ERROR(names.WriteTo(extension->Data(), WRITE_WHOLE));
  }
  if (status_request) {
    RETURN_IF_ERROR(status_request->ToStatus());
    RETURN_IF_ERROR(vector.SetCount(vector.Count() + 1));
    TlsExtension* extension = list.Vector().At(vector.Count() - 1);
    extension->Type().SetValue(TlsExtension::STATUS_REQUEST);
    RETURN_IF_ERROR(status_request->WriteTo(extension->Data(), WRITE_WHOLE));
  }
  if (renegotiated && renegotiated->Length() != 0) {
    // The verify data goes behind a one-byte length, so 255 is the most it can hold. Twelve bytes
    // of verify data make 13 bytes of extension data, the first being 12.
    if (renegotiated->Length() > 255) return STATUS_ERROR;
    RETURN_IF_ERROR(vector.SetCount(vector.Count() + 1));
    TlsExtension* extension = list.Vector().At(vector.Count() - 1);
    extension->Type().SetValue(TlsExtension::RENEGOTIATION_INFO);
    const uint8_t length = uint8_t(renegotiated->Length());
    RETURN_IF_ERROR(extension->Data().Set(&length, 1));
    RETURN_IF_ERROR(extension->Data().Write(renegotiated->Data(), renegotiated->Length()));
  }
  RETURN_IF_ERROR(list.ToStatus());
  // With nothing to send the field stays empty, instead of holding an encoded empty list.
  if (vector.Count() == 0) return STATUS_OK;
  SecureByteArray encoded;
  RETURN_IF_ERROR(list.WriteTo(encoded, WRITE_WHOLE));
  return extensions_.Set(encoded.Data(), encoded.Length());
}

ServerHello::ServerHello() {
  AddPart(&version_);
  AddForwardingPart(&random_);
  AddForwardingPart(&session_id_);
  AddPart(&suite_);
  AddPart(&compression_);
  AddForwardingPart(&extensions_);
}

// Both results start as false and return to false on failure. Versions below 3.1 and a hello
// without extensions pass unchecked. A missing renegotiation answer is no failure here; it shows
// only in secure_renegotiation_ staying false.
bool ServerHello::CheckExtensions(bool* status_follows, const ByteArray* renegotiated) {
  *status_follows = false;
  secure_renegotiation_ = false;
  if (version_.Compare(3, 1) < 0 || extensions_.Length() == 0) return true;
  ExtensionList list;
  MemoryRecordSource source(extensions_.Data(), extensions_.Length());
  Status status = list.ReadFrom(source);
  // Bytes left behind the list make the hello malformed, even if the list itself was read well.
  bool good = status.IsOk() && source.Remaining() == 0;
  bool named = false;
  const TlsVectorOf<TlsExtension>& vector = list.Vector();
  for (size_t i = 0; good && i < vector.Count(); ++i) {
    const TlsExtension& extension = *vector.At(i);
    if (extension.Type().Value() == TlsExtension::RENEGOTIATION_INFO) {
      // The length byte, then the verify data renegotiated (none in a first
      // handshake).
      const size_t expected = renegotiated ? renegotiated->Length() : 0;
      const ByteArray& data = extension.Data();
      // A second answer is refused through the flag set by the first. In a first handshake the
      // data must be the single byte 0; with 24 bytes of verify data it must be 25 bytes starting
      // with 24. The length test comes first, so the later reads stay inside the data.
      good = !secure_renegotiation_ && data.Length() == expected + 1 && data.Data()[0] == expected &&
             (expected == 0 || CRYPTO_memcmp(data.Data() + 1, renegotiated->Data(), expected) == 0);
      secure_renegotiation_ = true;
    } else if (extension.Data().Length() != 0) {
      good = false;
    } else if (extension.Type().Value() == TlsExtension::SERVER_NAME) {
      good = !named;
      named = true;
    } else if (extension.Type().Value() == TlsExtension::STATUS_REQUEST) {
      *status_follows = true;
    } else {
      good = false;
    }
  }
  if (!good) {
    *status_follows = false;
    secure_renegotiation_ = false;
    // Running out of memory is kept apart from a malformed hello, so the peer's message is not
    // blamed for a local failure.
    if (status == STATUS_NO_MEMORY) {
      RaiseStatus(status);
    } else {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_DECODE_ERROR);
    }
  }
  return good;
}

CertificateMessage::CertificateMessage() { AddForwardingPart(&certificates_); }

Status CertificateMessage::ReadFrom(RecordSource& source) {
  RETURN_IF_ERROR(TlsStruct::ReadFrom(source));
  const TlsVectorOf<Opaque3>& list = certificates_.Vector();
  // A zero-length certificate is refused, but a list with no entries passes.
  for (size_t i = 0; i < list.Count(); ++i) {
    if (list.At(i)->Length() == 0) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return STATUS_BAD_FORMAT;
    }
  }
  return STATUS_OK;
}

CertificateRequest::CertificateRequest() {
  AddForwardingPart(&types_);
  AddForwardingPart(&authorities_);
}

Status CertificateRequest::SetCounts(size_t types, size_t names) {
  RETURN_IF_ERROR(types_.Vector().SetCount(types));
  return authorities_.Vector().SetCount(names);
}

// Answers -1 for an index past the end, which no one-byte type can equal.
int CertificateRequest::Type(size_t index) const {
  const ByteField* type = index < types_.Vector().Count() ? types_.Vector().At(index) : nullptr;
  return type ? int(type->Value()) : -1;
}

ClientKeyExchange::ClientKeyExchange(const ProtocolVersion& version) {
  keys_.SetMaxLength(65535);
  // SSL 3.0 sends the encrypted key without the two-byte length that TLS puts before it.
  if (version.Compare(3, 0) <= 0) keys_.SetRaw(true);
  AddForwardingPart(&keys_);
}

Finished::Finished() { AddForwardingPart(&verify_data_); }

RawBody::RawBody() { AddForwardingPart(&bytes_); }

HandshakeMessage::~HandshakeMessage() { DropBody(); }

HandshakeMessage::HandshakeMessage() : TlsStruct(TAG_PRESENT | LengthFlags(3)) {}

HandshakeMessage::HandshakeMessage(uint8_t type, TlsStruct* body) : HandshakeMessage() {
  SetTag(type);
  body_ = body;
  if (body_) AddForwardingPart(body_);
}

Own<TlsStruct> HandshakeMessage::MakeBody(uint8_t type) {
  switch (type) {
    case HELLO_REQUEST:
    case SERVER_HELLO_DONE:
      return MakeOwn<EmptyBody>();
    case CLIENT_HELLO:
      return MakeOwn<ClientHello>();
    case SERVER_HELLO:
      return MakeOwn<ServerHello>();
    case CERTIFICATE:
      return MakeOwn<CertificateMessage>();
    case CERTIFICATE_REQUEST:
      return MakeOwn<CertificateRequest>();
    case FINISHED:
      return MakeOwn<Finished>();
    case CERTIFICATE_STATUS:
      return MakeOwn<CertificateStatus>();
    default:
      // A type without its own class is kept as plain bytes, not refused.
      return MakeOwn<RawBody>();
  }
}

void HandshakeMessage::DropBody() {
  if (body_ == nullptr) return;
  // The part list must lose the body before it is deleted, or it would keep a dangling pointer.
  Unlink(body_);
  if (owns_body_) delete body_;
  body_ = nullptr;
  owns_body_ = false;
}

// The new body is made before anything changes, so without memory the old tag and body stay.
Status HandshakeMessage::SelectBody(uint8_t type) {
  Own<TlsStruct> body = MakeBody(type);
  if (body == nullptr) return STATUS_NO_MEMORY;
  SetTag(type);
  UseBody(body.release(), true);
  return STATUS_OK;
}

// An owned old body is deleted first, so it must not be passed in again as the new one.
void HandshakeMessage::UseBody(TlsStruct* body, bool owned) {
  DropBody();
  body_ = body;
  owns_body_ = owned;
  if (body_) AddForwardingPart(body_);
}

void HandshakeMessage::RewindReading() {
  TlsStruct::RewindReading();
  state_ = ReadState::HEADER;
  header_got_ = 0;
  left_ = 0;
}

void HandshakeMessage::Clear() {
  DropBody();
  TlsStruct::Clear();
  RewindReading();
}

Status HandshakeMessage::ReadFrom(RecordSource& source) {
  Status status = ReadMessage(source);
  // Needing more data is not an error to record, and an alert raised already is more exact than
  // the general status.
  if (status.IsError() && status != STATUS_NEED_DATA && !IsPending()) RaiseStatus(status);
  return status;
}

Status HandshakeMessage::ReadMessage(RecordSource& source) {
  // A finished message keeps its body until the next read begins; pointers into an owned body end
  // there.
  if (state_ == ReadState::DONE) Clear();
  if (state_ == ReadState::HEADER) {
    RETURN_IF_ERROR(ReadExactly(source, header_, 4, &header_got_));
    // The length is three bytes, high byte first: 0, 1, 2 gives 258. It is checked against the
    // source before a body is made.
    left_ = uint64_t(header_[1]) << 16 | uint64_t(header_[2]) << 8 | header_[3];
    if (left_ > source.Remaining()) return STATUS_BAD_FORMAT;
    RETURN_IF_ERROR(SelectBody(header_[0]));
    state_ = ReadState::BODY;
  }
  if (state_ == ReadState::BODY) {
    BoundedRecordSource bounded(source, left_);
    Status status = body_->ReadFrom(bounded);
    // Saved before the status is tested, so a body that needs more data resumes with the right
    // count left.
    left_ = bounded.Left();
    RETURN_IF_ERROR(status);
    // Only a client hello may carry bytes its body did not read; they are skipped below.
    // Elsewhere, as with a server hello done of non-zero length, they are an error.
    if (left_ > 0 && Type() != CLIENT_HELLO) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return STATUS_BAD_FORMAT;
    }
    state_ = ReadState::SKIP;
  }
  if (state_ == ReadState::SKIP) {
    RETURN_IF_ERROR(SkipBytes(source, &left_));
    state_ = ReadState::DONE;
  }
  return STATUS_OK;
}

ChangeCipherSpec::ChangeCipherSpec() { AddPart(&value_); }

Status ChangeCipherSpec::ReadFrom(RecordSource& source) {
  RETURN_IF_ERROR(TlsStruct::ReadFrom(source));
  if (value_.Value() != 1) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    return STATUS_BAD_FORMAT;
  }
  return STATUS_OK;
}

// Any kind other than 1 and 2 gives 0.
int KeyTypeForSignatureKind(int kind) {
  switch (kind) {
    case 1:
      return 17;
    case 2:
      return 19;
    default:
      return 0;
  }
}
