/*
 * Chooses the text a certificate is shown by and builds store entries that carry it.
 * MakeStoreEntry uses the given title or asks CertSubjectDisplayName, which fetches the subject
 * fields from the chain and leaves the choice to CertDisplayName. The chain must already hold the
 * certificate that der and subject belong to, since the key type and a default title come from the
 * chain while the bytes are stored as given.
 */
#include "core/security/settings/cert_display_name.h"

#include "core/security/settings/cert_store_entry.h"

Status CertDisplayName(const TlsTextList& parts, UniString& text) {
  if (parts.GetCount() < 5) return STATUS_OK;
  const UniString& common = *parts.Get(0);
  const UniString& organisation = *parts.Get(1);
  const UniString& unit = *parts.Get(2);
  const UniString& locality = *parts.Get(3);
  if (!common.IsEmpty()) return text.Append(common.CStr());
  // The organisation is used only when the unit is empty as well. With no common name, unit "Web",
  // organisation "Example" and locality "Oslo" give "Web, Oslo"; without the unit the result is
  // "Example".
  if (unit.IsEmpty()) return text.Append(organisation.CStr());
  RETURN_IF_ERROR(text.Append(unit.CStr()));
  if (locality.IsEmpty()) return STATUS_OK;
  RETURN_IF_ERROR(text.Append(u", "));
  return text.Append(locality.CStr());
}

Status CertSubjectDisplayName(TlsCertChain& chain, uint32_t index, UniString& text) {
  TlsTextList parts;
  RETURN_IF_ERROR(chain.SubjectFields(index, parts));
  return CertDisplayName(parts, text);
}

Own<CertStoreEntry> MakeStoreEntry(TlsCertChain& chain, const ByteArrayRecord& der,
                                   const ByteArrayRecord& subject, const char* title) {
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  if (!entry) return nullptr;
  // Both branches yield true on an error, so a failed title of either kind gives null instead of a
  // half-filled entry.
  if (title ? entry->Title().SetFromUtf8(title).IsError()
            : CertSubjectDisplayName(chain, 0, entry->Title()).IsError()) {
    return nullptr;
  }
  if (entry->Certificate().Set(der.Data(), der.Length()).IsError() ||
      entry->SubjectName().Set(subject.Data(), subject.Length()).IsError()) {
    return nullptr;
  }
  entry->client_certificate_type = chain.CertificateType(0);
  return entry;
}
