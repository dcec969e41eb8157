// The security settings: every known suite and the lists derived from
// them, the user's suite preferences, the protocol switches, the five
// certificate stores, the remembered servers and the security password in
// memory. They live in the security files of the profile folder, read when
// first needed (stores by a bit mask) and written safely. One global
// instance lives in the security module; a settings dialog edits a copy.
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/memory/own.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/settings/cert_store_entry.h"
#include "core/security/settings/tls_password_manager.h"
#include "core/security/tls/tls_suites.h"
#include "core/security/tls/tls_vector.h"

class PrefGroup;
class RecordFile;
class RecordFileIo;
class CoreFile;
class CoreSafeFile;
class UrlHost;
class UrlHandle;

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

class TlsSettings {
 public:
  static constexpr int STORE_AUTHORITIES = CERT_STORE_AUTHORITIES;
  static constexpr int STORE_INTERMEDIATE = CERT_STORE_INTERMEDIATE;
  static constexpr int STORE_UNTRUSTED = CERT_STORE_UNTRUSTED;

  // Network preferences of the protocol switches.
  static constexpr int32_t PREF_ENABLE_SSL3 = 56;
  static constexpr int32_t PREF_ENABLE_TLS10 = 57;
  static constexpr int32_t PREF_ENABLE_TLS11 = 58;
  static constexpr int32_t PREF_NETWORK_BUFFER_SIZE = 44;
  static constexpr int32_t PROFILE_FOLDER = 8;

  // Password modes: keep once entered, ask at every use, keep a while.
  static constexpr int PASSWORD_KEEP = 0;
  static constexpr int PASSWORD_ASK = 1;
  static constexpr int PASSWORD_LIFETIME = 2;

  // An instance for the folder (0: no files) with the options file read,
  // in the edit mode; null when memory runs out (recorded as -2) or the
  // options cannot be loaded.
  static Own<TlsSettings> Create(int edit_mode, int folder_id);
  // A settings dialog's edit copy.
  static Own<TlsSettings> CreateCopy(int edit_mode, int folder_id) { return Create(edit_mode, folder_id); }
  // Empty; Create is the way in.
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
  // Stores the mode; leaving edit mode resets the entries' states and
  // applies the marked deletions.
  void SetEditMode(int mode);

  // Loading and saving (settings/tls_settings_files.cpp). Load reads the
  // options file once and the stores of the flags not loaded yet, and
  // raises on failure; LoadTrapped answers the status instead.
  void Load(uint32_t store_flags);
  Status LoadTrapped(uint32_t store_flags);
  Status EnsureStoreLoaded(int store);
  // 1 read (or an old file passed over), 0 no usable file; both flags may
  // be cleared (the security switch off). Out of memory raises.
  int ReadOptionsFile(uint32_t* store_flags, bool* must_write);
  int ReadOptionsFile(RecordFileIo* io, uint32_t* store_flags, bool* must_write);
  // The options file when loaded, then every loaded store that changed or
  // has no file yet.
  void WriteOptionsFile();
  Status WriteOptionsTo(RecordFileIo* io);
  // WriteOptionsFile in a recovery frame; out of memory is recorded.
  void SaveTrapped();
  // 1 read, 0 no usable file.
  int ReadStoreFile(const uni_char* file, int store, uint32_t entry_tag, ListHead* list, bool* must_write);
  int ReadStoreFile(RecordFileIo* io, int store, uint32_t entry_tag, ListHead* list, bool* must_write);
  // The store of the flag bit, when loaded.
  void WriteStoreFiles(uint32_t flag);
  Status WriteStoreTo(RecordFileIo* io, int store);
  ListHead* StoreList(int store);
  const ListHead* StoreList(int store) const { return const_cast<TlsSettings*>(this)->StoreList(store); }
  // Loaded flag, file name and entry tag of a store; false for one without.
  bool ResolveStoreFile(int store, bool* loaded, const uni_char** file, uint32_t* entry_tag) const;
  // The store of a flag bit (CERT_STORE_NONE for none) with the same.
  int StoreForFlag(uint32_t flag, bool* loaded, const uni_char** file, uint32_t* entry_tag) const;
  bool OptionsLoaded() const { return options_loaded_; }
  bool StoreLoaded(int store) const;
  // Application version of the last file read, and of the personal store.
  uint32_t LastFileVersion() const { return last_version_; }
  uint32_t PersonalFileVersion() const { return personal_version_; }
  // A store changed since it was read is written on the next save.
  void MarkStoreChanged(int store);

  // The suite list: one per row of the suite table.
  Status AddAllSuites();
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
  // Any protocol on; TLS 1.1 alone counts too.
  bool SecurityEnabled() const { return security_enabled_; }
  bool WeakConfiguration() const { return weak_; }
  bool LibraryFailed() const { return library_failed_; }
  void SetLibraryFailed(bool failed) { library_failed_ = failed; }
  // Whether RC4 suites may be offered (the library can run them).
  void SetRc4Available(bool available) { rc4_available_ = available; }

  // Byte strings the options file keeps for others (tag 21).
  CertificateList& OpaqueItems() { return opaque_items_; }

