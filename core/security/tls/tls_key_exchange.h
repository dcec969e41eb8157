// The key exchange of a suite: the base the connection state drives (its
// records, the step states of the certificate steps, the server key
// exchange and client certificate steps), and the RSA and Diffie-Hellman
// exchanges that take the server's key from its verified chain.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/security/tls/tls_client_certificates.h"
#include "core/security/tls/tls_vector.h"
#include "core/url/resource/url_handle.h"

class CertificateRequest;
struct CertProblemEntry;
class TlsCertChain;
class ServerKeyExchange;
class TlsConnectionState;
class TlsPublicKey;
class MessageListener;
class MessageRouter;
class UrlRecord;

// An issuer certificate fetched from the address a chain named.
struct DownloadedIssuer {
  UrlHandle source;
  ByteArrayRecord certificate{3};
};

// A server certificate whose status was checked (or could not be) lately:
// it is not asked about again before the expiry.
class OcspCacheEntry final : public ListItem {
 public:
  ByteArrayRecord certificate{3};
  int64_t expiry = 0;
};

// Bodies of issuer and status fetches beyond this are not read.
inline constexpr uint64_t TLS_FETCH_MAX_BYTES = 65535;
// A fetch that takes longer ends with MSG_URL_LOAD_ERROR of this value.
inline constexpr uint32_t TLS_FETCH_TIMEOUT_MS = 15000;
inline constexpr uint32_t TLS_FETCH_TIMED_OUT = 33426;

// A downloaded issuer's bytes (DER, or PEM after white space) as the DER
// of one certificate that is not self-issued: 1, else 0 with der empty.
int TlsParseDownloadedIssuer(const ByteArray& body, ByteArrayRecord& der);

class TlsKeyExchange : public ErrorStatus {
 public:
  // Step states.
  static constexpr int STEP_READY = 4;
  static constexpr int STEP_DONE = 6;
  static constexpr int STEP_FIXED_DH = 2;
  // Step answers.
  static constexpr int ANSWER_CONTINUE = 0;
  static constexpr int ANSWER_CHECKED = 2;
  static constexpr int ANSWER_ASK_CLIENT_CERTIFICATE = 3;
  static constexpr int ANSWER_NO_QUESTION = 4;
  static constexpr int ANSWER_WAIT_FOR_FETCH = 5;
  static constexpr int ANSWER_ERROR = 7;
  static constexpr int ANSWER_CHECKED_EXPIRED = 8;
  static constexpr int ANSWER_WAIT_FOR_ISSUER = 16;
  // Problem flags the verification adds to the chain's.
  static constexpr uint32_t PROBLEM_WARNED = 0x1;
  static constexpr uint32_t PROBLEM_DENIED = 0x2;
  static constexpr uint32_t PROBLEM_SELF_SIGNED_ROOT = 0x20;
  // Fetch states.
  static constexpr int FETCH_NONE = 0;
  static constexpr int FETCH_OCSP = 1;
  static constexpr int FETCH_ISSUER = 2;
  // How long a status answer is trusted, and how long an unusable one keeps
  // the responder from being asked again.
  static constexpr int64_t OCSP_GOOD_SECONDS = 24 * 3600;
  static constexpr int64_t OCSP_UNUSABLE_SECONDS = 3600;

  ~TlsKeyExchange() override;

  // The connection it works for; the connection hears its errors.
  void Attach(TlsConnectionState* state);
  TlsConnectionState* Connection() const { return state_; }

  virtual bool NeedsServerKeyExchange() = 0;
  virtual bool IsAnonymous() const { return false; }
  // Whether the exchange keys are a secret encrypted to the server's key,
  // which 3.0 sends without a length.
  virtual bool EncryptsSecret() const { return false; }
  // The server's key from the connection's chain: 0, or 1 with an error.
  virtual int TakeServerCertificate(TlsConnectionState* state) = 0;
  // The ServerKeyExchange's parameters: true when an error was recorded.
  virtual bool TakeServerParams(ServerKeyExchange* message);
  // The pre-master secret and the exchange keys the client sends.
  virtual void MakeExchangeKeys() = 0;
  // The pre-master secret into out; this exchange's copy is wiped.
  virtual void ComputePreMaster(ByteArrayRecord& out);

