// The security files: loading the options file and the certificate stores
// into TlsSettings, and writing them back. Every file is outside input:
// each record is checked on its own and one that fails is skipped; a file
// cut inside a record keeps what came before the cut. Files are written
// aside and put in place only when whole.
#include <cstring>

#include "core/base/module/core.h"
#include "core/base/records/record_file.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/file/core_file.h"
#include "core/file/core_file_record_io.h"
#include "core/file/core_safe_file.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/security/cert/cert_library.h"
#include "core/security/security_module.h"
#include "core/security/settings/builtin_authorities.h"
#include "core/security/settings/cert_store_table.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

// The record file closes its io when done; the safe file must stay open
// until it is committed.
class CommitLaterIo final : public CoreFileRecordIo {
 public:
  explicit CommitLaterIo(CoreFile* file) noexcept : CoreFileRecordIo(file) {}
  Status Close() override { return Flush(); }
};

void RaiseIfNoMemory(Status status) {
  if (status == STATUS_NO_MEMORY) RaiseFailure(status);
}

// A record's children parsed; false when they do not parse (the record is
// skipped).
bool ParseChildren(TaggedRecord& record) {
  const Status status = record.ReadChildren();
  RaiseIfNoMemory(status);
  return status.IsOk();
}

// The child's payload bytes, or null when missing.
const ByteArray* ChildBytes(const TaggedRecord& record, uint32_t tag) {
  const TaggedRecord* child = record.FindChild(tag);
  return child && !child->IsFlagRecord() ? &child->Payload() : nullptr;
}

void CopyChild(const TaggedRecord& record, uint32_t tag, ByteArrayRecord& out) {
  const ByteArray* bytes = ChildBytes(record, tag);
  if (bytes == nullptr) return;
  if (bytes->Length() > out.MaxLength()) {
    out.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  RaiseIfNoMemory(out.Set(bytes->Data(), bytes->Length()));
}

// The URL service's entry for the name, made when missing; null without a
// service or for a name it refuses. Out of memory raises.
UrlHost* HostNamed(std::string_view name) {
  UrlModule* urls = UrlModule::Current();
  if (urls == nullptr || urls->Service() == nullptr) return nullptr;
  UrlHost* host = nullptr;
  RaiseIfNoMemory(urls->Service()->GetHost(name, true, &host));
  return host;
}

// A host name as the URL layer keeps it: printable ASCII without blanks.
bool PlainHostName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  for (char c : name) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

Status WriteBytesRecord(TaggedRecord& parent, uint32_t tag, const ByteArray& bytes) {
  return parent.WriteStringRecord(tag, reinterpret_cast<const char*>(bytes.Data()), bytes.Length());
}

Status WriteTextRecord(TaggedRecord& parent, uint32_t tag, const UniString& text) {
  if (text.IsEmpty()) return parent.WriteStringRecord(tag, "", 0);
  char* utf8 = text.DupUtf8();
  if (utf8 == nullptr) return STATUS_NO_MEMORY;
  const Status status = parent.WriteStringRecord(tag, utf8, std::strlen(utf8));
  CoreFree(utf8);
  return status;
}

// Append one two-byte identifier per pair of bytes.
Status SetSuiteIds(CipherSuiteList& list, const uint8_t* bytes, size_t count) {
  TlsVectorOf<CipherSuiteId>& vector = list.Vector();
  vector.Clear();
  RETURN_IF_ERROR(vector.SetCount(count));
  for (size_t i = 0; i < count; ++i) vector.At(i)->SetId(uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]));
  return STATUS_OK;
}

// Ids, two bytes each, behind a two-byte count of bytes.
Status WriteSuiteIds(TaggedRecord& parent, uint32_t tag, const CipherSuiteList& list) {
  const TlsVectorOf<CipherSuiteId>& vector = list.Vector();
  const size_t count = vector.Count();
  ByteArray bytes;
  uint8_t pair[2] = {uint8_t((count * 2) >> 8), uint8_t(count * 2)};
  RETURN_IF_ERROR(bytes.Write(pair, 2));
  for (size_t i = 0; i < count; ++i) {
    const uint16_t id = vector.At(i)->Id();
    pair[0] = uint8_t(id >> 8);
    pair[1] = uint8_t(id);
    RETURN_IF_ERROR(bytes.Write(pair, 2));
  }
  return WriteBytesRecord(parent, tag, bytes);
}

