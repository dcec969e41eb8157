/*
 * Turns the bytes of a header value into UTF-16 in a single left-to-right scan. DecodeHeaderValue
 * keeps a run of plain bytes pending and converts it only when an address, quoted string, comment
 * or encoded word is about to be appended, or at the end, so the output keeps the input's order.
 * Each of those constructs has its own reading rules, but their bytes all end in
 * AppendDecodedEscaped, which converts in pieces and escapes control characters. An encoded word
 * brings its own decoder; the other text shares the raw decoder, which detection may replace
 * before the scan starts.
 */
#include "core/encodings/mime/header_value_decode.h"

#include <cstdint>
#include <cstring>

#include "core/base/encoding/base64_decode.h"
#include "core/base/memory/own.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/encodings/charsets/charset_guesser.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"

namespace {

constexpr size_t SCRATCH_BYTES = 8188;
constexpr int CHUNK_UNITS = 4096;
// A multiple of four, so a full chunk of 8192 base64 characters decodes to at most 6144 bytes.
constexpr size_t BASE64_CHUNK = 8192;
// Counts the terminator, so the longest name that fits has 63 bytes.
constexpr size_t CHARSET_NAME_BYTES = 64;

// The cast keeps bytes from 0x80 up from turning negative where char is signed. Callers take a
// result below zero as "not a digit".
int Hex(char c) { return HexDigitValue(static_cast<unsigned char>(c)); }

// Relies on the separator classes being numbered without a gap from ZL to ZS.
bool IsWhiteSpaceClass(int c) { return c >= UNI_CLASS_ZL && c <= UNI_CLASS_ZS; }

bool IsWhiteSpaceByte(char c) { return IsWhiteSpaceClass(UniCharClass(static_cast<unsigned char>(c))); }

// Appends the units with ASCII control characters escaped.
Status AppendEscapedUnits(UniString* out, const uni_char* units, int count) {
  // Start of the units not yet appended, so that unescaped stretches go out in one call. For a,
  // 0x01, b the calls append "a", then "\01", then "b".
  int run = 0;
  for (int i = 0; i < count; ++i) {
    const uni_char u = units[i];
    // Units below 32 are escaped unless they class as white space; the class test is there to
    // catch the control character above that range, 127, which becomes "\7F".
    if (u >= 128 || (u >= 32 && UniCharClass(u) != UNI_CLASS_CC) || IsWhiteSpaceClass(UniCharClass(u))) continue;
    RETURN_IF_ERROR(out->Append(units + run, i - run));
    const uni_char escape[3] = {u'\\', static_cast<uni_char>(HexDigitChar(u >> 4, true)),
                                static_cast<uni_char>(HexDigitChar(u & 15, true))};
    RETURN_IF_ERROR(out->Append(escape, 3));
    run = i + 1;
  }
  return out->Append(units + run, count - run);
}

// The charset name as a terminated copy, or false when it is empty or
// longer than any charset name.
bool CopyCharsetName(std::string_view name, char (&copy)[CHARSET_NAME_BYTES]) {
  if (name.empty() || name.size() >= CHARSET_NAME_BYTES) return false;
  memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  return true;
}

// A ready decoder for the name (never UTF-7), or null when no converter
// reads that charset; other failures (memory, tables) are answered.
Status MakeDecoder(const char* name, Own<CharsetDecoder>* out) {
  out->reset();
  if (!name || !*name) return STATUS_OK;
  const Status status = CharsetDecoder::CreateFromName(name, out, false);
  // These two mean that the name cannot be used, which is no failure here: the caller sees a null
  // decoder and can try another name.
  if (status == STATUS_OUT_OF_RANGE || status == STATUS_NOT_SUPPORTED) return STATUS_OK;
  return status;
}

// "Fallback HTML Encoding", narrowed; empty when it is not ASCII or absent.
void FallbackCharset(char (&name)[CHARSET_NAME_BYTES]) {
  name[0] = '\0';
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  const uni_char* value = display ? display->StringValue(DisplayPrefGroup::FALLBACK_ENCODING) : nullptr;
  size_t i = 0;
  for (; value && value[i] && i + 1 < CHARSET_NAME_BYTES; ++i) {
    if (value[i] >= 0x80) {
      // Starting over at 0 makes the name empty instead of leaving the ASCII letters before the
      // bad one, which could spell a different charset.
      i = 0;
      break;
    }
    name[i] = static_cast<char>(value[i]);
  }
  name[i] = '\0';
}

// Bytes gathered for one conversion, handed on whenever the area fills.
class ScratchRun {
 public:
  ScratchRun(UniString* out, CharsetDecoder* decoder) : out_(out), decoder_(decoder) {}
  Status Put(char byte) {
    // Flushes before storing, not after, so a full area waits until another byte really comes.
    // Nothing flushes on destruction: whoever fills the run must call Flush at the end.
    if (used_ == SCRATCH_BYTES) RETURN_IF_ERROR(Flush());
    bytes_[used_++] = byte;
    return STATUS_OK;
  }
  Status Flush() {
    const size_t used = used_;
    used_ = 0;
    return AppendDecodedEscaped(out_, decoder_, bytes_, used, false);
  }

