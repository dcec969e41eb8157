// The scanner's inner loops: classes of ASCII units, and a test of four
// UTF-16 units at a time for one below a limit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/base/strings/uni_char.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum XmlScanAsciiClass : uint8_t {
  XML_ASCII_NAME_START = 1,
  XML_ASCII_NAME = 2,
  // Tab, LF, CR and space.
  XML_ASCII_SPACE = 4,
  // Character data that needs no check in either version: tab, LF, CR and
  // U+0020 to U+007E but "<", "&" and "]".
  XML_ASCII_TEXT = 8,
  // A literal's character that needs no normalisation: U+0020 to U+007E but
  // "&" and "<".
  XML_ASCII_PLAIN = 16,
  // The same but the quotes: what a quoted literal's scan steps over.
  XML_ASCII_PLAIN_UNQUOTED = 32,
  // XML_ASCII_TEXT but LF and CR: text on one line.
  XML_ASCII_TEXT_IN_LINE = 64,
  // XML_ASCII_NAME but the colon.
  XML_ASCII_NAME_NO_COLON = 128,
};

struct XmlScanAsciiTable {
  uint8_t bits[128];

  constexpr XmlScanAsciiTable() : bits() {
    for (int c = 0; c < 128; ++c) {
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      bool start = letter || c == '_' || c == ':';
      uint8_t b = 0;
      if (start) b |= XML_ASCII_NAME_START;
      if (start || (c >= '0' && c <= '9') || c == '-' || c == '.') b |= XML_ASCII_NAME;
      if ((b & XML_ASCII_NAME) && c != ':') b |= XML_ASCII_NAME_NO_COLON;
      if (c == '\t' || c == '\n' || c == '\r' || c == ' ') b |= XML_ASCII_SPACE;
      bool printable = c >= 0x20 && c < 0x7F;
      if ((printable && c != '<' && c != '&' && c != ']') || c == '\t' || c == '\n' || c == '\r') b |= XML_ASCII_TEXT;
      if ((printable && c != '<' && c != '&' && c != ']') || c == '\t') b |= XML_ASCII_TEXT_IN_LINE;
      if (printable && c != '&' && c != '<') b |= XML_ASCII_PLAIN;
      if (printable && c != '&' && c != '<' && c != '"' && c != '\'') b |= XML_ASCII_PLAIN_UNQUOTED;
      bits[c] = b;
    }
  }
};

inline constexpr XmlScanAsciiTable kXmlScanAscii;

inline bool XmlScanAsciiIs(uni_char c, uint8_t classes) noexcept {
  return c < 0x80 && (kXmlScanAscii.bits[c] & classes) != 0;
}

// The index of the first unit of text[from, to) below limit (at most
// 0x8000), or to.
inline int32_t XmlFindUnitBelow(const uni_char* text, int32_t from, int32_t to, uni_char limit) noexcept {
  constexpr uint64_t kOnes = 0x0001000100010001ull;
  constexpr uint64_t kHighs = 0x8000800080008000ull;
  const uint64_t below = kOnes * limit;
  int32_t i = from;
  // A lane below the limit borrows into its high bit; lanes with the high bit
  // set are masked out, and a borrow only passes on from a lane that is below.
  for (; i + 8 <= to; i += 8) {
    uint64_t words[2];
    std::memcpy(words, text + i, sizeof words);
    if ((((words[0] - below) & ~words[0]) | ((words[1] - below) & ~words[1])) & kHighs) break;
  }
  for (; i + 4 <= to; i += 4) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((word - below) & ~word & kHighs) break;
  }
  for (; i < to; ++i) {
    if (text[i] < limit) return i;
  }
  return to;
}

// The index of the first unit of text[from, to) that is not printable ASCII
// (U+0020 to U+007E), or to.
inline int32_t XmlFindUnprintable(const uni_char* text, int32_t from, int32_t to) noexcept {
  constexpr uint64_t kOnes = 0x0001000100010001ull;
  constexpr uint64_t kHighs = 0x8000800080008000ull;
  int32_t i = from;
  // Below U+0020 borrows into the high bit; from U+007F the sum reaches it
  // (a carry out of a lane only flags the next one too, which is then
  // looked at unit by unit).
  for (; i + 4 <= to; i += 4) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((((word - kOnes * 0x20) & ~word) | (word + kOnes * (0x8000 - 0x7F)) | word) & kHighs) break;
  }
  for (; i < to; ++i) {
    if (text[i] < 0x20 || text[i] >= 0x7F) return i;
  }
  return to;
}


// The index of the first unit of text[from, to) outside U+0020 to U+007E or
// equal to one of the four stops, or to.
template <uni_char A, uni_char B, uni_char C, uni_char D>
inline int32_t XmlFindPrintableStop(const uni_char* text, int32_t from, int32_t to) noexcept {
  int32_t i = from;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0x20);
  const __m128i high = _mm_set1_epi16(0x7E);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= to; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    // Out of range leaves a lane non-zero after either saturating subtraction.
    __m128i out_of_range = _mm_or_si128(_mm_subs_epu16(units, high), _mm_subs_epu16(low, units));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(A))),
                                 _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(B))));
    stops = _mm_or_si128(stops, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(C))));
    stops = _mm_or_si128(stops, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(D))));
    const __m128i plain = _mm_andnot_si128(stops, _mm_cmpeq_epi16(out_of_range, zero));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
    if (mask) return i + std::countr_zero(mask) / 2;
  }
#endif
  for (; i < to; ++i) {
    uni_char c = text[i];
    if (c < 0x20 || c > 0x7E || c == A || c == B || c == C || c == D) return i;
  }
  return to;
}

