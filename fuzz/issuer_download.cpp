// Bytes as an issuer certificate downloaded for a chain (DER, PEM, white
// space, noise): at most one certificate is kept, it decodes as exactly
// one certificate, and it is never a self-issued one.
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_key_exchange.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  if (!ready) return 0;
  ByteArrayRecord body(4, TLS_FETCH_MAX_BYTES);
  if (body.Set(data, size).IsError()) return 0;
  ByteArrayRecord der(3);
  const int kept = TlsParseDownloadedIssuer(body, der);
  Check(kept == 0 || kept == 1);
  if (kept == 0) {
    Check(der.Length() == 0);
    return 0;
  }
  // The crypto library's own reading of what was kept.
  const unsigned char* cursor = der.Data();
  X509* certificate = d2i_X509(nullptr, &cursor, long(der.Length()));
  Check(certificate != nullptr);
  Check(X509_check_issued(certificate, certificate) != X509_V_OK ||
        X509_NAME_cmp(X509_get_subject_name(certificate), X509_get_issuer_name(certificate)) != 0);
  X509_free(certificate);
  return 0;
}
