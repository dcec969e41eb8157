/*
 * Keeps an RSA, DH or DSA key in two forms: big numbers in indexed slots, and a key object of the
 * crypto library. Setters change the numbers and mark the library key stale; operations fetch it
 * through LibraryKey, which rebuilds it when needed, so components can arrive in any order.
 * Loading from a certificate or DER goes the other way, with Attach reading the slots out of a
 * finished library key. RSA and DSA keys sign and verify, and RSA keys also encrypt. A DH key
 * needs its own pair and the peer's public value before it can compute a shared secret.
 */
#include "core/security/crypto/tls_public_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "core/security/crypto/crypto_errors.h"

namespace {

int TypeOf(const EVP_PKEY* key) {
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA2:
      return TlsPublicKey::RSA;
    case EVP_PKEY_DH:
      return TlsPublicKey::DH;
    case EVP_PKEY_DSA:
      return TlsPublicKey::DSA;
    default:
      return TlsPublicKey::OTHER;
  }
}

// The library's parameter names of each kind's components, by index.
struct ComponentNames {
  const char* name;
  const char* publics[TlsPublicKey::COMPONENTS];
  const char* privates[TlsPublicKey::PRIVATE_COMPONENTS];
};

// The index is the contract between the slots and the library's names: for DH, 0 is the prime, 1
// the generator and 2 the own public value. A null name marks an index the library has no
// component for, and the loops that use these tables skip it.
const ComponentNames* NamesOf(int type) {
  static const ComponentNames RSA_NAMES = {
      "RSA",
      {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E, nullptr, nullptr},
      {OSSL_PKEY_PARAM_RSA_D, OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
       OSSL_PKEY_PARAM_RSA_COEFFICIENT1}};
  static const ComponentNames DH_NAMES = {
      "DH",
      {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY, nullptr},
      {OSSL_PKEY_PARAM_PRIV_KEY, nullptr, nullptr, nullptr}};
  static const ComponentNames DSA_NAMES = {
      "DSA",
      {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q, OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY},
      {OSSL_PKEY_PARAM_PRIV_KEY, nullptr, nullptr, nullptr}};
  switch (type) {
    case TlsPublicKey::RSA:
      return &RSA_NAMES;
    case TlsPublicKey::DH:
      return &DH_NAMES;
    case TlsPublicKey::DSA:
      return &DSA_NAMES;
    default:
      return nullptr;
  }
}

// A key from named big numbers; null when the library refuses them.
EVP_PKEY* KeyFrom(const char* algorithm, int selection, const char* const* names,
                  const BIGNUM* const* values, size_t count) {
  // The builder keeps only pointers to the numbers until to_param copies them, so the values must
  // live that long; the key then takes its own copy of params. Null names or values are left out,
  // which lets Rebuild pass all its slots, filled or not. The caller owns the returned key.
  OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
  if (builder == nullptr) return nullptr;
  bool pushed = true;
  for (size_t i = 0; i < count && pushed; ++i) {
    if (names[i] && values[i]) pushed = OSSL_PARAM_BLD_push_BN(builder, names[i], values[i]) == 1;
  }
  OSSL_PARAM* params = pushed ? OSSL_PARAM_BLD_to_param(builder) : nullptr;
  OSSL_PARAM_BLD_free(builder);
  if (params == nullptr) return nullptr;
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr);
  if (context && EVP_PKEY_fromdata_init(context) == 1) {
    if (EVP_PKEY_fromdata(context, &key, selection, params) != 1) key = nullptr;
  }
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  return key;
}

void Store(BIGNUM** slot, BIGNUM* value, bool secret) {
  // The slot owns its number. Secret ones are zeroed before their memory is released, and storing
  // null just empties the slot.
  if (*slot) secret ? BN_clear_free(*slot) : BN_free(*slot);
  *slot = value;
}

}  // namespace

TlsPublicKey::TlsPublicKey(int key_type) : TlsCipher(key_type, true, 1, 0, 0) {
  if (key_type == RSA) SetPaddingMode(PKCS1_PADDING);
}

