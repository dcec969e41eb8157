// The header encoders over random bytes: an RFC 2231 parameter and an
// encoded word write exactly the length they announce, only printable ASCII
// comes out, and the pieces decode back to the bytes given.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/mime_header_set.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* CHARSETS[] = {"UTF-8", "us-ascii", "ISO-8859-1", ""};

std::string Written(const MimeValueElement& element) {
  const size_t length = element.GetLength();
  // The spare byte past the announced length is a guard: Write must return a pointer to it and
  // leave it at 0x01, so both a short and an overlong write fail.
  std::string text(length + 1, '\x01');
  char* end = element.Write(text.data());
  fuzz::Check(end == text.data() + length && text[length] == '\x01');
  text.resize(length);
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    fuzz::Check((u >= 32 && u < 127) || c == '\r' || c == '\n');
  }
  return text;
}

// Takes uppercase digits only; a lowercase one fails the check.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  fuzz::Check(c >= 'A' && c <= 'F');
  return c - 'A' + 10;
}

// The bytes of the pieces, whatever form the encoder chose.
std::string Decoded(const HeaderValueList& list, std::string_view charset) {
  std::string bytes;
  bool extended = false;
  int number = 0;
  for (auto* piece = static_cast<const MimeHeaderParam*>(list.First()); piece;
       piece = static_cast<const MimeHeaderParam*>(piece->Next()), ++number) {
    std::string_view value = piece->Value();
    // The form is told piece by piece: a name ending in an asterisk means percent escapes, a
    // leading quote means a quoted string, and the rest is taken literally.
    if (piece->Name().back() == '*') {
      extended = true;
      // Only the first piece carries the charset and an empty language, so for UTF-8 seven
      // characters are dropped.
      if (number == 0) {
        fuzz::Check(value.substr(0, charset.size() + 2) == std::string(charset) + "''");
        value.remove_prefix(charset.size() + 2);
      }
      for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
          bytes += value[i];
          continue;
        }
        // Both digits must lie in the same piece, so an escape split between pieces fails. For %E9
        // the byte is 14 * 16 + 9 = 233.
        fuzz::Check(i + 2 < value.size());
        bytes += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
        i += 2;
      }
    } else if (!value.empty() && value.front() == '"') {
      // Once an extended piece has been seen, no quoted one may follow. The size test keeps a lone
      // quote from counting as both opening and closing.
      fuzz::Check(!extended && value.size() >= 2 && value.back() == '"');
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\') ++i;
        bytes += value[i];
      }
    } else {
      bytes += value;
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bits 0-1 pick the charset, 2-3 the type and 4 the quoting: 0x16 gives ISO-8859-1, type 1,
  // quoted.
  const std::string_view charset = CHARSETS[data[0] & 3];
  const int type = (data[0] >> 2) & 3;
  const bool quote = (data[0] & 0x10) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  HeaderValueList list(MIME_SEPARATOR_SEMICOLON_FOLD);
  if (EncodeRfc2231Parameter(&list, "filename", bytes, charset).IsOk()) {
    Written(list);
    fuzz::Check(Decoded(list, charset) == bytes);
  }

  MimeHeaderParam word;
  const Status status = word.SetEncodedWord("name", bytes, charset, type, quote);
  if (status.IsOk()) {
    Written(word);
  } else {
    // A refusal is accepted only with this status, whereas the parameter encoder above may fail
    // with any.
    fuzz::Check(status == STATUS_NOT_ALLOWED);
  }
  return 0;
}
