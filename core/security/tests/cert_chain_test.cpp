/*
 * Checks certificate chains end to end, using real keys and certificates that the openssl command
 * line tool writes to a folder when the suite starts. A test brings up the core and the global TLS
 * settings, puts authorities or intermediates into the settings' stores, loads DER into a chain,
 * verifies it for a purpose, and then compares the answer, the error fields and the entries. The
 * OCSP fixture builds on a chain that is already verified, because a request needs the leaf's
 * issuer, and passes requests and answers to the tool through files in that folder. The stores and
 * the folder are shared state: a certificate must be signed after its issuer, and a store can be
 * filled once the global settings exist.
 */
#include "core/security/cert/cert_chain.h"

#include <gtest/gtest.h>

#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/language/file_bytes_reader.h"
#include "core/base/language/language_module.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/security/cert/cert_host_names.h"
#include "core/security/cert/cert_library.h"
#include "core/security/cert/pem_decode.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/security_module.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tls/tls_settings.h"

namespace {

// A certificate for the Diffie-Hellman key of a named group, on the
// request of another key, signed by the issuer with the digest.
void SignDh(const std::string& name, const std::string& request, const std::string& issuer,
            const std::string& digest) {
  // A Diffie-Hellman key cannot sign, so it cannot make a request of its own. The command borrows
  // another key's request for the subject and then swaps in the new public key with -force_pubkey.
  // All three certificates made this way therefore carry the subject of the request passed in, not
  // their own name. The && links stop at the first command that fails.
  RunTool("openssl genpkey -algorithm DH -pkeyopt group:ffdhe2048 -out " + name + ".key && openssl pkey -in " +
      name + ".key -pubout -out " + name + ".pub && openssl x509 -req -in " + request + ".csr -CA " + issuer +
      ".pem -CAkey " + issuer + ".key -CAcreateserial -force_pubkey " + name + ".pub -" + digest + " -days 30 -out " +
      name + ".pem");
}

// Returns the DER encoding of the subject, so that names can be compared byte for byte with what a
// chain reports.
Bytes SubjectOf(const Bytes& der) {
  // d2i_X509 moves the pointer it is given past the bytes it read, so it works on a copy.
  const unsigned char* cursor = der.data();
  X509* certificate = d2i_X509(nullptr, &cursor, long(der.size()));
  EXPECT_NE(certificate, nullptr);
  unsigned char* out = nullptr;
  // With a null output pointer the library allocates the buffer, which must go back through
  // OPENSSL_free. The name belongs to the certificate, so it is encoded before the certificate is
  // freed.
  int length = i2d_X509_NAME(X509_get_subject_name(certificate), &out);
  Bytes subject(out, out + length);
  OPENSSL_free(out);
  X509_free(certificate);
  return subject;
}

// Makes a string that the test macros compare by content and can print, where a raw character
// pointer would be compared by address.
std::u16string Text(const UniString& text) { return std::u16string(text.CStr()); }

// The extension texts of an authority and of a server leaf. Other tests count what LEAF holds: two
// DNS names, one address, one OCSP URL and one issuer URL, so a change here changes their expected
// values.
constexpr char CA[] = "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign, cRLSign";
constexpr char LEAF[] =
    "basicConstraints = CA:FALSE\nsubjectAltName = DNS:a.example, DNS:b.example, IP:127.0.0.1\n"
    "authorityInfoAccess = OCSP;URI:http://ocsp.example/, caIssuers;URI:http://ca.example/int.der";

// The language file of the tests: only the label of unnamed fields.
class LabelFileReader : public FileBytesReader {
 public:
  // Ignores the path and gives the same text for any file. The text's key 1483768932 is 0x58708464
  // in decimal, the label number the name test passes to TlsObjectLabel. The length leaves out the
  // literal's closing null.
  Status ReadWholeFile(const uni_char*, size_t, uint8_t** bytes, size_t* length) override {
    static const char FILE[] = "[Info]\nLanguage=en\n[Translation]\n1483768932=\"Name\"\n";
    *length = sizeof(FILE) - 1;
    *bytes = static_cast<uint8_t*>(CoreAlloc(*length));
    // The length is already set at this point, so a caller has to go by the status and not by the
    // length.
    if (*bytes == nullptr) return STATUS_NO_MEMORY;
    std::memcpy(*bytes, FILE, *length);
    return STATUS_OK;
  }
};

// One authority, an intermediate under it, and leaves with each problem,
// made by the crypto library's tool for the whole suite.
class TlsCertChainTest : public CoreFixture {
 protected:
  // The order matters: signing reads the issuer's certificate and key files, so every issuer is
  // made before the certificates under it. An empty issuer name makes a self-signed certificate.
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-chain");
    Request("root", "/CN=Root/O=Authority");
    Sign("root", "", CA);
    Request("int", "/CN=Intermediate");
    // A path length of 0 lets this authority sign leaves but no further authority. That is what
    // makes the chain through "deep" fail later on.
    Sign("int", "root", "basicConstraints = critical, CA:TRUE, pathlen:0\nkeyUsage = keyCertSign, cRLSign");
    // The name has no organisational unit, and its fields stand in a different order from the one
    // the chain reports. The names test relies on both.
    Request("leaf", "/C=AA/ST=Region/L=Town/O=Org/CN=Server");
    Sign("leaf", "int", LEAF);
    Request("self", "/CN=Self");
    Sign("self", "", "basicConstraints = CA:FALSE");
    Request("expired", "/CN=Expired");
    // Valid through the year 2000 alone. The dates test picks one moment before this window and
    // one inside it.
    SignDated("expired", "int", "20000101000000Z", "20010101000000Z");
    Request("future", "/CN=Future");
    SignDated("future", "int", "20900101000000Z", "20910101000000Z");
    // An intermediate that is no authority, and a leaf it signed.
    Request("notca", "/CN=NotCa");
    Sign("notca", "root", "basicConstraints = CA:FALSE");
    Request("undernotca", "/CN=UnderNotCa");
    Sign("undernotca", "notca", "basicConstraints = CA:FALSE");
    // One authority below the intermediate of path length 0.
    Request("deep", "/CN=Deep");
    Sign("deep", "int", CA);
    Request("underdeep", "/CN=UnderDeep");
    Sign("underdeep", "deep", "basicConstraints = CA:FALSE");
    Request("client", "/CN=Client");
    // One certificate serves both outcomes: its extended usage suits a client or any purpose, and
    // is refused for a server or for code signing.
    Sign("client", "int", "basicConstraints = CA:FALSE\nextendedKeyUsage = clientAuth");
    Request("signer", "/CN=Signer");
    Sign("signer", "int", "basicConstraints = CA:FALSE\nkeyUsage = digitalSignature\nextendedKeyUsage = codeSigning");
    // Keys of each kind, and Diffie-Hellman ones signed in each way.
    Request("rsa", "/CN=Rsa", "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048");
    Sign("rsa", "int", "basicConstraints = CA:FALSE");
    // DSA keys are generated from a parameter file, so the parameters have to be written before
    // the request asks for the key.
    RunTool("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa.param");
    Request("dsa", "/CN=Dsa", "openssl genpkey -paramfile dsa.param");
    Sign("dsa", "int", "basicConstraints = CA:FALSE");
    // The three Diffie-Hellman certificates differ in the signer's key or the digest. The key test
    // expects another type for each signer under SHA-1, and a third one for SHA-256.
    SignDh("dhrsa", "rsa", "rsa", "sha1");
    SignDh("dhdsa", "rsa", "dsa", "sha1");
    SignDh("dhnew", "rsa", "rsa", "sha256");
    // The intermediate's name on another key, and a leaf that names its
    // issuer only by name.
    Request("twin", "/CN=Intermediate");
    Sign("twin", "", CA);
    Request("named", "/CN=Named");
    Sign("named", "int", "basicConstraints = CA:FALSE\nauthorityKeyIdentifier = none");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    CoreFixture::SetUp();
    // The modules are installed before InitCore, and the global settings come after it, since
    // Store needs them.
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &module_), STATUS_OK);
    // Its file is read only by the tests that ask for texts.
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_TRUE(TlsSettings::InitGlobal());
    // The code signing cases verify against this purpose, so the test stops here if the library
    // gave it no number.
    ASSERT_NE(TlsCodeSigningPurpose(), 0);
  }

  // Puts a named certificate into one of the global stores. The entry carries the DER together
  // with the encoded subject, and the settings take ownership of it.
  void Store(int store, const std::string& name) {
    Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
    Bytes der = Der(name);
    Bytes subject = SubjectOf(der);
    ASSERT_EQ(entry->Certificate().Set(der.data(), der.size()), STATUS_OK);
    ASSERT_EQ(entry->SubjectName().Set(subject.data(), subject.size()), STATUS_OK);
    TlsSettings::Global()->AddStoreEntry(store, std::move(entry));
  }

  // The received certificates, leaf first.
  static std::vector<uint32_t> Flags(TlsCertChain& chain, uint32_t* filled) {
    // Problems are judged at the current time, so the flags depend on the dates in the
    // certificates. A missing list is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value, and the loop below checks the pointer again.
    Own<CertProblemEntry[]> list = chain.ProblemList(filled, time(nullptr));
    EXPECT_TRUE(list);
    std::vector<uint32_t> flags;
    for (uint32_t i = 0; list && i < *filled; ++i) flags.push_back(list[i].flags);
    return flags;
  }

  SecurityModule module_;
  // Declared before the language module, which holds its address: members are destroyed in reverse
  // order, so the reader outlives its user.
  LabelFileReader reader_;
  LanguageModule language_{&reader_};
};

