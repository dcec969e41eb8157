// The signed-file check over files signed by tools/sign_file (openssl
// pkeyutl) with a throwaway key, loaded as a URL's data.
#include "core/security/signed/signed_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/security/tests/cert_tools.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// Checks VerifySignedFile against files made by the real signing tool. The two key pairs are made
// once for the suite, while the URL module is new for each test.
class SignedFileTest : public UrlModuleFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-signed");
    for (const char* key : {"maker", "other"}) {
      // The private PEM is for the signing tool and the public DER is what the check takes as its
      // key. The key "other" gives signatures that are well formed but not by the expected key.
      RunTool(std::string(RSA_KEY_COMMAND) + " -out " + key + ".pem && openssl pkey -in " + key +
              ".pem -pubout -outform DER -out " + key + ".der");
    }
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    UrlModuleFixture::SetUp();
    const std::string der = ReadFile(g_cert_dir + "/maker.der");
    key_.assign(der.begin(), der.end());
    // 294 bytes is the length of a 2048-bit RSA public key in this form with the usual exponent
    // 65537. A change in how the keys are made shows here first and not as a failed signature
    // later.
    ASSERT_EQ(key_.size(), 294u);
  }

  // The content signed with the key and digest, as the tool writes it.
  static std::string Signed(const std::string& content, const char* key = "maker", const char* digest = "sha256") {
    // The temporary stream closes at the end of this statement, so the tool reads the complete
    // content.
    std::ofstream(g_cert_dir + "/content") << content;
    RunTool(std::string(NIMBO_SOURCE_DIR) + "/tools/sign_file " + key + ".pem content signed " + digest);
    // Each call overwrites the same two files. The result is returned by value, so a test can hold
    // several signed texts at once.
    return ReadFile(g_cert_dir + "/signed");
  }

  UrlHandle Loaded(const std::string& bytes, bool finished = true) {
    UrlHandle url;
    EXPECT_EQ(facade_->MakeUrlFromUtf8(&url, nullptr, "http://patch.test/browser.js", nullptr, true), STATUS_OK);
    // Fills the URL's cache content by hand, so no server is needed. With finished false the bytes
    // are all there and just the load state is missing, which makes the state the single
    // difference.
    CacheContent* content = nullptr;
    EXPECT_EQ(url.EnsureResource()->EnsureContent(&content), STATUS_OK);
    EXPECT_EQ(content->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), STATUS_OK);
    content->Finish();
    if (finished) {
      EXPECT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED), STATUS_OK);
    }
    return url;
  }

  // The defaults describe the usual file, so a case names only what it changes. The key is always
  // the maker's, whoever signed the bytes.
  int Check(const std::string& bytes, int hash_id = SIGNED_FILE_SHA256, const char* prefix = "//") {
    return VerifySignedFile(Loaded(bytes), prefix, key_.data(), key_.size(), hash_id);
  }

  std::vector<uint8_t> key_;
};

// The content itself begins with "//", as the signature line does, so only its place as the first
// line sets the signature apart.
const std::string CONTENT = "// site patches\nopera.patch = 1;\n" + std::string(9000, 'x') + "\nend\n";

