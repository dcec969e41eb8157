// The certificate stores on disk: loading an authorities file of 500
// certificates into fresh settings beside the crypto library loading the
// same certificates as a PEM bundle, and writing them back beside writing
// the bundle. And the signed-file check of a 10 MB file beside a bare
// digest of the same bytes and one signature recovery.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wince/stand_in.h>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/security/security_module.h"
#include "core/security/settings/cert_store_table.h"
#include "core/security/signed/signed_file.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

// Also the item count of the load and write benchmarks, so their rates read as certificates per
// second.
constexpr int CERTIFICATES = 500;
constexpr size_t SIGNED_BYTES = 10 * 1024 * 1024;

// Answers \Profile for whatever folder number is asked for.
class ProfileFolder final : public CoreFolderResolver {
 public:
  Status GetFolderPath(int32_t, UniString* path) override { return path->Set(u"\\Profile"); }
};

// Everything the benchmarks share, built once by TheWorld() and kept until the program ends. The
// certificates and the signer are raw library objects that the World owns.
struct World {
  std::string dir;
  std::string bundle;
  std::vector<X509*> certificates;
  EVP_PKEY* signer = nullptr;
  // The signer's public key as DER, in the form i2d_PUBKEY writes; VerifySignedFile takes it as
  // bytes.
  std::vector<uint8_t> signer_public;
  // A line of "//" and the base64 signature, a newline, then content.
  std::string signed_file;
  std::string content;
};

// Makes a self-signed certificate: the issuer is set to its own subject and it is signed with the
// key it carries. The serial is also part of the common name, so no two subjects are alike. The
// caller owns the result.
X509* MakeCertificate(EVP_PKEY* key, int serial) {
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  // Valid from now for 86400 * 365 = 31,536,000 seconds, a year of 365 days.
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400L * 365);
  X509_NAME* name = X509_get_subject_name(certificate);
  const std::string common = "Bench Authority " + std::to_string(serial);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_set_pubkey(certificate, key);
  X509_sign(certificate, key, EVP_sha256());
  return certificate;
}

