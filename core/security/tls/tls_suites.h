// The fixed set of cipher suites the client knows, one constant row each,
// and the counted suite objects the settings keep in their suite list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"
#include "core/security/tls/tls_struct.h"

// Key exchange ids.
inline constexpr uint32_t TLS_KX_RSA = 1;
inline constexpr uint32_t TLS_KX_DH = 4;
inline constexpr uint32_t TLS_KX_DHE = 5;
inline constexpr uint32_t TLS_KX_DH_ANON = 6;
// Signature ids.
inline constexpr uint32_t TLS_SIGN_NONE = 0;
inline constexpr uint32_t TLS_SIGN_RSA = 1;
inline constexpr uint32_t TLS_SIGN_DSS = 2;

struct TlsSuiteRow {
  uint32_t cipher_id;
  uint32_t hash_id;
  uint32_t key_exchange;
  uint32_t signature;
  uint16_t suite_id;
  uint16_t key_length;  // bytes
  const uni_char* description;
  const uni_char* key_exchange_text;
  const uni_char* cipher_text;
  const uni_char* hash_text;
  uint32_t security_level;
  uint32_t authenticated;
  uint8_t security_flags;
};

struct TlsSuiteTable {
  static constexpr size_t COUNT = 21;
  static const TlsSuiteRow ROWS[COUNT];
};

// Key bits the user is shown: DES-based ciphers carry 7 bits a key byte.
uint32_t TlsEffectiveKeyBits(uint32_t cipher_id, uint32_t key_length);

// One suite; the texts point into the table. Counted: the settings' suite
// list holds one reference, a connection one to the suite it negotiated.
class TlsSuiteInfo : public ListItem {
 public:
  explicit TlsSuiteInfo(const TlsSuiteRow& row);
  ~TlsSuiteInfo() override;

  void AddRef() { ++references_; }
  // Deletes the object at zero.
  void Release();
  int References() const { return references_; }

  const CipherSuiteId& Id() const { return id_; }
  uint32_t CipherId() const { return cipher_id_; }
  uint32_t HashId() const { return hash_id_; }
  uint32_t KeyExchange() const { return key_exchange_; }
  uint32_t Signature() const { return signature_; }
  uint16_t KeyLength() const { return key_length_; }
  const uni_char* Description() const { return description_; }
  const uni_char* KeyExchangeText() const { return key_exchange_text_; }
  const uni_char* CipherText() const { return cipher_text_; }
  const uni_char* HashText() const { return hash_text_; }
  uint32_t SecurityLevel() const { return security_level_; }
  uint32_t Authenticated() const { return authenticated_; }
  uint8_t SecurityFlags() const { return security_flags_; }
  uint32_t EffectiveKeyBits() const { return TlsEffectiveKeyBits(cipher_id_, key_length_); }

 private:
  int references_ = 0;
  CipherSuiteId id_;
  uint32_t cipher_id_;
  uint32_t hash_id_;
  uint32_t key_exchange_;
  uint32_t signature_;
  uint16_t key_length_;
  const uni_char* description_;
  const uni_char* key_exchange_text_;
  const uni_char* cipher_text_;
  const uni_char* hash_text_;
  uint32_t security_level_;
  uint32_t authenticated_;
  uint8_t security_flags_;
};

// A new suite of the row (unlinked, no reference); null past the table or
// when memory runs out.
Own<TlsSuiteInfo> TlsCreateSuiteInfo(size_t index);
