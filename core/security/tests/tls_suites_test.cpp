/*
 * Checks the cipher suite table, the lists that TlsSettings derives from it, the protocol switches
 * and the lifetime of the shared settings. Tests that need settings of their own build them with
 * TlsSettings::Create, and lists are read back through Ids as plain identifiers, so their order
 * counts in a comparison. A test that edits the enabled list has to call UpdateOfferedSuites
 * before it reads the offered list. The last test instead uses the global instance held by
 * SecurityModule, which must be installed and started before InitGlobal can succeed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/records/record_element.h"
#include "core/base/tests/records_test_support.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"
#include "core/security/cert/cert_library.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_settings.h"
#include "core/security/tls/tls_suites.h"

namespace {

// Takes a const list so that temporaries and const accessors can be passed. The const_cast is
// there only to reach Vector(), and nothing is written through it.
std::vector<uint16_t> Ids(const CipherSuiteList& list) {
  std::vector<uint16_t> ids;
  auto& vector = const_cast<CipherSuiteList&>(list).Vector();
  for (size_t i = 0; i < vector.Count(); ++i) ids.push_back(vector.At(i)->Id());
  return ids;
}

// The count is set first so that an element exists at each index before SetId writes to it. A
// failed ASSERT leaves only this helper, so the calling test goes on with the list as it is.
void SetIds(CipherSuiteList& list, const std::vector<uint16_t>& ids) {
  ASSERT_EQ(list.Vector().SetCount(ids.size()), STATUS_OK);
  for (size_t i = 0; i < ids.size(); ++i) list.Vector().At(i)->SetId(ids[i]);
}

// The table has rows 0 to 20, and an index past the end gives an empty Own rather than a row.
// Adding a row moves the end, so 20 and 21 here change together with the counts of 21 further
// down.
TEST(TlsSuiteTest, RowsAtTheEnds) {
  Own<TlsSuiteInfo> first = TlsCreateSuiteInfo(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Id().Id(), 0x0001);
  EXPECT_EQ(first->CipherId(), 0u);
  EXPECT_EQ(first->KeyLength(), 0u);
  EXPECT_EQ(std::u16string(first->Description()), u"0 bit Authentication Only (RSA/MD5)");
  // A new row is held by its Own alone: the count starts at zero and the row is in no list yet.
  EXPECT_EQ(first->References(), 0);
  EXPECT_FALSE(first->IsLinked());
  Own<TlsSuiteInfo> last = TlsCreateSuiteInfo(20);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Id().Id(), 0x0039);
  EXPECT_FALSE(TlsCreateSuiteInfo(21));

  Own<TlsSuiteInfo> anonymous = TlsCreateSuiteInfo(3);
  EXPECT_EQ(anonymous->Id().Id(), 0x0018);
  EXPECT_EQ(anonymous->HashId(), 1u);
  EXPECT_EQ(std::u16string(anonymous->HashText()), u"MD5");
  EXPECT_EQ(anonymous->Authenticated(), 0u);
}

TEST(TlsSuiteTest, KeyBitsTheUserSees) {
  struct Case {
    uint16_t suite;
    uint32_t bits;
  };
  // The bits are the effective strength, not the stored key size. The triple DES suites 0x000A and
  // 0x0016 have a 24-byte key, which is 192 bits, but 8 of them are parity in each 8-byte part, so
  // 3 * 56 = 168 is expected.
  const Case cases[] = {{0x0001, 0}, {0x000A, 168}, {0x0016, 168}, {0x0004, 128},
                        {0x0018, 128}, {0x002F, 128}, {0x0039, 256}};
  Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  ASSERT_TRUE(settings);
  for (const Case& c : cases) {
    const TlsSuiteInfo* suite = settings->FindSuite(CipherSuiteId(c.suite));
    ASSERT_NE(suite, nullptr) << c.suite;
    EXPECT_EQ(suite->EffectiveKeyBits(), c.bits) << c.suite;
  }
  EXPECT_EQ(TlsEffectiveKeyBits(4, 8), 56u);
  // An identifier with no row in the table gives null, so callers have to test the result before
  // using it.
  EXPECT_EQ(settings->FindSuite(CipherSuiteId(0x0003)), nullptr);
}

// Two bytes, high byte first, on the wire and when compared: a new one is
// 0, 0, a copy takes both bytes, and a suite is found only by both.
TEST(TlsSuiteTest, IdentifiersCompareBothBytes) {
  // Compares what is written rather than the value of Id(), so a swapped byte order would show.
  // The check inside is an EXPECT because ASSERT needs a function that returns void.
  auto written = [](const CipherSuiteId& id) {
    VectorSink sink;
    EXPECT_EQ(id.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
    return sink.data;
  };
  EXPECT_EQ(written(CipherSuiteId()), (Bytes{0x00, 0x00}));
  const uint8_t wire[] = {0x00, 0x32};
  MemoryRecordSource source(wire, sizeof wire);
  CipherSuiteId read;
  ASSERT_EQ(read.ReadFrom(source), STATUS_OK);
  CipherSuiteId copy;
  copy.Assign(read);
  EXPECT_EQ(written(copy), (Bytes{0x00, 0x32}));

  Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  ASSERT_TRUE(settings);
  const TlsSuiteInfo* found = settings->FindSuite(copy);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(written(found->Id()), (Bytes{0x00, 0x32}));
  // The same low byte under another high byte, and the same high byte with
  // a low byte between two suites of the table, name no suite.
  EXPECT_EQ(settings->FindSuite(CipherSuiteId(0x0132)), nullptr);
  EXPECT_EQ(settings->FindSuite(CipherSuiteId(0x0034)), nullptr);
}

TEST(TlsSettingsTest, DerivedLists) {
  Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->SuiteCount(), 21u);
  // This is the table's own order, which is not numeric: 0x001B stands before 0x0018, and 0x000A
  // before 0x0004. SuiteAt and the derived lists depend on it.
  const std::vector<uint16_t> all = {0x0001, 0x0002, 0x001B, 0x0018, 0x000A, 0x0010, 0x0016,
                                     0x000D, 0x0013, 0x0004, 0x0005, 0x002F, 0x0030, 0x0031,
                                     0x0032, 0x0033, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039};
  EXPECT_EQ(Ids(settings->AllSuites()), all);
  // Table order with the first four rows dropped, so 21 - 4 = 17 suites stay.
  EXPECT_EQ(Ids(settings->StrongSuites()),
            (std::vector<uint16_t>{0x000A, 0x0010, 0x0016, 0x000D, 0x0013, 0x0004, 0x0005, 0x002F,
                                   0x0030, 0x0031, 0x0032, 0x0033, 0x0035, 0x0036, 0x0037, 0x0038,
                                   0x0039}));
  // The same 17 suites in two groups: first the six with ephemeral Diffie-Hellman, 0x0016 to
  // 0x0039, then the other eleven. Inside each group the table order is kept.
  EXPECT_EQ(Ids(settings->PreferredStrongSuites()),
            (std::vector<uint16_t>{0x0016, 0x0013, 0x0032, 0x0033, 0x0038, 0x0039, 0x000A, 0x0010,
                                   0x000D, 0x0004, 0x0005, 0x002F, 0x0030, 0x0031, 0x0035, 0x0036,
                                   0x0037}));
  // By position only for major version 3.
  EXPECT_EQ(settings->SuiteAt(0, ProtocolVersion(3, 1))->Id().Id(), 0x0001);
  EXPECT_EQ(settings->SuiteAt(20, ProtocolVersion(3, 0))->Id().Id(), 0x0039);
  EXPECT_EQ(settings->SuiteAt(21, ProtocolVersion(3, 1)), nullptr);
  EXPECT_EQ(settings->SuiteAt(0, ProtocolVersion(2, 0)), nullptr);
}

TEST(TlsSettingsTest, DefaultsLeaveRc4SelectableButOff) {
  // The 17 strong suites less the RC4 ones, 0x0004 and 0x0005, make 15. They run in reverse table
  // order, so the last row, 0x0039, is offered first.
  const std::vector<uint16_t> defaults = {0x0039, 0x0038, 0x0037, 0x0036, 0x0035,
                                          0x0033, 0x0032, 0x0031, 0x0030, 0x002F,
                                          0x0013, 0x000D, 0x0016, 0x0010, 0x000A};
  struct Case {
    const char* name;
    bool rc4_available;
    std::vector<uint16_t> enabled;  // empty: the defaults
    std::vector<uint16_t> offered;
    bool weak;
  };
  // The offered list is the enabled one reordered by the table from its end, not in the order the
  // user gave: 0x0004, 0x0005, 0x0035 comes out as 0x0035, 0x0005, 0x0004. Identifiers without a
  // row, such as 0x1234, drop out. Leaving out one default suite, 0x002F, is already enough for
  // the weak verdict.
  const Case cases[] = {
      {"defaults", true, {}, defaults, false},
      {"defaults without RC4 in the library", false, {}, defaults, false},
      {"user's RC4, in reverse table order", true, {0x0004, 0x0005, 0x0035}, {0x0035, 0x0005, 0x0004}, true},
      {"user's RC4 the library lacks", false, {0x0004, 0x002F}, {0x002F}, true},
      {"a strong suite missing", true,
       {0x0039, 0x0038, 0x0037, 0x0036, 0x0035, 0x0033, 0x0032, 0x0031, 0x0030, 0x0013, 0x000D,
        0x0016, 0x0010, 0x000A},
       {0x0039, 0x0038, 0x0037, 0x0036, 0x0035, 0x0033, 0x0032, 0x0031, 0x0030, 0x0013, 0x000D,
        0x0016, 0x0010, 0x000A},
       true},
      {"unknown and weak identifiers", true, {0x1234, 0x0001, 0x001B}, {0x001B, 0x0001}, true},
  };
  for (const Case& c : cases) {
    Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings);
    // Set before the lists are built, because it decides whether enabled RC4 suites reach the
    // offered list. The default enabled list is the same either way.
    settings->SetRc4Available(c.rc4_available);
    ASSERT_EQ(settings->SetDefaultSuites(), STATUS_OK);
    TlsSuitePreferences* preferences = settings->GetSuitePreferences();
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(Ids(preferences->Enabled()), defaults) << c.name;
    // With no list of its own a case skips the update, so it also shows that SetDefaultSuites
    // fills the offered list by itself.
    if (!c.enabled.empty()) {
      SetIds(preferences->Enabled(), c.enabled);
      ASSERT_EQ(settings->UpdateOfferedSuites(), STATUS_OK);
    }
    EXPECT_EQ(Ids(preferences->Offered()), c.offered) << c.name;
    EXPECT_EQ(settings->WeakConfiguration(), c.weak) << c.name;
    // One method, value 0, which is null compression in TLS: the client offers no real
    // compression.
    ASSERT_EQ(preferences->Compression().Vector().Count(), 1u);
    EXPECT_EQ(preferences->Compression().Vector().At(0)->Value(), 0u);
  }
}

// Answers the switches it is given.
class NetworkSwitches : public PrefGroup {
 public:
  NetworkSwitches(int32_t ssl3, int32_t tls10, int32_t tls11)
      : PrefGroup(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE), values_{ssl3, tls10, tls11} {}
  // The index is turned into an offset from PREF_ENABLE_SSL3, so the three switches must have
  // consecutive values in the order SSL 3.0, TLS 1.0, TLS 1.1. Other preferences read as 0, and
  // the default and the flag passed in are ignored.
  int32_t GetInt(int32_t index, const uni_char*, bool*) const override {
    if (index >= TlsSettings::PREF_ENABLE_SSL3 && index <= TlsSettings::PREF_ENABLE_TLS11) {
      return values_[index - TlsSettings::PREF_ENABLE_SSL3];
    }
    return 0;
  }

 private:
  int32_t values_[3];
};

TEST(TlsSettingsTest, ProtocolSwitches) {
  struct Case {
    int32_t ssl3, tls10, tls11;
    bool enabled, weak;
  };
  // A switch counts as on for values other than 0, hence the case with 2. With all three off,
  // security is disabled and the configuration is weak as well.
  const Case cases[] = {
      // TLS 1.1 alone is a working set up.
      {0, 1, 0, true, false}, {1, 0, 0, true, false}, {0, 0, 1, true, false},
      {0, 0, 0, false, true}, {1, 1, 1, true, false}, {2, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    // The default suites are not weak, so the weak verdict below can come only from the switches.
    ASSERT_EQ(settings->SetDefaultSuites(), STATUS_OK);
    NetworkSwitches network(c.ssl3, c.tls10, c.tls11);
    settings->ReadProtocolSwitches(&network);
    EXPECT_EQ(settings->Ssl3(), c.ssl3 != 0);
    EXPECT_EQ(settings->Tls11(), c.tls11 != 0);
    EXPECT_FALSE(settings->Ssl2());
    EXPECT_EQ(settings->SecurityEnabled(), c.enabled) << c.ssl3 << c.tls10 << c.tls11;
    EXPECT_EQ(settings->WeakConfiguration(), c.weak) << c.ssl3 << c.tls10 << c.tls11;
  }
  // Without preferences: the oldest protocol stays off.
  Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  settings->ReadProtocolSwitches(nullptr);
  EXPECT_FALSE(settings->Ssl3());
  EXPECT_TRUE(settings->Tls10());
}

TEST(TlsSettingsTest, CountedReferences) {
  Own<TlsSuitePreferences> made = MakeOwn<TlsSuitePreferences>();
  // Ownership passes from the Own to the counted references. Keeping the Own would delete the
  // object a second time after the last reference is dropped.
  TlsSuitePreferences* preferences = made.release();
  TlsSuitePreferences* a = nullptr;
  TlsSuitePreferences* b = nullptr;
  CountedRefAssign(a, preferences);
  CountedRefAssign(b, preferences);
  EXPECT_EQ(preferences->References(), 2);
  CountedRefAssign(a, a);  // itself: kept
  EXPECT_EQ(preferences->References(), 2);
  CountedRefAssign(a, static_cast<TlsSuitePreferences*>(nullptr));
  EXPECT_EQ(preferences->References(), 1);
  CountedRefAssign(b, static_cast<TlsSuitePreferences*>(nullptr));  // freed here (leak check)
  EXPECT_EQ(b, nullptr);
}

TEST(TlsSettingsTest, UnderFailingAllocations) {
  // Either outcome is accepted in a run, but never half a result: settings that exist hold all 21
  // suites, and a successful SetDefaultSuites leaves all 15 offered.
  uint64_t runs = SweepAllocationFailures([] {
    Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    if (!settings) return;
    EXPECT_EQ(settings->SuiteCount(), 21u);
    Status status = settings->SetDefaultSuites();
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      EXPECT_EQ(settings->GetSuitePreferences()->Offered().Vector().Count(), 15u);
    }
  });
  EXPECT_GT(runs, 21u);
}

class TlsGlobalSettingsTest : public CoreFixture {
 protected:
  SecurityModule module_;
};

TEST_F(TlsGlobalSettingsTest, TheModuleHoldsTheGlobalInstance) {
  // Without the module there is nowhere to keep the instance, so the call fails instead of making
  // one.
  EXPECT_FALSE(TlsSettings::InitGlobal());
  ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &module_), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  EXPECT_EQ(TlsSettings::Global(), nullptr);
  // Takes the library down first, so that the checks after InitGlobal prove that this call set it
  // up.
  TlsCleanupLibrary();
  ASSERT_TRUE(TlsSettings::InitGlobal());
  // The first settings set the library up.
  EXPECT_TRUE(TlsLibraryInitialised());
  EXPECT_NE(TlsCodeSigningPurpose(), 0);
  TlsSettings* global = TlsSettings::Global();
  ASSERT_NE(global, nullptr);
  // A second call succeeds and keeps the same instance, so pointers already handed out stay valid
  // and the reference count remains 1.
  EXPECT_TRUE(TlsSettings::InitGlobal());
  EXPECT_EQ(TlsSettings::Global(), global);
  EXPECT_EQ(global->FolderId(), TlsSettings::PROFILE_FOLDER);
  EXPECT_EQ(global->References(), 1);
  EXPECT_FALSE(global->LibraryFailed());
  EXPECT_EQ(global->GetSuitePreferences()->Offered().Vector().Count(), 15u);
  TlsSettings::ReleaseGlobal();
  EXPECT_EQ(TlsSettings::Global(), nullptr);
  // Made again on the next need; the module's end drops it.
  ASSERT_TRUE(TlsSettings::InitGlobal());
  // module_ belongs to the fixture and outlives this call, so it can still be asked whether it let
  // go of its settings.
  g_core.DestroyModules();
  EXPECT_EQ(module_.Settings(), nullptr);
}

}  // namespace