// The first call builds everything and later calls return the same object. Benchmarks call it
// before their timed loop, which keeps the set-up out of the figures.
World& TheWorld() {
  static World* world = [] {
    World* made = new World;
    // An array rather than a pointer to a literal, since mkdtemp writes the final name over the X
    // characters.
    char pattern[] = "/tmp/nimbo-bench-stores-XXXXXX";
    made->dir = mkdtemp(pattern);
    wince::StandIn::SetDeviceRoot(made->dir);
    static ProfileFolder folder;
    SetCoreFolderResolver(&folder);
    // The modules are handed to g_core by address and have to outlive this lambda, hence static.
    static ConsoleModule console;
    static UrlModule urls;
    static SecurityModule security;
    // The || chain also fixes the order: the core first, then the three modules, and InitModules
    // once all are installed. The first error ends the program, as no benchmark could run without
    // them.
    if (Core::Create().IsError() || g_core.InstallModule(ConsoleModule::SLOT, &console).IsError() ||
        g_core.InstallModule(UrlModule::SLOT, &urls).IsError() ||
        g_core.InstallModule(SecurityModule::SLOT, &security).IsError() ||
        RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) {
      std::abort();
    }
    // One elliptic curve key serves all 500 certificates, which keeps the set-up short.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    made->bundle = made->dir + "/bundle.pem";
    FILE* pem = std::fopen(made->bundle.c_str(), "w");
    for (int i = 0; i < CERTIFICATES; ++i) {
      made->certificates.push_back(MakeCertificate(key, i + 1));
      PEM_write_X509(pem, made->certificates.back());
    }
    // Closing flushes the bundle, which BM_LibraryLoadsTheBundle later reads by its path.
    std::fclose(pem);
    // The certificates keep their own references to the key.
    EVP_PKEY_free(key);

    // The same certificates as an authorities file.
    Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    if (!settings || settings->LoadTrapped(STORE_FLAG_AUTHORITIES).IsError()) std::abort();
    for (X509* certificate : made->certificates) {
      // An entry carries the certificate and its subject name, both as DER, beside a title. The
      // titles are all the same; the subjects differ.
      Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
      if (!entry->Certificate().EncodeWith(i2d_X509, certificate) ||
          !entry->SubjectName().EncodeWith(i2d_X509_NAME, X509_get_subject_name(certificate)) ||
          entry->Title().SetFromUtf8("Bench Authority").IsError()) {
        std::abort();
      }
      settings->AddStoreEntry(CERT_STORE_AUTHORITIES, std::move(entry));
    }
    // This is the file that BM_LoadAuthoritiesStore and BM_WriteAuthoritiesStore load later,
    // through settings of their own.
    settings->WriteStoreFiles(STORE_FLAG_AUTHORITIES);

    // A signed file of 10 MB.
    made->signer = EVP_RSA_gen(2048);
    // With a null pointer i2d_PUBKEY allocates the buffer itself, which is why it is released with
    // OPENSSL_free after the copy.
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(made->signer, &der);
    made->signer_public.assign(der, der + length);
    OPENSSL_free(der);
    made->content.assign(SIGNED_BYTES, 'x');
    unsigned char digest[32];
    unsigned int digest_length = 0;
    EVP_Digest(made->content.data(), made->content.size(), digest, &digest_length, EVP_sha256(), nullptr);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(made->signer, nullptr);
    unsigned char signature[256];
    size_t signature_length = sizeof signature;
    EVP_PKEY_sign_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
    // No digest type is set on the context, so the padding wraps the bare 32-byte digest without
    // an algorithm identifier in front.
    EVP_PKEY_sign(context, signature, &signature_length, digest, digest_length);
    EVP_PKEY_CTX_free(context);
    unsigned char text[512];
    // A 2048-bit key gives a 256-byte signature, which makes 86 groups of four, or 344 characters,
    // and a closing null; text has room for that.
    const int text_length = EVP_EncodeBlock(text, signature, int(signature_length));
    // The first line takes 2 + 344 + 1 = 347 bytes. The signature covers the content after it, not
    // the line itself.
    made->signed_file = "//" + std::string(reinterpret_cast<char*>(text), size_t(text_length)) + "\n" + made->content;
    return made;
  }();
  return *world;
}