TEST_F(TlsCertChainTest, AGoodChainVerifiesThroughTheStoresOnly) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  TlsCertChain chain;
  LoadChain(chain, {"leaf", "int"});
  ErrorFields info;
  // The chain sent holds leaf and intermediate, while the root comes from the authorities store.
  // The clean result is therefore three entries for two certificates sent.
  EXPECT_EQ(chain.Verify(TLS_VERIFY_SSL_SERVER, &info), 1);
  EXPECT_FALSE(chain.IsPending());
  EXPECT_EQ(info.Level(), ALERT_LEVEL_NONE);
  uint32_t filled = 0;
  // Leaf, intermediate, and the authority the verifier added.
  EXPECT_EQ(Flags(chain, &filled), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(Text(chain.Entry(0).subject_name), u"Server");
  EXPECT_EQ(Text(chain.Entry(0).issuer_name), u"Intermediate");
  EXPECT_EQ(Text(chain.Entry(2).subject_name), u"Root");
  EXPECT_NE(Text(chain.Entry(0).valid_until).find(u"GMT"), std::u16string::npos);
  CertificateMessage verified;
  // The verified copy includes the root that the server did not send, and its DER must match the
  // files byte for byte, leaf first.
  ASSERT_EQ(chain.CopyVerifiedChain(verified), STATUS_OK);
  auto& list = verified.Certificates().Vector();
  ASSERT_EQ(list.Count(), 3u);
  const std::vector<std::string> order = {"leaf", "int", "root"};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(Bytes(list.At(i)->Data(), list.At(i)->Data() + list.At(i)->Length()), Der(order[i])) << i;
  }
  // Compared by content with X509_cmp, so the issuer may be another object than the one in the
  // entry.
  EXPECT_EQ(chain.LeafIssuer() != nullptr && X509_cmp(chain.LeafIssuer(), chain.Entry(1).certificate) == 0, true);
  EXPECT_EQ(Text(chain.Entry(0).subject_name), u"Server");
  // Fingerprints of the DER the server sent.
  EXPECT_EQ(chain.Md5Fingerprint(0)->Length(), 16u);
  // An MD5 digest has 16 bytes and a SHA-1 digest 20, whatever the size of the certificate.
  EXPECT_EQ(chain.Sha1Fingerprint(1)->Length(), 20u);
  // A second run gives the same answer.
  EXPECT_EQ(chain.Verify(TLS_VERIFY_SSL_SERVER, &info), 1);
  EXPECT_EQ(Flags(chain, &filled), (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(TlsCertChainTest, TheIntermediateStoreCompletesAChainButAnchorsNone) {
  Store(TlsSettings::STORE_INTERMEDIATE, "int");
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  {
    // The inner scope destroys this chain before the global settings are released below.
    TlsCertChain chain;
    LoadChain(chain, {"leaf"});
    ErrorFields info;
    EXPECT_EQ(chain.Verify(TLS_VERIFY_SSL_SERVER, &info), 1);
    uint32_t filled = 0;
    EXPECT_EQ(Flags(chain, &filled), (std::vector<uint32_t>{0, 0, 0}));
    // Added issuers take their entries in the order the verifier reports
    // on them, from the top down.
    EXPECT_EQ(Text(chain.Entry(1).subject_name), u"Root");
    EXPECT_EQ(Text(chain.Entry(2).subject_name), u"Intermediate");
  }
  // A self-signed certificate in the intermediate store is no authority.
  TlsSettings::ReleaseGlobal();
  // Starting the settings afresh drops the root and the intermediate stored above, so what follows
  // sees an intermediate store with the root in it and no authority at all.
  ASSERT_TRUE(TlsSettings::InitGlobal());
  Store(TlsSettings::STORE_INTERMEDIATE, "root");
  TlsCertChain chain;
  LoadChain(chain, {"leaf", "int"});
  ErrorFields info;
  chain.Verify(TLS_VERIFY_SSL_SERVER, &info);
  uint32_t filled = 0;
  // Two entries and not three: the root from the intermediate store is not added, and the chain
  // ends at the intermediate, whose issuer counts as unknown.
  EXPECT_EQ(Flags(chain, &filled), (std::vector<uint32_t>{0, CERT_PROBLEM_ISSUER_UNKNOWN}));
  ASSERT_NE(chain.Top(), nullptr);
  EXPECT_EQ(X509_cmp(chain.Top(), chain.Entry(1).certificate), 0)
      << X509_NAME_oneline(X509_get_subject_name(chain.Top()), nullptr, 0);
}

// What each problem does to the entries, the chain's error and the answer.
TEST_F(TlsCertChainTest, EachProblemMarksItsCertificate) {
  struct Case {
    std::vector<std::string> sent;
    int purpose;
    int answer;
    uint32_t level, description;
    std::vector<uint32_t> flags;
  };
  // There are two kinds of outcome. An unknown issuer or a date problem still answers 1 and marks
  // the entry, and an unknown issuer even leaves the error level at 0, so the flag is the one sign
  // of it. A wrong purpose, a signer that is no authority or an exceeded path length answers 0.
  // Example: sending "expired" and "int" answers 1 with three flags, the first expired and the
  // other two 0, the last being the root from the store.
  const Case cases[] = {
      {{"self"}, TLS_VERIFY_SSL_SERVER, 1, 0, 511, {CERT_PROBLEM_ISSUER_UNKNOWN}},
      {{"leaf"}, TLS_VERIFY_SSL_SERVER, 1, 0, 511, {CERT_PROBLEM_ISSUER_UNKNOWN}},
      {{"expired", "int"}, TLS_VERIFY_SSL_SERVER, 1, 2, 45, {CERT_PROBLEM_EXPIRED, 0, 0}},
      {{"future", "int"}, TLS_VERIFY_SSL_SERVER, 1, 1, 317, {CERT_PROBLEM_NOT_YET_VALID, 0, 0}},
      {{"undernotca", "notca"}, TLS_VERIFY_SSL_SERVER, 0, 2, 554, {}},
      {{"underdeep", "deep", "int"}, TLS_VERIFY_SSL_SERVER, 0, 2, 554, {}},
      {{"client", "int"}, TLS_VERIFY_SSL_SERVER, 0, 2, 554, {}},
      {{"client", "int"}, TLS_VERIFY_SSL_CLIENT, 1, 0, 511, {0, 0, 0}},
      {{"client", "int"}, TLS_VERIFY_ANY, 1, 0, 511, {0, 0, 0}},
      {{"signer", "int"}, TLS_VERIFY_CODE_SIGNING, 1, 0, 511, {0, 0, 0}},
      {{"client", "int"}, TLS_VERIFY_CODE_SIGNING, 0, 2, 554, {}},
      {{"signer", "int"}, TLS_VERIFY_SSL_SERVER, 0, 2, 554, {}},
  };
  // Stored once for all cases, because the settings are global while each case makes a new chain.
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent[0] + " purpose " + std::to_string(c.purpose));
    TlsCertChain chain;
    LoadChain(chain, c.sent);
    ErrorFields info;
    EXPECT_EQ(chain.Verify(c.purpose, &info), c.answer);
    EXPECT_EQ(info.Level(), c.level);
    EXPECT_EQ(info.Description(), c.description);
    uint32_t filled = 0;
    std::vector<uint32_t> flags = Flags(chain, &filled);
    if (c.answer == 1) {
      EXPECT_EQ(flags, c.flags);
    } else {
      // On a refusal the expected flags are left empty in the table. The test asks that some entry
      // is marked as rejected and does not check which one.
      bool rejected = false;
      for (uint32_t f : flags) rejected |= (f & CERT_PROBLEM_REJECTED) != 0;
      EXPECT_TRUE(rejected);
    }
  }
}

