/*
 * Checks that libraries placed in the device's folders load and give out their functions by name
 * and by ordinal, and that absent, damaged or empty names are refused with an error. A test that
 * needs a working library must install it before loading.
 */
#include <gtest/gtest.h>
#include <wince/library.h>
#include <wince/stand_in.h>
#include <wince/testing/device_fixture.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace wince;

class LibraryTest : public DeviceFixture {
 protected:
  // Copies the prebuilt test library to the host file behind a device path. The parent folder is
  // made first, because copy_file does not create it.
  void Install(const std::u16string& device_path) {
    std::filesystem::path host = StandIn::HostPath(device_path);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(NIMBO_WINCE_TEST_LIBRARY, host, std::filesystem::copy_options::overwrite_existing);
  }
};

TEST_F(LibraryTest, ALibraryOfTheDeviceGivesItsExportsByNameAndByOrdinal) {
  Install(u"\\Windows\\client.dll");
  // A bare name is looked for in "\Windows".
  HMODULE module = LoadLibraryW(u"client.dll");
  ASSERT_NE(module, nullptr);
  auto by_name = reinterpret_cast<int (*)()>(GetProcAddressW(module, u"nimbo_test_answer"));
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name(), 42);
  // The function at ordinal 7 answers 7, so a lookup that found another export would show.
  auto by_ordinal = reinterpret_cast<int (*)()>(GetProcAddressW(module, MakeOrdinal(7)));
  ASSERT_NE(by_ordinal, nullptr);
  EXPECT_EQ(by_ordinal(), 7);
  EXPECT_EQ(GetProcAddressW(module, MakeOrdinal(8)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddressW(module, u"missing"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LibraryTest, AMissingOrBrokenLibraryIsNotLoaded) {
  EXPECT_EQ(LoadLibraryW(u"absent.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  std::filesystem::path broken = StandIn::HostPath(u"\\Windows\\broken.dll");
  // The stream that follows has its own scope, so its text is on disk before the load.
  std::filesystem::create_directories(broken.parent_path());
  { std::ofstream(broken) << "not a library"; }
  EXPECT_EQ(LoadLibraryW(u"\\Windows\\broken.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A folder is not a library.
  EXPECT_EQ(LoadLibraryW(u"\\Windows"), nullptr);
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