// No chain object to check the rows with is out of memory.
void InstallBuiltin(TlsSettings& settings, uint32_t version) {
  if (InstallBuiltinAuthorities(&settings, version) == BUILTIN_INSTALL_NO_CHAIN) RaiseFailure(STATUS_NO_MEMORY);
}

struct ServerVersion {
  int32_t state;
  uint8_t minor;
  bool refused_fallback;
};
// The remembered protocol states and how each is written.
constexpr ServerVersion SERVER_VERSIONS[] = {
    {8, 0, false}, {9, 1, false}, {10, 2, false}, {11, 1, true}, {12, 2, true},
};

}  // namespace

Status TlsOpenFileForRead(Own<CoreFile>* file, int32_t folder_id, const uni_char* name) {
  Own<CoreFile> made = MakeOwn<CoreFile>();
  if (!made) RaiseFailure(STATUS_NO_MEMORY);
  Status status = made->Construct(name, folder_id);
  RaiseIfNoMemory(status);
  if (status.IsOk()) status = made->Open(FILE_MODE_READ);
  // Out of memory is no missing file: the defaults would replace it.
  RaiseIfNoMemory(status);
  if (status.IsOk()) *file = std::move(made);
  return status;
}

Status TlsOpenFileForWrite(Own<CoreSafeFile>* file, int32_t folder_id, const uni_char* name) {
  if (name == nullptr || *name == 0) return STATUS_FILE_NOT_FOUND;
  Own<CoreSafeFile> made = MakeOwn<CoreSafeFile>();
  if (!made) RaiseFailure(STATUS_NO_MEMORY);
  Status status = made->Construct(name, folder_id);
  RaiseIfNoMemory(status);
  if (status.IsOk()) status = made->Open(FILE_MODE_WRITE);
  RaiseIfNoMemory(status);
  if (status.IsOk()) *file = std::move(made);
  return status;
}

int32_t TlsNetworkBufferSize() {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  return network ? network->GetInt(TlsSettings::PREF_NETWORK_BUFFER_SIZE) : 8;
}

// Loading.

Status TlsSettings::LoadTrapped(uint32_t store_flags) {
  return RecoveryFrame::Run([&] { Load(store_flags); });
}

void TlsSettings::Load(uint32_t store_flags) {
  if (busy_) return;
  struct BusyFlag {
    int& flag;
    explicit BusyFlag(int& f) : flag(f) { flag = 1; }
    ~BusyFlag() { flag = 0; }
  } busy(busy_);
  if (SecurityModule* module = SecurityModule::Current()) RaiseIfNoMemory(module->Pool().LoadSeed());
  bool must_write = false;
  if (!options_loaded_) {
    LoadOptions(&store_flags, &must_write);
    if (library_failed_) return;
  }
  if (store_flags & STORE_FLAG_AUTHORITIES) store_flags |= STORE_FLAG_INTERMEDIATE;
  for (const CertStoreFile& row : CERT_STORE_FILES) {
    if ((store_flags & row.flag) && !Store(row.store)->loaded) LoadStore(row, &must_write);
  }
  if (must_write) WriteOptionsFile();
}

void TlsSettings::LoadOptions(uint32_t* store_flags, bool* must_write) {
  if (owned_ == nullptr) RaiseIfError(MakeSuitePreferences());
  security_enabled_ = false;
  if (TlsInitLibrary() == 0) {
    library_failed_ = true;
    return;
  }
  library_failed_ = false;
  if (SecurityModule* module = SecurityModule::Current()) rc4_available_ = module->HasLegacyCiphers();
  password_mode_ = PASSWORD_ASK;
  password_time_ = 0;
  RaiseIfError(BuildSuiteLists());
  RaiseIfError(SetDefaultSuites());
  ReadProtocolSwitches(CurrentPrefGroup(PREF_GROUP_NETWORK));

  int read = 0;
  const Status status = RecoveryFrame::Run([&] { read = ReadOptionsFile(store_flags, must_write); });
  RaiseIfNoMemory(status);
  if (read == 1 && status.IsOk()) return;
  RaiseIfError(SetNoFileOptions());
  options_loaded_ = true;
  WriteOptionsFile();
}

