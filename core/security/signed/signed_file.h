// The check of a signed file (the site-patch script): its first line is an
// optional prefix, white space and the Base64 signature; everything after
// that line is the signed content. The signature is PKCS#1 type-1 padding
// over the raw digest of the content (no DigestInfo), made with the key of
// the program's maker. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class UrlHandle;

// Digests a signature may be made over.
inline constexpr int SIGNED_FILE_SHA1 = 2;
inline constexpr int SIGNED_FILE_SHA256 = 3;

// 1 when the loaded data of the URL carries a signature that verifies with
// the DER public key (SubjectPublicKeyInfo) over the digest of the hash id;
// else 0, with nothing kept.
int VerifySignedFile(const UrlHandle& url, const char* prefix, const uint8_t* key, size_t key_length, int hash_id);