TEST_F(TlsCertChainTest, ABrokenSignatureIsRefused) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  Bytes der = Der("leaf");
  // The signature is the last field of a certificate, so the fifth byte from the end lies inside
  // it. The structure still decodes and loading succeeds, and the damage shows when the signature
  // is verified.
  der[der.size() - 5] ^= 0x55;
  CertificateMessage message;
  auto& list = message.Certificates().Vector();
  ASSERT_EQ(list.SetCount(1), STATUS_OK);
  ASSERT_EQ(list.At(0)->Set(der.data(), der.size()), STATUS_OK);
  TlsCertChain chain;
  ASSERT_TRUE(chain.LoadMessage(message));
  // An empty record is refused as an intermediate.
  ASSERT_TRUE(chain.AddIntermediate(ByteArrayRecord()) == false);
  // Reset clears the error state but keeps the loaded leaf, which is verified below as entry 0.
  chain.Reset();
  Bytes intermediate = Der("int");
  ByteArrayRecord record;
  ASSERT_EQ(record.Set(intermediate.data(), intermediate.size()), STATUS_OK);
  ASSERT_TRUE(chain.AddIntermediate(record));
  ErrorFields info;
  EXPECT_EQ(chain.Verify(TLS_VERIFY_SSL_SERVER, &info), 0);
  EXPECT_EQ(info.Description(), 554u);
  EXPECT_TRUE(chain.Entry(0).rejected);
}

