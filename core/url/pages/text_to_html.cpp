/*
 * Converts plain text in 8-bit or UTF-16 units into HTML, with markup characters escaped and URLs
 * made into links. Convert runs a Converter twice, first into a Sink that only counts and then
 * into one that writes to a buffer of the counted size, so both passes must decide alike. Run
 * writes characters as they come and at a colon asks TryLink whether the word before it is a
 * scheme. If it is, the output is wound back to that word and the link takes its place. Functions
 * that return a pointer hand over memory from CoreAlloc, to be released with CoreFree.
 */
#include "core/url/pages/text_to_html.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"

namespace {

// Room past the measured length, as the converters have always left.
constexpr size_t SPARE = 20;

// Schemes whose URLs become links; a text names no other kind of link.
constexpr const char* LINK_SCHEMES[] = {"http", "https", "ftp", "mailto", "news", "nntp"};

// 127 and the control codes 128 to 159 are the gap between the ranges.
bool IsPrintable(uint32_t c) { return c >= 256 || (c >= 32 && c < 127) || c >= 0xA0; }
bool IsBreak(uint32_t c) { return c == '\n' || c == '\r'; }
// Includes 0x85 and 0xA0, which therefore end a URL in Walk.
bool IsWhiteSpace(uint32_t c) { return c == ' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0; }
// The characters a URL scheme may be made of, so a word reaching up to a colon can be compared as
// a scheme.
bool IsWordChar(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}
uint32_t Lower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Writes the output, or only measures it when there is no buffer.
template <class C>
struct Sink {
  C* out = nullptr;
  size_t capacity = 0;
  size_t length = 0;

  void Put(uint32_t c) {
    if (out && length < capacity) out[length] = static_cast<C>(c);
    // Counts past the capacity too, so the length is what the output needs and not what was
    // stored.
    ++length;
  }
  void Put(const char* ascii) {
    while (*ascii) Put(static_cast<unsigned char>(*ascii++));
  }
  // Two digits hold only the low byte: 0x1B with a backslash as lead gives \1B.
  void Hex(char lead, uint32_t c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    Put(static_cast<unsigned char>(lead));
    Put(static_cast<unsigned char>(DIGITS[(c >> 4) & 15]));
    Put(static_cast<unsigned char>(DIGITS[c & 15]));
  }
};

template <class C>
class Converter {
 public:
  Converter(const C* text, size_t length, bool links, bool prefixed, bool flowed, Sink<C>* sink)
      : t_(text), n_(length), links_(links), prefixed_(prefixed), flowed_(flowed), s_(sink) {}

  void Run() {
    size_t word = 0;
    size_t mark = 0;
    size_t depth = QuoteDepthAt(0);
    for (size_t i = 0; i < n_;) {
      const uint32_t c = At(i);
      if (c == ':' && links_) {
        size_t next = 0;
        if (TryLink(word, mark, i, depth, &next)) {
          i = next;
          word = i;
          mark = s_->length;
          continue;
        }
      }
      Plain(c);
      ++i;
      // The quote depth belongs to a line, so it is read again behind the line feed, which also
      // ends a CR LF pair.
      if (c == '\n') depth = QuoteDepthAt(i);
      if (!IsWordChar(c)) {
        word = i;
        mark = s_->length;
      }
    }
  }

 private:
  // The unsigned type keeps 8-bit characters above 127 from turning into huge values. Past the end
  // it gives 0, so callers can look ahead without a range check.
  uint32_t At(size_t i) const { return i < n_ ? static_cast<std::make_unsigned_t<C>>(t_[i]) : 0; }
  // Counts only marks that touch: ">> a" has depth 2, "> > a" has depth 1.
  size_t QuoteDepthAt(size_t i) const {
    size_t depth = 0;
    while (i + depth < n_ && At(i + depth) == '>') ++depth;
    return depth;
  }

  void Plain(uint32_t c) {
    switch (c) {
      case '"':
        return s_->Put("&quot;");
      case '&':
        return s_->Put("&amp;");
      case '<':
        return s_->Put("&lt;");
      case '>':
        return s_->Put("&gt;");
      default:
        break;
    }
    // A vertical tab is kept in 8-bit text only; in UTF-16 text it comes out as \0B.
    const bool kept_space = c == '\t' || c == '\n' || c == '\r' || (sizeof(C) == 1 && c == '\v');
    // Units from 128 up pass unchanged even where IsPrintable refuses them, so the bytes of a
    // multibyte encoding survive.
    if (c >= 128 || kept_space || IsPrintable(c)) return s_->Put(c);
    // A zero inside counted text becomes \00, so the output holds no zero before its terminator.
    s_->Hex('\\', c & 0xFF);
  }
  // Needs no case for a double quote or ">", because Walk ends the URL at either.
  void UrlChar(uint32_t c) {
    if (c == '<') return s_->Put("&lt;");
    if (c == '&') return s_->Put("&amp;");
    if (IsPrintable(c)) return s_->Put(c);
    s_->Hex('%', c & 0xFF);
  }
  void VisibleChar(uint32_t c) {
    if (c == '"') return s_->Put("&quot;");
    UrlChar(c);
  }

  bool IsLinkScheme(size_t from, size_t to) const {
    for (const char* scheme : LINK_SCHEMES) {
      const size_t length = std::strlen(scheme);
      // The whole word has to match, so "http" is not found inside "https" or "xhttp".
      if (to - from != length) continue;
      size_t k = 0;
      while (k < length && Lower(At(from + k)) == static_cast<unsigned char>(scheme[k])) ++k;
      if (k == length) return true;
    }
    return false;
  }
  // "<URL:" before the word, spaces apart.
  bool InUrlForm(size_t word) const {
    size_t k = word;
    while (k > 0 && At(k - 1) == ' ') --k;
    // Also keeps k - 5 below from wrapping around at the start of the text.
    if (k < 5) return false;
    static constexpr char FORM[] = "<url:";
    for (size_t j = 0; j < 5; ++j)
      if (Lower(At(k - 5 + j)) != static_cast<unsigned char>(FORM[j])) return false;
    return true;
  }
  // Past a soft line break (a space, a line break, quote marks each with
  // an optional space) at i, else i.
  size_t SkipSoftBreak(size_t i) const {
    if (At(i) != ' ' || i + 1 >= n_ || !IsBreak(At(i + 1))) return i;
    size_t m = SkipBreak(i + 1);
    while (m < n_ && At(m) == '>') {
      ++m;
      if (At(m) == ' ') ++m;
    }
    return m;
  }
  // Takes CR, LF or CR LF as one break, and returns the index unchanged when there is none.
  size_t SkipBreak(size_t m) const {
    if (At(m) == '\r' && m < n_) ++m;
    if (At(m) == '\n' && m < n_) ++m;
    return m;
  }

  // The URL's characters from its start, across the line breaks it goes
  // on over, up to `limit` of them: each one to on_char, and each skipped
  // break that a character follows to on_skip first. The index after the
  // last one given.
  template <class OnChar, class OnSkip>
  size_t Walk(size_t start, size_t depth, bool wrapped, size_t limit, OnChar on_char,
              OnSkip on_skip) const {
    // TryLink walks the same URL several times and relies on getting the same characters each
    // time, so the result must depend on the arguments and the text alone.
    size_t i = start;
    size_t given = 0;
    size_t end = start;
    size_t skip_from = 0, skip_to = 0;
    while (i < n_ && given < limit) {
      const uint32_t c = At(i);
      if (c == '"' || c == '>') break;
      if (IsWhiteSpace(c)) {
        size_t k;
        // In flowed text a space before a line break marks a soft break, which the URL goes on
        // over. In the "<URL:" form a bare line break is enough.
        if (flowed_ && c == ' ' && i + 1 < n_ && IsBreak(At(i + 1)))
          k = i + 1;
        else if (wrapped && IsBreak(c))
          k = i;
        else
          break;
        size_t m = SkipBreak(k);
        const size_t next_depth = QuoteDepthAt(m);
        // The URL goes on only in a line of the same quote depth; a reply quoted more or less
        // deeply is other text.
        if (next_depth != depth) break;
        m += next_depth;
        // Drops the space that follows quote marks, or the one flowed text may put at the start of
        // a line.
        if (At(m) == ' ' && m < n_ && (next_depth > 0 || flowed_)) ++m;
        // A break that begins where the last skipped one ended extends that run, so on_skip gets
        // them as one.
        if (skip_to == i) {
          skip_to = m;
        } else {
          skip_from = i;
          skip_to = m;
        }
        i = m;
        continue;
      }
      // Reported only now that a character follows. A break after the URL's last character is not
      // reported, and end stays before it, so Run writes it as ordinary text.
      if (skip_to == i && skip_to > skip_from) on_skip(skip_from, skip_to);
      skip_from = skip_to = 0;
      on_char(c);
      ++given;
      end = ++i;
    }
    return end;
  }

  bool TryLink(size_t word, size_t mark, size_t colon, size_t depth, size_t* next) {
    // Up to the winding back below nothing is written, so a refusal leaves the output as Run had
    // it.
    if (!IsLinkScheme(word, colon)) return false;
    size_t after = colon + 1;
    if (flowed_) after = SkipSoftBreak(after);
    // A scheme word with nothing directly behind its colon, as in "news: today", is ordinary text.
    if (after >= n_ || At(after) == ' ' || IsBreak(At(after))) return false;
    const bool wrapped = InUrlForm(word);

    // Trailing punctuation stays out of the link; a closing parenthesis
    // only when the URL opened none.
    size_t count = 0, keep = 0, keep_paren = 0;
    bool opened = false;
    Walk(
        word, depth, wrapped, SIZE_MAX,
        [&](uint32_t c) {
          ++count;
          opened = opened || c == '(';
          const bool punctuation = c == '.' || c == ',' || c == '?' || c == '!';
          if (!punctuation) keep_paren = count;
          if (!punctuation && c != ')') keep = count;
        },
        [](size_t, size_t) {});
    // Here the closing ">" marks the end, so punctuation before it belongs to the URL.
    if (wrapped)
      keep = count;
    else if (opened)
      keep = keep_paren;

    // Takes back the scheme that Run has already written as plain text, so that it does not appear
    // twice.
    s_->length = mark;
    s_->Put(prefixed_ ? "<html:a href=\"" : "<a href=\"");
    const auto none = [](size_t, size_t) {};
    Walk(
        word, depth, wrapped, keep, [&](uint32_t c) { UrlChar(c); }, none);
    s_->Put("\">");
    const size_t end = Walk(
        word, depth, wrapped, keep, [&](uint32_t c) { VisibleChar(c); }, none);
    s_->Put(prefixed_ ? "</html:a>" : "</a>");
    // The line breaks inside the link, as they stood.
    Walk(
        word, depth, wrapped, keep, [](uint32_t) {},
        [&](size_t from, size_t to) {
          // The address and the visible text were written without the breaks. Putting them out
          // behind the link keeps the lines and quote marks of the text.
          for (size_t k = from; k < to; ++k) Plain(At(k));
        });
    *next = end;
    // next is the index behind the last kept character, so punctuation left out of the link is
    // handled by Run as plain text.
    return true;
  }

  const C* t_;
  size_t n_;
  bool links_, prefixed_, flowed_;
  Sink<C>* s_;
};

template <class C>
C* Convert(const C* text, int32_t length, bool no_links, bool prefixed, bool flowed) noexcept {
  if (!text) return nullptr;
  size_t n = 0;
  // A negative length means the text ends at its first zero.
  if (length < 0) {
    while (text[n]) ++n;
  } else {
    n = static_cast<size_t>(length);
  }
  Sink<C> measure;
  // The Converter takes the opposite flag: whether links are wanted.
  Converter<C>(text, n, !no_links, prefixed, flowed, &measure).Run();
  const size_t bound = measure.length;
  // The extra unit is for the terminator. The capacity set below leaves it out, so the closing
  // zero has a place even when the output fills the capacity.
  auto* out = static_cast<C*>(CoreAlloc((bound + SPARE + 1) * sizeof(C)));
  if (!out) return nullptr;
  // No step shortens the text, and each escape or link makes it longer. Equal lengths therefore
  // mean nothing changed, and a copy replaces the second pass. An empty text gives an empty string
  // here, not null.
  if (bound == n) {
    std::memcpy(out, text, n * sizeof(C));
    out[n] = 0;
    return out;
  }
  Sink<C> write;
  write.out = out;
  write.capacity = bound + SPARE;
  Converter<C>(text, n, !no_links, prefixed, flowed, &write).Run();
  out[write.length < write.capacity ? write.length : write.capacity] = 0;
  return out;
}

}  // namespace

uni_char* ConvertTextToHtml(const uni_char* text, int32_t length, bool no_links, bool prefixed,
                            bool flowed) noexcept {
  return Convert(text, length, no_links, prefixed, flowed);
}

uni_char* TextToHtml(const uni_char* text) noexcept {
  // Zero-terminated text, with links and without the prefix.
  return ConvertTextToHtml(text, -1, false, false, false);
}

uni_char* TextToHtmlWithLength(const uni_char* text, int32_t length, bool no_links) noexcept {
  return ConvertTextToHtml(text, length, no_links, false, false);
}

// The links are written as "html:a" with no namespace declaration, so the document they go into
// must bind that prefix.
uni_char* TextToHtmlNamespaced(const uni_char* text, int32_t length, bool no_links,
                               bool flowed) noexcept {
  return ConvertTextToHtml(text, length, no_links, true, flowed);
}

bool AppendTextAsHtml(UniString* string, const uni_char* text, int32_t length,
                      bool no_links) noexcept {
  if (!string || !text) return false;
  // The converted text is a separate buffer, complete before the string is touched; if the
  // conversion fails, the string stays as it was.
  uni_char* converted = ConvertTextToHtml(text, length, no_links, false, false);
  if (!converted) return false;
  const bool appended = string->Append(converted) == STATUS_OK;
  // Released whether or not the append worked, since the string does not take over the buffer.
  CoreFree(converted);
  return appended;
}

// The same conversion on single bytes, which are not decoded: markup, schemes and breaks are
// recognised by their ASCII codes.
char* ConvertTextToHtml8(const char* text, int32_t length, bool no_links, bool prefixed,
                         bool flowed) noexcept {
  return Convert(text, length, no_links, prefixed, flowed);
}

char* TextToHtml8(const char* text, int32_t length, bool no_links) noexcept {
  return ConvertTextToHtml8(text, length, no_links, false, false);
}

char* TextToHtml8Namespaced(const char* text, int32_t length, bool no_links, bool flowed) noexcept {
  return ConvertTextToHtml8(text, length, no_links, true, flowed);
}
