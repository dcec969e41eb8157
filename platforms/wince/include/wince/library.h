// Libraries of the Windows CE stand-in: a device's library file is a host
// shared object, and an export by ordinal n is its symbol "ordinal_n".
#pragma once

#include "wince/types.h"

namespace wince {

using HMODULE = HINSTANCE;
using FARPROC = void (*)();

// A name without a folder is looked for in "\Windows". Null, with the last
// error set, when the file is missing or cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR path) noexcept;
// By name, or by ordinal when the name's value is below 0x10000.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) noexcept;
BOOL FreeLibrary(HMODULE module) noexcept;

inline LPCWSTR MakeOrdinal(WORD ordinal) { return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(ordinal)); }

}  // namespace wince