void BM_LoadAuthoritiesStore(benchmark::State& state) {
  TheWorld();
  for (auto _ : state) {
    // Creating and destroying the settings stays outside the clock, so the time is that of the
    // load. Fresh settings in each pass mean that no entries are left from the pass before.
    state.PauseTiming();
    Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    state.ResumeTiming();
    if (settings->LoadTrapped(STORE_FLAG_AUTHORITIES).IsError()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(settings->StoreList(CERT_STORE_AUTHORITIES)->First());
    state.PauseTiming();
    settings.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * CERTIFICATES);
}
BENCHMARK(BM_LoadAuthoritiesStore)->Unit(benchmark::kMillisecond);

void BM_LibraryLoadsTheBundle(benchmark::State& state) {
  const World& world = TheWorld();
  for (auto _ : state) {
    // A new store for each pass, so that no certificate is already there when the bundle is
    // loaded.
    X509_STORE* store = X509_STORE_new();
    if (X509_STORE_load_file(store, world.bundle.c_str()) != 1) state.SkipWithError("load failed");
    X509_STORE_free(store);
  }
  state.SetItemsProcessed(state.iterations() * CERTIFICATES);
}
BENCHMARK(BM_LibraryLoadsTheBundle)->Unit(benchmark::kMillisecond);

void BM_WriteAuthoritiesStore(benchmark::State& state) {
  TheWorld();
  Own<TlsSettings> settings = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
  if (settings->LoadTrapped(STORE_FLAG_AUTHORITIES).IsError()) state.SkipWithError("load failed");
  for (auto _ : state) {
    // Marked again in each pass, so that the write always has a store that counts as changed.
    settings->MarkStoreChanged(CERT_STORE_AUTHORITIES);
    settings->WriteStoreFiles(STORE_FLAG_AUTHORITIES);
  }
  state.SetItemsProcessed(state.iterations() * CERTIFICATES);
}
BENCHMARK(BM_WriteAuthoritiesStore)->Unit(benchmark::kMillisecond);

void BM_LibraryWritesTheBundle(benchmark::State& state) {
  const World& world = TheWorld();
  // A file of its own: writing over bundle.pem would touch the input of the loading benchmark.
  const std::string path = world.dir + "/written.pem";
  for (auto _ : state) {
    BIO* out = BIO_new_file(path.c_str(), "w");
    for (X509* certificate : world.certificates) PEM_write_bio_X509(out, certificate);
    BIO_free(out);
  }
  state.SetItemsProcessed(state.iterations() * CERTIFICATES);
}
BENCHMARK(BM_LibraryWritesTheBundle)->Unit(benchmark::kMillisecond);

// The signed file is written straight into the cache content of a made-up URL, so nothing is
// fetched from a server.
void BM_VerifySignedFile(benchmark::State& state) {
  World& world = TheWorld();
  UrlHandle url;
  CacheContent* content = nullptr;
  if (UrlModule::Current()->Facade()->MakeUrlFromUtf8(&url, nullptr, "http://patch.test/browser.js", nullptr,
                                                      true).IsError() ||
      url.EnsureResource()->EnsureContent(&content).IsError() ||
      content->Write(reinterpret_cast<const uint8_t*>(world.signed_file.data()), world.signed_file.size())
          .IsError()) {
    state.SkipWithError("no URL");
    return;
  }
  // The content is finished and the URL marked as loaded before the check, as after a real load.
  content->Finish();
  (void)url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED);
  for (auto _ : state) {
    // 1 means verified. The "//" is the same prefix that TheWorld() put before the signature.
    if (VerifySignedFile(url, "//", world.signer_public.data(), world.signer_public.size(), SIGNED_FILE_SHA256) != 1) {
      state.SkipWithError("did not verify");
    }
  }
  // Counts the signed content, without the 347 bytes of the signature line.
  state.SetBytesProcessed(state.iterations() * int64_t(SIGNED_BYTES));
}
BENCHMARK(BM_VerifySignedFile)->Unit(benchmark::kMillisecond);

void BM_LibraryDigestAndRecovery(benchmark::State& state) {
  World& world = TheWorld();
  const size_t line = world.signed_file.find('\n');
  std::vector<unsigned char> signature(512);
  // The newline is at index 346, so 344 characters are decoded into 258 bytes, of which the first
  // 256 are the signature. This is done once, outside the timed loop.
  const int signature_length =
      EVP_DecodeBlock(signature.data(), reinterpret_cast<const unsigned char*>(world.signed_file.data() + 2),
                      int(line - 2));
  for (auto _ : state) {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    unsigned char value[32];
    unsigned int value_length = 0;
    EVP_DigestInit_ex(digest, EVP_sha256(), nullptr);
    // Starts behind the newline, at the first byte that was signed.
    EVP_DigestUpdate(digest, world.signed_file.data() + line + 1, world.signed_file.size() - line - 1);
    EVP_DigestFinal_ex(digest, value, &value_length);
    EVP_MD_CTX_free(digest);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(world.signer, nullptr);
    unsigned char recovered[256];
    size_t recovered_length = sizeof recovered;
    EVP_PKEY_verify_recover_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
    // The decoder counts the two padding characters of 256 bytes as bytes.
    EVP_PKEY_verify_recover(context, recovered, &recovered_length, signature.data(), size_t(signature_length) - 2);
    EVP_PKEY_CTX_free(context);
    benchmark::DoNotOptimize(recovered);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(SIGNED_BYTES));
}
BENCHMARK(BM_LibraryDigestAndRecovery)->Unit(benchmark::kMillisecond);

}  // namespace
