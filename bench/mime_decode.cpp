// A 10 MB base64 part fed to a part reader in 8 KB pieces, and to the shared
// decoder alone, against OpenSSL's EVP base64 decoder over the same bytes in
// the same pieces.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/encoding/base64_decode.h"
#include "core/base/module/core.h"
#include "core/base/time/core_clock.h"
#include "core/mail/mime_part_factory.h"

namespace {

// Times the decoding of one generated base64 text by three routes: a MIME part reader, the shared
// decoder called directly, and OpenSSL. The text is built once, on first use, and each route takes
// it in slices of PIECE bytes. Slices ignore line and group bounds, so a group of four characters
// can be split between two calls. Rates count encoded bytes, line breaks included, and so compare
// directly.
constexpr size_t PART_BYTES = 10 * 1024 * 1024;
constexpr size_t PIECE = 8192;

// Base64 of pseudo-random bytes in lines of 76 characters.
const std::string& Encoded() {
  static const std::string text = [] {
    // Three raw bytes become four characters, so 7,864,320 raw bytes give 10,485,760 characters
    // before line breaks. The raw size is a multiple of 3, so the text ends without padding.
    std::vector<uint8_t> raw(PART_BYTES / 4 * 3);
    uint32_t state = 12345;
    for (uint8_t& b : raw) {
      // The fixed seed gives the same bytes in every run. The byte is taken from bit 16 up because
      // the low bits of such a generator repeat after short periods.
      state = state * 1103515245 + 12345;
      b = static_cast<uint8_t>(state >> 16);
    }
    std::string out;
    std::vector<unsigned char> line(80);
    for (size_t at = 0; at < raw.size(); at += 57) {
      // 57 bytes encode to 76 characters, and EVP_EncodeBlock adds a NUL that n leaves out, so 77
      // of the 80 bytes in line are used.
      const int n = EVP_EncodeBlock(line.data(), raw.data() + at, static_cast<int>(std::min<size_t>(57, raw.size() - at)));
      out.append(reinterpret_cast<const char*>(line.data()), static_cast<size_t>(n));
      out += "\r\n";
    }
    return out;
  }();
  return text;
}

// Counts what the reader decodes and lets it go.
class CountingPart final : public MimePartReader {
 public:
  using MimePartReader::MimePartReader;
  // The length has to be read before Consume empties the buffer. Dropping the data each time keeps
  // decoded output from piling up over the 10 MB.
  Status ConsumeDecoded(bool) override {
    decoded += Decoded().Length();
    Decoded().Consume(Decoded().Length());
    Decoded().Compact();
    return STATUS_OK;
  }
  size_t decoded = 0;
};

void BM_PartReaderBase64(benchmark::State& state) {
  static ManualClock clock(0, 1.6e12);
  // The clock is set before the core is created and taken away only after it is deleted.
  SetCoreClock(&clock);
  if (!Core::Create().IsOk()) state.SkipWithError("no core");
  const std::string& text = Encoded();
  MimeMessageContext context(nullptr);
  for (auto _ : state) {
    // The headers are moved into the part, so each iteration has to parse a new list.
    Own<NameValueList> headers = MakeOwn<NameValueList>(NV_TABLE_HEADER_NAMES);
    if (headers->Parse("Content-Transfer-Encoding: base64\r\n", NV_PARSE_HEADER_BLOCK) != STATUS_OK) break;
    CountingPart part(&context, std::move(headers));
    if (part.Init() != STATUS_OK) break;
    for (size_t at = 0; at < text.size(); at += PIECE) {
      const size_t n = std::min(PIECE, text.size() - at);
      if (part.Feed(reinterpret_cast<const uint8_t*>(text.data() + at), n) != STATUS_OK) break;
    }
    if (part.Finish() != STATUS_OK) break;
    benchmark::DoNotOptimize(part.decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  Core::Delete();
  SetCoreClock(nullptr);
}
BENCHMARK(BM_PartReaderBase64)->Unit(benchmark::kMillisecond);

// The shared decoder alone, carrying an unfinished group to the next piece
// as its callers do.
void BM_Base64DecodeBuffer(benchmark::State& state) {
  const std::string& text = Encoded();
  std::vector<uint8_t> out(PIECE);
  std::string carry;
  for (auto _ : state) {
    size_t decoded = 0;
    carry.clear();
    for (size_t at = 0; at < text.size(); at += PIECE) {
      // append stops at the end of text, so the last, shorter piece needs no size check.
      carry.append(text, at, PIECE);
      size_t used = 0;
      bool error = false;
      decoded += Base64DecodeBuffer(carry.data(), carry.size(), &used, out.data(), &error, out.size());
      // Only the characters the decoder reports as used are dropped; the rest stay in front of the
      // next piece. The first piece holds 105 lines of 78 bytes and 2 characters of the next, so
      // it ends inside a group.
      carry.erase(0, used);
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64DecodeBuffer)->Unit(benchmark::kMillisecond);

void BM_OpenSslBase64(benchmark::State& state) {
  const std::string& text = Encoded();
  // The context holds leftover characters between calls, so one call can also emit bytes that
  // began in the piece before.
  std::vector<unsigned char> out(PIECE + 64);
  for (auto _ : state) {
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_DecodeInit(ctx);
    size_t decoded = 0;
    for (size_t at = 0; at < text.size(); at += PIECE) {
      const size_t n = std::min(PIECE, text.size() - at);
      int written = 0;
      EVP_DecodeUpdate(ctx, out.data(), &written, reinterpret_cast<const unsigned char*>(text.data() + at),
                       static_cast<int>(n));
      decoded += static_cast<size_t>(written);
    }
    int written = 0;
    EVP_DecodeFinal(ctx, out.data(), &written);
    EVP_ENCODE_CTX_free(ctx);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenSslBase64)->Unit(benchmark::kMillisecond);

}  // namespace
