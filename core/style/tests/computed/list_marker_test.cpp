/*
 * Checks the text written for list markers against a table of expected strings, against buffers of
 * many sizes, and against ICU's algorithmic numbering systems. The tests mostly go through the
 * Marker helper, which fills a buffer with a filler character, calls FormatListMarker and checks
 * the returned length and the terminator before it hands back the text. The routines for a single
 * numbering system are also called directly where the buffer limit or one letter is at stake. ICU
 * is the reference for Roman and Armenian numbers, and for Georgian once a known difference in
 * letters is allowed for.
 */
#include "core/style/computed/list_marker.h"

#include <gtest/gtest.h>
#include <unicode/unum.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr int32_t BIG = LIST_MARKER_COUNTER_CAPACITY;

std::u16string Marker(int32_t number, int32_t style, std::u16string_view affix = {},
                      int32_t capacity = BIG, bool affix_first = false) {
  // A capacity of 0 or below still gets one real element, so that its filler can show whether
  // anything was written when there was no room.
  std::vector<uni_char> out(static_cast<size_t>(capacity > 0 ? capacity : 1), u'#');
  const int32_t written = FormatListMarker(number, style, affix, out.data(), capacity, affix_first);
  EXPECT_GE(written, 0);
  if (capacity < 1) {
    EXPECT_EQ(written, 0);
    EXPECT_EQ(out[0], u'#');
    return {};
  }
  // The result is a length without the terminator, so it stays below the capacity: a capacity of 6
  // leaves room for five characters and a zero.
  EXPECT_LT(written, capacity);
  EXPECT_EQ(out[static_cast<size_t>(written)], 0);
  return std::u16string(out.data(), static_cast<size_t>(written));
}

struct MarkerCase {
  int32_t number;
  int32_t style;
  const char16_t* affix;
  // Size of the buffer in characters, the terminator included.
  int32_t capacity;
  bool affix_first;
  const char16_t* expected;
};

