// The certificate stores in whole handshakes against the crypto library's
// own server: the personal store answering a certificate request, and a
// built-in authority marked deny refusing the chains that end in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/messages/message_router.h"
#include "core/security/settings/builtin_authorities.h"
#include "core/security/settings/personal_certificates.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/tls_fixture_base.h"
#include "core/security/tests/dialog_user.h"
#include "core/security/tls/tls_server_info.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

std::string HexOf(const ByteArray& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.Length(); ++i) {
    out += digits[bytes.Data()[i] >> 4];
    out += digits[bytes.Data()[i] & 15];
  }
  return out;
}

std::string HexOf(const Bytes& bytes) {
  ByteArrayRecord record;
  EXPECT_EQ(record.Set(bytes.data(), bytes.size()), STATUS_OK);
  return HexOf(record);
}

// The user: notes each question with the client certificates it offers
// (each as its certificate and issuers), picks one and answers.
class ChoosingUser {
 public:
  ChoosingUser() {
    user.on_ask = [this](CertDialog& question) {
      offered.clear();
      const ClientCertCandidates* candidates = question.client_candidates.get();
      for (size_t i = 0; candidates && i < size_t(candidates->GetCount()); ++i) {
        const ClientCertChoice& choice = *candidates->Get(int32_t(i));
        std::vector<std::string> chain = {HexOf(choice.certificate)};
        for (size_t k = 0; k < size_t(choice.issuers.GetCount()); ++k)
          chain.push_back(HexOf(*choice.issuers.Get(int32_t(k))));
        offered.push_back(chain);
      }
    };
  }

  DialogUser user;
  std::vector<std::vector<std::string>> offered;
};

// The personal store as the handshake reaches it, noting the request it
// answers and why the chosen key could not be had.
class WatchedPersonalStore final : public TlsClientCertificateSource {
 public:
  Status Collect(CertificateRequest& request, ClientCertCandidates& out) override {
    types.clear();
    for (size_t i = 0; request.Type(i) >= 0; ++i) types.push_back(request.Type(i));
    authorities = request.Authorities().Vector().Count();
    return store.Collect(request, out);
  }
  Own<TlsPublicKey> LoadPrivateKey(const ClientCertChoice& choice, ErrorStatus& status) override {
    Own<TlsPublicKey> key = store.LoadPrivateKey(choice, status);
    ErrorFields error;
    status.GetError(&error);
    key_level = error.Level();
    key_description = error.Description();
    ++keys_sought;
    return key;
  }

  PersonalCertificateSource store;
  std::vector<int> types;
  size_t authorities = 0;
  int keys_sought = 0;
  uint32_t key_level = 0;
  uint32_t key_description = 0;
};

// A built-in table's certificates, by row.
class RowCertificates final : public BuiltinCertificateSource {
 public:
  Status CertificateFor(const BuiltinAuthority&, size_t index, ByteArrayRecord& der) override {
    const Bytes& bytes = ders.at(index);
    return der.Set(bytes.data(), bytes.size());
  }
  std::vector<Bytes> ders;
};

// The server memory of a host that completed a TLS 1.0 handshake with
// TLS 1.1 switched off.
constexpr int32_t TLS10_KNOWN = 11;

