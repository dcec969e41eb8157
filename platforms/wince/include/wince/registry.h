// Registry of the Windows CE stand-in: the three roots, keys named without
// regard to case, string, expandable string, DWORD and binary values. Every
// change is saved to "registry.txt" in the device root; a change that cannot
// be saved fails with the registry left as it was.
#pragma once

#include "wince/types.h"

namespace wince {

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD KEY_QUERY_VALUE = 0x1;
inline constexpr DWORD KEY_SET_VALUE = 0x2;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Registry calls answer an error code (ERROR_SUCCESS when done).
LONG RegOpenKeyExW(HKEY root, LPCWSTR sub_key, DWORD options, DWORD access, HKEY* key) noexcept;
LONG RegCreateKeyExW(HKEY root, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                     DWORD access, void* security, HKEY* key, DWORD* disposition) noexcept;
LONG RegCloseKey(HKEY key) noexcept;
// With data null only the type and size are answered; a buffer too small
// answers ERROR_MORE_DATA with the needed size.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size) noexcept;
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size) noexcept;
LONG RegDeleteValueW(HKEY key, LPCWSTR name) noexcept;
LONG RegDeleteKeyW(HKEY root, LPCWSTR sub_key) noexcept;

}  // namespace wince
