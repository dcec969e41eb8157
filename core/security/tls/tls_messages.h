// The hello extensions and the handshake bodies as the client writes and
// reads them, the handshake framing that picks a body by its type, and the
// ChangeCipherSpec message. Every body reads resumably: a message split
// across records goes on where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/tls/tls_struct.h"
#include "core/security/tls/tls_vector.h"

// Bytes without a length that extend to the end of the enclosing body.
class RestBytes : public ByteArrayRecord {
 public:
  RestBytes() { SetRaw(true); }
};

// Reads exactly n bytes without a length; empty until set or read.
template <size_t N>
class FixedBytes : public ByteArrayRecord {
 public:
  FixedBytes() {
    SetRaw(true);
    SetFixedSize(N);
  }
};

class TlsExtension : public TlsStruct {
 public:
  static constexpr uint32_t SERVER_NAME = 0;
  static constexpr uint32_t STATUS_REQUEST = 5;
  static constexpr uint32_t RENEGOTIATION_INFO = 0xFF01;

  TlsExtension();
  RecordIntField& Type() { return type_; }
  const RecordIntField& Type() const { return type_; }
  Opaque2& Data() { return data_; }
  const Opaque2& Data() const { return data_; }

 private:
  RecordIntField type_{2, 65535};
  Opaque2 data_;
};

class ServerName : public TlsStruct {
 public:
  ServerName();
  // Name type 0 (host_name) and the host's bytes.
  void SetHostName(std::string_view host);
  const RecordIntField& NameType() const { return name_type_; }
  const Opaque2& Name() const { return name_; }

 private:
  RecordIntField name_type_{1, 255};
  Opaque2 name_;
};

using ExtensionList = TlsListField<TlsExtension, 2>;
using ServerNameList = TlsListField<ServerName, 2>;

class OcspStatusRequest : public TlsStruct {
 public:
  OcspStatusRequest();
  // No responder ids; the request extensions of a new OCSP request, also
  // kept in the session, which is marked as having asked for a status.
  void Prepare(TlsMessageContext* context);
  OpaqueList& ResponderIds() { return responder_ids_; }
  Opaque2& RequestExtensions() { return request_extensions_; }

 private:
  OpaqueList responder_ids_;
  Opaque2 request_extensions_;
};

class CertificateStatusRequest : public TlsStruct {
 public:
  static constexpr uint32_t OCSP = 1;

  CertificateStatusRequest();
  // Type ocsp, then the request prepared.
  void PrepareOcsp(TlsMessageContext* context);
  RecordIntField& StatusType() { return status_type_; }
  OcspStatusRequest& Request() { return request_; }

 private:
  RecordIntField status_type_{1, 0};
  OcspStatusRequest request_;
};

// Handshake body 22: an OCSP response after status type 1, other types'
// bytes kept unparsed.
class CertificateStatus : public TlsStruct {
 public:
  CertificateStatus();
  // An OCSP response goes to the session; then the key exchange's next
  // step, or the stop step when an error is pending.
  int Process(TlsMessageContext* context) override;
  void SetStatusType(uint32_t type);
  uint32_t StatusType() const { return status_type_.Value(); }
  Opaque3& OcspResponse() { return ocsp_response_; }
  const Opaque3& OcspResponse() const { return ocsp_response_; }
  const SecureByteArray& Rest() const { return rest_; }

 private:
  // Picks the part that follows as soon as the type has been read.
  class TypeField : public ByteField {
   public:
    explicit TypeField(CertificateStatus* owner) : owner_(owner) {}
    Status ReadFrom(RecordSource& source) override;

   private:
    CertificateStatus* owner_;
  };

  TypeField status_type_{this};
  Opaque3 ocsp_response_;
  SecureByteArray rest_;
};

class ClientHello : public TlsStruct {
 public:
  ClientHello();
  ProtocolVersion& Version() { return version_; }
  FixedBytes<32>& Random() { return random_; }
  OpaqueBytes<1, 255>& SessionId() { return session_id_; }
  CipherSuiteList& CipherSuites() { return suites_; }
  ByteList& CompressionMethods() { return compression_; }
  const RestBytes& Extensions() const { return extensions_; }

  // The server_name extension for a host name (not an IPv4 literal nor a
  // bracketed address), then status_request when a prepared request is
  // given; the list is written only when it holds one.
  // A renegotiation's hello also carries the client's verify data of the
  // handshake it renegotiates.
  Status SetExtensions(std::string_view host, const CertificateStatusRequest* status_request,
                       const ByteArray* renegotiated = nullptr);
  // Whether a host is named by the server_name extension.
  static bool NamesServer(std::string_view host);

 private:
  ProtocolVersion version_;
  FixedBytes<32> random_;
  OpaqueBytes<1, 255> session_id_;
  CipherSuiteList suites_;
  ByteList compression_;
  RestBytes extensions_;
};

class ServerHello : public TlsStruct {
 public:
  ServerHello();
  ProtocolVersion& Version() { return version_; }
  const ProtocolVersion& Version() const { return version_; }
  FixedBytes<32>& Random() { return random_; }
  OpaqueBytes<1, 255>& SessionId() { return session_id_; }
  CipherSuiteId& CipherSuite() { return suite_; }
  ByteField& CompressionMethod() { return compression_; }
  RestBytes& Extensions() { return extensions_; }

