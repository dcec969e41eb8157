/*
 * Verifies a signature held in the first line of a loaded resource against the digest of all that
 * follows it. The reader is used strictly forward: prefix, blanks and signature line are each
 * discarded once checked, so that only signed content is left to hash. The fetch helpers hide that
 * data arrives in pieces, and they tell the end of the data by a count that did not grow past what
 * was asked. Each failing step ends the check with 0, and the public entry point clears the crypto
 * library's errors whatever the answer.
 */
#include "core/security/signed/signed_file.h"

#include <cstring>

#include "core/base/encoding/base64_decode.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/cert/cert_library.h"
#include "core/security/crypto/crypto_errors.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"

namespace {

// Fetches until more than `least` bytes are held or the data ends; the
// bytes held.
size_t FetchAtLeast(UrlReader& reader, size_t least) {
  // A result not above `least` means the data has ended, which is how callers detect it. Passing 0
  // therefore asks whether a single byte is left.
  size_t held = reader.Used();
  for (;;) {
    if (held > least) return held;
    bool more = false;
    const size_t now = reader.FetchMore(&more);
    // Both conditions are needed: a round may bring nothing while more is still to come, and the
    // last round may bring bytes while reporting no more.
    if (now <= held && !more) return now;
    held = now;
  }
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The signature line's length with its line feed, or 0 when the data ends
// first or the line is empty.
size_t SignatureLine(UrlReader& reader) {
  // Bytes up to here were already searched, so each round looks only at new ones. For "abc\n" the
  // feed is at 3 and the result is 4.
  size_t searched = 0;
  for (;;) {
    const size_t held = reader.Used();
    const void* found = held > searched ? std::memchr(reader.Data() + searched, '\n', held - searched) : nullptr;
    if (found) {
      const size_t at = size_t(static_cast<const uint8_t*>(found) - reader.Data());
      return at == 0 ? 0 : at + 1;
    }
    searched = held;
    if (FetchAtLeast(reader, held) <= held) return 0;
  }
}

int Check(const UrlHandle& url, const char* prefix, const uint8_t* key, size_t key_length, int hash_id) {
  if (hash_id != SIGNED_FILE_SHA1 && hash_id != SIGNED_FILE_SHA256) return 0;
  if (TlsInitLibrary() == 0) return 0;
  if (url.IsEmpty() || url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED || key == nullptr ||
      key_length == 0) {
    return 0;
  }
  Own<UrlReader> reader;
  if (url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader).IsError() || !reader) {
    return 0;
  }
  if (FetchAtLeast(*reader, 0) == 0) return 0;
  if (prefix && *prefix) {
    const size_t length = std::strlen(prefix);
    // The data must go on beyond the prefix, so a resource that holds the prefix alone fails
    // before any comparison.
    if (FetchAtLeast(*reader, length) <= length || std::memcmp(reader->Data(), prefix, length) != 0) return 0;
    reader->Discard(length);
    while (FetchAtLeast(*reader, 0) > 0 && IsBlank(reader->Data()[0])) reader->Discard(1);
  }

  const size_t line = SignatureLine(*reader);
  if (line == 0) return 0;
  ByteArrayRecord signature;
  // Base64 makes 3 bytes from 4 characters, so the line's own length is always room enough. A
  // 256-byte signature has 344 characters, 345 with the line feed.
  signature.ResizeTrapped(line);
  if (signature.IsPending()) return 0;
  size_t used = 0;
  bool error = false;
  const size_t decoded = Base64DecodeBuffer(reinterpret_cast<const char*>(reader->Data()), line, &used,
                                            signature.MutableData(), &error, line);
  // The decoder has to consume the whole line, line feed included; text it stops at makes the
  // check fail.
  if (error || used != line || decoded == 0) return 0;
  reader->Discard(line);

  TlsDigest digest(hash_id);
  if (digest.IsPending()) return 0;
  TlsHash& hash = digest.Hash();
  hash.ResetHash();
  for (;;) {
    // Bytes already buffered behind the signature line are hashed before more are fetched.
    // Discarding each piece keeps the buffer from growing to the size of the file.
    const size_t held = reader->Used();
    if (held > 0) {
      hash.Update(reader->Data(), held);
      reader->Discard(held);
    }
    if (FetchAtLeast(*reader, 0) == 0) break;
  }
  ByteArrayRecord value;
  TlsHashFinalInto(hash, value);
  if (digest.IsPending() || value.IsPending() || value.Length() == 0) return 0;

  Status status;
  Own<TlsPublicKey> public_key = TlsCreatePublicKey(TlsPublicKey::RSA, &status);
  if (!public_key) return 0;
  ByteArrayRecord der;
  if (der.Set(key, key_length).IsError()) return 0;
  public_key->LoadFromDer(der);
  if (public_key->IsPending() || public_key->LibraryKey() == nullptr) return 0;
  // The recovered block is compared in constant time.
  if (!public_key->Verify(value.Data(), value.Length(), signature.Data(), decoded)) return 0;
  // An error left pending on the key turns even a successful comparison into 0.
  return public_key->IsPending() ? 0 : 1;
}

}  // namespace

int VerifySignedFile(const UrlHandle& url, const char* prefix, const uint8_t* key, size_t key_length, int hash_id) {
  const int answer = Check(url, prefix, key, key_length, hash_id);
  // Done here rather than in Check, whose many early returns would each need it.
  TlsClearCryptoErrors();
  return answer;
}