  // Appends to the store, taking the entry out of any list; a type
  // without a list deletes it.
  void AddStoreEntry(int store, Own<CertStoreEntry> entry);
  // The first entry of the store after `after` (from the start when
  // `after` is not in it) with exactly this subject name.
  CertStoreEntry* FindBySubject(int store, const ByteArray& subject, const CertStoreEntry* after) const;
  // An authority, else an intermediate entry with the subject name, after
  // `after`: called again with each answer it walks every candidate.
  CertStoreEntry* FindIssuer(const ByteArray& subject, const CertStoreEntry* after) const;
  // The first untrusted entry with exactly this certificate.
  CertStoreEntry* FindUntrusted(const ByteArray& certificate) const;
  // The first trusted-site entry not marked deleted for the host and port
  // whose certificate is this one (any with an empty one).
  CertStoreEntry* FindTrusted(const ByteArray& certificate, const UrlHost* host, int32_t port) const;
  // The first personal entry whose key identifier (tag 66) is this one.
  CertStoreEntry* FindPersonalByKeyId(const ByteArray& key_id) const;

  // Store queries and edits (settings/tls_settings_stores.cpp). The index
  // counts entries not marked deleted; the store is loaded first.
  CertStoreEntry* GetStoreEntry(int store, int index);
  // Appends the title, or the display name of the certificate's subject
  // for an entry without one. 1, or 0 without an entry or memory.
  int GetEntryTitle(int store, int index, UniString& text);
  // The entry's warn and deny flags (0 for personal entries) and its
  // certificate's page written into the URL; 1 when written.
  int GetEntryDetails(int store, int index, UrlHandle& target, int* warn, int* deny, uint32_t caption_id, int kind);
  // The issuer name parts of the entry's certificate; 1, else 0.
  int GetEntryIssuerParts(int store, int index, TlsTextList& parts);
  // Deleted at once, or marked deleted on an edit copy.
  void DeleteStoreEntry(int store, int index);
  // Authorities only; an edit copy marks the entry changed.
  void SetAuthorityFlags(int store, int index, bool warn, bool deny);
  // The user accepts the site's certificate for good (remember: for 90
  // days): every entry of the host and port goes and one new entry is
  // added; null when the certificate does not parse or memory runs out.
  CertStoreEntry* AddTrustedSite(const ByteArray& certificate, UrlHost* host, int32_t port, bool remember);
  // The certificate remembered as untrusted (the existing entry when
  // there is one); null when it does not parse or memory runs out.
  CertStoreEntry* AddUntrusted(const ByteArray& certificate);

  // The security password in memory (prompts and expiry are the password
  // manager's): the mode, the typed password, the cached copy with its
  // vector and the cipher that reads it back, when it was given (0:
  // never), how many holders use it now, and the check data kept in the
  // personal store.
  int PasswordMode() const { return password_mode_; }
  void SetPasswordMode(int mode) {
    password_mode_ = mode;
    if (edit_mode_) password_mode_changed_ = true;
  }
  ByteArrayRecord& TypedPassword() { return typed_password_; }
  ByteArrayRecord& CachedPassword() { return cached_password_; }
  ByteArrayRecord& CachedPasswordIv() { return cached_password_iv_; }
  ByteArrayRecord& PasswordBlock() { return password_block_; }
  ByteArrayRecord& PasswordSalt() { return password_salt_; }
  void SetPasswordCipher(Own<TlsCipher> cipher);
  bool HasPasswordCipher() const { return password_cipher_ != nullptr; }
  int64_t PasswordTime() const { return password_time_; }
  void SetPasswordTime(int64_t time) { password_time_ = time; }
  void BeginPasswordUse() { ++password_uses_; }
  void EndPasswordUse() { if (password_uses_ > 0) --password_uses_; }
  // Answers of earlier certificate status checks (the list owns them).
  ListHead& OcspResults() { return ocsp_results_; }
  // Carried over on commit and emptied with the caches.
  ListHead& FurtherCache() { return further_cache_; }
  // Encrypts the typed password into the cached one under a random key
  // that only the cipher kept to read it back holds; any failure leaves
  // none cached.
  void CachePassword();
  // The cached password decrypted into out (empty without one; one that
  // cannot be read is forgotten).
  void GetCachedPassword(ByteArrayRecord& out);
  bool HasCachedPassword() const { return cached_password_.Length() > 0; }
  // The request the password manager works on (owned), handed on at commit.
  void SetPendingPasswordRequest(Own<TlsPasswordRequest> request) { pending_request_ = std::move(request); }
  TlsPasswordRequest* PendingPasswordRequest() const { return pending_request_.get(); }
  // Drops the cipher and empties the cached password and its vector.
  void ForgetPassword();
  // The user clears authentication and security data: the password goes
  // unless it is in use; its time and the status answers always go.
  void ClearPrivateData();
  // The core releases caches: saves, then empties the trusted-site and
  // untrusted stores (loaded again on next use) and the caches.
  void ReleaseCaches();

