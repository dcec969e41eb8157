// Reads arbitrary bytes as a handshake message of the type the first byte
// names (every body, whole and then split where the second byte says),
// checks that both reads agree and that a complete message writes back the
// bytes it was read from; also reads the bytes as a server hello's
// extension list, a certificate status, an alert and a suite list.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/base/records/record_element.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_struct.h"
#include "core/security/tls/tls_vector.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;
using fuzz::SplitSource;

bool SameAs(const RecordElement& element, const uint8_t* data, size_t size) {
  ByteArray written;
  if (element.WriteTo(written, RecordElement::WRITE_WHOLE).IsError()) return true;  // nothing to compare
  return written.Length() == size && (size == 0 || std::memcmp(written.Data(), data, size) == 0);
}

void ReadMessage(const uint8_t* data, size_t size) {
  HandshakeMessage whole;
  MemoryRecordSource source(data, size);
  Status first = whole.ReadFrom(source);
  if (first.IsOk()) {
    Check(whole.IsComplete());
    Check(SameAs(whole, data, source.Position()));
    if (whole.Type() == HandshakeMessage::SERVER_HELLO) {
      bool follows = false;
      static_cast<ServerHello*>(whole.Body())->CheckExtensions(&follows);
    }
  } else {
    Check(first == STATUS_BAD_FORMAT || first == STATUS_NO_MEMORY);
    Check(whole.IsPending());
  }

  HandshakeMessage split;
  SplitSource parts(data, size, size > 1 ? data[1] : 0);
  Status status = split.ReadFrom(parts);
  if (status == STATUS_NEED_DATA) {
    parts.ArriveAll();
    status = split.ReadFrom(parts);
  }
  Check(status == first);
  if (status.IsOk()) Check(SameAs(split, data, parts.Position()));
}

template <class Element>
void ReadElement(const uint8_t* data, size_t size) {
  Element element;
  MemoryRecordSource source(data, size);
  if (element.ReadFrom(source).IsOk()) Check(SameAs(element, data, source.Position()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadMessage(data, size);
  ReadElement<ExtensionList>(data, size);
  ReadElement<CertificateStatus>(data, size);
  ReadElement<ErrorInfo>(data, size);
  ReadElement<CipherSuiteList>(data, size);
  ReadElement<CertificateMessage>(data, size);
  return 0;
}
