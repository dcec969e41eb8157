/*
 * Checks the COM, error text and foreground window calls through their public functions. Classes
 * are made in two ways: from a table that the test fills with a maker function, and from a library
 * named in the registry. Both ways end in reference counts, which the tests follow down to zero to
 * show that no object is left behind. The failure cases also look at what happens to the output
 * pointer or the last error. The tests use the DeviceFixture, and one calls StandIn::Reset itself
 * to empty the class table.
 */
#include <gtest/gtest.h>
#include <wince/com.h>
#include <wince/kernel.h>
#include <wince/library.h>
#include <wince/registry.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>

#include <filesystem>
#include <string>

namespace {

using namespace wince;

// The same value as the braced text used below. The first three groups are numbers, the last eight
// digits pairs are single bytes in reading order.
constexpr CLSID kTestClass = {
    0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

class ComTest : public DeviceFixture {};
class SystemUiTest : public DeviceFixture {};

TEST_F(ComTest, ClassIdsAreReadFromTheirBracedTextOnly) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromString(u"{79eac9c9-BAF9-11CE-8C82-00AA004BA90B}", &clsid), S_OK);
  EXPECT_TRUE(clsid == IID_IPersistMoniker);
  ASSERT_EQ(CLSIDFromString(u"{12345678-9ABC-DEF0-0123-456789ABCDEF}", &clsid), S_OK);
  EXPECT_TRUE(clsid == kTestClass);
  // Each text breaks one rule: empty, no braces, no closing brace, text after it, a missing dash,
  // a digit that is not hexadecimal, and a last group one digit short. The length printed on
  // failure helps to tell which one it was.
  for (const char16_t* bad :
       {u"", u"12345678-9ABC-DEF0-0123-456789ABCDEF", u"{12345678-9ABC-DEF0-0123-456789ABCDEF",
        u"{12345678-9ABC-DEF0-0123-456789ABCDEF}x", u"{12345678-9ABC-DEF00123-456789ABCDEF}",
        u"{1234567G-9ABC-DEF0-0123-456789ABCDEF}", u"{12345678-9ABC-DEF0-0123-456789ABCDE}"}) {
    EXPECT_EQ(CLSIDFromString(bad, &clsid), CO_E_CLASSSTRING) << std::u16string(bad).size();
  }
}

// A class the test table makes: it answers IUnknown and the MIME type
// interface, and counts its references.
class TableObject final : public IHandlerMimeType {
 public:
  // Objects now alive, raised and lowered by the constructor and destructor, so a leaked or doubly
  // counted reference shows up as a wrong number.
  static int live;
  TableObject() { ++live; }
  ~TableObject() { --live; }
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IHandlerMimeType) {
      // The reference belongs to the caller, who has to release it.
      AddRef();
      *object = static_cast<IHandlerMimeType*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetMimeType(DWORD, LPCWSTR) override { return S_OK; }
  // A new object starts with its maker's reference.
  ULONG references = 1;
};
int TableObject::live = 0;

// On success the count goes 1, 2, 1 and the caller holds the one left. On a refused interface it
// goes from 1 to 0, and the object is deleted before the error is returned.
HRESULT MakeTableObject(const GUID& iid, void** object) {
  auto* made = new TableObject();
  HRESULT answer = made->QueryInterface(iid, object);
  made->Release();
  return answer;
}