TEST(ListMarkerTest, WritesTheNumberInTheSystemOfTheStyle) {
  // Several rows mark a limit. With letters, 702 is zz (26 * 26 + 26) and 703 is AAA (676 + 26 +
  // 1); at capacity 3 the same 703 keeps two letters and the terminator. An affix is written whole
  // or not at all: four brackets need a capacity of 5, and a two-character affix after c is
  // dropped at 3 where a single one still fits. A decimal number at capacity 30 is left out
  // although its affix is written.
  const MarkerCase cases[] = {
      {7, LIST_MARKER_DECIMAL, u".", BIG, false, u"7."},
      {7, LIST_MARKER_DECIMAL, u".", 30, false, u"."},
      {-42, LIST_MARKER_DECIMAL, u"", BIG, false, u"-42"},
      {2147483647, LIST_MARKER_DECIMAL, u"", BIG, false, u"2147483647"},
      {-2147483647 - 1, 362, u"", BIG, false, u"-2147483648"},
      {1994, LIST_MARKER_UPPER_ROMAN, u"", BIG, false, u"MCMXCIV"},
      {4, LIST_MARKER_LOWER_ROMAN, u"", BIG, false, u"iv"},
      {1994, LIST_MARKER_LOWER_ROMAN, u"", 6, false, u"mcmxc"},
      {3999, LIST_MARKER_UPPER_ROMAN, u"", BIG, false, u"MMMCMXCIX"},
      {4000, LIST_MARKER_LOWER_ROMAN, u"", BIG, false, u"...."},
      {0, LIST_MARKER_UPPER_ROMAN, u"", BIG, false, u""},
      {-3, LIST_MARKER_UPPER_ROMAN, u"", BIG, false, u""},
      {3, LIST_MARKER_UPPER_ROMAN, u"", 5, false, u""},
      {1, LIST_MARKER_LOWER_ALPHA, u"", BIG, false, u"a"},
      {0, LIST_MARKER_LOWER_ALPHA, u"", BIG, false, u"a"},
      {26, LIST_MARKER_LOWER_LATIN, u"", BIG, false, u"z"},
      {27, LIST_MARKER_LOWER_ALPHA, u"", BIG, false, u"aa"},
      {28, LIST_MARKER_UPPER_ALPHA, u"", BIG, false, u"AB"},
      {702, LIST_MARKER_LOWER_ALPHA, u"", BIG, false, u"zz"},
      {703, LIST_MARKER_UPPER_LATIN, u"", BIG, false, u"AAA"},
      {703, LIST_MARKER_LOWER_ALPHA, u"", 3, false, u"aa"},
      {-1, LIST_MARKER_LOWER_ALPHA, u"", BIG, false, u""},
      {2147483647, LIST_MARKER_LOWER_ALPHA, u"", BIG, false, u"fxshrxw"},
      {1, LIST_MARKER_LOWER_GREEK, u"", BIG, false, u"\u03B1"},
      {24, LIST_MARKER_LOWER_GREEK, u"", BIG, false, u"\u03C9"},
      {25, LIST_MARKER_LOWER_GREEK, u"", BIG, false, u"\u03B1\u03B1"},
      {1, LIST_MARKER_ARMENIAN, u"", BIG, false, u"\u0531"},
      {11, LIST_MARKER_ARMENIAN, u"", BIG, false, u"\u053A\u0531"},
      {0, LIST_MARKER_ARMENIAN, u"", BIG, false, u""},
      {-7, LIST_MARKER_ARMENIAN, u"", BIG, false, u"?"},
      {40000, LIST_MARKER_ARMENIAN, u"", BIG, false, u"\u0556\u0556"},
      {10000, LIST_MARKER_GEORGIAN, u"", BIG, false, u"\u10F5"},
      {20001, LIST_MARKER_GEORGIAN, u"", BIG, false, u"?\u10D0"},
      {5, LIST_MARKER_DECIMAL_LEADING_ZERO, u"", BIG, false, u"05"},
      {12, LIST_MARKER_DECIMAL_LEADING_ZERO, u"", BIG, false, u"12"},
      {-5, LIST_MARKER_DECIMAL_LEADING_ZERO, u"", BIG, false, u"-05"},
      {3, LIST_MARKER_DISC, u"- ", BIG, true, u"- "},
      {3, LIST_MARKER_NONE, u"", BIG, false, u""},
      {3, LIST_MARKER_LOWER_ROMAN, u"(", BIG, true, u"(iii"},
      {3, LIST_MARKER_LOWER_ROMAN, u"((((", 4, true, u""},
      {3, LIST_MARKER_LOWER_ROMAN, u"((((", 5, true, u"(((("},
      {3, LIST_MARKER_LOWER_ALPHA, u").", 3, false, u"c"},
      {3, LIST_MARKER_LOWER_ALPHA, u")", 3, false, u"c)"},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.number << " style " << c.style << " capacity " << c.capacity);
    EXPECT_EQ(Marker(c.number, c.style, c.affix, c.capacity, c.affix_first),
              std::u16string(c.expected));
  }
}

