// Bidirectional levels over arbitrary runs: each input byte pair is a class
// and a run length, with embedding openings and closings among them. The
// settled runs cover exactly the text fed (explicit codes carry none), every
// level stays within the deepest embedding allowed plus the two implicit
// steps, and the embedding stack never passes its bounds.
#include <cstdint>

#include "core/base/unicode/uni_bidi.h"
#include "core/widgets/text/bidi_level_resolver.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ListHead output;
  BidiLevelResolver resolver;
  resolver.Init();
  resolver.SetOutput(&output);
  resolver.Reset((data[0] & 1) ? 2 : 1, (data[0] & 2) != 0);
  int64_t fed = 0;
  for (size_t i = 1; i + 1 < size; i += 2) {
    const int32_t bidi_class = data[i] % 21;  // 20 is out of range on purpose
    const int32_t length = 1 + data[i + 1] % 40;
    if (bidi_class < BIDI_LRE || bidi_class > BIDI_PDF) fed += length;
    fuzz::Check(resolver.Add(bidi_class, length, 0, static_cast<int32_t>(i)) != BIDI_ADD_FAILED);
    fuzz::Check(resolver.Top() >= 0 && resolver.Top() < BidiEmbeddingStack::CAPACITY);
    fuzz::Check(resolver.CurrentLevel() <= BidiEmbeddingStack::MAX_LEVEL);
  }
  resolver.Pop();
  fuzz::Check(resolver.Flush().IsOk());
  int64_t settled = 0;
  for (ListItem* item = output.First(); item; item = item->Next()) {
    const BidiLevelRun* run = static_cast<const BidiLevelRun*>(item);
    fuzz::Check(run->length >= 0);
    fuzz::Check(run->level >= 0 && run->level <= BidiEmbeddingStack::MAX_LEVEL + 2);
    settled += run->length;
  }
  fuzz::Check(settled == fed);
  output.DeleteAll();
  return 0;
}
