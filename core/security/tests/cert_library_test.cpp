/*
 * Checks how a code signing purpose is registered in the crypto library's purpose table and which
 * certificates it accepts. The suite makes one P-256 key in a temporary folder; helpers then
 * self-sign a certificate over that key with the extensions a test gives, decode its PEM form,
 * compare that with the tool's DER form and parse it. The purpose table belongs to the whole
 * process, so the tests that count entries or expect a particular id clean up first, while the one
 * that only uses the purpose just initialises.
 */
#include "core/security/cert/cert_library.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/security/cert/pem_decode.h"
#include "core/security/security_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy the raw bytes without skipping white space, which DER data needs.
  // A file that does not open gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Certificates made by the crypto library's own tool, each with exactly
// the extensions given (one per line of a config section), over one key.
class CertLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/nimbo-certs-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    ASSERT_EQ(std::system(("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + dir_ +
                           "/key.pem 2>/dev/null")
                              .c_str()),
              0);
  }
  static void TearDownTestSuite() { ASSERT_EQ(std::system(("rm -rf " + dir_).c_str()), 0); }

  // The DER bytes as our PEM decoding reads the tool's output; the tool's
  // own DER output must be the same.
  static Bytes MakeDer(const std::string& extensions) {
    const std::string config = dir_ + "/req.cnf";
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the tool reads it.
    std::ofstream(config) << "[req]\ndistinguished_name = dn\nprompt = no\nx509_extensions = ext\n"
                             "[dn]\nCN = signer\n[ext]\n"
                          << extensions << "\n";
    const std::string command = "cd " + dir_ + " && openssl req -x509 -new -key key.pem -days 2 -config req.cnf -out c.pem"
                                " 2>/dev/null && openssl x509 -in c.pem -outform DER -out c.der";
    EXPECT_EQ(std::system(command.c_str()), 0) << extensions;
    std::string pem = ReadFile(dir_ + "/c.pem");
    ByteArrayRecord input;
    EXPECT_EQ(input.Set(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()), STATUS_OK);
    ByteArrayRecord output;
    EXPECT_EQ(PemDecodeCertificate(input, output), 1);
    Bytes der(output.Data(), output.Data() + output.Length());
    std::string expected = ReadFile(dir_ + "/c.der");
    EXPECT_EQ(der, Bytes(expected.begin(), expected.end()));
    return der;
  }

  static X509* Make(const std::string& extensions) {
    Bytes der = MakeDer(extensions);
    // d2i_X509 moves the pointer it is given past the bytes it read, so it gets a copy of the
    // address. The caller owns the result and frees it with X509_free.
    const uint8_t* p = der.data();
    return d2i_X509(nullptr, &p, long(der.size()));
  }

  static std::string dir_;
};

std::string CertLibraryTest::dir_;

