// "registry.txt" as the device holds it: any bytes load (lines that cannot
// be read are skipped), every key and value enumerates and reads back as
// enumerated, and the text the registry saves loads again whole and saves
// the same.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <wince/registry.h>
#include <wince/stand_in.h>

#include "fuzz/fuzz_support.h"

namespace {

using namespace wince;

// A name holding a NUL loads from the file but no call can spell it.
bool Spellable(const char16_t* name, DWORD length) {
  return std::char_traits<char16_t>::length(name) == length;
}

void Visit(HKEY key, int depth) {
  for (DWORD i = 0;; ++i) {
    char16_t name[1024];
    DWORD name_size = 1024;
    DWORD type = 0;
    DWORD size = 0;
    LONG error = RegEnumValueW(key, i, name, &name_size, nullptr, &type, nullptr, &size);
    if (error == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
    if (error != static_cast<LONG>(ERROR_SUCCESS)) continue;
    fuzz::Check(Spellable(name, name_size));
    std::vector<BYTE> data(size + 1);
    DWORD read_type = 0;
    DWORD read_size = size;
    fuzz::Check(RegQueryValueExW(key, name, nullptr, &read_type, data.data(), &read_size) ==
                static_cast<LONG>(ERROR_SUCCESS));
    fuzz::Check(read_type == type && read_size == size);
  }
  if (depth > 64) return;
  for (DWORD i = 0;; ++i) {
    char16_t name[1024];
    DWORD name_size = 1024;
    LONG error = RegEnumKeyExW(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    if (error == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
    if (error != static_cast<LONG>(ERROR_SUCCESS)) continue;
    fuzz::Check(Spellable(name, name_size));
    HKEY child = nullptr;
    fuzz::Check(RegOpenKeyExW(key, name, 0, 0, &child) == static_cast<LONG>(ERROR_SUCCESS));
    Visit(child, depth + 1);
    RegCloseKey(child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::PutDeviceFile(u"\\registry.txt", text);
  StandIn::ReloadRegistry();
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) Visit(root, 0);

  const std::string saved = StandIn::RegistryText();
  fuzz::Check(StandIn::LoadRegistryText(saved));
  StandIn::ReloadRegistry();
  fuzz::Check(StandIn::RegistryText() == saved);
  return 0;
}
