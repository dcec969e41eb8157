// A check for the documents' tests: what a test made, its fixture's own
// parts included, is gone when the fixture has gone, and no registration
// outlived the page that made it.
#pragma once

#include <gtest/gtest.h>
#include <wince/file.h>
#include <wince/kernel.h>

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
    if (check_bytes_ && !::testing::Test::HasFailure()) {
      EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_at_start_)
          << "the allocator's bytes are not back";
    }
    EXPECT_EQ(PageSetting::outlived_registrations, 0) << "a registration outlived its page";
  }
  // For fixtures over parts that keep memory of their own between tests
  // (the embedding's queue and host copies): only the registrations are
  // checked.
  void SkipBytesCheck() noexcept { check_bytes_ = false; }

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
        const std::u16string name = u"\\warm" + std::u16string(1, static_cast<char16_t>(u'a' + i));
        files[i] = wince::CreateFileW(name.c_str(), wince::GENERIC_WRITE, 0, nullptr,
                                      wince::CREATE_ALWAYS, 0, nullptr);
      }
      for (wince::HANDLE file : files) {
        if (file != wince::INVALID_HANDLE_VALUE) wince::CloseHandle(file);
      }
      folder.TearDown();
    }
    WarmTraces(WARM_TRACES);
    return CoreAllocator::BytesInUse();
  }
  static void WarmTraces(int depth) {
    SCOPED_TRACE("warm");
    if (depth > 1) WarmTraces(depth - 1);
  }
  static constexpr int WARM_FILES = 16;
  static constexpr int WARM_TRACES = 4;

  size_t bytes_at_start_;
  bool check_bytes_ = true;
};
