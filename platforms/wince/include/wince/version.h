// Version resources of the Windows CE stand-in. Linux libraries carry none, so
// a library's version strings sit in a text file beside it, the library's name
// followed by ".version": a "[040904E4]" line, then "Key=Value" lines (UTF-8).
#pragma once

#include "wince/types.h"

namespace wince {

DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle) noexcept;
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, void* data) noexcept;
// sub_block like "\StringFileInfo\040904E4\MIMEType": value points at the
// zero-terminated text inside data, length counts its characters.
BOOL VerQueryValueW(const void* data, LPCWSTR sub_block, void** value, UINT* length) noexcept;

}  // namespace wince
