/*
 * Percent-escapes URLs, charset-encoded text and listing names, and writes an HTML page that
 * quotes a URL. The byte test behind CountUrlBytesToEscape is also the one EscapeUrlBytes writes
 * by, so the count gives the exact buffer size; the two must change together. The form-value
 * functions only test and count. Functions that append to a page or string stop at the first
 * failing status and leave what was already appended in place. The table search is independent of
 * the rest.
 */
#include "core/url/model/escapes.h"

#include "core/base/strings/integer_text.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/text_converter.h"

namespace {

bool IsFileUrl(std::string_view url) noexcept { return url.substr(0, 5) == "file:"; }

template <typename Char>
bool IsUnsafe(Char c) noexcept {
  // Going through the unsigned type keeps a byte in the range 0x00 to 0xFF; where char is signed,
  // 0xE9 would otherwise widen to 0xFFE9.
  return IsUnsafeFormChar(static_cast<uni_char>(static_cast<std::make_unsigned_t<Char>>(c)));
}

template <typename View>
int32_t CountUnsafe(View text) noexcept {
  int32_t count = 0;
  for (auto c : text) {
    if (c == 0) break;
    if (IsUnsafe(c)) ++count;
  }
  return count;
}

// Copies the stretches between special characters whole and puts an entity in place of each such
// character. start marks the first character not yet copied, so the append after the loop writes
// the remainder, or the entire text if nothing needed an entity.
Status AppendEscapedHtml(GeneratedPageWriter* page, std::u16string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::u16string_view entity;
    switch (text[i]) {
      case u'&': entity = u"&amp;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      case u'"': entity = u"&quot;"; break;
      case u'\'': entity = u"&#39;"; break;
      default: continue;
    }
    RETURN_IF_ERROR(page->Append(text.substr(start, i - start)));
    RETURN_IF_ERROR(page->Append(entity));
    start = i + 1;
  }
  return page->Append(text.substr(start));
}

}  // namespace

bool UrlByteNeedsEscape(uint8_t byte, bool hash_and_percent) noexcept {
  switch (byte) {
    case ' ': case '"': case '<': case '>': case '\\': case '`': return true;
    case '#': case '%': return hash_and_percent;
    default: return byte < 0x20 || byte >= 0x80;
  }
}

int32_t CountUrlBytesToEscape(std::string_view url) noexcept {
  if (IsFileUrl(url)) return 0;
  int32_t count = 0;
  for (char c : url) {
    // Passing false leaves '%' and '#' alone, so escapes already in the URL are not escaped twice
    // and a fragment keeps its mark.
    if (UrlByteNeedsEscape(static_cast<uint8_t>(c), false)) ++count;
  }
  return count;
}

int32_t EscapeUrlBytes(std::string_view url, char* output, size_t capacity) noexcept {
  // An escaped byte grows from one to three, hence twice the count, and one more byte holds the
  // terminator: "a b" needs 3 + 2 + 1 = 6. The writes below rely on this check and test no bounds
  // themselves.
  const size_t needed = url.size() + 2 * static_cast<size_t>(CountUrlBytesToEscape(url)) + 1;
  if (capacity < needed) return -1;
  const bool escape = !IsFileUrl(url);
  size_t at = 0;
  for (char c : url) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (escape && UrlByteNeedsEscape(byte, false)) {
      output[at++] = '%';
      output[at++] = HexDigitChar(byte >> 4, true);
      output[at++] = HexDigitChar(byte & 15, true);
    } else {
      output[at++] = c;
    }
  }
  output[at] = 0;
  return static_cast<int32_t>(at);
}

bool IsUnsafeFormChar(uni_char c) noexcept {
  const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    c == u'.' || c == u'_' || c == u'-';
  return !safe;
}

// The text must be non-null and zero-terminated, because building the view measures its length.
int32_t CountUnsafeFormChars(const uni_char* text) noexcept {
  return CountUnsafe(std::u16string_view(text));
}

int32_t CountUnsafeFormChars8(std::string_view text) noexcept { return CountUnsafe(text); }

int32_t CountUnsafeFormCharsN(std::u16string_view text) noexcept { return CountUnsafe(text); }

