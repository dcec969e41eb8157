/*
 * Builds up what a handshake agrees on, in members that later steps read. SetVersion makes the
 * protocol object, SetupSuite turns the session's suite into a cipher and MAC per direction plus a
 * key exchange, MakeMasterSecret fills the session's secret, and DeriveKeyBlock installs the keys
 * made from it. The order counts, since each step needs what an earlier one left behind. Failures
 * are raised on this object, so IsPending tells a caller whether the setup still holds. The
 * session is shared through a reference count, while the other parts made here are owned.
 */
#include "core/security/tls/tls_connection_state.h"

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/tls_cipher.h"

TlsConnectionState::TlsConnectionState(TlsKeyExchangeMaker maker) : maker_(maker) { Clear(); }

TlsConnectionState::~TlsConnectionState() { Release(); }

// Version numbers, the offered suites and compression, the client random, the server info and the
// settings survive this call. The no-interaction flag and the renegotiation data do not, so a
// caller that still needs them sets them again afterwards, as TlsClientLink::Renegotiate does.
void TlsConnectionState::Clear() {
  ReleaseSession();
  protocol_.reset();
  key_exchange_.reset();
  chain_.reset();
  needs_server_key_exchange_ = false;
  signature_kind_ = 0;
  no_interaction_ = false;
  secure_renegotiation_ = false;
  renegotiated_client_.Free();
  renegotiated_server_.Free();
  pre_master_.Free();
  ClearBufferedHashes();
  NewCipherState(Direction::READ);
  NewCipherState(Direction::WRITE);
}

void TlsConnectionState::NewCipherState(Direction direction) {
  Own<TlsCipherState> state = MakeOwn<TlsCipherState>();
  if (!state) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  ForwardBothAndCheck(this, &state->Md5(), &state->Sha1());
  (direction == Direction::READ ? read_state_ : write_state_) = std::move(state);
}

void TlsConnectionState::SetChain(Own<TlsCertChain> chain) { chain_ = std::move(chain); }

// Leaves the direction without a state. Until NewCipherState or PutState fills it again,
// SetupSuite raises an internal error and DeriveKeyBlock does nothing.
Own<TlsCipherState> TlsConnectionState::TakeState(Direction direction) {
  return std::move(direction == Direction::READ ? read_state_ : write_state_);
}

// Only this direction's version changes, so reading and writing can differ while one side has
// switched and the other has not.
void TlsConnectionState::PutState(Direction direction, Own<TlsCipherState> state,
                                  const ProtocolVersion& version) {
  (direction == Direction::READ ? read_version_ : write_version_).Assign(version);
  (direction == Direction::READ ? read_state_ : write_state_) = std::move(state);
}

// The three versions are stored before the check, so a refused version such as 3.3 stays recorded
// while the protocol object is gone. Callers look at IsPending or Protocol() before going on.
void TlsConnectionState::SetVersion(const ProtocolVersion& version) {
  version_.Assign(version);
  write_version_.Assign(version);
  read_version_.Assign(version);
  protocol_.reset();
  if (version.Major() != 3 || version.Minor() > 2) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    return;
  }
  // 3.0 gets the plain TlsVersion; 3.1 and 3.2 get TlsVersion10 with minor 1 or 2.
  Own<TlsVersion> protocol = version.Minor() == 0 ? MakeOwn<TlsVersion>(0)
                                                  : Own<TlsVersion>(MakeOwn<TlsVersion10>(version.Minor()));
  if (!protocol) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_OUT_OF_MEMORY);
    return;
  }
  // Connected before Init, so that an error raised there reaches this object.
  protocol->ForwardAndCheck(this);
  protocol->Init();
  protocol_ = std::move(protocol);
}

TlsSettings* TlsConnectionState::Settings() const {
  return settings_ ? settings_ : TlsSettings::Global();
}

// Prepares one direction but gives it no keys; those come from InstallKeys in DeriveKeyBlock. The
// sequence starts again at 0 because record numbers count from the change of keys. An error that
// was already pending also makes the result false.
bool TlsConnectionState::SetupCipherState(TlsCipherState& state, const TlsSuiteInfo& suite,
                                          bool decrypt) {
  Status status;
  Own<TlsCipher> cipher = TlsCreateCipher(int(suite.CipherId()), &status);
  Own<TlsMacSpec> mac = protocol_->NewMacSpec();
  if (!cipher || !mac) {
    // A missing MAC counts as out of memory whatever the cipher factory reported; a missing cipher
    // does so only when the factory said it.
    RaiseStatus(!mac || status == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_ERROR);
    return false;
  }
  cipher->ForwardAndCheck(this);
  mac->ForwardAndCheck(this);
  cipher->SetDirection(decrypt);
  mac->SelectHash(suite.HashId());
  state.SetCipher(std::move(cipher));
  state.SetMacSpec(std::move(mac));
  state.SetSequence(0);
  return !IsPending();
}