TlsPublicKey::~TlsPublicKey() {
  EVP_PKEY_free(key_);
  FreeComponents();
  shared_secret_.Fill(0);
}

void TlsPublicKey::FreeComponents() {
  for (BIGNUM*& value : public_) Store(&value, nullptr, false);
  for (BIGNUM*& value : private_) Store(&value, nullptr, true);
}

Own<TlsPublicKey> TlsPublicKey::FromCertificate(X509* certificate) {
  if (certificate == nullptr) return nullptr;
  EVP_PKEY* key = X509_get_pubkey(certificate);
  if (key == nullptr) {
    TlsClearCryptoErrors();
    return nullptr;
  }
  Own<TlsPublicKey> result = MakeOwn<TlsPublicKey>(TypeOf(key));
  if (result == nullptr) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  result->Attach(key);
  return result;
}

Own<TlsPublicKey> TlsPublicKey::Clone() const {
  Own<TlsPublicKey> copy = MakeOwn<TlsPublicKey>(KeyType());
  if (copy == nullptr) return nullptr;
  copy->SetPaddingMode(GetPaddingMode());
  copy->private_flag_ = private_flag_;
  for (size_t i = 0; i < COMPONENTS; ++i) {
    if (public_[i] && (copy->public_[i] = BN_dup(public_[i])) == nullptr) return nullptr;
  }
  for (size_t i = 0; i < PRIVATE_COMPONENTS; ++i) {
    if (private_[i] && (copy->private_[i] = BN_dup(private_[i])) == nullptr) return nullptr;
  }
  copy->shared_secret_.CopyFrom(shared_secret_);
  if (copy->shared_secret_.IsPending()) return nullptr;
  // The library key is shared by reference count. That works because this class does not alter a
  // built key: setters mark it stale and Rebuild puts a new one in its place. If it is stale or
  // absent, the copy builds its own from the duplicated numbers.
  if (key_ && !stale_ && EVP_PKEY_up_ref(key_) == 1) {
    copy->key_ = key_;
  } else {
    copy->stale_ = true;
  }
  copy->input_limit_ = input_limit_;
  copy->output_size_ = output_size_;
  return copy;
}

void TlsPublicKey::Attach(EVP_PKEY* key) {
  EVP_PKEY_free(key_);
  FreeComponents();
  shared_secret_.Fill(0);
  shared_secret_.Free();
  key_ = key;
  stale_ = false;
  // The kind must be set before ReadComponents, which picks the names by it. The sizes come last
  // because RSA's are computed from the modulus just read.
  SetCipherId(TypeOf(key));
  if (KeyType() == RSA) SetPaddingMode(PKCS1_PADDING);
  ReadComponents();
  UpdateSizes();
}

void TlsPublicKey::ReadComponents() {
  const ComponentNames* names = NamesOf(KeyType());
  if (names == nullptr || key_ == nullptr) return;
  // Given an empty slot, the library allocates the number and the slot becomes its owner; Attach
  // has emptied the slots for this. A public-only key leaves the private slots null.
  for (size_t i = 0; i < COMPONENTS; ++i) {
    if (names->publics[i]) EVP_PKEY_get_bn_param(key_, names->publics[i], &public_[i]);
  }
  for (size_t i = 0; i < PRIVATE_COMPONENTS; ++i) {
    if (names->privates[i]) EVP_PKEY_get_bn_param(key_, names->privates[i], &private_[i]);
  }
  // Absent components leave errors behind.
  TlsClearCryptoErrors();
}