TEST_F(ComTest, AClassOfTheTableIsMadeAndGoesWithItsLastReference) {
  IUnknown* unknown = nullptr;
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(unknown, nullptr);
  StandIn::RegisterComClass(kTestClass, &MakeTableObject);
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            S_OK);
  EXPECT_EQ(TableObject::live, 1);
  IHandlerMimeType* mime = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IHandlerMimeType, reinterpret_cast<void**>(&mime)), S_OK);
  // Starts as something other than null, so the check below proves that the refused query cleared
  // it.
  void* none = &none;
  EXPECT_EQ(unknown->QueryInterface(IID_IPersistMoniker, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // Both pointers lead to one object, so the two releases answer 1 and then 0.
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(mime->Release(), 0u);
  EXPECT_EQ(TableObject::live, 0);
  // Aggregation is not offered; out-of-process classes do not exist here.
  EXPECT_EQ(CoCreateInstance(kTestClass, unknown, CLSCTX_INPROC_SERVER, IID_IUnknown, &none),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, 0x4, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);
  StandIn::Reset();
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &none),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ComTest, AClassRegisteredWithALibraryIsMadeByItsClassObject) {
  // The library is copied to the host file that stands for the device path, so the registry entry
  // can name it as a device would.
  std::filesystem::path host = StandIn::HostPath(u"\\Windows\\handler.dll");
  std::filesystem::create_directories(host.parent_path());
  std::filesystem::copy_file(NIMBO_WINCE_TEST_LIBRARY, host);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                            u"CLSID\\{12345678-9ABC-DEF0-0123-456789ABCDEF}\\InprocServer32", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string path = u"\\Windows\\handler.dll";
  // The size is in bytes and includes the terminator: 20 characters and one more, at two bytes
  // each, make 42.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>((path.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // Loaded here too, to read the library's own count of live objects and to keep its code in place
  // until the last check on it.
  HMODULE library = LoadLibraryW(path.c_str());
  ASSERT_NE(library, nullptr);
  auto live = reinterpret_cast<int (*)()>(GetProcAddressW(library, u"nimbo_test_live_objects"));
  ASSERT_NE(live, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&unknown)),
            S_OK);
  // The class object was given back; the one object lives.
  EXPECT_EQ(live(), 1);
  void* none = nullptr;
  // The class object makes an object before the interface is refused. The count of 1 afterwards
  // shows that this object was released again.
  EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistMoniker, &none),
            E_NOINTERFACE);
  EXPECT_EQ(live(), 1);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(live(), 0);
  FreeLibrary(library);

  // A key naming a missing library is no class.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                            u"CLSID\\{79EAC9C9-BAF9-11CE-8C82-00AA004BA90B}\\InprocServer32", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The registry entry is complete and only the file is absent, so the failure comes from the
  // library and not from the key.
  const std::u16string missing = u"\\Windows\\gone.dll";
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                           static_cast<DWORD>((missing.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(
      CoCreateInstance(IID_IPersistMoniker, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &none),
      REGDB_E_CLASSNOTREG);
}

TEST_F(ComTest, AUrlMonikerNamesItsUrlAndBindContextsAreCounted) {
  IMoniker* moniker = nullptr;
  IBindCtx* context = nullptr;
  ASSERT_EQ(CreateURLMoniker(nullptr, u"http://a.test/x.mp3", &moniker), S_OK);
  ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
  // The moniker and the bind context, one each.
  EXPECT_EQ(StandIn::LiveComObjects(), 2);
  LPWSTR name = nullptr;
  ASSERT_EQ(moniker->GetDisplayName(context, nullptr, &name), S_OK);
  EXPECT_EQ(std::u16string(name), u"http://a.test/x.mp3");
  // The caller owns the returned name and frees it with the COM allocator.
  CoTaskMemFree(name);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(moniker->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  // A refused query must not add a reference; the release below, answering 1, proves it. This call
  // is also given unknown to write to, so the remaining reference is let go through moniker.
  EXPECT_EQ(moniker->QueryInterface(IID_IBindCtx, reinterpret_cast<void**>(&unknown)),
            E_NOINTERFACE);
  EXPECT_EQ(moniker->Release(), 1u);
  EXPECT_EQ(StandIn::LiveComObjects(), 2);
  moniker->Release();
  context->Release();
  EXPECT_EQ(StandIn::LiveComObjects(), 0);
  // moniker still holds the old address here, so the null check shows that a failed call clears
  // it.
  EXPECT_EQ(CreateURLMoniker(nullptr, u"", &moniker), MK_E_SYNTAX);
  EXPECT_EQ(moniker, nullptr);
}

TEST_F(SystemUiTest, TheSystemsTextOfAnErrorEndsInALineBreakAndMustFit) {
  WCHAR text[64];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_FILE_NOT_FOUND, 0, text, 64, nullptr);
  // More than the line break alone, so there is some text before it.
  ASSERT_GT(length, 2u);
  EXPECT_EQ(std::u16string(text).size(), length);
  EXPECT_EQ(std::u16string(text).substr(length - 2), u"\r\n");
  // The buffer has room for the characters but not for the terminator: a text of length n needs n
  // + 1.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text,
                           length, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, text, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Without a flag naming a source there is nowhere to take the text from, which is a bad
  // parameter rather than a missing message.
  EXPECT_EQ(FormatMessageW(0, nullptr, ERROR_FILE_NOT_FOUND, 0, text, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Leaves each message to the default handling, as the test needs windows and not their behaviour.
LRESULT Plain(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

TEST_F(SystemUiTest, TheForegroundWindowIsTheOneBroughtForwardWhileItLives) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &Plain;
  window_class.lpszClassName = u"ForegroundTest";
  ASSERT_NE(RegisterClassW(&window_class), 0);
  HWND first = CreateWindowExW(0, u"ForegroundTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"ForegroundTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(SetForegroundWindow(first));
  ASSERT_TRUE(SetForegroundWindow(second));
  EXPECT_EQ(GetForegroundWindow(), second);
  // Destroying a window that is not in front must leave the foreground as it is.
  DestroyWindow(first);
  EXPECT_EQ(GetForegroundWindow(), second);
  DestroyWindow(second);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  // The handle now names a destroyed window and has to be refused, not remembered.
  EXPECT_FALSE(SetForegroundWindow(second));
  UnregisterClassW(u"ForegroundTest", nullptr);
}

}  // namespace