Status TlsSettings::SetNoFileOptions() {
  // The protocol defaults are the preferences' (the oldest protocol off).
  ReadProtocolSwitches(CurrentPrefGroup(PREF_GROUP_NETWORK));
  password_mode_ = PASSWORD_ASK;
  return SetDefaultSuites();
}

void TlsSettings::LoadStore(const CertStoreFile& row, bool* must_write) {
  StoreState& state = *Store(row.store);
  // A load that gives up takes back every entry it added, so the next one
  // starts from the same list.
  struct Rollback {
    StoreState& state;
    ListItem* last;
    bool done = false;
    ~Rollback() {
      if (done) return;
      state.loaded = false;
      while (state.list.Last() != last) DeleteEntry(static_cast<CertStoreEntry*>(state.list.Last()));
    }
  } rollback{state, state.list.Last()};
  int read = 0;
  const Status status =
      RecoveryFrame::Run([&] { read = ReadStoreFile(row.file, row.store, row.entry_tag, &state.list, must_write); });
  RaiseIfNoMemory(status);
  if (read == 0 || status.IsError()) {
    if (row.store == CERT_STORE_AUTHORITIES) InstallBuiltin(*this, 0);
    state.loaded = true;
    state.changed = true;
  }
  rollback.done = true;
  if (read == 1 && status.IsOk()) return;
  WriteOptionsFile();
  last_version_ = SECURITY_FILE_VERSION;
}

Status TlsSettings::EnsureStoreLoaded(int store) {
  switch (store) {
    case CERT_STORE_AUTHORITIES: return LoadTrapped(STORE_FLAG_AUTHORITIES | STORE_FLAG_INTERMEDIATE);
    case CERT_STORE_PERSONAL: return LoadTrapped(STORE_FLAG_PERSONAL);
    case 2: return LoadTrapped(STORE_FLAG_PERSONAL | STORE_FLAG_AUTHORITIES);
    case CERT_STORE_INTERMEDIATE: return LoadTrapped(STORE_FLAG_INTERMEDIATE);
    case CERT_STORE_TRUSTED_SITES: return LoadTrapped(STORE_FLAG_TRUSTED_SITES);
    case CERT_STORE_UNTRUSTED: return LoadTrapped(STORE_FLAG_UNTRUSTED);
    default: return LoadTrapped(0);
  }
}

bool TlsSettings::ResolveStoreFile(int store, bool* loaded, const uni_char** file, uint32_t* entry_tag) const {
  for (const CertStoreFile& row : CERT_STORE_FILES) {
    if (row.store != store) continue;
    *loaded = Store(store)->loaded;
    *file = row.file;
    *entry_tag = row.entry_tag;
    return true;
  }
  return false;
}

int TlsSettings::StoreForFlag(uint32_t flag, bool* loaded, const uni_char** file, uint32_t* entry_tag) const {
  for (const CertStoreFile& row : CERT_STORE_FILES) {
    if (row.flag != flag) continue;
    ResolveStoreFile(row.store, loaded, file, entry_tag);
    return row.store;
  }
  return CERT_STORE_NONE;
}

// The options file.

int TlsSettings::ReadOptionsFile(uint32_t* store_flags, bool* must_write) {
  Own<CoreFile> file;
  if (folder_id_ == 0 || TlsOpenFileForRead(&file, folder_id_, SECURITY_OPTIONS_FILE).IsError()) return 0;
  CoreFileRecordIo io(file.get());
  const int read = ReadOptionsFile(&io, store_flags, must_write);
  file->Close().Ignore();
  return read;
}