Status TlsPublicKey::Rebuild() {
  const ComponentNames* names = NamesOf(KeyType());
  if (names == nullptr) return STATUS_NOT_SUPPORTED;
  const char* all_names[COMPONENTS + 1];
  const BIGNUM* values[COMPONENTS + 1];
  size_t count = 0;
  for (size_t i = 0; i < COMPONENTS; ++i) {
    all_names[count] = names->publics[i];
    values[count++] = public_[i];
  }
  // The private exponent or value; RSA's factors without their exponents
  // would be refused, and signing needs none of them.
  all_names[count] = names->privates[0];
  values[count++] = private_[0];

  bool has_private = private_[0] != nullptr;
  bool has_public = false;
  int selection = EVP_PKEY_KEY_PARAMETERS;
  // Each kind has its minimum: RSA needs modulus and exponent, DSA all four numbers. DH can do
  // with prime and generator alone; without a public value the selection stays at the parameters,
  // which is what GenerateKeyPair starts from.
  switch (KeyType()) {
    case RSA:
      if (!public_[0] || !public_[1]) return STATUS_MISSING;
      has_public = true;
      break;
    case DSA:
      if (!public_[0] || !public_[1] || !public_[2] || !public_[3]) return STATUS_MISSING;
      has_public = true;
      break;
    default:  // DH
      if (!public_[0] || !public_[1]) return STATUS_MISSING;
      has_public = public_[2] != nullptr;
      break;
  }
  if (has_public) selection = has_private ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  EVP_PKEY* key = KeyFrom(names->name, selection, all_names, values, count);
  // On failure stale_ is left as it was, so LibraryKey goes on answering null instead of an old
  // key that no longer matches the slots.
  if (key == nullptr) return STATUS_BAD_FORMAT;
  EVP_PKEY_free(key_);
  key_ = key;
  stale_ = false;
  return STATUS_OK;
}

EVP_PKEY* TlsPublicKey::LibraryKey() {
  // The answer is borrowed: this object stays the owner, and a later rebuild, Attach or
  // GenerateKeyPair may release it. A failed rebuild is tried again at the next call, so a
  // component set later can still complete the key.
  if (stale_ || key_ == nullptr) {
    TlsClearCryptoErrors();
    if (Rebuild().IsError()) {
      TlsClearCryptoErrors();
      return nullptr;
    }
  }
  return key_;
}

void TlsPublicKey::UpdateSizes() {
  input_limit_ = 0;
  output_size_ = 0;
  if (KeyType() == RSA && public_[0]) {
    output_size_ = size_t(BN_num_bytes(public_[0]));
    // PKCS #1 v1.5 padding takes at least 11 bytes of the block: a 2048-bit modulus gives 256
    // bytes of output and 245 of input. A modulus of 11 bytes or fewer gives a limit of 0, which
    // BeginEncrypt and Decrypt reject.
    input_limit_ = output_size_ > 11 ? output_size_ - 11 : 0;
  } else if (KeyType() == DSA) {
    // While components are missing LibraryKey answers null and the output size stays 0, so the
    // setters can call this before the key is complete.
    EVP_PKEY* key = LibraryKey();
    if (key) output_size_ = size_t(EVP_PKEY_get_size(key));
    input_limit_ = 20;
  }
}

BIGNUM** TlsPublicKey::PublicSlot(size_t index) {
  const ComponentNames* names = NamesOf(KeyType());
  if (names == nullptr || index >= COMPONENTS) return nullptr;
  // The peer's value has no library name but a slot of its own.
  bool peer = KeyType() == DH && index == 3;
  return names->publics[index] || peer ? &public_[index] : nullptr;
}

BIGNUM** TlsPublicKey::PrivateSlot(size_t index) {
  const ComponentNames* names = NamesOf(KeyType());
  if (names == nullptr || index >= PRIVATE_COMPONENTS || names->privates[index] == nullptr) return nullptr;
  return &private_[index];
}

const BIGNUM* TlsPublicKey::PublicAt(size_t index) const {
  return const_cast<TlsPublicKey*>(this)->PublicSlot(index) ? public_[index] : nullptr;
}

const BIGNUM* TlsPublicKey::PrivateAt(size_t index) const {
  return const_cast<TlsPublicKey*>(this)->PrivateSlot(index) ? private_[index] : nullptr;
}

