// The security files as found in a profile, possibly cut short or damaged:
// the first byte picks the options file or one of the five stores, the
// rest is the file. Reading never fails but for memory and keeps only
// records within the rules; what was read writes, reads back and writes
// again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/records/record_file.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/settings/cert_store_table.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

bool SetUpCore() {
  static ConsoleModule console;
  static UrlModule urls;
  static SecurityModule security;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(ConsoleModule::SLOT, &console).IsError() ||
      g_core.InstallModule(UrlModule::SLOT, &urls).IsError() ||
      g_core.InstallModule(SecurityModule::SLOT, &security).IsError()) {
    return false;
  }
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

// Reads the file into fresh settings without files and writes it again.
bool ReadAndWrite(int kind, const uint8_t* data, size_t size, MemoryRecordFileIo& out) {
  Own<TlsSettings> settings = TlsSettings::Create(0, 0);
  fuzz::Check(settings != nullptr);
  MemoryRecordFileIo in(data, size);
  uint32_t flags = STORE_FLAGS_ALL;
  bool must_write = false;
  int read = 0;
  Status status;
  if (kind == 0) {
    status = RecoveryFrame::Run([&] { read = settings->ReadOptionsFile(&in, &flags, &must_write); });
    fuzz::Check(status.IsOk());
    if (read == 0) return false;
    fuzz::Check(settings->OptionsLoaded());
    fuzz::Check(settings->WriteOptionsTo(&out).IsOk());
    return true;
  }
  const CertStoreFile& row = CERT_STORE_FILES[(kind - 1) % 5];
  status = RecoveryFrame::Run(
      [&] { read = settings->ReadStoreFile(&in, row.store, row.entry_tag, settings->StoreList(row.store), &must_write); });
  fuzz::Check(status.IsOk());
  if (read == 0) return false;
  fuzz::Check(settings->StoreLoaded(row.store));
  for (const ListItem* item = settings->StoreList(row.store)->First(); item; item = item->Next()) {
    const CertStoreEntry& entry = *static_cast<const CertStoreEntry*>(item);
    fuzz::Check(entry.client_certificate_type != 0 && !entry.Title().IsEmpty() && !entry.IsPending());
  }
  fuzz::Check(settings->WriteStoreTo(&out, row.store).IsOk());
  return true;
}

// Server memory read from a file holds its host; each run starts without.
struct ForgetServers {
  ~ForgetServers() {
    UrlFacade* urls = UrlModule::Current()->Facade();
    for (UrlHost* host = urls->FirstHost(); host; host = urls->NextHost(host)) TlsDeleteHostServerInfo(host);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  fuzz::Check(ready);
  if (size == 0) return 0;
  ForgetServers forget;
  const int kind = data[0] % 6;
  MemoryRecordFileIo first;
  if (!ReadAndWrite(kind, data + 1, size - 1, first)) return 0;
  MemoryRecordFileIo second;
  fuzz::Check(ReadAndWrite(kind, first.Written().Data(), first.Written().Length(), second));
  fuzz::Check(first.Written().Length() == second.Written().Length());
  fuzz::Check(first.Written().Length() == 0 ||
              std::memcmp(first.Written().Data(), second.Written().Data(), first.Written().Length()) == 0);
  return 0;
}
