// The security settings held in memory: every known suite and the lists
// derived from them, the user's suite preferences, the protocol switches
// and the flags readers of the settings act on. One global instance lives
// in the security module; its files and stores extend this class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/memory/own.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/tls/tls_suites.h"
#include "core/security/tls/tls_vector.h"

class PrefGroup;

// Points slot at value: value gains a reference first, then the old one
// loses its own (so assigning an object to itself is safe).
template <class Counted>
void CountedRefAssign(Counted*& slot, Counted* value) {
  if (value) value->AddRef();
  Counted* old = slot;
  slot = value;
  if (old) old->Release();
}

class TlsSuitePreferences : public ListItem {
 public:
  TlsSuitePreferences();
  ~TlsSuitePreferences() override;

  void AddRef() { ++references_; }
  // Deletes the object at zero.
  void Release();
  int References() const { return references_; }

  // The user's choice; what a hello offers; the compression methods.
  CipherSuiteList& Enabled() { return enabled_; }
  CipherSuiteList& Offered() { return offered_; }
  ByteList& Compression() { return compression_; }

 private:
  int references_ = 0;
  CipherSuiteList enabled_;
  CipherSuiteList offered_;
  ByteList compression_;
};

// One certificate of a store: its subject name and certificate in DER,
// and for authorities whether chains through it are warned of or refused.
struct CertStoreEntry {
  ByteArrayRecord subject;
  ByteArrayRecord certificate;
  bool warn = false;
  bool deny = false;
};

class TlsSettings {
 public:
  // The stores issuers are looked for in.
  static constexpr int STORE_AUTHORITIES = 0;
  static constexpr int STORE_INTERMEDIATE = 3;
  static constexpr int STORE_UNTRUSTED = 5;

  // Network preferences of the protocol switches.
  static constexpr int32_t PREF_ENABLE_SSL3 = 56;
  static constexpr int32_t PREF_ENABLE_TLS10 = 57;
  static constexpr int32_t PREF_ENABLE_TLS11 = 58;
  static constexpr int32_t PROFILE_FOLDER = 8;

  // Reference count 1, with the suite list and its derived lists; null when
  // memory runs out.
  static Own<TlsSettings> Create(int edit_mode, int folder_id);
  // Without suites; Create is the way in.
  TlsSettings(int edit_mode, int folder_id) : edit_mode_(edit_mode), folder_id_(folder_id) {}
  ~TlsSettings();
  TlsSettings(const TlsSettings&) = delete;
  TlsSettings& operator=(const TlsSettings&) = delete;

  void AddRef() { ++references_; }
  // Deletes the object at zero.
  void Release();
  int References() const { return references_; }
  int EditMode() const { return edit_mode_; }
  int FolderId() const { return folder_id_; }

  // The first suite with the id, or null.
  TlsSuiteInfo* FindSuite(const CipherSuiteId& id) const;
  // The n-th suite, for protocol major version 3 only.
  TlsSuiteInfo* SuiteAt(size_t n, const ProtocolVersion& version) const;
  size_t SuiteCount() const;
  const CipherSuiteList& AllSuites() const { return all_; }
  const CipherSuiteList& StrongSuites() const { return strong_; }
  const CipherSuiteList& PreferredStrongSuites() const { return preferred_strong_; }

  // Makes one preferences object the current, default and owned one;
  // STATUS_NO_MEMORY leaves them as they were.
  Status MakeSuitePreferences();
  // The current preferences, else the default ones; the host is not used.
  TlsSuitePreferences* GetSuitePreferences(const void* host = nullptr) const;
  // The defaults when there is no stored choice: every suite of at least
  // 10 key bytes that is not anonymous, last row first, without RC4; the
  // offered suites follow, and null compression.
  Status SetDefaultSuites();
  // The offered suites from the enabled ones, in reverse table order and
  // without RC4 when the library has none; then the weak flag.
  Status UpdateOfferedSuites();

