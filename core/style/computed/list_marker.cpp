/*
 * Turns a list item's number into marker text in a caller's buffer. FormatListMarker picks a
 * numbering by style code and places the affix; the Roman, alphabetic and additive formatters do
 * the work and can also be called directly. Each of these empties the buffer first and keeps one
 * place free for the terminator, so an early return leaves a valid empty text. Armenian and
 * Georgian differ only in the symbol table handed to FormatAdditive, Latin and Greek only in the
 * alphabet.
 */
#include "core/style/computed/list_marker.h"

#include "core/base/format/uni_integer.h"
#include "core/base/unicode/uni_case.h"

namespace {

// The decimal form asks for this much room, whatever the number's length.
constexpr int32_t DECIMAL_ROOM = 32;
// Any 32-bit value with its sign and the terminator.
constexpr int32_t DECIMAL_FIELD = 12;

// Parallel to the symbol tables: the symbol for ADDITIVE_VALUES[i] stands at index i, so entries
// can only move in all of them together. The values must fall, because FormatAdditive takes the
// first one that fits.
constexpr int32_t ADDITIVE_VALUES[ADDITIVE_SYMBOL_COUNT] = {
    20000, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 900, 800,
    700,   600,   500,  400,  300,  200,  100,  90,   80,   70,   60,   50,  40,
    30,    20,    10,   9,    8,    7,    6,    5,    4,    3,    2,    1,   -32000};

constexpr uni_char ARMENIAN_SYMBOLS[ADDITIVE_SYMBOL_COUNT] = {
    0x0556, 0x0555, 0x0554, 0x0553, 0x0552, 0x0551, 0x0550, 0x054F, 0x054E, 0x054D,
    0x054C, 0x054B, 0x054A, 0x0549, 0x0548, 0x0547, 0x0546, 0x0545, 0x0544, 0x0543,
    0x0542, 0x0541, 0x0540, 0x053F, 0x053E, 0x053D, 0x053C, 0x053B, 0x053A, 0x0539,
    0x0538, 0x0537, 0x0536, 0x0535, 0x0534, 0x0533, 0x0532, 0x0531, u'?'};

constexpr uni_char GEORGIAN_SYMBOLS[ADDITIVE_SYMBOL_COUNT] = {
    u'?',   0x10F5, 0x10F0, 0x10EF, 0x10F4, 0x10EE, 0x10ED, 0x10EC, 0x10EB, 0x10EA,
    0x10E9, 0x10E8, 0x10E7, 0x10E6, 0x10E5, 0x10E4, 0x10E3, 0x10E2, 0x10E1, 0x10E0,
    0x10DF, 0x10DE, 0x10DD, 0x10F2, 0x10DC, 0x10DB, 0x10DA, 0x10D9, 0x10D8, 0x10D7,
    0x10F1, 0x10D6, 0x10D5, 0x10D4, 0x10D3, 0x10D2, 0x10D1, 0x10D0, u'?'};

// alpha to omega without the final sigma.
constexpr uni_char GREEK_ALPHABET[] = {
    0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9};
constexpr int32_t GREEK_SIZE = sizeof(GREEK_ALPHABET) / sizeof(GREEK_ALPHABET[0]);

constexpr uni_char LOWER_LATIN[] = u"abcdefghijklmnopqrstuvwxyz";
constexpr uni_char UPPER_LATIN[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// One greedy step of a Roman numeral. Pairs such as CM and IV are steps of their own, so a plain
// descending walk gives 1994 as M, CM, XC, IV.
struct RomanStep {
  int32_t value;
  const char* letters;
  int32_t length;
};
constexpr RomanStep ROMAN_STEPS[] = {{1000, "M", 1}, {900, "CM", 2}, {500, "D", 1}, {400, "CD", 2},
                                     {100, "C", 1},  {90, "XC", 2},  {50, "L", 1},  {40, "XL", 2},
                                     {10, "X", 1},   {9, "IX", 2},   {5, "V", 1},   {4, "IV", 2},
                                     {1, "I", 1}};

// The buffer is empty when it has any room at all.
int32_t Empty(uni_char* out, int32_t capacity) noexcept {
  if (out != nullptr && capacity >= 1) out[0] = 0;
  return 0;
}

// With leading_zero 5 gives 05 and -5 gives -05, while 10 stays 10.
int32_t FormatDecimal(int32_t number, bool leading_zero, uni_char* out, int32_t capacity) noexcept {
  if (capacity <= DECIMAL_ROOM) return Empty(out, capacity);
  int32_t written = 0;
  // One digit gets a zero before it, after the sign of a negative number.
  if (leading_zero && number > -10 && number < 10) {
    if (number < 0) out[written++] = u'-';
    out[written++] = u'0';
    number = number < 0 ? -number : number;
  }
  // At most two characters are written by now, so the 12-character field still lies inside the
  // room checked above.
  return written + UniFormatIntBounded(number, out + written, 10, DECIMAL_FIELD);
}

}  // namespace

int32_t FormatAlphabeticWith(int32_t number, uni_char* out, int32_t capacity,
                             const uni_char* alphabet, int32_t alphabet_size) noexcept {
  Empty(out, capacity);
  if (out == nullptr || capacity < 1 || number < 0 || alphabet == nullptr || alphabet_size < 1)
    return 0;
  // Letters come out last first; the most a 32-bit number needs is 31.
  uni_char reversed[32];
  int32_t count = 0;
  // Bijective numbering has no zero digit, so the number is shifted down by one here and again
  // after each division. For 28 over 26 letters n is 27: 27 % 26 gives b, 27 / 26 - 1 is 0 and
  // gives a, then n is -1 and the text is ab.
  int64_t n = number > 0 ? int64_t{number} - 1 : 0;
  // The bound of 32 guards the local array: a one-letter alphabet would ask for as many letters as
  // the number itself.
  while (count < capacity - 1 && count < 32) {
    reversed[count++] = alphabet[n % alphabet_size];
    n = n / alphabet_size - 1;
    if (n < 0) break;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  out[count] = 0;
  return count;
}

int32_t FormatAlphabetic(int32_t number, uni_char* out, int32_t capacity, bool upper) noexcept {
  return FormatAlphabeticWith(number, out, capacity, upper ? UPPER_LATIN : LOWER_LATIN, 26);
}

int32_t FormatGreek(int32_t number, uni_char* out, int32_t capacity) noexcept {
  return FormatAlphabeticWith(number, out, capacity, GREEK_ALPHABET, GREEK_SIZE);
}

int32_t FormatRoman(int32_t number, uni_char* out, int32_t capacity, bool upper) noexcept {
  Empty(out, capacity);
  if (out == nullptr || capacity < 6) return 0;
  int32_t written = 0;
  if (number >= 4000) {
    for (; written < 4; ++written) out[written] = u'.';
  } else {
    int32_t rest = number;
    while (rest > 0) {
      const RomanStep* step = ROMAN_STEPS;
      while (step->value > rest) ++step;
      // Greater or equal keeps a place for the terminator. With capacity 6, 1888 stops after
      // MDCCC.
      if (step->length >= capacity - written) break;
      for (int32_t i = 0; i < step->length; ++i)
        out[written++] = static_cast<uni_char>(step->letters[i]);
      rest -= step->value;
    }
  }
  out[written] = 0;
  // Needs the terminator just written, since it is given no length.
  if (!upper) UniStrLower(out);
  return written;
}

int32_t FormatAdditive(int32_t number, uni_char* out, int32_t capacity,
                       const uni_char* symbols) noexcept {
  Empty(out, capacity);
  if (out == nullptr || capacity < 1 || symbols == nullptr || number == 0) return 0;
  int32_t written = 0;
  if (number < 0) {
    // The table has no form for negative numbers: its end symbol says so.
    if (capacity > 1) out[written++] = symbols[ADDITIVE_SYMBOL_COUNT - 1];
  } else {
    int32_t rest = number;
    // Takes the largest value not above the rest until the rest is used up exactly. 1999 gives the
    // symbols of 1000, 900, 90 and 9; above 20000 the first symbol repeats, so 45000 takes it
    // twice and then that of 5000.
    while (written < capacity - 1) {
      int32_t i = 0;
      while (ADDITIVE_VALUES[i] > rest) ++i;
      out[written++] = symbols[i];
      if (rest == ADDITIVE_VALUES[i]) break;
      rest -= ADDITIVE_VALUES[i];
    }
  }
  out[written] = 0;
  return written;
}

int32_t FormatArmenian(int32_t number, uni_char* out, int32_t capacity) noexcept {
  return FormatAdditive(number, out, capacity, ARMENIAN_SYMBOLS);
}

int32_t FormatGeorgian(int32_t number, uni_char* out, int32_t capacity) noexcept {
  return FormatAdditive(number, out, capacity, GEORGIAN_SYMBOLS);
}

int32_t FormatListMarker(int32_t number, int32_t style, std::u16string_view affix, uni_char* out,
                         int32_t capacity, bool affix_first) noexcept {
  Empty(out, capacity);
  if (out == nullptr || capacity < 1) return 0;
  const int64_t affix_length = static_cast<int64_t>(affix.size());
  int32_t written = 0;
  if (affix_first && !affix.empty()) {
    if (affix_length >= capacity) return 0;
    for (uni_char c : affix) out[written++] = c;
    out[written] = 0;
  }
  // The number goes behind a leading affix. The room is at least 1 here, so the formatter can
  // still terminate the text.
  uni_char* at = out + written;
  const int32_t room = capacity - written;
  switch (style) {
    case LIST_MARKER_NONE:
    case LIST_MARKER_DISC:
    case LIST_MARKER_CIRCLE:
    case LIST_MARKER_SQUARE:
    case LIST_MARKER_BOX:
      break;
    case LIST_MARKER_LOWER_ROMAN:
    case LIST_MARKER_UPPER_ROMAN:
      written += FormatRoman(number, at, room, style == LIST_MARKER_UPPER_ROMAN);
      break;
    case LIST_MARKER_LOWER_ALPHA:
    case LIST_MARKER_LOWER_LATIN:
    case LIST_MARKER_UPPER_ALPHA:
    case LIST_MARKER_UPPER_LATIN:
      written += FormatAlphabetic(
          number, at, room, style == LIST_MARKER_UPPER_ALPHA || style == LIST_MARKER_UPPER_LATIN);
      break;
    case LIST_MARKER_LOWER_GREEK:
      written += FormatGreek(number, at, room);
      break;
    case LIST_MARKER_ARMENIAN:
      written += FormatArmenian(number, at, room);
      break;
    case LIST_MARKER_GEORGIAN:
      written += FormatGeorgian(number, at, room);
      break;
    default:
      // LIST_MARKER_DECIMAL and codes without a case end here. A leading affix that leaves 32
      // characters or fewer stands alone, as FormatDecimal then writes nothing.
      written += FormatDecimal(number, style == LIST_MARKER_DECIMAL_LEADING_ZERO, at, room);
      break;
  }
  // A trailing affix is written whole or not at all, and the number stays either way.
  if (!affix_first && !affix.empty() && affix_length < capacity - written) {
    for (uni_char c : affix) out[written++] = c;
    out[written] = 0;
  }
  return written;
}
