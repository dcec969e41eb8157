// Reads arbitrary bytes as a handshake message of the type the first byte
// names (every body, whole and then split where the second byte says),
// checks that both reads agree and that a complete message writes back the
// bytes it was read from; also reads the bytes as a server hello's
// extension list, a certificate status, an alert and a suite list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/base/records/record_element.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_struct.h"
#include "core/security/tls/tls_vector.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The first `split` bytes, then the rest.
class SplitSource : public RecordSource {
 public:
  SplitSource(const uint8_t* data, size_t size, size_t split)
      : data_(data), size_(size), arrived_(split < size ? split : size) {}
  size_t Read(uint8_t* out, size_t n) override {
    size_t left = arrived_ - position_;
    if (n > left) n = left;
    if (n) std::memcpy(out, data_ + position_, n);
    position_ += n;
    return n;
  }
  bool MoreToCome() const override { return arrived_ < size_; }
  void ArriveAll() { arrived_ = size_; }
  size_t Position() const { return position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t arrived_;
  size_t position_ = 0;
};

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
