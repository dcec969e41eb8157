// The charset converters against glibc's iconv(3) on the same 10 MB of
// text per charset (the guesser's corpus repeated; ISO-2022-JP's is the
// Japanese one turned into it by iconv): decoding to UTF-16 and, for
// Shift_JIS and GBK, encoding back. Each pair of rows is one ratio; equal
// "written" counts show the pair made the same amount of output.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ustring.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "wince/stand_in.h"

namespace {

// Registers a benchmark row for each pairing of a converter and a charset while statics are
// initialised, each bound to an index into the charset list. A decode row takes its text from a
// cache that is grown from a small unit on first use, and converts all of it once per iteration.
// An encode row starts from the UTF-16 our own decoder made of that text, so both encoders read
// the same input. The caches are found by an entry's position in the array, so row functions must
// be handed elements of that array, not copies.
constexpr size_t TEXT_BYTES = 10 * 1024 * 1024;

struct Charset {
  const char* name;        // ours
  const char* iconv;       // glibc's
  const char* corpus;      // the guesser's file; null: Latin-1 text made here
  bool from_utf8 = false;  // the file is UTF-8, for iconv to convert
};

constexpr Charset CHARSETS[] = {
    {"utf-8", "UTF-8", "ru.utf-8.txt"},
    {"iso-8859-1", "ISO-8859-1", nullptr},
    {"windows-1251", "CP1251", "ru.cp1251.txt"},
    {"shift_jis", "SHIFT_JIS", "ja.shift-jis.txt"},
    {"gbk", "GBK", "zh_hans.gbk.txt"},
    {"euc-jp", "EUC-JP", "ja.euc-jp.txt"},
    {"iso-2022-jp", "ISO-2022-JP", "ja.utf-8.txt", true},
    {"gb18030", "GB18030", "zh_hans.gb18030.txt"},
    {"big5", "BIG5", "zh_hant.big5.txt"},
    {"euc-kr", "EUC-KR", "ko.euc-kr.txt"},
};

// The factory over the shipped table file, installed once.
void InstallTables() {
  // The store and the factory are statics as well, since the factory is installed by bare pointer
  // and has to outlive this lambda. A failure is not retried or reported here; the rows check the
  // status of Create instead.
  static bool installed = [] {
    wince::StandIn::SetDeviceRoot(NIMBO_SOURCE_DIR "/data");
    static CharsetTableStore store("\\encoding.bin", 0);
    if (store.Open() != STATUS_OK || store.ReadDirectory() != STATUS_OK) return false;
    static CharsetFactory factory(&store);
    SetCharsetConverterFactory(&factory);
    return true;
  }();
  (void)installed;
}

// The UTF-8 text in `to`, ending in its initial shift state; empty if
// iconv cannot.
std::string FromUtf8(const std::string& text, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Four bytes out per byte in, with 16 spare for escape sequences: "a" and one kanji are 4 bytes
  // of UTF-8 and become 1 + 3 + 2 + 3 = 9 in ISO-2022-JP, well under 32.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* cursor = out.data();
  size_t out_left = out.size();
  // The second call, with null input, writes the escape back to the initial state. Text() repeats
  // the result end to end, so without it the next copy would start in the wrong mode.
  const bool ok = iconv(cd, &in, &in_left, &cursor, &out_left) != static_cast<size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &cursor, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  out.resize(ok ? cursor - out.data() : 0);
  return out;
}

const std::string& Text(const Charset& charset) {
  static std::string texts[std::size(CHARSETS)];
  // Pointer subtraction gives the index: a reference to CHARSETS[3] yields slot 3.
  std::string& text = texts[&charset - CHARSETS];
  // Empty means not built yet. Only whole units are appended, so no character is cut at the limit:
  // a 3 MiB unit gives three copies, 9 MiB. If the file cannot be read the text stays empty, and
  // the rows skip with an error.
  if (text.empty()) {
    std::string unit;
    if (charset.corpus) {
      std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/core/encodings/charsets/tests/data/guesser/" +
                           charset.corpus,
                       std::ios::binary);
      unit.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (charset.from_utf8) unit = FromUtf8(unit, charset.iconv);
    } else {
      // The literal is split after \xE9 and \xE8 because a hex escape takes every hex digit that
      // follows, and the next letters, "e" and "b", are hex digits.
      unit = "Le caf\xE9 au coin de la rue ouvre \xE0 sept heures; la cr\xE8me br\xFBl\xE9" "e y est c\xE9l\xE8" "bre.\r\n";
    }
    while (!unit.empty() && text.size() + unit.size() <= TEXT_BYTES) text += unit;
  }
  return text;
}

