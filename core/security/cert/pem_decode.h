// Certificates that come as PEM text: the first block labelled as a
// certificate ("CERTIFICATE", "X509 CERTIFICATE" or a "PKCS12" label) whose
// END line names the same label, with its base64 body decoded.
#pragma once

#include "core/base/records/byte_array_record.h"

// The input holds the text (up to its first 0 byte). Answers 1 with the
// decoded bytes in output, else 0; output is emptied first.
int PemDecodeCertificate(const ByteArrayRecord& input, ByteArrayRecord& output);
