// The security files on disk: the options file and the five stores read
// from files a python3 writer makes from the layout alone, and what the
// settings write read back by a python3 reader of the same layout.
#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/security/tests/settings_fixture.h"

namespace {

using namespace settings_testing;
using TlsSettingsFilesTest = SettingsFixture;

// Reverse table order without the null, anonymous and RC4 suites.
constexpr const char* DEFAULT_SUITES = "003900380037003600350033003200310030002f0013000d00160010000a";

TEST_F(TlsSettingsFilesTest, AFirstStartWritesTheDefaultsAndAskingForAuthoritiesMakesBothAuthorityStores) {
  ASSERT_TRUE(TlsSettings::InitGlobal());
  TlsSettings& settings = *TlsSettings::Global();
  EXPECT_TRUE(settings.OptionsLoaded());
  EXPECT_FALSE(settings.Ssl3());
  EXPECT_TRUE(settings.Tls10());
  EXPECT_TRUE(settings.SecurityEnabled());
  EXPECT_EQ(SuiteHex(settings.GetSuitePreferences()->Enabled()), DEFAULT_SUITES);
  // The last argument lists the nested records the reader opens. Item 17 starts with its length in
  // bytes: 15 suites of 2 bytes are 30, hex 001e.
  EXPECT_EQ(Read(u"nbssl6.dat", "1,22"),
            "version 0x5050031\n1 {\n 16 00000001\n 17 001e" + std::string(DEFAULT_SUITES) + "\n");
  // Until a store is asked for, the options file is the only one on disk.
  EXPECT_EQ(Listing(u"\\Profile"), "nbssl6.dat");

  // One request fills two stores and creates both files. The personal store stays unloaded and
  // gets no file.
  ASSERT_EQ(settings.EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  EXPECT_TRUE(settings.StoreLoaded(CERT_STORE_AUTHORITIES));
  EXPECT_TRUE(settings.StoreLoaded(CERT_STORE_INTERMEDIATE));
  EXPECT_FALSE(settings.StoreLoaded(CERT_STORE_PERSONAL));
  EXPECT_EQ(Listing(u"\\Profile"), "nbcacrt6.dat nbicacrt6.dat nbssl6.dat");
  EXPECT_EQ(Read(u"nbcacrt6.dat", ""), "version 0x5050031\n");
  EXPECT_EQ(Read(u"nbicacrt6.dat", ""), "version 0x5050031\n");
}

TEST_F(TlsSettingsFilesTest, OptionsFilesOfEachVersionLoadByTheirRules) {
  // Settings: password mode 0; NULL-SHA (no key) and AES128-SHA.
  const std::string settings_record = "0 1 nest\n1 16 int 0\n1 17 hex 00040002002f\n";
  struct Case {
    uint32_t version;
    bool read;           // the file's settings are used
    bool tls11;          // TLS 1.1 on after loading
    const char* enabled;
  };
  // Neighbouring versions mark the limits. From 0x505001F to 0x5050020 TLS 1.1 goes from on to
  // off, and from 0x5050022 to 0x5050023 suite 0002 starts to be kept. For 0 and 0x4FFFFFF the
  // file's settings are ignored and the defaults apply.
  const Case cases[] = {
      {0, false, false, DEFAULT_SUITES},
      {0x4FFFFFF, false, false, DEFAULT_SUITES},
      {0x505001F, true, true, "002f"},
      {0x5050020, true, false, "002f"},
      {0x5050022, true, false, "002f"},
      {0x5050023, true, false, "0002002f"},
      {0x5050031, true, false, "0002002f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Write(u"nbssl6.dat", c.version, settings_record);
    // Taken before Fresh, because loading can itself rewrite the file.
    const std::string before = Contents(u"\\Profile\\nbssl6.dat");
    Own<TlsSettings> settings = Fresh();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->OptionsLoaded());
    // The file says 0 and the default is 1, so the mode alone tells whether the file was used.
    EXPECT_EQ(settings->PasswordMode(), c.read ? 0 : 1);
    EXPECT_EQ(settings->Tls11(), c.tls11);
    EXPECT_EQ(SuiteHex(settings->GetSuitePreferences()->Enabled()), c.enabled);
    // Offered: the enabled ones in reverse table order.
    EXPECT_EQ(SuiteHex(settings->GetSuitePreferences()->Offered()),
              std::string(c.enabled) == "0002002f" ? "002f0002" : c.enabled);
    if (c.read) {
      EXPECT_EQ(Contents(u"\\Profile\\nbssl6.dat"), before) << "a usable file is not rewritten on loading";
    } else {
      // 18 characters are the version line, 17 long, and its line break.
      EXPECT_EQ(Read(u"nbssl6.dat", "1").substr(0, 18), "version 0x5050031\n");
    }
  }
}

TEST_F(TlsSettingsFilesTest, ServerRecordsInTheFutureGiveTheirServersProtocolMemory) {
  const std::string future = std::to_string(int64_t(now_) + 1000);
  const std::string past = std::to_string(int64_t(now_) - 1);
  // Of the six server records three are usable. past.test has expired, d.test has port 0 and
  // e.test has version 0303, so these are dropped. Items 50 and 9 and the child item 99 are
  // skipped without stopping the reading of what follows, while item 21 is kept as raw bytes.
  Write(u"nbssl6.dat", 0x5050031,
        "0 1 nest\n1 16 int 2\n1 17 hex 0002002f\n"
        "0 50 text skipped\n0 9 flag\n0 21 hex 0a0b0c\n"
        "0 22 nest\n1 112 int64 " + past + "\n1 113 text past.test\n1 114 int 443\n1 115 hex 0301\n"
        "0 22 nest\n1 112 int64 " + future + "\n1 113 text a.test\n1 114 int 443\n1 115 hex 0301\n1 116 flag\n"
        "1 99 text other\n"
        "0 22 nest\n1 112 int64 " + future + "\n1 113 text b.test\n1 114 int 444\n1 115 hex 0300\n"
        "0 22 nest\n1 112 int64 " + future + "\n1 113 text c.test\n1 114 int 8443\n1 115 hex 0302\n1 117 flag\n"
        "0 22 nest\n1 112 int64 " + future + "\n1 113 text d.test\n1 114 int 0\n1 115 hex 0302\n"
        "0 22 nest\n1 112 int64 " + future + "\n1 113 text e.test\n1 114 int 1\n1 115 hex 0303\n");
  Own<TlsSettings> settings = Fresh();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->PasswordMode(), 2);
  ASSERT_EQ(settings->OpaqueItems().Vector().Count(), 1u);
  EXPECT_EQ(Hex(*settings->OpaqueItems().Vector().At(0)), "0a0b0c");
  // A dropped record must not even create its host.
  EXPECT_EQ(KnownHost("past.test"), nullptr);
  EXPECT_EQ(KnownHost("d.test"), nullptr);
  EXPECT_EQ(KnownHost("e.test"), nullptr);
  struct Expect {
    const char* host;
    uint16_t port;
    int32_t state, ssl_only, strong;
  };
  // Version 0301 with flag 116 loads as state 11, 0300 as state 8 with ssl_only set, and 0302
  // without flag 116 as state 10. Flag 117 becomes prefer_strong_suites.
  for (const Expect& e : {Expect{"a.test", 443, 11, 0, 0}, Expect{"b.test", 444, 8, 1, 0},
                          Expect{"c.test", 8443, 10, 0, 1}}) {
    SCOPED_TRACE(e.host);
    UrlHost* host = KnownHost(e.host);
    ASSERT_NE(host, nullptr);
    TlsServerInfo* server = TlsServerInfo::FindOrCreate(host, e.port);
    EXPECT_EQ(server->protocol_state, e.state);
    EXPECT_EQ(server->ssl_only, e.ssl_only);
    EXPECT_EQ(server->prefer_strong_suites, e.strong);
    // A loaded record sets no expiry: only a handshake renews it.
    EXPECT_EQ(server->state_expiry, 0u);
  }

  // Written back: the servers whose memory runs into the future, in the
  // layout of the states.
  TlsServerInfo::FindOrCreate(KnownHost("a.test"), 443)->state_expiry = now_ + 50;
  TlsServerInfo* c = TlsServerInfo::FindOrCreate(KnownHost("c.test"), 8443);
  c->state_expiry = now_ + 60;
  // State 12 is written as version 0302 with flag 116, whereas state 10 was read from 0302 without
  // it.
  c->protocol_state = 12;
  // An expiry equal to now_ does not count as the future, so b.test is absent from the written
  // file.
  TlsServerInfo::FindOrCreate(KnownHost("b.test"), 444)->state_expiry = now_;
  settings->SaveTrapped();
  // Room for 16 hex digits and the terminating zero.
  char expiry_a[17], expiry_c[17];
  std::snprintf(expiry_a, sizeof expiry_a, "%016llx", (unsigned long long)(now_ + 50));
  std::snprintf(expiry_c, sizeof expiry_c, "%016llx", (unsigned long long)(now_ + 60));
  // Integers come back as 8 hex digits: port 443 is 1bb and port 8443 is 20fb. Item 21 returns
  // unchanged, while the skipped items 50 and 9 are gone.
  EXPECT_EQ(Read(u"nbssl6.dat", "1,22"),
            std::string("version 0x5050031\n1 {\n 16 00000002\n 17 0002002f\n21 0a0b0c\n") +
                "22 {\n 112 " + expiry_a + "\n 113 612e74657374\n 114 000001bb\n 115 0301\n 116 flag\n" +
                "22 {\n 112 " + expiry_c + "\n 113 632e74657374\n 114 000020fb\n 115 0302\n 116 flag\n 117 flag\n");
}

TEST_F(TlsSettingsFilesTest, StoreEntriesAreKeptOnlyWithWhatTheirStoreNeeds) {
  const std::string block(256, 'b'), salt(16, 's');
  auto hex = [](const std::string& s) {
    ByteArray bytes;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
    // compile in a lambda that returns a string.
    EXPECT_EQ(bytes.Write(reinterpret_cast<const uint8_t*>(s.data()), s.size()), STATUS_OK);
    return Hex(bytes);
  };
  const std::string entry = "1 32 int 1\n1 33 text T\n1 34 hex 3000\n1 35 hex 3082\n";
  Write(u"nbssl6.dat", 0x5050031, "0 1 nest\n1 16 int 1\n1 17 hex 0002002f\n");
  // Item 4 carries the password block and salt. Of the four entries after it only the first is
  // complete: the second lacks item 66, the third and fourth lack 34 and 35, and the fourth has an
  // empty title too.
  Write(u"nbcert6.dat", 0x5050031,
        "0 4 nest\n1 80 hex " + hex(block) + "\n1 81 hex " + hex(salt) + "\n" +
            "0 3 nest\n" + entry + "1 64 hex 01\n1 65 hex 02\n1 66 hex 03\n" +
            "0 3 nest\n" + entry + "1 64 hex 01\n1 65 hex 02\n" +
            "0 3 nest\n1 32 int 0\n1 33 text T\n1 64 hex 01\n1 65 hex 02\n1 66 hex 03\n" +
            "0 3 nest\n1 32 int 1\n1 33 text \n1 64 hex 01\n1 65 hex 02\n1 66 hex 03\n");
  // Only the first entry makes a trusted site: the second has port 0 and the third has no host
  // name, which is item 96.
  Write(u"nbtrust.dat", 0x5050031,
        "0 6 nest\n" + entry + "1 96 text new.test\n1 97 int 443\n1 98 int64 0\n" +
            "0 6 nest\n" + entry + "1 96 text zero.test\n1 97 int 0\n" +
            "0 6 nest\n" + entry + "1 97 int 443\n");
  // The item 9 between the two authorities is passed over although its content equals that of a
  // good entry. The unknown child 70 is ignored and does not cost the second authority its place.
  Write(u"nbcacrt6.dat", 0x5050031,
        "0 2 nest\n" + entry + "1 48 flag\n1 50 flag\n" + "0 9 nest\n" + entry + "0 2 nest\n" + entry +
            "1 49 flag\n1 70 text unknown child\n");
  Write(u"nbicacrt6.dat", 0x5050031, "0 2 nest\n" + entry + "1 49 flag\n");
  Write(u"nbuntrust.dat", 0x5050031, "0 7 nest\n" + entry + "0 7 nest\n" + entry);
  // Cut inside the second entry: the first stands.
  const std::string untrusted = Contents(u"\\Profile\\nbuntrust.dat");
  // Leaving out the last three bytes spoils only the second entry, as the file still begins with a
  // whole one.
  PutFile(u"\\Profile\\nbuntrust.dat", untrusted.substr(0, untrusted.size() - 3));

  Own<TlsSettings> settings = Fresh();
  ASSERT_NE(settings, nullptr);
  // The status is OK in spite of the cut file and the unusable entries: a bad entry costs only
  // itself, not the load.
  ASSERT_EQ(settings->LoadTrapped(STORE_FLAGS_ALL), STATUS_OK);
  const ListHead* personal = settings->StoreList(CERT_STORE_PERSONAL);
  ASSERT_EQ(Count(personal), 1);
  EXPECT_EQ(Hex(At(personal, 0)->KeyId()), "03");
  EXPECT_EQ(settings->PasswordBlock().Length(), 256u);
  EXPECT_EQ(settings->PasswordSalt().Length(), 16u);
  const ListHead* trusted = settings->StoreList(CERT_STORE_TRUSTED_SITES);
  ASSERT_EQ(Count(trusted), 1);
  EXPECT_EQ(At(trusted, 0)->Host(), KnownHost("new.test")) << "a host not known yet is made";
  EXPECT_EQ(At(trusted, 0)->port, 443);
  const ListHead* authorities = settings->StoreList(CERT_STORE_AUTHORITIES);
  ASSERT_EQ(Count(authorities), 2);
  // Flags 48 and 50 together give warn and builtin, and flag 49 gives deny.
  EXPECT_TRUE(At(authorities, 0)->warn && At(authorities, 0)->builtin && !At(authorities, 0)->deny);
  EXPECT_TRUE(!At(authorities, 1)->warn && At(authorities, 1)->deny);
  EXPECT_EQ(Count(settings->StoreList(CERT_STORE_INTERMEDIATE)), 1);
  EXPECT_TRUE(At(settings->StoreList(CERT_STORE_INTERMEDIATE), 0)->deny);
  EXPECT_EQ(Count(settings->StoreList(CERT_STORE_UNTRUSTED)), 1);
  EXPECT_EQ(Contents(u"\\Profile\\nbuntrust.dat"), untrusted.substr(0, untrusted.size() - 3))
      << "a store read as it is is not rewritten";

  // Written back, each store in its own layout.
  for (int store : {CERT_STORE_PERSONAL, CERT_STORE_TRUSTED_SITES, CERT_STORE_AUTHORITIES, CERT_STORE_INTERMEDIATE}) {
    settings->MarkStoreChanged(store);
  }
  settings->SaveTrapped();
  const std::string written_entry = " 32 00000001\n 33 54\n 34 3000\n 35 3082\n";
  // The password record is written ahead of the entries. The three incomplete entries were not
  // loaded, so this save removes them from the file too.
  EXPECT_EQ(Read(u"nbcert6.dat", "3,4"), "version 0x5050031\n4 {\n 80 " + hex(block) + "\n 81 " + hex(salt) +
                                             "\n3 {\n" + written_entry + " 64 01\n 65 02\n 66 03\n");
  EXPECT_EQ(Read(u"nbtrust.dat", "6"), "version 0x5050031\n6 {\n" + written_entry +
                                           " 96 6e65772e74657374\n 97 000001bb\n 98 0000000000000000\n");
  // Item 9 and the child 70 do not survive a load and save, since only what was understood is
  // written.
  EXPECT_EQ(Read(u"nbcacrt6.dat", "2"),
            "version 0x5050031\n2 {\n" + written_entry + " 48 flag\n 50 flag\n2 {\n" + written_entry + " 49 flag\n");
  // The intermediate store keeps no flags on disk.
  EXPECT_EQ(Read(u"nbicacrt6.dat", "2"), "version 0x5050031\n2 {\n" + written_entry);
}

TEST_F(TlsSettingsFilesTest, OldStoreFilesCountAsReadAndEmptyOnesAsNone) {
  const std::string entry = "0 7 nest\n1 32 int 1\n1 33 text T\n1 34 hex 3000\n1 35 hex 3082\n";
  struct Case {
    uint32_t version;
    int entries;
    bool rewritten;
  };
  // 0x5050000 is the lowest version whose entries are read. One below it the entry is ignored but
  // the file stays, unlike an options file of version 0x4FFFFFF, which loading rewrites. A store
  // file of version 0 is ignored and replaced. In all three cases the store counts as loaded.
  for (const Case& c : {Case{0x504FFFF, 0, false}, Case{0x5050000, 1, false}, Case{0, 0, true}}) {
    SCOPED_TRACE(c.version);
    Write(u"nbuntrust.dat", c.version, entry);
    const std::string before = Contents(u"\\Profile\\nbuntrust.dat");
    Own<TlsSettings> settings = Fresh();
    ASSERT_EQ(settings->LoadTrapped(STORE_FLAG_UNTRUSTED), STATUS_OK);
    EXPECT_TRUE(settings->StoreLoaded(CERT_STORE_UNTRUSTED));
    EXPECT_EQ(Count(settings->StoreList(CERT_STORE_UNTRUSTED)), c.entries);
    EXPECT_EQ(Contents(u"\\Profile\\nbuntrust.dat") != before, c.rewritten);
  }
}

TEST_F(TlsSettingsFilesTest, AWriteThatFailsLeavesTheOldFile) {
  const std::string entry = "0 7 nest\n1 32 int 1\n1 33 text T\n1 34 hex 3000\n1 35 hex 3082\n";
  Write(u"nbuntrust.dat", 0x5050031, entry + entry);
  const std::string before = Contents(u"\\Profile\\nbuntrust.dat");
  Own<TlsSettings> settings = Fresh();
  ASSERT_EQ(settings->LoadTrapped(STORE_FLAG_UNTRUSTED), STATUS_OK);
  ListHead* untrusted = settings->StoreList(CERT_STORE_UNTRUSTED);
  ASSERT_EQ(Count(untrusted), 2);
  // Deleting the object also takes it out of the list, leaving one entry to write. This goes past
  // DeleteStoreEntry, so the store is marked changed by hand.
  delete At(untrusted, 1);
  settings->MarkStoreChanged(CERT_STORE_UNTRUSTED);
  wince::StandIn::InjectFault(wince::Fault::FILE_WRITE, 28 /* disk full */, 100);
  settings->WriteStoreFiles(STORE_FLAG_UNTRUSTED);
  // The faults have to go before the checks, which use the files again, and before the second
  // save.
  wince::StandIn::ClearFaults();
  // The file still holds both entries although the list in memory has one.
  EXPECT_EQ(Contents(u"\\Profile\\nbuntrust.dat"), before);
  EXPECT_EQ(Listing(u"\\Profile"), "nbssl6.dat nbuntrust.dat") << "no temporary file is left";
  // The next save writes it.
  settings->WriteStoreFiles(STORE_FLAG_UNTRUSTED);
  // The store was not marked changed again, so the failed attempt did not lose the pending change.
  EXPECT_EQ(Read(u"nbuntrust.dat", "7"), "version 0x5050031\n7 {\n 32 00000001\n 33 54\n 34 3000\n 35 3082\n");
}

TEST_F(TlsSettingsFilesTest, RunningOutOfMemoryWhileLoadingLeavesNothingHalfRead) {
  const std::string entry = "1 32 int 1\n1 33 text T\n1 34 hex 3000\n1 35 hex 3082\n";
  Write(u"nbssl6.dat", 0x5050031, "0 1 nest\n1 16 int 2\n1 17 hex 0002002f\n0 21 hex 01\n");
  Write(u"nbcert6.dat", 0x5050031, "0 3 nest\n" + entry + "1 64 hex 01\n1 65 hex 02\n1 66 hex 03\n");
  Write(u"nbtrust.dat", 0x5050031, "0 6 nest\n" + entry + "1 96 text swept.test\n1 97 int 443\n");
  Write(u"nbcacrt6.dat", 0x5050031, "0 2 nest\n" + entry + "0 2 nest\n" + entry);
  Write(u"nbicacrt6.dat", 0x5050031, "0 2 nest\n" + entry);
  Write(u"nbuntrust.dat", 0x5050031, "0 7 nest\n" + entry);
  // The files are written once, outside the sweep. Each run makes new settings from them, so no
  // run depends on what an earlier one managed to load.
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<TlsSettings> settings = Fresh();
    // Fresh can itself run out of memory and return null, and then there is nothing to check in
    // this run.
    if (!settings) return;
    // Settings that exist have read the options file to its end, the opaque item included.
    EXPECT_EQ(settings->OpaqueItems().Vector().Count(), 1u);
    const Status status = settings->LoadTrapped(STORE_FLAGS_ALL);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY) << status.Value();
    // The two arrays run in parallel: index 1 is the authority store with its two entries.
    const int expected[] = {1, 2, 1, 1, 1};
    const int stores[] = {CERT_STORE_PERSONAL, CERT_STORE_AUTHORITIES, CERT_STORE_INTERMEDIATE,
                          CERT_STORE_TRUSTED_SITES, CERT_STORE_UNTRUSTED};
    for (int i = 0; i < 5; ++i) {
      const int count = Count(settings->StoreList(stores[i]));
      // A store is whole or empty: the authorities count 2 when marked loaded and 0 when not. A
      // count of 1 would be a store left half read.
      EXPECT_EQ(count, settings->StoreLoaded(stores[i]) ? expected[i] : 0) << stores[i];
    }
    if (status.IsOk()) {
      for (int store : stores) EXPECT_TRUE(settings->StoreLoaded(store)) << store;
      // A second load after a failed one reads the same.
    } else if (settings->LoadTrapped(STORE_FLAGS_ALL).IsOk()) {
      // Stores that did load the first time must not gain their entries twice, so the authorities
      // stay at 2 and do not become 4.
      for (int i = 0; i < 5; ++i) EXPECT_EQ(Count(settings->StoreList(stores[i])), expected[i]) << stores[i];
    }
  });
  // Guards against a sweep that ends after a few runs and so proves little.
  EXPECT_GT(runs, 30u);
}

