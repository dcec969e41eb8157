/*
 * Runs the client's side of a TLS key exchange: it checks the server's certificate chain, takes
 * the server's key parameters, collects client certificates, and makes the pre-master secret and
 * the bytes to send, by RSA or Diffie-Hellman. The base class keeps the order in steps_, where
 * slot 0 is the server certificate, slot 1 the server key message and slot 2 the certificate
 * request; a step met out of turn raises an unexpected-message alert. The chain check leaves its
 * findings in the session, the connection state and problems_. The subclasses then take the
 * server's key from the checked chain and later fill pre_master_ and exchange_keys_ from it.
 */
#include "core/security/tls/tls_key_exchange.h"

#include <openssl/bn.h>
#include <openssl/x509.h>

#include <cstring>
#include <ctime>

#include "core/base/time/current_time.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/random_pool.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/security_module.h"
#include "core/security/settings/cert_display_name.h"
#include "core/security/settings/cert_store_entry.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_messages.h"
#include "core/security/tls/tls_record.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"

namespace {

// Above 255, so it cannot collide with a description that fits the one-byte field of a TLS alert.
constexpr uint32_t ALERT_WEAK_GROUP = 327;

// Not owned: a registered source has to stay alive until it is replaced or set to null. Null means
// that no client certificate is offered.
TlsClientCertificateSource* g_client_certificates = nullptr;

// Owns the number and frees it, so it must not be copied. value is null when the conversion ran
// out of memory, and users have to test for that.
struct Bignum {
  explicit Bignum(const ByteArray& bytes)
      : value(BN_bin2bn(bytes.Data(), int(bytes.Length()), nullptr)) {}
  ~Bignum() { BN_free(value); }
  BIGNUM* value;
};

// 1 < value < p - 1.
bool InGroup(const ByteArray& value, const ByteArray& prime) {
  Bignum y(value);
  Bignum p(prime);
  // Taking 1 from p makes the upper bound a plain comparison: with p = 23 the values 2 to 21 pass,
  // while 1, 22 and 23 do not. A failed allocation counts as outside the group.
  if (!y.value || !p.value || !BN_sub_word(p.value, 1)) return false;
  return BN_cmp(y.value, BN_value_one()) > 0 && BN_cmp(y.value, p.value) < 0;
}

// Descriptions of the verification.
constexpr uint32_t DESC_UNTRUSTED = 49;
// Can accompany a chain that passed; VerifyServerCertificate then answers ANSWER_CHECKED_EXPIRED
// instead of ANSWER_CHECKED.
constexpr uint32_t DESC_EXPIRED = 45;
constexpr uint32_t DESC_NO_ANCHOR = 48;
// Not a verdict on the chain: it tells VerifyServerCertificate that an issuer has to be fetched
// before the check is run again.
constexpr uint32_t DESC_ISSUER_DOWNLOAD = 304;

// Two empty arrays are equal without a call to memcmp, whose pointers must not be null even for a
// length of 0.
bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() &&
         (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

// The stored certificate as a chain of one; null with *why
// STATUS_NO_MEMORY, or STATUS_ERROR when it does not decode.
Own<TlsCertChain> StoredChain(const CertStoreEntry& entry, Status* why) {
  Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
  *why = STATUS_NO_MEMORY;
  if (!chain || chain->IsPending()) return nullptr;
  if (chain->LoadCertificate(entry.Certificate())) return chain;
  // Only a load failure for another reason changes *why. After success it still reads
  // STATUS_NO_MEMORY, so it means something only beside a null result. MarkStoreFlags needs the
  // difference: it skips an entry that does not decode but stops when memory ran out.
  if (chain->Error().Description() != ALERT_OUT_OF_MEMORY) *why = STATUS_ERROR;
  return nullptr;
}

void SetFailure(ErrorFields& status, Status why) {
  status.Set(ALERT_LEVEL_UNSPECIFIED,
             why == STATUS_NO_MEMORY ? ALERT_OUT_OF_MEMORY : ALERT_INTERNAL_ERROR);
}

// The display text of a name: its organisation, else its common name.
Status NameText(const TlsTextList& fields, UniString& out) {
  // Place 1 is used if it exists and holds text, otherwise place 0. An empty list gives an empty
  // text, not an error.
  const int32_t place = fields.GetCount() > 1 && !fields.Get(1)->IsEmpty() ? 1 : 0;
  return out.Set(fields.GetCount() > place ? fields.Get(place)->CStr() : u"");
}

// Replaces the target's texts with copies of its own. On failure the target keeps those copied so
// far, so a caller must not use it after an error.
Status CopyTexts(const OwningPtrVector<UniString>& from, OwningPtrVector<UniString>& to) {
  to.Destroy();
  for (int32_t i = 0; i < from.GetCount(); ++i) {
    Own<UniString> text = MakeOwn<UniString>();
    if (!text) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(text->Set(from.Get(i)->CStr()));
    RETURN_IF_ERROR(to.Add(std::move(text)));
  }
  return STATUS_OK;
}

}  // namespace

void SetTlsClientCertificateSource(TlsClientCertificateSource* source) noexcept {
  g_client_certificates = source;
}

TlsClientCertificateSource* CurrentTlsClientCertificateSource() noexcept {
  return g_client_certificates;
}

TlsKeyExchange::TlsKeyExchange() = default;

// The records wipe their bytes when they let them go.
TlsKeyExchange::~TlsKeyExchange() { StopFetch(); }

void TlsKeyExchange::Attach(TlsConnectionState* state) {
  state_ = state;
  if (state) ForwardAndCheck(state);
}

// The result says whether taking the parameters failed: true makes ServerKeyExchangeStep answer
// with an error. The base has nothing to take and so cannot fail.
bool TlsKeyExchange::TakeServerParams(ServerKeyExchange*) { return false; }

void TlsKeyExchange::ComputePreMaster(ByteArrayRecord& out) {
  out.CopyFrom(pre_master_);
  pre_master_.Free();
}

// A null message means that none came, which is accepted here. Whether one was needed is tested
// later, when the Diffie-Hellman exchange makes its keys.
int TlsKeyExchange::ServerKeyExchangeStep(ServerKeyExchange* message) {
  if (message == nullptr) return ANSWER_CONTINUE;
  if (steps_[1] != STEP_READY) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return ANSWER_ERROR;
  }
  // Marked before the message is read, so a second one is refused even if this one fails.
  steps_[1] = STEP_DONE;
  if (TakeServerParams(message) || IsPending()) return ANSWER_ERROR;
  const TlsSession* session = state_ ? state_->Session() : nullptr;
  // VerifyServerChain sets level 1 for a user-accepted or weakened chain, and such a session gets
  // ANSWER_CHECKED here.
  return session && session->SecurityLevel() < 2 ? ANSWER_CHECKED : ANSWER_CONTINUE;
}

