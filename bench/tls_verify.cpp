// Full TLS 1.0 handshakes (AES128-SHA, RSA-2048, the leaf and its
// intermediate sent, a stapled status answer) with each chain verified
// against the stored root and the stapled answer checked, by turns with the
// crypto library's client on the same server verifying the same, timed as
// whole commands (target: no slower); the same chain and answer checked in
// process beside the crypto library's X509_verify_cert and
// OCSP_basic_verify (target: within 1.5x); and the look-up of each
// subject's issuer among 500 stored authorities and intermediates beside
// the crypto library's store (target: within 1.5x).
#include <benchmark/benchmark.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/network_core.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/cert/pem_decode.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "testing/test_peer.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/tls_bench_link.h"

namespace {

using nimbo_testing::TestPeer;
using tls_bench::CountingLayer;
using tls_bench::PumpCore;
using tls_bench::ReadAll;
using tls_bench::RunClient;

// The name is one of the files that Chain::Files() hands to the server. The empty line ends the
// request.
const std::string REQUEST = "GET /small.txt HTTP/1.0\r\n\r\n";

// Runs the script inside dir with its output thrown away. An exit status other than zero ends the
// program, and as the commands are joined with &&, the first that fails stops the rest.
void Run(const std::string& dir, const std::string& script) {
  if (std::system(("cd " + dir + " && (" + script + ") >/dev/null 2>&1").c_str()) != 0) abort();
}

// A root, an intermediate it signed and a "localhost" leaf the intermediate
// signed, all RSA-2048, and the intermediate's good answer for the leaf.
struct Chain {
  Chain() {
    // Writable, because mkdtemp fills in the name in place.
    char pattern[] = "/tmp/nimbo-bench-verify-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    dir = pattern;
    // The order matters: each certificate needs its issuer's key and certificate, and index.txt
    // needs the serial read from the finished leaf. That index tells the responder that the leaf
    // is good. The intermediate signs the answer with its own key, so no separate responder
    // certificate is needed. There is no nonce, since one answer is made ahead and stapled to all
    // handshakes. Certificates and answer last two days, so they are made anew for each run.
    Run(dir,
        "printf 'basicConstraints=critical,CA:TRUE\\nkeyUsage=keyCertSign,cRLSign\\n' > ca.ext && "
        "printf 'subjectAltName=DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > leaf.ext && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=Verify-Root -keyout root.key -out root.csr && "
        "openssl x509 -req -in root.csr -signkey root.key -days 2 -extfile ca.ext -out root.pem && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=Verify-Intermediate -keyout int.key -out int.csr && "
        "openssl x509 -req -in int.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 -extfile ca.ext "
        "-out int.pem && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=localhost -keyout key.pem -out leaf.csr && "
        "openssl x509 -req -in leaf.csr -CA int.pem -CAkey int.key -CAcreateserial -days 2 -extfile leaf.ext "
        "-out cert.pem && "
        "printf 'V\\t300101000000Z\\t\\t%s\\tunknown\\t/CN=localhost\\n' "
        "$(openssl x509 -in cert.pem -noout -serial | sed 's/serial=//') > index.txt && "
        "openssl ocsp -issuer int.pem -cert cert.pem -no_nonce -reqout req.der && "
        "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin req.der "
        "-respout resp.der -ndays 2 && "
        "head -c 512 /dev/zero > small.txt");
  }
  ~Chain() { (void)std::system(("rm -rf " + dir).c_str()); }
  // Returns file contents by name, under the names that the server's command line uses. The root
  // is left out, as a server does not send it; those who need it read it from dir.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* name : {"cert.pem", "key.pem", "int.pem", "resp.der", "small.txt"}) {
      files[name] = ReadAll(dir + "/" + name);
    }
    return files;
  }
  std::string dir;
};

