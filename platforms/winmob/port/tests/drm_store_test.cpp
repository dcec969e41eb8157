#include "platforms/winmob/port/download/drm_store.h"

#include <gtest/gtest.h>
#include <wince/shell.h>
#include <wince/stand_in.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/power/power_manager.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_connection_manager.h"

namespace {

using wince::StandIn;

// The host's yes-or-no box, answered as the test says.
class QuestionHost : public PortEnvironment {
 public:
  int32_t SendHostMessage(int32_t code, intptr_t* words, int count) override {
    // Anything but a message box of the expected shape is answered with -1 and not recorded, so
    // the tests' question lists hold nothing else.
    if (code != HOST_MESSAGE_MESSAGE_BOX || count != HOST_MESSAGE_BOX_WORDS || words[1] != 4)
      return -1;
    // The text is copied, because the pointer in the words is the caller's and the tests read the
    // list after the call.
    questions.push_back(reinterpret_cast<const char*>(words[3]));
    words[11] = agree ? 1 : 0;
    return 0;
  }
  bool agree = true;
  std::vector<std::string> questions;
};

class DrmStoreTest : public PortFixture {
 protected:
  // The host goes in after the base fixture is up and comes out before it is torn down. The
  // environment is set by pointer, so it must be cleared before host_ is destroyed with the
  // fixture.
  void SetUp() override {
    PortFixture::SetUp();
    SetPortEnvironment(&host_);
  }
  void TearDown() override {
    SetPortEnvironment(nullptr);
    PortFixture::TearDown();
  }
  void Put(const std::u16string& device_path, const std::string& bytes) {
    std::filesystem::path host = StandIn::HostPath(device_path);
    std::filesystem::create_directories(host.parent_path());
    // Binary mode keeps the bytes as they are, and the unnamed stream closes at the end of the
    // statement, so the file is complete before a store reads it.
    std::ofstream(host, std::ios::binary) << bytes;
  }
  QuestionHost host_;
  // A missing file reads as an empty string, the same as an empty one; Exists tells them apart.
  std::string Read(const std::u16string& device_path) {
    std::ifstream in(StandIn::HostPath(device_path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool Exists(const std::u16string& device_path) {
    return std::filesystem::exists(StandIn::HostPath(device_path));
  }
};

TEST_F(DrmStoreTest, TheStoredCopyCarriesTheHeaderAndTheUsersFileStaysAsItWas) {
  // Over several 2048-byte pieces, with bytes of every value.
  std::string body;
  // Since 7 is odd, the byte runs through all 256 values in each 256 steps. The 5000 bytes make
  // two full pieces and one of 904.
  for (int i = 0; i < 5000; ++i) body += static_cast<char>(i * 7);
  Put(u"\\My Documents\\song.dcf", body);

  std::u16string stored;
  ASSERT_EQ(StoreLocalDrmFile(u"\\My Documents\\song.dcf", &stored,
                              "application/vnd.oma.drm.content", false),
            0);
  EXPECT_EQ(stored, u"\\DRM Store\\song.dcf");
  EXPECT_EQ(Read(stored), "Content-Type: application/vnd.oma.drm.content\r\n\r\n" + body);
  EXPECT_EQ(Read(u"\\My Documents\\song.dcf"), body);
  // No scratch copy is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(StandIn::HostPath(u"\\Temp")));
  // Not forced and not in the list: nothing is asked or opened.
  EXPECT_TRUE(host_.questions.empty());
  EXPECT_TRUE(StandIn::ShellLog().empty());
  EXPECT_FALSE(DrmStoreList::Get()->IsStoring());
}

TEST_F(DrmStoreTest, AFailedStoreAnswersMinusOneAndChangesNothing) {
  Put(u"\\My Documents\\a.dm", "data");
  // Starts non-empty so that the check below shows a failed store clearing the path. The store is
  // also forced here, and still nothing may be opened.
  std::u16string stored = u"old";
  StandIn::InjectFault(wince::Fault::DRM_STORE, 0);
  EXPECT_EQ(
      StoreLocalDrmFile(u"\\My Documents\\a.dm", &stored, "application/vnd.oma.drm.message", true),
      -1);
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(Read(u"\\My Documents\\a.dm"), "data");
  EXPECT_FALSE(Exists(u"\\DRM Store\\a.dm"));
  EXPECT_TRUE(StandIn::ShellLog().empty());

  EXPECT_EQ(StoreLocalDrmFile(u"\\My Documents\\missing.dm", &stored,
                              "application/vnd.oma.drm.message", true),
            -1);
}

TEST_F(DrmStoreTest, AStoredFileOpensOnlyWhenAskedForAndTheUserAgrees) {
  Put(u"\\My Documents\\b.dcf", "x");
  // An entry in the list is what makes an unforced store ask; the first test has none and expects
  // no question. The second Add with id 7 must not replace the first.
  DrmStoreList::Get()->Add(7, u"\\DRM Store\\b.dcf", 0);
  DrmStoreList::Get()->Add(7, u"\\DRM Store\\other.dcf", 1);  // one entry per URL id
  ASSERT_EQ(DrmStoreList::Get()->FindByStoredPath(u"\\DRM Store\\other.dcf"), nullptr);

  struct Case {
    bool force;
    bool agree;
    bool opened;
  } cases[] = {{false, true, true}, {false, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    // The shell log has to be empty again for each round, or the third would count two opens. The
    // source file, put down once before the loop, must outlast the reset.
    StandIn::Reset();
    host_.agree = c.agree;
    host_.questions.clear();
    std::u16string stored;
    ASSERT_EQ(StoreLocalDrmFile(u"\\My Documents\\b.dcf", &stored, "image/png", c.force), 0);
    EXPECT_EQ(host_.questions, std::vector<std::string>{"Open \"\\DRM Store\\b.dcf\"?"});
    ASSERT_EQ(StandIn::ShellLog().size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(StandIn::ShellLog()[0].file, u"\\DRM Store\\b.dcf");
    }
  }
}

TEST_F(DrmStoreTest, AStoreEndsTheLoadsHoldOnTheBacklight) {
  Put(u"\\My Documents\\c.dcf", "x");
  PowerManager* power = PowerManager::Get();
  // Stands for a load in progress. The store itself has to end it, since nothing else runs before
  // the count is read.
  power->Acquire(PowerManager::LOADING_DEVICE_STATE);
  std::u16string stored;
  ASSERT_EQ(StoreLocalDrmFile(u"\\My Documents\\c.dcf", &stored, "image/png", false), 0);
  EXPECT_EQ(power->LoadCount(), 0);
  power->Release(true);
}

}  // namespace