class CertStoresPeerTest : public TlsFixtureBase<> {
 protected:
  static void SetUpTestSuite() {
    MakeAuthorityAndServer("nimbo-stores-peer", "/CN=Peer Authority", "leaf");
    // The user's certificates: under the stored root, under an intermediate
    // whose root nobody stored, under an issuer no store holds, and one of
    // a key type no request names.
    Request("hidden_root", "/CN=Hidden Root", RSA_KEY_COMMAND);
    Sign("hidden_root", "", AUTHORITY_EXTENSIONS);
    Request("inter", "/CN=Client Inter", RSA_KEY_COMMAND);
    Sign("inter", "hidden_root", AUTHORITY_EXTENSIONS);
    Request("stray_ca", "/CN=Stray Authority", RSA_KEY_COMMAND);
    Sign("stray_ca", "", AUTHORITY_EXTENSIONS);
    const char* clients[][3] = {{"to_root", "/CN=Client To Root", "ca"},
                                {"partial", "/CN=Client Partial", "inter"},
                                {"stray", "/CN=Client Stray", "stray_ca"}};
    for (const auto& c : clients) {
      Request(c[0], c[1], RSA_KEY_COMMAND);
      Sign(c[0], c[2], "extendedKeyUsage = clientAuth");
    }
    Request("elliptic", "/CN=Client Elliptic");
    Sign("elliptic", "ca", "extendedKeyUsage = clientAuth");
    // A root the built-in table marks deny, and a server below it.
    Request("denied_root", "/CN=Denied Root", RSA_KEY_COMMAND);
    Sign("denied_root", "", AUTHORITY_EXTENSIONS);
    Request("denied_leaf", "/CN=localhost", RSA_KEY_COMMAND);
    Sign("denied_leaf", "denied_root",
         "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsFixtureBase::StartModules();
  }
  void SetUp() override {
    TlsFixtureBase::SetUp();
    if (HasFatalFailure()) return;
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    SetTlsQuestionWindows(&user_.user);
  }
  void TearDown() override {
    SetTlsClientCertificateSource(nullptr);
    SetTlsQuestionWindows(nullptr);
    SetBuiltinAuthorities(nullptr, 0, nullptr);
    TlsFixtureBase::TearDown();
  }

  bool StartServer(TestPeer& server, const std::string& cert, const std::vector<std::string>& extra,
                   std::map<std::string, std::string> files = {}) {
    std::vector<std::string> argv = {"openssl",
                                     "s_server",
                                     "-tls1",
                                     "-cipher",
                                     "AES128-SHA:@SECLEVEL=0",
                                     "-no_ticket",
                                     "-accept",
                                     "127.0.0.1:{port}",
                                     "-cert",
                                     "cert.pem",
                                     "-key",
                                     "key.pem",
                                     "-WWW",
                                     "-msg"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    files["cert.pem"] = ReadFile(g_cert_dir + "/" + cert + ".pem");
    files["key.pem"] = ReadFile(g_cert_dir + "/" + cert + ".key");
    files["small.txt"] = "small file";
    return server.Start(argv, files);
  }

  // A new connection to the server that waits for its end.
  TlsRequestLayer* Fetch(const TestPeer& server) {
    TlsForgetHostSessions(host_);
    TlsRequestLayer* top = Connect(host_, server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
    EXPECT_NE(top, nullptr);
    if (top) {
      EXPECT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000)) << Log(server);
    }
    return top;
  }
  static std::string Log(const TestPeer& server) { return ReadFile(server.Dir() + "/peer.log"); }

  // The named certificate as a personal entry, with its key protected and
  // a key identifier of its own.
  void StorePersonal(const std::string& name, uint8_t key_id) {
    Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
    const Bytes der = Der(name);
    ASSERT_EQ(entry->Certificate().Set(der.data(), der.size()), STATUS_OK);
    TlsCertChain chain;
    ASSERT_TRUE(chain.LoadCertificate(entry->Certificate()));
    ASSERT_EQ(chain.SubjectName(0, entry->SubjectName()), STATUS_OK);
    ASSERT_EQ(entry->Title().SetFromUtf8(name.c_str()), STATUS_OK);
    entry->client_certificate_type = chain.CertificateType(0);
    const uint8_t wrapped[] = {0x5A, key_id, 0xA5};
    ASSERT_EQ(entry->KeyMaterial(0).Set(wrapped, sizeof wrapped), STATUS_OK);
    ASSERT_EQ(entry->KeyMaterial(1).Set(wrapped, 1), STATUS_OK);
    ASSERT_EQ(entry->KeyMaterial(2).Set(&key_id, 1), STATUS_OK);
    TlsSettings::Global()->AddStoreEntry(CERT_STORE_PERSONAL, std::move(entry));
  }

  LanguageModule language_;
  ChoosingUser user_;
};

// A server that insists on a client certificate and names its authority:
// the personal store offers the RSA certificates with what it holds of
// their chains, and whichever the user picks, its key stays locked.
TEST_F(CertStoresPeerTest, ThePersonalStoreAnswersARequestAndTheChosenKeyStaysLocked) {
  UseGlobalSettings({"ca"});
  TlsSettings& settings = *TlsSettings::Global();
  settings.SetProtocolSwitches(false, true, false);
  ASSERT_EQ(settings.EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  ASSERT_EQ(settings.EnsureStoreLoaded(CERT_STORE_PERSONAL), STATUS_OK);
  StoreCertificate(CERT_STORE_INTERMEDIATE, "inter");
  StorePersonal("to_root", 1);
  StorePersonal("elliptic", 2);
  StorePersonal("partial", 3);
  StorePersonal("stray", 4);
  WatchedPersonalStore personal;
  SetTlsClientCertificateSource(&personal);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, "leaf", {"-Verify", "1", "-CAfile", "ca.pem"},
                          {{"ca.pem", ReadFile(g_cert_dir + "/ca.pem")}}))
      << server.Error();
  // A first contact only probes the server's versions and offers nothing,
  // so a server that insists never completes it: the test starts from what
  // a completed TLS 1.0 contact leaves.
  TlsServerInfo::FindOrCreate(host_, uint16_t(server.Port()))->protocol_state = TLS10_KNOWN;

