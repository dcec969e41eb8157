#include "core/security/tls/tls_settings.h"

#include <cstring>

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/security/cert/cert_library.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_handshake_messages.h"

namespace {

// Not anonymous, and at least this many key bytes.
bool Qualifies(const TlsSuiteInfo& suite, uint16_t min_key_length) {
  return suite.KeyLength() >= min_key_length && suite.KeyExchange() != TLS_KX_DH_ANON;
}

bool IsStrong(const TlsSuiteInfo& suite) { return Qualifies(suite, 16); }

bool IsRc4(const TlsSuiteInfo& suite) { return suite.CipherId() == uint32_t(TlsCipher::RC4_128); }

TlsSuiteInfo* AsSuite(ListItem* item) { return static_cast<TlsSuiteInfo*>(item); }

// Appends one identifier to a suite list.
Status AppendId(CipherSuiteList& list, const CipherSuiteId& id) {
  TlsVectorOf<CipherSuiteId>& vector = list.Vector();
  size_t count = vector.Count();
  RETURN_IF_ERROR(vector.SetCount(count + 1));
  vector.At(count)->Assign(id);
  return STATUS_OK;
}

bool Contains(const CipherSuiteList& list, const CipherSuiteId& id) {
  const TlsVectorOf<CipherSuiteId>& vector = const_cast<CipherSuiteList&>(list).Vector();
  for (size_t i = 0; i < vector.Count(); ++i) {
    if (vector.At(i)->Id() == id.Id()) return true;
  }
  return false;
}

}  // namespace

TlsSuitePreferences::TlsSuitePreferences() = default;

TlsSuitePreferences::~TlsSuitePreferences() = default;

void TlsSuitePreferences::Release() {
  // Deletes itself by contract when the last holder lets go.
  if (--references_ <= 0) delete this;
}

Own<TlsSettings> TlsSettings::Create(int edit_mode, int folder_id) {
  Own<TlsSettings> settings = MakeOwn<TlsSettings>(edit_mode, folder_id);
  if (!settings || settings->BuildSuiteLists().IsError()) return nullptr;
  return settings;
}

TlsSettings::~TlsSettings() {
  TlsSuitePreferences* none = nullptr;
  CountedRefAssign(current_, none);
  CountedRefAssign(default_, none);
  CountedRefAssign(owned_, none);
  while (ListItem* item = suites_.First()) {
    item->Unlink();
    AsSuite(item)->Release();
  }
  ocsp_results_.DeleteAll();
}

void TlsSettings::Release() {
  // Deletes itself by contract when the last holder lets go.
  if (--references_ <= 0) delete this;
}

Status TlsSettings::BuildSuiteLists() {
  for (size_t i = 0;; ++i) {
    Own<TlsSuiteInfo> suite = TlsCreateSuiteInfo(i);
    if (!suite) break;
    suite->AddRef();
    suite.release()->AppendTo(&suites_);
  }
  if (SuiteCount() != TlsSuiteTable::COUNT) return STATUS_NO_MEMORY;
  for (ListItem* item = suites_.First(); item; item = item->Next()) {
    const TlsSuiteInfo& suite = *AsSuite(item);
    RETURN_IF_ERROR(AppendId(all_, suite.Id()));
    if (IsStrong(suite)) RETURN_IF_ERROR(AppendId(strong_, suite.Id()));
  }
  for (bool ephemeral : {true, false}) {
    for (ListItem* item = suites_.First(); item; item = item->Next()) {
      const TlsSuiteInfo& suite = *AsSuite(item);
      if (IsStrong(suite) && (suite.KeyExchange() == TLS_KX_DHE) == ephemeral) {
        RETURN_IF_ERROR(AppendId(preferred_strong_, suite.Id()));
      }
    }
  }
  return STATUS_OK;
}

size_t TlsSettings::SuiteCount() const {
  size_t count = 0;
  for (ListItem* item = suites_.First(); item; item = item->Next()) ++count;
  return count;
}

TlsSuiteInfo* TlsSettings::FindSuite(const CipherSuiteId& id) const {
  for (ListItem* item = suites_.First(); item; item = item->Next()) {
    if (AsSuite(item)->Id().Id() == id.Id()) return AsSuite(item);
  }
  return nullptr;
}

TlsSuiteInfo* TlsSettings::SuiteAt(size_t n, const ProtocolVersion& version) const {
  if (version.Major() != 3) return nullptr;
  ListItem* item = suites_.First();
  while (item && n-- > 0) item = item->Next();
  return item ? AsSuite(item) : nullptr;
}

Status TlsSettings::MakeSuitePreferences() {
  Own<TlsSuitePreferences> made = MakeOwn<TlsSuitePreferences>();
  if (!made) return STATUS_NO_MEMORY;
  TlsSuitePreferences* preferences = made.release();
  // Held by the three references from here on.
  CountedRefAssign(owned_, preferences);
  CountedRefAssign(current_, preferences);
  CountedRefAssign(default_, preferences);
  return STATUS_OK;
}

TlsSuitePreferences* TlsSettings::GetSuitePreferences(const void*) const {
  return current_ ? current_ : default_;
}

bool TlsSettings::Offerable(const TlsSuiteInfo& suite) const {
  return rc4_available_ || !IsRc4(suite);
}

