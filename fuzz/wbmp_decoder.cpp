// Drives the WBMP decoder with the input whole and cut at points the first
// byte picks, each cut presenting the unconsumed bytes again: every cut
// gives the calls, rows and answer of the whole.
#include "core/graphics/decoders/wbmp_decoder.h"

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/image_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  const fuzz::Outcome whole = fuzz::RunInPieces<WbmpDecoder>(data + 1, size - 1, size - 1);
  const fuzz::Outcome cut = fuzz::RunInPieces<WbmpDecoder>(data + 1, size - 1, step);
  fuzz::Check(whole.answer == cut.answer);
  fuzz::Check(whole.hash == cut.hash);
  return 0;
}