  // The server's chain checked once: 2 verified (the outcome then says
  // what the user is asked), 8 verified with an expired certificate in it,
  // 7 with the error raised here, or 7 with (2, 10) when run again.
  int VerifyServerCertificate();
  // 1 when the session's server chain verifies against the stores (the
  // problem list may hold warnings: (1, 48) in status without an anchor),
  // or when the user accepted its first certificate for this server; else
  // 0 with the reason in status. The chain becomes the connection's.
  int VerifyServerChain(ErrorFields& status);
  // The status of the server certificate: a stapled answer checked
  // against the chain (7 with its error raised here when refused), or a
  // responder to ask (5: the driver starts the fetch); the default answer
  // when nothing is to be checked.
  int StartOcsp(int default_answer);
  // The fetched status answer: 2 when the connection goes on (an unusable
  // or unreachable responder only lowers the session's level), 7 with the
  // error raised for a revoked certificate or a refused answer, 5 to wait
  // again when retry is allowed and the answer is not all there.
  int ProcessOcspResponse(bool may_retry);
  // The same for the answer's bytes, once read.
  int ProcessOcspAnswer(const ByteArray& body, bool may_retry);
  // Loads the fetch URL for the link, which hears its MSG_URL_DATA_ARRIVED
  // and MSG_URL_LOAD_ERROR (the time-out too): 1 started or nothing to
  // fetch, 0 failed (the fetch is ended).
  int StartFetch(MessageListener* link, MessageRouter* router);
  // The fetch URL's load ended: the step answer that follows.
  int FetchFinished();
  // 1 when the fetch URL held a usable issuer certificate, now kept.
  int IssuerDownloaded();
  // Ends the fetch; an issuer download ended so is not tried again.
  void StopFetch();
  // The fetch URL when it is the record, else an empty handle.
  void FetchUrlFor(UrlHandle* out, const UrlRecord* record) const;
  int FetchState() const { return fetch_state_; }
  const UrlHandle& FetchUrl() const { return fetch_url_; }
  bool IssuerDownloadTried() const { return issuer_download_tried_; }
  const OwningPtrVector<DownloadedIssuer>& DownloadedIssuers() const { return downloaded_; }
  // The server's certificates of the session, or the security module's
  // empty list without one; null with (511, 336) in status when there is
  // none to give.
  CertificateList* ServerCertificates(ErrorFields& status);
  // The last verification's problems: one entry per certificate position.
  const CertProblemEntry* ProblemList(uint32_t* count) const;

  // 0 without a message; 7 unless the step is ready ((2, 10)) or when the
  // parameters are refused; else 2 for a session below level 2, 0 above.
  int ServerKeyExchangeStep(ServerKeyExchange* message);
  // 0 without a request; 7 unless the step is ready ((2, 10)). While the
  // server's protocol memory is in states 1 to 4 no certificate is sent
  // (4); else, unless nobody may be asked, 3 when there are candidates to
  // choose from; otherwise none is sent (0); 7 with an error pending.
  int ClientCertificateStep(CertificateRequest* request);
  // The installed source's candidates for the request, replacing earlier
  // ones: their count.
  int CollectClientCertificates(CertificateRequest& request);
  // The candidates, which the exchange then no longer holds (null: none).
  Own<ClientCertCandidates> TakeCandidates() { return std::move(candidates_); }
  // The connection signs its CertificateVerify with the key and sends the
  // choice's certificate and issuers, in that order.
  void AttachClientChain(Own<ClientCertChoice> choice, Own<TlsPublicKey> key);

  ByteArrayRecord& PreMasterSecret() { return pre_master_; }
  ByteArrayRecord& ExchangeKeys() { return exchange_keys_; }
  int ServerCertificateState() const { return steps_[0]; }
  int ServerKeyExchangeState() const { return steps_[1]; }
  int ClientCertificateState() const { return steps_[2]; }
  void SetServerCertificateState(int state) { steps_[0] = state; }