  // From 3.1 on, the bytes after the compression method must read as an
  // extension list of empty server_name (at most once) and status_request
  // entries, and at most one renegotiation_info answering an initial hello
  // (an empty renegotiated_connection) or, in a renegotiation, carrying
  // exactly the renegotiated verify data; anything else raises (2, 50).
  // *status_follows tells whether a certificate_status message will come.
  bool CheckExtensions(bool* status_follows, const ByteArray* renegotiated = nullptr);
  // The server answered with renegotiation_info: it renegotiates securely.
  bool ShowedSecureRenegotiation() const { return secure_renegotiation_; }

 private:
  ProtocolVersion version_;
  FixedBytes<32> random_;
  OpaqueBytes<1, 255> session_id_;
  CipherSuiteId suite_;
  ByteField compression_;
  RestBytes extensions_;
  bool secure_renegotiation_ = false;
};

// Body 11; an empty certificate raises (2, 47) when read.
class CertificateMessage : public TlsStruct {
 public:
  CertificateMessage();
  CertificateList& Certificates() { return certificates_; }
  Status ReadFrom(RecordSource& source) override;

 private:
  CertificateList certificates_;
};

class CertificateRequest : public TlsStruct {
 public:
  CertificateRequest();
  // Room for the types and the authorities' names.
  Status SetCounts(size_t types, size_t names);
  // The certificate type at index; -1 past the list.
  int Type(size_t index) const;
  ByteList& CertificateTypes() { return types_; }
  OpaqueList& Authorities() { return authorities_; }

 private:
  ByteList types_;
  OpaqueList authorities_;
};

// The exchange keys: raw for 3.0, with a 2-byte length from 3.1 on.
class ClientKeyExchange : public TlsStruct {
 public:
  explicit ClientKeyExchange(const ProtocolVersion& version);
  ByteArrayRecord& ExchangeKeys() { return keys_; }

 private:
  ByteArrayRecord keys_{2};
};

// The verify data, raw.
class Finished : public TlsStruct {
 public:
  Finished();
  RestBytes& VerifyData() { return verify_data_; }

 private:
  RestBytes verify_data_;
};

// A body of no bytes.
class EmptyBody : public TlsStruct {
 public:
  Status ReadFrom(RecordSource&) override { return STATUS_OK; }
  bool IsComplete() const override { return true; }
};

// A body read as its bytes alone: empty bodies, and those whose layout
// needs the connection's suite or version.
class RawBody : public TlsStruct {
 public:
  RawBody();
  const RestBytes& Bytes() const { return bytes_; }

 private:
  RestBytes bytes_;
};

// msg_type (1 byte), body length (3 bytes), body. The body is chosen by the
// type once the header is read; bytes the body leaves unread raise (2, 47)
// except after a client_hello.
class HandshakeMessage : public TlsStruct {
 public:
  static constexpr uint8_t HELLO_REQUEST = 0;
  static constexpr uint8_t CLIENT_HELLO = 1;
  static constexpr uint8_t SERVER_HELLO = 2;
  static constexpr uint8_t CERTIFICATE = 11;
  static constexpr uint8_t SERVER_KEY_EXCHANGE = 12;
  static constexpr uint8_t CERTIFICATE_REQUEST = 13;
  static constexpr uint8_t SERVER_HELLO_DONE = 14;
  static constexpr uint8_t CERTIFICATE_VERIFY = 15;
  static constexpr uint8_t CLIENT_KEY_EXCHANGE = 16;
  static constexpr uint8_t FINISHED = 20;
  static constexpr uint8_t CERTIFICATE_STATUS = 22;

  // For reading.
  HandshakeMessage();
  // For writing a body the caller keeps.
  HandshakeMessage(uint8_t type, TlsStruct* body);
  ~HandshakeMessage() override;

  uint8_t Type() const { return static_cast<uint8_t>(Tag()); }
  TlsStruct* Body() const { return body_; }

  Status ReadFrom(RecordSource& source) override;
  bool IsComplete() const override { return state_ == ReadState::DONE; }
  void RewindReading() override;
  void Clear() override;

  // The body structure read for a type; null when out of memory.
  static Own<TlsStruct> MakeBody(uint8_t type);

 protected:
  // Picks the body of a received type and sets the tag; the default takes
  // MakeBody's. A failure is raised here.
  virtual Status SelectBody(uint8_t type);
  // The body becomes this one (owned or not) in place of the old.
  void UseBody(TlsStruct* body, bool owned);

 private:
  enum class ReadState { HEADER, BODY, SKIP, DONE };

  Status ReadMessage(RecordSource& source);
  void DropBody();

  TlsStruct* body_ = nullptr;
  bool owns_body_ = false;
  ReadState state_ = ReadState::HEADER;
  uint8_t header_[4] = {};
  size_t header_got_ = 0;
  uint64_t left_ = 0;
};

// Content type 20: the single byte 1; any other value raises (2, 47).
class ChangeCipherSpec : public TlsStruct {
 public:
  ChangeCipherSpec();
  Status ReadFrom(RecordSource& source) override;

 private:
  ByteField value_{1};
};

// The key type a server's key must have for a signature kind: 17 for RSA
// (1), 19 for DSS (2), 0 otherwise.
int KeyTypeForSignatureKind(int kind);
