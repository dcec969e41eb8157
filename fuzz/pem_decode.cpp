// Reads arbitrary bytes as PEM text: a block that decodes gives no more
// than three bytes for every four of text, and a refused text leaves the
// output empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/security/cert/pem_decode.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteArrayRecord input;
  if (size != 0 && input.Set(data, size).IsError()) return 0;
  ByteArrayRecord output;
  int found = PemDecodeCertificate(input, output);
  Check(found == 0 || found == 1);
  if (found == 1) {
    Check(output.Length() <= size / 4 * 3);
  } else {
    Check(output.Length() == 0);
  }
  return 0;
}
