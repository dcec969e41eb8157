// Everything in a handshake that depends on the protocol version: the
// running handshake hashes, the randoms and master secret, key derivation,
// Finished values, the step schedule and the alerts the version can send.
// TlsVersion is the oldest protocol (3.0); TlsVersion10 serves 3.1 and 3.2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/tls/tls_record_mac.h"
#include "core/security/tls/tls_protocol.h"
#include "core/security/tls/tls_record.h"
#include "core/security/tls/tls_struct.h"

// The TLS pseudo-random function (MD5 and SHA-1 halves xored); true, or
// false with out emptied.
bool TlsPrf(ByteArrayRecord& out, size_t length, const ByteArray& secret, const char* label,
            const ByteArray& seed);
// The 3.0 derivation; true when out has no error.
bool Ssl3Kdf(ByteArrayRecord& out, size_t length, const ByteArray& secret, const ByteArray& seed);

// MapAlert in the terms of the given version (3.0's table below 3.1).
bool TlsMapAlert(const ProtocolVersion& version, ErrorInfo& alert, bool continued);

// Events that add handshake steps.
enum class TlsScheduleKind : uint32_t {
  RESUMED = 1,
  WITH_SERVER_CERTIFICATE = 2,
  WITHOUT_SERVER_CERTIFICATE = 3,
  STATUS_ACCEPTED = 4,
  SERVER_HELLO_DONE = 5,
  CLIENT_CERTIFICATE = 6,
  NO_CLIENT_CERTIFICATE = 7,
  CHANGE_CIPHER_SPEC = 8,
  SERVER_FINISHED = 9,
};

class TlsVersion : public TlsProtocol {
 public:
  static constexpr uint32_t SERVER_RANDOM = 1;
  static constexpr uint32_t CLIENT_RANDOM = 2;
  static constexpr uint32_t MASTER_SECRET = 3;
  static constexpr size_t MASTER_SECRET_SIZE = 48;

  explicit TlsVersion(uint8_t minor = 0);
  ~TlsVersion() override;
  // Wires the errors, starts both digests and expects the server hello.
  void Init();

  virtual Own<TlsMacSpec> NewMacSpec();
  // Kinds 2 and 3 are protected records, the others plain.
  Own<TlsRecord> NewRecord(uint32_t kind);
  void UpdateHandshakeHashes(const ByteArray& payload);
  virtual void HandshakeHashes(ByteArrayRecord* md5_out, ByteArrayRecord* sha1_out);
  // 36 bytes for 3.0, 12 for TLS; out empty on failure.
  virtual void ComputeFinished(bool client, ByteArrayRecord& out);
  void SetSecret(uint32_t which, const ByteArray& bytes);
  virtual void ComputeMasterSecret(ByteArrayRecord& out, const ByteArray& pre_master);
  // The write state gets the client's keys, the read state the server's.
  virtual void InstallKeys(const ByteArray& master, TlsCipherState& write, TlsCipherState& read);
  // Rewrites the alert into what this version sends; true when one is sent.
  virtual bool MapAlert(ErrorInfo& alert, bool continued);

  virtual uint32_t NextOutgoing(uint32_t* message_type);
  virtual void Schedule(TlsScheduleKind kind);
  // True (and the step gone) when a ChangeCipherSpec is expected now.
  bool AcceptChangeCipherSpec();

  const ByteArrayRecord& ServerRandom() const { return server_random_; }
  const ByteArrayRecord& ClientRandom() const { return client_random_; }
  const ByteArrayRecord& MasterSecret() const { return master_secret_; }

 protected:
  bool IsTls() const { return Version().Minor() >= 1; }
  // Both handshake hashes, finished with the sender (none for null) and the
  // master secret in the 3.0 way.
  void Ssl3HandshakeHash(ByteArrayRecord* md5_out, ByteArrayRecord* sha1_out, const uint8_t* sender,
                         size_t sender_length);
  // The derivations with the pseudo-random function under the label, or
  // the 3.0 one for a null label.
  void MasterSecretWith(ByteArrayRecord& out, const ByteArray& pre_master, const char* label);
  void InstallKeysWith(const ByteArray& master, TlsCipherState& write, TlsCipherState& read,
                       const char* label);
  // The key block of 2 x (MAC + key + IV) bytes cut into both states.
  void CutKeyBlock(const ByteArrayRecord& block, TlsCipherState& write, TlsCipherState& read,
                   bool set_directions);

  TlsDigest md5_;
  TlsDigest sha1_;
  ByteArrayRecord server_random_{2};
  ByteArrayRecord client_random_{2};
  ByteArrayRecord master_secret_{2};
};

class TlsVersion10 : public TlsVersion {
 public:
  explicit TlsVersion10(uint8_t minor = 1) : TlsVersion(minor) {}
  ~TlsVersion10() override;

  Own<TlsMacSpec> NewMacSpec() override;
  void HandshakeHashes(ByteArrayRecord* md5_out, ByteArrayRecord* sha1_out) override;
  void ComputeFinished(bool client, ByteArrayRecord& out) override;
  void ComputeMasterSecret(ByteArrayRecord& out, const ByteArray& pre_master) override;
  void InstallKeys(const ByteArray& master, TlsCipherState& write, TlsCipherState& read) override;
  bool MapAlert(ErrorInfo& alert, bool continued) override;
};
