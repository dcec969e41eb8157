// The built-in authorities over a table of the test's own: roots and
// intermediates made by openssl, with the list's columns, installed into
// new and older authority stores.
#include "core/security/settings/builtin_authorities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/security/settings/bundle_certificate_source.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/settings_fixture.h"

namespace {

using namespace settings_testing;

// The rows' certificates by row index.
class TableSource final : public BuiltinCertificateSource {
 public:
  // The certificate is chosen by row index alone; at() throws if a test installs more rows than
  // certificates.
  Status CertificateFor(const BuiltinAuthority&, size_t index, ByteArrayRecord& der) override {
    const Bytes& bytes = ders.at(index);
    return der.Set(bytes.data(), bytes.size());
  }
  std::vector<Bytes> ders;
};

// The subject name's DER.
Bytes SubjectName(const Bytes& der) {
  TlsCertChain chain;
  ByteArrayRecord record, subject;
  // These checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(record.Set(der.data(), der.size()), STATUS_OK);
  EXPECT_TRUE(chain.LoadCertificate(record));
  EXPECT_EQ(chain.SubjectName(0, subject), STATUS_OK);
  return Bytes(subject.Data(), subject.Data() + subject.Length());
}

std::string HexOf(const Bytes& bytes) {
  ByteArray array;
  EXPECT_EQ(array.Write(bytes.data(), bytes.size()), STATUS_OK);
  return Hex(array);
}

// Runs the installer over small tables. The certificates are made once for the suite, while the
// settings and the installed table are set up anew for each test. Tests that need particular store
// files write them before the first EnsureStoreLoaded, as that call reads the files and merges the
// rows.
class BuiltinAuthoritiesTest : public SettingsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-builtin");
    for (const char* root : {"root_a", "root_b", "root_d", "root_a2"}) {
      // root_a2 takes root_a's subject on purpose: two self-signed roots that share a name.
      const std::string subject = std::string(root) == "root_a2" ? "/CN=root_a" : std::string("/CN=") + root;
      Request(root, subject);
      Sign(root, "", AUTHORITY_EXTENSIONS);
    }
    // Two certificates with one subject and one issuer, the pair that the replacement rule
    // accepts.
    for (const char* inter : {"inter_c", "inter_c2"}) {
      Request(inter, "/CN=Inter C");
      Sign(inter, "root_a", AUTHORITY_EXTENSIONS);
    }
    // Under a root no store holds.
    Request("root_gone", "/CN=root_gone");
    Sign("root_gone", "", AUTHORITY_EXTENSIONS);
    // These share the subject of inter_c, but their issuer, root_gone, is never written to a
    // store, so their chain cannot be completed.
    for (const char* inter : {"inter_e", "inter_e2"}) {
      Request(inter, "/CN=Inter C");
      Sign(inter, "root_gone", AUTHORITY_EXTENSIONS);
    }
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    SettingsFixture::SetUp();
    ASSERT_TRUE(TlsSettings::InitGlobal());
  }
  void TearDown() override {
    // The table and source are members of this fixture, so the pointers to them must be withdrawn
    // before it is destroyed.
    SetBuiltinAuthorities(nullptr, 0, nullptr);
    SettingsFixture::TearDown();
  }

  // Keeps its own copy of the rows, because SetBuiltinAuthorities is given plain pointers and
  // callers pass temporaries. Names pair with rows by position; "garbage" stands for two bytes
  // that are no certificate.
  void Install(const std::vector<BuiltinAuthority>& rows, const std::vector<std::string>& names) {
    rows_ = rows;
    source_.ders.clear();
    for (const std::string& name : names) source_.ders.push_back(name == "garbage" ? Bytes{0x30, 0x00} : Der(name));
    SetBuiltinAuthorities(rows_.data(), rows_.size(), &source_);
  }

  // An authorities file entry for the named certificate.
  static std::string Entry(const std::string& name, const std::string& title, const std::string& flags = "") {
    // Field 33 carries the title, 34 the subject name and 35 the certificate. Flags are appended
    // as complete lines, each with its own line feed, so that they belong to this record.
    return "0 2 nest\n1 32 int 1\n1 33 text " + title + "\n1 34 hex " + HexOf(SubjectName(Der(name))) +
           "\n1 35 hex " + HexOf(Der(name)) + "\n" + flags;
  }

  // Titles of a store in order, with "*" for the built-in flag.
  static std::string Titles(int store) {
    std::string out;
    const ListHead* list = TlsSettings::Global()->StoreList(store);
    for (ListItem* item = list->First(); item; item = item->Next()) {
      const CertStoreEntry& entry = *static_cast<CertStoreEntry*>(item);
      char* utf8 = entry.Title().DupUtf8();
      // The marks follow the title directly: "Root B*WD" is a built-in entry titled "Root B" with
      // warn and deny set, and "Stored CW" is "Stored C" with warn only.
      out += std::string(out.empty() ? "" : "|") + utf8 + (entry.builtin ? "*" : "") + (entry.warn ? "W" : "") +
             (entry.deny ? "D" : "");
      CoreFree(utf8);
    }
    return out;
  }

  std::vector<BuiltinAuthority> rows_;
  TableSource source_;
};

