/*
 * Drives the host-facing DRUV_ calls over the device platform and the core startup, on a simulated
 * device. The fixture installs both objects before each test. One test then follows a whole life:
 * start, instance, first wake, shutdown, and the settings file left behind. The other makes device
 * preparation fail and checks that nothing stays built. The async queue, the installed pointers
 * and the core are shared by the whole process, so each test must begin and end with them reset.
 */
#include "app/druv_device_platform.h"

#include <gtest/gtest.h>
#include <wince/kernel.h>
#include <wince/testing/device_fixture.h>
#include <wince/window.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/druv_core_startup.h"
#include "core/base/console/console_preferences.h"
#include "core/base/module/core.h"
#include "core/prefs/pref_module.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_interface.h"
#include "platforms/winmob/port/win_network.h"

namespace {

constexpr const char* PROFILE = "Application Data/Nimbo 1.0/";

// A file that cannot be opened gives an empty string, not an error.
std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int32_t IgnoreHostMessage(void*, void*, int32_t, DruvHostMessage*) { return 0; }

class DruvDeviceTest : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    wince::DeviceFixture::SetUp();
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(&platform_, &core_);
  }
  void TearDown() override {
    DRUV_Shutdown();
    DruvAsyncQueue::Get().ResetForTests();
    // The installed pointers lead to fixture members, so they are dropped before those members are
    // destroyed.
    DruvInstall(nullptr, nullptr);
    wince::DeviceFixture::TearDown();
  }

  DruvDevicePlatform platform_;
  DruvCoreStartup core_;
};

TEST_F(DruvDeviceTest, TheCoreThreadTakesTheCoreOverAtTheFirstWakeAndCommitsAtShutdown) {
  WriteHostFile(std::string(PROFILE) + "locale/english.lng",
                HostFile(NIMBO_SOURCE_DIR "/data/english.lng"));
  // The 7 must still be in the file after shutdown, which shows that the commit keeps earlier
  // settings beside the one changed below.
  WriteHostFile(std::string(PROFILE) + "nimbo.ini", "[User Prefs]\nMax Console Messages=7\n");
  ASSERT_EQ(DRUV_Start(), 0);
  EXPECT_TRUE(Core::Exists());
  EXPECT_EQ(wince::GetThreadPriority(wince::GetCurrentThread()),
            wince::THREAD_PRIORITY_ABOVE_NORMAL);
  // Made by the core thread before DRUV_Start returned, before any module.
  EXPECT_NE(NetworkWindow(), nullptr);
  void* core_thread = DruvAsyncQueue::Get().CoreThreadHandle();
  ASSERT_NE(core_thread, nullptr);
  // A zero timeout only polls: WAIT_TIMEOUT means the thread has not ended.
  EXPECT_EQ(wince::WaitForSingleObject(core_thread, 0), wince::WAIT_TIMEOUT);

  void* instance = nullptr;
  ASSERT_EQ(DRUV_CreateInstance(&instance, &IgnoreHostMessage, nullptr), 0);
  ASSERT_NE(instance, nullptr);
  // Direct mode: the modules run on this thread.
  ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_CORE)->WriteInt(PREF_CONSOLE_ERROR_LOG_ENABLED, 1),
            STATUS_OK);
  EXPECT_EQ(DRUV_GetWindowType(nullptr), 20);
  // No such window exists until the first wake, so its absence here and presence after DRUV_Wake
  // mark the handover to the core thread.
  EXPECT_EQ(wince::FindWindowW(u"NBMAINTHREAD", nullptr), nullptr);

  EXPECT_EQ(DRUV_Wake(instance), -2);
  EXPECT_EQ(DRUV_GetWindowType(nullptr), 20);  // answered by the core thread
  EXPECT_NE(wince::FindWindowW(u"NBMAINTHREAD", nullptr), nullptr);
  // A word that names no window of the host is no window.
  EXPECT_EQ(DRUV_GetWindowType(reinterpret_cast<void*>(uintptr_t{0x40})), 20);

  EXPECT_EQ(DRUV_Shutdown(), 0);
  EXPECT_EQ(core_.CommitStatus(), STATUS_OK);
  EXPECT_FALSE(Core::Exists());
  EXPECT_EQ(NetworkWindow(), nullptr);
  EXPECT_EQ(wince::FindWindowW(u"NBMAINTHREAD", nullptr), nullptr);
  std::string saved = ReadHostFile(std::string(PROFILE) + "nimbo.ini");
  EXPECT_NE(saved.find("Max Console Messages=7"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Console Error Log Enabled=1"), std::string::npos) << saved;
  // The same call that answered 20 while the core lived answers -2 after shutdown.
  EXPECT_EQ(DRUV_GetWindowType(nullptr), -2);
}

Status RunOutOfMemory(const FolderTable&) { return STATUS_NO_MEMORY; }
Status FailToPrepare(const FolderTable&) { return STATUS_ERROR; }

TEST_F(DruvDeviceTest, AnInstanceThatCannotStartAnswersItsFailureAndLeavesNothingBuilt) {
  struct Case {
    DruvCoreStartup::PrepareDevice prepare;
    int32_t answer;
  };
  // DRUV_Start still answers 0 in both rows; the preparation failure surfaces in
  // DRUV_CreateInstance, as -1 for STATUS_NO_MEMORY and 1 for STATUS_ERROR.
  for (const Case& c : {Case{&RunOutOfMemory, -1}, Case{&FailToPrepare, 1}}) {
    DruvAsyncQueue::Get().ResetForTests();
    DruvCoreStartup failing(c.prepare);
    DruvInstall(&platform_, &failing);
    ASSERT_EQ(DRUV_Start(), 0);
    // Starts non-null so that the null check below proves the failed call cleared it.
    void* instance = reinterpret_cast<void*>(uintptr_t{1});
    EXPECT_EQ(DRUV_CreateInstance(&instance, &IgnoreHostMessage, nullptr), c.answer);
    EXPECT_EQ(instance, nullptr);
    EXPECT_EQ(DruvAsyncQueue::Get().Instance(), nullptr);
    EXPECT_EQ(DRUV_Cleanup(), 0);
    EXPECT_EQ(DRUV_Shutdown(), 0);
    EXPECT_FALSE(Core::Exists());
    EXPECT_EQ(NetworkWindow(), nullptr);
  }
}

}  // namespace