TEST_F(TlsSettingsFilesTest, ReleasingCachesSavesAndEmptiesTheSiteStoresAndTheCaches) {
  ASSERT_TRUE(TlsSettings::InitGlobal());
  TlsSettings& settings = *TlsSettings::Global();
  ASSERT_EQ(settings.LoadTrapped(STORE_FLAG_TRUSTED_SITES | STORE_FLAG_UNTRUSTED), STATUS_OK);
  UrlHost* host = nullptr;
  ASSERT_EQ(urls_.Service()->GetHost("kept.test", true, &host), STATUS_OK);
  Own<CertStoreEntry> site = MakeOwn<CertStoreEntry>();
  ASSERT_EQ(site->Title().SetFromUtf8("kept.test:443"), STATUS_OK);
  site->SetHost(host);
  site->port = 443;
  settings.AddStoreEntry(CERT_STORE_TRUSTED_SITES, std::move(site));
  // Bare list items will do, as only emptiness is checked. release gives up the ownership, so the
  // items are left to the lists.
  MakeOwn<ListItem>().release()->AppendTo(&settings.OcspResults());
  MakeOwn<ListItem>().release()->AppendTo(&settings.FurtherCache());

  EXPECT_EQ(security_.ReleaseCaches(false), 0);
  // The host name, in hex, is in the file while the list is checked to be empty below, so the save
  // has to come before the emptying.
  EXPECT_NE(Read(u"nbtrust.dat", "6").find(" 96 6b6570742e74657374\n"), std::string::npos);
  EXPECT_FALSE(settings.StoreLoaded(CERT_STORE_TRUSTED_SITES));
  EXPECT_FALSE(settings.StoreLoaded(CERT_STORE_UNTRUSTED));
  EXPECT_EQ(settings.StoreList(CERT_STORE_TRUSTED_SITES)->Count(), 0);
  EXPECT_TRUE(settings.OcspResults().IsEmpty());
  EXPECT_TRUE(settings.FurtherCache().IsEmpty());
  // Loaded again on next use.
  ASSERT_EQ(settings.EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
  // The list was empty a moment ago, so this entry comes from the file that ReleaseCaches saved.
  EXPECT_EQ(settings.StoreList(CERT_STORE_TRUSTED_SITES)->Count(), 1);
}

}  // namespace