// Decoded certificates are kept and shared: each chain must still hold the
// certificate of its own bytes while later ones push the kept ones out, and
// after the whole set is let go.
TEST_F(TlsCertChainTest, EveryChainKeepsTheCertificateOfItsOwnBytes) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  const std::vector<std::string> names = {"root", "int",  "leaf",   "self",   "expired", "future", "notca",
                                          "undernotca", "deep", "underdeep", "client", "signer", "rsa",
                                          "dsa", "dhrsa", "dhdsa", "dhnew", "twin", "named"};
  std::vector<Own<TlsCertChain>> chains;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      Bytes der = Der(name);
      ByteArrayRecord record;
      ASSERT_EQ(record.Set(der.data(), der.size()), STATUS_OK);
      chains.push_back(MakeOwn<TlsCertChain>());
      ASSERT_TRUE(chains.back()->LoadCertificate(record)) << name;
    }
    // The chains of the first round live on across this call, and the second round loads the same
    // bytes again after it.
    if (round == 0) TlsFreeVerifierStore();
  }
  // The list holds 19 names and both rounds append in that order, so chain 21 belongs to name 21 %
  // 19 = 2, the leaf.
  for (size_t i = 0; i < chains.size(); ++i) {
    ByteArrayRecord subject;
    ASSERT_EQ(chains[i]->SubjectName(0, subject), STATUS_OK);
    EXPECT_EQ(Bytes(subject.Data(), subject.Data() + subject.Length()), SubjectOf(Der(names[i % names.size()])))
        << names[i % names.size()];
  }
  // The leaf with one byte of its signature changed is a certificate of its
  // own, refused, while the kept one still verifies, in either order.
  Bytes intermediate_der = Der("int");
  ByteArrayRecord intermediate;
  ASSERT_EQ(intermediate.Set(intermediate_der.data(), intermediate_der.size()), STATUS_OK);
  // Gives four loads: broken then whole, and whole then broken. The two forms share length,
  // subject, serial number and key and differ in one byte, so a kept certificate found by anything
  // less than its full bytes would turn one of the answers around.
  for (bool broken_first : {true, false}) {
    for (bool broken : {broken_first, !broken_first}) {
      Bytes der = Der("leaf");
      if (broken) der[der.size() - 5] ^= 0x55;
      ByteArrayRecord record;
      ASSERT_EQ(record.Set(der.data(), der.size()), STATUS_OK);
      TlsCertChain chain;
      ASSERT_TRUE(chain.LoadCertificate(record));
      ASSERT_TRUE(chain.AddIntermediate(intermediate));
      ErrorFields info;
      EXPECT_EQ(chain.Verify(TLS_VERIFY_SSL_SERVER, &info), broken ? 0 : 1) << broken_first << broken;
    }
  }
}

TEST_F(TlsCertChainTest, NothingToVerifyAndUndecodableCertificates) {
  TlsCertChain empty;
  ErrorFields info;
  // A chain without certificates is refused with an error, not accepted as having no problems.
  EXPECT_EQ(empty.Verify(TLS_VERIFY_SSL_SERVER, &info), 0);
  EXPECT_EQ(info.Level(), ALERT_LEVEL_UNSPECIFIED);
  EXPECT_EQ(info.Description(), 41u);

  Bytes der = Der("leaf");
  // Covers no bytes, a lone tag, half a certificate and one byte too few, where the outer length
  // promises more than is there. A new chain is used for each cut because the failed load leaves
  // its error pending.
  for (size_t cut : {size_t(0), size_t(1), der.size() / 2, der.size() - 1}) {
    TlsCertChain chain;
    ByteArrayRecord record;
    ASSERT_EQ(record.Set(der.data(), cut), STATUS_OK);
    EXPECT_FALSE(chain.LoadCertificate(record)) << cut;
    EXPECT_TRUE(chain.IsPending());
    EXPECT_EQ(chain.Count(), 0u);
  }
}

TEST_F(TlsCertChainTest, NamesAndDates) {
  TlsCertChain chain;
  LoadChain(chain, {"leaf", "int"});
  TlsTextList fields;
  ASSERT_EQ(chain.SubjectFields(0, fields), STATUS_OK);
  ASSERT_EQ(fields.GetCount(), 5);
  // The first five places are fixed. The leaf has nothing for the third, which stays as an empty
  // text so that the later ones keep their index, and the region and country share the last one.
  const std::u16string expected[] = {u"Server", u"Org", u"", u"Town", u"Region, AA"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(*fields.Get(i)), expected[i]) << i;
  ASSERT_EQ(chain.IssuerFields(1, fields), STATUS_OK);
  EXPECT_EQ(Text(*fields.Get(0)), u"Root");
  EXPECT_EQ(Text(*fields.Get(1)), u"Authority");
  // An index past the count is no error: the call succeeds and empties the list, which still held
  // the issuer's fields from above.
  ASSERT_EQ(chain.SubjectFields(2, fields), STATUS_OK);
  EXPECT_EQ(fields.GetCount(), 0);

  ByteArrayRecord name;
  ASSERT_EQ(chain.IssuerName(0, name), STATUS_OK);
  // The issuer name is the encoded form and must equal the intermediate's subject byte for byte.
  EXPECT_EQ(Bytes(name.Data(), name.Data() + name.Length()), SubjectOf(Der("int")));
  ASSERT_EQ(chain.SubjectName(5, name), STATUS_OK);
  EXPECT_EQ(name.Length(), 0u);

  EXPECT_FALSE(chain.IsSelfIssued(0));
  TlsCertChain self;
  LoadChain(self, {"self"});
  EXPECT_TRUE(self.IsSelfIssued(0));

  TlsCertChain expired;
  LoadChain(expired, {"expired"});
  struct tm year{};
  year.tm_mday = 1;
  year.tm_year = 99;  // 1999
  // timegm reads the fields as UTC, which keeps the result independent of the machine's time zone.
  // This is 1 January 1999; the second moment is 1 July 2000, since months count from 0.
  time_t before = timegm(&year);
  year.tm_year = 100;
  year.tm_mon = 6;
  time_t within = timegm(&year);
  // The answers are 1 before the period, 0 within it and 2 after it.
  EXPECT_EQ(expired.CheckValidity(0, before), 1);
  EXPECT_EQ(expired.CheckValidity(0, within), 0);
  EXPECT_EQ(expired.CheckValidity(0, time(nullptr)), 2);
  // Past the count the answer is 0 as well, so 0 alone does not prove that a certificate is there.
  EXPECT_EQ(expired.CheckValidity(1, time(nullptr)), 0);
}

