// The name a certificate is shown by, from the display fields of its
// subject: the common name, else the organisation, else the unit with its
// locality.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/security/cert/cert_chain.h"

class CertStoreEntry;

// Appends the display name of the name parts (0 common name, 1
// organisation, 2 unit, 3 locality, 4 state and country) to text; nothing
// with fewer than five parts.
Status CertDisplayName(const TlsTextList& parts, UniString& text);
// The same for the subject of the chain's certificate at index.
Status CertSubjectDisplayName(TlsCertChain& chain, uint32_t index, UniString& text);

// A store entry for the chain's first certificate, titled and typed as the
// store reads its entries back: the DER bytes, the subject, the key's type
// and the given UTF-8 title, else the subject's display name. Null when
// memory ran out.
Own<CertStoreEntry> MakeStoreEntry(TlsCertChain& chain, const ByteArrayRecord& der,
                                   const ByteArrayRecord& subject, const char* title);