// The member order carries the set-up: the network core gets the address of the security module
// declared before it, and the chain's files exist before the constructor body reads root.pem.
// Destruction goes the other way, so the module outlives the network core.
struct VerifyCore {
  VerifyCore() : network({{SecurityModule::SLOT, &security}}) {
    if (!TlsSettings::EnsureGlobal()) abort();
    // The root becomes a trusted authority in the global settings, which is what lets the chains
    // in this program verify.
    if (TlsTrustAuthority(*TlsSettings::Global(), ReadAll(chain.dir + "/root.pem")).IsError()) abort();
    host = network.urls.Facade()->GetHostNarrow("localhost", true);
    if (!host) abort();
    // The reference is held for the life of the core, since the handshakes use this host again and
    // again; the destructor gives it back.
    host->AddRef();
  }
  ~VerifyCore() {
    // The server information hangs on the host, so it is deleted while the host is still held.
    TlsDeleteHostServerInfo(host);
    host->Release();
  }
  SecurityModule security;
  NetworkCore network;
  Chain chain;
  UrlHost* host = nullptr;
};

// Built on first use. Through this, the global settings exist and trust the root.
VerifyCore& UseCore() {
  static VerifyCore core;
  return core;
}

TestPeer& Server() {
  static TestPeer server;
  // A port above zero means the server already runs, so it is started once and shared.
  if (server.Port() > 0) return server;
  // The server sends int.pem after the leaf and staples resp.der. Security level 0 is there
  // because the library refuses TLS 1.0 at higher levels.
  if (!server.Start({"openssl", "s_server", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-no_ticket", "-quiet",
                     "-WWW", "-accept", "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem", "-cert_chain",
                     "int.pem", "-status_file", "resp.der"},
                    UseCore().chain.Files(), TestPeer::Ready::TCP_LISTEN, 60000)) {
    std::fprintf(stderr, "%s\n", Server().Error().c_str());
    abort();
  }
  return server;
}

// One full handshake and the page, nothing remembered of the server or of
// the status answer: its wall time, or -1 when it did not end cleanly or
// the stapled answer was not kept and found good.
double OurHandshake(int port) {
  VerifyCore& core = UseCore();
  const auto start = std::chrono::steady_clock::now();
  // With a remembered session the handshake would be a resumed one, without certificates to
  // verify. These two calls are inside the measured time.
  TlsForgetHostSessions(core.host);
  // A kept result would spare the check of the stapled answer.
  TlsSettings::Global()->OcspResults().DeleteAll();
  Own<CountingLayer> top = tls_bench::Connect(core.host, port, REQUEST);
  while (!top->ended) PumpCore();
  // The clock stops here, before the checks below, which are not part of the handshake.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The session kept the server's stapled answer and found nothing wrong
  // with it.
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(core.host, uint16_t(port));
  // The sessions were forgotten at the start, so one found here comes from this handshake.
  TlsSession* session = info ? info->FindResumableSession() : nullptr;
  const bool checked = session && session->OcspResponse().Length() > 0 &&
                       !(session->Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED);
  // The conditional applies to the whole || expression: any one of the three failures gives -1.
  return top->end_code != 0 || top->received == 0 || !checked ? -1 : seconds;
}

// The client trusts root.pem alone, so it needs the intermediate from the server as our side does.
// It asks for the status answer, and a chain that does not verify makes it fail instead of going
// on.
std::vector<std::string> ClientArgv(int port) {
  return {"openssl", "s_client", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-status", "-CAfile",
          UseCore().chain.dir + "/root.pem", "-verify_return_error", "-quiet", "-no_ticket",
          "-connect", "127.0.0.1:" + std::to_string(port)};
}