int TlsSettings::ReadOptionsFile(RecordFileIo* io, uint32_t* store_flags, bool* must_write) {
  RecordFile records;
  const Status opened = records.OpenForReading(io);
  RaiseIfNoMemory(opened);
  last_version_ = records.AppVersion();
  // Too old a file is read as none: the defaults hold and are written.
  if (opened.IsError() || last_version_ < SECURITY_OLDEST_OPTIONS) return 0;
  opaque_items_.Vector().Clear();
  weak_ = true;
  ReadOptionsRecords(records, last_version_);
  ReadProtocolSwitches(CurrentPrefGroup(PREF_GROUP_NETWORK));
  if (last_version_ < SECURITY_TLS11_SWITCH && tls10_ && !tls11_) SetProtocolSwitches(ssl3_, tls10_, true);
  if (!security_enabled_) {
    TlsCleanupLibrary();
    *store_flags = 0;
    *must_write = false;
  }
  options_loaded_ = true;
  return 1;
}

void TlsSettings::ReadOptionsRecords(RecordFile& file, uint32_t version) {
  for (;;) {
    Own<TaggedRecord> record;
    const Status status = file.ReadNextChild(&record);
    RaiseIfNoMemory(status);
    // The end, or a record cut short: what came before stands.
    if (status != RecordFile::RECORD_READ) return;
    if (record->IsFlagRecord()) continue;
    switch (record->Tag()) {
      case TAG_OPTIONS_SETTINGS:
        if (ParseChildren(*record)) RaiseIfNoMemory(ReadSettingsRecord(*record, version));
        break;
      case TAG_OPTIONS_OPAQUE_ITEM: {
        const ByteArray& payload = record->Payload();
        TlsVectorOf<Opaque3>& items = opaque_items_.Vector();
        if (payload.Length() > 16777215) break;
        const size_t count = items.Count();
        RaiseIfNoMemory(items.SetCount(count + 1));
        RaiseIfNoMemory(items.At(count)->Set(payload.Data(), payload.Length()));
        break;
      }
      case TAG_OPTIONS_SERVER:
        if (ParseChildren(*record)) ReadServerRecord(*record);
        break;
      default:
        break;
    }
  }
}

Status TlsSettings::ReadSettingsRecord(TaggedRecord& record, uint32_t version) {
  if (const ByteArray* mode = ChildBytes(record, TAG_OPTIONS_PASSWORD_MODE); mode && mode->Length() == 4) {
    const int32_t value = record.GetChildInt(TAG_OPTIONS_PASSWORD_MODE);
    if (value >= PASSWORD_KEEP && value <= PASSWORD_LIFETIME) password_mode_ = value;
  }
  const ByteArray* suites = ChildBytes(record, TAG_OPTIONS_ENABLED_SUITES);
  if (suites == nullptr || suites->Length() < 2) return STATUS_OK;
  const uint8_t* bytes = suites->Data();
  const size_t count = size_t(bytes[0]) << 8 | bytes[1];
  // A vector whose count is odd or disagrees with its record is skipped.
  if (count % 2 != 0 || count + 2 != suites->Length()) return STATUS_OK;
  TlsSuitePreferences& preferences = *owned_;
  RETURN_IF_ERROR(SetSuiteIds(preferences.Enabled(), bytes + 2, count / 2));
  if (version <= SECURITY_LAST_WEAK_SUITES) {
    CipherSuiteList strong_enabled;
    for (ListItem* item = suites_.Last(); item; item = item->Previous()) {
      const TlsSuiteInfo& suite = *static_cast<TlsSuiteInfo*>(item);
      bool enabled = false;
      const TlsVectorOf<CipherSuiteId>& ids = preferences.Enabled().Vector();
      for (size_t i = 0; i < ids.Count() && !enabled; ++i) enabled = ids.At(i)->Id() == suite.Id().Id();
      if (!enabled || suite.KeyLength() < 16 || suite.KeyExchange() == TLS_KX_DH_ANON) continue;
      TlsVectorOf<CipherSuiteId>& kept = strong_enabled.Vector();
      RETURN_IF_ERROR(kept.SetCount(kept.Count() + 1));
      kept.At(kept.Count() - 1)->Assign(suite.Id());
    }
    TlsVectorOf<CipherSuiteId>& enabled = preferences.Enabled().Vector();
    enabled.Clear();
    RETURN_IF_ERROR(enabled.SetCount(strong_enabled.Vector().Count()));
    for (size_t i = 0; i < enabled.Count(); ++i) enabled.At(i)->Assign(*strong_enabled.Vector().At(i));
  }
  return UpdateOfferedSuites();
}

