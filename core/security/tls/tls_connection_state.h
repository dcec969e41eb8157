// What one side of a TLS link has agreed on: the version and its protocol
// object, the cipher states of both directions, the session, the key
// exchange of the suite and the handshake data being collected. A link
// holds an active state and a pending one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_record.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
#include "core/security/tls/tls_version.h"

class PrefGroup;
class TlsCertChain;

// Makes the key exchange for a suite's key exchange and signature kinds;
// null with its failure in *status.
using TlsKeyExchangeMaker = Own<TlsKeyExchange> (*)(uint32_t key_exchange, uint32_t signature,
                                                    Status* status);

class TlsConnectionState : public ErrorStatus {
 public:
  enum class Direction { READ, WRITE };
  // Network preference of the key size rules.
  static constexpr int32_t PREF_MINIMUM_SECURITY_LEVEL = 59;
  static constexpr int32_t PREF_OCSP_VALIDATE = 60;

  // Versions 3.1, everything else empty.
  explicit TlsConnectionState(TlsKeyExchangeMaker maker);
  ~TlsConnectionState() override;

  // A handshake starts: no session, protocol object nor key exchange, and
  // fresh cipher states.
  void Clear();
  // Out of memory raises (511, 336) and leaves the old state.
  void NewCipherState(Direction direction);
  // 3.0 to 3.2 only, else (2, 40).
  void SetVersion(const ProtocolVersion& version);
  // False on failure (raised here).
  bool SetupSuite();
  bool ComputeKeys();
  void MakeMasterSecret();
  void DeriveKeyBlock();
  // The session's description text; 0 server key bits: none given.
  void Describe(int server_key_bits);
  // Gives the session back and deletes everything owned.
  void Release();

  // A new session of this connection (count 1); out of memory raises
  // (511, 336) and leaves none.
  void NewSession();
  // Lowers the session's count, deleting it when unused and either not
  // resumable or in no server's cache.
  void ReleaseSession();
  // Takes a session another holder made, raising its count.
  void UseSession(TlsSession* session);
  // Gives the session back and takes the server's resumable one, if any,
  // without raising its count (the caller does).
  void ResumeCachedSession();
  // Into the server's cache; nothing without a server.
  void CacheSession(TlsSession* session);

  // The server the connection goes to; the host's list owns it.
  TlsServerInfo* ServerInfo() const { return server_info_; }
  void SetServerInfo(TlsServerInfo* info) { server_info_ = info; }

  // Handshake messages kept until a protocol object exists to hash them,
  // oldest first.
  OwningPtrVector<ByteArrayRecord>& BufferedHashes() { return buffered_hashes_; }
  Status BufferHandshakeMessage(const uint8_t* bytes, size_t count);
  void ClearBufferedHashes() { buffered_hashes_.Destroy(); }

  TlsSession* Session() const { return session_; }
  TlsVersion* Protocol() const { return protocol_.get(); }
  TlsKeyExchange* KeyExchange() const { return key_exchange_.get(); }
  TlsCipherState* ReadState() const { return read_state_.get(); }
  TlsCipherState* WriteState() const { return write_state_.get(); }
  // Hands a direction's state over (the link moves them when the peers
  // switch to the new keys).
  Own<TlsCipherState> TakeState(Direction direction);
  // Puts a direction's state in force with the record version it speaks.
  void PutState(Direction direction, Own<TlsCipherState> state, const ProtocolVersion& version);
  const ProtocolVersion& Version() const { return version_; }
  const ProtocolVersion& ReadVersion() const { return read_version_; }
  const ProtocolVersion& WriteVersion() const { return write_version_; }
  ProtocolVersion& OfferedVersion() { return offered_version_; }
  // What the next ClientHello offers (the site's suites and compression
  // methods, set by the link) and the client random it was sent with.
  CipherSuiteList& OfferedSuites() { return offered_suites_; }
  ByteList& OfferedCompression() { return offered_compression_; }
  ByteArrayRecord& ClientRandom() { return client_random_; }
  ByteArrayRecord& PreMasterSecret() { return pre_master_; }
  bool NeedsServerKeyExchange() const { return needs_server_key_exchange_; }
  uint32_t SignatureKind() const { return signature_kind_; }
  void SetSignatureKind(uint32_t kind) { signature_kind_ = kind; }
  // The verifier of the server's certificates; none until one is given.
  TlsCertChain* Chain() const { return chain_.get(); }
  void SetChain(Own<TlsCertChain> chain);
  bool NoInteraction() const { return no_interaction_; }
  void SetNoInteraction(bool on) { no_interaction_ = on; }
  // The server's hello carried renegotiation_info.
  bool SecureRenegotiation() const { return secure_renegotiation_; }
  void SetSecureRenegotiation(bool on) { secure_renegotiation_ = on; }
  // The verify data of the handshake being renegotiated, which its hellos
  // carry; empty in a first handshake.
  ByteArrayRecord& RenegotiatedClientData() { return renegotiated_client_; }
  ByteArrayRecord& RenegotiatedServerData() { return renegotiated_server_; }
  bool Renegotiating() const { return renegotiated_client_.Length() != 0; }

  // Where suites are looked up (the global settings when not set) and the
  // network preferences read (the current ones when not set).
  void SetSettings(TlsSettings* settings) { settings_ = settings; }
  void SetNetworkPrefs(const PrefGroup* network) { network_ = network; }
  TlsSettings* Settings() const;

  // The network preference "Minimum Security Level".
  int MinimumSecurityLevel() const;
  // "OCSP Validate Certificates" (on without preferences).
  bool OcspValidation() const;

 private:
  bool SetupCipherState(TlsCipherState& state, const TlsSuiteInfo& suite, bool decrypt);

  TlsKeyExchangeMaker maker_;
  TlsSettings* settings_ = nullptr;
  const PrefGroup* network_ = nullptr;
  bool needs_server_key_exchange_ = false;
  uint32_t signature_kind_ = 0;
  bool no_interaction_ = false;
  bool secure_renegotiation_ = false;
  ByteArrayRecord renegotiated_client_;
  ByteArrayRecord renegotiated_server_;
  TlsSession* session_ = nullptr;
  TlsServerInfo* server_info_ = nullptr;
  OwningPtrVector<ByteArrayRecord> buffered_hashes_;
  Own<TlsVersion> protocol_;
  Own<TlsKeyExchange> key_exchange_;
  Own<TlsCertChain> chain_;
  ProtocolVersion version_;
  ByteArrayRecord pre_master_{2};
  Own<TlsCipherState> read_state_;
  ProtocolVersion read_version_;
  Own<TlsCipherState> write_state_;
  ProtocolVersion write_version_;
  ProtocolVersion offered_version_;
  CipherSuiteList offered_suites_;
  ByteList offered_compression_;
  ByteArrayRecord client_random_;
};