// 200 of ours and 200 of the crypto library's client by turns: both
// whole times and ours as a share of the client's.
void BM_VerifiedHandshakesByTurns(benchmark::State& state) {
  // Has to come first: starting the server also builds the core, and the settings used next belong
  // to it.
  const int port = Server().Port();
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  // 0x002F is TLS_RSA_WITH_AES_128_CBC_SHA, the suite that the server and the other client name
  // AES128-SHA.
  if (TlsEnableOnlySuites(*TlsSettings::Global(), {0x002F}).IsError()) abort();
  // The server's memory settles first (the first contact's probe).
  if (OurHandshake(port) < 0) abort();
  const std::vector<std::string> argv = ClientArgv(port);
  const std::string output = UseCore().chain.dir + "/client.out";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Taking turns spreads changes in the machine's load over both sides instead of letting them
    // fall on one.
    for (int i = 0; i < 200; ++i) {
      const double seconds = OurHandshake(port);
      if (seconds < 0) {
        state.SkipWithError("a handshake failed or its status answer was not checked");
        return;
      }
      ours += seconds;
      theirs += RunClient(argv, REQUEST, output);
    }
  }
  // These are the seconds for 200 handshakes, not for one.
  state.counters["ours_s"] = ours / double(state.iterations());
  state.counters["client_s"] = theirs / double(state.iterations());
  state.counters["share"] = theirs / ours;
}
// Real time is used because the other client and the server work in processes of their own, whose
// processor time is not counted here. One iteration already holds 400 handshakes.
BENCHMARK(BM_VerifiedHandshakesByTurns)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The chain's files as the server sends them: DER of the leaf and the
// intermediate, and the status answer.
struct ChainBytes {
  ChainBytes() {
    const std::map<std::string, std::string> files = UseCore().chain.Files();
    leaf = Der(files.at("cert.pem"));
    intermediate = Der(files.at("int.pem"));
    answer = files.at("resp.der");
    // Read apart from the others, as Files() leaves it out. Only the library's benchmark needs it,
    // to fill its own store.
    root = Der(ReadAll(UseCore().chain.dir + "/root.pem"));
  }
  // Turns PEM text into DER, held in a string as plain bytes. PemDecodeCertificate has to answer
  // 1; anything else ends the program.
  static std::string Der(const std::string& pem) {
    ByteArrayRecord text, der;
    if (text.Set(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()).IsError() ||
        PemDecodeCertificate(text, der) != 1) {
      abort();
    }
    return std::string(reinterpret_cast<const char*>(der.Data()), der.Length());
  }
  std::string leaf, intermediate, answer, root;
};

const ChainBytes& Bytes() {
  static const ChainBytes bytes;
  return bytes;
}

// A connection whose server sent the chain and stapled the answer, checked
// as the handshake checks it: chain, then answer; nothing remembered.
void BM_VerifyChainOurs(benchmark::State& state) {
  // The first call builds the core as well, and with it the trusted root that the check below
  // relies on.
  const ChainBytes& bytes = Bytes();
  for (auto _ : state) {
    TlsSettings::Global()->OcspResults().DeleteAll();
    // Declared before the exchange that is attached to it, so it is destroyed after it.
    TlsConnectionState connection(TlsCreateKeyExchange);
    connection.NewSession();
    auto& sent = connection.Session()->ServerChain().Vector();
    // The leaf goes first and its issuer second, the order in which TLS sends a chain.
    if (sent.SetCount(2).IsError() ||
        sent.At(0)->Set(reinterpret_cast<const uint8_t*>(bytes.leaf.data()), bytes.leaf.size()).IsError() ||
        sent.At(1)
            ->Set(reinterpret_cast<const uint8_t*>(bytes.intermediate.data()), bytes.intermediate.size())
            .IsError() ||
        connection.Session()
            ->OcspResponse()
            .Set(reinterpret_cast<const uint8_t*>(bytes.answer.data()), bytes.answer.size())
            .IsError()) {
      state.SkipWithError("out of memory");
      return;
    }
    // Puts the session in the state it has when the client asked for a status answer.
    connection.Session()->SetOcspRequested(true);
    Status status = STATUS_ERROR;
    Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &status);
    if (!exchange) {
      state.SkipWithError("no exchange");
      return;
    }
    exchange->Attach(&connection);
    // 2: verified, the answer good.
    if (exchange->VerifyServerCertificate() != 2 ||
        (connection.Session()->Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED) != 0) {
      state.SkipWithError("the chain or its answer was refused");
      return;
    }
  }
}
BENCHMARK(BM_VerifyChainOurs)->Unit(benchmark::kMicrosecond);

// d2i_X509 moves the pointer it is given, hence the local one. It gives null for bytes it cannot
// read; otherwise the caller frees the certificate.
X509* DecodeX509(const std::string& der) {
  const auto* at = reinterpret_cast<const unsigned char*>(der.data());
  return d2i_X509(nullptr, &at, long(der.size()));
}