void TlsPublicKey::SetPublicComponent(size_t index, const ByteArray& bytes) {
  BIGNUM** slot = PublicSlot(index);
  BIGNUM* value = slot ? BN_bin2bn(bytes.Data(), int(bytes.Length()), nullptr) : nullptr;
  if (value == nullptr) {
    TlsClearCryptoErrors();
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  // The order matters: stale_ has to be set before UpdateSizes, which for DSA goes through
  // LibraryKey and would otherwise measure the old key. A bad index or a failed conversion has
  // already returned, with the old value intact.
  Store(slot, value, false);
  stale_ = true;
  UpdateSizes();
}

void TlsPublicKey::SetPrivateComponent(size_t index, const ByteArray& bytes) {
  // DH's private index 1 is the shared secret, kept as bytes and not as a number, so leading zeros
  // survive and the library key does not go stale.
  if (KeyType() == DH && index == 1) {
    shared_secret_.SetTrapped(bytes.Data(), bytes.Length());
    return;
  }
  BIGNUM** slot = PrivateSlot(index);
  BIGNUM* value = slot ? BN_bin2bn(bytes.Data(), int(bytes.Length()), nullptr) : nullptr;
  if (value == nullptr) {
    TlsClearCryptoErrors();
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  Store(slot, value, true);
  stale_ = true;
  UpdateSizes();
}

size_t TlsPublicKey::ComponentSize(size_t index) const {
  const BIGNUM* value = PublicAt(index);
  return value ? size_t(BN_num_bytes(value)) : 0;
}

void TlsPublicKey::GetPublicComponent(size_t index, ByteArrayRecord& out) const {
  out.Free();
  const BIGNUM* value = PublicAt(index);
  if (value == nullptr) return;
  // The number comes out big-endian without leading zeros, so bytes 00 01 02 stored earlier are
  // read back as 01 02. An absent component and the number zero both give an empty record.
  out.ResizeTrapped(size_t(BN_num_bytes(value)));
  if (!out.IsPending() && out.Length() > 0) BN_bn2bin(value, out.MutableData());
}

void TlsPublicKey::GetPrivateComponent(size_t index, ByteArrayRecord& out) const {
  out.Free();
  if (KeyType() == DH && index == 1) {
    out.CopyFrom(shared_secret_);
    return;
  }
  const BIGNUM* value = PrivateAt(index);
  if (value == nullptr) return;
  out.ResizeTrapped(size_t(BN_num_bytes(value)));
  if (!out.IsPending() && out.Length() > 0) BN_bn2bin(value, out.MutableData());
}

void TlsPublicKey::BeginEncrypt() {
  // At least one of the sizes is 0 for DH, for RSA without a modulus and for an incomplete DSA
  // key.
  if (input_limit_ == 0 || output_size_ == 0) RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
}

uint8_t* TlsPublicKey::Encrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                               size_t capacity) {
  *out_length = 0;
  if (in == nullptr || out == nullptr) return out;
  if (capacity < output_size_ || output_size_ == 0) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
    return out;
  }
  EVP_PKEY* key = LibraryKey();
  if (key == nullptr || (KeyType() != RSA && KeyType() != DSA)) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return out;
  }
  // Errors left in the queue by earlier calls would otherwise be taken for this operation's by the
  // check at the end.
  TlsClearCryptoErrors();
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  size_t produced = capacity;
  int done = 0;
  if (context) {
    if (KeyType() == DSA || private_flag_) {
      // A raw signature: RSA pads the input as type 1, without a digest info.
      done = EVP_PKEY_sign_init(context) == 1 &&
             (KeyType() == DSA || EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1) &&
             EVP_PKEY_sign(context, out, &produced, in, in_length) == 1;
    } else {
      done = EVP_PKEY_encrypt_init(context) == 1 &&
             EVP_PKEY_CTX_set_rsa_padding(context, int(GetPaddingMode())) == 1 &&
             EVP_PKEY_encrypt(context, out, &produced, in, in_length) == 1;
    }
    EVP_PKEY_CTX_free(context);
  }
  if (done) *out_length = produced;
  TlsCheckCryptoErrors(*this);
  // A failure that left nothing in the library's error queue still has to be reported.
  if (!done && !IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  return out + *out_length;
}

