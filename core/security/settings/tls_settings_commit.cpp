// Committing a settings dialog's edit copy, and the security password kept
// in memory: encrypted under a random key only its cipher holds. The
// wrapping hides the password from a casual look at memory; the buffers
// are wiped when freed.
#include <cstring>

#include "core/security/crypto/random_pool.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/security_module.h"
#include "core/security/settings/cert_store_table.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"

namespace {

TlsPasswordManager* g_password_manager = nullptr;

// The library adds and strips the block padding.
constexpr uint32_t STANDARD_PADDING = 5;

bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

void CheckExpiry(TlsSettings& settings) {
  if (g_password_manager) g_password_manager->CheckPasswordExpiry(settings);
}

// Both keep the password a while (modes 0 and 2).
bool KeepsPassword(int mode) { return mode == TlsSettings::PASSWORD_KEEP || mode == TlsSettings::PASSWORD_LIFETIME; }

// The entry of a store that a copy's entry stands for.
bool Matches(const CertStoreEntry& mine, const CertStoreEntry& theirs) {
  if (theirs.Certificate().Length() > 0) {
    return SameBytes(mine.Certificate(), theirs.Certificate()) &&
           std::u16string_view(mine.Title().CStr()) == std::u16string_view(theirs.Title().CStr());
  }
  return SameBytes(mine.KeyId(), theirs.KeyId());
}

void ForgetCertificateEverywhere(const ByteArrayRecord& certificate) {
  UrlModule* urls = UrlModule::Current();
  if (urls == nullptr || urls->Facade() == nullptr || certificate.Length() == 0) return;
  for (UrlHost* host = urls->Facade()->FirstHost(); host; host = urls->Facade()->NextHost(host)) {
    TlsForgetHostCertificate(host, certificate, nullptr, nullptr);
  }
}

// Runs the cipher over the bytes into out, sized to what it gives.
bool RunCipher(TlsCipher& cipher, bool decrypt, const ByteArray& in, ByteArrayRecord& out) {
  out.Free();
  out.ResizeTrapped(in.Length() + TlsCipher::MAX_BLOCK);
  if (out.IsPending() || out.MutableData() == nullptr) return false;
  if (decrypt) {
    cipher.BeginDecrypt();
  } else {
    cipher.BeginEncrypt();
  }
  size_t produced = 0, finished = 0;
  uint8_t* end = decrypt ? cipher.Decrypt(in.Data(), in.Length(), out.MutableData(), &produced, out.Length())
                         : cipher.Encrypt(in.Data(), in.Length(), out.MutableData(), &produced, out.Length());
  if (end == nullptr || cipher.IsPending()) return false;
  if (decrypt) {
    cipher.FinishDecrypt(end, &finished);
  } else {
    cipher.FinishEncrypt(end, &finished);
  }
  if (cipher.IsPending()) return false;
  out.ResizeTrapped(produced + finished);
  return !out.IsPending();
}

}  // namespace

void SetTlsPasswordManager(TlsPasswordManager* manager) noexcept { g_password_manager = manager; }
TlsPasswordManager* CurrentTlsPasswordManager() noexcept { return g_password_manager; }

void TlsSettings::CachePassword() {
  ForgetPassword();
  if (typed_password_.Length() == 0) return;
  Status status;
  Own<TlsCipher> encrypt = TlsCreateCipher(TlsCipher::TRIPLE_DES_CBC, &status);
  Own<TlsCipher> decrypt = TlsCreateCipher(TlsCipher::TRIPLE_DES_CBC, &status);
  if (!encrypt || !decrypt) return;
  const size_t key_length = encrypt->KeyLength();
  const size_t iv_length = encrypt->IvLength();
  uint8_t block[64];
  if (key_length + iv_length > sizeof block || RandomPool::TryBytes(block, key_length + iv_length).IsError()) {
    WipeBytes(block, sizeof block);
    return;
  }
  encrypt->SetDirection(false);
  decrypt->SetDirection(true);
  encrypt->SetKey(block);
  decrypt->SetKey(block);
  const Status kept = cached_password_iv_.Set(block + key_length, iv_length);
  WipeBytes(block, sizeof block);
  if (kept.IsError()) return;
  encrypt->SetIv(cached_password_iv_.Data());
  encrypt->SetPaddingMode(STANDARD_PADDING);
  decrypt->SetPaddingMode(STANDARD_PADDING);
  if (encrypt->IsPending() || decrypt->IsPending() || !RunCipher(*encrypt, false, typed_password_, cached_password_)) {
    ForgetPassword();
    return;
  }
  password_cipher_ = std::move(decrypt);
}

bool TlsSettings::ReadCachedPassword(ByteArrayRecord& out) {
  out.Free();
  if (cached_password_.Length() == 0) return true;
  if (password_cipher_ && cached_password_iv_.Length() >= password_cipher_->IvLength()) {
    password_cipher_->SetIv(cached_password_iv_.Data());
    if (RunCipher(*password_cipher_, true, cached_password_, out)) return true;
    password_cipher_->Reset();
  }
  out.Free();
  out.Reset();
  return false;
}

void TlsSettings::GetCachedPassword(ByteArrayRecord& out) {
  if (!ReadCachedPassword(out)) ForgetPassword();
}

bool TlsSettings::TakeCachedPassword(TlsSettings& from) {
  if (!from.ReadCachedPassword(typed_password_)) return false;
  CachePassword();
  const bool cached = HasCachedPassword();
  // The password stays in the clear no longer than it did where it came from.
  if (from.typed_password_.Length() == 0) typed_password_.Free();
  if (!cached) return false;
  password_time_ = from.password_time_;
  return true;
}

