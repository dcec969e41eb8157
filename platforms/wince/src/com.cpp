// COM of the stand-in. Classes come from the tests' table or from a device
// library's class object; the stand-in's own monikers and bind contexts are
// counted so tests can see that every reference was given back.
#include "wince/com.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platforms/wince/src/internal.h"
#include "wince/library.h"
#include "wince/registry.h"
#include "wince/stand_in.h"

namespace wince {

using namespace internal;

namespace {

// Creates COM objects and the small helpers around them. CoCreateInstance first asks the table of
// makers filled by RegisterComClass; without an entry it formats the class id as text, reads a
// library path from the registry and asks that library's class factory. CLSIDFromString goes the
// other way, from text to id. The objects defined here share one counted base, whose constructor
// and destructor move the live count. One lock guards the maker table, while the count is atomic
// and needs none.
struct ComState {
  std::mutex lock;
  std::map<std::string, ComClassMaker> classes;  // by the class id's bytes
  std::atomic<int> live{0};
};

ComState& Com() {
  static ComState state;
  return state;
}

// The raw bytes serve as map key because std::string already has an ordering. The length is passed
// explicitly, as an id may contain zero bytes that would otherwise end the string early.
std::string KeyOf(const GUID& clsid) {
  return std::string(reinterpret_cast<const char*>(&clsid), sizeof clsid);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// digits hex digits at text[*at], moved past them.
bool ReadHex(const std::u16string& text, size_t* at, int digits, uint32_t* value) {
  // The length is checked once here, so the loop below can index without a test per digit.
  if (*at + static_cast<size_t>(digits) > text.size()) return false;
  *value = 0;
  for (int i = 0; i < digits; ++i) {
    int digit = HexValue(text[(*at)++]);
    // By now the position has moved past the bad digit and the value is half built, so a caller
    // must give up on false rather than try another reading.
    if (digit < 0) return false;
    *value = (*value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

// Moves past the character only when it matches; at the end of the text it answers false without
// reading.
bool Expect(const std::u16string& text, size_t* at, char16_t c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

std::u16string GuidText(const GUID& guid) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string text = u"{";
  auto put = [&](uint32_t value, int count) {
    // The highest digit goes first and leading zeros are kept, since the registry key is looked up
    // by this exact text: put(0x1F, 4) appends 001F.
    for (int i = count - 1; i >= 0; --i) text += digits[(value >> (4 * i)) & 0xF];
  };
  put(guid.Data1, 8);
  text += u'-';
  put(guid.Data2, 4);
  text += u'-';
  put(guid.Data3, 4);
  text += u'-';
  for (int i = 0; i < 8; ++i) {
    // The fourth dash falls after two of the eight bytes, giving the usual 8-4-4-4-12 grouping.
    if (i == 2) text += u'-';
    put(guid.Data4[i], 2);
  }
  return text + u"}";
}

// A counted object of the stand-in's own answering IUnknown and one more
// interface.
template <class Interface, const IID& kIid>
class CountedObject : public Interface {
 public:
  CountedObject() { ++Com().live; }
  virtual ~CountedObject() { --Com().live; }
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (!(iid == IID_IUnknown) && !(iid == kIid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is copied to a local because no member may be read once the object has deleted
    // itself.
    ULONG left = --references_;
    // Objects of the stand-in delete themselves with their last reference.
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at one: the creator already holds a reference and gives it back with Release, without
  // an AddRef first.
  std::atomic<ULONG> references_{1};
};

class BindContext final : public CountedObject<IBindCtx, IID_IBindCtx> {};

class UrlMoniker final : public CountedObject<IMoniker, IID_IMoniker> {
 public:
  explicit UrlMoniker(std::u16string url) : url_(std::move(url)) {}

  HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPWSTR* name) override {
    if (!name) return E_POINTER;
    // The copy passes to the caller, who frees it with CoTaskMemFree; the extra unit holds the
    // closing zero.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((url_.size() + 1) * sizeof(WCHAR)));
    if (!copy) return E_OUTOFMEMORY;
    std::copy(url_.begin(), url_.end(), copy);
    copy[url_.size()] = 0;
    *name = copy;
    return S_OK;
  }

 private:
  std::u16string url_;
};

// The library named by the class's InprocServer32 key, asked for its class
// object. The library stays loaded while the process runs, as objects made
// from it may outlive this call.
HRESULT CreateFromLibrary(const CLSID& clsid, const IID& iid, void** object) {
  std::u16string key = u"CLSID\\" + GuidText(clsid) + u"\\InprocServer32";
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  WCHAR path[MAX_PATH] = {};
  // One unit is held back from the size offered. As the array starts zeroed, the path stays
  // terminated even if the stored value has no closing zero.
  DWORD size = sizeof path - sizeof(WCHAR);
  DWORD type = REG_NONE;
  LONG read =
      RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
  RegCloseKey(opened);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || path[0] == 0)
    return REGDB_E_CLASSNOTREG;
  HMODULE library = LoadLibraryW(path);
  if (!library) return REGDB_E_CLASSNOTREG;
  auto entry =
      reinterpret_cast<DllGetClassObjectProc>(GetProcAddressW(library, u"DllGetClassObject"));
  // Without the entry point nothing from the library has been handed out, so this path can unload
  // it again.
  if (!entry) {
    FreeLibrary(library);
    return REGDB_E_CLASSNOTREG;
  }
  IClassFactory* factory = nullptr;
  HRESULT got = entry(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // A library may report success and still leave the factory null; that becomes E_NOINTERFACE, so
  // the call below never goes through a null pointer.
  if (got < 0 || !factory) return got < 0 ? got : E_NOINTERFACE;
  HRESULT made = factory->CreateInstance(nullptr, iid, object);
  // The factory is needed for this one creation only; the object made carries its own references.
  factory->Release();
  return made;
}

}  // namespace

namespace internal {
// Forgets the registered makers but leaves the live count alone, so objects still held go on being
// counted.
void ResetCom() {
  std::lock_guard<std::mutex> guard(Com().lock);
  Com().classes.clear();
}
}  // namespace internal

HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid) noexcept {
  if (!text || !clsid) return E_INVALIDARG;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    std::u16string s(text);
    size_t at = 0;
    uint32_t part = 0;
    GUID guid{};
    if (!Expect(s, &at, u'{') || !ReadHex(s, &at, 8, &guid.Data1) || !Expect(s, &at, u'-'))
      return CO_E_CLASSSTRING;
    if (!ReadHex(s, &at, 4, &part) || !Expect(s, &at, u'-')) return CO_E_CLASSSTRING;
    guid.Data2 = static_cast<uint16_t>(part);
    if (!ReadHex(s, &at, 4, &part) || !Expect(s, &at, u'-')) return CO_E_CLASSSTRING;
    guid.Data3 = static_cast<uint16_t>(part);
    for (int i = 0; i < 8; ++i) {
      if (i == 2 && !Expect(s, &at, u'-')) return CO_E_CLASSSTRING;
      if (!ReadHex(s, &at, 2, &part)) return CO_E_CLASSSTRING;
      guid.Data4[i] = static_cast<uint8_t>(part);
    }
    // Text after the closing brace is refused. The id is built in a local, so the caller's value
    // changes only when the whole text has been read.
    if (!Expect(s, &at, u'}') || at != s.size()) return CO_E_CLASSSTRING;
    *clsid = guid;
    return S_OK;
  });
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) noexcept {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    ComClassMaker maker = nullptr;
    {
      // The lock covers the look-up only. A maker that itself calls RegisterComClass or
      // CoCreateInstance would otherwise block on this non-recursive mutex.
      std::lock_guard<std::mutex> guard(Com().lock);
      auto found = Com().classes.find(KeyOf(clsid));
      if (found != Com().classes.end()) maker = found->second;
    }
    // A registered maker wins over the registry, even when a library is entered there for the same
    // class.
    if (maker) return maker(iid, object);
    return CreateFromLibrary(clsid, iid, object);
  });
}

HRESULT CreateURLMoniker(IMoniker*, LPCWSTR url, IMoniker** moniker) noexcept {
  if (!moniker) return E_POINTER;
  *moniker = nullptr;
  if (!url || !*url) return MK_E_SYNTAX;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    *moniker = new UrlMoniker(url);
    return S_OK;
  });
}

HRESULT CreateBindCtx(DWORD, IBindCtx** context) noexcept {
  if (!context) return E_POINTER;
  return Guarded<HRESULT>(E_OUTOFMEMORY, [&]() -> HRESULT {
    *context = new BindContext();
    return S_OK;
  });
}

// malloc may answer null for zero bytes; asking for at least one keeps null as the sign of failure
// alone.
void* CoTaskMemAlloc(size_t bytes) noexcept { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* memory) noexcept { std::free(memory); }

// A null maker removes the entry, after which the class is looked for in the registry again.
void StandIn::RegisterComClass(const GUID& clsid, ComClassMaker maker) {
  std::lock_guard<std::mutex> guard(Com().lock);
  if (maker)
    Com().classes[KeyOf(clsid)] = maker;
  else
    Com().classes.erase(KeyOf(clsid));
}

int StandIn::LiveComObjects() { return Com().live; }

}  // namespace wince