// The index of the first unit of text[from, to) equal to unit, or to.
inline int32_t XmlFindUnit(const uni_char* text, int32_t from, int32_t to, uni_char unit) noexcept {
  int32_t i = from;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
  for (; i + 8 <= to; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
    if (mask) return i + std::countr_zero(mask) / 2;
  }
#endif
  for (; i < to; ++i) {
    if (text[i] == unit) return i;
  }
  return to;
}

// What a quoted literal's scan cannot step over (not XML_ASCII_PLAIN_UNQUOTED).
inline int32_t XmlFindQuotedStop(const uni_char* text, int32_t from, int32_t to) noexcept {
  return XmlFindPrintableStop<u'"', u'\'', u'&', u'<'>(text, from, to);
}

// Where XML 1.0 character data outside entity text needs a closer look:
// below U+0020 but tab and LF, "<", "&", "]", and from the surrogates up.
// The LFs before the answer are added to *feeds, and *last_feed becomes the
// index of the last of them.
inline int32_t XmlFindText10Stop(const uni_char* text, int32_t from, int32_t to, int32_t* feeds,
                                 int32_t* last_feed) noexcept {
  int32_t i = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i last_below_surrogates = _mm_set1_epi16(static_cast<short>(0xD7FF));
  const __m128i tab = _mm_set1_epi16(0x09);
  const __m128i line_feed = _mm_set1_epi16(0x0A);
  // Two mask bits a unit.
  auto count_feeds = [&](unsigned mask) {
    if (!mask) return;
    *feeds += std::popcount(mask) / 2;
    *last_feed = i + (31 - std::countl_zero(mask)) / 2;
  };
  for (; i + 8 <= to; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i in_range = _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(space, units), zero),
                                           _mm_cmpeq_epi16(_mm_subs_epu16(units, last_below_surrogates), zero));
    __m128i markup = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'<')),
                                   _mm_cmpeq_epi16(units, _mm_set1_epi16(u'&')));
    markup = _mm_or_si128(markup, _mm_cmpeq_epi16(units, _mm_set1_epi16(u']')));
    const __m128i is_feed = _mm_cmpeq_epi16(units, line_feed);
    const __m128i plain = _mm_or_si128(_mm_andnot_si128(markup, in_range),
                                       _mm_or_si128(is_feed, _mm_cmpeq_epi16(units, tab)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
    const unsigned feed_mask = static_cast<unsigned>(_mm_movemask_epi8(is_feed));
    if (mask) {
      const int bit = std::countr_zero(mask);
      count_feeds(feed_mask & ((1u << bit) - 1));
      return i + bit / 2;
    }
    count_feeds(feed_mask);
  }
#endif
  for (; i < to; ++i) {
    const uni_char c = text[i];
    if (c == 0x0A) {
      ++*feeds;
      *last_feed = i;
    } else if (c != 0x09 && (c < 0x20 || c >= 0xD800 || c == u'<' || c == u'&' || c == u']')) {
      return i;
    }
  }
  return to;
}

// Where one-line character data needs a closer look: XML_ASCII_TEXT_IN_LINE
// but the tab.
inline int32_t XmlFindTextStop(const uni_char* text, int32_t from, int32_t to) noexcept {
  return XmlFindPrintableStop<u'<', u'&', u']', u'<'>(text, from, to);
}

// Where a writer of character data needs a closer look: what is not tab,
// LF or U+0020 to U+007E but "<", "&", ">" and "]", and, unless ascii_only,
// not from U+00A0 below the surrogates but U+2028 (Chars of both versions).
inline int32_t XmlFindTextWriteStop(const uni_char* text, int32_t from, int32_t to,
                                    bool ascii_only) noexcept {
  int32_t i = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i last_ascii = _mm_set1_epi16(0x7E);
  const __m128i first_wide = _mm_set1_epi16(static_cast<short>(0xA0));
  const __m128i last_wide = _mm_set1_epi16(static_cast<short>(ascii_only ? 0 : 0xD7FF));
  for (; i + 8 <= to; i += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i ascii = _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(space, units), zero),
                                        _mm_cmpeq_epi16(_mm_subs_epu16(units, last_ascii), zero));
    const __m128i wide = _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(first_wide, units), zero),
                                       _mm_cmpeq_epi16(_mm_subs_epu16(units, last_wide), zero));
    __m128i stops = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'<')),
                                 _mm_cmpeq_epi16(units, _mm_set1_epi16(u'&')));
    stops = _mm_or_si128(stops, _mm_cmpeq_epi16(units, _mm_set1_epi16(u'>')));
    stops = _mm_or_si128(stops, _mm_cmpeq_epi16(units, _mm_set1_epi16(u']')));
    stops = _mm_or_si128(stops, _mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(0x2028))));
    const __m128i spaces = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(0x09)),
                                        _mm_cmpeq_epi16(units, _mm_set1_epi16(0x0A)));
    const __m128i plain = _mm_or_si128(_mm_andnot_si128(stops, _mm_or_si128(ascii, wide)), spaces);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain)) ^ 0xFFFFu;
    if (mask) return i + std::countr_zero(mask) / 2;
  }
#endif
  for (; i < to; ++i) {
    const uni_char c = text[i];
    if (c == 0x09 || c == 0x0A) continue;
    if (c >= 0x20 && c <= 0x7E) {
      if (c == u'<' || c == u'&' || c == u'>' || c == u']') return i;
      continue;
    }
    if (ascii_only || c < 0xA0 || c > 0xD7FF || c == 0x2028) return i;
  }
  return to;
}
