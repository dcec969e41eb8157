// Shell calls of the Windows CE stand-in: the type name of a file and the
// shell execution, which the stand-in records instead of starting programs.
#pragma once

#include "wince/types.h"

namespace wince {

inline constexpr UINT SHGFI_TYPENAME = 0x400;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x10;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x40;

struct SHFILEINFOW {
  void* hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
};

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

// The type name comes from the extension table of the stand-in's control.
uintptr_t SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) noexcept;
BOOL ShellExecuteEx(SHELLEXECUTEINFOW* info) noexcept;

}  // namespace wince
