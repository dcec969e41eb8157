// Certificates of a chain made by the crypto library's tool, written as the
// markup and plain-text pages the security dialogs read, with the texts of
// the program's own language file.
#include "core/security/cert/cert_page.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/language/language_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/port/port_locale.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/security_module.h"
#include "core/security/tests/cert_tools.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"

namespace {

constexpr uint32_t CAPTION = 0xDB517E48;  // "Secure connection"
// 1024 bits make a modulus of 128 bytes, enough for a dump of several lines with offsets.
constexpr char RSA_1024[] = "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024";
// The last extension has an identifier the library has no name for. Its value is encoded as tag
// 0C, length 09 and the nine characters of hi<there>, so a dump shows eleven bytes, the first two
// as dots in the text column, and the angle brackets test the escaping.
constexpr char LEAF_EXTENSIONS[] =
    "basicConstraints = critical, CA:FALSE\nsubjectAltName = DNS:a.example\n1.2.3.4 = ASN1:UTF8String:hi<there>";

// The bytes as the page writes a one-line dump: upper-case pairs.
std::u16string Hex(const uint8_t* bytes, size_t length) {
  static const char DIGITS[] = "0123456789ABCDEF";
  std::u16string text;
  for (size_t i = 0; i < length; ++i) {
    if (i) text += u' ';
    // High half first: the byte 0x3C gives "3C". The space goes before each byte but the first, so
    // none trails.
    text += char16_t(DIGITS[bytes[i] >> 4]);
    text += char16_t(DIGITS[bytes[i] & 15]);
  }
  return text;
}

// The tool's hexadecimal text of a number as the page's lines of 16 bytes.
std::u16string HexLines(std::string digits, std::u16string_view prefix) {
  // A number printed with an odd count of digits lacks its leading zero: "102" becomes "0102", two
  // whole bytes.
  if (digits.size() % 2) digits.insert(0, "0");
  std::u16string text;
  const size_t bytes = digits.size() / 2;
  static const char DIGITS[] = "0123456789ABCDEF";
  for (size_t i = 0; i < bytes; ++i) {
    // A new line starts every 16 bytes. The offset is written only when the dump needs more than
    // one line, so 128 bytes get offsets 00 to 70 and 16 bytes or fewer get none.
    if (i % 16 == 0) {
      if (i) text += u"\r\n";
      text += prefix;
      if (bytes > 16) {
        // A dump of 256 bytes or more takes four offset digits.
        if (bytes >= 256) {
          text += char16_t(DIGITS[(i >> 12) & 15]);
          text += char16_t(DIGITS[(i >> 8) & 15]);
        }
        text += char16_t(DIGITS[(i >> 4) & 15]);
        text += char16_t(DIGITS[i & 15]);
        text += u':';
      }
    }
    // After an offset even the first byte of a line takes a space. In a dump of a single line the
    // first byte follows the prefix directly.
    if (i % 16 || bytes > 16) text += u' ';
    text += char16_t(std::toupper(digits[2 * i]));
    text += char16_t(std::toupper(digits[2 * i + 1]));
  }
  // The last line is filled up to full width with three spaces for each missing byte: 3 bytes
  // leave 13 places, hence 39 spaces. When the last line is full, the remainder is 0 and nothing
  // is added.
  for (size_t i = bytes % 16; i && i < 16; ++i) text += u"   ";
  return text + u"\r\n";
}

// The certificates are made once for the suite, while the core and its modules are set up for each
// test. Expected values come from the tool's own output or straight from the crypto library, so
// that page contents are compared with a second source.
class CertPageTest : public CoreFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-page");
    Request("root", "/CN=Root <&>/O=Authority", RSA_1024);
    Sign("root", "", "basicConstraints = critical, CA:TRUE");
    // The subject has markup characters, two organisational units and an e-mail address, so one
    // name covers escaping, the joining of repeated parts and a part written with its own label.
    Request("leaf", "/C=AA/ST=Region/L=Town/O=Org & Co/OU=One/OU=Two/CN=<Server>/emailAddress=a@example", RSA_1024);
    std::ofstream(g_cert_dir + "/leaf.ext") << LEAF_EXTENSIONS << "\n";
    // The fixed serial number lets the tests expect the exact text 0x102.
    RunTool("openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -set_serial 0x0102 -days 30 "
            "-extfile leaf.ext -out leaf.pem");
    // Modulus() reads this file, so the page's key dump is compared with the tool's reading of the
    // key.
    RunTool("openssl x509 -in leaf.pem -noout -modulus > leaf.modulus");
    RunTool("openssl x509 -in leaf.pem -noout -text > leaf.text");
    // Serial numbers beyond the short form, and one below zero.
    for (const char* serial : {"-5", "0x0102030405060708090A"}) {
      // The sign picks the file name: "-5" goes to serialneg.pem, the ten-byte number to
      // seriallong.pem. The test of serial numbers loads them by these names.
      const std::string name = std::string("serial") + (serial[0] == '-' ? "neg" : "long");
      RunTool("openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -set_serial " + std::string(serial) +
              " -days 30 -out " + name + ".pem");
    }
    // DSA keys are generated from a parameter file, so that has to be made first.
    RunTool("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa.param");
    Request("dsa", "/CN=Dsa", "openssl genpkey -paramfile dsa.param");
    Sign("dsa", "root", "basicConstraints = CA:FALSE");
    // A Diffie-Hellman key cannot sign, so it cannot make a certificate request of its own. The
    // leaf's request is used again and its public key is replaced by the one in dh.pub.
    RunTool("openssl genpkey -algorithm DH -pkeyopt group:ffdhe2048 -out dh.key && openssl pkey -in dh.key -pubout "
            "-out dh.pub && openssl x509 -req -in leaf.csr -CA root.pem -CAkey root.key -force_pubkey dh.pub "
            "-days 30 -out dh.pem");
    Request("ec", "/CN=Ec");
    Sign("ec", "root", "basicConstraints = CA:FALSE");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    CoreFixture::SetUp();
    // The modules are put into their slots before InitCore, and the texts are loaded through the
    // language module once the core is up.
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &security_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(LanguageModule::SLOT, &language_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    // An empty read ends the test here instead of showing up later as labels that cannot be found.
    ASSERT_FALSE(texts.empty());
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
  }