TEST_F(CertLibraryTest, InitialisesOnceAndAgainAfterCleanup) {
  TlsCleanupLibrary();
  EXPECT_EQ(TlsCodeSigningPurpose(), 0);
  // Counted after the clean-up, so this is the size of the table without the code signing entry.
  const int library_purposes = X509_PURPOSE_get_count();
  ASSERT_EQ(TlsInitLibrary(), 1);
  const int id = TlsCodeSigningPurpose();
  EXPECT_GE(id, TLS_PURPOSE_FIRST_FREE);
  EXPECT_EQ(X509_PURPOSE_get_count(), library_purposes + 1);
  // The id is not a position in the table: get_by_id turns it into an index, and get0 turns that
  // index into the entry.
  X509_PURPOSE* purpose = X509_PURPOSE_get0(X509_PURPOSE_get_by_id(id));
  ASSERT_NE(purpose, nullptr);
  EXPECT_STREQ(X509_PURPOSE_get0_name(purpose), "Code signing");
  EXPECT_STREQ(X509_PURPOSE_get0_sname(purpose), "codesign");
  EXPECT_EQ(X509_PURPOSE_get_trust(purpose), X509_TRUST_OBJECT_SIGN);
  // The library's own ids stay where they are.
  EXPECT_STREQ(X509_PURPOSE_get0_name(X509_PURPOSE_get0(X509_PURPOSE_get_by_id(TLS_PURPOSE_SSL_SERVER))),
               "SSL server");
  EXPECT_STREQ(X509_PURPOSE_get0_name(X509_PURPOSE_get0(X509_PURPOSE_get_by_id(TLS_PURPOSE_ANY))),
               "Any Purpose");

  // A second call succeeds but adds nothing: id and count stay the same.
  EXPECT_EQ(TlsInitLibrary(), 1);
  EXPECT_EQ(TlsCodeSigningPurpose(), id);
  EXPECT_EQ(X509_PURPOSE_get_count(), library_purposes + 1);

  TlsCleanupLibrary();
  EXPECT_FALSE(TlsLibraryInitialised());
  // The lookup answers -1 for an id that is not in the table.
  EXPECT_EQ(X509_PURPOSE_get_by_id(id), -1);
  EXPECT_EQ(X509_PURPOSE_get_count(), library_purposes);
  ASSERT_EQ(TlsInitLibrary(), 1);
  EXPECT_EQ(TlsCodeSigningPurpose(), id);
  EXPECT_NE(X509_PURPOSE_get_by_id(id), -1);
}

TEST_F(CertLibraryTest, CodeSigningAsLeafAndAsAuthority) {
  ASSERT_EQ(TlsInitLibrary(), 1);
  const int id = TlsCodeSigningPurpose();
  const struct {
    const char* extensions;
    bool as_authority;
    bool passes;
  } cases[] = {
      {"extendedKeyUsage = serverAuth", false, false},
      {"subjectKeyIdentifier = hash", false, true},
      {"extendedKeyUsage = codeSigning", false, true},
      {"extendedKeyUsage = serverAuth, codeSigning", false, true},
      {"keyUsage = keyEncipherment", false, false},
      {"keyUsage = digitalSignature", false, true},
      {"nsCertType = server", false, false},
      {"nsCertType = objsign", false, true},
      {"basicConstraints = CA:TRUE", true, true},
      {"basicConstraints = CA:TRUE\nnsCertType = sslCA", true, false},
      {"basicConstraints = CA:TRUE\nnsCertType = objCA", true, true},
      {"basicConstraints = CA:TRUE\nextendedKeyUsage = serverAuth", true, false},
      {"basicConstraints = CA:FALSE", true, false},
      {"basicConstraints = CA:TRUE\nkeyUsage = digitalSignature", true, false},
  };
  for (const auto& c : cases) {
    X509* certificate = Make(c.extensions);
    ASSERT_NE(certificate, nullptr) << c.extensions;
    // The library may answer with values above 1 for an authority and below 0 on an error, so the
    // test is for more than 0 and not for equality with 1.
    EXPECT_EQ(X509_check_purpose(certificate, id, c.as_authority ? 1 : 0) > 0, c.passes)
        << c.extensions << (c.as_authority ? " (authority)" : " (leaf)");
    X509_free(certificate);
  }
}

// Another user of the library took the first free id: code signing takes
// the next.
TEST_F(CertLibraryTest, PurposeIdsFollowTheLibraryTable) {
  TlsCleanupLibrary();
  char name[] = "taken";
  char sname[] = "taken";
  ASSERT_EQ(X509_PURPOSE_add(TLS_PURPOSE_FIRST_FREE, X509_TRUST_DEFAULT, 0, TlsCheckCodeSigning, name, sname, nullptr),
            1);
  ASSERT_EQ(TlsInitLibrary(), 1);
  EXPECT_EQ(TlsCodeSigningPurpose(), TLS_PURPOSE_FIRST_FREE + 1);
  TlsCleanupLibrary();
  // The clean-up also drops the entry this test added itself, not just the one for code signing.
  EXPECT_EQ(X509_PURPOSE_get_by_id(TLS_PURPOSE_FIRST_FREE), -1);
}

}  // namespace
