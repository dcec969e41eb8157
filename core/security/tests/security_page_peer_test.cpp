// The security page of a real https session, read back by python3's lxml:
// what it names equals the session and the crypto library's own reading of
// the certificates; texts the page takes from outside are escaped, inside
// attribute values too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/url/service/url_module.h"
#include "core/security/cert/security_page_writer.h"
#include "core/security/tests/tls_https_fixture.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

// Prints "key=value" lines of what the page says.
constexpr char READER[] = R"(
import sys
from lxml import etree
root = etree.parse(sys.argv[1]).getroot()
def text(e): return ''.join(e.itertext())
def find(name): return root.iter('{*}' + name, name)
for name in ['url', 'port', 'protocol', 'certificate_servername', 'servername', 'uniservername', 'issued_to', 'issued_by']:
    for e in find(name): print(name + '=' + text(e))
for chain in ['servercertchain', 'validatedcertchain', 'clientcertchain']:
    for c in find(chain):
        certs = list(c.iter('{*}certificate', 'certificate'))
        print(chain + '=' + str(len(certs)))
        for cert in certs:
            for s in cert.iter('{*}subject', 'subject'):
                for cn in s.iter('{*}cn', 'cn'): print(chain + '.cn=' + text(cn))
for e in find('userconfirmedcertificate'):
    print('problems=' + ','.join(etree.QName(x).localname for x in e))
for e in find('OcspResponseFailed'): print('reason=' + e.get('reason'))
)";

