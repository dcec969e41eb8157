// Settings for https against real servers, shared by the tests and the
// benchmarks: the suites a client may offer, and an authority it trusts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/base/records/byte_array_record.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/pem_decode.h"
#include "core/security/tls/tls_settings.h"

// The user's choice of suites, and so the offer, becomes these alone.
inline Status TlsEnableOnlySuites(TlsSettings& settings, std::initializer_list<uint16_t> ids) {
  TlsSuitePreferences* preferences = settings.GetSuitePreferences();
  if (preferences == nullptr) return STATUS_ERROR;
  auto& enabled = preferences->Enabled().Vector();
  enabled.Clear();
  RETURN_IF_ERROR(enabled.SetCount(ids.size()));
  size_t at = 0;
  for (uint16_t id : ids) enabled.At(at++)->SetId(id);
  RETURN_IF_ERROR(settings.UpdateOfferedSuites());
  return preferences->Offered().Vector().Count() == ids.size() ? STATUS_OK : STATUS_ERROR;
}

// The PEM certificate joins the authorities, under its subject name.
inline Status TlsTrustAuthority(TlsSettings& settings, std::string_view pem) {
  ByteArrayRecord text;
  RETURN_IF_ERROR(text.Set(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()));
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  if (!entry || PemDecodeCertificate(text, entry->Certificate()) != 1) return STATUS_ERROR;
  TlsCertChain chain;
  if (!chain.LoadCertificate(entry->Certificate())) return STATUS_ERROR;
  RETURN_IF_ERROR(chain.SubjectName(0, entry->SubjectName()));
  settings.AddStoreEntry(TlsSettings::STORE_AUTHORITIES, std::move(entry));
  return STATUS_OK;
}
