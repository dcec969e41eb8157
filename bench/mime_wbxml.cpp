// The WBXML decoder over a 2 MB WML deck held in memory, pulled through
// 8 KB rooms as a reader does. Given a file name instead (mime_wbxml FILE),
// the program decodes that file and writes the UTF-8 text to standard
// output, for whole-program timing beside other WBXML decoders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/mime/wbxml_decoder.h"

namespace {

// Hands out the whole text at once: a fetch adds no bytes, it only reports what Discard has not
// yet passed. The view owns nothing, so the bytes must outlive the source, and an empty text
// counts as finished from the start.
class MemorySource : public DataDecoderSource {
 public:
  explicit MemorySource(std::string_view data) : data_(data) {}
  size_t FetchMore(bool* more) override {
    *more = false;
    return data_.size() - front_;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  // count must stay within what FetchMore reports, since a front_ beyond the end would make the
  // unsigned remainder wrap.
  void Discard(size_t count) noexcept override { front_ += count; }
  bool IsFinished() const noexcept override { return front_ == data_.size(); }
  bool HasHandler() const noexcept override { return false; }

 private:
  std::string_view data_;
  size_t front_ = 0;
};

// Calls sink(units, count) for each pull; answers the characters made.
template <class Sink>
size_t DecodeAll(std::string_view bytes, Sink&& sink) {
  // Without a decoder the loop is skipped and the answer is 0.
  Own<WBXML_Decoder> decoder = CreateWbxmlDecoder();
  MemorySource source(bytes);
  std::vector<uint8_t> out(8192);
  size_t total = 0;
  while (decoder && !decoder->IsFinished() && !decoder->HasFailed()) {
    bool reached = false;
    bool more = false;
    // Read counts bytes while the text is UTF-16, hence the halving: a full room of 8192 bytes is
    // 4096 units. The room is used again for the next pull, so a sink must be done with the units
    // before it returns.
    const size_t n = decoder->Read(out.data(), out.size(), &source, &reached, &more);
    sink(reinterpret_cast<const char16_t*>(out.data()), n / 2);
    total += n / 2;
    // A pull that makes nothing and sets neither flag ends the loop, which could otherwise spin on
    // input that stops short.
    if (n == 0 && !more && !reached) break;
  }
  return total;
}

// A WML 1.3 deck of about 2 MB: cards of paragraphs with links, inputs,
// string-table and inline text.
std::string MakeDeck() {
  // Lengths are passed because a plain literal would end at its first NUL. The first string takes
  // 5 bytes with its NUL, so the second starts at offset 5.
  std::string table("card\0", 5);
  table.append("Shared text from the string table, used by many paragraphs.\0", 60);
  std::string body = "\x7F";
  // The size is tested between cards only, so the body ends a little over 2 MB, with its last card
  // whole.
  for (int card = 0; body.size() < (2u << 20); ++card) {
    body += "\xE7\x55\x03";
    // The letter stands in a literal of its own: written as \x03c it would be read as the single
    // byte 0x3C.
    body += "c" + std::to_string(card);
    body += std::string("\0\x36\x83\x00\x01", 5);
    for (int p = 0; p < 20; ++p) {
      body += std::string("\x60\x03Paragraph text with an & and <markup> to escape, line ", 56);
      body += std::to_string(p);
      body += std::string("\0\x83\x05\xDC\x4A\x03#c", 8);
      body += std::to_string(card + 1);
      body += std::string("\0\x01\x03next\0\x01\xAF\x21\x03name\0\x37\x03text\0\x01\x01", 26);
    }
    body += "\x01";
  }
  body += "\x01";
  std::string deck = {'\x03', '\x0A', '\x6A'};
  // The table's length goes out seven bits a byte, high part first and marked by the top bit: 65
  // bytes give 0x80, 0x41.
  deck += static_cast<char>(0x80 | (table.size() >> 7));
  deck += static_cast<char>(table.size() & 0x7F);
  return deck + table + body;
}

CharsetFactory g_factory;

void BM_WbxmlDecodeDeck(benchmark::State& state) {
  SetCharsetConverterFactory(&g_factory);
  const std::string deck = MakeDeck();
  size_t characters = 0;
  for (auto _ : state) {
    characters = DecodeAll(deck, [](const char16_t* units, size_t) { benchmark::DoNotOptimize(units); });
    benchmark::DoNotOptimize(characters);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * deck.size()));
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_WbxmlDecodeDeck)->Unit(benchmark::kMillisecond);

int DecodeFile(const char* path) {
  SetCharsetConverterFactory(&g_factory);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string utf8;
  DecodeAll(bytes, [&](const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const char16_t c = units[i];
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else if (c < 0x800) {
        // Two bytes carry 11 bits: 0xE9 becomes C3 A9. The branch below carries 16 bits in three:
        // 0x20AC becomes E2 82 AC.
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    // Tested once a pull, so the text held stays near 64 KB however long the file is; the write
    // after DecodeAll sends the rest.
    if (utf8.size() > (1 << 16)) {
      std::fwrite(utf8.data(), 1, utf8.size(), stdout);
      utf8.clear();
    }
  });
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An argument starting with a dash is left for the benchmark library's own flags.
  if (argc == 2 && argv[1][0] != '-') return DecodeFile(argv[1]);
  if (argc == 3 && std::string(argv[1]) == "--write-deck") {
    const std::string deck = MakeDeck();
    std::ofstream(argv[2], std::ios::binary).write(deck.data(), static_cast<std::streamsize>(deck.size()));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