// Every routine keeps within the buffer and terminates it for every
// capacity, down to 0, which writes nothing at all.
TEST(ListMarkerTest, NoCapacityIsPassedOrLeftUnterminated) {
  const int32_t styles[] = {LIST_MARKER_DECIMAL,
                            LIST_MARKER_LOWER_ROMAN,
                            LIST_MARKER_UPPER_ALPHA,
                            LIST_MARKER_LOWER_GREEK,
                            LIST_MARKER_ARMENIAN,
                            LIST_MARKER_GEORGIAN,
                            LIST_MARKER_DECIMAL_LEADING_ZERO,
                            LIST_MARKER_DISC};
  // The lowest value is spelled as a subtraction because 2147483648 does not fit an int. 3888 has
  // the longest Roman form below 4000, MMMDCCCLXXXVIII with fifteen letters, so small capacities
  // cut it short.
  const int32_t numbers[] = {-2147483647 - 1, -9, 0, 7, 3888, 99999, 2147483647};
  for (int32_t capacity = -1; capacity <= 40; ++capacity) {
    for (int32_t style : styles) {
      for (int32_t number : numbers) {
        for (bool first : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << number << " style " << style << " capacity " << capacity);
          // The returned text is of no interest here; the checks on length and terminator are made
          // inside Marker.
          Marker(number, style, u"...", capacity, first);
        }
      }
    }
  }
  using Routine = int32_t (*)(int32_t, uni_char*, int32_t);
  // Lambdas without captures convert to the plain function pointer type. They fix the last
  // argument of the two routines that take one more than the others.
  const Routine routines[] = {
      [](int32_t n, uni_char* o, int32_t c) { return FormatRoman(n, o, c, true); },
      [](int32_t n, uni_char* o, int32_t c) { return FormatAlphabetic(n, o, c, false); },
      &FormatGreek,
      &FormatArmenian,
      &FormatGeorgian,
  };
  for (Routine routine : routines) {
    for (int32_t capacity = 0; capacity <= 12; ++capacity) {
      // Sixteen elements for a capacity of at most 12 leave room behind the claimed size, so a
      // short overrun replaces a filler there and is noticed.
      std::array<uni_char, 16> out;
      out.fill(u'#');
      const int32_t written = routine(3888, out.data(), capacity);
      if (capacity == 0) {
        EXPECT_EQ(written, 0);
        EXPECT_EQ(out[0], u'#');
      } else {
        EXPECT_LT(written, capacity);
        EXPECT_EQ(out[static_cast<size_t>(written)], 0);
      }
      EXPECT_EQ(out[static_cast<size_t>(capacity)], u'#');
    }
  }
  // A null buffer gives 0 even though a capacity of 10 is claimed.
  EXPECT_EQ(FormatAlphabeticWith(5, nullptr, 10, u"ab", 2), 0);
  uni_char out[4] = {u'#'};
  // An alphabet of no letters cannot express 5. The result is an empty but terminated string, so
  // the filler in the first element becomes zero.
  EXPECT_EQ(FormatAlphabeticWith(5, out, 4, u"ab", 0), 0);
  EXPECT_EQ(out[0], 0);
}

// ICU's algorithmic numbering systems.
class IcuNumbers {
 public:
  // The keyword in the locale, as in en@numbers=roman, selects the numbering system. A failed open
  // leaves format_ null, and the tests assert Ok() before they call Format.
  explicit IcuNumbers(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    format_ = unum_open(UNUM_DEFAULT, nullptr, 0, locale, nullptr, &status);
    if (U_FAILURE(status)) format_ = nullptr;
  }
  ~IcuNumbers() { unum_close(format_); }
  bool Ok() const { return format_ != nullptr; }
  std::u16string Format(int32_t number) const {
    UChar buffer[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_format(format_, number, buffer, 64, nullptr, &status);
    // Text too long for the buffer is reported through the status as well. The placeholder matches
    // no marker, so the caller's comparison fails and shows it.
    if (U_FAILURE(status)) return u"<failed>";
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length));
  }

 private:
  UNumberFormat* format_ = nullptr;
};

TEST(ListMarkerTest, RomanNumeralsAgreeWithIcu) {
  const IcuNumbers upper("en@numbers=roman");
  const IcuNumbers lower("en@numbers=romanlow");
  ASSERT_TRUE(upper.Ok() && lower.Ok());
  // 3999 is the last number with a Roman form here; the table above expects dots for 4000. ASSERT
  // ends the test at the first mismatch instead of reporting thousands.
  for (int32_t n = 1; n <= 3999; ++n) {
    ASSERT_EQ(Marker(n, LIST_MARKER_UPPER_ROMAN), upper.Format(n)) << n;
    ASSERT_EQ(Marker(n, LIST_MARKER_LOWER_ROMAN), lower.Format(n)) << n;
  }
}

