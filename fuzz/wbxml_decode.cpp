// Drives the WBXML decoder with a document pulled whole into a large room
// and again in chunks and rooms the first byte picks (down to one byte per
// pull and one character of room): both give the same text and the same
// failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/encodings/mime/wbxml_decoder.h"
#include "core/encodings/mime/testing/chunk_source.h"
#include "fuzz/charset_shipped_tables.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t OUTPUT_CAP = 1 << 20;

struct Outcome {
  std::u16string text;
  Status failure;
};

Outcome Pull(std::string_view body, size_t chunk, size_t room) {
  Own<WBXML_Decoder> decoder = CreateWbxmlDecoder();
  fuzz::Check(decoder != nullptr);
  ChunkSource source(body, chunk);
  std::vector<uint8_t> out(room);
  Outcome outcome;
  for (size_t idle = 0; idle < 3 && !decoder->IsFinished() && !decoder->HasFailed() && outcome.text.size() < OUTPUT_CAP;) {
    bool reached = false;
    bool more = false;
    const size_t n = decoder->Read(out.data(), room, &source, &reached, &more);
    fuzz::Check(n <= room && n % 2 == 0);
    outcome.text.append(reinterpret_cast<const char16_t*>(out.data()), n / 2);
    idle = n == 0 && !reached ? idle + 1 : 0;
  }
  // Every document either finishes or fails once its input is all read.
  fuzz::Check(decoder->IsFinished() || decoder->HasFailed() || outcome.text.size() >= OUTPUT_CAP);
  outcome.failure = decoder->Failure();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetCharsetConverterFactory(&Factory());
  const size_t chunk = 1 + (data[0] & 7) * 3;
  const size_t room = 2 + (data[0] >> 3) * 6;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Outcome whole = Pull(body, body.size() + 1, 1 << 16);
  const Outcome split = Pull(body, chunk, room);
  // Held-back output is bounded, so a room of a few characters can run out
  // where a large one does not.
  if (whole.failure == STATUS_NO_MEMORY || split.failure == STATUS_NO_MEMORY) return 0;
  fuzz::Check(whole.failure == split.failure);
  const size_t common = std::min(whole.text.size(), split.text.size());
  fuzz::Check(whole.text.compare(0, common, split.text, 0, common) == 0);
  if (whole.failure.IsOk() && whole.text.size() < OUTPUT_CAP && split.text.size() < OUTPUT_CAP)
    fuzz::Check(whole.text == split.text);
  return 0;
}