void TlsSettings::ReadServerRecord(TaggedRecord& record) {
  const int64_t expiry = record.GetChildInt64(TAG_SERVER_EXPIRY);
  const int32_t port = record.GetChildInt(TAG_SERVER_PORT);
  const ByteArray* name = ChildBytes(record, TAG_SERVER_HOST);
  const ByteArray* version = ChildBytes(record, TAG_SERVER_VERSION);
  if (expiry <= int64_t(GetCurrentTimeSeconds()) || port <= 0 || port > 65535 || name == nullptr ||
      version == nullptr || version->Length() != 2 || version->Data()[0] != 3 || version->Data()[1] > 2) {
    return;
  }
  const std::string_view host_name(reinterpret_cast<const char*>(name->Data()), name->Length());
  if (!PlainHostName(host_name)) return;
  UrlHost* host = HostNamed(host_name);
  if (host == nullptr) return;
  TlsServerInfo* server = TlsServerInfo::FindOrCreate(host, uint16_t(port));
  if (server == nullptr) RaiseFailure(STATUS_NO_MEMORY);
  const bool refused_fallback = record.HasChild(FLAG_SERVER_TLS_REFUSED_FALLBACK);
  switch (version->Data()[1]) {
    case 0:
      server->protocol_state = 8;
      server->ssl_only = 1;
      break;
    case 1: server->protocol_state = refused_fallback ? 11 : 9; break;
    default: server->protocol_state = refused_fallback ? 12 : 10; break;
  }
  if (record.HasChild(FLAG_SERVER_STRONG_SUITES)) server->prefer_strong_suites = 1;
}

void TlsSettings::WriteProtocolPreferences() {
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  if (network == nullptr) return;
  const int32_t values[] = {ssl3_, tls10_, tls11_};
  const int32_t indexes[] = {PREF_ENABLE_SSL3, PREF_ENABLE_TLS10, PREF_ENABLE_TLS11};
  for (int i = 0; i < 3; ++i) {
    if (network->GetInt(indexes[i]) != values[i]) RaiseIfNoMemory(network->WriteInt(indexes[i], values[i]));
  }
  if (network->File()) RaiseIfNoMemory(network->File()->Commit());
}

void TlsSettings::WriteOptionsFile() {
  if (folder_id_ == 0) return;
  if (options_loaded_) {
    WriteProtocolPreferences();
    Own<CoreSafeFile> file;
    if (TlsOpenFileForWrite(&file, folder_id_, SECURITY_OPTIONS_FILE).IsOk()) {
      CommitLaterIo io(file.get());
      const Status status = WriteOptionsTo(&io);
      RaiseIfNoMemory(status);
      if (status.IsOk()) file->Commit().Ignore();
      else file->Close().Ignore();
    }
  }
  for (const CertStoreFile& row : CERT_STORE_FILES) WriteStoreFiles(row.flag);
}

Status TlsSettings::WriteOptionsTo(RecordFileIo* io) {
  RecordFile file;
  RETURN_IF_ERROR(file.OpenForWriting(io, SECURITY_FILE_VERSION, 1, 4));
  Status status = WriteOptionsRecords(file);
  const Status closed = file.Close();
  return status.IsError() ? status : closed;
}

Status TlsSettings::WriteOptionsRecords(RecordFile& file) {
  FileRecord settings(TAG_OPTIONS_SETTINGS, file);
  RETURN_IF_ERROR(settings.WriteIntRecord(TAG_OPTIONS_PASSWORD_MODE, password_mode_));
  TlsSuitePreferences* preferences = GetSuitePreferences();
  CipherSuiteList none;
  RETURN_IF_ERROR(WriteSuiteIds(settings, TAG_OPTIONS_ENABLED_SUITES, preferences ? preferences->Enabled() : none));
  RETURN_IF_ERROR(settings.WriteInto(file));
  const TlsVectorOf<Opaque3>& items = opaque_items_.Vector();
  for (size_t i = 0; i < items.Count(); ++i) {
    FileRecord item(TAG_OPTIONS_OPAQUE_ITEM, file);
    RETURN_IF_ERROR(item.Payload().Write(items.At(i)->Data(), items.At(i)->Length()));
    RETURN_IF_ERROR(item.WriteInto(file));
  }
  return WriteServerRecords(file);
}

