// Committing a settings dialog's edit copy over the security files, and
// the security password cached in memory across commits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "core/base/memory/core_alloc.h"
#include "core/security/tests/settings_fixture.h"

namespace {

using namespace settings_testing;

// Joins the titles in list order, so one string compare checks count, order and content, as in
// "Kept|Added". DupUtf8 hands over a buffer that must go back through CoreFree.
std::string Titles(const ListHead* list) {
  std::string out;
  for (ListItem* item = list->First(); item; item = item->Next()) {
    char* utf8 = static_cast<CertStoreEntry*>(item)->Title().DupUtf8();
    out += std::string(out.empty() ? "" : "|") + utf8;
    CoreFree(utf8);
  }
  return out;
}

// What each wiped buffer held, and whether it was all zero afterwards.
std::vector<std::string> g_wiped;
bool g_all_zero = true;
// Takes the place of the byte arrays' cleanse routine. The content has to be copied before the
// wipe, or only zeros would be recorded.
void RecordAndWipe(void* data, size_t size) {
  g_wiped.emplace_back(static_cast<const char*>(data), size);
  OPENSSL_cleanse(data, size);
}
// One nonzero byte turns g_all_zero false for good, since each step also needs the old value.
void CheckWiped(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) g_all_zero = g_all_zero && data[i] == 0;
}

class TlsSettingsCommitTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    Restart();
  }

  // The two authorities on disk and global settings that read them.
  void Restart() {
    TlsSettings::ReleaseGlobal();
    const std::string entry = "1 32 int 1\n1 34 hex 3000\n1 35 hex 3082\n";
    // Each line given to the writer is depth, item number, kind and value: "0 2 nest" opens an
    // entry and the depth 1 lines fill it.
    Write(u"nbcacrt6.dat", 0x5050031,
          "0 2 nest\n1 33 text Gone\n" + entry + "0 2 nest\n1 33 text Kept\n" + entry);
    // Loading the authorities also loads the intermediate store, so that file is put in place as
    // well, without entries.
    Write(u"nbicacrt6.dat", 0x5050031, "");
    ASSERT_TRUE(TlsSettings::InitGlobal());
    ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  }

  // A copy that deleted the first authority and added one.
  Own<TlsSettings> EditedCopy() {
    Own<TlsSettings> copy = TlsSettings::CreateCopy(1, TlsSettings::PROFILE_FOLDER);
    EXPECT_NE(copy, nullptr);
    if (!copy) return nullptr;
    EXPECT_EQ(copy->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
    // Index 0 is Gone. The deleted entry stays in the copy's list: the tests still count 3 there
    // after a commit, two from disk and the added one.
    copy->DeleteStoreEntry(CERT_STORE_AUTHORITIES, 0);
    Own<CertStoreEntry> added = MakeOwn<CertStoreEntry>();
    EXPECT_EQ(added->Title().SetFromUtf8("Added"), STATUS_OK);
    // The length is given as 3 because the last byte is zero and would end a C string.
    EXPECT_EQ(added->Certificate().Set(reinterpret_cast<const uint8_t*>("\x30\x01\x00"), 3), STATUS_OK);
    added->state = CertStoreEntry::STATE_ADDED;
    copy->AddStoreEntry(CERT_STORE_AUTHORITIES, std::move(added));
    // TLS 1.1 is off in the settings Restart makes, so Tls11() on the global tells whether the
    // copy's switches arrived.
    copy->SetProtocolSwitches(false, true, true);
    return copy;
  }
};