Status PercentEncodeInCharset(std::u16string_view text, const char* charset, uni_char* out, int32_t capacity,
                              int32_t* written, size_t* consumed) {
  *written = 0;
  if (consumed) *consumed = 0;
  Own<CharsetEncoder> encoder;
  const Status created = CharsetEncoder::Create(charset, &encoder);
  // Running out of memory is reported as such; any other failure to create an encoder counts as an
  // unsupported charset.
  if (created == STATUS_NO_MEMORY) return created;
  if (!created.IsOk() || !encoder) return STATUS_NOT_SUPPORTED;
  int32_t at = 0;
  // One character (or surrogate pair) at a time, so the text is cut between
  // characters and never inside one's escapes.
  for (size_t i = 0; i < text.size();) {
    // A high surrogate is joined only with a low one right after it. A lone surrogate goes to the
    // encoder as a single unit.
    const size_t units = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
                                 text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF
                             ? 2
                             : 1;
    char bytes[32];
    int taken = 0;
    int count = encoder->Convert(text.data() + i, static_cast<int>(2 * units), bytes, sizeof bytes, &taken);
    if (count < 0) return STATUS_NO_MEMORY;
    if (i + units == text.size()) {
      // The call with null asks how many closing bytes the encoder would add; the second call
      // writes them behind those of the last character.
      const int tail = encoder->Finish(nullptr);
      if (tail > 0 && count + tail <= static_cast<int>(sizeof bytes)) count += encoder->Finish(bytes + count);
    }
    // Measured before anything is written, so a character is output whole or not at all: the bytes
    // C3 A9 need six units, and with five left the loop ends.
    int32_t needed = 0;
    for (int b = 0; b < count; ++b) needed += static_cast<uint8_t>(bytes[b]) >= 0x80 ? 3 : 1;
    if (at + needed > capacity) break;
    for (int b = 0; b < count; ++b) {
      const uint8_t byte = static_cast<uint8_t>(bytes[b]);
      if (byte >= 0x80) {
        out[at++] = u'%';
        out[at++] = static_cast<uni_char>(HexDigitChar(byte >> 4, true));
        out[at++] = static_cast<uni_char>(HexDigitChar(byte & 15, true));
      } else {
        out[at++] = byte;
      }
    }
    i += units;
    // Moves only past characters that were written, so it marks where the rest of the text begins.
    if (consumed) *consumed = i;
  }
  *written = at;
  return STATUS_OK;
}

GeneratedPageWriter::~GeneratedPageWriter() = default;

Status WriteIllegalUrlPage(GeneratedPageWriter* page, const IllegalUrlPageTexts& texts, std::u16string_view url) {
  RETURN_IF_ERROR(page->WriteHead(texts.title));
  RETURN_IF_ERROR(page->WriteBodyStart(texts.heading));
  RETURN_IF_ERROR(page->Append(u"<div>\n<p>"));
  RETURN_IF_ERROR(page->Append(texts.sentence_start));
  RETURN_IF_ERROR(page->Append(u" <cite>"));
  // The URL is data rather than markup, so it is escaped while the translated texts go in as they
  // are.
  RETURN_IF_ERROR(AppendEscapedHtml(page, url));
  RETURN_IF_ERROR(page->Append(u"</cite> "));
  RETURN_IF_ERROR(page->Append(texts.sentence_end));
  RETURN_IF_ERROR(page->Append(u"</p>\n<ul>\n <li>"));
  RETURN_IF_ERROR(page->Append(texts.hint));
  RETURN_IF_ERROR(page->Append(u"</li>\n</ul>\n</div>\n"));
  return page->WriteEnd();
}

// Keeps the candidates in the half-open range from low to high and gives null once that is empty,
// at once for a count of 0. Among records equal to the key, whichever is probed first is returned.
const void* BinarySearchTable(const void* key, const void* table, size_t count, size_t record_size,
                              int (*compare)(const void* key, const void* record)) {
  const unsigned char* records = static_cast<const unsigned char*>(table);
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    // Adding half the distance avoids the overflow that low + high could have.
    const size_t middle = low + (high - low) / 2;
    const void* record = records + middle * record_size;
    const int order = compare(key, record);
    if (order == 0) return record;
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

Status EscapeListingName(UniString* out, std::u16string_view name, bool reserved, bool non_ascii) {
  // Empties out before name is read, so name must not view out's own text.
  RETURN_IF_ERROR(out->Set(u""));
  for (const uni_char c : name) {
    bool escape = false;
    if (c < 128) {
      escape = c < 32 || c == 127 || c == u' ' || c == u'"' || c == u'<' || c == u'>' || c == u'\\' ||
               c == u'`' || c == u'#' || c == u'%';
      escape = escape || (reserved && (c == u'&' || c == u':' || c == u';' || c == u'?'));
    } else {
      escape = non_ascii;
    }
    if (!escape) {
      RETURN_IF_ERROR(out->AppendChar(c));
      continue;
    }
    const uint8_t low = static_cast<uint8_t>(c & 0xFF);
    const uni_char escaped[3] = {u'%', static_cast<uni_char>(HexDigitChar(low >> 4)),
                                 static_cast<uni_char>(HexDigitChar(low & 15))};
    RETURN_IF_ERROR(out->Append(escaped, 3));
  }
  return STATUS_OK;
}
