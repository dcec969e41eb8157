// The security module: loads the crypto library's providers (the legacy
// one carries RC4) once for the process, and has freed byte arrays wiped by
// the library's cleanse routine while it is up.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/security/crypto/random_pool.h"
#include "core/security/tls/tls_vector.h"

class TlsSettings;

// Loads the default and legacy providers once for the process; false when
// the default one cannot be had.
bool SecurityLoadProviders();

class SecurityModule : public CoreModule {
 public:
  static constexpr int SLOT = MODULE_SLOT_SECURITY;
  // Null outside a core holding one.
  static SecurityModule* Current() noexcept;

  ~SecurityModule() override;
  // Raises STATUS_NOT_SUPPORTED when the default provider cannot be loaded;
  // without the legacy one the library works, without RC4.
  void Init(const CoreStartupInfo& info) override;
  // Drops the global settings and saves the random seed. The providers stay: once one is loaded by
  // name the library no longer falls back to its default, and later users in the process need one.
  void Destroy() override;
  // Saves the global settings and empties their trusted-site and untrusted
  // stores and caches.
  int ReleaseCaches(bool aggressive) override;

  bool HasLegacyCiphers() const { return legacy_; }
  bool Initialised() const { return initialised_; }
  // The global security settings (one reference), made on first need by
  // TlsSettings::InitGlobal and dropped when the module ends.
  TlsSettings* Settings() const { return settings_; }
  void SetSettings(TlsSettings* settings) { settings_ = settings; }
  // The random state; its seed file is saved when the module ends.
  RandomPool& Pool() { return pool_; }
  // A certificate list for those that have none of their own, made on first
  // use and emptied for each; null when it cannot be made.
  CertificateList* EmptyCertificates();

 private:
  bool initialised_ = false;
  bool legacy_ = false;
  TlsSettings* settings_ = nullptr;
  RandomPool pool_;
  Own<CertificateList> empty_certificates_;
};
