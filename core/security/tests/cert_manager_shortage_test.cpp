// The authorities manager closed while memory runs out at each allocation
// in turn: the deletion it applies reaches the global store whole or not at
// all, and the file holds what the store holds once the settings are saved
// again (as the core's clean-up after a shortage does); nothing is left
// behind.
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/security/cert/cert_dialog.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/settings_fixture.h"

namespace {

class CertManagerShortageTest : public settings_testing::SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-manager-shortage");
    for (int i = 0; i < 3; ++i) {
      const std::string name = "auth" + std::to_string(i);
      Request(name, "/CN=Shortage Authority " + std::to_string(i), RSA_KEY_COMMAND);
      Sign(name, "", AUTHORITY_EXTENSIONS);
    }
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }
  void TearDown() override {
    TlsSettings::ReleaseGlobal();
    settings_testing::SettingsFixture::TearDown();
  }

  // The three authorities as a saved profile's store file has them; made
  // once, then put back as they were.
  void WriteStore() {
    if (!authorities_.empty()) {
      PutFile(u"\\Profile\\nbcacrt6.dat", authorities_);
      PutFile(u"\\Profile\\nbicacrt6.dat", intermediates_);
      return;
    }
    std::string lines;
    for (int i = 0; i < 3; ++i) {
      const Bytes der = Der("auth" + std::to_string(i));
      ByteArrayRecord certificate, subject;
      ASSERT_EQ(certificate.Set(der.data(), der.size()), STATUS_OK);
      TlsCertChain chain;
      ASSERT_TRUE(chain.LoadCertificate(certificate));
      ASSERT_EQ(chain.SubjectName(0, subject), STATUS_OK);
      lines += "0 2 nest\n1 33 text Authority" + std::to_string(i) + "\n1 32 int 1\n1 34 hex " +
               settings_testing::Hex(subject) + "\n1 35 hex " + settings_testing::Hex(certificate) +
               "\n";
    }
    Write(u"nbcacrt6.dat", 0x5050031, lines);
    Write(u"nbicacrt6.dat", 0x5050031, "");
    authorities_ = Contents(u"\\Profile\\nbcacrt6.dat");
    intermediates_ = Contents(u"\\Profile\\nbicacrt6.dat");
  }
  std::string authorities_, intermediates_;

  static int Entries(TlsSettings& settings) {
    int count = 0;
    while (settings.GetStoreEntry(CERT_STORE_AUTHORITIES, count)) ++count;
    return count;
  }
};

TEST_F(CertManagerShortageTest, AClosedManagerStoresItsDeletionWholeOrNotAtAll) {
  int applied = 0;
  uint64_t nth = 1;
  for (;; ++nth) {
    SCOPED_TRACE(nth);
    WriteStore();
    if (HasFatalFailure()) return;
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
    bool hit = false;
    {
      CertManager manager(new CertDialog(CertDialog::KIND_AUTHORITIES_MANAGER),
                          true);  // the manager deletes it
      ASSERT_EQ(manager.Open(), STATUS_OK);
      ASSERT_EQ(manager.Count(), 3);
      ASSERT_TRUE(manager.Delete(manager.Item(1)));
      CoreAllocator::FailNthAllocation(nth);
      manager.Close();
      hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
    }
    TlsSettings& global = *TlsSettings::Global();
    ASSERT_EQ(global.EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
    const int kept = Entries(global);
    EXPECT_TRUE(kept == 2 || kept == 3) << kept;
    if (kept == 2) ++applied;
    security_.ReleaseCaches(false);
    EXPECT_EQ(Entries(global), kept);
    Own<TlsSettings> fresh = TlsSettings::Create(0, global.FolderId());
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
    EXPECT_EQ(Entries(*fresh), kept);
    if (!hit) {
      EXPECT_EQ(kept, 2) << "a close without a shortage applies the deletion";
      break;
    }
  }
  EXPECT_GT(nth, 5u);
  EXPECT_GE(applied, 1);
}

}  // namespace
