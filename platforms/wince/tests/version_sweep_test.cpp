// The version strings read from a library's ".version" file, with each
// allocation failing in turn: the calls answer 0 or FALSE with
// ERROR_NOT_ENOUGH_MEMORY, never half a block, and the look-up in a block
// already read never fails.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "wince/kernel.h"
#include "wince/testing/device_fixture.h"
#include "wince/version.h"

namespace wince {
namespace {

using VersionSweepTest = DeviceFixture;

// Length counts char16_t units without a terminator, so "application/x-test" must answer 18 and 36
// bytes are compared. The length is checked first, which keeps memcmp from reading past a shorter
// value.
bool IsText(const void* value, UINT length, const char16_t* expected) {
  return length == std::char_traits<char16_t>::length(expected) &&
         std::memcmp(value, expected, length * sizeof(char16_t)) == 0;
}

TEST_F(VersionSweepTest, ReadingAnswersNotEnoughMemoryAndLookUpsNeverFail) {
  WriteHostFile("p/np.dll", "");
  WriteHostFile("p/np.dll.version",
                "; plug-in\r\n[040904E4]\r\nMIMEType=application/x-test\r\nProductName=Test, Inc\r\n"
                "FileDescription=A longer description than any short-string buffer holds\r\n");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(u"\\p\\np.dll", &handle);
  ASSERT_GT(size, 0u);
  static char expected[4096];
  ASSERT_LE(size, sizeof(expected));
  // This read runs outside any sweep, so its block is the reference for the byte comparison and
  // the input of the look-ups below.
  ASSERT_TRUE(GetFileVersionInfoW(u"\\p\\np.dll", handle, size, expected));

  uint64_t failures = SweepAllocationFailures([&] {
    DWORD got = GetFileVersionInfoSizeW(u"\\p\\np.dll", &handle);
    if (got == 0) {
      EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
    } else {
      EXPECT_EQ(size, got);
    }
  });
  // A count above two shows that the sweep really made allocations fail inside the call; with none
  // failing, the checks in the lambda would prove little.
  EXPECT_GT(failures, 2u);

  failures = SweepAllocationFailures([&] {
    static char block[4096];
    // The fill marks the block before each run. After a failed read the first byte must still be
    // 0x5A, so a call that starts writing before its last allocation is caught.
    std::memset(block, 0x5A, sizeof(block));
    if (GetFileVersionInfoW(u"\\p\\np.dll", handle, size, block)) {
      EXPECT_EQ(0, std::memcmp(block, expected, size));
    } else {
      EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
      EXPECT_EQ(0x5A, block[0]);
    }
  });
  EXPECT_GT(failures, 2u);

  failures = SweepAllocationFailures([&] {
    void* value = nullptr;
    UINT length = 0;
    EXPECT_TRUE(VerQueryValueW(expected, u"\\StringFileInfo\\040904E4\\MIMEType", &value, &length));
    EXPECT_TRUE(IsText(value, length, u"application/x-test"));
    // Sub-block names are told without case.
    EXPECT_TRUE(VerQueryValueW(expected, u"\\stringfileinfo\\040904e4\\filedescription", &value, &length));
    EXPECT_TRUE(IsText(value, length, u"A longer description than any short-string buffer holds"));
    // The version file has no FileExtents line, so this FALSE means a missing value and not a lack
    // of memory.
    EXPECT_FALSE(VerQueryValueW(expected, u"\\StringFileInfo\\040904E4\\FileExtents", &value, &length));
  });
  // Zero failures means that the look-ups allocated nothing that the sweep could make fail.
  EXPECT_EQ(0u, failures);
}

}  // namespace
}  // namespace wince