Status TlsSettings::WriteServerRecords(RecordFile& file) {
  UrlModule* urls = UrlModule::Current();
  if (urls == nullptr || urls->Facade() == nullptr) return STATUS_OK;
  const uint32_t now = GetCurrentTimeSeconds();
  for (UrlHost* host = urls->Facade()->FirstHost(); host; host = urls->Facade()->NextHost(host)) {
    for (ListItem* item = host->ServerInfo()->First(); item; item = item->Next()) {
      const TlsServerInfo& server = *static_cast<TlsServerInfo*>(item);
      if (server.state_expiry <= now) continue;
      const ServerVersion* version = nullptr;
      for (const ServerVersion& row : SERVER_VERSIONS) {
        if (row.state == server.protocol_state) version = &row;
      }
      if (version == nullptr) continue;
      FileRecord record(TAG_OPTIONS_SERVER, file);
      RETURN_IF_ERROR(record.WriteInt64Record(TAG_SERVER_EXPIRY, int64_t(server.state_expiry)));
      RETURN_IF_ERROR(record.WriteStringRecord(TAG_SERVER_HOST, host->Name().CStr()));
      RETURN_IF_ERROR(record.WriteIntRecord(TAG_SERVER_PORT, server.Port()));
      const char pair[2] = {3, char(version->minor)};
      RETURN_IF_ERROR(record.WriteStringRecord(TAG_SERVER_VERSION, pair, 2));
      if (version->refused_fallback) RETURN_IF_ERROR(record.WriteTagOnly(FLAG_SERVER_TLS_REFUSED_FALLBACK));
      if (server.prefer_strong_suites) RETURN_IF_ERROR(record.WriteTagOnly(FLAG_SERVER_STRONG_SUITES));
      RETURN_IF_ERROR(record.WriteInto(file));
    }
  }
  return STATUS_OK;
}

void TlsSettings::SaveTrapped() {
  const Status status = RecoveryFrame::Run([&] { WriteOptionsFile(); });
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
}

// The store files.

int TlsSettings::ReadStoreFile(const uni_char* name, int store, uint32_t entry_tag, ListHead* list,
                               bool* must_write) {
  Own<CoreFile> file;
  if (folder_id_ == 0 || TlsOpenFileForRead(&file, folder_id_, name).IsError()) return 0;
  CoreFileRecordIo io(file.get());
  const int read = ReadStoreFile(&io, store, entry_tag, list, must_write);
  file->Close().Ignore();
  return read;
}

int TlsSettings::ReadStoreFile(RecordFileIo* io, int store, uint32_t entry_tag, ListHead* list,
                               bool* must_write) {
  RecordFile records;
  const Status opened = records.OpenForReading(io);
  RaiseIfNoMemory(opened);
  const uint32_t version = records.AppVersion();
  last_version_ = version;
  if (opened.IsError() || version == 0) return 0;
  if (version > SECURITY_LAST_IGNORED_STORE) ReadStoreRecords(records, store, entry_tag, list);
  StoreState* state = Store(store);
  if (state) state->loaded = true;
  if (store == CERT_STORE_PERSONAL) personal_version_ = version;
  if (store == CERT_STORE_AUTHORITIES && version < SECURITY_FILE_VERSION) {
    InstallBuiltin(*this, version);
    if (state) state->changed = true;
    *must_write = true;
  }
  last_version_ = SECURITY_FILE_VERSION;
  return 1;
}

void TlsSettings::ReadStoreRecords(RecordFile& file, int store, uint32_t entry_tag, ListHead* list) {
  bool password_read = false;
  for (;;) {
    Own<TaggedRecord> record;
    const Status status = file.ReadNextChild(&record);
    RaiseIfNoMemory(status);
    if (status != RecordFile::RECORD_READ) return;
    if (record->IsFlagRecord()) continue;
    if (store == CERT_STORE_PERSONAL && record->Tag() == TAG_STORE_PASSWORD && !password_read) {
      if (!ParseChildren(*record)) continue;
      ReadPasswordRecord(*record);
      password_read = password_block_.Length() > 0;
      continue;
    }
    if (record->Tag() != entry_tag || !ParseChildren(*record)) continue;
    Own<CertStoreEntry> entry = ReadEntry(*record, store);
    if (entry && list) entry.release()->AppendTo(list);
  }
}

