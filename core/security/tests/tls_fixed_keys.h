// Ciphers and MACs under one fixed key block, for tests that need both ends
// of a protected direction without a handshake.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/tls/tls_record_mac.h"

inline constexpr uint8_t KEY_BYTES[64] = {
    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xf0, 0x01,
    0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9a, 0xab, 0xbc, 0xcd, 0xde, 0xef, 0xf1, 0x02,
    0x13, 0x24, 0x35, 0x46, 0x57, 0x68, 0x79, 0x8a, 0x9b, 0xac, 0xbd, 0xce, 0xdf, 0xe0, 0xf2, 0x03,
    0x14, 0x25, 0x36, 0x47, 0x58, 0x69, 0x7a, 0x8b, 0x9c, 0xad, 0xbe, 0xcf, 0xd0, 0xe1, 0xf3, 0x04};

inline Own<TlsCipher> MakeCipher(int id, bool decrypt) {
  Status status;
  Own<TlsCipher> cipher = id == TlsCipher::NULL_CIPHER ? Own<TlsCipher>(MakeOwn<TlsNullCipher>())
                                                       : TlsCreateCipher(id, &status);
  if (!cipher) return cipher;
  cipher->SetDirection(decrypt);
  cipher->SetKey(KEY_BYTES);
  cipher->SetIv(KEY_BYTES + 32);
  // Null when memory ran out on the way.
  if (cipher->IsPending()) return nullptr;
  return cipher;
}

inline Own<TlsMacSpec> MakeMac(uint8_t minor, uint32_t hash) {
  Own<TlsMacSpec> mac_algo = minor == 0 ? Own<TlsMacSpec>(MakeOwn<Ssl3MacSpec>())
                                    : Own<TlsMacSpec>(MakeOwn<TlsHmacSpec>());
  if (!mac_algo) return mac_algo;
  mac_algo->SelectHash(hash);
  mac_algo->SetSecret(KEY_BYTES + 8, mac_algo->MacSize());
  // A hash that could not be made would check nothing.
  if (mac_algo->IsPending() || mac_algo->MacSize() == 0) return nullptr;
  return mac_algo;
}
