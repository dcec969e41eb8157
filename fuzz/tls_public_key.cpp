// Loads arbitrary bytes as a DER key (private, SubjectPublicKeyInfo or bare
// RSA); a key that loads must answer its sizes and components, and bytes
// that do not load must leave the internal error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/tls_public_key.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteArrayRecord der;
  der.SetMaxLength(1u << 20);
  der.SetTrapped(data, size);
  TlsPublicKey key(TlsPublicKey::RSA);
  key.LoadFromDer(der);
  if (key.IsPending()) {
    Check(key.Error().Description() == 80);
    return 0;
  }
  Check(key.InputLimit() <= key.OutputSize() || key.KeyType() != TlsPublicKey::RSA);
  for (size_t i = 0; i < TlsPublicKey::COMPONENTS; ++i) {
    ByteArrayRecord component;
    component.SetMaxLength(1u << 20);
    key.GetPublicComponent(i, component);
    Check(component.Length() == key.ComponentSize(i));
  }
  (void)key.KeyBits();
  return 0;
}
