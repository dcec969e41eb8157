// The built-in certificate authorities: a table of rows (flags, title and
// the store-file version each joined the list in) whose certificates come
// at install time from a source the composition installs, and the
// installer that puts them into a new or older authorities store: roots
// into the authorities store, the others into the intermediate store.
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array_record.h"
#include "core/base/status/status.h"

class TlsSettings;

struct BuiltinAuthority {
  int warn;
  int deny;
  // A stored certificate of the same authority may be replaced by the row's.
  int replace;
  // A replaced entry's warn and deny are not carried over.
  int keep_flags;
  // Null: the certificate's display name.
  const char* title;
  uint32_t added_in;
  // How the list names the certificate: its subject's common name (else
  // its unit) and the years its validity begins and ends (0: not given).
  const char* subject;
  int valid_from;
  int valid_until;
};

// Where the rows' certificates come from.
class BuiltinCertificateSource {
 public:
  virtual ~BuiltinCertificateSource() = default;
  // The DER certificate of the row into der; der stays empty when the
  // source has none for it. STATUS_NO_MEMORY ends the installation.
  virtual Status CertificateFor(const BuiltinAuthority& row, size_t index, ByteArrayRecord& der) = 0;
};

// The program's rows.
const BuiltinAuthority* BuiltinAuthorityTable(size_t* count);
// The rows and the certificate source the installer uses (null rows: the
// program's table). Without a source nothing is installed.
void SetBuiltinAuthorities(const BuiltinAuthority* rows, size_t count, BuiltinCertificateSource* source);
BuiltinCertificateSource* CurrentBuiltinCertificateSource();

inline constexpr int BUILTIN_INSTALL_DONE = 0;
inline constexpr int BUILTIN_INSTALL_NO_SETTINGS = 253;
inline constexpr int BUILTIN_INSTALL_NO_CHAIN = 254;
// Version 0 (and 0x5000000) installs every row, any other only the rows
// added after it. 0, 253 without settings, 254 when no chain object can be
// made; out of memory on the way stops with the rows done so far.
int InstallBuiltinAuthorities(TlsSettings* settings, uint32_t version);