  // The URL's data as UTF-16 after its one byte order mark.
  static std::u16string Page(const UrlHandle& url) {
    const std::string bytes = UrlData(url);
    // FF FE is the mark of little-endian UTF-16, which is why the loop below takes the low byte
    // first.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // The casts keep bytes of 0x80 and above from being sign-extended: as a signed char, E9
      // would otherwise turn the unit 00E9 into FFE9.
      text += char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    // A writer that put a mark before each appended piece could leave a second one at the start of
    // the text.
    EXPECT_NE(text.substr(0, 1), u"\uFEFF") << "one mark only";
    return text;
  }

  // A written page of the chain's certificate.
  std::u16string Written(TlsCertChain& chain, uint32_t index, int kind, uint32_t caption = 0) {
    // The handle goes in empty and comes back with a new URL whose page is complete. Writing into
    // a page that is already loading works differently, as APageBeingWrittenIsOnlyAppendedTo
    // shows.
    UrlHandle url;
    EXPECT_EQ(chain.WriteCertificatePage(index, url, caption, kind), STATUS_OK);
    EXPECT_FALSE(url.IsEmpty());
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    return Page(url);
  }

  static std::u16string Time(X509* certificate, bool start) {
    Own<PortLocale> locale;
    EXPECT_EQ(PortLocale::Create(&locale), STATUS_OK);
    UniString text;
    // The expected time comes from the same function and the same kind of locale object as the
    // code under test has at hand, so these tests check where a time stands on the page and not
    // how it is formatted.
    EXPECT_EQ(TlsTimeText(start ? X509_get0_notBefore(certificate) : X509_get0_notAfter(certificate), *locale, text),
              STATUS_OK);
    return std::u16string(text.CStr());
  }

  static std::u16string Digest(X509* certificate, const EVP_MD* digest) {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(X509_digest(certificate, digest, bytes, &length), 1);
    return Hex(bytes, length);
  }

  static std::u16string Modulus(std::u16string_view prefix) {
    std::string digits = ReadFile(g_cert_dir + "/leaf.modulus");
    // The tool prints a name, an equals sign and the digits; only the digits are kept. Without an
    // equals sign npos + 1 wraps to 0 and the text stays whole.
    digits = digits.substr(digits.find('=') + 1);
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
    return HexLines(digits, prefix);
  }

  static void ExpectIn(const std::u16string& page, std::u16string_view part) {
    // The part is narrowed to bytes for the failure message only; the search itself uses the full
    // UTF-16 text.
    EXPECT_NE(page.find(part), std::u16string::npos) << std::string(part.begin(), part.end());
  }

  // The core is given the addresses of these modules, so they are members that outlive SetUp and
  // not local variables.
  ConsoleModule console_;
  UrlModule urls_;
  SecurityModule security_;
  LanguageModule language_;
};