// Adds the language module to the https fixture, since the page's texts come from it, and reads
// finished pages back through a python3 script in the certificate folder.
class SecurityPagePeerTest : public TlsHttpsFixture {
 protected:
  // The language module goes into its slot before the base class starts its modules. A failure on
  // the way ends the start and is returned.
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsHttpsFixture::StartModules();
  }
  void SetUp() override {
    TlsHttpsFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the set-up would go on over a broken fixture.
    if (HasFatalFailure()) return;
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    // The stream is a temporary and closes at the end of the statement, so the script is complete
    // on disk before Read runs it.
    std::ofstream(g_cert_dir + "/read_page.py") << READER;
  }

  // What lxml reads of the page, line by line.
  std::vector<std::string> Read(const UrlHandle& page) {
    // The page as the program holds it: UTF-16 with its declaration.
    const std::string data = UrlData(page);
    // UTF-16 text holds zero bytes. Writing a string that knows its length, in binary mode, puts
    // them in the file unchanged.
    std::ofstream(g_cert_dir + "/page.xml", std::ios::binary) << data;
    // Errors go to page.txt along with the output, so when the script fails the message below
    // shows python's own report.
    const std::string command = "cd " + g_cert_dir + " && /usr/bin/python3 read_page.py page.xml > page.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(g_cert_dir + "/page.txt");
    std::istringstream lines(ReadFile(g_cert_dir + "/page.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }
  // For ASCII texts: each unit becomes one char. A null buffer gives an empty string.
  static std::string Utf8(const UniString& text) {
    std::string out;
    for (const uni_char* c = text.CStr(); c && *c; ++c) out += char(*c);
    return out;
  }

  // The core is given this object's address, so it has to be a member that lives through the whole
  // test, not a local of StartModules.
  LanguageModule language_;
  TestPeer server_;
};

TEST_F(SecurityPagePeerTest, ThePageNamesTheSessionAndItsCertificates) {
  // The client keeps the session for ResumableSession to find. With tickets off the server resumes
  // by session id, and the lowered security level is what lets it speak this old protocol with
  // this suite.
  ASSERT_TRUE(server_.Start({"openssl", "s_server", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-no_ticket", "-WWW",
                             "-accept", "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem"},
                            [] {
                              auto files = LeafFiles("rsa");
                              files["small.txt"] = "small file";
                              return files;
                            }()))
      << server_.Error();
  const UrlHandle url = LoadHttps(server_.Port(), "/small.txt");
  ASSERT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  TlsSession* session = ResumableSession(server_.Port());
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->SecurityPage(), nullptr);
  // The expected names come from the openssl tool's reading of the same files, so they do not
  // depend on the code that writes the page.
  RunTool("openssl x509 -in rsa.pem -noout -subject -nameopt multiline > rsa.subject && "
          "openssl x509 -in ca.pem -noout -subject -nameopt multiline > ca.subject");
  // Takes what stands between "= " and the line end on the commonName line: "commonName   =
  // localhost" gives "localhost". The search for "= " starts at the label, so earlier lines of the
  // subject do not matter.
  auto common_name = [](const std::string& text) {
    const size_t at = text.find("commonName");
    const size_t eq = text.find("= ", at);
    return text.substr(eq + 2, text.find('\n', eq) - eq - 2);
  };
  // The order is that of the reader's loops, not of the page: plain fields first, then the three
  // chains. No servername line is expected, as the certificate's name is the host's.
  std::vector<std::string> expected = {"url=localhost", "port=" + std::to_string(server_.Port()),
                                       "protocol=" + Utf8(session->Description()),
                                       "certificate_servername=" + Utf8(session->CertificateName())};
  const auto& fields = session->CertificateFields();
  // Field 0 is the subject's and the later ones are the issuer's. The reader prints issued_to
  // before issued_by, so the order of the fields fits the order of its lines.
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    expected.push_back((i == 0 ? "issued_to=" : "issued_by=") + Utf8(*fields.Get(i)));
  }
  // The server sends its leaf alone, which makes a chain of one. Validation adds the CA, which
  // makes two, with the leaf first.
  expected.insert(expected.end(), {"servercertchain=1", "servercertchain.cn=" + common_name(ReadFile(g_cert_dir + "/rsa.subject")),
                                   "validatedcertchain=2",
                                   "validatedcertchain.cn=" + common_name(ReadFile(g_cert_dir + "/rsa.subject")),
                                   "validatedcertchain.cn=" + common_name(ReadFile(g_cert_dir + "/ca.subject")),
                                   "clientcertchain=0"});
  // The lists are compared whole, so an unexpected row fails as well, such as a problem list on a
  // session the user was not asked about.
  EXPECT_EQ(Read(*session->SecurityPage()), expected);

  // Accepted problems and an unusable status answer, with markup in its
  // text: a date problem is either not yet or expired, never both.
  session->SetUserAccepted(true);
  session->SetVerificationFlags(0x4 | 0x8 | 0x10);
  session->SetFlags(session->Flags() | TlsSession::FLAG_OCSP_RESPONSE_FAILED);
  // The text already holds an entity. Unless its ampersand is escaped again, lxml would read it
  // back as a bare "&" and the reason line below would differ. The quotes would end an attribute
  // value early.
  ASSERT_EQ(session->OcspFailureText().Set(u"a \"quoted\" <b>&amp; text"), STATUS_OK);
  ASSERT_EQ(session->CertificateName().Set(u"LOCALHOST"), STATUS_OK);
  // Drops the page of the load. Otherwise the null check after MakePage would pass on the old page
  // even if no new one was made.
  ASSERT_EQ(session->SetSecurityPage(UrlHandle()), STATUS_OK);
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, uint16_t(server_.Port()));
  ASSERT_NE(info, nullptr);
  SecurityPageWriter::MakePage(*session, *info);
  ASSERT_NE(session->SecurityPage(), nullptr);
  const std::vector<std::string> read = Read(*session->SecurityPage());
  // From here on single lines are looked up instead of the whole list, as only the changed ones
  // matter.
  auto has = [&](const std::string& line) { return std::find(read.begin(), read.end(), line) != read.end(); };
  EXPECT_TRUE(has("certificate_servername=LOCALHOST"));
  EXPECT_FALSE(has("servername=localhost")) << "the same name in other letters";
  EXPECT_TRUE(has("problems=unknownca,CertNotYetValid"));
  EXPECT_TRUE(has("reason=a \"quoted\" <b>&amp; text"));

  // An international host whose certificate names its ASCII form.
  UrlHost* international = HeldHost("xn--bcher-kva.test");
  ASSERT_NE(international, nullptr);
  TlsServerInfo* abroad = TlsServerInfo::FindOrCreate(international, 443);
  ASSERT_NE(abroad, nullptr);
  ASSERT_EQ(session->CertificateName().Set(u"xn--bcher-kva.test"), STATUS_OK);
  ASSERT_EQ(session->SetSecurityPage(UrlHandle()), STATUS_OK);
  SecurityPageWriter::MakePage(*session, *abroad);
  ASSERT_NE(session->SecurityPage(), nullptr);
  const std::vector<std::string> names = Read(*session->SecurityPage());
  // The host is shown in its Unicode form, so it differs from the certificate's ASCII name and the
  // servername rows appear. The literals are split after \xbc because the "c" that follows is a
  // hex digit and would be taken into the escape.
  for (const char* line : {"url=b\xc3\xbc" "cher.test", "certificate_servername=xn--bcher-kva.test",
                           "servername=b\xc3\xbc" "cher.test", "uniservername=xn--bcher-kva.test"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), line), names.end()) << line << " in " << testing::PrintToString(names);
  }

  // Out of memory at each allocation in turn: a page is kept only when it
  // was written whole.
  for (uint64_t nth = 1;; ++nth) {
    // Each round starts without a page, so a page found afterwards was kept by this round's Write.
    ASSERT_EQ(session->SetSecurityPage(UrlHandle()), STATUS_OK);
    UrlHandle target;
    ASSERT_EQ(UrlModule::Current()->Facade()->GetNewInternalUrl(&target), STATUS_OK);
    // The target and the writer are made before the failure is armed, so the count covers the
    // allocations of Write alone.
    SecurityPageWriter writer(target, *session, *info);
    CoreAllocator::FailNthAllocation(nth);
    const Status written = writer.Write();
    // Read before the injection is switched off on the next line, so the answer belongs to this
    // round.
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    // A round may meet the failure and still succeed. Then the page must be there; otherwise the
    // answer must be out of memory and the session must hold no page.
    if (written.IsOk()) {
      EXPECT_NE(session->SecurityPage(), nullptr) << nth;
    } else {
      EXPECT_EQ(written, STATUS_NO_MEMORY) << nth;
      EXPECT_EQ(session->SecurityPage(), nullptr) << nth;
    }
    // No failure was met, so nth has passed the last allocation. If Write makes 40 of them, round
    // 41 ends the loop, and with nothing failing it must succeed.
    if (!hit) {
      EXPECT_TRUE(written.IsOk());
      break;
    }
  }
}