// The same from the same bytes through the crypto library.
void BM_VerifyChainLibrary(benchmark::State& state) {
  const ChainBytes& bytes = Bytes();
  X509_STORE* store = X509_STORE_new();
  X509* root = DecodeX509(bytes.root);
  // The store takes its own reference to the root, so the one held here is freed separately at the
  // end. Store and root are prepared once and are not part of the timed loop.
  if (!store || !root || X509_STORE_add_cert(store, root) != 1) abort();
  for (auto _ : state) {
    X509* leaf = DecodeX509(bytes.leaf);
    X509* intermediate = DecodeX509(bytes.intermediate);
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.answer.data());
    OCSP_RESPONSE* response = d2i_OCSP_RESPONSE(nullptr, &at, long(bytes.answer.size()));
    OCSP_BASICRESP* basic = response ? OCSP_response_get1_basic(response) : nullptr;
    // The id names the leaf by its issuer and serial, and so needs both certificates. It picks the
    // leaf's entry out of the answer.
    OCSP_CERTID* id = leaf && intermediate ? OCSP_cert_to_id(nullptr, leaf, intermediate) : nullptr;
    int status = -1, reason = 0;
    ASN1_GENERALIZEDTIME *produced = nullptr, *next = nullptr;
    // The && chain stops at the first failure, so later calls do not meet an object that could not
    // be made. First the chain is verified, then the answer's signature, then the leaf's status
    // and the answer's dates. The intermediate in untrusted serves twice, as a link of the chain
    // and as the signer of the answer.
    const bool good =
        untrusted && sk_X509_push(untrusted, intermediate) > 0 && context &&
        X509_STORE_CTX_init(context, store, leaf, untrusted) == 1 && X509_verify_cert(context) == 1 &&
        basic && OCSP_basic_verify(basic, untrusted, store, 0) == 1 && id &&
        OCSP_resp_find_status(basic, id, &status, &reason, nullptr, &produced, &next) == 1 &&
        status == V_OCSP_CERTSTATUS_GOOD && OCSP_check_validity(produced, next, 300, -1) == 1;
    OCSP_CERTID_free(id);
    OCSP_BASICRESP_free(basic);
    OCSP_RESPONSE_free(response);
    X509_STORE_CTX_free(context);
    // Frees the stack but not the certificates in it, so the intermediate is freed on its own.
    sk_X509_free(untrusted);
    X509_free(intermediate);
    X509_free(leaf);
    if (!good) {
      state.SkipWithError("the library refused the chain or its answer");
      // Leaves the loop rather than the function, so that root and store are still freed.
      break;
    }
  }
  X509_free(root);
  X509_STORE_free(store);
}
BENCHMARK(BM_VerifyChainLibrary)->Unit(benchmark::kMicrosecond);