TEST_F(CertPageTest, TheLeafReadsAsOneEscapedMarkupBlock) {
  TlsCertChain chain;
  // The order given is the order of the indexes: the leaf is 0 and its issuer is 1.
  LoadChain(chain, {"leaf", "root"});
  const std::u16string page = Written(chain, 0, CERT_PAGE_MARKUP, CAPTION);
  ExpectIn(page, u"<html xmlns=\"http://www.w3.org/1999/xhtml\" dir=\"ltr\">\n<head>\n<title></title>");
  // The page has its own order for the parts of a name: the request lists country first and common
  // name late, yet the common name comes first here. The two units share one line, and the e-mail
  // address, which has no tag of its own, goes last with its label. The match stops before the
  // start time, which differs from run to run.
  ExpectIn(page, u"</head>\n<body>"
                 u"<certificate>\r\n<table class=\"certificate\">\r\n<caption>Secure connection 1</caption>\r\n"
                 u"<col/><col/>\r\n"
                 u"<tr><th>Subject</th><td><address><subject><cn>&lt;Server&gt;</cn><br/>\r\n"
                 u"<o>Org &amp; Co</o><br/>\r\n<ou>One, Two</ou><br/>\r\n<lo>Town</lo><br/>\r\n"
                 u"<pr>Region</pr><br/>\r\n<co>AA</co><br/>\r\n"
                 u"<namex><namex_id>emailAddress:</namex_id> a@example</namex><br/>\r\n"
                 u"</subject></address></td></tr>\r\n"
                 u"<tr><th>Issuer</th><td><address><issuer><cn>Root &lt;&amp;&gt;</cn><br/>\r\n"
                 u"<o>Authority</o><br/>\r\n</issuer></address></td></tr>\r\n"
                 u"<tr><th>Version</th><td><version>3</version></td></tr>\r\n"
                 u"<tr><th>Serial number</th><td><serialnumber><pre>0x102</pre></serialnumber></td></tr>"
                 u"<tr><th>Valid from</th><td><issued>");
  X509* leaf = chain.Leaf();
  // Neighbouring rows are matched in one piece, so this checks their order and the line breaks
  // between them as well as their contents.
  ExpectIn(page, u"<issued>" + Time(leaf, true) + u"</issued></td></tr>\r\n<tr><th>Valid to</th><td><expires>" +
                     Time(leaf, false) + u"</expires></td></tr>\r\n");
  ExpectIn(page, u"<tr><th>Fingerprint (MD5)</th><td><fingerprint class=\"md5\">" + Digest(leaf, EVP_md5()) +
                     u"</fingerprint></td></tr>\r\n<tr><th>Fingerprint (SHA-1)</th><td><fingerprint class=\"sha-1\">" +
                     Digest(leaf, EVP_sha1()) + u"</fingerprint></td></tr>\r\n");
  // 128 bytes of modulus: eight lines, each with its offset.
  ExpectIn(page, u"<tr><th><keytype>Public key</keytype>(<keysize>1024</keysize> bits)</th><td><keyconfiguration>"
                 u"<table>\r\n<tr><th>Key algorithm</th><td><keyalg>rsaEncryption</keyalg></td></tr>"
                 u"<tr><th><keyname>Modulus</keyname></th><td><keydata><pre>" +
                     Modulus(u"<!--    -->") + u"</pre></keydata></td></tr>\r\n");
  // The last of the eight lines starts at byte 112, which is 0x70.
  ExpectIn(page, u"<!--    -->70: ");
  // The exponent 65537 is the three bytes 01 00 01. They fit on one line, so there is no offset,
  // and the 13 missing bytes leave 39 spaces.
  ExpectIn(page, u"<tr><th><keyname>Exponent</keyname></th><td><keydata><pre><!--    -->01 00 01" +
                     std::u16string(39, u' ') +
                     u"\r\n</pre></keydata></td></tr>\r\n</table></keyconfiguration></td></tr>\r\n");
  // The signature's bytes depend on keys made anew for each run, so the match ends at the first
  // offset and the next one picks up after the dump.
  ExpectIn(page, u"<tr><th>Signature</th><td>\r\n<signatureconfiguration><table>\r\n<tr><th>Signature algorithm</th>"
                 u"<td><signaturealgorithm>sha256WithRSAEncryption</signaturealgorithm></td></tr>\r\n"
                 u"<tr><th>Signature</th><td><signaturedata><pre><!--    -->00: ");
  ExpectIn(page, u"</pre></signaturedata></td></tr>\r\n</table></signatureconfiguration></td></tr>"
                 u"<tr><th>Extensions</th><td>\r\n<extensions><table>\r\n"
                 u"<tr><th><extensionname>X509v3 Basic Constraints<extensioncritical>critical</extensioncritical>"
                 u"</extensionname></th><td><extensiondata>CA:FALSE</extensiondata></td></tr>\r\n"
                 u"<tr><th><extensionname>X509v3 Subject Alternative Name</extensionname></th><td><extensiondata>"
                 u"DNS:a.example</extensiondata></td></tr>\r\n");
  // The library cannot print the unknown extension: its bytes and text.
  ExpectIn(page, u"<tr><th><extensionname>Unknown extension 1.2.3.4</extensionname></th><td><extensiondata><pre>\r\n"
                 u"<!--    -->0C 09 68 69 3C 74 68 65 72 65 3E..hi&lt;there&gt; \r\n\r\n</pre></extensiondata>"
                 u"</td></tr>\r\n<tr><th><extensionname>X509v3 Subject Key Identifier</extensionname>");
  ExpectIn(page, u"</extensiondata></td></tr>\r\n\r\n</table></extensions></td></tr>\r\n</table>\r\n</certificate>\r\n"
                 u"</body></html>");
  // The issuer's page counts from one.
  ExpectIn(Written(chain, 1, CERT_PAGE_MARKUP, CAPTION), u"<caption>Secure connection 2</caption>");
  // A caption of 0 leaves the element out altogether instead of writing an empty one.
  EXPECT_EQ(Written(chain, 1, CERT_PAGE_MARKUP).find(u"<caption>"), std::u16string::npos);
}

