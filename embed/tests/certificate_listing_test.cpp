// The certificate lists a host edits, through their DRUV_ calls over a real
// core with the security module and a fresh device root
// (core_window_fixture.h): an edit reaches the store only when the host
// keeps it. The imported authority is made by openssl.
#include "embed/lists/certificate_listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <wince/stand_in.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"
#include "core/security/security_module.h"
#include "core/security/settings/cert_store_entry.h"
#include "core/security/tls/tls_settings.h"
#include "embed/druv_calls_api.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

class CertificateListingTest : public CoreWindowFixture {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(CoreWindowFixture::InstallMore());
    return g_core.InstallModule(SecurityModule::SLOT, &security_);
  }
  void SetUp() override {
    char pattern[] = "/tmp/nimbo-certs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/Profile");
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Embedded Root' "
        "-addext basicConstraints=critical,CA:TRUE -keyout " +
        root_ + "/root.key -out " + root_ + "/Profile/root.pem 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    CoreWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    wince::StandIn::SetDeviceRoot(root_);
    ASSERT_EQ(CurrentFolderTable()->SetPath(TlsSettings::PROFILE_FOLDER, u"\\Profile"), STATUS_OK);
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
  }
  void TearDown() override {
    TlsSettings::ReleaseGlobal();
    CoreWindowFixture::TearDown();
    std::filesystem::remove_all(root_);
  }
  static int Authorities() {
    TlsSettings* settings = TlsSettings::Global();
    if (!settings || settings->EnsureStoreLoaded(CERT_STORE_AUTHORITIES).IsError()) return -1;
    int count = 0;
    while (settings->GetStoreEntry(CERT_STORE_AUTHORITIES, count)) ++count;
    return count;
  }
  static bool Warned() {
    TlsSettings* settings = TlsSettings::Global();
    for (int i = 0; settings && settings->GetStoreEntry(CERT_STORE_AUTHORITIES, i); ++i) {
      if (settings->GetStoreEntry(CERT_STORE_AUTHORITIES, i)->warn) return true;
    }
    return false;
  }
  void* Open(intptr_t kind) {
    void* listing = nullptr;
    EXPECT_EQ(DRUV_GetCertificateList(instance_.get(), &listing, kind), 0);
    return listing;
  }

  SecurityModule security_;
  std::string root_;
};

TEST_F(CertificateListingTest, AnImportReachesTheStoreOnlyWhenTheHostKeepsIt) {
  const int before = Authorities();
  ASSERT_GE(before, 0);
  void* listing = Open(1);
  ASSERT_NE(listing, nullptr);
  const int32_t shown = DRUV_GetCertificateCount(listing);
  EXPECT_EQ(DRUV_ImportCertificate(listing, "\\Profile\\root.pem"), 0);
  EXPECT_EQ(DRUV_GetCertificateCount(listing), shown + 1);
  EXPECT_EQ(DRUV_ImportCertificate(listing, "\\Profile\\missing.pem"), 1);
  EXPECT_EQ(DRUV_ImportCertificate(listing, ""), 1);
  // Not kept: the store is as it was.
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 0), 0);
  EXPECT_EQ(Authorities(), before);

  listing = Open(1);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(DRUV_GetCertificateCount(listing), shown);
  EXPECT_EQ(DRUV_ImportCertificate(listing, "\\Profile\\root.pem"), 0);
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 1), 0);
  EXPECT_EQ(Authorities(), before + 1);
  // The listing went with its release.
  EXPECT_EQ(DRUV_GetCertificateCount(listing), 0);
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 1), -2);
}

// The settings read from their files again, as at the next start.
void RestartSettings() {
  TlsSettings::ReleaseGlobal();
  ASSERT_TRUE(TlsSettings::InitGlobal());
}

// Cancelled imports and deletions leave the stored list as it was after a
// restart; kept ones are still so once the store is read again.
TEST_F(CertificateListingTest, OnlyAKeptEditIsStillInTheStoreAfterARestart) {
  const int before = Authorities();
  ASSERT_GE(before, 0);
  // The listed id of the imported authority, or -1.
  auto imported_in = [](void* listing) {
    const int32_t count = DRUV_GetCertificateCount(listing);
    for (int32_t id = 0; id < count; ++id) {
      const DruvCertificateInfo* info = nullptr;
      if (DRUV_GetCertificateInfo(listing, id, &info) != 0) continue;
      if (std::string(info->texts[1]).find("Embedded Root") != std::string::npos) return id;
    }
    return -1;
  };
  // An import, cancelled.
  void* listing = Open(1);
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(DRUV_ImportCertificate(listing, "\\Profile\\root.pem"), 0);
  ASSERT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 0), 0);
  ASSERT_NO_FATAL_FAILURE(RestartSettings());
  EXPECT_EQ(Authorities(), before);
  // Kept: there after the restart, and listed with its subject.
  listing = Open(1);
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(DRUV_ImportCertificate(listing, "\\Profile\\root.pem"), 0);
  ASSERT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 1), 0);
  ASSERT_NO_FATAL_FAILURE(RestartSettings());
  EXPECT_EQ(Authorities(), before + 1);
  listing = Open(1);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(DRUV_GetCertificateCount(listing), before + 1);
  int32_t imported = imported_in(listing);
  ASSERT_GE(imported, 0) << "the kept import is not listed after the restart";
  // Its deletion, cancelled.
  ASSERT_EQ(DRUV_DeleteCertificate(listing, imported), 0);
  ASSERT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 0), 0);
  ASSERT_NO_FATAL_FAILURE(RestartSettings());
  EXPECT_EQ(Authorities(), before + 1);
  // Kept: gone after the next restart.
  listing = Open(1);
  ASSERT_NE(listing, nullptr);
  imported = imported_in(listing);
  ASSERT_GE(imported, 0) << "a cancelled deletion took the authority";
  ASSERT_EQ(DRUV_DeleteCertificate(listing, imported), 0);
  ASSERT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 1), 0);
  ASSERT_NO_FATAL_FAILURE(RestartSettings());
  EXPECT_EQ(Authorities(), before);
  listing = Open(1);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(imported_in(listing), -1);
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 0), 0);
}