TEST(ListMarkerTest, ArmenianAgreesWithIcu) {
  const IcuNumbers armenian("en@numbers=armn");
  ASSERT_TRUE(armenian.Ok());
  for (int32_t n = 1; n <= 9999; ++n)
    ASSERT_EQ(Marker(n, LIST_MARKER_ARMENIAN), armenian.Format(n)) << n;
}

// ICU's Georgian numbers give 500 a letter of its own (U+10F3), so from 500
// up its hundreds and thousands letters are each one row later than the
// CSS table's; 10000 then needs no row of its own below 9999. Everywhere
// else both agree, which the listed rows prove: our table with ICU's
// letters in those rows gives ICU's text for every number.
TEST(ListMarkerTest, GeorgianAgreesWithIcuButForTheListedRows) {
  struct Row {
    int32_t value;
    uni_char icu;
  };
  const Row differing[] = {{9000, 0x10F5}, {8000, 0x10F4}, {7000, 0x10EE}, {6000, 0x10ED},
                           {5000, 0x10EC}, {4000, 0x10EB}, {3000, 0x10EA}, {2000, 0x10E9},
                           {1000, 0x10E8}, {900, 0x10E7},  {800, 0x10E6},  {700, 0x10E5},
                           {600, 0x10E4},  {500, 0x10F3}};
  // The order has to be that of the symbol table, because index i ties a value here to symbol i in
  // the array given to FormatAdditive.
  const int32_t values[ADDITIVE_SYMBOL_COUNT] = {
      20000, 10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 900, 800,
      700,   600,   500,  400,  300,  200,  100,  90,   80,   70,   60,   50,  40,
      30,    20,    10,   9,    8,    7,    6,    5,    4,    3,    2,    1,   -32000};
  // Our own symbols, read back one value at a time.
  uni_char ours[ADDITIVE_SYMBOL_COUNT];
  uni_char icu_letters[ADDITIVE_SYMBOL_COUNT];
  for (int32_t i = 0; i < ADDITIVE_SYMBOL_COUNT; ++i) {
    uni_char one[4];
    // Each entry is written as exactly one character, which makes its symbol readable through the
    // public routine. The negative last entry is read by formatting -1.
    ASSERT_EQ(FormatGeorgian(values[i] > 0 ? values[i] : -1, one, 4), 1);
    ours[i] = icu_letters[i] = one[0];
    for (const Row& row : differing) {
      if (row.value == values[i]) icu_letters[i] = row.icu;
    }
  }
  // U+10F5 is our letter for 10000 and ICU's for 9000, the top end of the shift by one row.
  EXPECT_EQ(ours[1], 0x10F5);
  const IcuNumbers georgian("en@numbers=geor");
  ASSERT_TRUE(georgian.Ok());
  int32_t agreeing = 0;
  for (int32_t n = 1; n <= 9999; ++n) {
    const std::u16string icu = georgian.Format(n);
    const std::u16string mine = Marker(n, LIST_MARKER_GEORGIAN);
    // Only 1 to 499 stay clear of the differing rows: 500 to 999 use a hundreds letter from 500
    // up, and from 1000 on a thousands letter is present.
    const bool listed = n % 1000 >= 500 || n >= 1000;
    if (!listed) {
      ASSERT_EQ(mine, icu) << n;
      ++agreeing;
    }
    // Up to 9999 a number needs at most four letters, one each for thousands, hundreds, tens and
    // units. For 1600 the swapped table gives U+10E8 and U+10E4.
    uni_char shifted[8];
    const int32_t length = FormatAdditive(n, shifted, 8, icu_letters);
    ASSERT_EQ(std::u16string(shifted, static_cast<size_t>(length)), icu) << n;
  }
  // Keeps the listed condition from growing until the direct comparison covers little or nothing.
  EXPECT_EQ(agreeing, 499);
}

}  // namespace
