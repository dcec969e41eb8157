// "override.ini" over the downloaded site list: any bytes of either load,
// every host named reads its preferences, a value the program overrides for
// a host reads back at once and after a restart over the file written.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/containers/string_vector.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"
#include "fuzz/fuzz_support.h"

namespace {

// One start of the program over the bytes of the two files.
struct Start {
  IniFile prefs;
  NetworkPrefGroup network;
  DisplayPrefGroup display;
  HostOverrideStore store;
  MemoryIniSource* user = nullptr;  // owned by the store

  bool Open(const char* user_bytes, int32_t user_length, const char* downloaded, int32_t downloaded_length) {
    prefs.CreateParts();
    prefs.SetFile(new MemoryIniSource());
    if (prefs.Load().IsError() || network.Load(&prefs).IsError() || display.Load(&prefs).IsError()) return false;
    user = new MemoryIniSource();
    auto* list = new MemoryIniSource();
    if (user->Init(user_bytes, user_length).IsError() || list->Init(downloaded, downloaded_length).IsError()) {
      delete user;
      delete list;
      return false;
    }
    store.SetFile(user);
    store.SetDownloadedFile(list);
    return store.Load().IsOk() && network.SetOverrideStore(&store).IsOk() &&
           display.SetOverrideStore(&store).IsOk();
  }
};

void ReadHost(const HostPrefGroup& group, const uni_char* host) {
  for (int32_t i = 0; i < group.IntCount(); ++i) group.GetInt(i, host);
  for (int32_t i = 0; i < group.StringCount(); ++i) {
    UniString text;
    group.GetString(&text, i, host).Ignore();
  }
  group.OverrideState(host);
}

// The first host key among the sections, read through both groups.
bool ReadHosts(const Start& start, const IniFile& file, UniString* first) {
  StringVector names;
  if (file.GetSectionNames(&names).IsError()) return false;
  for (int i = 0; i < names.Count(); ++i) {
    UniString host;
    if (NormaliseHostKey(names.Get(i)->CStr(), &host).IsError()) continue;
    ReadHost(start.network, host.CStr());
    ReadHost(start.display, host.CStr());
    if (first->IsEmpty() && first->Set(host.CStr()).IsError()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 1 << 20) return 0;
  // Two bytes choose the row and value written; the third splits the rest
  // between the user's file and the downloaded list.
  const uint8_t row_byte = data[0];
  const int32_t value = data[1];
  const size_t split = 3 + (size - 3) * data[2] / 255;
  const char* bytes = reinterpret_cast<const char*>(data);

  auto start = std::make_unique<Start>();
  if (!start->Open(bytes + 3, static_cast<int32_t>(split - 3), bytes + split, static_cast<int32_t>(size - split)))
    return 0;
  UniString host;
  if (!ReadHosts(*start, *start->store.UserFile(), &host) ||
      !ReadHosts(*start, *start->store.DownloadedFile(), &host) || host.IsEmpty())
    return 0;

  const int32_t row = row_byte % start->network.IntCount();
  if (start->network.OverrideInt(host.CStr(), row, value, true).IsError()) return 0;
  bool overridden = false;
  fuzz::Check(start->network.GetInt(row, host.CStr(), &overridden) == value && overridden);
  if (start->store.Commit().IsError()) return 0;

  ByteString written;
  if (written.Set(start->user->Bytes().CStr(), start->user->Bytes().Length()).IsError()) return 0;
  auto again = std::make_unique<Start>();
  if (!again->Open(written.CStr(), written.Length(), bytes + split, static_cast<int32_t>(size - split))) return 0;
  overridden = false;
  fuzz::Check(again->network.GetInt(row, host.CStr(), &overridden) == value && overridden);
  return 0;
}
