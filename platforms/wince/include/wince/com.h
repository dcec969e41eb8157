// The small COM of the Windows CE stand-in: class ids from text, objects
// counted by their references, classes made through a table the tests fill
// or through a device library named by the class's InprocServer32 key, and
// URL monikers with bind contexts that only carry what they were made with.
#pragma once

#include "wince/types.h"

namespace wince {

using IID = GUID;
using CLSID = GUID;

inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMoniker = {
    0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IBindCtx = {
    0x0000000E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistMoniker = {
    0x79EAC9C9, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
// The device's content handlers take the MIME type of what they are given
// through this one.
inline constexpr IID IID_IHandlerMimeType = {
    0xA5CA5F7F, 0x1847, 0x4D87, {0x9C, 0x5B, 0x91, 0x85, 0x09, 0xF7, 0x51, 0x1D}};

struct IUnknown {
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IBindCtx : IUnknown {
 protected:
  ~IBindCtx() = default;
};

struct IMoniker : IUnknown {
  // The name, in memory from CoTaskMemAlloc that the caller frees.
  virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, LPWSTR* name) = 0;

 protected:
  ~IMoniker() = default;
};

struct IPersistMoniker : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(BOOL fully_available, IMoniker* moniker, IBindCtx* context, DWORD mode) = 0;

 protected:
  ~IPersistMoniker() = default;
};

struct IHandlerMimeType : IUnknown {
  virtual HRESULT SetMimeType(DWORD reserved, LPCWSTR mime_type) = 0;

 protected:
  ~IHandlerMimeType() = default;
};

// A library's class object entry, named "DllGetClassObject".
using DllGetClassObjectProc = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hex digits in either case.
HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid) noexcept;
// Only in-process classes without an outer object. The test table is asked
// first, then HKEY_CLASSES_ROOT "CLSID\{...}\InprocServer32".
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) noexcept;
HRESULT CreateURLMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker) noexcept;
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context) noexcept;
void* CoTaskMemAlloc(size_t bytes) noexcept;
void CoTaskMemFree(void* memory) noexcept;

}  // namespace wince
