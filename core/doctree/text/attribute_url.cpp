/*
 * Cleans the text of an address in place: line breaks and tabs go, then one of two ways follows.
 * An address whose scheme is not followed by "//" has the escapes in its query decoded and read
 * again in the document's charset, by way of EncodeToBytes, RereadQuery and DecodeRun. Other
 * addresses have their path and query, or the query alone, percent-encoded in that charset. The
 * result is built in a second buffer and copied back at the end, so a failure on the way leaves
 * the text without its breaks but otherwise readable. CleanAttributeUrlCopy does the same for text
 * it may not change.
 */
#include "core/doctree/text/attribute_url.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/text_converter.h"
#include "core/url/model/escapes.h"

namespace {

// ISO-2022-JP switches character sets with this byte, so an escaped one has to reach the decoder
// while other control bytes stay escaped.
constexpr uni_char ESCAPE = 0x1B;

// Only the text is folded to capitals, so the prefix must be given in capitals. A lower-case
// letter in it would never match.
bool StartsWithNoCase(std::u16string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    uni_char c = text[i];
    if (c >= u'a' && c <= u'z') c -= 32;
    if (c != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// Appends the units at out[*at] when they all fit within room.
bool AppendFitting(uni_char* out, int32_t* at, int32_t room, std::u16string_view units) noexcept {
  // All or nothing: with 10 units written and room for 12, "%26" is refused and *at stays at 10,
  // so no escape is cut in half.
  if (*at + static_cast<int32_t>(units.size()) > room) return false;
  for (uni_char c : units) out[(*at)++] = c;
  return true;
}

// The text as bytes in the charset; false without an encoder or memory.
bool EncodeToBytes(std::u16string_view text, const char* charset, Own<char[]>* bytes, int32_t* count) {
  Own<CharsetEncoder> encoder;
  if (!CharsetEncoder::Create(charset, &encoder).IsOk() || !encoder) return false;
  // Room for the longest form of every unit, with 16 bytes over for what Finish may add.
  const int32_t room = static_cast<int32_t>(text.size()) * encoder->LongestCharBytes() + 16;
  *bytes = MakeOwnArray<char>(static_cast<size_t>(room));
  if (!*bytes) return false;
  int32_t written = 0;
  size_t at = 0;
  while (at < text.size()) {
    int consumed = 0;
    // The encoder counts its input in bytes, hence twice the units going in and half of consumed
    // coming back.
    const int n = encoder->Convert(text.data() + at, static_cast<int>(2 * (text.size() - at)), bytes->get() + written,
                                   room - written, &consumed);
    // A call that neither writes nor reads would repeat for ever, so it counts as a failure.
    if (n < 0 || (n == 0 && consumed == 0)) return false;
    written += n;
    at += static_cast<size_t>(consumed) / 2;
  }
  // With a null target Finish only tells how many bytes it needs. The second call writes them.
  if (encoder->Finish(nullptr) > room - written) return false;
  written += encoder->Finish(bytes->get() + written);
  *count = written;
  return true;
}

// RereadQuery goes on after ADDED and NO_DECODER, stops with what it has at NO_ROOM, and gives up
// at FAILED, which makes its caller keep the old value.
enum class RunResult { ADDED, NO_DECODER, NO_ROOM, FAILED };

// Bytes read back as text in the charset into out[*at] within room, with
// '&' and '%' escaped; nothing is added unless the whole run fits.
RunResult DecodeRun(const char* bytes, int32_t count, const char* charset, uni_char* out, int32_t* at, int32_t room) {
  Own<CharsetDecoder> decoder;
  const Status created = CharsetDecoder::Create(charset, &decoder);
  // Tested before the other failures, or lack of memory would pass for a missing decoder and the
  // run would be dropped in silence.
  if (created == STATUS_NO_MEMORY) return RunResult::FAILED;
  if (!created.IsOk() || !decoder) return RunResult::NO_DECODER;
  Own<uni_char[]> text = MakeOwnArray<uni_char>(static_cast<size_t>(count) + 1);
  if (!text) return RunResult::FAILED;
  int32_t units = 0;
  int32_t read = 0;
  while (read < count) {
    int consumed = 0;
    const int n = decoder->Convert(bytes + read, count - read, text.get() + units, 2 * (count - units + 1), &consumed);
    if (n < 0) return RunResult::FAILED;
    if (n == 0 && consumed == 0) break;
    units += n / 2;
    read += consumed;
  }
  int32_t needed = 0;
  // An escaped unit takes three places, so "a&b" needs 5. Once the total is known to fit, the
  // appends below cannot fail. The escaping keeps a decoded '&' from turning into a separator and
  // a decoded '%' from starting a new escape.
  for (int32_t i = 0; i < units; ++i) needed += text[i] == u'&' || text[i] == u'%' ? 3 : 1;
  if (*at + needed > room) return RunResult::NO_ROOM;
  for (int32_t i = 0; i < units; ++i) {
    if (text[i] == u'&') {
      AppendFitting(out, at, room, u"%26");
    } else if (text[i] == u'%') {
      AppendFitting(out, at, room, u"%25");
    } else {
      out[(*at)++] = text[i];
    }
  }
  return RunResult::ADDED;
}

// An escape the query reading may decode: two hexadecimal digits, not a
// control byte other than ESC.
int UsableEscape(const char* bytes, int32_t at, int32_t count) noexcept {
  if (at + 2 >= count) return -1;
  const int value = HexPairValue(bytes[at + 1], bytes[at + 2]);
  // So "%41" gives 65 and "%1B" gives 27, while "%0A" is refused and stays in the text as written.
  if (value < 0 || (value < 32 && value != ESCAPE)) return -1;
  return value;
}

// The query re-read into out[*at] within room; false, leaving the value as
// it was, without an encoder or memory.
bool RereadQuery(std::u16string_view query, const char* charset, uni_char* out, int32_t* at, int32_t room) {
  Own<char[]> bytes;
  int32_t count = 0;
  if (!EncodeToBytes(query, charset, &bytes, &count)) return false;
  Own<char[]> run = MakeOwnArray<char>(static_cast<size_t>(count) + 1);
  if (!run) return false;
  // For example, "a=%26&b" gives the run "a=&", written as "a=%26", then the bare '&', then the
  // run "b".
  int32_t i = 0;
  while (i <= count) {
    int32_t run_length = 0;
    // A run ends at '&', at a '%' that starts no usable escape, or at the end.
    while (i < count && bytes[i] != '&') {
      if (bytes[i] == '%') {
        const int value = UsableEscape(bytes.get(), i, count);
        if (value < 0) break;
        // Decoded and plain bytes share a run, so a character spread over several escapes, such as
        // %C3%A9 in UTF-8, reaches the decoder whole.
        run[run_length++] = static_cast<char>(value);
        i += 3;
      } else {
        run[run_length++] = bytes[i++];
      }
    }
    // A run without a decoder disappears; one that does not fit ends the text.
    if (run_length > 0) {
      const RunResult result = DecodeRun(run.get(), run_length, charset, out, at, room);
      if (result == RunResult::FAILED) return false;
      if (result == RunResult::NO_ROOM) return true;
    }
    if (i >= count || *at + 1 > room) return true;
    // The byte here is a separator or a '%' without a usable escape. It is copied as it stands,
    // and what follows it starts the next run.
    out[(*at)++] = static_cast<unsigned char>(bytes[i++]);
  }
  return true;
}

bool SameCharset(const char* a, const char* b) noexcept {
  for (; *a && *b; ++a, ++b) {
    const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // True only when both names end together, so a name that merely begins like the other does not
  // match.
  return *a == *b;
}

// Whether cleaning leaves the text as it is, so that a copy needs no work
// buffer: printable ASCII that fits, in a charset whose bytes for ASCII are
// ASCII, with no escape in a query that could be read back.
bool CleansToItself(std::u16string_view text, const AttributeUrlDocument* document, int32_t room) noexcept {
  if (static_cast<int32_t>(text.size()) > room) return false;
  const char* charset = document && document->charset ? document->charset : "UTF-8";
  // Answering false only costs the longer way, so a charset missing from this list still gets the
  // right result.
  if (!SameCharset(charset, "utf-8") && !SameCharset(charset, "iso-8859-1") && !SameCharset(charset, "windows-1252"))
    return false;
  bool query = false;
  for (const uni_char c : text) {
    if (c <= u' ' || c >= 0x7F || (c == u'%' && query)) return false;
    query = query || c == u'?';
  }
  return true;
}

}  // namespace

uni_char* CleanAttributeUrl(uni_char* text, int32_t* length, int32_t capacity, const AttributeUrlDocument* document) {
  if (capacity <= 0) {
    *length = 0;
    return text;
  }
  const int32_t room = capacity - 1;
  int32_t count = 0;
  // Units move down within the same buffer, and count never passes i, so nothing is overwritten
  // before it is read. Text beyond room is cut, which leaves a place for the final null.
  for (int32_t i = 0; i < *length && count < room; ++i) {
    if (text[i] != u'\r' && text[i] != u'\n' && text[i] != u'\t') text[count++] = text[i];
  }
  *length = count;
  text[count] = 0;

  const char* charset = document && document->charset ? document->charset : "UTF-8";
  // The Roman set of this charset has an overline and a yen sign where ASCII has the tilde and the
  // backslash, so the two are turned back.
  if (SameCharset(charset, "iso-2022-jp")) {
    for (int32_t i = 0; i < count; ++i) {
      if (text[i] == 0x203E) text[i] = u'~';
      if (text[i] == 0x00A5) text[i] = u'\\';
    }
  }

  const std::u16string_view value(text, static_cast<size_t>(count));
  const size_t question = value.find(u'?');
  size_t colon = value.find(u':');
  // A colon behind the question mark belongs to the query and marks no scheme: "a?b:c" is
  // relative.
  if (colon != std::u16string_view::npos && question != std::u16string_view::npos && colon > question) {
    colon = std::u16string_view::npos;
  }
  const bool has_query = question != std::u16string_view::npos && question + 1 < value.size();

  Own<uni_char[]> out = MakeOwnArray<uni_char>(static_cast<size_t>(capacity));
  if (!out) return text;
  int32_t at = 0;

  // In "mailto:a?b=%41" the part up to the question mark is kept and the query becomes "b=A".
  // Script and data addresses return before this, as does a query without a percent sign.
  if (colon != std::u16string_view::npos && value.substr(colon + 1, 2) != u"//") {
    if (StartsWithNoCase(value, "JAVASCRIPT:") || StartsWithNoCase(value, "DATA:")) return text;
    if (!has_query || value.find(u'%', question + 1) == std::u16string_view::npos) return text;
    AppendFitting(out.get(), &at, room, value.substr(0, question + 1));
    if (!RereadQuery(value.substr(question + 1), charset, out.get(), &at, room)) return text;
  } else {
    size_t start = value.size();
    // In these cases the path stays as written and only the query is encoded.
    const bool query_only = document == nullptr || document->utf8_escape_urls ||
                            (document->url_is_file && colon == std::u16string_view::npos) ||
                            StartsWithNoCase(value, "FILE:");
    if (query_only) {
      if (question != std::u16string_view::npos) start = question + 1;
    } else if (colon != std::u16string_view::npos) {
      const size_t slash = value.find(u'/', colon + 3);
      if (slash != std::u16string_view::npos) start = slash + 1;
    } else {
      start = 0;
    }
    size_t end = value.find(u'#');
    if (end == std::u16string_view::npos) end = value.size();
    if (start >= end) return text;
    AppendFitting(out.get(), &at, room, value.substr(0, start));
    int32_t written = 0;
    size_t consumed = 0;
    const Status encoded = PercentEncodeInCharset(value.substr(start, end - start), charset, out.get() + at,
                                                  room - at, &written, &consumed);
    if (!encoded.IsOk()) return text;
    at += written;
    // The fragment is added, unencoded, only when the part before it went in whole. Otherwise it
    // would be joined to a cut address.
    if (consumed == end - start) {
      const std::u16string_view rest = value.substr(end);
      AppendFitting(out.get(), &at, room, rest.substr(0, std::min(rest.size(), static_cast<size_t>(room - at))));
    }
  }
  std::memcpy(text, out.get(), static_cast<size_t>(at) * sizeof(uni_char));
  text[at] = 0;
  *length = at;
  return text;
}

Own<uni_char[]> CleanAttributeUrlCopy(std::u16string_view text, const AttributeUrlDocument* document) {
  constexpr int32_t CAPACITY = 4095;
  // The limit matches the room CleanAttributeUrl has, one unit less than the capacity.
  if (CleansToItself(text, document, CAPACITY - 1)) {
    Own<uni_char[]> copy = MakeOwnArray<uni_char>(text.size() + 1);
    if (!copy) return copy;
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = 0;
    return copy;
  }
  Own<uni_char[]> work = MakeOwnArray<uni_char>(CAPACITY);
  if (!work) return work;
  // Longer text is cut to the work buffer, and cleaning keeps at most 4094 units of it, to end
  // with a null.
  int32_t length = static_cast<int32_t>(std::min(text.size(), static_cast<size_t>(CAPACITY)));
  std::copy(text.begin(), text.begin() + length, work.get());
  CleanAttributeUrl(work.get(), &length, CAPACITY, document);
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 1);
  if (!copy) return copy;
  std::copy(work.get(), work.get() + length + 1, copy.get());
  return copy;
}