 private:
  UniString* out_;
  CharsetDecoder* decoder_;
  char bytes_[SCRATCH_BYTES];
  size_t used_ = 0;
};

// Needs p[*i] to be the opening quote and leaves *i after the closing one, or at n when there is
// none. The quotes stay in the text, while a backslash is dropped and the byte after it taken
// literally, so an escaped quote does not end the string.
Status AppendQuotedString(UniString* out, CharsetDecoder* decoder, const char* p, size_t n, size_t* i) {
  ScratchRun run(out, decoder);
  size_t j = *i;
  RETURN_IF_ERROR(run.Put(p[j++]));
  while (j < n) {
    const char c = p[j++];
    if (c == '\\') {
      if (j == n) break;
      const char literal = p[j++];
      RETURN_IF_ERROR(run.Put(literal));
      // An escaped line break keeps its CR and LF but loses one space or tab after them, the mark
      // of a folded line.
      if (literal == '\r' && j < n && p[j] == '\n') {
        RETURN_IF_ERROR(run.Put(p[j++]));
        if (j < n && (p[j] == ' ' || p[j] == '\t')) ++j;
      }
      continue;
    }
    RETURN_IF_ERROR(run.Put(c));
    if (c == '"') break;
  }
  *i = j;
  return run.Flush();
}

// Example: "a_b=41" gives "a bA", since "_" stands for a space and 4 * 16 + 1 is 65. An "="
// without two hexadecimal digits after it is kept as text.
Status AppendQDecoded(UniString* out, CharsetDecoder* decoder, const char* text, size_t n) {
  ScratchRun run(out, decoder);
  for (size_t j = 0; j < n;) {
    const char c = text[j];
    if (c == '_') {
      RETURN_IF_ERROR(run.Put(' '));
      ++j;
    } else if (c != '=') {
      RETURN_IF_ERROR(run.Put(c));
      ++j;
    } else if (j + 2 < n && Hex(text[j + 1]) >= 0 && Hex(text[j + 2]) >= 0) {
      RETURN_IF_ERROR(run.Put(static_cast<char>(Hex(text[j + 1]) * 16 + Hex(text[j + 2]))));
      j += 3;
    } else {
      // "=" with what follows (at most two bytes) unchanged.
      const size_t take = n - j < 3 ? n - j : 3;
      for (size_t k = 0; k < take; ++k) RETURN_IF_ERROR(run.Put(text[j + k]));
      j += take;
    }
  }
  return run.Flush();
}

Status AppendBDecoded(UniString* out, CharsetDecoder* decoder, const char* text, size_t n) {
  uint8_t bytes[BASE64_CHUNK / 4 * 3 + 3];
  while (n > 0) {
    const size_t chunk = n < BASE64_CHUNK ? n : BASE64_CHUNK;
    size_t used = 0;
    bool error = false;
    const size_t decoded = Base64DecodeBuffer(text, chunk, &used, bytes, &error, sizeof bytes);
    RETURN_IF_ERROR(AppendDecodedEscaped(out, decoder, reinterpret_cast<const char*>(bytes), decoded, false));
    // Without this a rest that the base64 reader cannot take would be offered again forever.
    if (used == 0) break;
    // Moves by what was used, not by the chunk, so characters left over at a chunk's end are read
    // again together with those that follow.
    text += used;
    n -= used;
  }
  return STATUS_OK;
}

// Where an encoded word starting at p[i] ("=?") ends, and whether it was
// used (decoded and appended after the pending run was flushed).
struct WordScan {
  size_t stop = 0;
  bool used = false;
};

}  // namespace

