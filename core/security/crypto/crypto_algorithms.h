// The crypto library's digests and ciphers by name, fetched once and
// kept for the process: each use of a fetch looks the name up in the
// library's provider store under a lock, a large part of a short handshake.
#pragma once

#include <openssl/types.h>

// A kept algorithm (not to be freed by the caller) or null when the library
// has none by the name; a failed fetch is not kept, so a provider loaded
// later is seen. What is kept stays valid until TlsFreeCryptoAlgorithms;
// a holder beyond that takes a reference of its own.
EVP_MD* TlsKeptDigest(const char* name);
EVP_CIPHER* TlsKeptCipher(const char* name);
// Lets every kept algorithm go, at the library's end; later calls fetch
// again. Objects made before keep working on their own references.
void TlsFreeCryptoAlgorithms();
