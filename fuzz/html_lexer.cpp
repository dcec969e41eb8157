// The markup lexer over arbitrary text, read as UTF-16 or as Latin-1 and in
// quirks, standards or XML mode: the text cut at up to three seams gives
// the token stream of the whole text, every call consumes or stops, and
// nothing is left at the end. An element found by its id lies inside the
// text, from a '<' to a '>'.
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

  MarkupLexer lexer;
  fuzz::Check(lexer.Init() == STATUS_OK);
  const std::u16string id(1, static_cast<char16_t>(data[1]));
  int32_t start = -1;
  int32_t length = -1;
  const int32_t found = lexer.FindSourceById(id, text.data(), static_cast<int32_t>(text.size()), &start, &length,
                                             data[2] & 1);
  if (found >= 0) {
    fuzz::Check(start >= 0 && length >= 2 && static_cast<size_t>(start) + length <= text.size());
    fuzz::Check(text[start] == u'<' && text[start + length - 1] == u'>');
  } else {
    fuzz::Check(found == ((data[2] & 1) ? TOKEN_NEED_MORE : TOKEN_END_OF_DATA));
  }
  return 0;
}
