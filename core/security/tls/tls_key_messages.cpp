/*
 * Builds, serialises and checks the structures of the TLS key exchange. SignedHashes runs the
 * digests over the signed bytes, puts the results in one buffer and makes the signature field from
 * it, signed by a key or raw. ServerKeyExchange chooses its parameters by kind and hashes both
 * randoms and those parameters into a second SignedHashes, which the received one is then checked
 * against. The kind must be set before bytes are hashed, because it selects the digests. Errors
 * are raised on the structures and reach their owner.
 */
#include "core/security/tls/tls_key_messages.h"

#include <openssl/crypto.h>

#include <cstring>

#include "core/security/crypto/tls_public_key.h"
#include "core/security/tls/tls_connection_state.h"

namespace {

int KnownKind(int kind) {
  return kind == SignedHashes::KIND_RSA || kind == SignedHashes::KIND_DSA ? kind : SignedHashes::KIND_NONE;
}

// A clone of the state when it is of the id, else a fresh hash.
void StartFrom(TlsDigest& digest, const TlsDigest& source, int hash_id) {
  // A failed Adopt also falls through, so the digest starts empty under the asked id.
  if (source.Hash().HashId() == hash_id && digest.Adopt(&source.Hash(), true)) return;
  digest.SetHashId(hash_id);
}

}  // namespace

SignedHashes::SignedHashes(int kind) : kind_(KnownKind(kind)) {
  // The largest length that the 2-byte prefix of the signature can state.
  signature_.SetMaxLength(65535);
  AddForwardingPart(&signature_);
  md5_.ForwardAndCheck(this);
  sha1_.ForwardAndCheck(this);
}

// OPENSSL_cleanse is not optimised away as a memset of a dying object may be.
SignedHashes::~SignedHashes() { OPENSSL_cleanse(hashes_, sizeof hashes_); }

void SignedHashes::SetKind(int kind) { kind_ = KnownKind(kind); }

void SignedHashes::SetDigests(const TlsDigest& md5, const TlsDigest& sha1) {
  StartFrom(md5_, md5, TlsHash::MD5);
  StartFrom(sha1_, sha1, TlsHash::SHA1);
}

// RSA feeds both digests, DSA only SHA-1, and with KIND_NONE the bytes are dropped.
void SignedHashes::Update(const uint8_t* bytes, size_t length) {
  if (kind_ == KIND_RSA) md5_.Hash().Update(bytes, length);
  if (kind_ != KIND_NONE) sha1_.Hash().Update(bytes, length);
}

// For RSA the MD5 result fills bytes 0 to 15 and SHA-1 bytes 16 to 35, 36 in all; for DSA SHA-1
// starts at 0.
void SignedHashes::Finish() {
  if (kind_ == KIND_RSA) {
    md5_.Hash().Final(hashes_);
    sha1_.Hash().Final(hashes_ + 16);
  } else if (kind_ == KIND_DSA) {
    sha1_.Hash().Final(hashes_);
  }
  TakeHashes();
}

void SignedHashes::SetHashValues(const uint8_t* md5, const uint8_t* sha1) {
  if (kind_ == KIND_RSA) {
    std::memcpy(hashes_, md5, 16);
    std::memcpy(hashes_ + 16, sha1, 20);
  } else if (kind_ == KIND_DSA) {
    std::memcpy(hashes_, sha1, 20);
  }
  TakeHashes();
}

// With a key the signature is first sized to the key's largest output, then cut to what Sign
// produced.
void SignedHashes::TakeHashes() {
  const size_t length = HashLength();
  if (key_ == nullptr) {
    if (Status set = signature_.Set(hashes_, length); set.IsError()) RaiseStatus(set);
    return;
  }
  signature_.ResizeTrapped(key_->OutputSize());
  // A failed resize leaves no room for Sign to write to, so it must stop here.
  if (signature_.IsPending() || IsPending()) return;
  size_t produced = 0;
  key_->Sign(hashes_, length, signature_.MutableData(), &produced, signature_.Length());
  if (key_->IsPending()) {
    RaiseFromInfo(key_->Error());
    return;
  }
  signature_.ResizeTrapped(produced);
}