TEST_F(TlsCertChainTest, FieldsBeyondTheFixedPlacesAreLabelled) {
  X509_NAME* name = X509_NAME_new();
  ASSERT_NE(name, nullptr);
  auto add = [&](const char* field, const char* value) {
    // A length of -1 makes the library measure the string, a position of -1 appends it, and the
    // final 0 starts a new name component, so entries keep the order of the calls.
    ASSERT_EQ(X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, reinterpret_cast<const unsigned char*>(value),
                                         -1, -1, 0), 1);
  };
  add("CN", "Server");
  add("emailAddress", "a@example");
  add("1.2.3.4", "Value");
  TlsTextList fields;
  // Without a language file the unknown field shows its number alone.
  ASSERT_EQ(TlsNameFields(name, fields), 0);
  // Five fixed places, empty ones included, plus one text for each of the two other fields.
  ASSERT_EQ(fields.GetCount(), 7);
  EXPECT_EQ(Text(*fields.Get(0)), u"Server");
  EXPECT_EQ(Text(*fields.Get(5)), u"emailAddress: a@example");
  EXPECT_EQ(Text(*fields.Get(6)), u"1.2.3.4: Value");

  CoreStartupInfo info;
  info.language_file_name = u"english.lng";
  // Init runs inside a recovery frame, which gives its outcome back as a status.
  ASSERT_EQ(RecoveryFrame::Run([&] { language_.Init(info); }), STATUS_OK);
  ASSERT_EQ(TlsNameFields(name, fields), 0);
  EXPECT_EQ(Text(*fields.Get(5)), u"emailAddress: a@example");
  // The file's label "Name" now stands before the bare number. The e-mail field is unchanged,
  // because the library knows a name for it.
  EXPECT_EQ(Text(*fields.Get(6)), u"Name 1.2.3.4: Value");
  UniString label;
  int nid = -1;
  // A field the library knows gives its identifier, and an unknown one gives 0. The starting value
  // of -1 shows that the call really writes it.
  ASSERT_EQ(TlsObjectLabel(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, 1)), 0x58708464, label, &nid),
            STATUS_OK);
  EXPECT_EQ(nid, NID_pkcs9_emailAddress);
  ASSERT_EQ(TlsObjectLabel(X509_NAME_ENTRY_get_object(X509_NAME_get_entry(name, 2)), 0x58708464, label, &nid),
            STATUS_OK);
  EXPECT_EQ(nid, 0);
  X509_NAME_free(name);
}

TEST(TlsNameTextTest, EscapesAndStringTypes) {
  UniString text;
  // Control bytes become a backslash, an x and two hex digits, and other bytes become the
  // character of the same number. 0x7F and 0x9F are escaped, while 0xA0, the next after 0x9F, is
  // kept.
  const uint8_t bytes[] = {0x41, 0x0A, 0x42, 0x7F, 0xA0, 0x9F, 0xFF};
  ASSERT_EQ(TlsEscapeBytes(bytes, sizeof(bytes), text), STATUS_OK);
  EXPECT_EQ(Text(text), u"A\\x0AB\\x7F\u00A0\\x9F\u00FF");

  struct Case {
    int type;
    Bytes value;
    std::u16string text;
  };
  // The same bytes mean different text by string type. A BMP string has two bytes per character,
  // high byte first, so 04 10 is U+0410. In UTF-8 the bytes D0 90 give that same character, and in
  // a T61 string E9 is one character by itself. A null inside the value is escaped and does not
  // cut the text short.
  const Case cases[] = {
      {V_ASN1_BMPSTRING, {0x04, 0x10, 0x00, 0x41}, u"\u0410A"},
      {V_ASN1_UTF8STRING, {0xD0, 0x90, 0x41}, u"\u0410A"},
      {V_ASN1_PRINTABLESTRING, {0x41, 0x00, 0x42}, u"A\\x00B"},
      {V_ASN1_T61STRING, {0xE9, 0x01}, u"\u00E9\\x01"},
  };
  for (const Case& c : cases) {
    ASN1_STRING* value = ASN1_STRING_type_new(c.type);
    ASSERT_EQ(ASN1_STRING_set(value, c.value.data(), int(c.value.size())), 1);
    EXPECT_EQ(TlsAsn1Text(value, text), STATUS_OK);
    EXPECT_EQ(Text(text), c.text) << c.type;
    ASN1_STRING_free(value);
  }
}

TEST_F(TlsCertChainTest, ServerNamesOfTheCertificate) {
  TlsCertChain chain;
  LoadChain(chain, {"leaf"});
  CertHostNames names(nullptr);
  chain.CollectServerNames(0, names);
  EXPECT_FALSE(names.IsPending());
  ASSERT_EQ(names.DnsNames().GetCount(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.DnsNames().Get(1)->Data()),
                        names.DnsNames().Get(1)->Length()),
            "b.example");
  ASSERT_EQ(names.IpAddresses().GetCount(), 1);
  EXPECT_EQ(Bytes(names.IpAddresses().Get(0)->Data(), names.IpAddresses().Get(0)->Data() + 4),
            (Bytes{127, 0, 0, 1}));
  ASSERT_EQ(names.CommonNames().GetCount(), 1);
  std::string joined(reinterpret_cast<const char*>(names.JoinedNames().Data()), names.JoinedNames().Length());
  // The address is joined as four raw bytes, not as digits. Two of them are null, so the length is
  // given: 9 + 1 + 9 + 1 + 4 + 1 + 6 = 31.
  EXPECT_EQ(joined, std::string("a.example;b.example;\x7f\0\0\x01;Server", 31));
  // Past the count: the lists are emptied.
  chain.CollectServerNames(3, names);
  EXPECT_EQ(names.DnsNames().GetCount(), 0);
  EXPECT_EQ(names.CommonNames().GetCount(), 0);
}

TEST_F(TlsCertChainTest, EachKeyGivesItsKindSizeAndHash) {
  struct Case {
    const char* name;
    int type;
    int key_type;
    int bits;
    bool identified;  // the tool wrote a key identifier
  };
  // The type depends on both the key and the signature: "dhrsa" and "dhnew" have the same kind of
  // key and signer, yet the SHA-1 signature gives 3 and the SHA-256 one gives 511. The leaf's
  // 256-bit key is none of the three named kinds.
  const Case cases[] = {
      {"rsa", 1, TlsPublicKey::RSA, 2048, true},      {"dsa", 2, TlsPublicKey::DSA, 1024, true},
      {"dhrsa", 3, TlsPublicKey::DH, 2048, false},    {"dhdsa", 4, TlsPublicKey::DH, 2048, false},
      {"dhnew", 511, TlsPublicKey::DH, 2048, false},  {"leaf", 511, TlsPublicKey::OTHER, 256, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsCertChain chain;
    // The intermediate follows every certificate, even those it did not sign. That does no harm
    // here, as the chain is read and not verified.
    LoadChain(chain, {c.name, "int"});
    EXPECT_EQ(chain.CertificateType(0), c.type);
    EXPECT_EQ(chain.KeyBits(0), c.bits);
    Own<TlsPublicKey> key = chain.PublicKey(0);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->KeyType(), c.key_type);
    // The key identifier the tool wrote is the same hash of the key bits.
    ByteArrayRecord hash;
    ASSERT_EQ(chain.PublicKeyHash(0, hash), STATUS_OK);
    EXPECT_EQ(hash.Length(), 20u);
    const ASN1_OCTET_STRING* identifier = X509_get0_subject_key_id(chain.Entry(0).certificate);
    // Presence is compared with the table first, so a missing identifier fails the test and does
    // not quietly skip the comparison.
    ASSERT_EQ(identifier != nullptr, c.identified);
    if (identifier) {
      EXPECT_EQ(Bytes(hash.Data(), hash.Data() + hash.Length()),
                Bytes(ASN1_STRING_get0_data(identifier),
                      ASN1_STRING_get0_data(identifier) + ASN1_STRING_length(identifier)));
    }
    // The intermediate's own key, and nothing past the count.
    EXPECT_EQ(chain.KeyBits(1), 256);
    EXPECT_EQ(chain.CertificateType(2), 511);
    EXPECT_EQ(chain.KeyBits(2), 0);
    EXPECT_FALSE(chain.PublicKey(2));
    // The record still holds the 20 bytes from above, so a length of 0 shows that the call empties
    // it.
    ASSERT_EQ(chain.PublicKeyHash(2, hash), STATUS_OK);
    EXPECT_EQ(hash.Length(), 0u);
  }
}