TEST_F(CertPageTest, PlainTextKindsWriteTheirPartsUnescaped) {
  TlsCertChain chain;
  LoadChain(chain, {"leaf", "root"});
  X509* leaf = chain.Leaf();
  // The same parts in the same order as in the markup page, one to a line, with < and & left as
  // they are.
  const std::u16string subject =
      u"<Server>\r\nOrg & Co\r\nOne, Two\r\nTown\r\nRegion\r\nAA\r\nemailAddress: a@example\r\n";
  const std::u16string issuer = u"Root <&>\r\nAuthority\r\n";
  // As far as the end of the modulus the page can be foretold exactly. The signature cannot, so
  // what follows is checked in pieces.
  const std::u16string details_start = u"Version: 3\r\nSerial number: 0x102\r\nValid from: " + Time(leaf, true) +
                                       u"\r\nValid to: " + Time(leaf, false) + u"\r\nFingerprint (MD5): " +
                                       Digest(leaf, EVP_md5()) + u"\r\nFingerprint (SHA-1): " +
                                       Digest(leaf, EVP_sha1()) +
                                       u"\r\nPublic key: (1024 bits)\r\n           Key algorithm: rsaEncryption\r\n"
                                       u"           Modulus\r\n" +
                                       Modulus(std::u16string(17, u' '));
  // The first four kinds are compared as whole pages. The last two are compared by their start,
  // and the text kind is simply subject, issuer and details under headings. A caption is passed
  // for all of them but appears in none, because the plain-text kinds do not write it.
  const struct {
    int kind;
    std::u16string whole;  // the page, or its start when details follow
    bool details;
  } cases[] = {
      {CERT_PAGE_SUBJECT, subject, false},
      {CERT_PAGE_ISSUER, issuer, false},
      {CERT_PAGE_VALID_FROM, Time(leaf, true), false},
      {CERT_PAGE_VALID_TO, Time(leaf, false), false},
      {CERT_PAGE_DETAILS, details_start, true},
      {CERT_PAGE_TEXT, u"Subject\r\n\r\n" + subject + u"\r\n\r\nIssuer\r\n\r\n" + issuer + u"\r\n\r\n" + details_start,
       true},
  };
  for (const auto& c : cases) {
    UrlHandle url;
    ASSERT_EQ(chain.WriteCertificatePage(0, url, CAPTION, c.kind), STATUS_OK) << c.kind;
    const std::u16string page = Page(url);
    if (!c.details) {
      EXPECT_EQ(page, c.whole) << c.kind;
    } else {
      EXPECT_EQ(page.substr(0, c.whole.size()), c.whole) << c.kind;
      ExpectIn(page, u"\r\n           Exponent\r\n" + std::u16string(17, u' ') + u"01 00 01" + std::u16string(39, u' ') +
                     u"\r\n\r\n"
                     u"Signature\r\n           Signature algorithm: sha256WithRSAEncryption\r\n"
                     u"           Signature\r\n                00: ");
      // The unknown extension shows the same eleven bytes as in the markup page, here with its
      // angle brackets unescaped.
      ExpectIn(page, u"\r\nExtensions\r\n  X509v3 Basic Constraints critical: CA:FALSE\r\n"
                     u"  X509v3 Subject Alternative Name: DNS:a.example\r\n"
                     u"  Unknown extension 1.2.3.4: " + std::u16string(16, u' ') +
                     u"0C 09 68 69 3C 74 68 65 72 65 3E..hi<there> \r\n\r\n  X509v3 Subject Key Identifier: ");
      EXPECT_EQ(page.substr(page.size() - 2), u"\r\n");
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_TRUSTED), 1);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), CONTENT_TEXT);
    ByteString type;
    ASSERT_EQ(url.CopyStringAttribute(URL_STR_CONTENT_TYPE, &type), STATUS_OK);
    // The charset named here has to agree with the byte order mark that Page() expects, while the
    // MIME type is kept without the parameter.
    EXPECT_STREQ(type.CStr(), "text/plain;charset=utf-16");
    ASSERT_EQ(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type), STATUS_OK);
    EXPECT_STREQ(type.CStr(), "text/plain");
  }
}