// The 2 is the length prefix. With a key this is the room to reserve, as TakeHashes may shrink the
// signature.
size_t SignedHashes::SignatureLength() const {
  if (kind_ == KIND_NONE) return 0;
  if (key_) return key_->OutputSize() + 2;
  return HashLength() + 2;
}

bool SignedHashes::WellFormed(ErrorFields* info) const {
  if (GetError(info)) return false;
  if (md5_.Hash().HashId() == TlsHash::MD5 && sha1_.Hash().HashId() == TlsHash::SHA1) return true;
  if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  return false;
}

// The kinds must agree before anything is compared; two sides of KIND_NONE match without a check.
// A mismatch is raised on this object, not on the computed one.
bool SignedHashes::Verify(SignedHashes& computed, ErrorFields* info) {
  if (!WellFormed(info) || !computed.WellFormed(info)) return false;
  bool good = kind_ == computed.kind_;
  if (good && kind_ != KIND_NONE) {
    const size_t length = HashLength();
    if (computed.key_) {
      good = computed.key_->Verify(computed.hashes_, length, signature_.Data(), signature_.Length());
    } else {
      // The lengths are compared first because CRYPTO_memcmp reads that many bytes from both
      // sides. Its time does not depend on where they differ.
      good = signature_.Length() == length && CRYPTO_memcmp(signature_.Data(), computed.hashes_, length) == 0;
    }
  }
  if (!good) RaiseErrorAndRecord(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER, info);
  return good;
}

bool SignedHashes::HasNoError(ErrorFields* info) { return TlsStruct::HasNoError(info) && WellFormed(info); }

// With KIND_NONE the element takes no bytes at all, not even a length prefix. ReadFrom, WriteTo,
// Size and IsComplete must agree on that.
Status SignedHashes::ReadFrom(RecordSource& source) {
  return kind_ == KIND_NONE ? STATUS_OK : TlsStruct::ReadFrom(source);
}

Status SignedHashes::WriteTo(RecordSink& target, int mode) const {
  return kind_ == KIND_NONE ? STATUS_OK : TlsStruct::WriteTo(target, mode);
}

uint64_t SignedHashes::Size(int mode) const { return kind_ == KIND_NONE ? 0 : TlsStruct::Size(mode); }

bool SignedHashes::IsComplete() const { return kind_ == KIND_NONE || TlsStruct::IsComplete(); }

RsaParams::RsaParams() {
  AddForwardingPart(&modulus_);
  AddForwardingPart(&exponent_);
}

bool RsaParams::HasNoError(ErrorFields* info) {
  if (!TlsStruct::HasNoError(info)) return false;
  if (modulus_.Length() > 0 && exponent_.Length() > 0) return true;
  RaiseErrorAndRecord(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER, info);
  return false;
}

DhParams::DhParams() {
  AddForwardingPart(&p_);
  AddForwardingPart(&g_);
  AddForwardingPart(&ys_);
}

bool DhParams::HasNoError(ErrorFields* info) {
  if (!TlsStruct::HasNoError(info)) return false;
  if (p_.Length() > 0 && g_.Length() > 0 && ys_.Length() > 0) return true;
  RaiseErrorAndRecord(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER, info);
  return false;
}

ServerKeyExchange::ServerKeyExchange() {
  AddForwardingPart(&signed_);
  md5_.ForwardAndCheck(this);
  sha1_.ForwardAndCheck(this);
}

ServerKeyExchange::~ServerKeyExchange() {
  // The parameters are parts of this record; they go first.
  if (rsa_) Unlink(rsa_.get());
  if (dh_) Unlink(dh_.get());
}

void ServerKeyExchange::SetKind(int kind) {
  // A kind outside the handled sets, such as 3, becomes KIND_OTHER and gets no parameters.
  if (kind != 1 && kind != 2 && (kind < 4 || kind > 6) && kind != KIND_NONE) kind = KIND_OTHER;
  // Taken out here and added again after the parameters, so that the signature stays the last
  // part.
  Unlink(&signed_);
  if (rsa_) Unlink(rsa_.get());
  if (dh_) Unlink(dh_.get());
  rsa_.reset();
  dh_.reset();
  kind_ = KIND_NONE;
  if (kind == 1 || kind == 2) {
    rsa_ = MakeOwn<RsaParams>();
    if (rsa_) AddForwardingPart(rsa_.get());
  } else if (kind >= 4 && kind <= 6) {
    dh_ = MakeOwn<DhParams>();
    if (dh_) AddForwardingPart(dh_.get());
  }
  AddPart(&signed_);
  // The pointers differ from what the kind asks for only when an allocation failed; kind_ is still
  // KIND_NONE then.
  if ((kind == 1 || kind == 2) != bool(rsa_) || (kind >= 4 && kind <= 6) != bool(dh_)) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  kind_ = kind;
  if (state_) TakeConnection();
}

