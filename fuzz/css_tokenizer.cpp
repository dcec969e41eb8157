// The style tokenizer over arbitrary text, read as Latin-1 or as UTF-16 and
// cut into segments at seams the input picks: every cut gives the token
// stream of the whole text (codes, spans, values, end flags, lines), spans
// stay inside the text, the end marker comes once and 0 after it, a line
// excerpt keeps to its bound, and the decoded text of a name, string or URL
// is no longer than its span, holds no NUL or line feed, and no more lone
// surrogates than the span itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "fuzz/fuzz_support.h"

namespace {

size_t LoneSurrogates(const char16_t* text, size_t length) {
  size_t lone = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
      ++lone;
    }
  }
  return lone;
}

struct Segment {
  const char16_t* text;
  uint32_t length;
};

struct Token {
  int32_t code;
  int32_t start;
  int32_t length;
  int32_t value;
  bool operator==(const Token&) const = default;
};

struct Stream {
  std::vector<Token> tokens;
  uint8_t end_flags;
  int32_t line;
  bool operator==(const Stream&) const = default;
};

Stream Tokenize(const std::vector<Segment>& segments, int32_t total, bool media) {
  StyleSourceBuffer source;
  fuzz::Check(source.AllocSegments(static_cast<int32_t>(segments.size())));
  for (const Segment& segment : segments) source.AddSegment(segment.text, static_cast<int32_t>(segment.length));
  fuzz::Check(source.TotalLength() == total);
  StyleTokenizer tokenizer(&source);
  tokenizer.SetMediaMode(media);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  Stream stream;
  bool ended = false;
  // Each token consumes a unit, but for the closing codes at the end, one
  // for each open level at most.
  for (int32_t guard = 0; guard < 2 * total + 16; ++guard) {
    const int32_t code = tokenizer.NextToken();
    if (code == 0) {
      ended = true;
      break;
    }
    fuzz::Check(code != CSS_TOKEN_EOF || stream.tokens.empty() || stream.tokens.back().code != CSS_TOKEN_EOF);
    if (code != CSS_TOKEN_UNICODE_RANGE) {
      fuzz::Check(value.start >= 0 && value.length >= 0 && value.start + value.length <= total);
    } else {
      fuzz::Check(value.start >= 0 && value.start <= 0xFFFFFF && value.length >= 0 && value.length <= 0xFFFFFF);
    }
    stream.tokens.push_back({code, value.start, value.length, value.integer});
    if (code == CSS_TOKEN_IDENT || code == CSS_TOKEN_STRING || code == CSS_TOKEN_HASH || code == CSS_TOKEN_URI) {
      std::u16string decoded(static_cast<size_t>(value.length), u' ');
      const int32_t length = source.CopyText(decoded.data(), value.start, value.length, true);
      fuzz::Check(length >= 0 && length <= value.length);
      for (int32_t i = 0; i < length; ++i) fuzz::Check(decoded[i] != 0 && decoded[i] != '\n');
      std::u16string raw(static_cast<size_t>(value.length), u' ');
      const int32_t raw_length = source.CopyText(raw.data(), value.start, value.length, false);
      fuzz::Check(LoneSurrogates(decoded.data(), length) <= LoneSurrogates(raw.data(), raw_length));
    }
    if (code == CSS_TOKEN_SPACE && guard % 7 == 0) {
      uni_char* line = tokenizer.GetLineText(80);
      fuzz::Check(line != nullptr);
      size_t length = 0;
      while (line[length]) ++length;
      fuzz::Check(length <= 80);
      CoreFree(line);
    }
  }
  fuzz::Check(ended && !stream.tokens.empty() && stream.tokens.back().code == CSS_TOKEN_EOF);
  fuzz::Check(tokenizer.NextToken() == 0);
  stream.end_flags = tokenizer.EndFlags();
  stream.line = tokenizer.Line();
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  const int32_t total = static_cast<int32_t>(text.size());
  const bool media = data[0] & 2;
  const Stream whole = Tokenize({{text.data(), static_cast<uint32_t>(text.size())}}, total, media);
  const Stream cut = Tokenize(fuzz::CutAtSeams<Segment>(text, data), total, media);
  fuzz::Check(cut == whole);
  return 0;
}