uint8_t* TlsPublicKey::FinishEncrypt(uint8_t* out, size_t* out_length) {
  *out_length = 0;
  return out;
}

uint8_t* TlsPublicKey::Decrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                               size_t capacity) {
  *out_length = 0;
  if (in == nullptr || out == nullptr) return out;
  if (capacity < input_limit_ || input_limit_ == 0) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_INTERNAL_ERROR);
    return out;
  }
  if (KeyType() != RSA) return out;
  EVP_PKEY* key = LibraryKey();
  if (key == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return out;
  }
  TlsClearCryptoErrors();
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  size_t produced = capacity;
  // This is the public-key operation: it strips the type 1 padding from a signature and gives back
  // the signed bytes, so no private component is needed.
  bool done = context && EVP_PKEY_verify_recover_init(context) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_verify_recover(context, out, &produced, in, in_length) == 1;
  EVP_PKEY_CTX_free(context);
  if (done) *out_length = produced;
  TlsCheckCryptoErrors(*this);
  return out + *out_length;
}

uint8_t* TlsPublicKey::FinishDecrypt(uint8_t* out, size_t* out_length) {
  *out_length = 0;
  return out;
}

bool TlsPublicKey::Verify(const uint8_t* data, size_t length, const uint8_t* signature,
                          size_t signature_length) {
  if (data == nullptr || signature == nullptr) return false;
  if (KeyType() == RSA) {
    private_flag_ = false;
    ByteArrayRecord recovered;
    recovered.ResizeTrapped(signature_length);
    if (recovered.IsPending() || signature_length == 0) return false;
    size_t got = 0;
    Decrypt(signature, signature_length, recovered.MutableData(), &got, signature_length);
    // A signature that does not recover is a bad signature, not an error.
    if (got != length) return false;
    // The lengths were compared first, so this reads only recovered bytes. data must be the full
    // signed content, with a digest info if the signer included one, since Sign adds none.
    return CRYPTO_memcmp(recovered.Data(), data, length) == 0;
  }
  if (KeyType() != DSA) return false;
  EVP_PKEY* key = LibraryKey();
  if (key == nullptr) return false;
  TlsClearCryptoErrors();
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  bool good = context && EVP_PKEY_verify_init(context) == 1 &&
              EVP_PKEY_verify(context, signature, signature_length, data, length) == 1;
  EVP_PKEY_CTX_free(context);
  TlsClearCryptoErrors();
  return good;
}

uint8_t* TlsPublicKey::Sign(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                            size_t capacity) {
  // The flag sends an RSA key down Encrypt's signing path. It stays set afterwards, so a later
  // Encrypt on this object also signs until the flag is cleared, as Verify does for RSA.
  private_flag_ = true;
  return Encrypt(in, in_length, out, out_length, capacity);
}

int TlsPublicKey::KeyBits() const {
  // DH counts whole bytes: a 1023-bit prime has 128 bytes and gives 1024. The other kinds answer
  // the library's own figure.
  if (KeyType() == DH) return public_[0] ? BN_num_bytes(public_[0]) * 8 : 0;
  EVP_PKEY* key = const_cast<TlsPublicKey*>(this)->LibraryKey();
  return key ? EVP_PKEY_get_bits(key) : 0;
}