int TlsKeyExchange::ClientCertificateStep(CertificateRequest* request) {
  if (request == nullptr) return ANSWER_CONTINUE;
  if (steps_[2] != STEP_READY) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return ANSWER_ERROR;
  }
  TlsVersion* protocol = state_ ? state_->Protocol() : nullptr;
  const TlsServerInfo* server = state_ ? state_->ServerInfo() : nullptr;
  const bool falling_back = server && server->protocol_state >= 1 && server->protocol_state <= 4;
  // Certificates are collected only where the user may be asked. When falling back (protocol
  // states 1 to 4) or without interaction, the step stays STEP_READY and the handshake goes on
  // without a client certificate.
  if (!falling_back && !(state_ && state_->NoInteraction())) {
    steps_[2] = STEP_DONE;
    if (CollectClientCertificates(*request) > 0) return ANSWER_ASK_CLIENT_CERTIFICATE;
  }
  // The handshake says no certificate follows.
  if (protocol) protocol->Schedule(TlsScheduleKind::NO_CLIENT_CERTIFICATE);
  if (IsPending()) return ANSWER_ERROR;
  return falling_back ? ANSWER_NO_QUESTION : ANSWER_CONTINUE;
}

// Refills candidates_ and returns how many there are. A missing source or state is an ordinary 0.
// A failed collection also gives 0 but leaves an error raised, which ClientCertificateStep finds
// with IsPending.
int TlsKeyExchange::CollectClientCertificates(CertificateRequest& request) {
  if (!candidates_) candidates_ = MakeOwn<ClientCertCandidates>();
  if (!candidates_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  candidates_->Destroy();
  TlsClientCertificateSource* source = CurrentTlsClientCertificateSource();
  if (source == nullptr || state_ == nullptr) return 0;
  const Status collected = source->Collect(request, *candidates_);
  if (collected.IsError()) {
    RaiseStatus(collected);
    candidates_->Destroy();
  }
  return candidates_->GetCount();
}

// Puts the chosen certificate at entry 0 of the session's client chain and its issuers after it,
// so two issuers make entries 0 to 2. The signature kind follows from the type of the key, which
// is read before the key is moved to the write state.
void TlsKeyExchange::AttachClientChain(Own<ClientCertChoice> choice, Own<TlsPublicKey> key) {
  TlsSession* session = state_ ? state_->Session() : nullptr;
  TlsCipherState* write = state_ ? state_->WriteState() : nullptr;
  if (!choice || !key || session == nullptr || write == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  TlsVectorOf<Opaque3>& chain = session->ClientChain().Vector();
  Status status = chain.SetCount(1 + size_t(choice->issuers.GetCount()));
  if (status.IsOk())
    status = chain.At(0)->Set(choice->certificate.Data(), choice->certificate.Length());
  for (int32_t i = 0; status.IsOk() && i < choice->issuers.GetCount(); ++i) {
    const ByteArrayRecord& issuer = *choice->issuers.Get(i);
    status = chain.At(size_t(i) + 1)->Set(issuer.Data(), issuer.Length());
  }
  // A chain filled in part is cleared and the function returns before SetKey, so the new key is
  // not installed beside an incomplete chain.
  if (status.IsError()) {
    chain.Clear();
    RaiseStatus(status);
    return;
  }
  state_->SetSignatureKind(key->KeyType() == TlsPublicKey::DSA ? SignedHashes::KIND_DSA
                                                               : SignedHashes::KIND_RSA);
  write->SetKey(std::move(key));
}

// The list stays owned by the exchange, and the pointer is good only until VerifyServerChain next
// resets problems_.
const CertProblemEntry* TlsKeyExchange::ProblemList(uint32_t* count) const {
  *count = problems_ ? problem_count_ : 0;
  return problems_.get();
}

// Sizes of 0 or less are passed over as unknown: 2048, 0 and 1024 give 1024, and a chain with no
// known size gives 0. state_ must be set, which the callers have made sure of by finding a
// session.
void TlsKeyExchange::DescribeSmallestKey(TlsCertChain& chain) {
  int smallest = 0;
  for (uint32_t i = 0; i < chain.Count(); ++i) {
    const int bits = chain.KeyBits(i);
    if (bits > 0 && (smallest == 0 || bits < smallest)) smallest = bits;
  }
  state_->Describe(smallest);
}

int TlsKeyExchange::VerifyServerCertificate() {
  if (steps_[0] != STEP_READY) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return ANSWER_ERROR;
  }
  steps_[0] = STEP_DONE;
  ErrorFields status;
  if (VerifyServerChain(status) == 1) {
    // The server's key is taken only from a chain that passed, and 0 means success here.
    if (TakeServerCertificate(state_) != 0) return ANSWER_ERROR;
    return StartOcsp(status.Description() == DESC_EXPIRED ? ANSWER_CHECKED_EXPIRED
                                                          : ANSWER_CHECKED);
  }
  // The step is opened again so that the same certificates can be checked once the issuer has
  // arrived. Without this the second call would be refused as out of turn.
  if (status.Description() == DESC_ISSUER_DOWNLOAD) {
    steps_[0] = STEP_READY;
    return ANSWER_WAIT_FOR_ISSUER;
  }
  RaiseFromInfo(status);
  // An ANSWER_ERROR must come with a pending error, so a status that raised nothing is replaced by
  // an internal one.
  if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  return ANSWER_ERROR;
}

// Without a session the module's empty list stands in, so the caller can read a list either way.
// Null comes back, with status set, only when there is no module or it has no such list.
CertificateList* TlsKeyExchange::ServerCertificates(ErrorFields& status) {
  if (TlsSession* session = state_ ? state_->Session() : nullptr) return &session->ServerChain();
  SecurityModule* module = SecurityModule::Current();
  CertificateList* empty = module ? module->EmptyCertificates() : nullptr;
  if (empty == nullptr) status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  return empty;
}

// Returns 1 when the chain may be used and 0 when it may not; status can hold a warning even with
// 1. The order matters: a distrusted certificate is refused before the user's acceptances are
// looked up, and an acceptance returns before the full verification, so distrust outweighs
// acceptance and acceptance outweighs a verification failure.
int TlsKeyExchange::VerifyServerChain(ErrorFields& status) {
  TlsSession* session = state_ ? state_->Session() : nullptr;
  if (session == nullptr || !TlsSettings::InitGlobal()) {
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return 0;
  }
  const TlsSettings& settings = *TlsSettings::Global();
  const time_t now = time(nullptr);
  // The chain and problems of an earlier run go first, so that an early return below does not
  // leave them standing beside the new certificate.
  state_->SetChain(nullptr);
  problems_.reset();
  problem_count_ = 0;
  Own<TlsCertChain> made = MakeOwn<TlsCertChain>();
  CertificateMessage received;
  const CertificateList* sent = ServerCertificates(status);
  if (!made || !sent || received.Certificates().Vector().CopyFrom(sent->Vector()).IsError()) {
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  if (made->IsPending() || !made->LoadMessage(received)) {
    made->GetError(&status);
    return 0;
  }
  TlsCertChain& chain = *made;
  // Only ownership moves to the state. The object stays where it is, so the reference chain
  // remains usable as long as the state keeps it.
  state_->SetChain(std::move(made));
  // Only the full verification fills this list again, so an accepted or refused certificate leaves
  // no validated path behind.
  if (session->ValidatedChain().Vector().SetCount(0).IsError()) {
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  const ByteArrayRecord& first = *session->ServerChain().Vector().At(0);

  // A certificate the user distrusts; the memory is read from its file
  // first, so it holds after a new start.
  if (TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_UNTRUSTED) == STATUS_NO_MEMORY) {
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  if (settings.FindUntrusted(first)) {
    status.Set(ALERT_LEVEL_FATAL, DESC_UNTRUSTED);
    return 0;
  }

  // One the user accepted for this server and asked to remember, while the
  // memory lasts: it survives the server's entry and a new core.
  TlsServerInfo* server = state_->ServerInfo();
  if (server && server->Host() &&
      TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES).IsOk()) {
    // A port of 0 stands for the HTTPS default, so it finds an acceptance stored for 443.
    const int32_t port = server->Port() ? server->Port() : 443;
    const CertStoreEntry* site = settings.FindTrusted(first, server->Host(), port);
    // An expiry of 0 does not run out; any other must lie after the current second.
    if (site && site->Certificate().Length() > 0 &&
        (site->expiry == 0 || site->expiry > int64_t(GetCurrentTimeSeconds()))) {
      if (session->CertificateName().Set(u"").IsError() ||
          CertSubjectDisplayName(chain, 0, session->CertificateName()).IsError()) {
        status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        return 0;
      }
      session->CertificateFields().Destroy();
      session->SetUserAccepted(true);
      session->SetSecurityLevel(1);
      session->SetFlags(session->Flags() | TlsSession::FLAG_USER_ACCEPTED);
      DescribeSmallestKey(chain);
      // Returning here skips the verification, so problems_ and the validated chain stay empty for
      // an accepted certificate.
      return 1;
    }
  }

  // One the user accepted for this server.
  if (const AcceptedCertificate* accepted =
          server ? server->FindAcceptedCertificate(first) : nullptr) {
    // The cast drops const, but the record is only read below.
    AcceptedCertificate& record = *const_cast<AcceptedCertificate*>(accepted);
    if (session->CertificateName().Set(record.Name().CStr()).IsError() ||
        CopyTexts(record.Fields(), session->CertificateFields()).IsError()) {
      status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return 0;
    }
    session->SetVerificationFlags(accepted->ProblemFlags());
    session->SetUserAccepted(true);
    session->SetSecurityLevel(1);
    session->SetFlags(session->Flags() | TlsSession::FLAG_USER_ACCEPTED);
    DescribeSmallestKey(chain);
    return 1;
  }

  // A received authority out of its dates is replaced by a stored one with
  // the same name and key that is within them.
  for (uint32_t i = 1; i < chain.Count(); ++i) {
    // CheckValidity gives 0 for a certificate within its dates, which needs no replacement. The
    // loop starts at 1, so the server's own certificate is not swapped.
    if (chain.CheckValidity(i, now) == 0) continue;
    ByteArrayRecord subject, hash;
    if (chain.SubjectName(i, subject).IsError() || chain.PublicKeyHash(i, hash).IsError()) continue;
    for (const CertStoreEntry* entry =
             settings.FindBySubject(CERT_STORE_AUTHORITIES, subject, nullptr);
         entry; entry = settings.FindBySubject(CERT_STORE_AUTHORITIES, subject, entry)) {
      Status why = STATUS_OK;
      Own<TlsCertChain> stored = StoredChain(*entry, &why);
      ByteArrayRecord stored_subject, stored_hash;
      // The stored certificate has to be in date itself and agree in both name and key. With the
      // same key, signatures made by the old certificate's holder still check out against the
      // replacement. A mismatch moves on to the next entry under that name.
      if (!stored || stored->CheckValidity(0, now) != 0 ||
          stored->PublicKeyHash(0, stored_hash).IsError() ||
          stored->SubjectName(0, stored_subject).IsError() || !SameBytes(hash, stored_hash) ||
          !SameBytes(subject, stored_subject)) {
        continue;
      }
      chain.ReplaceCertificate(i, entry->Certificate());
      break;
    }
  }

  // Downloaded issuers only help the verifier find a path to a stored root.
  for (int32_t i = 0; i < downloaded_.GetCount(); ++i) {
    if (!chain.AddIntermediate(downloaded_.Get(i)->certificate)) {
      // The chain's own error is preferred; lack of memory is reported only when it gives none.
      chain.GetError(&status);
      if (status.Level() == ALERT_LEVEL_NONE)
        status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return 0;
    }
  }

  // Out of memory on the way is no verdict on the chain, even where the
  // library went on without an issuer.
  if (chain.Verify(TLS_VERIFY_SSL_SERVER, &status) == 0 ||
      status.Description() == ALERT_OUT_OF_MEMORY)
    return 0;

  // The stored authority that issued the top certificate.
  const CertStoreEntry* anchor = nullptr;
  ByteArrayRecord name;
  if (chain.TopIssuerName(name).IsError()) {
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  for (const CertStoreEntry* entry = settings.FindBySubject(CERT_STORE_AUTHORITIES, name, nullptr);
       entry; entry = settings.FindBySubject(CERT_STORE_AUTHORITIES, name, entry)) {
    // Several authorities can share a name, so the signature check picks the one that really
    // issued the top certificate. Errors from the wrong candidates go to ignored and leave the
    // result of Verify in status untouched.
    ErrorFields ignored;
    if (chain.CheckTopIssuer(entry->Certificate(), &ignored, false) == 1) {
      anchor = entry;
      break;
    }
  }
  chain.Reset();

  CertificateMessage verified_message;
  if (chain.CopyVerifiedChain(verified_message).IsError() ||
      session->ValidatedChain()
          .Vector()
          .CopyFrom(verified_message.Certificates().Vector())
          .IsError()) {
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  // The verified path can differ from the received chain, so it is loaded as a chain of its own.
  // Key sizes, weakness and display names below are read by position in this path.
  TlsCertChain verified;
  if (verified.IsPending() || !verified.LoadMessage(verified_message)) {
    verified.GetError(&status);
    return 0;
  }
  DescribeSmallestKey(verified);
  // A weak link anywhere in the path leaves the connection of low
  // security, which the user is warned of as of a weak suite.
  for (uint32_t i = 0; i < verified.Count(); ++i) {
    if (verified.IsWeakened(i)) {
      session->SetSecurityLevel(1);
      break;
    }
  }

  // What the security display names: each certificate's organisation, the
  // first with its region, and the issuer of a lone certificate.
  OwningPtrVector<UniString>& display = session->CertificateFields();
  display.Destroy();
  TlsTextList fields;
  for (uint32_t i = 0; i <= verified.Count(); ++i) {
    // The round after the last certificate stands for the issuer. A lone certificate gives its
    // subject at i = 0 and its issuer at i = 1; with three certificates the loop ends at i = 3
    // without adding one.
    const bool issuer = i == verified.Count();
    if (issuer && verified.Count() != 1) break;
    Own<UniString> text = MakeOwn<UniString>();
    // Each stage runs only while made_text is still good, so the single test at the end of the
    // round covers them all.
    Status made_text = text ? STATUS_OK : STATUS_NO_MEMORY;
    if (made_text.IsOk())
      made_text = issuer ? verified.IssuerFields(0, fields) : verified.SubjectFields(i, fields);
    if (made_text.IsOk()) made_text = NameText(fields, *text);
    if (made_text.IsOk() && i == 0 && !issuer && fields.GetCount() > 4 &&
        !fields.Get(4)->IsEmpty()) {
      made_text = text->Append(u", ");
      if (made_text.IsOk()) made_text = text->Append(fields.Get(4)->CStr());
    }
    if (made_text.IsOk()) made_text = display.Add(std::move(text));
    if (made_text.IsError()) {
      status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return 0;
    }
  }

  problems_ = chain.ProblemList(&problem_count_, now);
  if (!problems_) {
    problem_count_ = 0;
    status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 0;
  }
  const uint32_t last_received = chain.Count() - 1;
  if (anchor) {
    Status why = STATUS_OK;
    // The decoded copy is dropped at once; only whether the anchor can be decoded matters here.
    if (!StoredChain(*anchor, &why)) {
      SetFailure(status, why);
      return 0;
    }
    const uint32_t last = problem_count_ ? problem_count_ - 1 : 0;
    if (anchor->deny) {
      status.Set(ALERT_LEVEL_FATAL, DESC_UNTRUSTED);
      // With three entries last is 2, and the mark goes to entry 1 if the top received certificate
      // is self-issued, otherwise to entry 2. Testing last > 0 keeps the unsigned subtraction from
      // wrapping.
      const uint32_t place = chain.IsSelfIssued(last_received) && last > 0 ? last - 1 : last;
      problems_[place].flags |= PROBLEM_DENIED;
      return 0;
    }
    if (anchor->warn) problems_[last].flags |= PROBLEM_WARNED;
  } else {
    // Only a warning: the check goes on, and a result of 1 can still carry it.
    status.Set(ALERT_LEVEL_WARNING, DESC_NO_ANCHOR);
    bool marked = false;
    for (uint32_t i = 0; i < problem_count_; ++i) {
      marked = marked ||
               (problems_[i].flags & (CERT_PROBLEM_ISSUER_UNKNOWN | PROBLEM_SELF_SIGNED_ROOT)) != 0;
    }
    // The missing anchor has to show on some entry. If the list marks none, the top received
    // certificate gets the mark that fits it.
    if (!marked) {
      problems_[last_received].flags |= chain.IsSelfIssued(last_received)
                                            ? PROBLEM_SELF_SIGNED_ROOT
                                            : CERT_PROBLEM_ISSUER_UNKNOWN;
    }
  }
  // This replaces the no-anchor warning in status. After the download the next run adds the issuer
  // before Verify and may then find an anchor.
  if (!anchor && ChooseIssuerUrl(verified)) {
    status.Set(ALERT_LEVEL_WARNING, DESC_ISSUER_DOWNLOAD);
    return 0;
  }
  if (!MarkStoreFlags(verified, status)) return 0;
  for (uint32_t i = 0; i < problem_count_; ++i) {
    if ((problems_[i].flags & 3) == PROBLEM_DENIED) {
      status.Set(ALERT_LEVEL_FATAL, DESC_UNTRUSTED);
      return 0;
    }
  }
  return 1;
}

// Finds each certificate of the verified path among the stored authorities, by subject and key
// hash, and carries the stored mark over to the problem entry of the same index. False means that
// the marks are incomplete; status is then set and VerifyServerChain fails.
bool TlsKeyExchange::MarkStoreFlags(TlsCertChain& verified, ErrorFields& status) {
  const TlsSettings& settings = *TlsSettings::Global();
  // Runs from the top of the path down: a count of 3 gives 2, 1, 0, and an empty path is not
  // entered. The test comes before the decrement because i is unsigned.
  for (uint32_t i = verified.Count(); i-- > 0;) {
    ByteArrayRecord subject, hash;
    if (verified.SubjectName(i, subject).IsError() || verified.PublicKeyHash(i, hash).IsError()) {
      status.Set(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return false;
    }
    for (const CertStoreEntry* entry =
             settings.FindBySubject(CERT_STORE_AUTHORITIES, subject, nullptr);
         entry; entry = settings.FindBySubject(CERT_STORE_AUTHORITIES, subject, entry)) {
      // A mark missed for want of memory would let a refused authority pass.
      Status why = STATUS_OK;
      Own<TlsCertChain> stored = StoredChain(*entry, &why);
      ByteArrayRecord stored_hash;
      if (!stored && why == STATUS_NO_MEMORY) {
        SetFailure(status, why);
        return false;
      }
      if (stored && stored->PublicKeyHash(0, stored_hash).IsError()) {
        SetFailure(status, STATUS_NO_MEMORY);
        return false;
      }
      // An entry that does not decode, or has another key under the same name, is not this
      // authority, so the search goes on.
      if (!stored || !SameBytes(hash, stored_hash)) continue;
      // The problem list was made from the received chain, so the verified path may reach an index
      // it lacks.
      if (i < problem_count_) {
        if (entry->deny) {
          problems_[i].flags |= PROBLEM_DENIED;
        } else if (entry->warn) {
          problems_[i].flags |= PROBLEM_WARNED;
        }
      }
      // The first entry with the same name and key decides, even if it carries no mark.
      break;
    }
  }
  return true;
}

TlsRsaKeyExchange::TlsRsaKeyExchange() = default;
TlsRsaKeyExchange::~TlsRsaKeyExchange() = default;

// Keeps the server's public key for encrypting the secret later and gives the read state a copy.
// Returns 0 on success, and 1 with an error raised.
int TlsRsaKeyExchange::TakeServerCertificate(TlsConnectionState* state) {
  TlsCipherState* read = state ? state->ReadState() : nullptr;
  if (read == nullptr || state->Chain() == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return 1;
  }
  // The old key goes first, so a failure below leaves none from an earlier certificate in the read
  // state.
  read->SetKey(nullptr);
  server_key_ = state->Chain()->PublicKey(0);
  if (!server_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 1;
  }
  if (server_key_->KeyType() != TlsPublicKey::RSA) {
    // Dropped so that MakeExchangeKeys finds no key instead of one of the wrong type.
    server_key_.reset();
    RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    return 1;
  }
  state->SetSignatureKind(1);
  Own<TlsPublicKey> copy = server_key_->Clone();
  if (!copy) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 1;
  }
  read->SetKey(std::move(copy));
  return 0;
}

// In an RSA exchange the certificate's key is enough, so a server key message is out of place;
// true makes the step fail.
bool TlsRsaKeyExchange::TakeServerParams(ServerKeyExchange*) {
  RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
  return true;
}

void TlsRsaKeyExchange::MakePreMasterSecret(ByteArrayRecord& out) {
  if (state_ == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  RsaPreMasterSecret secret;
  // This is the version offered in the hello, not the one agreed on. TLS asks for it so that the
  // server can notice when the version was forced down on the way.
  secret.Version().Assign(state_->OfferedVersion());
  const Status made =
      Trapped([&] { RandomPool::Fill(secret.Random(), RsaPreMasterSecret::RANDOM_BYTES); });
  if (made.IsError()) return;
  pre_master_.Free();
  if (Status written = RecordElement::CopyFromSource(pre_master_, secret); written.IsError()) {
    RaiseStatus(written);
    return;
  }
  out.CopyFrom(pre_master_);
}

void TlsRsaKeyExchange::MakeExchangeKeys() {
  if (steps_[0] != STEP_DONE && steps_[1] != STEP_READY) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    return;
  }
  if (!server_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  ByteArrayRecord secret;
  MakePreMasterSecret(secret);
  if (IsPending()) return;
  // Sized for the largest output before encrypting, and cut to the bytes really produced
  // afterwards.
  exchange_keys_.ResizeTrapped(server_key_->OutputSize());
  if (exchange_keys_.IsPending()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  size_t produced = 0;
  server_key_->SetPaddingMode(TlsPublicKey::PKCS1_PADDING);
  server_key_->Encrypt(pre_master_.Data(), pre_master_.Length(), exchange_keys_.MutableData(),
                       &produced, exchange_keys_.Length());
  if (server_key_->IsPending()) {
    // The error sits on the key object, so it is raised again here, where callers of the exchange
    // look for it.
    RaiseFromInfo(server_key_->Error());
    return;
  }
  exchange_keys_.ResizeTrapped(produced);
  state_->Describe(server_key_->KeyBits());
}

TlsDhKeyExchange::TlsDhKeyExchange(bool ephemeral, bool anonymous, uint32_t signature)
    : ephemeral_(ephemeral), anonymous_(anonymous), signature_(signature) {}

TlsDhKeyExchange::~TlsDhKeyExchange() = default;

// Settles where the server's Diffie-Hellman value comes from. With a signing certificate, or none
// at all, dh_key_ starts as a new key and waits for the server key message; a certificate that
// holds the value itself supplies it at once. Returns 0 on success and 1 on failure.
int TlsDhKeyExchange::TakeServerCertificate(TlsConnectionState* state) {
  TlsCipherState* read = state ? state->ReadState() : nullptr;
  TlsCertChain* chain = state ? state->Chain() : nullptr;
  // An anonymous server sends no certificate, so it has no chain.
  if (read == nullptr || (chain == nullptr && !anonymous_)) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return 1;
  }
  read->SetKey(nullptr);
  Own<TlsPublicKey> taken;
  bool fixed = false;
  if (!anonymous_) {
    const int type = chain->CertificateType(0);
    // Signature 1 with type 1, or 2 with type 2, uses the certificate's key for signatures; 1 with
    // 3, or 2 with 4, takes the fixed path below, and other pairs are refused. An ephemeral
    // exchange skips the type test and relies on the key type check that follows.
    if (ephemeral_ || (signature_ == 1 && type == 1) || (signature_ == 2 && type == 2)) {
      taken = chain->PublicKey(0);
      if (!taken) {
        RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        return 1;
      }
      if (taken->KeyType() != KeyTypeForSignatureKind(int(signature_))) {
        RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
        return 1;
      }
    } else if ((signature_ == 1 && type == 3) || (signature_ == 2 && type == 4)) {
      fixed = true;
    } else {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return 1;
    }
  }
  state->SetSignatureKind(signature_);
  // ServerKeyExchangeStep accepts only STEP_READY, so STEP_FIXED_DH makes it refuse a server key
  // message.
  steps_[1] = fixed ? STEP_FIXED_DH : STEP_READY;
  dh_key_.reset();
  if (!fixed) {
    read->SetKey(std::move(taken));
    // Not read afterwards: a null key from either branch is caught by the shared test below.
    Status status = STATUS_OK;
    dh_key_ = TlsCreatePublicKey(TlsPublicKey::DH, &status);
  } else {
    dh_key_ = chain->PublicKey(0);
    if (dh_key_ && dh_key_->KeyType() != TlsPublicKey::DH) {
      dh_key_.reset();
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return 1;
    }
    if (dh_key_) {
      // The certificate's value is the server's side of the exchange.
      ByteArrayRecord server_value;
      // Component 2 is a key's own public value and 3 the other side's. The server's value has to
      // move to 3, because MakeExchangeKeys reads our own from 2 after generating a pair.
      dh_key_->GetPublicComponent(2, server_value);
      dh_key_->SetPublicComponent(3, server_value);
    }
  }
  if (!dh_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 1;
  }
  // Later steps work on dh_key_ but test only this object's IsPending, so they depend on the key's
  // errors being forwarded here.
  dh_key_->ForwardAndCheck(this);
  return IsPending() ? 1 : 0;
}

bool TlsDhKeyExchange::TakeServerParams(ServerKeyExchange* message) {
  if (message == nullptr || message->Dh() == nullptr || !dh_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return true;
  }
  message->CopyDhParams(*dh_key_);
  if (IsPending()) return true;
  DhParams& params = *message->Dh();
  const Bignum prime(params.P());
  // Significant bits are counted, so leading zero bytes do not make a short prime look longer. A
  // failed conversion counts as 0 bits.
  const int bits = prime.value ? BN_num_bits(prime.value) : 0;
  const int level = state_ ? state_->MinimumSecurityLevel() : 0;
  // Level 2 asks for 1100 bits and level 3 for 1200; level 1 and below use MINIMUM_PRIME_BITS.
  const int needed = level > 1 ? 100 * level + 900 : MINIMUM_PRIME_BITS;
  // Refused every time: a server that offers a weak group never gets past
  // it by being asked again.
  if (bits < needed) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_WEAK_GROUP);
    return true;
  }
  // A generator or server value of 0, 1 or p - 1 (or beyond p) makes the
  // secret one an onlooker can tell.
  if (!InGroup(params.G(), params.P()) || !InGroup(params.Ys(), params.P())) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    return true;
  }
  if (state_) state_->Describe(dh_key_->KeyBits());
  return IsPending();
}

void TlsDhKeyExchange::MakeExchangeKeys() {
  // Where a server key message is needed, dh_key_ has no group until TakeServerParams has copied
  // one in, so that step must be done first.
  if (NeedsServerKeyExchange() && steps_[1] != STEP_DONE) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    return;
  }
  if (!dh_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  // The pair comes first, since the shared secret is computed from our private value and the
  // server's public one.
  dh_key_->GenerateKeyPair();
  if (!IsPending()) dh_key_->ComputeSharedSecret();
  if (IsPending()) return;
  // After the computation private component 1 is the shared secret, which becomes the pre-master
  // secret, and public component 2 is our own value, which goes to the server.
  dh_key_->GetPrivateComponent(1, pre_master_);
  dh_key_->GetPublicComponent(2, exchange_keys_);
  if (pre_master_.IsPending() || exchange_keys_.IsPending()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  // A group that is no group can give an empty secret or value.
  if (pre_master_.Length() == 0 || exchange_keys_.Length() == 0) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
  }
  if (state_) state_->Describe(dh_key_->KeyBits());
}

// Kind 1 is RSA. Kinds 4, 5 and 6 are Diffie-Hellman: neither ephemeral nor anonymous, ephemeral,
// and anonymous. Only these use signature. Null comes with STATUS_OUT_OF_RANGE for an unknown kind
// and STATUS_NO_MEMORY for a failed allocation; status itself must not be null.
Own<TlsKeyExchange> TlsCreateKeyExchange(uint32_t key_exchange, uint32_t signature,
                                         Status* status) {
  Own<TlsKeyExchange> made;
  switch (key_exchange) {
    case 1:
      made = MakeOwn<TlsRsaKeyExchange>();
      break;
    case 4:
      made = MakeOwn<TlsDhKeyExchange>(false, false, signature);
      break;
    case 5:
      made = MakeOwn<TlsDhKeyExchange>(true, false, signature);
      break;
    case 6:
      made = MakeOwn<TlsDhKeyExchange>(false, true, signature);
      break;
    default:
      *status = STATUS_OUT_OF_RANGE;
      return nullptr;
  }
  *status = made ? STATUS_OK : STATUS_NO_MEMORY;
  return made;
}
