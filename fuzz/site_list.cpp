// The downloaded site list: any bytes apply without a fault, only harmless
// entries of real host keys with small numbers are taken, the count
// answered is what the downloaded layer holds, and the list written reads
// back as the same layer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/containers/string_vector.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/host/site_override_loader.h"
#include "core/prefs/ini_file.h"
#include "fuzz/fuzz_support.h"

namespace {

class CountingLog : public SiteOverrideLog {
 public:
  void Refused(const char* host, const char* entry, const char* reason) override {
    fuzz::Check(host && entry && reason && *reason);
    ++count;
  }
  int count = 0;
};

// The entries of the layer; every one a harmless key under a host key.
int32_t CheckLayer(const IniFile& file) {
  StringVector names;
  if (file.GetSectionNames(&names).IsError()) std::abort();
  int32_t entries = 0;
  for (int i = 0; i < names.Count(); ++i) {
    ByteString name;
    if (name.SetUtf8(names.Get(i)->CStr()).IsError()) std::abort();
    const IniSection* section = file.GetLayerSection(IniFile::LAYER_USER, name.CStr());
    if (!section) continue;
    for (int32_t e = 0; e < section->EntryCount(); ++e) {
      const IniEntry* entry = section->Entry(e);
      if (entry->IsComment()) continue;
      fuzz::Check(IsNormalisedHostKey(names.Get(i)->CStr()));
      fuzz::Check(SiteOverrideLoader::IsAllowedEntry(entry->key.CStr()));
      ++entries;
    }
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  HostOverrideStore store;
  store.SetFile(new MemoryIniSource());
  auto* downloaded = new MemoryIniSource();
  store.SetDownloadedFile(downloaded);
  if (store.Load().IsError()) return 0;

  CountingLog log;
  SiteOverrideLoader loader(&store, &log);
  Status accepted = loader.Apply(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  if (accepted.IsError()) return 0;
  fuzz::Check(loader.IsPending());
  // A repeated host or key takes the place of the earlier entry.
  const int32_t held = CheckLayer(*store.DownloadedFile());
  fuzz::Check(held <= accepted.Value());

  if (store.Commit().IsError()) return 0;
  IniFile again;
  if (again.LoadLayer(IniFile::LAYER_USER, downloaded->Bytes().CStr(), downloaded->Bytes().Length()).IsError())
    return 0;
  fuzz::Check(CheckLayer(again) == held);
  return 0;
}