// state_ is set before SetKind, which reads it to follow the connection. A null state detaches and
// leaves the kind as it was.
void ServerKeyExchange::Attach(TlsConnectionState* state) {
  state_ = state;
  if (state_ == nullptr) return;
  const TlsSession* session = state_->Session();
  SetKind(session && session->Suite() ? int(session->Suite()->KeyExchange()) : KIND_NONE);
  TakeConnection();
}

void ServerKeyExchange::TakeConnection() {
  signed_.SetKind(int(state_->SignatureKind()));
  // Without a read state the former key and digests stay in place.
  if (TlsCipherState* read = state_->ReadState()) SetVerifier(read->Key(), read->Md5(), read->Sha1());
}

void ServerKeyExchange::SetVerifier(TlsPublicKey* key, const TlsDigest& md5, const TlsDigest& sha1) {
  key_ = key;
  StartFrom(md5_, md5, TlsHash::MD5);
  StartFrom(sha1_, sha1, TlsHash::SHA1);
}

// The hash input is client random, server random, then the parameters; the order is part of the
// protocol, and another one gives other hashes.
bool ServerKeyExchange::VerifySignature(const ByteArray& client_random, const ByteArray& server_random,
                                        ErrorFields* info) {
  SignedHashes computed(signed_.Kind());
  computed.SetDigests(md5_, sha1_);
  computed.Update(client_random.Data(), client_random.Length());
  computed.Update(server_random.Data(), server_random.Length());
  // The parameters as they were sent.
  struct Collect : RecordSink {
    SignedHashes* into;
    Status Write(const uint8_t* bytes, size_t n) override {
      into->Update(bytes, n);
      return STATUS_OK;
    }
  } sink;
  sink.into = &computed;
  TlsStruct* params = rsa_ ? static_cast<TlsStruct*>(rsa_.get()) : dh_.get();
  if (params) {
    if (Status written = params->WriteTo(sink, RecordElement::WRITE_WHOLE); written.IsError()) RaiseStatus(written);
  }
  // The computed side keeps its raw hashes; the key checks the received
  // signature against them.
  computed.Finish();
  // Set only after Finish: with a key present, TakeHashes would call Sign instead of storing the
  // hashes.
  computed.SetKey(key_);
  if (computed.IsPending()) RaiseFromInfo(computed.Error());
  if (!Validate(info)) return false;
  return signed_.Verify(computed, info);
}

void ServerKeyExchange::CopyRsaParams(TlsPublicKey& key) {
  if (!rsa_) return;
  key.SetPublicComponent(0, rsa_->Modulus());
  key.SetPublicComponent(1, rsa_->Exponent());
}

void ServerKeyExchange::CopyDhParams(TlsPublicKey& key) {
  if (!dh_) return;
  key.SetPublicComponent(0, dh_->P());
  key.SetPublicComponent(1, dh_->G());
  // Component 2 is skipped and keeps what the key had.
  key.SetPublicComponent(3, dh_->Ys());
}

// Kinds without parameters pass on the signed part alone; the others also need their own parameter
// object, free of errors.
bool ServerKeyExchange::HasNoError(ErrorFields* info) {
  if (!TlsStruct::HasNoError(info)) return false;
  bool placed = true;
  if (kind_ == 1 || kind_ == 2) placed = rsa_ && rsa_->HasNoError(info);
  if (kind_ >= 4 && kind_ <= 6) placed = dh_ && dh_->HasNoError(info);
  return placed && signed_.HasNoError(info);
}

RsaPreMasterSecret::RsaPreMasterSecret() {
  AddPart(&version_);
  AddForwardingPart(&random_);
}

RsaPreMasterSecret::~RsaPreMasterSecret() = default;
