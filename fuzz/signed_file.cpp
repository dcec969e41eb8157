// Bytes as a signed file's loaded data, checked with a fixed key made once.
// The first byte picks what is checked: the bytes as they are, which carry
// no valid signature and must never pass; or the rest signed here with the
// key's private half, which must pass, and then with one byte of it
// changed (the second byte picks which), which must not.
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/signed/signed_file.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

EVP_PKEY* g_key = nullptr;
std::vector<uint8_t> g_public;

bool SetUp() {
  static ConsoleModule console;
  static UrlModule urls;
  static SecurityModule security;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(ConsoleModule::SLOT, &console).IsError() ||
      g_core.InstallModule(UrlModule::SLOT, &urls).IsError() ||
      g_core.InstallModule(SecurityModule::SLOT, &security).IsError()) {
    return false;
  }
  if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) return false;
  g_key = EVP_RSA_gen(1024);
  unsigned char* der = nullptr;
  const int length = g_key ? i2d_PUBKEY(g_key, &der) : -1;
  if (length <= 0) return false;
  g_public.assign(der, der + length);
  OPENSSL_free(der);
  return true;
}

// "//", the Base64 signature of the content's SHA-256 (PKCS#1 type 1 over
// the raw digest) and a line feed, then the content.
std::string SignedFile(const uint8_t* content, size_t size) {
  unsigned char digest[32];
  unsigned int digest_length = 0;
  fuzz::Check(EVP_Digest(content, size, digest, &digest_length, EVP_sha256(), nullptr) == 1);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(g_key, nullptr);
  unsigned char signature[512];
  size_t signature_length = sizeof signature;
  fuzz::Check(context && EVP_PKEY_sign_init(context) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_sign(context, signature, &signature_length, digest, digest_length) == 1);
  EVP_PKEY_CTX_free(context);
  unsigned char text[1024];
  const int text_length = EVP_EncodeBlock(text, signature, int(signature_length));
  return "//" + std::string(reinterpret_cast<char*>(text), size_t(text_length)) + "\n" +
         std::string(reinterpret_cast<const char*>(content), size);
}

int Check(const std::string& bytes) {
  UrlHandle url;
  fuzz::Check(UrlModule::Current()->Facade()->MakeUrlFromUtf8(&url, nullptr, "http://patch.test/browser.js", nullptr,
                                                               true) == STATUS_OK);
  CacheContent* content = nullptr;
  fuzz::Check(url.EnsureResource()->EnsureContent(&content) == STATUS_OK);
  fuzz::Check(content->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == STATUS_OK);
  content->Finish();
  fuzz::Check(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED) == STATUS_OK);
  return VerifySignedFile(url, "//", g_public.data(), g_public.size(), SIGNED_FILE_SHA256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUp();
  fuzz::Check(ready);
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    fuzz::Check(Check(std::string(reinterpret_cast<const char*>(data + 1), size - 1)) == 0);
    return 0;
  }
  const size_t skip = size > 1 ? 2 : 1;
  std::string signed_file = SignedFile(data + skip, size - skip);
  fuzz::Check(Check(signed_file) == 1);
  if (size > 1) {
    signed_file[data[1] % signed_file.size()] ^= 0x20;
    fuzz::Check(Check(signed_file) == 0);
  }
  return 0;
}