// An anonymous session the user accepted, from the other TLS library's
// server: no certificate row, no issued rows, three empty chains; a port
// that is the scheme's default is still written.
TEST_F(SecurityPagePeerTest, AnAnonymousSessionNamesNoCertificateAndTheDefaultPortIsWritten) {
  // Stands in for the user who accepts the connection. The windows are pointed at this local, so
  // they are taken away again once the load is over.
  DialogUser user;
  SetTlsQuestionWindows(&user);
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  // With a single suite enabled the handshake cannot settle on one that brings a certificate.
  EnableOnly({0x001B});
  auto files = LeafFiles("rsa");
  files["file.bin"] = "anonymous file";
  ASSERT_TRUE(StartGnutlsHttpServer(server_, files)) << server_.Error();
  const UrlHandle url = LoadHttps(server_.Port(), "/");
  SetTlsQuestionWindows(nullptr);
  ASSERT_EQ(UrlData(url), "anonymous file");
  TlsSession* session = ResumableSession(server_.Port());
  ASSERT_NE(session, nullptr);
  ASSERT_NE(session->SecurityPage(), nullptr);
  std::vector<std::string> page = Read(*session->SecurityPage());
  // Taking back() of an empty vector is undefined, so the test stops here when the reader printed
  // nothing.
  ASSERT_FALSE(page.empty());
  // The reader prints the accepted problems after the chains, so they are the last line here. Once
  // it is taken off, the rest can be compared as a list.
  const std::string problems = page.back();
  // No certificate, so no name that could miss the host.
  EXPECT_EQ(problems, "problems=Anonymous_Connection");
  page.pop_back();
  const std::vector<std::string> expected = {"url=localhost", "port=" + std::to_string(server_.Port()),
                                             "protocol=" + Utf8(session->Description()), "servercertchain=0",
                                             "validatedcertchain=0", "clientcertchain=0"};
  EXPECT_EQ(page, expected);

  // Only the server info changes: the session is still the one made on the test server's port, and
  // the page must take its port from the info.
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(host_, 443);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(session->SetSecurityPage(UrlHandle()), STATUS_OK);
  SecurityPageWriter::MakePage(*session, *info);
  ASSERT_NE(session->SecurityPage(), nullptr);
  const std::vector<std::string> read = Read(*session->SecurityPage());
  EXPECT_NE(std::find(read.begin(), read.end(), "port=443"), read.end());
}

}  // namespace