  // Candidates by the suite's names of their certificates.
  auto named = [](const std::vector<std::vector<std::string>>& chains) {
    std::vector<std::vector<std::string>> out;
    for (const auto& chain : chains) {
      out.emplace_back();
      for (const std::string& hex : chain) {
        std::string name = "?";
        for (const char* known : {"to_root", "partial", "stray", "elliptic", "ca", "inter",
                                  "hidden_root", "stray_ca"}) {
          if (HexOf(Der(known)) == hex) name = known;
        }
        out.back().push_back(name);
      }
    }
    return out;
  };
  const std::vector<std::vector<std::string>> offered = {
      {"to_root", "ca"}, {"partial", "inter"}, {"stray"}};
  const char* subjects[] = {"Client To Root", "Client Partial", "Client Stray"};
  for (int chosen = 1; chosen <= int(offered.size()); ++chosen) {
    SCOPED_TRACE(chosen);
    TlsServerInfo::FindOrCreate(host_, uint16_t(server.Port()))->ForgetClientCertificate();
    user_.user.kinds.clear();
    user_.user.chosen = chosen;
    personal.keys_sought = 0;
    const size_t log_before = Log(server).size();
    TlsRequestLayer* top = Fetch(server);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->ends.size(), 1u);
    EXPECT_EQ(user_.user.kinds, std::vector<int>{CertDialog::KIND_CLIENT_CERTIFICATE})
        << top->ends[0] << Log(server).substr(log_before);
    EXPECT_EQ(named(user_.offered), offered);
    EXPECT_EQ(personal.keys_sought, 1);
    EXPECT_EQ(personal.key_level, 2u);
    EXPECT_EQ(personal.key_description, 90u);
    // Nothing of the certificate reaches the server, and nothing loads.
    EXPECT_NE(top->ends[0], "12:0");
    EXPECT_EQ(top->received.find("small file"), std::string::npos);
    const std::string heard = Log(server).substr(log_before);
    EXPECT_EQ(heard.find("CertificateVerify"), std::string::npos) << heard;
    EXPECT_EQ(heard.find(subjects[chosen - 1]), std::string::npos) << heard;
    layers_.clear();
  }

  // The request named RSA and the server's authority; each entry's chain
  // answers by what the stores hold above it.
  EXPECT_NE(std::find(personal.types.begin(), personal.types.end(), 1), personal.types.end());
  EXPECT_EQ(personal.authorities, 1u);
  struct Case {
    const char* name;
    int answer;
    int links;
  };
  const Case cases[] = {{"to_root", CLIENT_CHAIN_TO_ROOT, 1},
                        {"partial", CLIENT_CHAIN_PARTIAL, 1},
                        {"stray", CLIENT_CHAIN_NO_ISSUER, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CertStoreEntry* entry = nullptr;
    for (ListItem* item = settings.StoreList(CERT_STORE_PERSONAL)->First(); item;
         item = item->Next()) {
      if (HexOf(static_cast<CertStoreEntry*>(item)->Certificate()) == HexOf(Der(c.name))) {
        entry = static_cast<CertStoreEntry*>(item);
      }
    }
    ASSERT_NE(entry, nullptr);
    ClientCertChoice choice;
    ErrorStatus status;
    EXPECT_EQ(BuildClientChain(settings, choice, *entry, personal.authorities, status), c.answer);
    EXPECT_EQ(choice.issuers.GetCount(), c.links);
    EXPECT_FALSE(status.IsPending());
  }
}

