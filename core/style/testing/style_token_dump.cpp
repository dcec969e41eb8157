/*
 * Writes a tokenizer's output as lines of text and converts between UTF-16 and an escaped UTF-8
 * form. DumpStyleTokens drives a StyleTokenizer that fills one shared StyleTokenValue, and passes
 * characters and spans through StyleTextForDump, so a line feed or lone surrogate in the source
 * can't break the line format. StyleTextFromDump turns the escaped form back into UTF-16.
 */
#include "core/style/testing/style_token_dump.h"

#include <cstdio>

#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_tokenizer.h"

namespace {

// Picks one to four bytes by the size of the value; 0x20AC takes three, E2 82 AC.
void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string StyleTextForDump(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = text[i];
    // A valid pair is joined and ++i steps over its second unit: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. A surrogate without its partner falls to the escape below. So does 0xAB,
    // because that character opens an escape and would be misread on the way back.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(&out, 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00));
    } else if (c < 32 || c == 127 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xAB) {
      char hex[16];
      snprintf(hex, sizeof hex, "\u00ab%04X\u00bb", c);
      out += hex;
    } else {
      AppendUtf8(&out, c);
    }
  }
  return out;
}

std::u16string StyleTextFromDump(const std::string& text) {
  std::u16string out;
  const std::string open = "\u00ab";
  const std::string close = "\u00bb";
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, open.size(), open) == 0) {
      // An opening mark with no closing mark after it is decoded as an ordinary character.
      const size_t end = text.find(close, i);
      if (end != std::string::npos) {
        out += static_cast<char16_t>(std::stoul(text.substr(i + open.size(), end - i - open.size()), nullptr, 16));
        i = end + close.size();
        continue;
      }
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    uint32_t c = lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // Keeps the payload bits of the lead byte: with two bytes to follow the mask is 0x0F, so E2
    // gives 2.
    if (more) c = lead & (0x3F >> more);
    ++i;
    for (; more > 0 && i < text.size(); --more) c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string DumpStyleTokens(StyleSourceBuffer* source, bool media_mode) {
  StyleTokenizer tokenizer(source);
  tokenizer.SetMediaMode(media_mode);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  std::string out;
  // Bounds the loop in case the tokenizer does not reach code 0; a source of length 5 allows 1050
  // tokens.
  for (int32_t guard = 0; guard < 10 * source->TotalLength() + 1000; ++guard) {
    const int32_t code = tokenizer.NextToken();
    if (code == 0) break;
    char line[96];
    if (code < CSS_TOKEN_SPACE) {
      std::string c = StyleTextForDump(std::u16string(1, static_cast<char16_t>(code)));
      out += "'" + c + "'\n";
      continue;
    }
    out += CSS_TOKEN_NAMES[code - CSS_TOKEN_SPACE];
    if (code == CSS_TOKEN_SPACE || code == CSS_TOKEN_EOF) {
      out += "\n";
      continue;
    }
    // Here start and length hold the two ends of the range, not a place in the source, so no text
    // is copied.
    if (code == CSS_TOKEN_UNICODE_RANGE) {
      snprintf(line, sizeof line, " %X-%X\n", value.start, value.length);
      out += line;
      continue;
    }
    std::u16string span(value.length > 0 ? value.length : 0, u' ');
    // The buffer is sized by the span, then cut to the count CopyText returns.
    span.resize(source->CopyText(span.data(), value.start, value.length, false));
    out += " \"" + StyleTextForDump(span) + "\"";
    switch (code) {
      case CSS_TOKEN_INTEGER:
      case CSS_TOKEN_NTH_N:
        snprintf(line, sizeof line, " %d", value.integer);
        out += line;
        break;
      case CSS_TOKEN_NUMBER:
      case CSS_TOKEN_DIMENSION:
      case CSS_TOKEN_PERCENTAGE:
      case CSS_TOKEN_DPI:
      case CSS_TOKEN_ANGLE:
      case CSS_TOKEN_TIME:
      case CSS_TOKEN_FREQ:
        // Nine significant digits are enough to tell two different float values apart.
        snprintf(line, sizeof line, " %.9g", static_cast<double>(value.number));
        out += line;
        break;
      default:
        if (code >= CSS_TOKEN_EMS && code <= CSS_TOKEN_PC) {
          snprintf(line, sizeof line, " %.9g", static_cast<double>(value.number));
          out += line;
        }
        break;
    }
    out += "\n";
  }
  char end[64];
  snprintf(end, sizeof end, "end %d line %d\n", tokenizer.EndFlags(), tokenizer.Line());
  return out + end;
}
