// The public-key object as the handshake drives it. The first byte picks
// the way in: DER bytes (a private key, SubjectPublicKeyInfo or bare RSA),
// or a key of the kind the second byte picks built from components, each a
// length byte and its big-endian bytes, then used to encrypt, verify and
// clone. DER decoding and the arithmetic are libcrypto's, which is not
// instrumented; what this target measures is our own handling around them:
// the component slots and their sizes, the limits the cipher calls check,
// the key rebuilt from changed components, and the errors each step leaves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/tls_public_key.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The component as stored: its magnitude, without leading zero bytes.
bool SameMagnitude(const ByteArray& stored, const uint8_t* given, size_t length) {
  while (length > 0 && *given == 0) {
    ++given;
    --length;
  }
  return stored.Length() == length && (length == 0 || std::memcmp(stored.Data(), given, length) == 0);
}

void CheckComponents(const TlsPublicKey& key) {
  for (size_t i = 0; i < TlsPublicKey::COMPONENTS; ++i) {
    ByteArrayRecord component;
    component.SetMaxLength(1u << 20);
    key.GetPublicComponent(i, component);
    Check(component.Length() == key.ComponentSize(i));
  }
}

void LoadDer(const uint8_t* data, size_t size) {
  ByteArrayRecord der;
  der.SetMaxLength(1u << 20);
  der.SetTrapped(data, size);
  TlsPublicKey key(TlsPublicKey::RSA);
  key.LoadFromDer(der);
  if (key.IsPending()) {
    Check(key.Error().Description() == 80);
    return;
  }
  Check(key.InputLimit() <= key.OutputSize() || key.KeyType() != TlsPublicKey::RSA);
  CheckComponents(key);
  (void)key.KeyBits();
}

void BuildAndUse(const uint8_t* data, size_t size) {
  static const int kTypes[] = {TlsPublicKey::RSA, TlsPublicKey::DSA, TlsPublicKey::DH};
  TlsPublicKey key(kTypes[data[0] % 3]);
  ++data;
  --size;
  for (size_t i = 0; i < TlsPublicKey::COMPONENTS && size > 0 && !key.IsPending(); ++i) {
    const size_t length = data[0] < size - 1 ? data[0] : size - 1;
    ByteArrayRecord bytes;
    bytes.SetTrapped(data + 1, length);
    key.SetPublicComponent(i, bytes);
    if (key.IsPending()) return;
    ByteArrayRecord stored;
    key.GetPublicComponent(i, stored);
    Check(SameMagnitude(stored, data + 1, length));
    data += 1 + length;
    size -= 1 + length;
  }
  CheckComponents(key);
  if (key.KeyType() == TlsPublicKey::RSA) {
    Check(key.OutputSize() == key.ComponentSize(0));
    Check(key.InputLimit() + 11 == key.OutputSize() || key.InputLimit() == 0);
  }
  (void)key.KeyBits();
  key.BeginEncrypt();
  if (key.IsPending()) {
    Check(key.InputLimit() == 0 || key.OutputSize() == 0);
    return;
  }
  // What is left is the message and then a signature to check.
  uint8_t out[1024];
  size_t written = 0;
  const size_t message = size < key.InputLimit() ? size : key.InputLimit();
  if (key.OutputSize() <= sizeof out) {
    key.Encrypt(data, message, out, &written, sizeof out);
    Check(written <= key.OutputSize());
  }
  if (!key.IsPending() && size > message) {
    (void)key.Verify(data, message, data + message, size - message);
  }
  Own<TlsPublicKey> copy = key.Clone();
  if (copy) {
    for (size_t i = 0; i < TlsPublicKey::COMPONENTS; ++i) Check(copy->ComponentSize(i) == key.ComponentSize(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (data[0] & 1) {
    BuildAndUse(data + 1, size - 1);
  } else {
    LoadDer(data + 1, size - 1);
  }
  return 0;
}