// A root the built-in list marks deny arrives in a new authorities store
// with the flag; a chain through it is refused until the user clears it.
TEST_F(CertStoresPeerTest, AChainThroughABuiltInRootMarkedDenyIsRefusedUntilTheFlagIsCleared) {
  const std::vector<BuiltinAuthority> rows = {
      BuiltinAuthority{1, 1, 0, 0, "Denied Root", 0x5050031, nullptr, 0, 0},
      BuiltinAuthority{0, 0, 0, 0, "Peer Authority", 0x5050031, nullptr, 0, 0},
  };
  RowCertificates source;
  source.ders = {Der("denied_root"), Der("ca")};
  SetBuiltinAuthorities(rows.data(), rows.size(), &source);
  UseGlobalSettings({});
  TlsSettings& settings = *TlsSettings::Global();
  settings.SetProtocolSwitches(false, true, false);
  ASSERT_EQ(settings.EnsureStoreLoaded(CERT_STORE_AUTHORITIES), STATUS_OK);
  ASSERT_EQ(settings.StoreList(CERT_STORE_AUTHORITIES)->Count(), 2);
  const CertStoreEntry& denied =
      *static_cast<CertStoreEntry*>(settings.StoreList(CERT_STORE_AUTHORITIES)->First());
  ASSERT_TRUE(denied.builtin && denied.warn && denied.deny);

  TestPeer refused_server;
  TestPeer good_server;
  ASSERT_TRUE(StartServer(refused_server, "denied_leaf", {})) << refused_server.Error();
  ASSERT_TRUE(StartServer(good_server, "leaf", {})) << good_server.Error();
  struct Case {
    const char* name;
    const TestPeer* server;
    bool cleared;
    bool loads;
  };
  const Case cases[] = {
      {"denied root", &refused_server, false, false},
      // Another root of the same list is not touched by the flag.
      {"allowed root", &good_server, false, true},
      {"denied root, flags cleared", &refused_server, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cleared) settings.SetAuthorityFlags(CERT_STORE_AUTHORITIES, 0, false, false);
    TlsDeleteHostServerInfo(host_);
    TlsServerInfo::FindOrCreate(host_, uint16_t(c.server->Port()))->protocol_state = TLS10_KNOWN;
    user_.user.kinds.clear();
    const size_t log_before = Log(*c.server).size();
    TlsRequestLayer* top = Fetch(*c.server);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->ends.size(), 1u);
    EXPECT_EQ(top->ends[0] == "12:0", c.loads) << top->ends[0];
    EXPECT_EQ(top->received.find("small file") != std::string::npos, c.loads);
    EXPECT_TRUE(user_.user.kinds.empty());
    if (!c.loads) {
      // The refusal goes to the server as a fatal access_denied: (2, 49).
      const std::string alert =
          "<<< TLS 1.0, Alert [length 0002], fatal access_denied\n    02 31\n";
      EXPECT_TRUE(PumpUntil(
          [&] { return Log(*c.server).find(alert, log_before) != std::string::npos; }, 10000))
          << Log(*c.server).substr(log_before);
    }
    layers_.clear();
  }
}

}  // namespace
