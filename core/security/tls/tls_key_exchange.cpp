#include "core/security/tls/tls_key_exchange.h"

#include <openssl/bn.h>

#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/random_pool.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_messages.h"

namespace {

constexpr uint32_t ALERT_WEAK_GROUP = 327;

struct Bignum {
  explicit Bignum(const ByteArray& bytes) : value(BN_bin2bn(bytes.Data(), int(bytes.Length()), nullptr)) {}
  ~Bignum() { BN_free(value); }
  BIGNUM* value;
};

// 1 < value < p - 1.
bool InGroup(const ByteArray& value, const ByteArray& prime) {
  Bignum y(value);
  Bignum p(prime);
  if (!y.value || !p.value || !BN_sub_word(p.value, 1)) return false;
  return BN_cmp(y.value, BN_value_one()) > 0 && BN_cmp(y.value, p.value) < 0;
}

}  // namespace

TlsKeyExchange::TlsKeyExchange() = default;

TlsKeyExchange::~TlsKeyExchange() {
  pre_master_.Fill(0);
  exchange_keys_.Fill(0);
}

void TlsKeyExchange::Attach(TlsConnectionState* state) {
  state_ = state;
  if (state) ForwardAndCheck(state);
}

bool TlsKeyExchange::TakeServerParams(ServerKeyExchange*) { return false; }

void TlsKeyExchange::ComputePreMaster(ByteArrayRecord& out) {
  out.CopyFrom(pre_master_);
  pre_master_.Fill(0);
  pre_master_.Free();
}

int TlsKeyExchange::ServerKeyExchangeStep(ServerKeyExchange* message) {
  if (message == nullptr) return ANSWER_CONTINUE;
  if (steps_[1] != STEP_READY) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return ANSWER_ERROR;
  }
  steps_[1] = STEP_DONE;
  if (TakeServerParams(message) || IsPending()) return ANSWER_ERROR;
  const TlsSession* session = state_ ? state_->Session() : nullptr;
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
  // Client certificates are not offered: the handshake says none follows.
  if (!falling_back && !(state_ && state_->NoInteraction())) steps_[2] = STEP_DONE;
  if (protocol) protocol->Schedule(TlsScheduleKind::NO_CLIENT_CERTIFICATE);
  if (IsPending()) return ANSWER_ERROR;
  return falling_back ? ANSWER_NO_QUESTION : ANSWER_CONTINUE;
}

TlsRsaKeyExchange::TlsRsaKeyExchange() = default;
TlsRsaKeyExchange::~TlsRsaKeyExchange() = default;

int TlsRsaKeyExchange::TakeServerCertificate(TlsConnectionState* state) {
  TlsCipherState* read = state ? state->ReadState() : nullptr;
  if (read == nullptr || state->Chain() == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return 1;
  }
  read->SetKey(nullptr);
  server_key_ = state->Chain()->PublicKey(0);
  if (!server_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 1;
  }
  if (server_key_->KeyType() != TlsPublicKey::RSA) {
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
  secret.Version().Assign(state_->OfferedVersion());
  const Status made = Trapped([&] { RandomPool::Fill(secret.Random(), RsaPreMasterSecret::RANDOM_BYTES); });
  if (made.IsError()) return;
  pre_master_.Fill(0);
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
  secret.Fill(0);
  if (IsPending()) return;
  exchange_keys_.ResizeTrapped(server_key_->OutputSize());
  if (exchange_keys_.IsPending()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  size_t produced = 0;
  server_key_->SetPaddingMode(TlsPublicKey::PKCS1_PADDING);
  server_key_->Encrypt(pre_master_.Data(), pre_master_.Length(), exchange_keys_.MutableData(), &produced,
                       exchange_keys_.Length());
  if (server_key_->IsPending()) {
    RaiseFromInfo(server_key_->Error());
    return;
  }
  exchange_keys_.ResizeTrapped(produced);
  state_->Describe(server_key_->KeyBits());
}

TlsDhKeyExchange::TlsDhKeyExchange(bool ephemeral, bool anonymous, uint32_t signature)
    : ephemeral_(ephemeral), anonymous_(anonymous), signature_(signature) {}

TlsDhKeyExchange::~TlsDhKeyExchange() = default;

int TlsDhKeyExchange::TakeServerCertificate(TlsConnectionState* state) {
  TlsCipherState* read = state ? state->ReadState() : nullptr;
  TlsCertChain* chain = state ? state->Chain() : nullptr;
  if (read == nullptr || chain == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return 1;
  }
  read->SetKey(nullptr);
  Own<TlsPublicKey> taken;
  bool fixed = false;
  if (!anonymous_) {
    const int type = chain->CertificateType(0);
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
  steps_[1] = fixed ? STEP_FIXED_DH : STEP_READY;
  dh_key_.reset();
  if (!fixed) {
    read->SetKey(std::move(taken));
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
      dh_key_->GetPublicComponent(2, server_value);
      dh_key_->SetPublicComponent(3, server_value);
    }
  }
  if (!dh_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return 1;
  }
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
  const int bits = prime.value ? BN_num_bits(prime.value) : 0;
  const int level = state_ ? state_->MinimumSecurityLevel() : 0;
  const int needed = level > 1 ? 100 * level + 900 : MINIMUM_PRIME_BITS;
  // Refused every time: a server that offers a weak group never gets past
  // it by being asked again.
  if (bits < needed) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_WEAK_GROUP);
    return true;
  }
  if (!InGroup(params.Ys(), params.P())) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    return true;
  }
  if (state_) state_->Describe(dh_key_->KeyBits());
  return IsPending();
}

void TlsDhKeyExchange::MakeExchangeKeys() {
  if (NeedsServerKeyExchange() && steps_[1] != STEP_DONE) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    return;
  }
  if (!dh_key_) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  dh_key_->GenerateKeyPair();
  if (!IsPending()) dh_key_->ComputeSharedSecret();
  if (IsPending()) return;
  pre_master_.Fill(0);
  dh_key_->GetPrivateComponent(1, pre_master_);
  dh_key_->GetPublicComponent(2, exchange_keys_);
  if (pre_master_.IsPending() || exchange_keys_.IsPending() || pre_master_.Length() == 0) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  if (state_) state_->Describe(dh_key_->KeyBits());
}

Own<TlsKeyExchange> TlsCreateKeyExchange(uint32_t key_exchange, uint32_t signature, Status* status) {
  Own<TlsKeyExchange> made;
  switch (key_exchange) {
    case 1: made = MakeOwn<TlsRsaKeyExchange>(); break;
    case 4: made = MakeOwn<TlsDhKeyExchange>(false, false, signature); break;
    case 5: made = MakeOwn<TlsDhKeyExchange>(true, false, signature); break;
    case 6: made = MakeOwn<TlsDhKeyExchange>(false, true, signature); break;
    default: *status = STATUS_OUT_OF_RANGE; return nullptr;
  }
  *status = made ? STATUS_OK : STATUS_NO_MEMORY;
  return made;
}
