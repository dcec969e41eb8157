// Drives the charset decoders and encoders (the single-byte ones over the
// shipped table file, read into memory). The first byte picks
// the converter and the split; the rest is the input. A decoder must give
// the same text and error count whole, byte by byte and in pieces; an
// encoder must never write past its destination, whose size is drawn from
// LongestCharBytes, and its output must decode back to the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "fuzz/charset_shipped_tables.h"

namespace {

constexpr int TABLE_FREE_DECODERS = 8;
constexpr int TABLE_FREE_ENCODERS = 7;
// Single-byte tables of both sizes, visual and logical Hebrew, a Mac set;
// then the Japanese, Chinese and Korean charsets, the shifted ones last.
constexpr const char* TABLE_CHARSETS[] = {"windows-1252", "koi8-r",      "iso-8859-8-i", "viscii",
                                       "tcvn",         "x-mac-greek", "ibm866",       "shift_jis",
                                       "euc-jp",       "iso-2022-jp", "iso-2022-jp-1", "big5",
                                       "big5-hkscs",   "gbk",         "gb18030",      "euc-tw",
                                       "euc-kr",       "iso-2022-cn", "iso-2022-kr",  "hz-gb-2312"};
constexpr int FIRST_JAPANESE = 7;
constexpr int FIRST_DOUBLE_BYTE = 11;
constexpr int TABLE_CHARSET_COUNT = sizeof TABLE_CHARSETS / sizeof TABLE_CHARSETS[0];
constexpr int DECODER_KINDS = TABLE_FREE_DECODERS + TABLE_CHARSET_COUNT;
constexpr int ENCODER_KINDS = TABLE_FREE_ENCODERS + TABLE_CHARSET_COUNT;


Own<CharsetDecoder> MakeDecoder(int kind) {
  if (kind >= TABLE_FREE_DECODERS) {
    CharsetDecoder* made = nullptr;
    if (Factory().CreateDecoder(TABLE_CHARSETS[kind - TABLE_FREE_DECODERS], &made).IsError()) __builtin_trap();
    return Own<CharsetDecoder>(made);
  }
  switch (kind) {
    case 0:
      return MakeOwn<Utf8Decoder>();
    case 1:
      return MakeOwn<Latin1Decoder>();
    case 2:
      return MakeOwn<Utf16Decoder>();
    case 3:
      return MakeOwn<Utf16BeDecoder>();
    case 4:
      return MakeOwn<Utf32Decoder>();
    case 5:
      return MakeOwn<Utf32LeDecoder>();
    case 6:
      return MakeOwn<Utf7Decoder>();
    default:
      return MakeOwn<Utf16LeDecoder>();
  }
}

struct Decoded {
  std::u16string text;
  int errors = 0;
  int ended = 0;  // units the end of the data added
};

// The byte-order detectors judge the first piece they get, so a text split
// before its first 40 bytes may be read in the other order: they get those
// whole, as the readers' buffers give them.
size_t FirstPiece(int kind, size_t size) {
  if (kind != 2 && kind != 4) return 0;
  return size < 40 ? size : 40;
}

// Piece sizes come from the seed, the first at least `first` bytes; seed 0
// is all at once. The destination has a
// guard unit after it that must stay untouched.
Decoded Decode(CharsetDecoder& decoder, const std::string& bytes, uint32_t seed, int room, size_t first = 0) {
  decoder.Reset();
  Decoded result;
  std::vector<uni_char> buffer(room + 1, 0xABCD);
  size_t at = 0;
  std::string carried;
  const bool all_at_once = seed == 0;
  for (int rounds = 0;; ++rounds) {
    if (rounds > 4 * static_cast<int>(bytes.size()) + 16) __builtin_trap();
    seed = seed * 1103515245u + 12345u;
    size_t take = all_at_once ? bytes.size() : (seed >> 16) % 7 + 1;
    if (at == 0 && take < first) take = first;
    if (take > bytes.size() - at) take = bytes.size() - at;
    std::string input = carried + bytes.substr(at, take);
    at += take;
    int consumed = -1;
    int written = decoder.Convert(input.data(), static_cast<int>(input.size()), buffer.data(), room * 2, &consumed);
    if (written < 0 || written % 2 != 0 || written > room * 2) __builtin_trap();
    if (consumed < 0 || consumed > static_cast<int>(input.size())) __builtin_trap();
    if (buffer[room] != 0xABCD) __builtin_trap();
    result.text.append(reinterpret_cast<const char16_t*>(buffer.data()), written / 2);
    carried = input.substr(consumed);
    if (written == 0 && at >= bytes.size()) break;
  }
  const int ended = decoder.EndOfData(static_cast<int>(carried.size()), buffer.data(), room * 2);
  if ((ended != 0 && ended != 2) || buffer[room] != 0xABCD) __builtin_trap();
  result.text.append(reinterpret_cast<const char16_t*>(buffer.data()), ended / 2);
  result.ended = ended / 2;
  result.errors = decoder.ErrorCount();
  return result;
}

void RunDecoder(int kind, const std::string& bytes, uint32_t seed) {
  Own<CharsetDecoder> decoder = MakeDecoder(kind);
  if (!decoder) return;
  Decoded whole = Decode(*decoder, bytes, 0, static_cast<int>(bytes.size()) + 4);
  const size_t first = FirstPiece(kind, bytes.size());
  Decoded split = Decode(*decoder, bytes, seed | 1, 1 + seed % 5, first);
  // Byte by byte: every piece a single byte, one unit of room.
  decoder->Reset();
  Decoded single;
  {
    uni_char unit[2];
    std::string carried = bytes.substr(0, first);
    for (size_t i = first; i <= bytes.size(); ++i) {
      if (i < bytes.size()) carried.push_back(bytes[i]);
      for (;;) {
        int consumed = 0;
        int written = decoder->Convert(carried.data(), static_cast<int>(carried.size()), unit, 2, &consumed);
        single.text.append(reinterpret_cast<const char16_t*>(unit), written / 2);
        carried.erase(0, consumed);
        if (written == 0) break;
      }
    }
    const int ended = decoder->EndOfData(static_cast<int>(carried.size()), unit, 2);
    single.text.append(reinterpret_cast<const char16_t*>(unit), ended / 2);
    // The end leaves nothing that a second end would give again.
    if (decoder->EndOfData(0, unit, 2) != 0) __builtin_trap();
    single.errors = decoder->ErrorCount();
  }
  if (whole.text != split.text || whole.errors != split.errors) __builtin_trap();
  if (whole.text != single.text || whole.errors != single.errors) __builtin_trap();
  if (kind == 0) {
    Utf8Decoder measuring;
    int consumed = 0;
    int measured = measuring.Convert(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0, &consumed);
    if (measured != static_cast<int>(2 * (whole.text.size() - whole.ended))) __builtin_trap();
  }
}

Own<CharsetEncoder> MakeEncoder(int kind) {
  if (kind >= TABLE_FREE_ENCODERS) {
    CharsetEncoder* made = nullptr;
    if (Factory().CreateEncoder(TABLE_CHARSETS[kind - TABLE_FREE_ENCODERS], &made).IsError()) __builtin_trap();
    return Own<CharsetEncoder>(made);
  }
  switch (kind) {
    case 0:
      return MakeOwn<Utf8Encoder>();
    case 1:
      return MakeOwn<Latin1Encoder>(Latin1Encoder::US_ASCII_LIMIT);
    case 2:
      return MakeOwn<Utf16Encoder>();
    case 3:
      return MakeOwn<Utf32Encoder>();
    default:
      return MakeOwn<Utf7Encoder>(kind - 4);
  }
}

void RunEncoder(int kind, const std::string& bytes, uint32_t seed, bool entities) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
  }
  Own<CharsetEncoder> encoder = MakeEncoder(kind);
  if (!encoder) return;
  encoder->SetEntityFallback(entities);
  std::string out;
  size_t at = 0;
  std::vector<char> buffer;
  for (int rounds = 0; at < text.size(); ++rounds) {
    if (rounds > 8 * static_cast<int>(text.size()) + 16) __builtin_trap();
    seed = seed * 1103515245u + 12345u;
    const int room = encoder->LongestCharBytes() + static_cast<int>((seed >> 16) % 4);
    buffer.assign(room + 1, '\x5A');
    int consumed = -1;
    int written = encoder->Convert(text.data() + at, static_cast<int>(2 * (text.size() - at)), buffer.data(), room,
                                   &consumed);
    if (written < 0 || written > room || buffer[room] != '\x5A') __builtin_trap();
    if (consumed < 0 || consumed % 2 != 0 || consumed > static_cast<int>(2 * (text.size() - at))) __builtin_trap();
    if (written == 0 && consumed == 0) __builtin_trap();  // LongestCharBytes was not enough
    out.append(buffer.data(), written);
    at += consumed / 2;
  }
  const int needed = encoder->Finish(nullptr);
  buffer.assign(needed + 1, '\x5A');
  if (encoder->Finish(buffer.data()) != needed || buffer[needed] != '\x5A') __builtin_trap();
  out.append(buffer.data(), needed);

  // Text without surrogates comes back whole where the charset holds it.
  bool plain = true;
  for (char16_t unit : text) plain &= unit < 0xD800 || unit > 0xDFFF;
  Own<CharsetDecoder> back;
  if (kind == 0) back = MakeOwn<Utf8Decoder>();
  if (kind == 2) back = MakeOwn<Utf16Decoder>();
  if (kind == 3) back = MakeOwn<Utf32Decoder>();
  if (kind >= 4 && kind < TABLE_FREE_ENCODERS) back = MakeOwn<Utf7Decoder>();
  if (kind >= TABLE_FREE_ENCODERS) {
    // Whatever a high-half table encodes without loss decodes back; full
    // width forms fold and the full tables pass ASCII, so those are left.
    const char* name = TABLE_CHARSETS[kind - TABLE_FREE_ENCODERS];
    const bool japanese = kind - TABLE_FREE_ENCODERS >= FIRST_JAPANESE;
    // GBK writes U+20AC as a byte its decoder reads otherwise only in
    // gb18030, and the tables hold one-way codes: only the Japanese and
    // single-byte charsets are held to a round trip here.
    plain &= kind - TABLE_FREE_ENCODERS < FIRST_DOUBLE_BYTE;
    for (char16_t unit : text) {
      // Half-width katakana widen, and the yen sign and overline are
      // written as the bytes of backslash and tilde, or their full-width
      // forms.
      plain &= japanese ? !(unit >= 0xFF61 && unit <= 0xFF9F) && unit != 0x1B && unit != 0x7F && unit != 0x0E &&
                              unit != 0x0F && unit != 0xA5 && unit != 0x203E
                        : unit < 0xFF00 || unit > 0xFF5E;
    }
    plain &= !entities && encoder->ErrorCount() == 0 && strcmp(name, "viscii") != 0 && strcmp(name, "tcvn") != 0;
    CharsetDecoder* made = nullptr;
    if (Factory().CreateDecoder(name, &made).IsError()) __builtin_trap();
    back.reset(made);
  }
  if (!back || !plain || text.empty()) return;
  Decoded decoded = Decode(*back, out, 0, static_cast<int>(out.size()) + 4);
  if (decoded.text != text || decoded.errors != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  const uint8_t control = data[0];
  const uint32_t seed = data[1] * 2654435761u;
  std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  if (control & 0x80) {
    RunEncoder(control % ENCODER_KINDS, input, seed, (control & 0x40) != 0);
  } else {
    RunDecoder(control % DECODER_KINDS, input, seed);
  }
  return 0;
}