void TlsSettings::ReadPasswordRecord(TaggedRecord& record) {
  password_salt_.Free();
  password_block_.Free();
  password_salt_.Reset();
  password_block_.Reset();
  CopyChild(record, TAG_PASSWORD_SALT, password_salt_);
  CopyChild(record, TAG_PASSWORD_BLOCK, password_block_);
  if (password_block_.Length() >= PASSWORD_BLOCK_MIN && password_salt_.Length() >= PASSWORD_SALT_MIN &&
      !password_block_.IsPending() && !password_salt_.IsPending()) {
    return;
  }
  password_salt_.Free();
  password_block_.Free();
  password_salt_.Reset();
  password_block_.Reset();
}

Own<CertStoreEntry> TlsSettings::ReadEntry(TaggedRecord& record, int store) {
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  if (!entry) RaiseFailure(STATUS_NO_MEMORY);
  entry->client_certificate_type = record.GetChildInt(TAG_ENTRY_TYPE);
  if (entry->client_certificate_type != 0) {
    if (const ByteArray* title = ChildBytes(record, TAG_ENTRY_TITLE)) {
      RaiseIfNoMemory(
          entry->Title().SetFromUtf8(reinterpret_cast<const char*>(title->Data()), int(title->Length())));
    }
  }
  if (record.HasChild(TAG_ENTRY_SUBJECT)) {
    CopyChild(record, TAG_ENTRY_SUBJECT, entry->SubjectName());
    CopyChild(record, TAG_ENTRY_CERTIFICATE, entry->Certificate());
  }
  bool needs_met = true;
  switch (store) {
    case CERT_STORE_AUTHORITIES:
    case CERT_STORE_INTERMEDIATE:
      entry->warn = record.HasChild(FLAG_ENTRY_WARN);
      entry->deny = record.HasChild(FLAG_ENTRY_DENY);
      entry->builtin = record.HasChild(FLAG_ENTRY_BUILTIN);
      break;
    case CERT_STORE_PERSONAL:
      for (int i = 0; i < 3; ++i) {
        needs_met = needs_met && record.HasChild(TAG_ENTRY_KEY_FIRST + i);
        CopyChild(record, TAG_ENTRY_KEY_FIRST + i, entry->KeyMaterial(i));
      }
      break;
    case CERT_STORE_TRUSTED_SITES: {
      entry->port = record.GetChildInt(TAG_ENTRY_SITE_PORT);
      entry->expiry = record.GetChildInt64(TAG_ENTRY_SITE_EXPIRY);
      const ByteArray* name = ChildBytes(record, TAG_ENTRY_SITE_HOST);
      const std::string_view host_name =
          name ? std::string_view(reinterpret_cast<const char*>(name->Data()), name->Length()) : std::string_view();
      // The host is made when not yet known: early in a run few are.
      UrlHost* host = PlainHostName(host_name) ? HostNamed(host_name) : nullptr;
      entry->SetHost(host);
      needs_met = host != nullptr && entry->port > 0 && entry->port <= 65535;
      break;
    }
    default:
      break;
  }
  if (entry->client_certificate_type == 0 || entry->Title().IsEmpty() || !needs_met || entry->IsPending() ||
      entry->SubjectName().IsPending() || entry->Certificate().IsPending() || entry->KeyMaterial(0).IsPending() ||
      entry->KeyMaterial(1).IsPending() || entry->KeyMaterial(2).IsPending()) {
    return nullptr;
  }
  return entry;
}

