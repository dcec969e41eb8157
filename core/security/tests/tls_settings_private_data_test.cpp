// Clearing private data in the security settings: the security password
// unless someone is using it, its time and the certificate status answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/security/security_module.h"
#include "core/security/tls/tls_settings.h"

namespace {

// A TlsSettings object is filled with typed and cached password data, a cipher, a time and two
// list items, then cleared while idle and again between BeginPasswordUse and EndPasswordUse; a
// second test destroys a filled object without clearing it. Two globals carry the evidence: the
// blocks handed to a byte-wipe observer, and a count of destroyed list items. Both outlive a
// single pass, so each is reset after filling, just before the step it measures.
std::vector<std::string> g_wiped;
void RecordWipe(const uint8_t* data, size_t size) {
  g_wiped.emplace_back(reinterpret_cast<const char*>(data), size);
}

struct StatusAnswer final : ListItem {
  ~StatusAnswer() override { ++deleted; }
  static int deleted;
};
int StatusAnswer::deleted = 0;

class TlsSettingsPrivateDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }

  void Fill(TlsSettings* settings) {
    const uint8_t typed[] = "typed secret";
    const uint8_t cached[] = "cached bytes";
    const uint8_t iv[] = "12345678";
    // The sizes leave out each literal's terminating zero, so 12, 12 and 8 bytes are stored, the
    // lengths checked after clearing.
    ASSERT_EQ(settings->TypedPassword().Set(typed, sizeof typed - 1), STATUS_OK);
    ASSERT_EQ(settings->CachedPassword().Set(cached, sizeof cached - 1), STATUS_OK);
    ASSERT_EQ(settings->CachedPasswordIv().Set(iv, sizeof iv - 1), STATUS_OK);
    Status status;
    Own<TlsCipher> cipher = TlsCreateCipher(TlsCipher::TRIPLE_DES_CBC, &status);
    ASSERT_NE(cipher, nullptr);
    settings->SetPasswordCipher(std::move(cipher));
    settings->SetPasswordTime(1700000000);
    // release() hands each item to the list, so nothing here frees it; whoever empties the list
    // must, which is why two deletions are expected.
    for (int i = 0; i < 2; ++i) MakeOwn<StatusAnswer>().release()->AppendTo(&settings->OcspResults());
  }

  static SecurityModule module_;
};

SecurityModule TlsSettingsPrivateDataTest::module_;

TEST_F(TlsSettingsPrivateDataTest, ThePasswordGoesWipedUnlessInUseAndTheTimeAndAnswersAlwaysGo) {
  for (bool in_use : {false, true}) {
    SCOPED_TRACE(in_use);
    Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_NE(settings, nullptr);
    Fill(settings.get());
    if (in_use) settings->BeginPasswordUse();
    StatusAnswer::deleted = 0;
    g_wiped.clear();
    // Installed only around the clearing, so wipes made while filling are not taken for wipes made
    // by ClearPrivateData.
    SetByteWipeObserver(&RecordWipe);
    settings->ClearPrivateData();
    SetByteWipeObserver(nullptr);

    EXPECT_EQ(settings->PasswordTime(), 0);
    EXPECT_EQ(settings->OcspResults().First(), nullptr);
    EXPECT_EQ(StatusAnswer::deleted, 2);
    EXPECT_EQ(settings->TypedPassword().Length(), in_use ? 12u : 0u);
    EXPECT_EQ(settings->CachedPassword().Length(), in_use ? 12u : 0u);
    EXPECT_EQ(settings->CachedPasswordIv().Length(), in_use ? 8u : 0u);
    EXPECT_EQ(settings->HasPasswordCipher(), in_use);
    // Freed password bytes are wiped first, never left in memory.
    if (!in_use) {
      // Both passwords are 12 bytes long, so a shorter block cannot have held one whole; the
      // observer has to see the bytes already zeroed.
      EXPECT_TRUE(std::any_of(g_wiped.begin(), g_wiped.end(), [](const std::string& block) {
        return block.size() >= 12 && block.find_first_not_of('\0') == std::string::npos;
      }));
    }
    // Ending the use lets the second clearing remove what the first had to keep.
    settings->EndPasswordUse();
    settings->ClearPrivateData();
    EXPECT_EQ(settings->TypedPassword().Length(), 0u);
    EXPECT_FALSE(settings->HasPasswordCipher());
  }
}

TEST_F(TlsSettingsPrivateDataTest, AnswersStillHeldAreFreedWithTheSettings) {
  Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  ASSERT_NE(settings, nullptr);
  Fill(settings.get());
  StatusAnswer::deleted = 0;
  settings.reset();
  EXPECT_EQ(StatusAnswer::deleted, 2);
}

}  // namespace