TEST_F(TlsCertChainTest, AReplacedCertificateTakesEveryPlaceOfTheOld) {
  TlsCertChain chain;
  // "deep" did not sign "client", so verification finds no issuer and the top is the leaf itself.
  // One certificate then sits in several places of the chain, and the replacement must reach all
  // of them.
  LoadChain(chain, {"client", "deep"});
  ErrorFields info;
  chain.Verify(TLS_VERIFY_ANY, &info);
  ASSERT_EQ(chain.Top(), chain.Entry(0).certificate);
  // The leaf first: the verifier's set, the leaf and the top follow it.
  Bytes signer = Der("signer");
  ByteArrayRecord der;
  ASSERT_EQ(der.Set(signer.data(), signer.size()), STATUS_OK);
  ASSERT_TRUE(chain.ReplaceCertificate(0, der));
  // These compare addresses: a leaf or top pointer left on the old certificate would differ from
  // the entry.
  EXPECT_EQ(chain.Leaf(), chain.Entry(0).certificate);
  EXPECT_EQ(chain.Top(), chain.Entry(0).certificate);
  // A new chain loaded from the same bytes supplies the reference fingerprints, which shows that
  // none computed for the old certificate is still in use.
  Own<TlsCertChain> fresh = MakeOwn<TlsCertChain>();
  ASSERT_TRUE(fresh->LoadCertificate(der));
  EXPECT_EQ(chain.Sha1Fingerprint(0)->Length(), 20u);
  EXPECT_TRUE(chain.Sha1Fingerprint(0)->Equals(*fresh->Sha1Fingerprint(0)));
  EXPECT_TRUE(chain.Md5Fingerprint(0)->Equals(*fresh->Md5Fingerprint(0)));
  // A copy is made from the verifier's set: it has the new leaf too.
  Own<TlsCertChain> copy = chain.Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(X509_cmp(copy->Leaf(), chain.Leaf()), 0);
  // Then the wrong intermediate; the chain now verifies whole.
  Bytes intermediate = Der("int");
  ASSERT_EQ(der.Set(intermediate.data(), intermediate.size()), STATUS_OK);
  ASSERT_TRUE(chain.ReplaceCertificate(1, der));
  // The authority is stored only now, so the first verification above ran without any.
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  EXPECT_EQ(chain.Verify(TLS_VERIFY_ANY, &info), 1);
  EXPECT_FALSE(chain.IsPending());
  uint32_t filled = 0;
  EXPECT_EQ(Flags(chain, &filled), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(Text(chain.Entry(0).subject_name), u"Signer");
  EXPECT_EQ(Text(chain.Entry(1).subject_name), u"Intermediate");

  // Nothing changes past the count, for an empty record or for bytes that
  // are no certificate.
  X509* kept = chain.Entry(1).certificate;
  ByteArrayRecord empty;
  // The record still holds the valid intermediate, so the index is the reason for this refusal.
  EXPECT_FALSE(chain.ReplaceCertificate(2, der));
  EXPECT_FALSE(chain.ReplaceCertificate(1, empty));
  EXPECT_FALSE(chain.IsPending());
  // A well-formed DER sequence holding the integer 5. It passes as ASN.1 but not as a certificate,
  // and unlike the two refusals before it leaves an error.
  const uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  ASSERT_EQ(der.Set(junk, sizeof(junk)), STATUS_OK);
  EXPECT_FALSE(chain.ReplaceCertificate(1, der));
  EXPECT_EQ(chain.Error().Description(), 50u);
  EXPECT_EQ(chain.Entry(1).certificate, kept);
}

TEST_F(TlsCertChainTest, TheTopIssuerIsTheGivenCertificate) {
  TlsCertChain chain;
  ErrorFields info;
  Bytes intermediate = Der("int");
  ByteArrayRecord der;
  ASSERT_EQ(der.Set(intermediate.data(), intermediate.size()), STATUS_OK);
  // Not verified yet: no top.
  LoadChain(chain, {"named"});
  // The top is set by verification, so asking before that is an error and not a plain no.
  EXPECT_EQ(chain.CheckTopIssuer(der, &info, true), 0);
  EXPECT_EQ(info.Description(), uint32_t(ALERT_ILLEGAL_PARAMETER));
  chain.Verify(TLS_VERIFY_ANY, &info);
  ASSERT_EQ(chain.Top(), chain.Entry(0).certificate);
  constexpr uint32_t NONE = ALERT_NO_DESCRIPTION;
  struct Case {
    const char* issuer;
    bool verify_signature;
    int answer;
    uint32_t description;
  };
  // The top certificate names "Intermediate" as its issuer, which both "int" and "twin" are
  // called. The root has another name and gets 0 without any error. "named" is the top certificate
  // itself and is accepted too.
  const Case cases[] = {
      {"int", true, 1, NONE},
      {"int", false, 1, NONE},
      // The same name on another key: only the signature tells them apart.
      {"twin", false, 1, NONE},
      {"twin", true, 0, 554},
      {"root", true, 0, NONE},
      {"named", false, 1, NONE},
      {"", true, 0, uint32_t(ALERT_INTERNAL_ERROR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.issuer) + (c.verify_signature ? " signed" : ""));
    // Clears the error of the case before, and of the first call above, while the verified top
    // remains for the next check.
    chain.Reset();
    ErrorFields out;
    // An empty issuer name stands for an empty DER sequence, which does not decode as a
    // certificate.
    Bytes given = *c.issuer ? Der(c.issuer) : Bytes{0x30, 0x00};
    ASSERT_EQ(der.Set(given.data(), given.size()), STATUS_OK);
    EXPECT_EQ(chain.CheckTopIssuer(der, &out, c.verify_signature), c.answer);
    EXPECT_EQ(out.Description(), c.description);
    // An answer of 0 has two meanings, told apart here: a certificate that does not fit leaves the
    // chain without an error, while a bad signature or undecodable bytes leave one pending.
    EXPECT_EQ(chain.IsPending(), c.description != NONE);
  }
}

TEST_F(TlsCertChainTest, RunningOutOfMemoryLeavesAConsistentChain) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  // The message is built outside the sweep, so the failures hit the chain's work and not the
  // preparation.
  CertificateMessage message;
  auto& list = message.Certificates().Vector();
  ASSERT_EQ(list.SetCount(2), STATUS_OK);
  Bytes leaf = Der("leaf"), intermediate = Der("int");
  ASSERT_EQ(list.At(0)->Set(leaf.data(), leaf.size()), STATUS_OK);
  ASSERT_EQ(list.At(1)->Set(intermediate.data(), intermediate.size()), STATUS_OK);
  // The body runs many times and has to accept a failure at any step: it returns early where one
  // is reported and checks the full result where none is.
  uint64_t runs = SweepAllocationFailures([&] {
    TlsCertChain chain;
    if (chain.IsPending()) return;
    if (!chain.LoadMessage(message)) {
      // A failed load must not leave the chain half filled: no certificate remains, even if the
      // first had already been decoded.
      EXPECT_EQ(chain.Count(), 0u);
      EXPECT_EQ(chain.Error().Description(), uint32_t(ALERT_OUT_OF_MEMORY));
      return;
    }
    ErrorFields info;
    int verified = chain.Verify(TLS_VERIFY_SSL_SERVER, &info);
    if (chain.IsPending()) {
      EXPECT_EQ(info.Description(), uint32_t(ALERT_OUT_OF_MEMORY));
      return;
    }
    // With no error pending the answer must be right. Lack of memory may not pass itself off as a
    // refused chain.
    EXPECT_EQ(verified, 1);
    uint32_t filled = 0;
    Own<CertProblemEntry[]> problems = chain.ProblemList(&filled, time(nullptr));
    // A null list is accepted as another form of failure, and so is a null clone below.
    if (!problems) return;
    EXPECT_EQ(filled, 3u);
    for (uint32_t i = 0; i < filled; ++i) EXPECT_EQ(problems[i].flags, 0u) << i;
    CertHostNames names(nullptr);
    chain.CollectServerNames(0, names);
    if (!names.IsPending()) {
      EXPECT_EQ(names.DnsNames().GetCount(), 2);
    }
    Own<TlsCertChain> copy = chain.Clone();
    if (copy) {
      EXPECT_EQ(copy->Count(), 2u);
    }
  });
  // Guards against a sweep that ends after the first few allocations and so checks almost nothing.
  EXPECT_GT(runs, 10u);
}