TEST_F(TlsSettingsCommitTest, ACommittedCopyIsTheNewGlobalWithWhatConnectionsAddedMeanwhile) {
  TlsSettings* old = TlsSettings::Global();
  Own<TlsSettings> copy = EditedCopy();
  ASSERT_NE(copy, nullptr);
  // A connection remembers a site in the global settings meanwhile.
  UrlHost* host = nullptr;
  ASSERT_EQ(urls_.Service()->GetHost("site.test", true, &host), STATUS_OK);
  // The copy was made earlier and never loaded its trusted sites, so this entry can reach the new
  // global only from the old one.
  ASSERT_EQ(old->EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
  Own<CertStoreEntry> site = MakeOwn<CertStoreEntry>();
  ASSERT_EQ(site->Title().SetFromUtf8("site.test:443"), STATUS_OK);
  site->SetHost(host);
  site->port = 443;
  old->AddStoreEntry(CERT_STORE_TRUSTED_SITES, std::move(site));

  TlsSettings::CommitToGlobal(copy.get());
  TlsSettings* global = TlsSettings::Global();
  ASSERT_NE(global, old);
  EXPECT_EQ(Titles(global->StoreList(CERT_STORE_AUTHORITIES)), "Kept|Added");
  EXPECT_EQ(Titles(global->StoreList(CERT_STORE_TRUSTED_SITES)), "site.test:443");
  EXPECT_TRUE(global->Tls11());
  const std::string written = Read(u"nbcacrt6.dat", "2");
  // The reader prints text as the hex of its bytes: G, o, n, e are 47, 6f, 6e, 65.
  EXPECT_EQ(written.find("476f6e65"), std::string::npos) << "Gone";
  EXPECT_NE(written.find("4b657074"), std::string::npos) << "Kept";
  EXPECT_NE(written.find("4164646564"), std::string::npos) << "Added";
  // The copy is as the dialog left it.
  EXPECT_EQ(copy->StoreList(CERT_STORE_AUTHORITIES)->Count(), 3);
}

TEST_F(TlsSettingsCommitTest, ACommitThatFailsAtAnyAllocationLeavesTheGlobalAndTheCopy) {
  // Every allocation of the first hundred, then every fifth (each run
  // reads and writes the files again).
  for (uint64_t nth = 1;; nth += nth < 100 ? 1 : 5) {
    SCOPED_TRACE(nth);
    TlsSettings* old = TlsSettings::Global();
    ASSERT_EQ(Titles(old->StoreList(CERT_STORE_AUTHORITIES)), "Gone|Kept");
    Own<TlsSettings> copy = EditedCopy();
    ASSERT_NE(copy, nullptr);
    // Armed only after the copy is built, so the count starts with the commit's own allocations.
    CoreAllocator::FailNthAllocation(nth);
    TlsSettings::CommitToGlobal(copy.get());
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    EXPECT_EQ(copy->StoreList(CERT_STORE_AUTHORITIES)->Count(), 3);
    TlsSettings* now = TlsSettings::Global();
    // An unchanged pointer means the commit gave up, which is accepted only if an allocation
    // really failed. The global is as before, so the next round can start from it directly.
    if (now == old) {
      EXPECT_TRUE(hit);
      EXPECT_EQ(Titles(old->StoreList(CERT_STORE_AUTHORITIES)), "Gone|Kept");
      EXPECT_FALSE(old->Tls11());
      continue;
    }
    EXPECT_EQ(Titles(now->StoreList(CERT_STORE_AUTHORITIES)), "Kept|Added");
    // Without a hit the commit ran undisturbed and the sweep is complete. After a hit the global
    // holds Kept and Added, which the next round's first check would reject.
    if (!hit) break;
    // A shortage the commit came through (in a save): start again.
    Restart();
  }
}

TEST_F(TlsSettingsCommitTest, TheCachedPasswordSurvivesACommitOnlyInTheModesThatKeepIt) {
  const std::string secret = "correct horse";
  // Each round sets its mode on the global that the previous round's commit made.
  for (int mode : {TlsSettings::PASSWORD_KEEP, TlsSettings::PASSWORD_ASK, TlsSettings::PASSWORD_LIFETIME}) {
    SCOPED_TRACE(mode);
    TlsSettings* global = TlsSettings::Global();
    ASSERT_EQ(global->EnsureStoreLoaded(CERT_STORE_PERSONAL), STATUS_OK);
    global->SetPasswordMode(mode);
    ASSERT_EQ(global->PasswordBlock().Set(std::vector<uint8_t>(128, 7).data(), 128), STATUS_OK);
    ASSERT_EQ(global->PasswordSalt().Set(std::vector<uint8_t>(8, 9).data(), 8), STATUS_OK);
    global->MarkStoreChanged(CERT_STORE_PERSONAL);
    global->SaveTrapped();
    ASSERT_EQ(global->TypedPassword().Set(reinterpret_cast<const uint8_t*>(secret.data()), secret.size()), STATUS_OK);
    // The cache is filled from the typed password, so that one may be freed only afterwards. From
    // then on the cache is what the commit has to carry over.
    global->CachePassword();
    global->TypedPassword().Free();
    ASSERT_TRUE(global->HasCachedPassword());
    // The 13 characters are padded by 3 to 16 bytes.
    EXPECT_EQ(global->CachedPassword().Length(), 16u) << "encrypted, padded";

    Own<TlsSettings> copy = TlsSettings::CreateCopy(1, TlsSettings::PROFILE_FOLDER);
    ASSERT_NE(copy, nullptr);
    TlsSettings::CommitToGlobal(copy.get());
    TlsSettings* fresh = TlsSettings::Global();
    ASSERT_NE(fresh, global);
    EXPECT_EQ(fresh->PasswordMode(), mode);
    EXPECT_EQ(fresh->HasCachedPassword(), mode != TlsSettings::PASSWORD_ASK);
    EXPECT_EQ(fresh->TypedPassword().Length(), 0u) << "not left in the clear";
    ByteArrayRecord out;
    fresh->GetCachedPassword(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), out.Length()),
              mode == TlsSettings::PASSWORD_ASK ? "" : secret);
  }
}