// 250 authorities and 250 intermediates, each with a certificate it
// issued: names alike but for their numbers, as a real store's are.
struct Store500 {
  static constexpr int COUNT = 500;
  Store500() : settings(0, 0) {
    // One key signs all 1000 certificates. The look-ups have to tell the authorities apart by
    // name.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) abort();
    library = X509_STORE_new();
    for (int i = 0; i < COUNT; ++i) {
      const std::string name = "Bench Authority " + std::to_string(i);
      // Subject and issuer are the same name here, while the certificate below has this name as
      // its issuer only. Serials do not repeat: 1 and 2 for i = 0, up to 999 and 1000 for i = 499.
      X509* authority = Make(key, name, name, i * 2 + 1);
      X509* issued = Make(key, "Issued by " + std::to_string(i), name, i * 2 + 2);
      if (X509_STORE_add_cert(library, authority) != 1) abort();
      unsigned char* der = nullptr;
      const int length = i2d_X509(authority, &der);
      Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
      TlsCertChain chain;
      // The subject name is read out of the encoded certificate through TlsCertChain, so it is in
      // the form the settings' own parsing gives.
      if (length <= 0 || !entry || entry->Certificate().Set(der, size_t(length)).IsError() ||
          !chain.LoadCertificate(entry->Certificate()) || chain.SubjectName(0, entry->SubjectName()).IsError()) {
        abort();
      }
      OPENSSL_free(der);
      subjects.push_back(std::make_unique<ByteArrayRecord>());
      // Copied before the entry is moved into the settings. The comparison of lengths on the next
      // line is how a failed copy is noticed.
      subjects.back()->CopyFrom(entry->SubjectName());
      if (subjects.back()->Length() != entry->SubjectName().Length()) abort();
      // Even numbers go to the authorities and odd ones to the intermediates, 250 each, so a
      // search has to cover both lists.
      settings.AddStoreEntry(i % 2 == 0 ? TlsSettings::STORE_AUTHORITIES : TlsSettings::STORE_INTERMEDIATE,
                             std::move(entry));
      // The library's store has its own reference. The issued certificate is kept for the look-ups
      // and freed in the destructor.
      X509_free(authority);
      leaves.push_back(issued);
    }
    EVP_PKEY_free(key);
  }
  ~Store500() {
    for (X509* leaf : leaves) X509_free(leaf);
    X509_STORE_free(library);
  }
  // Builds and signs a certificate valid for one day, which the caller frees. Any failing step
  // ends the program.
  static X509* Make(EVP_PKEY* key, const std::string& subject, const std::string& issuer, long serial) {
    X509* x = X509_new();
    auto name = [](const std::string& cn) {
      X509_NAME* n = X509_NAME_new();
      X509_NAME_add_entry_by_txt(n, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench Trust"), -1,
                                 -1, 0);
      X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                 -1, 0);
      return n;
    };
    X509_NAME* s = name(subject);
    X509_NAME* i = name(issuer);
    // Version numbers count from zero, so 2 stands for X.509 version 3.
    if (!x || X509_set_version(x, 2) != 1 || ASN1_INTEGER_set(X509_get_serialNumber(x), serial) != 1 ||
        X509_set_subject_name(x, s) != 1 || X509_set_issuer_name(x, i) != 1 ||
        !X509_gmtime_adj(X509_getm_notBefore(x), 0) || !X509_gmtime_adj(X509_getm_notAfter(x), 86400) ||
        X509_set_pubkey(x, key) != 1 || X509_sign(x, key, EVP_sha256()) <= 0) {
      abort();
    }
    // The certificate has copies of both names, so these are freed here.
    X509_NAME_free(s);
    X509_NAME_free(i);
    return x;
  }
  TlsSettings settings;
  X509_STORE* library = nullptr;
  // The two look-ups take different keys to the same authority: subjects[i] is its name as bytes,
  // leaves[i] a certificate that names it as issuer.
  std::vector<std::unique_ptr<ByteArrayRecord>> subjects;
  std::vector<X509*> leaves;
};

Store500& Store() {
  static Store500 store;
  return store;
}

void BM_FindIssuerOurs(benchmark::State& state) {
  Store500& store = Store();
  for (auto _ : state) {
    for (const auto& subject : store.subjects) {
      // An authority's subject is the issuer name in the certificate it issued, so this is the
      // search made for that certificate's issuer.
      const CertStoreEntry* found = store.settings.FindIssuer(*subject, nullptr);
      if (!found) {
        state.SkipWithError("an issuer was not found");
        return;
      }
      benchmark::DoNotOptimize(found);
    }
  }
  // One iteration is 500 look-ups, so the item rate is per look-up.
  state.SetItemsProcessed(state.iterations() * Store500::COUNT);
}
BENCHMARK(BM_FindIssuerOurs)->Unit(benchmark::kMicrosecond);

void BM_FindIssuerLibrary(benchmark::State& state) {
  Store500& store = Store();
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  // No certificate or chain is given, since the context serves here only to reach the store.
  if (!context || X509_STORE_CTX_init(context, store.library, nullptr, nullptr) != 1) abort();
  for (auto _ : state) {
    for (X509* leaf : store.leaves) {
      X509* issuer = nullptr;
      if (X509_STORE_CTX_get1_issuer(&issuer, context, leaf) != 1) {
        state.SkipWithError("an issuer was not found");
        X509_STORE_CTX_free(context);
        return;
      }
      // The look-up hands out a reference of its own, which has to be given back for each leaf.
      X509_free(issuer);
    }
  }
  X509_STORE_CTX_free(context);
  state.SetItemsProcessed(state.iterations() * Store500::COUNT);
}
BENCHMARK(BM_FindIssuerLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