TEST_F(TlsCertChainTest, ACloneVerifiesAsTheOriginal) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  TlsCertChain chain;
  LoadChain(chain, {"expired", "int"});
  // Cloned before any verification, so the copy has to reach the expiry error by itself.
  Own<TlsCertChain> copy = chain.Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Count(), 2u);
  ErrorFields info;
  EXPECT_EQ(copy->Verify(TLS_VERIFY_SSL_SERVER, &info), 1);
  EXPECT_EQ(info.Description(), 45u);
  // The store is made again after the library's cleanup.
  TlsCleanupLibrary();
  // The first chain and its copy are still alive across the cleanup and are destroyed when the
  // test ends.
  ASSERT_EQ(TlsInitLibrary(), 1);
  TlsCertChain again;
  LoadChain(again, {"leaf", "int"});
  EXPECT_EQ(again.Verify(TLS_VERIFY_SSL_SERVER, &info), 1);
}

void WriteFile(const std::string& name, const ByteArray& bytes) {
  // Binary mode keeps the bytes as they are. The stream is a temporary, closed at the end of the
  // statement, so the file is complete when the tool reads it.
  std::ofstream(g_cert_dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.Data()), std::streamsize(bytes.Length()));
}

// Takes a string with its own length, so that answers containing null bytes survive whole.
Own<ByteArrayRecord> Record(const std::string& bytes) {
  Own<ByteArrayRecord> record = MakeOwn<ByteArrayRecord>();
  EXPECT_EQ(record->Set(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), STATUS_OK);
  return record;
}

// The leaf's status under the intermediate, answered by the tool's
// responder from an index file, signed by the given certificate and key.
class TlsOcspTest : public TlsCertChainTest {
 protected:
  // The steps build on each other: the base brings up the settings, the store supplies the root,
  // and verification finds the issuer the request is made from. The request is written to the file
  // that Answer hands to the tool.
  void SetUp() override {
    TlsCertChainTest::SetUp();
    Store(TlsSettings::STORE_AUTHORITIES, "root");
    LoadChain(chain_, {"leaf", "int"});
    ErrorFields info;
    ASSERT_EQ(chain_.Verify(TLS_VERIFY_SSL_SERVER, &info), 1);
    TlsTextList urls;
    ByteArrayRecord request;
    ASSERT_EQ(chain_.MakeOcspRequest(urls, request, ByteArrayRecord()), 0);
    ASSERT_EQ(urls.GetCount(), 1);
    EXPECT_EQ(Text(*urls.Get(0)), u"http://ocsp.example/");
    WriteFile("req.der", request);
    std::string serial = ReadFile(g_cert_dir + "/leaf.serial");
    // The first test of the suite writes the serial number to a file, and the later ones read it
    // back without running the tool.
    if (serial.empty()) {
      RunTool("openssl x509 -in leaf.pem -noout -serial | sed 's/serial=//' > leaf.serial");
      serial = ReadFile(g_cert_dir + "/leaf.serial");
    }
    serial_ = serial.substr(0, serial.find('\n'));
  }

  // Writes the index, lets the tool answer the stored request and reads the result. The files are
  // overwritten by each call, so the answer is copied into a record before the next one.
  Own<ByteArrayRecord> Answer(const std::string& index, const std::string& signer) {
    std::ofstream(g_cert_dir + "/index.txt") << index;
    RunTool("openssl ocsp -index index.txt -rsigner " + signer + ".pem -rkey " + signer +
        ".key -CA int.pem -reqin req.der -respout resp.der -ndays 1");
    return Record(ReadFile(g_cert_dir + "/resp.der"));
  }