 protected:
  TlsKeyExchange();

  // The connection takes the key of the chain position with the smallest.
  void DescribeSmallestKey(TlsCertChain& chain);
  // Flags of the verified chain's authorities marked in the store.
  bool MarkStoreFlags(TlsCertChain& verified, ErrorFields& status);
  // The first acceptable issuer address of the verified chain's last
  // certificate becomes the fetch URL: true when a download is to start.
  bool ChooseIssuerUrl(TlsCertChain& verified);
  // The responder URL the request goes to, or an empty handle.
  UrlHandle ChooseResponderUrl(const OwningPtrVector<UniString>& urls, const ByteArray& request);
  void KeepFetchUrl(const UrlHandle& url, int state);
  // The fetch URL's content when it loaded whole with HTTP 200 and is not
  // too long: 1 read, 0 not usable, -1 it could not be read, -2 out of
  // memory.
  int ReadFetched(ByteArrayRecord& out, const char* mime_type);
  // The server certificate is not checked again before now + seconds.
  void RememberChecked(int64_t seconds);
  // The session's level lowered and the flag set: the status is unknown.
  void MarkStatusUnknown(uint32_t flag);

  TlsConnectionState* state_ = nullptr;
  Own<CertProblemEntry[]> problems_;
  Own<ClientCertCandidates> candidates_;
  uint32_t problem_count_ = 0;
  int fetch_state_ = FETCH_NONE;
  UrlHandle fetch_url_;
  UrlPin fetch_pin_;
  MessageListener* fetch_listener_ = nullptr;
  MessageRouter* fetch_router_ = nullptr;
  MessageRouter* fetch_loads_ = nullptr;
  bool issuer_download_tried_ = false;
  OwningPtrVector<DownloadedIssuer> downloaded_;
  ByteArrayRecord pre_master_{2};
  ByteArrayRecord exchange_keys_{2};
  int steps_[3] = {STEP_READY, STEP_READY, STEP_READY};
};

class TlsRsaKeyExchange final : public TlsKeyExchange {
 public:
  TlsRsaKeyExchange();
  ~TlsRsaKeyExchange() override;

  bool NeedsServerKeyExchange() override { return false; }
  bool EncryptsSecret() const override { return true; }
  int TakeServerCertificate(TlsConnectionState* state) override;
  // An RSA suite takes no ServerKeyExchange: (2, 10).
  bool TakeServerParams(ServerKeyExchange* message) override;
  void MakeExchangeKeys() override;
  // The offered hello version and 46 random bytes, into out as well.
  void MakePreMasterSecret(ByteArrayRecord& out);

 private:
  Own<TlsPublicKey> server_key_;
};

class TlsDhKeyExchange final : public TlsKeyExchange {
 public:
  // Primes shorter than this are refused from any server.
  static constexpr int MINIMUM_PRIME_BITS = 1024;

  TlsDhKeyExchange(bool ephemeral, bool anonymous, uint32_t signature);
  ~TlsDhKeyExchange() override;

  bool NeedsServerKeyExchange() override { return ephemeral_ || anonymous_; }
  bool IsAnonymous() const override { return anonymous_; }
  int TakeServerCertificate(TlsConnectionState* state) override;
  // Short primes (2, 327) every time; a generator or server value outside
  // 1 < v < p-1 (2, 47).
  bool TakeServerParams(ServerKeyExchange* message) override;
  void MakeExchangeKeys() override;

  TlsPublicKey* DhKey() const { return dh_key_.get(); }

 private:
  bool ephemeral_;
  bool anonymous_;
  uint32_t signature_;
  Own<TlsPublicKey> dh_key_;
};

// Key exchange 1 RSA; 4 fixed, 5 ephemeral, 6 anonymous Diffie-Hellman;
// null with STATUS_OUT_OF_RANGE for any other, STATUS_NO_MEMORY.
Own<TlsKeyExchange> TlsCreateKeyExchange(uint32_t key_exchange, uint32_t signature, Status* status);