bool TlsConnectionState::SetupSuite() {
  TlsSettings* settings = Settings();
  TlsSuiteInfo* suite = nullptr;
  // A session below version 3 gets no suite and so ends in the same internal error as a missing
  // session or an unknown suite.
  if (session_ && settings && session_->Version().Major() >= 3) {
    suite = settings->FindSuite(session_->SuiteId());
  }
  if (suite == nullptr || protocol_ == nullptr || !read_state_ || !write_state_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  session_->SetSuite(suite);
  // A session that completed before is being resumed and keeps its level.
  if (!session_->Complete()) {
    // Describe may later lower the level and add flags, so the suite's own values are written only
    // before the first completion.
    session_->SetSecurityLevel(int(suite->SecurityLevel()));
    session_->SetFlags(suite->SecurityFlags());
  }
  if (!SetupCipherState(*read_state_, *suite, true) || !SetupCipherState(*write_state_, *suite, false)) {
    return false;
  }
  signature_kind_ = suite->Signature();
  key_exchange_.reset();
  Status status = STATUS_OK;
  Own<TlsKeyExchange> exchange =
      maker_ ? maker_(suite->KeyExchange(), suite->Signature(), &status) : nullptr;
  if (!exchange) {
    // A maker that returns null without an error, or no maker at all, is still raised as a
    // failure.
    RaiseStatus(status.IsError() ? status : STATUS_ERROR);
    return false;
  }
  exchange->Attach(this);
  key_exchange_ = std::move(exchange);
  needs_server_key_exchange_ = key_exchange_->NeedsServerKeyExchange();
  return !IsPending();
}

// The way for a resumed session: its master secret exists already, so it goes to the protocol
// object first and no pre-master secret is needed. A suite with key length 0 gets its MAC secrets
// and yet ends in false with a warning, which KeyExchangeStep takes as a stop.
bool TlsConnectionState::ComputeKeys() {
  if (session_ == nullptr || protocol_ == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  protocol_->SetSecret(TlsVersion::MASTER_SECRET, session_->MasterSecret());
  if (!SetupSuite()) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    return false;
  }
  // Even a suite without encryption needs its MAC secrets.
  DeriveKeyBlock();
  if (session_->Suite()->KeyLength() == 0) {
    RaiseError(ALERT_LEVEL_WARNING, ALERT_NO_ENCRYPTION);
    return false;
  }
  return !IsPending();
}

// Needs the key exchange that SetupSuite made. The result is kept in the session, where a
// resumption finds it again, and the pre-master secret is freed as soon as it has been used. The
// cipher states have no keys until DeriveKeyBlock runs.
void TlsConnectionState::MakeMasterSecret() {
  if (session_ == nullptr || protocol_ == nullptr || key_exchange_ == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  key_exchange_->ComputePreMaster(pre_master_);
  protocol_->ComputeMasterSecret(session_->MasterSecret(), pre_master_);
  pre_master_.Free();
  protocol_->SetSecret(TlsVersion::MASTER_SECRET, session_->MasterSecret());
}

void TlsConnectionState::DeriveKeyBlock() {
  if (session_ == nullptr || protocol_ == nullptr || !read_state_ || !write_state_) return;
  protocol_->InstallKeys(session_->MasterSecret(), *write_state_, *read_state_);
}

// Without any preferences the result is 0, which gives Describe its lowest limits.
int TlsConnectionState::MinimumSecurityLevel() const {
  const PrefGroup* network = network_ ? network_ : CurrentPrefGroup(PREF_GROUP_NETWORK);
  return network ? network->GetInt(PREF_MINIMUM_SECURITY_LEVEL) : 0;
}

bool TlsConnectionState::OcspValidation() const {
  const PrefGroup* network = network_ ? network_ : CurrentPrefGroup(PREF_GROUP_NETWORK);
  return network ? network->GetInt(PREF_OCSP_VALIDATE) != 0 : true;
}

// Rates the session by the server's key size, then writes its text. With preference 2 the limits
// are 900 and 1100: a 1024-bit key takes level 3 down to 2 as reduced, and an 800-bit key sets
// level 1 as weak.
void TlsConnectionState::Describe(int server_key_bits) {
  if (session_ == nullptr || session_->Suite() == nullptr) return;
  int m = MinimumSecurityLevel();
  // Preferences up to 3 keep the weak limit at 900; 4 gives 1000 and 5 gives 1100. The reduced
  // limit runs 1000, 1020, 1100, 1200 for preferences 0 to 3.
  int weak_limit = m <= 3 ? 900 : 100 * m + 600;
  int reduce_limit = m == 0 ? 1000 : m == 1 ? 1020 : 100 * m + 900;
  if (server_key_bits > 0) {
    // The smallest size seen is kept, so a later, longer key does not hide a short one; 0 means
    // none is recorded yet.
    if (session_->KeyBits() == 0 || server_key_bits < session_->KeyBits()) {
      session_->SetKeyBits(server_key_bits);
    }
    int level = session_->SecurityLevel();
    if (level >= 2 && level <= 9) {
      if (session_->KeyBits() < weak_limit) {
        session_->SetFlags(session_->Flags() | TlsSession::FLAG_WEAK_KEY);
        session_->SetSecurityLevel(1);
      } else if (session_->KeyBits() < reduce_limit) {
        session_->SetFlags(session_->Flags() | TlsSession::FLAG_REDUCED_KEY);
        session_->SetSecurityLevel(level - 1);
      }
    }
  }
  const ProtocolVersion& version = session_->Version();
  bool tls = version.Compare(3, 0) > 0;
  int major = version.Major();
  int minor = version.Minor();
  // Record version 3.1 is shown as TLS v1.0 and 3.2 as TLS v1.1, while 3.0 stays SSL v3.0.
  if (tls) {
    if (major == 3) minor -= 1;
    major -= 2;
  }
  const TlsSuiteInfo& suite = *session_->Suite();
  UniString& text = session_->Description();
  text.Free();
  Status status = text.AppendFormat(u"%s v%d.%d %d bit %s (%d bit %s/%s)", tls ? u"TLS" : u"SSL", major,
                                    minor, int(suite.EffectiveKeyBits()), suite.CipherText(),
                                    session_->KeyBits(), suite.KeyExchangeText(), suite.HashText());
  if (status.IsError()) RaiseStatus(status);
}

void TlsConnectionState::NewSession() {
  ReleaseSession();
  Own<TlsSession> session = MakeOwn<TlsSession>();
  if (!session) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  session->SetResumable(true);
  session->SetComplete(false);
  // This count is the reference session_ holds, which ReleaseSession drops.
  session->SetRefCount(1);
  session->SuiteId().SetId(0);
  // Owned through its count from here on.
  session_ = session.release();
}

void TlsConnectionState::UseSession(TlsSession* session) {
  ReleaseSession();
  if (session == nullptr) return;
  session->AddRef();
  session_ = session;
}

void TlsConnectionState::ResumeCachedSession() {
  ReleaseSession();
  if (server_info_) session_ = server_info_->FindResumableSession();
}

void TlsConnectionState::CacheSession(TlsSession* session) {
  if (server_info_) server_info_->CacheSession(session);
}

Status TlsConnectionState::BufferHandshakeMessage(const uint8_t* bytes, size_t count) {
  Own<ByteArrayRecord> copy = MakeOwn<ByteArrayRecord>();
  if (!copy) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(copy->Set(bytes, count));
  return buffered_hashes_.Add(std::move(copy));
}

void TlsConnectionState::ReleaseSession() {
  TlsSession* session = session_;
  session_ = nullptr;
  if (session == nullptr) return;
  session->DropRef();
  // Only a server's cache can resume a session; one in no cache is gone.
  if (!session->Resumable() || !session->IsLinked()) TlsSession::DeleteIfUnused(session);
}

// Unlike Clear this makes no new cipher states, so Clear or NewCipherState must run before another
// handshake. It may run twice, as it does when the destructor follows an explicit call.
void TlsConnectionState::Release() {
  ReleaseSession();
  read_state_.reset();
  write_state_.reset();
  protocol_.reset();
  key_exchange_.reset();
  chain_.reset();
  pre_master_.Free();
  ClearBufferedHashes();
}