void TlsSettings::WriteStoreFiles(uint32_t flag) {
  bool loaded = false;
  const uni_char* name = nullptr;
  uint32_t entry_tag = 0;
  const int store = StoreForFlag(flag, &loaded, &name, &entry_tag);
  StoreState* state = Store(store);
  // A store read whole and not changed since stays as it is on disk.
  const bool resave = store == CERT_STORE_PERSONAL && password_store_resave_;
  if (folder_id_ == 0 || state == nullptr || !state->loaded || !(state->changed || resave)) return;
  Own<CoreSafeFile> file;
  if (TlsOpenFileForWrite(&file, folder_id_, name).IsError()) return;
  CommitLaterIo io(file.get());
  const Status status = WriteStoreTo(&io, store);
  RaiseIfNoMemory(status);
  if (status.IsOk() && file->Commit().IsOk()) state->changed = false;
  else file->Close().Ignore();
  if (store == CERT_STORE_PERSONAL && password_store_resave_) {
    if (TlsPasswordManager* manager = CurrentTlsPasswordManager()) manager->StoreReencrypted();
    password_store_resave_ = false;
  }
}

Status TlsSettings::WriteStoreTo(RecordFileIo* io, int store) {
  bool loaded = false;
  const uni_char* name = nullptr;
  uint32_t entry_tag = 0;
  if (!ResolveStoreFile(store, &loaded, &name, &entry_tag)) return STATUS_ERROR;
  RecordFile file;
  RETURN_IF_ERROR(file.OpenForWriting(io, SECURITY_FILE_VERSION, 1, 4));
  Status status = STATUS_OK;
  if (store == CERT_STORE_PERSONAL) {
    FileRecord password(TAG_STORE_PASSWORD, file);
    status = WriteBytesRecord(password, TAG_PASSWORD_BLOCK, password_block_);
    if (status.IsOk()) status = WriteBytesRecord(password, TAG_PASSWORD_SALT, password_salt_);
    if (status.IsOk()) status = password.WriteInto(file);
  }
  for (ListItem* item = Store(store)->list.First(); item && status.IsOk(); item = item->Next()) {
    status = WriteEntry(file, *static_cast<CertStoreEntry*>(item), store, entry_tag);
  }
  const Status closed = file.Close();
  return status.IsError() ? status : closed;
}

Status TlsSettings::WriteEntry(RecordFile& file, const CertStoreEntry& entry, int store, uint32_t entry_tag) {
  FileRecord record(entry_tag, file);
  RETURN_IF_ERROR(record.WriteIntRecord(TAG_ENTRY_TYPE, entry.client_certificate_type));
  RETURN_IF_ERROR(WriteTextRecord(record, TAG_ENTRY_TITLE, entry.Title()));
  RETURN_IF_ERROR(WriteBytesRecord(record, TAG_ENTRY_SUBJECT, entry.SubjectName()));
  RETURN_IF_ERROR(WriteBytesRecord(record, TAG_ENTRY_CERTIFICATE, entry.Certificate()));
  if (store == CERT_STORE_AUTHORITIES) {
    if (entry.warn) RETURN_IF_ERROR(record.WriteTagOnly(FLAG_ENTRY_WARN));
    if (entry.deny) RETURN_IF_ERROR(record.WriteTagOnly(FLAG_ENTRY_DENY));
    if (entry.builtin) RETURN_IF_ERROR(record.WriteTagOnly(FLAG_ENTRY_BUILTIN));
  } else if (store == CERT_STORE_PERSONAL) {
    for (int i = 0; i < 3; ++i) RETURN_IF_ERROR(WriteBytesRecord(record, TAG_ENTRY_KEY_FIRST + i, entry.KeyMaterial(i)));
  } else if (store == CERT_STORE_TRUSTED_SITES) {
    RETURN_IF_ERROR(record.WriteStringRecord(TAG_ENTRY_SITE_HOST, entry.Host() ? entry.Host()->Name().CStr() : ""));
    RETURN_IF_ERROR(record.WriteIntRecord(TAG_ENTRY_SITE_PORT, entry.port));
    RETURN_IF_ERROR(record.WriteInt64Record(TAG_ENTRY_SITE_EXPIRY, entry.expiry));
  }
  return record.WriteInto(file);
}

void TlsSettings::ReleaseCaches() {
  SaveTrapped();
  for (StoreState* state : {&trusted_, &untrusted_}) {
    // What the save could not write stays for the next save.
    if (state->changed) continue;
    state->list.DeleteAll();
    state->loaded = false;
  }
  ocsp_results_.DeleteAll();
  further_cache_.DeleteAll();
}