TEST_F(CertPageTest, SerialNumbersAndKeysOfEachKind) {
  const struct {
    const char* name;
    std::u16string serial;
    std::vector<std::u16string_view> key;  // the key lines in order; none for a key without rows
  } cases[] = {
      {"serialneg", u"Serial number: -0x5\r\n", {u"Public key: (1024 bits)", u"Modulus", u"Exponent"}},
      {"seriallong", u"Serial number: 0x01 02 03 04 05 06 07 08 09 0A" + std::u16string(25 * 3, u' ') + u"\r\n",
       {u"Public key: (1024 bits)"}},
      {"dsa",
       {},
       {u"Public key: (1024 bits)", u"Key algorithm: dsaEncryption", u"DSA public key", u"DSA prime (p)",
        u"DSA subprime (q)", u"DSA base (g)"}},
      {"dh",
       {},
       {u"Public key: (2048 bits)", u"Key algorithm: dhKeyAgreement", u"DH public key", u"DH prime (p)",
        u"DH generator (g)"}},
      {"ec", {}, {}},
  };
  for (const auto& c : cases) {
    TlsCertChain chain;
    LoadChain(chain, {c.name});
    const std::u16string page = Written(chain, 0, CERT_PAGE_DETAILS);
    if (!c.serial.empty()) ExpectIn(page, c.serial);
    size_t at = 0;
    for (std::u16string_view line : c.key) {
      // Each search begins where the previous label was found, so labels in the wrong order fail
      // even when all are present.
      at = page.find(line, at);
      ASSERT_NE(at, std::u16string::npos) << c.name << ": " << std::string(line.begin(), line.end());
    }
    // The key's rows stand between the fingerprints and the signature.
    const size_t key = page.find(u"Public key");
    // The heading must be there exactly when the case lists key lines. For the elliptic curve key
    // there is none, and the page still goes on to the signature.
    EXPECT_EQ(key == std::u16string::npos, c.key.empty()) << c.name;
    if (c.key.empty()) ExpectIn(page, u"\r\nSignature\r\n");
    EXPECT_EQ(page.find(u"private", 0), std::u16string::npos);
  }
}

// The hexadecimal digits of a block the crypto library's tool prints
// under the label ("pub:", "P:" ...), without the sign byte it adds.
std::string ToolBlock(const std::string& text, const std::string& label) {
  std::string digits;
  bool inside = false;
  // When the last row has no line break, end is the size of the text and the next start lies
  // beyond it, which ends the loop.
  for (size_t line = 0; line < text.size();) {
    const size_t end = std::min(text.find('\n', line), text.size());
    std::string row = text.substr(line, end - line);
    line = end + 1;
    // Rows are indented by the tool, so spaces are cut from both ends. A row of spaces alone gives
    // npos and becomes empty.
    const size_t first = row.find_first_not_of(' '), last = row.find_last_not_of(' ');
    row = first == std::string::npos ? "" : row.substr(first, last - first + 1);
    if (!inside) {
      // The trimmed row must equal the label, so a label inside a longer row does not open the
      // block. The digits start on the row after it.
      inside = row == label;
      continue;
    }
    // The block ends at the first row with anything but lower-case hexadecimal digits and colons.
    // The next label, such as "Q:", ends it because a capital letter is not in the set.
    if (row.empty() || row.find_first_not_of("0123456789abcdef:") != std::string::npos) break;
    for (char c : row) {
      if (c != ':') digits += c;
    }
  }
  // The tool puts 00 before a number whose top bit is set, to keep it positive: "00c3" becomes
  // "c3". Zeros before a digit below 8 are left alone, so "0045" stays.
  if (digits.size() > 2 && digits.compare(0, 2, "00") == 0 && digits[2] >= '8') digits.erase(0, 2);
  return digits;
}