TEST_F(TlsSettingsCommitTest, EveryBufferThatHeldThePasswordIsWipedWhenItGoes) {
  const std::string secret = "wiped secret";
  TlsSettings* global = TlsSettings::Global();
  g_wiped.clear();
  SetByteArrayCleanseRoutine(&RecordAndWipe);
  SetByteWipeObserver(&CheckWiped);
  ASSERT_EQ(global->TypedPassword().Set(reinterpret_cast<const uint8_t*>(secret.data()), secret.size()), STATUS_OK);
  global->CachePassword();
  {
    // The inner scope destroys this record while the hooks are still set, so the wipe of the copy
    // read back is recorded.
    ByteArrayRecord out;
    global->GetCachedPassword(out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), out.Length()), secret);
  }
  global->BeginPasswordUse();
  global->ClearPrivateData();
  EXPECT_TRUE(global->HasCachedPassword()) << "kept while in use";
  global->EndPasswordUse();
  global->ClearPrivateData();
  // Both hooks are global state. They are put back before the checks, so that later buffers are
  // not recorded and later tests do not inherit them.
  SetByteWipeObserver(nullptr);
  SetByteArrayCleanseRoutine(OPENSSL_cleanse);
  EXPECT_TRUE(g_all_zero);
  EXPECT_FALSE(global->HasCachedPassword());
  EXPECT_EQ(global->TypedPassword().Length(), 0u);
  int clear_copies = 0;
  // Counts buffers, not occurrences. A cleartext buffer dropped without a wipe would give less
  // than 2, one more wiped cleartext copy would give 3.
  for (const std::string& wiped : g_wiped) clear_copies += wiped.find(secret) != std::string::npos;
  // The typed password and the copy read back.
  EXPECT_EQ(clear_copies, 2);
}

TEST_F(TlsSettingsCommitTest, WithoutGlobalSettingsACommitMakesThemAndTheCopyStaysItsHolders) {
  Own<TlsSettings> copy = EditedCopy();
  ASSERT_NE(copy, nullptr);
  TlsSettings::ReleaseGlobal();
  TlsSettings::CommitToGlobal(copy.get());
  // The copy goes before the checks, which shows that the new global is an object of its own with
  // a single reference.
  copy.reset();
  TlsSettings* global = TlsSettings::Global();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->References(), 1);
  EXPECT_EQ(Titles(global->StoreList(CERT_STORE_AUTHORITIES)), "Kept|Added");
  EXPECT_TRUE(global->Tls11());
}

}  // namespace
