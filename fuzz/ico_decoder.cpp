// Drives the ICO decoder with the whole input and with growing prefixes of
// it (each call presents the file from its start, as the image layer does
// for icons): both give the same calls, rows and answer; the size peek
// never reads past the data.
#include "core/graphics/decoders/ico_decoder.h"

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/image_decoder_fuzz.h"

namespace {

fuzz::Outcome Run(const uint8_t* data, size_t size, size_t step) {
  fuzz::HashingListener listener;
  IcoDecoder decoder(&listener);
  for (size_t have = step < size ? step : size;; have = have + step < size ? have + step : size) {
    const int32_t more = have < size;
    const int32_t answer = decoder.Decode(data, int32_t(have), more);
    if (answer < 0) return {answer, listener.Hash()};
    fuzz::Check(size_t(answer) <= have);
    if (!more) return {0, listener.Hash()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  const fuzz::Outcome whole = Run(data + 1, size - 1, size - 1);
  const fuzz::Outcome cut = Run(data + 1, size - 1, step);
  fuzz::Check(whole.answer == cut.answer);
  fuzz::Check(whole.hash == cut.hash);
  int32_t w = 0, h = 0;
  (void)IcoPeekSize(data + 1, int32_t(size - 1), &w, &h);
  return 0;
}