TEST_F(SignedFileTest, OnlyAFileSignedByTheKeyOverItsWholeContentPasses) {
  const std::string sha256 = Signed(CONTENT);
  const std::string sha1 = Signed(CONTENT, "maker", "sha1");
  // The signature line without its two-character prefix and without its line feed, so the cases
  // can put it together again with other prefixes and line ends.
  const std::string line = sha256.substr(2, sha256.find('\n') - 2);
  std::string changed = sha256;
  // Changes one bit near the end of the content: the text ends in "end" and a line feed, so the
  // third char from the end is "n" and becomes "o". The length stays the same.
  changed[changed.size() - 3] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    int hash_id;
    int answer;
  };
  const Case cases[] = {
      {"SHA-256", sha256, SIGNED_FILE_SHA256, 1},
      {"SHA-1", sha1, SIGNED_FILE_SHA1, 1},
      {"two spaces after the prefix", "//  " + line + "\n" + CONTENT, SIGNED_FILE_SHA256, 1},
      {"a carriage return before the line feed", "//" + line + "\r\n" + CONTENT, SIGNED_FILE_SHA256, 1},
      {"the other digest asked", sha256, SIGNED_FILE_SHA1, 0},
      {"an unknown hash id", sha256, 1, 0},
      {"no prefix", line + "\n" + CONTENT, SIGNED_FILE_SHA256, 0},
      {"no line feed", "//" + line, SIGNED_FILE_SHA256, 0},
      {"an empty first line", "//\n" + CONTENT, SIGNED_FILE_SHA256, 0},
      {"a byte changed after the first line", changed, SIGNED_FILE_SHA256, 0},
      {"a byte added", sha256 + " ", SIGNED_FILE_SHA256, 0},
      {"another key's signature", Signed(CONTENT, "other"), SIGNED_FILE_SHA256, 0},
      {"a bad Base64 character", "//" + line.substr(0, 10) + "!" + line.substr(11) + "\n" + CONTENT,
       SIGNED_FILE_SHA256, 0},
      {"the prefix alone", "//", SIGNED_FILE_SHA256, 0},
      {"nothing", "", SIGNED_FILE_SHA256, 0},
  };
  // The case that replaces a Base64 character keeps the line's length, so the character alone is
  // what makes it fail.
  for (const Case& c : cases) EXPECT_EQ(Check(c.bytes, c.hash_id), c.answer) << c.what;
  // Without a prefix the line starts the file.
  EXPECT_EQ(Check(line + "\n" + CONTENT, SIGNED_FILE_SHA256, ""), 1);
  // A null prefix must behave as an empty one.
  EXPECT_EQ(Check(line + "\n" + CONTENT, SIGNED_FILE_SHA256, nullptr), 1);
}

TEST_F(SignedFileTest, AFileNotLoadedOrAMissingKeyPassesNothing) {
  const std::string sha256 = Signed(CONTENT);
  // All of the signed bytes are present here, but the load was not marked as finished, and that
  // alone must give 0.
  EXPECT_EQ(VerifySignedFile(Loaded(sha256, false), "//", key_.data(), key_.size(), SIGNED_FILE_SHA256), 0);
  EXPECT_EQ(VerifySignedFile(UrlHandle(), "//", key_.data(), key_.size(), SIGNED_FILE_SHA256), 0);
  EXPECT_EQ(VerifySignedFile(Loaded(sha256), "//", nullptr, 0, SIGNED_FILE_SHA256), 0);
  // A key that cannot be read as a public key must give 0, the same as no key.
  const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01, 0x00};
  EXPECT_EQ(VerifySignedFile(Loaded(sha256), "//", garbage, sizeof garbage, SIGNED_FILE_SHA256), 0);
}

TEST_F(SignedFileTest, TheProjectsKeyIsAnRsaKeyOfTheSizeTheCheckTakes) {
  const std::string der = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/site_patch_key.der");
  ASSERT_EQ(der.size(), 294u);
  // d2i_PUBKEY moves the pointer it is given past what it read, so it gets a copy and not the
  // string's own pointer.
  const uint8_t* cursor = reinterpret_cast<const uint8_t*>(der.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &cursor, long(der.size()));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
  // The key returned by d2i_PUBKEY belongs to the caller.
  EVP_PKEY_free(key);
}

TEST_F(SignedFileTest, RunningOutOfMemoryPassesNothing) {
  const std::string sha256 = Signed(CONTENT);
  // Loaded before the sweep, so only the allocations of the check itself are made to fail.
  const UrlHandle url = Loaded(sha256);
  const uint64_t runs = SweepAllocationFailures([&] {
    const int answer = VerifySignedFile(url, "//", key_.data(), key_.size(), SIGNED_FILE_SHA256);
    // Either answer is accepted, since a run need not fail for one lost allocation. What counts is
    // that no other value comes out.
    EXPECT_TRUE(answer == 0 || answer == 1);
  });
  EXPECT_GT(runs, 5u);
  // The same URL must still pass, which shows that the failed runs left its data whole.
  EXPECT_EQ(VerifySignedFile(url, "//", key_.data(), key_.size(), SIGNED_FILE_SHA256), 1);
}

}  // namespace