void TlsPublicKey::GenerateKeyPair() {
  if (KeyType() != DH) return;
  // With the old pair gone, Rebuild selects the parameters alone, and the null slots let the
  // library allocate the new values into them. The prime, generator and peer value stay.
  Store(&private_[0], nullptr, true);
  Store(&public_[2], nullptr, false);
  stale_ = true;
  EVP_PKEY* parameters = LibraryKey();
  EVP_PKEY* pair = nullptr;
  TlsClearCryptoErrors();
  EVP_PKEY_CTX* context = parameters ? EVP_PKEY_CTX_new_from_pkey(nullptr, parameters, nullptr) : nullptr;
  bool done = context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &pair) == 1;
  EVP_PKEY_CTX_free(context);
  if (done) {
    EVP_PKEY_get_bn_param(pair, OSSL_PKEY_PARAM_PUB_KEY, &public_[2]);
    EVP_PKEY_get_bn_param(pair, OSSL_PKEY_PARAM_PRIV_KEY, &private_[0]);
    EVP_PKEY_free(key_);
    key_ = pair;
    stale_ = false;
  }
  TlsCheckCryptoErrors(*this);
  if ((!done || !public_[2] || !private_[0]) && !IsPending()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  }
}

void TlsPublicKey::ComputeSharedSecret() {
  if (KeyType() != DH) return;
  // Wiped first, so that no failure below leaves an earlier secret in place.
  shared_secret_.Fill(0);
  shared_secret_.Free();
  EVP_PKEY* own = LibraryKey();
  const char* names[] = {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY};
  const BIGNUM* values[] = {public_[0], public_[1], public_[3]};
  TlsClearCryptoErrors();
  // The library wants the peer as a key object, so the bare public value is joined with this
  // object's own prime and generator; both sides must share them.
  EVP_PKEY* peer = own && public_[3] ? KeyFrom("DH", EVP_PKEY_PUBLIC_KEY, names, values, 3) : nullptr;
  EVP_PKEY_CTX* context = peer ? EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr) : nullptr;
  size_t length = 0;
  // Setting the peer checks its value's range.
  bool done = context && EVP_PKEY_derive_init(context) == 1 &&
              EVP_PKEY_derive_set_peer(context, peer) == 1 &&
              EVP_PKEY_derive(context, nullptr, &length) == 1 && length > 0;
  // The first derive only told how much room to provide. With a 256-byte prime, a secret whose top
  // byte is zero comes back as 255 bytes, and the record is cut to that.
  if (done) {
    shared_secret_.ResizeTrapped(length);
    done = !shared_secret_.IsPending() &&
           EVP_PKEY_derive(context, shared_secret_.MutableData(), &length) == 1;
    // The derive strips leading zero bytes; keep its length.
    if (done) shared_secret_.ResizeTrapped(length);
  }
  EVP_PKEY_CTX_free(context);
  EVP_PKEY_free(peer);
  TlsCheckCryptoErrors(*this);
  if (!done) {
    shared_secret_.Fill(0);
    shared_secret_.Free();
    if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  }
}

void TlsPublicKey::LoadFromDer(const ByteArray& der) {
  EVP_PKEY* key = nullptr;
  long length = long(der.Length());
  if (length > 0) {
    const unsigned char* cursor = der.Data();
    // Three encodings are tried in turn: a private key, a SubjectPublicKeyInfo and a bare RSA
    // public key. The cursor is set back before each retry because parsing may have moved it.
    key = d2i_AutoPrivateKey(nullptr, &cursor, length);
    if (key == nullptr) {
      cursor = der.Data();
      key = d2i_PUBKEY(nullptr, &cursor, length);
    }
    if (key == nullptr) {
      cursor = der.Data();
      key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, length);
    }
  }
  TlsClearCryptoErrors();
  // When nothing parses, the key held before stays as it was.
  if (key == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  Attach(key);
}

Own<TlsPublicKey> TlsCreatePublicKey(int key_type, Status* status) {
  *status = STATUS_OK;
  // OTHER is refused here, although FromCertificate can produce it. The new key has no components
  // until the setters or LoadFromDer supply them.
  if (key_type != TlsPublicKey::RSA && key_type != TlsPublicKey::DH && key_type != TlsPublicKey::DSA) {
    *status = STATUS_OUT_OF_RANGE;
    return nullptr;
  }
  Own<TlsPublicKey> key = MakeOwn<TlsPublicKey>(key_type);
  if (key == nullptr) *status = STATUS_NO_MEMORY;
  return key;
}