Status TlsSettings::SetDefaultSuites() {
  if (owned_ == nullptr) RETURN_IF_ERROR(MakeSuitePreferences());
  CipherSuiteList& enabled = owned_->Enabled();
  enabled.Vector().Clear();
  for (ListItem* item = suites_.Last(); item; item = item->Previous()) {
    const TlsSuiteInfo& suite = *AsSuite(item);
    // RC4 stays selectable but is never on by default.
    if (Qualifies(suite, 10) && !IsRc4(suite)) RETURN_IF_ERROR(AppendId(enabled, suite.Id()));
  }
  ByteList& compression = owned_->Compression();
  compression.Vector().Clear();
  RETURN_IF_ERROR(compression.Vector().SetCount(1));
  compression.Vector().At(0)->SetValue(0);
  return UpdateOfferedSuites();
}

Status TlsSettings::UpdateOfferedSuites() {
  TlsSuitePreferences* preferences = GetSuitePreferences();
  if (preferences == nullptr) return STATUS_OK;
  CipherSuiteList& offered = preferences->Offered();
  offered.Vector().Clear();
  for (ListItem* item = suites_.Last(); item; item = item->Previous()) {
    const TlsSuiteInfo& suite = *AsSuite(item);
    if (Offerable(suite) && Contains(preferences->Enabled(), suite.Id())) {
      RETURN_IF_ERROR(AppendId(offered, suite.Id()));
    }
  }
  UpdateFlags();
  return STATUS_OK;
}

void TlsSettings::ReadProtocolSwitches(const PrefGroup* network) {
  if (network == nullptr) {
    SetProtocolSwitches(false, true, false);
    return;
  }
  SetProtocolSwitches(network->GetInt(PREF_ENABLE_SSL3) != 0,
                      network->GetInt(PREF_ENABLE_TLS10) != 0,
                      network->GetInt(PREF_ENABLE_TLS11) != 0);
}

void TlsSettings::SetProtocolSwitches(bool ssl3, bool tls10, bool tls11) {
  ssl3_ = ssl3;
  tls10_ = tls10;
  tls11_ = tls11;
  UpdateFlags();
}

void TlsSettings::UpdateFlags() {
  security_enabled_ = Ssl2() || ssl3_ || tls10_;
  bool missing = false;
  TlsSuitePreferences* preferences = GetSuitePreferences();
  for (ListItem* item = suites_.First(); item && !missing; item = item->Next()) {
    const TlsSuiteInfo& suite = *AsSuite(item);
    // RC4 is off by default, so its absence is no weakness.
    if (IsStrong(suite) && !IsRc4(suite)) {
      missing = preferences == nullptr || !Contains(preferences->Offered(), suite.Id());
    }
  }
  weak_ = missing || !(ssl3_ || tls10_ || tls11_);
}

bool TlsSettings::InitGlobal() {
  SecurityModule* module = SecurityModule::Current();
  if (module == nullptr) return false;
  if (module->Settings()) return true;
  Own<TlsSettings> settings = Create(0, PROFILE_FOLDER);
  if (!settings) return false;
  settings->SetRc4Available(module->HasLegacyCiphers());
  settings->SetLibraryFailed(!module->Initialised() || TlsInitLibrary() == 0);
  settings->ReadProtocolSwitches(CurrentPrefGroup(PREF_GROUP_NETWORK));
  if (settings->SetDefaultSuites().IsError()) return false;
  SetTlsHandshakeMaker(&TlsMakeHolderMessages);
  module->SetSettings(settings.release());
  return true;
}

void TlsSettings::ReleaseGlobal() {
  SecurityModule* module = SecurityModule::Current();
  if (module == nullptr) return;
  TlsSettings* settings = module->Settings();
  module->SetSettings(nullptr);
  if (settings) settings->Release();
}

TlsSettings* TlsSettings::Global() {
  SecurityModule* module = SecurityModule::Current();
  return module ? module->Settings() : nullptr;
}

Status TlsSettings::AddStoreEntry(int store, Own<CertStoreEntry>&& entry) {
  if (store == STORE_AUTHORITIES) return authorities_.Add(std::move(entry));
  if (store == STORE_INTERMEDIATE) return intermediates_.Add(std::move(entry));
  if (store == STORE_UNTRUSTED) return untrusted_.Add(std::move(entry));
  return STATUS_ERROR;
}

const CertStoreEntry* TlsSettings::FindInStore(int store, const uint8_t* subject, size_t length,
                                               int32_t* next) const {
  const OwningPtrVector<CertStoreEntry>* list = nullptr;
  if (store == STORE_AUTHORITIES) list = &authorities_;
  if (store == STORE_INTERMEDIATE) list = &intermediates_;
  if (store == STORE_UNTRUSTED) list = &untrusted_;
  if (list == nullptr) return nullptr;
  for (int32_t i = *next; i < list->GetCount(); ++i) {
    const CertStoreEntry* entry = list->Get(i);
    if (entry->subject.Length() == length && length > 0 &&
        std::memcmp(entry->subject.Data(), subject, length) == 0) {
      *next = i + 1;
      return entry;
    }
  }
  *next = list->GetCount();
  return nullptr;
}