TEST_F(CertificateListingTest, AnEntryShowsItsSixTextsAndTakesItsFlags) {
  void* listing = Open(1);
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(DRUV_ImportCertificate(listing, "\\Profile\\root.pem"), 0);
  const int32_t count = DRUV_GetCertificateCount(listing);
  int32_t found = -1;
  const DruvCertificateInfo* info = nullptr;
  for (int32_t id = 0; id < count && found < 0; ++id) {
    if (DRUV_GetCertificateInfo(listing, id, &info) != 0) continue;
    if (std::string(info->texts[1]).find("Embedded Root") != std::string::npos) found = id;
  }
  ASSERT_GE(found, 0);
  ASSERT_EQ(DRUV_GetCertificateInfo(listing, found, &info), 0);
  EXPECT_EQ(info->id, found);
  for (const char* text : info->texts) EXPECT_NE(text, nullptr);
  EXPECT_NE(std::string(info->texts[2]).find("Embedded Root"),
            std::string::npos);  // its own issuer
  EXPECT_FALSE(std::string(info->texts[3]).empty());
  EXPECT_FALSE(std::string(info->texts[4]).empty());
  EXPECT_EQ(DRUV_SetCertificateFlags(listing, found, 1, 1), 0);
  EXPECT_EQ(DRUV_SetCertificateFlags(listing, count + 5, 1, 1), 1);
  EXPECT_EQ(DRUV_GetCertificateInfo(listing, count + 5, &info), 1);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 0), 0);
  EXPECT_FALSE(Warned());
}

TEST_F(CertificateListingTest, OnlyTwoKindsAndOnlyOpenListsAreListings) {
  void* listing = reinterpret_cast<void*>(1);
  EXPECT_EQ(DRUV_GetCertificateList(instance_.get(), &listing, 2), 1);
  EXPECT_EQ(listing, nullptr);
  void* personal = Open(0);
  ASSERT_NE(personal, nullptr);
  EXPECT_EQ(Open(0), personal);  // kept once made
  int forged = 0;
  EXPECT_EQ(DRUV_GetCertificateCount(&forged), 0);
  EXPECT_EQ(DRUV_DeleteCertificate(&forged, 0), -2);
  EXPECT_EQ(DRUV_ImportCertificate(&forged, "\\Profile\\root.pem"), -2);
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), &forged, 0), -2);
  EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), personal, 0), 0);
}

// Memory running out anywhere while a host opens a list, imports into it
// and cancels: every call answers, the listing is gone after its release
// whatever the release answered, and the store is as it was.
TEST_F(CertificateListingTest, RunningOutOfMemoryLeavesTheStoreAndNoListingOpen) {
  const int before = Authorities();
  ASSERT_GE(before, 0);
  // The fixture's record of host calls grows only within its room.
  if (g_host_calls) g_host_calls->reserve(1024);
  uint64_t failures = 0;
  for (uint64_t nth = 1; nth < 100000; ++nth) {
    if (g_host_calls) g_host_calls->clear();
    CoreAllocator::FailNthAllocation(nth);
    void* listing = nullptr;
    const int32_t opened = DRUV_GetCertificateList(instance_.get(), &listing, 1);
    int32_t imported = 1;
    int32_t released = 1;
    if (opened == 0 && listing) {
      imported = DRUV_ImportCertificate(listing, "\\Profile\\root.pem");
      released = DRUV_ReleaseCertificateList(instance_.get(), listing, 0);
    }
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) {
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(imported, 0);
      EXPECT_EQ(released, 0);
    } else if (opened != 0) {
      EXPECT_EQ(listing, nullptr) << nth;
    }
    if (listing) {
      EXPECT_EQ(DRUV_GetCertificateCount(listing), 0) << nth;
      EXPECT_EQ(DRUV_ReleaseCertificateList(instance_.get(), listing, 0), -2) << nth;
    }
    EXPECT_EQ(Authorities(), before) << nth;
    if (!hit) break;
    ++failures;
  }
  EXPECT_GT(failures, 0u);
}

}  // namespace