  // From network preferences 56 to 58 (null: the table's defaults); then
  // the enabled and weak flags.
  void ReadProtocolSwitches(const PrefGroup* network);
  void SetProtocolSwitches(bool ssl3, bool tls10, bool tls11);
  bool Ssl2() const { return false; }
  bool Ssl3() const { return ssl3_; }
  bool Tls10() const { return tls10_; }
  bool Tls11() const { return tls11_; }
  // TLS 1.1 alone does not count.
  bool SecurityEnabled() const { return security_enabled_; }
  bool WeakConfiguration() const { return weak_; }
  bool LibraryFailed() const { return library_failed_; }
  void SetLibraryFailed(bool failed) { library_failed_ = failed; }
  // Whether RC4 suites may be offered (the library can run them).
  void SetRc4Available(bool available) { rc4_available_ = available; }

  // Appends to the authority, intermediate or untrusted store; nothing
  // taken on failure.
  Status AddStoreEntry(int store, Own<CertStoreEntry>&& entry);
  // The entries of the store whose subject is the DER name, from position
  // *next on; *next moves past the one answered. Null after the last.
  const CertStoreEntry* FindInStore(int store, const uint8_t* subject, size_t length, int32_t* next) const;
  const CertStoreEntry* FindIssuer(const uint8_t* subject, size_t length, int32_t* next) const {
    return FindInStore(STORE_AUTHORITIES, subject, length, next);
  }
  const CertStoreEntry* FindUntrusted(const uint8_t* subject, size_t length, int32_t* next) const {
    return FindInStore(STORE_UNTRUSTED, subject, length, next);
  }

  // The security password in memory (prompts and expiry are the password
  // manager's): the typed password, the cached copy with its vector and
  // the cipher that reads it back, when it was given (0: never), and how
  // many holders use it now.
  ByteArrayRecord& TypedPassword() { return typed_password_; }
  ByteArrayRecord& CachedPassword() { return cached_password_; }
  ByteArrayRecord& CachedPasswordIv() { return cached_password_iv_; }
  void SetPasswordCipher(Own<TlsCipher> cipher);
  bool HasPasswordCipher() const { return password_cipher_ != nullptr; }
  int64_t PasswordTime() const { return password_time_; }
  void SetPasswordTime(int64_t time) { password_time_ = time; }
  void BeginPasswordUse() { ++password_uses_; }
  void EndPasswordUse() { if (password_uses_ > 0) --password_uses_; }
  // Answers of earlier certificate status checks (the list owns them).
  ListHead& OcspResults() { return ocsp_results_; }
  // Drops the cipher and empties the cached password and its vector.
  void ForgetPassword();
  // The user clears authentication and security data: the password goes
  // unless it is in use; its time and the status answers always go.
  void ClearPrivateData();

  // The module's instance: made when missing (true when one exists after).
  static bool InitGlobal();
  // InitGlobal, with the HTTP client's maker of TLS links filled first.
  static bool EnsureGlobal();
  static void ReleaseGlobal();
  static TlsSettings* Global();

 private:
  Status BuildSuiteLists();
  bool Offerable(const TlsSuiteInfo& suite) const;
  void UpdateFlags();

  int references_ = 1;
  int edit_mode_;
  int folder_id_;
  TlsSuitePreferences* current_ = nullptr;
  TlsSuitePreferences* default_ = nullptr;
  TlsSuitePreferences* owned_ = nullptr;
  ListHead suites_;
  CipherSuiteList all_;
  CipherSuiteList strong_;
  CipherSuiteList preferred_strong_;
  bool ssl3_ = false;
  bool tls10_ = true;
  bool tls11_ = false;
  bool security_enabled_ = true;
  bool weak_ = false;
  bool library_failed_ = false;
  bool rc4_available_ = true;
  OwningPtrVector<CertStoreEntry> authorities_;
  OwningPtrVector<CertStoreEntry> intermediates_;
  ByteArrayRecord typed_password_;
  ByteArrayRecord cached_password_;
  ByteArrayRecord cached_password_iv_;
  Own<TlsCipher> password_cipher_;
  int64_t password_time_ = 0;
  int password_uses_ = 0;
  ListHead ocsp_results_;
  OwningPtrVector<CertStoreEntry> untrusted_;
};
