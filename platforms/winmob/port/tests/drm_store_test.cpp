#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <wince/shell.h>
#include <wince/stand_in.h>

#include "platforms/winmob/port/download/drm_store.h"
#include "platforms/winmob/port/power/power_manager.h"
#include "platforms/winmob/port/tests/port_fixture.h"

namespace {

using wince::StandIn;

class DrmStoreTest : public PortFixture {
 protected:
  void Put(const std::u16string& device_path, const std::string& bytes) {
    std::filesystem::path host = StandIn::HostPath(device_path);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  std::string Read(const std::u16string& device_path) {
    std::ifstream in(StandIn::HostPath(device_path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool Exists(const std::u16string& device_path) { return std::filesystem::exists(StandIn::HostPath(device_path)); }
};

TEST_F(DrmStoreTest, TheStoredCopyCarriesTheHeaderAndTheUsersFileStaysAsItWas) {
  // Over several 2048-byte pieces, with bytes of every value.
  std::string body;
  for (int i = 0; i < 5000; ++i) body += static_cast<char>(i * 7);
  Put(u"\\My Documents\\song.dcf", body);

  std::u16string stored;
  ASSERT_EQ(StoreLocalDrmFile(u"\\My Documents\\song.dcf", &stored, "application/vnd.oma.drm.content", false), 0);
  EXPECT_EQ(stored, u"\\DRM Store\\song.dcf");
  EXPECT_EQ(Read(stored), "Content-Type: application/vnd.oma.drm.content\r\n\r\n" + body);
  EXPECT_EQ(Read(u"\\My Documents\\song.dcf"), body);
  // No scratch copy is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(StandIn::HostPath(u"\\Temp")));
  // Not forced and not in the list: nothing is asked or opened.
  EXPECT_TRUE(StandIn::MessageBoxLog().empty());
  EXPECT_TRUE(StandIn::ShellLog().empty());
  EXPECT_FALSE(DrmStoreList::Get()->IsStoring());
}

TEST_F(DrmStoreTest, AFailedStoreAnswersMinusOneAndChangesNothing) {
  Put(u"\\My Documents\\a.dm", "data");
  std::u16string stored = u"old";
  StandIn::InjectFault(wince::Fault::DRM_STORE, 0);
  EXPECT_EQ(StoreLocalDrmFile(u"\\My Documents\\a.dm", &stored, "application/vnd.oma.drm.message", true), -1);
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(Read(u"\\My Documents\\a.dm"), "data");
  EXPECT_FALSE(Exists(u"\\DRM Store\\a.dm"));
  EXPECT_TRUE(StandIn::ShellLog().empty());

  EXPECT_EQ(StoreLocalDrmFile(u"\\My Documents\\missing.dm", &stored, "application/vnd.oma.drm.message", true), -1);
}

TEST_F(DrmStoreTest, AStoredFileOpensOnlyWhenAskedForAndTheUserAgrees) {
  Put(u"\\My Documents\\b.dcf", "x");
  DrmStoreList::Get()->Add(7, u"\\DRM Store\\b.dcf", 0);
  DrmStoreList::Get()->Add(7, u"\\DRM Store\\other.dcf", 1);  // one entry per URL id
  ASSERT_EQ(DrmStoreList::Get()->FindByStoredPath(u"\\DRM Store\\other.dcf"), nullptr);

  struct Case {
    bool force;
    int answer;
    bool opened;
  } cases[] = {{false, wince::IDYES, true}, {false, wince::IDNO, false}, {true, wince::IDYES, true}};
  for (const Case& c : cases) {
    StandIn::Reset();
    StandIn::SetMessageBoxAnswer(c.answer);
    std::u16string stored;
    ASSERT_EQ(StoreLocalDrmFile(u"\\My Documents\\b.dcf", &stored, "image/png", c.force), 0);
    ASSERT_EQ(StandIn::MessageBoxLog().size(), 1u);
    EXPECT_NE(StandIn::MessageBoxLog()[0].text.find(u"\\DRM Store\\b.dcf"), std::u16string::npos);
    ASSERT_EQ(StandIn::ShellLog().size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(StandIn::ShellLog()[0].file, u"\\DRM Store\\b.dcf");
    }
  }
}

TEST_F(DrmStoreTest, AStoreEndsTheLoadsHoldOnTheBacklight) {
  Put(u"\\My Documents\\c.dcf", "x");
  PowerManager* power = PowerManager::Get();
  power->Acquire(PowerManager::LOADING_DEVICE_STATE);
  std::u16string stored;
  ASSERT_EQ(StoreLocalDrmFile(u"\\My Documents\\c.dcf", &stored, "image/png", false), 0);
  EXPECT_EQ(power->LoadCount(), 0);
  power->Release(true);
}

}  // namespace
