// The markup lexer over arbitrary text, read as UTF-16 or as Latin-1 and in
// quirks, standards or XML mode: the text cut at up to three seams gives
// the token stream of the whole text, every call consumes or stops, and
// nothing is left at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/tests/lexer_token_stream.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Segment {
  const char16_t* start;
  uint32_t length;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  lexer_test::LexMode mode;
  mode.standards = data[0] & 2;
  mode.xml = data[0] & 4;
  const lexer_test::LexResult whole = lexer_test::LexChunks({text}, mode);
  fuzz::Check(!whole.faulty);
  std::vector<std::u16string> chunks;
  for (const Segment& segment : fuzz::CutAtSeams<Segment>(text, data))
    chunks.emplace_back(segment.start, segment.length);
  const lexer_test::LexResult split = lexer_test::LexChunks(chunks, mode);
  fuzz::Check(!split.faulty);
  fuzz::Check(split.tokens == whole.tokens);
  return 0;
}
