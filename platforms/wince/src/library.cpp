/*
 * Serves the module calls from the host's dlopen, dlsym and dlclose, with the dlopen handle itself
 * used as the HMODULE, so no table of modules is kept.
 */
#include "wince/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "platforms/wince/src/internal.h"
#include "wince/stand_in.h"

namespace wince {

using namespace internal;

HMODULE LoadLibraryW(LPCWSTR path) noexcept {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    std::u16string device(path);
    // A bare name is looked for in one place: u"a.dll" becomes u"\\Windows\\a.dll".
    if (device.find_first_of(u"\\/") == std::u16string::npos) device = u"\\Windows\\" + device;
    std::string host = StandIn::HostPath(device);
    struct stat info;
    if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call.
    void* handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) SetLastError(ERROR_MOD_NOT_FOUND);
    return static_cast<HMODULE>(handle);
  });
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) noexcept {
  if (!module || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<FARPROC>(nullptr, [&]() -> FARPROC {
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    // An ordinal comes as a pointer value below 0x10000 and must not be read as text: 7 looks up
    // "ordinal_7".
    std::string symbol = value < 0x10000 ? "ordinal_" + std::to_string(value) : ToUtf8(name);
    void* address = dlsym(module, symbol.c_str());
    if (!address) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
  });
}

BOOL FreeLibrary(HMODULE module) noexcept {
  if (!module || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace wince
