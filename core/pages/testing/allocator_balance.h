// A check for the documents' tests: what a test made, its fixture's own
// parts included, is gone when the fixture has gone, and no registration
// outlived the page that made it.
#pragma once

#include <gtest/gtest.h>
#include <wince/file.h>
#include <wince/kernel.h>
#include <wince/registry.h>
#include <wince/window.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/pages/testing/page_doubles.h"

// Made before the fixture and its members and gone after them: what the
// test made, the core and the fixture's own parts are all gone by then.
class AllocatorBalance {
 protected:
  AllocatorBalance() : bytes_at_start_(WarmProcessTables()) {
    PageSetting::outlived_registrations = 0;
  }
  ~AllocatorBalance() {
    // A failure's report takes memory of its own.
    if (!::testing::Test::HasFailure()) {
      ForgetDeviceRegistry();
      EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_at_start_)
          << "the allocator's bytes are not back";
    }
    EXPECT_EQ(PageSetting::outlived_registrations, 0) << "a registration outlived its page";
  }
  // For fixtures over parts made once for the process on first use (the
  // embedding's call queue): what making them took counts as the start.
  template <class Make>
  void MadeForTheProcess(Make&& make) {
    const size_t before = CoreAllocator::BytesInUse();
    make();
    bytes_at_start_ += CoreAllocator::BytesInUse() - before;
  }

 private:
  // The platform stand-in and the test library grow their tables the
  // first time each is used and keep them for the process (the screen, the
  // handle and open-file tables, the device root, the trace stack): a
  // folder with files open at once, a reset and nested traces make them,
  // so that what stays after the test is the test's.
  static size_t WarmProcessTables() {
    {
      DeviceFolder folder;
      folder.SetUp();
      wince::HANDLE files[WARM_FILES];
      for (int i = 0; i < WARM_FILES; ++i) {
        const std::u16string name = u"\\warm" +
                                    std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        files[i] = wince::CreateFileW(name.c_str(), wince::GENERIC_WRITE, 0, nullptr,
                                      wince::CREATE_ALWAYS, 0, nullptr);
      }
      for (wince::HANDLE file : files) {
        if (file != wince::INVALID_HANDLE_VALUE) wince::CloseHandle(file);
      }
      WarmWindowAndThread();
      folder.TearDown();
    }
    // The test library's reporter of this thread, made on the first check
    // for fatal failures.
    EXPECT_NO_FATAL_FAILURE(WarmTraces(WARM_TRACES));
    return CoreAllocator::BytesInUse();
  }
  // The device's registry stays in memory until the device root changes,
  // as it does at the next test's start: a fresh root drops what the test
  // wrote there.
  static void ForgetDeviceRegistry() {
    DeviceFolder folder;
    folder.SetUp();
    folder.TearDown();
  }
  // This thread's message queue, the window, display, thread and open
  // registry key tables, as a test's windows, threads and keys grow them.
  static void WarmWindowAndThread() {
    static bool registered = false;
    if (!registered) {
      wince::WNDCLASSW window_class{};
      window_class.lpfnWndProc = &wince::DefWindowProcW;
      window_class.lpszClassName = u"balance-warm";
      registered = wince::RegisterClassW(&window_class) != 0;
    }
    wince::HWND window = wince::CreateWindowExW(0, u"balance-warm", u"", wince::WS_POPUP, 0, 0, 0,
                                                0, nullptr, nullptr, nullptr, nullptr);
    if (window) wince::DestroyWindow(window);
    wince::HKEY key = nullptr;
    if (wince::RegCreateKeyExW(wince::HKEY_CURRENT_USER, u"balance-warm", 0, nullptr, 0, 0, nullptr,
                               &key, nullptr) == static_cast<wince::LONG>(wince::ERROR_SUCCESS)) {
      wince::RegCloseKey(key);
      wince::RegDeleteKeyW(wince::HKEY_CURRENT_USER, u"balance-warm");
    }
    wince::HANDLE thread = wince::CreateThread(
        nullptr, 0, [](void*) -> wince::DWORD { return 0; }, nullptr, 0, nullptr);
    if (thread) {
      wince::WaitForSingleObject(thread, wince::INFINITE);
      wince::CloseHandle(thread);
    }
  }
  static void WarmTraces(int depth) {
    SCOPED_TRACE("warm");
    if (depth > 1) WarmTraces(depth - 1);
  }
  static constexpr int WARM_FILES = 64;
  static constexpr int WARM_TRACES = 4;

  size_t bytes_at_start_;
};