void Decode(benchmark::State& state, const Charset& charset) {
  InstallTables();
  const std::string& text = Text(charset);
  Own<CharsetDecoder> decoder;
  if (text.empty() || CharsetDecoder::Create(charset.name, &decoder) != STATUS_OK) {
    state.SkipWithError("no text or no decoder");
    return;
  }
  // One UTF-16 unit per input byte is enough: a four-byte UTF-8 character needs two units. Convert
  // takes its capacity in bytes, hence the doubling in the call.
  std::vector<char16_t> out(text.size() + 2);
  int written = 0;
  for (auto _ : state) {
    decoder->Reset();
    int consumed = 0;
    written = decoder->Convert(text.data(), static_cast<int>(text.size()), out.data(),
                               static_cast<int>(out.size() * 2), &consumed);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["written"] = written;
}

void IconvRun(benchmark::State& state, const char* from, const char* to, const std::string& input,
              size_t out_bytes) {
  // Empty input is given the same value as a failed open, so one branch reports both and no
  // descriptor is left to close.
  iconv_t cd = input.empty() ? reinterpret_cast<iconv_t>(-1) : iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("no text or iconv_open");
    return;
  }
  std::vector<char> out(out_bytes);
  size_t written = 0;
  for (auto _ : state) {
    // With all pointers null, iconv only returns the descriptor to its initial state. The pointers
    // and counts below are set up anew each time because iconv advances them.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    char* cursor = out.data();
    size_t out_left = out.size();
    benchmark::DoNotOptimize(iconv(cd, &in, &in_left, &cursor, &out_left));
    written = out.size() - out_left;
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["written"] = static_cast<double>(written);
}

void IconvDecode(benchmark::State& state, const Charset& charset) {
  // The byte order is named because glibc puts a byte order mark before plain "UTF-16", which
  // would make the written counts differ by two.
  IconvRun(state, charset.iconv, "UTF-16LE", Text(charset), Text(charset).size() * 2 + 4);
}

void IcuDecode(benchmark::State& state, const Charset& charset) {
  const std::string& text = Text(charset);
  std::vector<UChar> out(text.size() + 2);
  for (auto _ : state) {
    // Must be set afresh for each call: ICU functions return at once when handed an error code
    // that already holds a failure.
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    benchmark::DoNotOptimize(u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                                           static_cast<int32_t>(text.size()), &error));
    if (U_FAILURE(error)) state.SkipWithError("u_strFromUTF8");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The text as UTF-16 through our decoder, for the encoding rows.
const std::u16string& Wide(const Charset& charset) {
  static std::u16string wides[std::size(CHARSETS)];
  std::u16string& wide = wides[&charset - CHARSETS];
  if (wide.empty()) {
    InstallTables();
    Own<CharsetDecoder> decoder;
    if (CharsetDecoder::Create(charset.name, &decoder) != STATUS_OK) return wide;
    const std::string& text = Text(charset);
    wide.resize(text.size());
    int consumed = 0;
    const int written = decoder->Convert(text.data(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size() * 2), &consumed);
    // The decoder counts bytes, so 6 written means 3 units. Zero or a negative result leaves the
    // string empty, which Encode and IconvRun turn into a skipped row.
    wide.resize(written > 0 ? written / 2 : 0);
  }
  return wide;
}

void Encode(benchmark::State& state, const Charset& charset) {
  const std::u16string& wide = Wide(charset);
  Own<CharsetEncoder> encoder;
  if (wide.empty() || CharsetEncoder::Create(charset.name, &encoder, true) != STATUS_OK) {
    state.SkipWithError("no encoder");
    return;
  }
  std::vector<char> out(wide.size() * 4);
  int written = 0;
  for (auto _ : state) {
    encoder->Reset();
    int consumed = 0;
    written = encoder->Convert(wide.data(), static_cast<int>(wide.size() * 2), out.data(),
                               static_cast<int>(out.size()), &consumed);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * wide.size() * 2));
  state.counters["written"] = written;
}

void IconvEncode(benchmark::State& state, const Charset& charset) {
  const std::u16string& wide = Wide(charset);
  // The units' bytes are taken as they lie in memory, which is UTF-16LE on a little-endian host.
  // The copy is made before IconvRun starts timing.
  const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  IconvRun(state, "UTF-16LE", charset.iconv, bytes, wide.size() * 4);
}

// By index, so the rows share the texts kept per charset.
const int registered = [] {
  using Row = void (*)(benchmark::State&, const Charset&);
  auto add = [](const char* kind, const char* who, Row row, size_t i) {
    const std::string name = std::string(kind) + "/" + CHARSETS[i].name + "/" + who;
    // row and i are captured by value, since the benchmark runs long after add has returned.
    benchmark::RegisterBenchmark(name.c_str(), [row, i](benchmark::State& state) { row(state, CHARSETS[i]); })
        ->Unit(benchmark::kMillisecond);
  };
  for (size_t i = 0; i < std::size(CHARSETS); ++i) {
    add("Decode", "nimbo", Decode, i);
    add("Decode", "iconv", IconvDecode, i);
    if (std::string(CHARSETS[i].name) == "utf-8") add("Decode", "icu", IcuDecode, i);
  }
  // A second loop, so that the encode rows come after all the decode rows.
  for (size_t i = 0; i < std::size(CHARSETS); ++i) {
    const std::string name = CHARSETS[i].name;
    if (name != "shift_jis" && name != "gbk") continue;
    add("Encode", "nimbo", Encode, i);
    add("Encode", "iconv", IconvEncode, i);
  }
  return 0;
}();

}  // namespace