// The integers of the tool's structure dump, in order.
std::vector<std::string> ToolIntegers(const std::string& dump) {
  std::vector<std::string> values;
  // A dump row ends like "INTEGER :02"; the value runs from the first colon after the word to the
  // end of the row.
  for (size_t at = dump.find("INTEGER"); at != std::string::npos; at = dump.find("INTEGER", at + 1)) {
    const size_t colon = dump.find(':', at);
    const size_t end = dump.find('\n', colon);
    std::string value = dump.substr(colon + 1, end - colon - 1);
    // The structure dump prints capitals; lowering them gives the same form as ToolBlock's digits.
    for (char& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
    values.push_back(value);
  }
  return values;
}

// The rows of DSA and Diffie-Hellman keys hold the numbers the crypto
// library's tool prints of the same certificates.
TEST_F(CertPageTest, KeyRowsHoldTheNumbersTheToolPrints) {
  RunTool("openssl x509 -in dsa.pem -noout -text > dsa.text && openssl x509 -in dh.pem -noout -text > dh.text && "
          "openssl x509 -in dh.pem -noout -pubkey | openssl asn1parse > dh.asn1");
  const std::string dsa = ReadFile(g_cert_dir + "/dsa.text");
  const std::string dh = ReadFile(g_cert_dir + "/dh.text");
  // The named group's numbers are in the key's parameters.
  const std::vector<std::string> group = ToolIntegers(ReadFile(g_cert_dir + "/dh.asn1"));
  // Only the prime and the generator appear as integers. The public key is wrapped in a bit
  // string, which the dump does not open, so its digits come from the text output instead.
  ASSERT_EQ(group.size(), 2u);
  const struct {
    const char* name;
    std::u16string_view label;
    std::string digits;
  } rows[] = {
      {"dsa", u"DSA public key", ToolBlock(dsa, "pub:")},
      {"dsa", u"DSA prime (p)", ToolBlock(dsa, "P:")},
      {"dsa", u"DSA subprime (q)", ToolBlock(dsa, "Q:")},
      {"dsa", u"DSA base (g)", ToolBlock(dsa, "G:")},
      {"dh", u"DH public key", ToolBlock(dh, "public-key:")},
      {"dh", u"DH prime (p)", group[0]},
      {"dh", u"DH generator (g)", group[1]},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + std::string(row.label.begin(), row.label.end()));
    // A label the tool did not print gives an empty block, which must not pass for a number to
    // look for.
    ASSERT_GT(row.digits.size(), 1u);
    TlsCertChain chain;
    LoadChain(chain, {row.name});
    const std::u16string page = Written(chain, 0, CERT_PAGE_DETAILS);
    // Label and dump are matched together, the label indented by 11 spaces and the dump by 17, so
    // the right number has to stand under the right name.
    ExpectIn(page, std::u16string(11, u' ') + std::u16string(row.label) + u"\r\n" +
                       HexLines(row.digits, std::u16string(17, u' ')));
  }
}

TEST_F(CertPageTest, APageBeingWrittenIsOnlyAppendedTo) {
  TlsCertChain chain;
  LoadChain(chain, {"leaf", "root"});
  UrlHandle url;
  ASSERT_EQ(urls_.Facade()->GetNewInternalUrl(&url), STATUS_OK);
  GeneratedPage page(url, PAGE_FORM_XHTML_BASIC);
  ASSERT_EQ(page.WriteHead(u"Security"), STATUS_OK);
  ASSERT_EQ(page.WriteBodyStart(u"Security"), STATUS_OK);
  // The loading state is what tells the certificate writer that the page belongs to someone else:
  // it then adds its block without a head or an end, and does not mark the page as loaded. It has
  // to be set before the first certificate is written.
  ASSERT_EQ(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING), STATUS_OK);
  for (uint32_t index : {0u, 1u}) ASSERT_EQ(chain.WriteCertificatePage(index, url, CAPTION, CERT_PAGE_MARKUP), STATUS_OK);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  ASSERT_EQ(page.WriteEnd(), STATUS_OK);
  const std::u16string text = Page(url);
  // The first and the last find agree only if there is no second head.
  EXPECT_EQ(text.find(u"<head>"), text.rfind(u"<head>"));
  const size_t first = text.find(u"<h1>Security</h1>\n<certificate>\r\n<table class=\"certificate\">\r\n"
                                 u"<caption>Secure connection 1</caption>");
  const size_t second = text.find(u"</certificate>\r\n<certificate>\r\n<table class=\"certificate\">\r\n"
                                  u"<caption>Secure connection 2</caption>");
  EXPECT_NE(first, std::u16string::npos);
  EXPECT_NE(second, std::u16string::npos);
  // The 30 characters are 16 for the closing tag with its line break and 14 for the end of the
  // page, so nothing stands between the last certificate and that end.
  EXPECT_EQ(text.substr(text.size() - 30), u"</certificate>\r\n</body></html>");
}