BuiltinAuthority Row(uint32_t added_in, const char* title, int warn = 0, int deny = 0, int replace = 0,
                     int keep_flags = 0) {
  // The last three fields stay empty, since TableSource does not look at the row to find its
  // certificate.
  return BuiltinAuthority{warn, deny, replace, keep_flags, title, added_in, nullptr, 0, 0};
}

// The rows cover a title with a trailing space, no title, both flags, an unusable certificate and
// a row after it. The three different versions let a store file fall before, between or after
// them.
const std::vector<BuiltinAuthority> ROWS = {
    Row(0x3010001, "Root A title "), Row(0x3010001, nullptr), Row(0x5050022, "Root B", 1, 1),
    Row(0x5050022, "Garbage"),       Row(0x5050031, "Root D"),
};
// Must stay in step with ROWS, as position is the only link between a row and its certificate.
const std::vector<std::string> NAMES = {"root_a", "inter_c", "root_b", "garbage", "root_d"};

TEST_F(BuiltinAuthoritiesTest, ANewStoreGetsTheRootsAsAuthoritiesAndTheOthersAsIntermediates) {
  Install(ROWS, NAMES);
  ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  // The garbage row leaves no entry and does not keep Root D, which comes after it, from being
  // installed.
  EXPECT_EQ(Titles(CERT_STORE_AUTHORITIES), "Root A title *|Root B*WD|Root D*");
  // Without a title the certificate's display name.
  EXPECT_EQ(Titles(CERT_STORE_INTERMEDIATE), "Inter C*");
  const std::string written = Read(u"nbcacrt6.dat", "2");
  // The file gets the highest version among the rows, 0x5050031. The compared line is 18
  // characters long, line feed included.
  EXPECT_EQ(written.substr(0, 18), "version 0x5050031\n");
  // The final 20 in the hex text is the space that ends the title in ROWS.
  EXPECT_NE(written.find(" 33 526f6f742041207469746c6520\n"), std::string::npos) << "the title keeps its space";
  // Root B is the one row that sets warn and deny; with the built-in flag that gives three flag
  // fields in a run.
  EXPECT_NE(written.find(" 48 flag\n 49 flag\n 50 flag\n"), std::string::npos) << written;
  EXPECT_NE(Read(u"nbicacrt6.dat", "2").find(" 33 " + HexOf(Bytes{'I', 'n', 't', 'e', 'r', ' ', 'C'})),
            std::string::npos);
}

