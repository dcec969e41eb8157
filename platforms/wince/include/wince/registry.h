// Registry of the Windows CE stand-in: the three roots, keys named without
// regard to case, string, expandable string, DWORD and binary values. Every
// change is saved to "registry.txt" in the device root; a change that cannot
// be saved fails with the registry left as it was. Lines of the file that
// cannot be read are skipped, and the file holding them is kept as
// "registry.txt.bad" before the first save replaces it.
#pragma once

#include "wince/time.h"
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

// Walks by index, in the order of the names without regard to case, until
// ERROR_NO_MORE_ITEMS. name_size counts characters: in, the room including
// the terminator; out, the name's length without it. A name that does not
// fit answers ERROR_MORE_DATA with its length. With data null only the type
// and size are answered; data too small answers ERROR_MORE_DATA with the
// needed size (the name and type are still given).
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD* reserved, DWORD* type, BYTE* data,
                   DWORD* size) noexcept;
// The sub-keys of the key, the same way. Keys carry no class (an empty one
// is given) and no write time is kept (zero is given).
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* name_size, DWORD* reserved, LPWSTR key_class,
                   DWORD* class_size, FILETIME* last_write) noexcept;

}  // namespace wince
