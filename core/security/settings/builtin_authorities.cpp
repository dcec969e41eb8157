/*
 * Brings a table of built-in authorities into the certificate store of the settings. For each row
 * newer than the given version it gets the certificate from the source and looks for a stored
 * entry with the same subject. Equal bytes normally just mark that entry as built in, a
 * replacement needs the consent of MayReplace, and a subject not yet stored must verify first;
 * Install then adds the new entry. The source is process-wide, and without one nothing is
 * installed.
 */
#include "core/security/settings/builtin_authorities.h"

#include <cstring>

#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/crypto_errors.h"
#include "core/security/settings/cert_display_name.h"
#include "core/security/tls/tls_settings.h"

namespace {

const BuiltinAuthority* g_rows = nullptr;
size_t g_count = 0;
BuiltinCertificateSource* g_source = nullptr;

// A version equal to this is treated like 0: every row is taken, whatever its added_in.
constexpr uint32_t VERSION_LIKE_NONE = 0x5000000;

bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

bool Flagged(const TlsChainEntry& entry) { return entry.rejected || entry.invalid_authority; }

// Verified for any purpose: the positions the verifier visited, none of
// the first and last rejected or an invalid authority (date problems do
// not count: most of the list is long expired).
bool VerifiesClean(TlsCertChain& chain, uint32_t* positions) {
  chain.Reset();
  ErrorFields info;
  chain.Verify(TLS_VERIFY_ANY, &info);
  TlsClearCryptoErrors();
  chain.Reset();
  // Visited entries are counted from the front up to the first gap. With none visited the
  // certificate fails, which also keeps visited - 1 from wrapping below zero.
  uint32_t visited = 0;
  for (uint32_t i = 0; i < chain.EntryCount() && chain.Entry(i).visited; ++i) ++visited;
  *positions = visited;
  return visited > 0 && !Flagged(chain.Entry(0)) && !Flagged(chain.Entry(visited - 1));
}

// Naming itself as issuer is not enough: the certificate must also pass the issuer check against
// its own bytes.
bool SelfSigned(TlsCertChain& chain, const ByteArray& der) {
  ErrorFields info;
  return chain.IsSelfIssued(0) && chain.CheckTopIssuer(der, &info, true) == 1;
}

// One certificate verified on its own; one the verifier found no stored
// issuer for proves nothing unless it is its own issuer.
bool VerifiesAlone(TlsCertChain& chain, const ByteArray& der, bool* root) {
  uint32_t positions = 0;
  if (!VerifiesClean(chain, &positions)) return false;
  *root = SelfSigned(chain, der);
  return *root || !chain.Entry(0).issuer_unknown;
}

// Step 4's rule for putting the row's certificate in the stored one's place.
bool MayReplace(TlsCertChain& row, const ByteArray& row_der, TlsCertChain& stored, const ByteArray& stored_der) {
  ByteArrayRecord row_issuer, stored_issuer, row_subject, stored_subject;
  if (row.IssuerName(0, row_issuer).IsError() || stored.IssuerName(0, stored_issuer).IsError() ||
      row.SubjectName(0, row_subject).IsError() || stored.SubjectName(0, stored_subject).IsError()) {
    return false;
  }
  if (!SameBytes(row_issuer, stored_issuer) || !SameBytes(row_subject, stored_subject)) return false;
  bool row_root = false;
  bool stored_root = false;
  if (!VerifiesAlone(row, row_der, &row_root) || !VerifiesAlone(stored, stored_der, &stored_root)) return false;
  // When either one is not a root, matching names and clean verification suffice. Two roots must
  // in addition each pass the issuer check against the other, so sharing a name alone does not let
  // one root take another's place.
  if (!row_root || !stored_root) return true;
  ErrorFields info;
  return row.CheckTopIssuer(stored_der, &info, true) == 1 && stored.CheckTopIssuer(row_der, &info, true) == 1;
}

// Step 5: a new entry for the row's certificate. False when memory ran out.
bool Install(TlsSettings& settings, TlsCertChain& chain, ByteArrayRecord& der, const ByteArrayRecord& subject,
             const BuiltinAuthority& row, bool warn, bool deny) {
  Own<CertStoreEntry> entry = MakeStoreEntry(chain, der, subject, row.title);
  if (!entry) return false;
  entry->builtin = true;
  entry->warn = warn;
  entry->deny = deny;
  const bool root = SelfSigned(chain, der);
  settings.AddStoreEntry(root ? CERT_STORE_AUTHORITIES : CERT_STORE_INTERMEDIATE, std::move(entry));
  return true;
}

}  // namespace

