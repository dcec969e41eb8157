// The core's clean-up releasing the security settings' caches while memory
// runs out at each allocation in turn: a remembered site or distrusted
// certificate not yet in its file is never dropped with the cache, so the
// next save writes it and a new start finds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/memory/core_alloc.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/settings_fixture.h"

namespace {

class TlsSettingsReleaseTest : public settings_testing::SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-settings-release");
    Request("site", "/CN=site.test", RSA_KEY_COMMAND);
    Sign("site", "", "subjectAltName = DNS:site.test");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }
  void SetUp() override {
    settings_testing::SettingsFixture::SetUp();
    if (HasFatalFailure()) return;
    PutFile(u"\\Profile\\readme.txt", "");
  }
  void TearDown() override {
    TlsSettings::ReleaseGlobal();
    settings_testing::SettingsFixture::TearDown();
  }
};

TEST_F(TlsSettingsReleaseTest, AnUnsavedMemoryOutlivesAReleaseThatCouldNotSaveIt) {
  const Bytes der = Der("site");
  ByteArrayRecord leaf;
  ASSERT_EQ(leaf.Set(der.data(), der.size()), STATUS_OK);
  UrlHost* host = nullptr;
  ASSERT_EQ(urls_.Service()->GetHost("site.test", true, &host), STATUS_OK);
  uint64_t nth = 1;
  for (;; ++nth) {
    SCOPED_TRACE(nth);
    for (const char16_t* name : {u"\\Profile\\nbtrust.dat", u"\\Profile\\nbuntrust.dat"}) {
      std::filesystem::remove(Host(name));
    }
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    TlsSettings& global = *TlsSettings::Global();
    ASSERT_EQ(global.EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
    ASSERT_EQ(global.EnsureStoreLoaded(CERT_STORE_UNTRUSTED), STATUS_OK);
    ASSERT_NE(global.AddTrustedSite(leaf, host, 443, false), nullptr);
    ASSERT_NE(global.AddUntrusted(leaf), nullptr);

    CoreAllocator::FailNthAllocation(nth);
    security_.ReleaseCaches(false);
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    // The next clean-up, with memory to spare.
    security_.ReleaseCaches(false);

    Own<TlsSettings> fresh = TlsSettings::Create(0, global.FolderId());
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
    ASSERT_EQ(fresh->EnsureStoreLoaded(CERT_STORE_UNTRUSTED), STATUS_OK);
    EXPECT_NE(fresh->FindTrusted(leaf, host, 443), nullptr);
    EXPECT_NE(fresh->FindUntrusted(leaf), nullptr);
    if (!hit) break;
  }
  EXPECT_GT(nth, 5u);
}

}  // namespace