int TlsSettings::MergeFrom(TlsSettings& copy) {
  if (copy.protocols_changed_) SetProtocolSwitches(copy.ssl3_, copy.tls10_, copy.tls11_);
  if (copy.suites_changed_) {
    TlsSuitePreferences* mine = GetSuitePreferences();
    TlsSuitePreferences* theirs = copy.GetSuitePreferences();
    if (mine == nullptr || theirs == nullptr) return 0;
    TlsVectorOf<CipherSuiteId>& enabled = mine->Enabled().Vector();
    const TlsVectorOf<CipherSuiteId>& chosen = theirs->Enabled().Vector();
    enabled.Clear();
    if (enabled.SetCount(chosen.Count()).IsError()) return 0;
    for (size_t i = 0; i < chosen.Count(); ++i) enabled.At(i)->Assign(*chosen.At(i));
    if (UpdateOfferedSuites().IsError()) return 0;
  } else if (!(ssl3_ || tls10_ || tls11_)) {
    weak_ = true;
  }
  if (copy.password_data_changed_) {
    CheckExpiry(copy);
    if (copy.HasCachedPassword()) {
      if (!TakeCachedPassword(copy)) return 0;
      CheckExpiry(*this);
    }
    if (password_block_.Set(copy.password_block_.Data(), copy.password_block_.Length()).IsError() ||
        password_salt_.Set(copy.password_salt_.Data(), copy.password_salt_.Length()).IsError() ||
        typed_password_.IsPending() || cached_password_.IsPending()) {
      return 0;
    }
    password_time_ = copy.password_time_;
    personal_.changed = true;
  }
  if (copy.password_mode_changed_) {
    password_mode_ = copy.password_mode_;
    CheckExpiry(*this);
  }
  if (copy.opaque_changed_) {
    TlsVectorOf<Opaque3>& items = opaque_items_.Vector();
    const TlsVectorOf<Opaque3>& theirs = copy.opaque_items_.Vector();
    items.Clear();
    if (items.SetCount(theirs.Count()).IsError()) return 0;
    for (size_t i = 0; i < theirs.Count(); ++i) {
      if (items.At(i)->Set(theirs.At(i)->Data(), theirs.At(i)->Length()).IsError()) return 0;
    }
  }
  for (const CertStoreFile& row : CERT_STORE_FILES) {
    StoreState& mine = *Store(row.store);
    StoreState& theirs = *copy.Store(row.store);
    if (!mine.loaded || !theirs.loaded) continue;
    for (ListItem* item = theirs.list.First(); item; item = item->Next()) {
      const CertStoreEntry& entry = *static_cast<CertStoreEntry*>(item);
      if (entry.state == CertStoreEntry::STATE_UNCHANGED) continue;
      for (ListItem* other = mine.list.First(); other; other = other->Next()) {
        CertStoreEntry* found = static_cast<CertStoreEntry*>(other);
        if (!Matches(*found, entry)) continue;
        if (row.store == CERT_STORE_PERSONAL) ForgetCertificateEverywhere(found->Certificate());
        DeleteEntry(found);
        break;
      }
      mine.changed = true;
      if (entry.state == CertStoreEntry::STATE_DELETED) continue;
      Own<CertStoreEntry> added = MakeOwn<CertStoreEntry>();
      if (!added || added->CopyFrom(entry).IsError() || added->IsPending()) return 0;
      added.release()->AppendTo(&mine.list);
    }
  }
  if (copy.password_store_resave_) password_store_resave_ = true;
  return 1;
}

void TlsSettings::CommitToGlobal(TlsSettings* copy) {
  SecurityModule* module = SecurityModule::Current();
  if (copy == nullptr || module == nullptr) return;
  // Without global settings the copy's changes go into fresh ones too: the
  // copy stays its holder's.
  TlsSettings* global = module->Settings();
  // What the global settings hold and the files not yet is read back too.
  if (global) global->SaveTrapped();
  Own<TlsSettings> fresh = Create(0, PROFILE_FOLDER);
  if (!fresh) return;
  uint32_t flags = 0;
  for (const CertStoreFile& row : CERT_STORE_FILES) {
    if (copy->Store(row.store)->loaded || (global && global->Store(row.store)->loaded)) flags |= row.flag;
  }
  if (fresh->LoadTrapped(flags).IsError() || fresh->options_loaded_ != copy->options_loaded_) return;
  for (const CertStoreFile& row : CERT_STORE_FILES) {
    if ((flags & row.flag) && !fresh->Store(row.store)->loaded) return;
  }
  if (!fresh->MergeFrom(*copy)) return;
  if (global) {
    fresh->password_uses_ = global->password_uses_;
    if (!copy->password_data_changed_ && SameBytes(fresh->password_block_, global->password_block_) &&
        SameBytes(fresh->password_salt_, global->password_salt_) && KeepsPassword(fresh->password_mode_) &&
        KeepsPassword(global->password_mode_)) {
      CheckExpiry(*global);
      if (global->HasCachedPassword()) {
        if (!fresh->TakeCachedPassword(*global)) return;
        CheckExpiry(*fresh);
      }
    }
    fresh->pending_request_ = std::move(global->pending_request_);
    fresh->ocsp_results_.AppendAll(&global->ocsp_results_);
    fresh->further_cache_.AppendAll(&global->further_cache_);
  }
  TlsSettings* installed = fresh.release();
  module->SetSettings(installed);
  if (global) global->Release();
  installed->SaveTrapped();
}