TEST_F(CertPageTest, RefusalsAndFailuresStopTheWriter) {
  TlsCertChain chain;
  LoadChain(chain, {"leaf"});
  UrlHandle url;
  // The chain holds one certificate, so index 1 is just past its end. This refusal and the one for
  // the kind come before the URL is touched.
  EXPECT_EQ(chain.WriteCertificatePage(1, url, 0, CERT_PAGE_MARKUP), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(chain.WriteCertificatePage(0, url, 0, 11), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_NEVER) << "nothing written";
  Own<PortLocale> locale;
  ASSERT_EQ(PortLocale::Create(&locale), STATUS_OK);
  // A missing URL and a missing certificate are refused alike, with the same status, before any
  // output.
  EXPECT_EQ(CertPageWriter(UrlHandle(), chain.Leaf(), 0, 0, CERT_PAGE_MARKUP, *locale).Write(), STATUS_MISSING);
  EXPECT_EQ(CertPageWriter(url, nullptr, 0, 0, CERT_PAGE_TEXT, *locale).Write(), STATUS_MISSING);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_NEVER);

  // A key of an algorithm the library cannot decode: what came before stays.
  X509* odd = X509_new();
  ASSERT_NE(odd, nullptr);
  // The version field counts from zero: 2 is written as "Version: 3".
  ASSERT_EQ(X509_set_version(odd, 2), 1);
  ASSERT_EQ(ASN1_INTEGER_set(X509_get_serialNumber(odd), 0x0102), 1);
  ASSERT_EQ(X509_set_subject_name(odd, X509_get_subject_name(chain.Leaf())), 1);
  ASSERT_EQ(X509_set_issuer_name(odd, X509_get_issuer_name(chain.Leaf())), 1);
  ASSERT_NE(X509_gmtime_adj(X509_getm_notBefore(odd), 0), nullptr);
  ASSERT_NE(X509_gmtime_adj(X509_getm_notAfter(odd), 3600), nullptr);
  // The key takes over this buffer below and releases it with the library's own free, so it must
  // come from OPENSSL_malloc and must not be freed here.
  unsigned char* bits = static_cast<unsigned char*>(OPENSSL_malloc(4));
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 4; ++i) bits[i] = uint8_t(i);
  ASSERT_EQ(X509_PUBKEY_set0_param(X509_get_X509_PUBKEY(odd), OBJ_txt2obj("1.2.3.4.5", 1), V_ASN1_NULL, nullptr,
                                   bits, 4),
            1);
  UrlHandle odd_url;
  ASSERT_EQ(urls_.Facade()->GetNewInternalUrl(&odd_url), STATUS_OK);
  // The failure to decode the key is reported as a memory shortage. The writer stops without
  // finishing the page, so the URL stays in the loading state and the test finishes the data
  // itself before reading it.
  EXPECT_EQ(CertPageWriter(odd_url, odd, 0, 0, CERT_PAGE_DETAILS, *locale).Write(), STATUS_NO_MEMORY);
  EXPECT_EQ(odd_url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  ASSERT_EQ(FinishGeneratedData(odd_url), STATUS_OK);
  const std::u16string written = Page(odd_url);
  EXPECT_EQ(written.substr(0, 12), u"Version: 3\r\n");
  EXPECT_EQ(written.find(u"Public key"), std::u16string::npos);
  X509_free(odd);

  // Without its texts the writer stops at the first label.
  language_.Manager()->Clear();
  UrlHandle bare;
  EXPECT_EQ(chain.WriteCertificatePage(0, bare, 0, CERT_PAGE_TEXT), STATUS_ERROR);
  EXPECT_EQ(bare.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  ASSERT_EQ(FinishGeneratedData(bare), STATUS_OK);
  // The page holds just the byte order mark, which Page() checks and takes off.
  EXPECT_EQ(Page(bare), u"");
  // The time alone needs no text.
  EXPECT_EQ(Written(chain, 0, CERT_PAGE_VALID_TO), Time(chain.Leaf(), false));
}

TEST_F(CertPageTest, DumpsWidenTheirOffsetsAndShowTheirBytes) {
  Own<PortLocale> locale;
  ASSERT_EQ(PortLocale::Create(&locale), STATUS_OK);
  std::vector<uint8_t> bytes(300);
  // The values wrap after 255, so the byte at offset 0x0120 is 0x20. In the dump of 300 bytes the
  // last line therefore starts with 20 and holds 12 bytes, leaving four places or 12 spaces.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  // Lengths 300 and 255 lie on either side of the change from two to four offset digits. The text
  // cases use 12 bytes to a line: the last line has 4, so 24 spaces fill the byte columns and 8
  // more the text column, before one space and the closing "!".
  const struct {
    int kind;
    size_t length;
    size_t per_line;
    bool text;
    std::u16string start;
    std::u16string end;
  } cases[] = {
      // A dump of 256 bytes or more takes four offset digits.
      {CERT_PAGE_TEXT, 300, 16, false, u"> 0000: 00 01 02", u"> 0120: 20 21 22 23 24 25 26 27 28 29 2A 2B" + std::u16string(12, u' ') + u"\r\n"},
      {CERT_PAGE_TEXT, 255, 16, false, u"> 00: 00 01", u"> F0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE   \r\n"},
      // Characters past the printable ones are dots; markup is escaped.
      {CERT_PAGE_MARKUP, 64, 12, true, u"> 00: 00 01 02 03 04 05 06 07 08 09 0A 0B............ !\r\n",
       u"> 3C: 3C 3D 3E 3F" + std::u16string(24, u' ') + u"&lt;=&gt;?         !\r\n"},
      {CERT_PAGE_TEXT, 64, 12, true, u"> 00:", u"> 3C: 3C 3D 3E 3F" + std::u16string(24, u' ') + u"<=>?         !\r\n"},
  };
  for (const auto& c : cases) {
    UrlHandle url;
    ASSERT_EQ(urls_.Facade()->GetNewInternalUrl(&url), STATUS_OK);
    // No certificate is needed here, because the dump methods work on the bytes they are given;
    // only Write() asks for one.
    CertPageWriter writer(url, nullptr, 0, 0, c.kind, *locale);
    if (c.text) {
      ASSERT_EQ(writer.WriteHexAscii(u"> ", bytes.data(), c.length, c.per_line, u"!"), STATUS_OK);
    } else {
      ASSERT_EQ(writer.WriteHexBlock(u"> ", bytes.data(), c.length, c.per_line), STATUS_OK);
    }
    ASSERT_EQ(FinishGeneratedData(url), STATUS_OK);
    const std::u16string page = Page(url);
    EXPECT_EQ(page.substr(0, c.start.size()), c.start) << c.length;
    ASSERT_GE(page.size(), c.end.size());
    EXPECT_EQ(page.substr(page.size() - c.end.size()), c.end) << c.length;
    // Rounded up to whole lines: 300 bytes at 16 a line make 19, and 64 at 12 make 6. Comparing
    // this with the line breaks shows that each line has exactly one.
    const size_t lines = (c.length + c.per_line - 1) / c.per_line;
    EXPECT_EQ(size_t(std::count(page.begin(), page.end(), u'\n')), lines) << c.length;
  }
}

}  // namespace

