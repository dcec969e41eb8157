/*
 * Loads the crypto library's providers and ties the module's shared state to its lifetime. Loading
 * happens once, at the first call of SecurityLoadProviders or Init, whichever comes first. Destroy
 * lets go of the settings, the pool and the certificate list in that order, and the destructor
 * runs it again.
 */
#include "core/security/security_module.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/security/tls/tls_settings.h"

namespace {

struct Providers {
  Providers() {
    standard = OSSL_PROVIDER_load(nullptr, "default");
    legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // A provider that fails to load leaves entries in the library's error queue, where a later
    // caller could take them for its own.
    ERR_clear_error();
  }
  OSSL_PROVIDER* standard;
  OSSL_PROVIDER* legacy;
};

const Providers& LoadedProviders() {
  static const Providers providers;
  return providers;
}

}  // namespace

bool SecurityLoadProviders() { return LoadedProviders().standard != nullptr; }

SecurityModule::~SecurityModule() { Destroy(); }

void SecurityModule::Init(const CoreStartupInfo&) {
  const Providers& providers = LoadedProviders();
  if (providers.standard == nullptr) RaiseFailure(STATUS_NOT_SUPPORTED);
  legacy_ = providers.legacy != nullptr;
  initialised_ = true;
  SetByteArrayCleanseRoutine(OPENSSL_cleanse);
}

void SecurityModule::Destroy() {
  if (settings_) {
    settings_->Release();
    settings_ = nullptr;
  }
  // A seed that cannot be written is lost; shutdown goes on.
  pool_.Shutdown().Ignore();
  empty_certificates_.reset();
  // Destroy can run twice, or without a completed Init; the flag keeps it from clearing a cleanse
  // routine this module did not install.
  if (!initialised_) return;
  SetByteArrayCleanseRoutine(nullptr);
  initialised_ = false;
}

CertificateList* SecurityModule::EmptyCertificates() {
  if (!empty_certificates_) empty_certificates_ = MakeOwn<CertificateList>();
  if (!empty_certificates_) return nullptr;
  empty_certificates_->Vector().Clear();
  return empty_certificates_.get();
}

int SecurityModule::ReleaseCaches(bool) {
  if (settings_) settings_->ReleaseCaches();
  return 0;
}

SecurityModule* SecurityModule::Current() noexcept {
  return Core::Exists() ? dynamic_cast<SecurityModule*>(g_core.Module(SLOT)) : nullptr;
}