  // What an edit copy's dialog changed (protocol switches are marked by
  // SetProtocolSwitches, the mode by SetPasswordMode).
  void MarkSuitesChanged() { suites_changed_ = true; }
  void MarkPasswordDataChanged() { password_data_changed_ = true; }
  void MarkPasswordStoreResave() { password_store_resave_ = true; }
  void MarkOpaqueItemsChanged() { opaque_changed_ = true; }
  // The edit copy becomes the global settings: the security files are read
  // into a fresh instance, the copy's changes applied to it and it is
  // installed. A commit that gives up leaves the global settings and the
  // copy as they were.
  static void CommitToGlobal(TlsSettings* copy);
  // The copy's changes applied here: 1, or 0 on failure.
  int MergeFrom(TlsSettings& copy);

  // The module's instance: made when missing (true when one exists after).
  static bool InitGlobal();
  // InitGlobal, with the HTTP client's maker of TLS links filled first.
  static bool EnsureGlobal();
  static void ReleaseGlobal();
  static TlsSettings* Global();

 private:
  struct StoreState {
    ListHead list;
    bool loaded = false;
    bool changed = false;
  };

  Status BuildSuiteLists();
  bool Offerable(const TlsSuiteInfo& suite) const;
  void UpdateFlags();
  StoreState* Store(int store);
  const StoreState* Store(int store) const { return const_cast<TlsSettings*>(this)->Store(store); }
  // Load's steps (settings/tls_settings_files.cpp).
  void LoadOptions(uint32_t* store_flags, bool* must_write);
  void LoadStore(const struct CertStoreFile& row, bool* must_write);
  Status SetNoFileOptions();
  void ReadOptionsRecords(RecordFile& file, uint32_t version);
  void ReadServerRecord(TaggedRecord& record);
  Status ReadSettingsRecord(TaggedRecord& record, uint32_t version);
  void ReadStoreRecords(RecordFile& file, int store, uint32_t entry_tag, ListHead* list);
  void ReadPasswordRecord(TaggedRecord& record);
  Own<CertStoreEntry> ReadEntry(TaggedRecord& record, int store);
  void WriteProtocolPreferences();
  Status WriteOptionsRecords(RecordFile& file);
  Status WriteServerRecords(RecordFile& file);
  // Fills an entry's title, subject, certificate and key type from the
  // certificate; null when it does not parse or memory runs out.
  Own<CertStoreEntry> MakeEntry(const ByteArray& certificate, Own<TlsCertChain>* chain);
  Status WriteEntry(RecordFile& file, const CertStoreEntry& entry, int store, uint32_t entry_tag);
  static void DeleteEntry(CertStoreEntry* entry);
  // The cached password decrypted into out; false (out empty, nothing
  // forgotten) when it cannot be read.
  bool ReadCachedPassword(ByteArrayRecord& out);
  // The other instance's cached password cached here; false when that
  // fails.
  bool TakeCachedPassword(TlsSettings& from);

  int references_ = 1;
  int busy_ = 0;
  int edit_mode_;
  int folder_id_;
  TlsSuitePreferences* current_ = nullptr;
  TlsSuitePreferences* default_ = nullptr;
  TlsSuitePreferences* owned_ = nullptr;
  // Personal, authorities, intermediate, trusted sites, untrusted.
  StoreState personal_;
  StoreState authorities_;
  StoreState intermediates_;
  StoreState trusted_;
  StoreState untrusted_;
  ListHead ocsp_results_;
  ListHead further_cache_;
  ListHead suites_;
  CipherSuiteList all_;
  CipherSuiteList strong_;
  CipherSuiteList preferred_strong_;
  bool weak_ = false;
  bool ssl3_ = false;
  bool tls10_ = true;
  bool tls11_ = false;
  bool security_enabled_ = true;
  bool library_failed_ = false;
  bool rc4_available_ = true;
  int password_mode_ = PASSWORD_ASK;
  int password_uses_ = 0;
  ByteArrayRecord password_block_;
  ByteArrayRecord password_salt_;
  ByteArrayRecord typed_password_;
  uint32_t last_version_ = 0;
  uint32_t personal_version_ = 0;
  int64_t password_time_ = 0;
  Own<TlsCipher> password_cipher_;
  ByteArrayRecord cached_password_;
  ByteArrayRecord cached_password_iv_;
  CertificateList opaque_items_;
  bool options_loaded_ = false;
  // An edit copy's changes.
  bool protocols_changed_ = false;
  bool suites_changed_ = false;
  bool password_mode_changed_ = false;
  bool password_data_changed_ = false;
  bool password_store_resave_ = false;
  bool opaque_changed_ = false;
  Own<TlsPasswordRequest> pending_request_;
};

// Opens a core file for the name in the folder: reading, or writing
// through a safe file that only its Commit puts in place. -7 for writing
// without a name; out of memory raises.
Status TlsOpenFileForRead(Own<CoreFile>* file, int32_t folder_id, const uni_char* name);
Status TlsOpenFileForWrite(Own<CoreSafeFile>* file, int32_t folder_id, const uni_char* name);
// The TLS link's network buffer size ("Network Buffer Size").
int32_t TlsNetworkBufferSize();