namespace {

TEST_F(CertPageTest, RunningOutOfMemoryWritesAWholePageOrNone) {
  TlsCertChain chain;
  LoadChain(chain, {"leaf", "root"});
  for (int kind : {CERT_PAGE_MARKUP, CERT_PAGE_TEXT}) {
    // Written before any allocation is made to fail, as the page the others must equal.
    const std::u16string whole = Written(chain, 0, kind, CAPTION);
    // Read back once the sweep is over: reading allocates too.
    std::vector<UrlHandle> written_urls;
    // Room is taken beforehand so that push_back does not have to allocate while the sweep is
    // running.
    written_urls.reserve(20000);
    const uint64_t runs = SweepAllocationFailures([&] {
      // Each run starts with an empty handle, so a page cut short by one failure is not carried
      // into the next run.
      UrlHandle url;
      const Status written = chain.WriteCertificatePage(0, url, CAPTION, kind);
      // A run may fail only with the memory status. One that reports success must have a loaded
      // page, and its text is compared with the reference after the sweep, so a shortage cannot
      // silently drop a part.
      if (written.IsError()) {
        EXPECT_EQ(written, STATUS_NO_MEMORY);
        return;
      }
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      written_urls.push_back(url);
    });
    EXPECT_FALSE(written_urls.empty());
    for (const UrlHandle& url : written_urls) EXPECT_EQ(Page(url), whole) << kind;
    // More than 20 runs show that the sweep got well into the writing and did not end after the
    // first few allocations.
    EXPECT_GT(runs, 20u);
  }
}

}  // namespace