  TlsCertChain chain_;
  std::string serial_;
};

TEST_F(TlsOcspTest, AnswersOfTheResponder) {
  struct Case {
    const char* what;
    std::string index;
    std::string signer;
    int result;
    uint32_t description;
    uint32_t text_id;
  };
  const std::string entry = "\t300101000000Z\t";
  // An index line has tab-separated fields: status, expiry, revocation, serial, file and subject.
  // For a good certificate the tab ending "entry" meets the one starting "rest", which leaves the
  // revocation field empty; a revoked one puts its date and reason between them.
  const std::string rest = "\t" + serial_ + "\tunknown\t/CN=Server\n";
  // An empty index makes the responder answer "unknown", which passes like a good answer. The
  // badly signed case has a good status in the index and still fails, since "self" is neither the
  // issuer nor appointed by it. The two revocation reasons share a description and differ in the
  // text id.
  const Case cases[] = {
      {"good", "V" + entry + rest, "int", 0, 0, 0},
      {"revoked", "R" + entry + "200101000000Z,keyCompromise" + rest, "int", 255, 44, 0x1495EF81},
      {"superseded", "R" + entry + "200101000000Z,superseded" + rest, "int", 255, 44, 0xC248CC8E},
      {"unknown", "", "int", 0, 0, 0},
      {"badly signed", "V" + entry + rest, "self", 255, 1322, 0x47D70544},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chain_.Reset();
    EXPECT_EQ(chain_.CheckOcspResponse(*Answer(c.index, c.signer)), c.result);
    // For a result of 0 the table's description is not used; the chain must then show no error.
    EXPECT_EQ(chain_.Error().Description(), c.result ? c.description : ALERT_NO_DESCRIPTION);
    EXPECT_EQ(chain_.OcspTextId(), c.text_id);
  }
}

TEST_F(TlsOcspTest, AStaleOrFailedAnswer) {
  // Signed by the responder, but last updated 200 days ago.
  BIO* key_file = BIO_new_file((g_cert_dir + "/int.key").c_str(), "r");
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_file, nullptr, nullptr, nullptr);
  BIO_free(key_file);
  Bytes leaf_der = Der("leaf"), int_der = Der("int");
  const unsigned char* cursor = leaf_der.data();
  X509* leaf = d2i_X509(nullptr, &cursor, long(leaf_der.size()));
  cursor = int_der.data();
  X509* issuer = d2i_X509(nullptr, &cursor, long(int_der.size()));
  ASSERT_TRUE(key && leaf && issuer);
  OCSP_BASICRESP* basic = OCSP_BASICRESP_new();
  OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), leaf, issuer);
  // The answer was valid from 200 to 199 days ago. It is signed with the intermediate's own key,
  // so its age is the one thing wrong with it.
  ASN1_TIME* this_update = X509_gmtime_adj(nullptr, -200L * 86400);
  ASN1_TIME* next_update = X509_gmtime_adj(nullptr, -199L * 86400);
  ASSERT_NE(OCSP_basic_add1_status(basic, id, V_OCSP_CERTSTATUS_GOOD, 0, nullptr, this_update, next_update), nullptr);
  ASSERT_EQ(OCSP_basic_sign(basic, issuer, key, EVP_sha256(), nullptr, 0), 1);
  OCSP_RESPONSE* response = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic);
  unsigned char* der = nullptr;
  int length = i2d_OCSP_RESPONSE(response, &der);
  // Copied before the library's buffer is freed.
  std::string stale(reinterpret_cast<char*>(der), size_t(length));
  OPENSSL_free(der);
  // The response holds an encoded copy of the basic answer, and adding the status copied the id
  // and the times, so all of them are still owned here and freed one by one.
  OCSP_RESPONSE_free(response);
  OCSP_BASICRESP_free(basic);
  OCSP_CERTID_free(id);
  ASN1_TIME_free(this_update);
  ASN1_TIME_free(next_update);
  X509_free(leaf);
  X509_free(issuer);
  EVP_PKEY_free(key);

  struct Case {
    const char* what;
    std::string response;
    int result;
    uint32_t description;
    uint32_t text_id;
  };
  // The five-byte answers are a sequence holding a lone status value, 6 for unauthorized and 3 for
  // try later, with no body. They share result and description with the stale answer and are told
  // apart by the text id. Bytes that are no OCSP answer give 254 and leave no error.
  const Case cases[] = {
      {"stale", stale, 255, 1066, 0x1BC7493B},
      {"unauthorized", std::string("\x30\x03\x0A\x01\x06", 5), 255, 1066, 0xD181F1AD},
      {"try later", std::string("\x30\x03\x0A\x01\x03", 5), 255, 1066, 0x919360C2},
      {"not an answer", "\x01\x02\x03", 254, ALERT_NO_DESCRIPTION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chain_.Reset();
    EXPECT_EQ(chain_.CheckOcspResponse(*Record(c.response)), c.result);
    EXPECT_EQ(chain_.Error().Description(), c.description);
    EXPECT_EQ(chain_.OcspTextId(), c.text_id);
  }
}

TEST_F(TlsCertChainTest, NoRequestWithoutASeparateIssuer) {
  TlsCertChain chain;
  LoadChain(chain, {"self"});
  ErrorFields info;
  chain.Verify(TLS_VERIFY_SSL_SERVER, &info);
  TlsTextList urls;
  ByteArrayRecord request;
  // Filled beforehand, so that the length of 0 below shows the call empties the record.
  ASSERT_EQ(request.Set(reinterpret_cast<const uint8_t*>("x"), 1), STATUS_OK);
  EXPECT_EQ(chain.MakeOcspRequest(urls, request, ByteArrayRecord()), 0);
  EXPECT_EQ(request.Length(), 0u);
  EXPECT_EQ(urls.GetCount(), 0);
  // The same bytes give 255 on a chain with an issuer. Here nothing can be checked against, and
  // the result is -1.
  EXPECT_EQ(chain.CheckOcspResponse(*Record("\x30\x03\x0A\x01\x06")), -1);

  TlsCertChain leaf;
  LoadChain(leaf, {"leaf"});
  // Works on a chain that was not verified, as the URL is read from the certificate itself. The
  // OCSP address in the same extension is not listed.
  ASSERT_EQ(leaf.CaIssuerUrls(0, urls), 0);
  ASSERT_EQ(urls.GetCount(), 1);
  EXPECT_EQ(Text(*urls.Get(0)), u"http://ca.example/int.der");
}

}  // namespace