Status AppendDecodedEscaped(UniString* out, CharsetDecoder* decoder, const char* bytes, size_t count, bool utf8) {
  uni_char units[CHUNK_UNITS];
  if (decoder) {
    while (count > 0) {
      const int source = count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
      int consumed = 0;
      // The decoder counts its output in bytes, hence sizeof here and the halving of written
      // below.
      const int written = decoder->Convert(bytes, source, units, static_cast<int>(sizeof units), &consumed);
      if (written < 0) return STATUS_NO_MEMORY;
      // No progress in either direction ends the loop, which would otherwise never finish.
      if (written == 0 && consumed == 0) break;
      RETURN_IF_ERROR(AppendEscapedUnits(out, units, written / 2));
      bytes += consumed;
      count -= static_cast<size_t>(consumed);
    }
    return STATUS_OK;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = p + count;
  while (p < end) {
    int n = 0;
    // The UTF-8 loop stops two units short of the full area because one code point may need a
    // surrogate pair; the byte loop writes one unit at a time and can fill it.
    if (utf8) {
      while (p < end && n <= CHUNK_UNITS - 2) n += PutUtf16CodePoint(ReadUtf8CodePoint(&p, end), units + n);
    } else {
      while (p < end && n < CHUNK_UNITS) units[n++] = *p++;
    }
    RETURN_IF_ERROR(AppendEscapedUnits(out, units, n));
  }
  return STATUS_OK;
}

namespace {

// Reads "=?charset?encoding?text?=" at p[i]. Nothing is flushed or appended until the whole word
// has been checked and a decoder found; before that, returning leaves used false, and the caller
// keeps the bytes up to stop as raw text.
Status DecodeWord(UniString* out, const char* p, size_t n, size_t i, Status (*flush)(void*), void* flush_context,
                  WordScan* scan) {
  const size_t charset_start = i + 2;
  const char* q1 = static_cast<const char*>(memchr(p + charset_start, '?', n - charset_start));
  scan->stop = n;
  if (!q1) return STATUS_OK;
  std::string_view charset(p + charset_start, static_cast<size_t>(q1 - p) - charset_start);
  // Cuts a language suffix: "utf-8*en" becomes "utf-8".
  if (size_t star = charset.rfind('*'); star != std::string_view::npos) charset = charset.substr(0, star);
  const size_t encoding_start = static_cast<size_t>(q1 - p) + 1;
  const char* q2 = static_cast<const char*>(memchr(p + encoding_start, '?', n - encoding_start));
  if (!q2) return STATUS_OK;
  // The encoding must be exactly one byte. Otherwise the scan resumes at the second "?", so a real
  // word further on is still found.
  if (static_cast<size_t>(q2 - p) != encoding_start + 1) {
    scan->stop = static_cast<size_t>(q2 - p);
    return STATUS_OK;
  }
  const char encoding = p[encoding_start];
  const size_t text_start = encoding_start + 2;
  size_t text_end = text_start;
  while (text_end < n && !(p[text_end] == '?' && text_end + 1 < n && p[text_end + 1] == '=')) ++text_end;
  const bool closed = text_end < n;
  if (!closed) return STATUS_OK;
  scan->stop = text_end + 2;
  if (charset.empty() || text_end == text_start) return STATUS_OK;
  if (encoding != 'Q' && encoding != 'q' && encoding != 'B' && encoding != 'b') return STATUS_OK;
  char name[CHARSET_NAME_BYTES];
  Own<CharsetDecoder> decoder;
  if (CopyCharsetName(charset, name)) RETURN_IF_ERROR(MakeDecoder(name, &decoder));
  // A name that is too long or that no converter reads gets a second chance with the user's
  // fallback encoding.
  if (!decoder) {
    FallbackCharset(name);
    RETURN_IF_ERROR(MakeDecoder(name, &decoder));
  }
  if (!decoder) return STATUS_OK;
  scan->used = true;
  // The text before the word must go out first, or it would land after the decoded word.
  RETURN_IF_ERROR(flush(flush_context));
  const char* text = p + text_start;
  const size_t length = text_end - text_start;
  if (encoding == 'Q' || encoding == 'q') return AppendQDecoded(out, decoder.get(), text, length);
  return AppendBDecoded(out, decoder.get(), text, length);
}

// The length test also guarantees that DecodeWord's search after "=?" starts inside the value, so
// its subtraction cannot wrap.
bool WordStartsAt(const char* p, size_t n, size_t i) { return i + 5 <= n && p[i] == '=' && p[i + 1] == '?'; }

struct Pending {
  UniString* out;
  CharsetDecoder* decoder;
  const char* p;
  size_t start;
  size_t end;
};

Status FlushPending(void* context) {
  Pending* pending = static_cast<Pending*>(context);
  const size_t count = pending->end - pending->start;
  // Emptying the run before the conversion keeps a second flush from appending it again. With
  // start 3 and end 8, count is 5 and the bytes are read from 8 - 5 = 3.
  pending->start = pending->end;
  return AppendDecodedEscaped(pending->out, pending->decoder, pending->p + pending->start - count, count, false);
}

}  // namespace

Status DecodeHeaderValue(UniString* out, const char** cursor, size_t count, bool detect_raw, bool structured,
                         const char* default_charset, CharsetDecoder* raw_decoder, const char* system_charset) {
  const char* p = *cursor;
  if (!p) return STATUS_OK;
  const size_t n = count;
  *cursor = p + n;
  const int length = out->Length();
  // Lengths are int, so a total that would not fit is refused before anything is appended.
  if (n > static_cast<size_t>(INT32_MAX - 1 - length)) return STATUS_NO_MEMORY;
  if (!out->ReserveBuffer(length + static_cast<int>(n))) return STATUS_NO_MEMORY;

  Own<CharsetDecoder> detected;
  const char* nested_default = default_charset;
  if (detect_raw) {
    bool raw = false;
    // Only an escape byte or one from 0x80 up calls for guessing; plain ASCII keeps the caller's
    // decoder.
    for (size_t i = 0; i < n && !raw; ++i) raw = p[i] == 0x1B || static_cast<unsigned char>(p[i]) >= 0x80;
    if (raw) {
      CharsetGuesser guesser(nullptr, nullptr, nullptr, nullptr, 10, false);
      guesser.Feed(reinterpret_cast<const uint8_t*>(p), n);
      const char* name = guesser.Guess();
      if (!name) name = default_charset && *default_charset ? default_charset : system_charset;
      RETURN_IF_ERROR(MakeDecoder(name, &detected));
      if (detected) {
        raw_decoder = detected.get();
        nested_default = detected->SourceCharset();
      }
    }
  }

  Pending pending{out, raw_decoder, p, 0, 0};
  size_t i = 0;
  while (i < n) {
    const char c = p[i];
    if (c == '<' && structured && detect_raw) {
      pending.end = i;
      RETURN_IF_ERROR(FlushPending(&pending));
      const char* close = static_cast<const char*>(memchr(p + i, '>', n - i));
      const size_t end = close ? static_cast<size_t>(close - p) + 1 : n;
      // The address goes out one character per byte, with neither charset nor encoded words
      // applied. Without a closing ">" it runs to the end.
      RETURN_IF_ERROR(AppendDecodedEscaped(out, nullptr, p + i, end - i, false));
      i = pending.start = end;
    } else if (c == '"' && detect_raw) {
      pending.end = i;
      RETURN_IF_ERROR(FlushPending(&pending));
      RETURN_IF_ERROR(AppendQuotedString(out, raw_decoder, p, n, &i));
      pending.start = i;
    } else if (c == '(' && structured) {
      // Counts nesting to find the matching parenthesis: in "(a(b)c)d" the depth goes 1, 2, 1, 0
      // and the comment ends at index 6.
      size_t depth = 0;
      size_t k = i;
      for (; k < n; ++k) {
        if (p[k] == '(') ++depth;
        if (p[k] == ')' && --depth == 0) break;
      }
      // An unclosed comment is not read as one: the rest, with its encoded words undecoded, goes
      // out in the final flush.
      if (k == n) {
        i = n;
        break;
      }
      pending.end = i;
      RETURN_IF_ERROR(FlushPending(&pending));
      RETURN_IF_ERROR(out->AppendChar(u'('));
      const char* inner = p + i + 1;
      // With both flags off the inner call decodes encoded words but takes quotes and further
      // parentheses as plain text, so the recursion goes one level deep.
      RETURN_IF_ERROR(DecodeHeaderValue(out, &inner, k - i - 1, false, false, nested_default, raw_decoder));
      RETURN_IF_ERROR(out->AppendChar(u')'));
      i = pending.start = k + 1;
    } else if (WordStartsAt(p, n, i)) {
      pending.end = i;
      WordScan scan;
      RETURN_IF_ERROR(DecodeWord(out, p, n, i, &FlushPending, &pending, &scan));
      i = scan.stop;
      if (scan.used) {
        size_t j = i;
        while (j < n && IsWhiteSpaceByte(p[j])) ++j;
        // White space between two encoded words is dropped, so "=?utf-8?Q?a?= =?utf-8?Q?b?=" reads
        // "ab"; before ordinary text it is kept.
        if (j > i && WordStartsAt(p, n, j)) i = j;
        pending.start = i;
      }
    } else {
      ++i;
    }
  }
  pending.end = n;
  return FlushPending(&pending);
}

Status DecodeHeaderParameterValue(std::string_view value, std::string_view default_charset, UniString* out) {
  out->Set(nullptr).Ignore();
  char name[CHARSET_NAME_BYTES];
  // An empty or overlong default counts as none, leaving undetected raw bytes to be read as
  // ISO-8859-1.
  const char* charset = CopyCharsetName(default_charset, name) ? name : nullptr;
  const char* cursor = value.data() ? value.data() : "";
  return DecodeHeaderValue(out, &cursor, value.size(), true, false, charset, nullptr);
}
