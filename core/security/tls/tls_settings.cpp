/*
 * Builds the suite objects once, derives the suite lists from them and works out what a hello
 * offers. The path runs one way: the enabled suites, filtered by what the library can run, give
 * the offered list, and the offered list with the protocol switches gives the weak flag, so a
 * change to an earlier stage must be followed by the later ones. The rest installs and releases
 * the module's instance and searches the certificate stores, looking only at entries already in
 * memory.
 */
#include "core/security/tls/tls_settings.h"

#include <cstring>

#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/security/cert/cert_library.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_handshake_messages.h"
#include "core/base/module/core.h"

namespace {

// Not anonymous, and at least this many key bytes.
bool Qualifies(const TlsSuiteInfo& suite, uint16_t min_key_length) {
  // An anonymous Diffie-Hellman suite fails whatever its key length, since that exchange does not
  // authenticate the server.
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

bool SameBytes(const ByteArray& a, const ByteArray& b) {
  // Two empty arrays are equal without memcmp being called, so their data pointers may be null.
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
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
  if (!settings) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return nullptr;
  }
  if (settings->LoadTrapped(0).IsError()) return nullptr;
  settings->SetEditMode(edit_mode);
  return settings;
}

TlsSettings::~TlsSettings() {
  TlsSuitePreferences* none = nullptr;
  // MakeSuitePreferences puts one object in all three slots with a reference for each, so it is
  // deleted when the last of them is cleared, unless someone else holds it.
  CountedRefAssign(current_, none);
  CountedRefAssign(default_, none);
  CountedRefAssign(owned_, none);
  // Sessions count their suite too, so a suite is unlinked and released here, not deleted, and may
  // outlive these settings.
  while (ListItem* item = suites_.First()) {
    item->Unlink();
    AsSuite(item)->Release();
  }
  for (StoreState* store : {&personal_, &authorities_, &intermediates_, &trusted_, &untrusted_}) {
    store->list.DeleteAll();
  }
  ocsp_results_.DeleteAll();
  further_cache_.DeleteAll();
}

// The count starts at 1, the creator's own, so a single Release deletes a fresh instance. A
// preferences object starts at 0 and needs an AddRef first.
void TlsSettings::Release() {
  // Deletes itself by contract when the last holder lets go.
  if (--references_ <= 0) delete this;
}

Status TlsSettings::AddAllSuites() {
  for (size_t i = 0;; ++i) {
    Own<TlsSuiteInfo> suite = TlsCreateSuiteInfo(i);
    if (!suite) break;
    // This is the list's own reference, which the destructor gives back.
    suite->AddRef();
    suite.release()->AppendTo(&suites_);
  }
  // The loop stops at the first null, so the count tells a complete table from a suite that could
  // not be made.
  return SuiteCount() == TlsSuiteTable::COUNT ? STATUS_OK : STATUS_NO_MEMORY;
}

Status TlsSettings::BuildSuiteLists() {
  if (suites_.IsEmpty()) RETURN_IF_ERROR(AddAllSuites());
  all_.Vector().Clear();
  strong_.Vector().Clear();
  preferred_strong_.Vector().Clear();
  for (ListItem* item = suites_.First(); item; item = item->Next()) {
    const TlsSuiteInfo& suite = *AsSuite(item);
    RETURN_IF_ERROR(AppendId(all_, suite.Id()));
    if (IsStrong(suite)) RETURN_IF_ERROR(AppendId(strong_, suite.Id()));
  }
  // Two passes put the ephemeral exchanges first and keep table order within each group: strong
  // rows A (RSA), B (DHE), C (RSA), D (DHE) come out as B, D, A, C.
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
  // The object's count is 0 here and 3 after the assignments. Preferences held before lose the
  // slots' references and are deleted if nobody else holds them.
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
  // The defaults go into the owned object while UpdateOfferedSuites reads the current one. They
  // take effect because MakeSuitePreferences makes the two the same object.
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
  // Having no preferences is not an error, but the flags are then left as they were.
  if (preferences == nullptr) return STATUS_OK;
  CipherSuiteList& offered = preferences->Offered();
  offered.Vector().Clear();
  // The order comes from the table and not from the enabled list: with rows A, B, C and A and C
  // enabled in either order, the offer is C, A.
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
  // The mark is set on an edit copy even when the new values equal the old ones.
  if (edit_mode_) protocols_changed_ = true;
  ssl3_ = ssl3;
  tls10_ = tls10;
  tls11_ = tls11;
  UpdateFlags();
}

// Reads the offered list, so that list has to be rebuilt before this runs.
void TlsSettings::UpdateFlags() {
  // TLS 1.1 alone is a working set up too.
  security_enabled_ = Ssl2() || ssl3_ || tls10_ || tls11_;
  bool missing = false;
  TlsSuitePreferences* preferences = GetSuitePreferences();
  for (ListItem* item = suites_.First(); item && !missing; item = item->Next()) {
    const TlsSuiteInfo& suite = *AsSuite(item);
    // RC4 is off by default, so its absence is no weakness.
    if (IsStrong(suite) && !IsRc4(suite)) {
      // One absent strong suite is enough to set the weak flag, and without preferences the first
      // strong suite counts as absent.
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
  // Nothing has been installed at this point, so a later call can try again.
  if (!settings) return false;
  // A library that did not start is only recorded; the settings are installed all the same.
  if (!module->Initialised()) settings->SetLibraryFailed(true);
  SetTlsHandshakeMaker(&TlsMakeHolderMessages);
  // The module takes over the initial reference, which ReleaseGlobal drops.
  module->SetSettings(settings.release());
  return true;
}

void TlsSettings::ReleaseGlobal() {
  SecurityModule* module = SecurityModule::Current();
  if (module == nullptr) return;
  TlsSettings* settings = module->Settings();
  // The module's pointer is cleared first, so Global answers null while the instance is being
  // destroyed.
  module->SetSettings(nullptr);
  if (settings) settings->Release();
}

TlsSettings* TlsSettings::Global() {
  SecurityModule* module = SecurityModule::Current();
  return module ? module->Settings() : nullptr;
}

TlsSettings::StoreState* TlsSettings::Store(int store) {
  switch (store) {
    case CERT_STORE_AUTHORITIES: return &authorities_;
    case CERT_STORE_PERSONAL: return &personal_;
    case CERT_STORE_INTERMEDIATE: return &intermediates_;
    case CERT_STORE_TRUSTED_SITES: return &trusted_;
    case CERT_STORE_UNTRUSTED: return &untrusted_;
    default: return nullptr;
  }
}

ListHead* TlsSettings::StoreList(int store) {
  StoreState* state = Store(store);
  return state ? &state->list : nullptr;
}

bool TlsSettings::StoreLoaded(int store) const {
  const StoreState* state = Store(store);
  return state && state->loaded;
}

void TlsSettings::MarkStoreChanged(int store) {
  if (StoreState* state = Store(store)) state->changed = true;
}

void TlsSettings::DeleteEntry(CertStoreEntry* entry) {
  // Entries are owned by the list they sit in.
  delete entry;
}

void TlsSettings::AddStoreEntry(int store, Own<CertStoreEntry> entry) {
  StoreState* state = Store(store);
  if (!entry || !state) return;
  // The entry may still sit in another list, and it must leave that one before it is appended
  // here.
  entry->Unlink();
  entry.release()->AppendTo(&state->list);
  state->changed = true;
}

CertStoreEntry* TlsSettings::FindBySubject(int store, const ByteArray& subject, const CertStoreEntry* after) const {
  const ListHead* list = StoreList(store);
  if (list == nullptr) return nullptr;
  ListItem* item = after && after->List() == list ? after->Next() : list->First();
  for (; item; item = item->Next()) {
    CertStoreEntry* entry = static_cast<CertStoreEntry*>(item);
    if (SameBytes(entry->SubjectName(), subject)) return entry;
  }
  return nullptr;
}

CertStoreEntry* TlsSettings::FindIssuer(const ByteArray& subject, const CertStoreEntry* after) const {
  if (after == nullptr || after->List() == StoreList(CERT_STORE_AUTHORITIES)) {
    if (CertStoreEntry* found = FindBySubject(CERT_STORE_AUTHORITIES, subject, after)) return found;
    // The authorities are used up, so the intermediates are searched from their start. With A1 and
    // A2 as authorities and I1 as intermediate for one subject, successive calls answer A1, A2,
    // I1, null. A caller must stop at null, because passing it back starts the walk again.
    after = nullptr;
  }
  return FindBySubject(CERT_STORE_INTERMEDIATE, subject, after);
}

// Does not load the store, so an entry is found only after the untrusted store has been read.
CertStoreEntry* TlsSettings::FindUntrusted(const ByteArray& certificate) const {
  for (ListItem* item = untrusted_.list.First(); item; item = item->Next()) {
    CertStoreEntry* entry = static_cast<CertStoreEntry*>(item);
    if (SameBytes(entry->Certificate(), certificate)) return entry;
  }
  return nullptr;
}
