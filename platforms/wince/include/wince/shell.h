// Shell calls of the Windows CE stand-in: the type name of a file, the shell
// execution and message boxes, which the stand-in records instead of starting
// programs or asking anyone, and the DRM store.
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

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Recorded; answers what the test set (IDOK by default).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) noexcept;

// The folder of stored DRM content on the device.
inline constexpr char16_t DRM_STORE_FOLDER[] = u"\\DRM Store";
// Copies the file into the DRM store under its own name and writes the
// stored path (at most chars units with the terminator): S_OK or E_FAIL.
HRESULT FileDrmStoreContent(LPCWSTR path, LPWSTR stored_path, DWORD chars) noexcept;

}  // namespace wince