void SetBuiltinAuthorities(const BuiltinAuthority* rows, size_t count, BuiltinCertificateSource* source) {
  g_rows = rows;
  g_count = rows ? count : 0;
  g_source = source;
}

BuiltinCertificateSource* CurrentBuiltinCertificateSource() { return g_source; }

int InstallBuiltinAuthorities(TlsSettings* settings, uint32_t version) {
  if (settings == nullptr) return BUILTIN_INSTALL_NO_SETTINGS;
  Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
  Own<TlsCertChain> stored = MakeOwn<TlsCertChain>();
  if (!chain || !stored || chain->IsPending() || stored->IsPending()) return BUILTIN_INSTALL_NO_CHAIN;
  if (g_source == nullptr) return BUILTIN_INSTALL_DONE;
  size_t count = g_count;
  const BuiltinAuthority* rows = g_rows ? g_rows : BuiltinAuthorityTable(&count);
  const bool every_row = version == 0 || version == VERSION_LIKE_NONE;
  for (size_t i = 0; i < count; ++i) {
    const BuiltinAuthority& row = rows[i];
    // With version 5, a row added in 5 is skipped and one added in 6 is handled.
    if (!every_row && row.added_in <= version) continue;
    ByteArrayRecord der;
    if (g_source->CertificateFor(row, i, der) == STATUS_NO_MEMORY || der.IsPending()) break;
    chain->Reset();
    // An empty or unreadable certificate costs only its own row, while a memory failure above ends
    // the run.
    if (der.Length() == 0 || !chain->LoadCertificate(der)) {
      TlsClearCryptoErrors();
      continue;
    }
    ByteArrayRecord subject;
    if (chain->SubjectName(0, subject).IsError()) break;
    CertStoreEntry* found = settings->FindIssuer(subject, nullptr);
    bool warn = row.warn != 0;
    bool deny = row.deny != 0;
    if (found) {
      // A row with both replace and keep_flags goes on even when the bytes are equal, so that its
      // own warn and deny can reach the store.
      if (SameBytes(found->Certificate(), der) && !(row.replace && row.keep_flags)) {
        found->builtin = true;
        settings->MarkStoreChanged(CERT_STORE_AUTHORITIES);
        settings->MarkStoreChanged(CERT_STORE_INTERMEDIATE);
        continue;
      }
      stored->Reset();
      if (!row.replace || !stored->LoadCertificate(found->Certificate()) ||
          !MayReplace(*chain, der, *stored, found->Certificate())) {
        TlsClearCryptoErrors();
        continue;
      }
      // With keep_flags set the row's flags win; when it is clear, the stored entry's are carried
      // over. They must be read here, before the entry is deleted.
      if (!row.keep_flags) {
        warn = found->warn;
        deny = found->deny;
      }
      // Entries are owned by the list they sit in.
      delete found;
      // The entry may have sat in either list, so both are marked.
      settings->MarkStoreChanged(CERT_STORE_AUTHORITIES);
      settings->MarkStoreChanged(CERT_STORE_INTERMEDIATE);
    } else {
      uint32_t positions = 0;
      // A self-signed certificate is also passed over when the verifier visited more than one
      // position for it.
      if (!VerifiesClean(*chain, &positions) || (positions > 1 && SelfSigned(*chain, der))) continue;
    }
    if (!Install(*settings, *chain, der, subject, row, warn, deny)) break;
  }
  return BUILTIN_INSTALL_DONE;
}