TEST_F(BuiltinAuthoritiesTest, AnOlderStoreGetsExactlyTheRowsAddedAfterItsVersion) {
  struct Case {
    uint32_t version;
    const char* authorities;
    bool rewritten;
  };
  const Case cases[] = {
      // Records of a file this old are not read.
      {0x3010001, "Root B*WD|Root D*", true},
      {0x5050022, "Root A*|Root D*", true},
      {0x5050030, "Root A*|Root D*", true},
      {0x5050031, "Root A*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The settings from SetUp or the round before are dropped, so that InitGlobal below starts
    // from the files written here.
    TlsSettings::ReleaseGlobal();
    Install(ROWS, NAMES);
    Write(u"nbcacrt6.dat", c.version, Entry("root_a", "Root A", "1 50 flag\n"));
    Write(u"nbicacrt6.dat", 0x5050031, "");
    // Taken before the store is loaded, since loading is what may rewrite the file.
    const std::string before = Contents(u"\\Profile\\nbcacrt6.dat");
    ASSERT_TRUE(TlsSettings::InitGlobal());
    ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
    EXPECT_EQ(Titles(CERT_STORE_AUTHORITIES), c.authorities);
    EXPECT_EQ(Contents(u"\\Profile\\nbcacrt6.dat") != before, c.rewritten);
    EXPECT_EQ(Read(u"nbcacrt6.dat", "2").substr(0, 18), "version 0x5050031\n");
  }
}

TEST_F(BuiltinAuthoritiesTest, AnEqualStoredCertificateOnlyGainsTheBuiltInFlag) {
  Install(ROWS, NAMES);
  // At version 0x5050030 only the Root D row is new, and the store already holds its certificate.
  // The user's title and warn flag must survive, with no second entry beside it.
  Write(u"nbcacrt6.dat", 0x5050030, Entry("root_d", "Mine", "1 48 flag\n"));
  ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  EXPECT_EQ(Titles(CERT_STORE_AUTHORITIES), "Mine*W");
}

TEST_F(BuiltinAuthoritiesTest, AStoredCertificateIsReplacedOnlyByTheRule) {
  // A stored "Inter C" (warned) under Root A or under a root nobody
  // stored; a row of the same authority with another key; and a root of
  // Root A's name.
  struct Case {
    const char* row_name;
    const char* stored_name;
    int replace, keep_flags;
    const char* intermediates;
    const char* authorities;
  };
  const Case cases[] = {
      // Same issuer and subject, each verifies alone, one not self-signed.
      {"inter_c2", "inter_c", 1, 0, "Row*W", "Root A"},
      {"inter_c2", "inter_c", 1, 1, "Row*", "Root A"},
      {"inter_c2", "inter_c", 0, 0, "Stored CW", "Root A"},
      // Two roots of one name that do not sign each other.
      {"root_a2", "inter_c", 1, 0, "Stored CW", "Root A"},
      // Both verify alone only up to an issuer nobody stored.
      {"inter_e2", "inter_e", 1, 0, "Stored CW", "Root A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row_name) + " over " + c.stored_name + " " + std::to_string(c.replace) + std::to_string(c.keep_flags));
    TlsSettings::ReleaseGlobal();
    // The row's version lies just above the 0x5050030 of the authorities file, so it is considered
    // in each case.
    Install({Row(0x5050031, "Row", 0, 0, c.replace, c.keep_flags)}, {c.row_name});
    Write(u"nbcacrt6.dat", 0x5050030, Entry("root_a", "Root A"));
    Write(u"nbicacrt6.dat", 0x5050031, Entry(c.stored_name, "Stored C", "1 48 flag\n"));
    ASSERT_TRUE(TlsSettings::InitGlobal());
    ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
    EXPECT_EQ(Titles(CERT_STORE_INTERMEDIATE), c.intermediates);
    EXPECT_EQ(Titles(CERT_STORE_AUTHORITIES), c.authorities);
  }
}

TEST_F(BuiltinAuthoritiesTest, RunningOutOfMemoryStopsWithTheRowsDoneSoFar) {
  Install(ROWS, NAMES);
  const uint64_t runs = SweepAllocationFailures([&] {
    // Settings of its own rather than the global ones, so that every run starts with empty stores.
    // Creating them can itself run out of memory, which ends that run early.
    Own<TlsSettings> settings = TlsSettings::Create(0, 0);
    if (!settings) return;
    const int answer = InstallBuiltinAuthorities(settings.get(), 0);
    EXPECT_TRUE(answer == BUILTIN_INSTALL_DONE || answer == BUILTIN_INSTALL_NO_CHAIN);
    const int roots = settings->StoreList(CERT_STORE_AUTHORITIES)->Count();
    // ROWS has three usable roots, and a run cut short may have installed fewer.
    EXPECT_LE(roots, 3);
    for (ListItem* item = settings->StoreList(CERT_STORE_AUTHORITIES)->First(); item; item = item->Next()) {
      const CertStoreEntry& entry = *static_cast<CertStoreEntry*>(item);
      // An entry found in the list must be complete: a failure halfway through a row may lose that
      // row but not leave a part of it.
      EXPECT_TRUE(entry.builtin && !entry.Title().IsEmpty() && entry.Certificate().Length() > 0);
    }
  });
  // Guards against a sweep that ends after a few allocations and so proves little.
  EXPECT_GT(runs, 10u);
  EXPECT_EQ(InstallBuiltinAuthorities(nullptr, 0), BUILTIN_INSTALL_NO_SETTINGS);
}

}  // namespace

namespace {

using namespace settings_testing;
using BundleTest = SettingsFixture;

constexpr char BUNDLE[] = "/etc/ssl/certs/ca-certificates.crt";

// Matches the program's table against the system's bundle twice, here and in a separate Python
// script, and expects the same rows from both. It needs python3 and a bundle of more than 100
// certificates on the machine.
TEST_F(BundleTest, TheProgramsListGetsTheBundleCertificatesAPython3ScanMatches) {
  const std::string pem = ReadFile(BUNDLE);
  ASSERT_FALSE(pem.empty()) << BUNDLE;
  BundleCertificateSource source;
  ASSERT_EQ(source.Load(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()), STATUS_OK);
  EXPECT_GT(source.Count(), 100u);

  size_t count = 0;
  const BuiltinAuthority* rows = BuiltinAuthorityTable(&count);
  // Has to be changed together with the table whenever a row is added or removed.
  ASSERT_EQ(count, 92u);
  const std::string table = root_ + "/rows.txt";
  std::ofstream out(table);
  std::string ours;
  for (size_t i = 0; i < count; ++i) {
    // Rows without a subject are left out of both lists, so the script never sees them.
    if (rows[i].subject == nullptr) continue;
    out << i << '\t' << rows[i].subject << '\t' << rows[i].valid_from << '\t' << rows[i].valid_until << '\n';
    ByteArrayRecord der(4, 0xFFFFFFFFu);
    ASSERT_EQ(source.CertificateFor(rows[i], i, der), STATUS_OK);
    // A row with no match in the bundle is no error: the call succeeds and leaves the record
    // empty. Matches are gathered as one index per line, the form the script prints.
    if (der.Length() > 0) ours += std::to_string(i) + "\n";
  }
  // Closing flushes the rows to disk before the script opens the file.
  out.close();
  std::string theirs;
  FILE* pipe = popen(("python3 " + std::string(NIMBO_SOURCE_DIR) + "/core/security/tests/bundle_scan.py " + BUNDLE +
                      " " + table).c_str(),
                     "r");
  ASSERT_NE(pipe, nullptr);
  char line[64];
  while (fgets(line, sizeof line, pipe)) theirs += line;
  // The script's exit status is checked too, so output from a failed run is not taken for a
  // result.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(ours, theirs);
  // Without this, two empty lists would pass as agreement.
  EXPECT_FALSE(ours.empty());

  // A new store gets every matched row.
  SetBuiltinAuthorities(nullptr, 0, &source);
  ASSERT_TRUE(TlsSettings::InitGlobal());
  ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  int matched = 0;
  // One line feed was written for each match, so counting them gives the number of matched rows.
  for (char ch : ours) matched += ch == '\n';
  // The rows are spread over both stores, so only the sum can equal the matches.
  EXPECT_EQ(TlsSettings::Global()->StoreList(CERT_STORE_AUTHORITIES)->Count() +
                TlsSettings::Global()->StoreList(CERT_STORE_INTERMEDIATE)->Count(),
            matched);
  // The source is a local of this test, so its pointer must not stay installed after the test
  // returns.
  SetBuiltinAuthorities(nullptr, 0, nullptr);
}

}  // namespace
