/*
 * Runs the formatting engine through its 8-bit and 16-bit entry points. Where C defines the
 * result, snprintf supplies the expected text; where the engine differs, the text is written out,
 * as for 64-bit values under short modifiers, null strings and padded "%g" mantissas. The engine
 * checks argument types against the directives, so mismatches are tested as ordinary failures. The
 * last tests pin down how the two entry points treat a buffer that is too small.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "core/base/format/format_text.h"

namespace {

// Takes an explicit count because cut 16-bit text has no terminator to stop at. Only the low byte
// of each unit is kept, which suffices for ASCII.
std::string Narrow(const uni_char* text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(text[i]);
  return out;
}

template <class... Args>
std::string Format8(const char* format, const Args&... args) {
  // Results must stay under 512 characters; longer ones would be cut and still look like a
  // success.
  char buffer[512];
  int n = FormatString8(buffer, sizeof(buffer), format, args...);
  return n < 0 ? "<failed>" : std::string(buffer);
}

// The engine must agree with the C library wherever C defines the result.
TEST(FormatEngineTest, IntegersMatchTheCLibrary) {
  const char* formats[] = {"%d",   "%i",   "%5d",   "%-5d|", "%05d",  "%+d",   "% d",  "%.3d", "%8.3d",
                           "%-8.3d|", "%.0d", "%u",    "%x",    "%X",    "%#x",   "%#X",  "%o",   "%#o",
                           "%08x", "%-#10x|", "%+05d", "%#.0o", "%.0x",  "%2d",   "%hd",  "%hhd", "%hu",
                           "%hhx"};
  // The limits and the values around 16 bits show the narrowing modifiers: under %hd, 65535 prints
  // as -1 and 65536 as 0. Zero matters for "%.0d", which prints nothing for it.
  const int32_t values[] = {0, 1, -1, 42, -42, 255, 65535, 65536, INT32_MAX, INT32_MIN, 123456789};
  for (const char* format : formats) {
    for (int32_t value : values) {
      char expected[64];
      std::snprintf(expected, sizeof(expected), format, value);
      EXPECT_EQ(Format8(format, value), expected) << format << " " << value;
    }
  }
}

TEST(FormatEngineTest, WideValuesKeepTheirOwnWidth) {
  EXPECT_EQ(Format8("%lld", INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(Format8("%ld", int64_t{1} << 40), "1099511627776");
  EXPECT_EQ(Format8("%llu", UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(Format8("%llx", UINT64_MAX), "ffffffffffffffff");
  // A 32-bit value read as unsigned wraps at 32 bits, as on the device.
  EXPECT_EQ(Format8("%u", -1), "4294967295");
  // The width comes from the argument and not from the "l": a 32-bit -1 wraps at 32 bits even
  // here.
  EXPECT_EQ(Format8("%lu", -1), "4294967295");
  EXPECT_EQ(Format8("%d", 4294967295u), "-1");
  EXPECT_EQ(Format8("%d", 'A'), "65");
}

TEST(FormatEngineTest, TextCharactersAndPercent) {
  // A typed null pointer counts as empty text, and a field width still pads it.
  const char* null_text = nullptr;
  EXPECT_EQ(Format8("%s:%d", "host", 80), "host:80");
  EXPECT_EQ(Format8("[%6s][%-6s][%.2s]", "abc", "abc", "abc"), "[   abc][abc   ][ab]");
  EXPECT_EQ(Format8("[%s][%3s]", null_text, null_text), "[][   ]");
  EXPECT_EQ(Format8("%c%c%3c", 'a', 98, 'c'), "ab  c");
  EXPECT_EQ(Format8("%02x%02x", 7, 0xAB), "07ab");
  EXPECT_EQ(Format8("100%% #%d", 3), "100% #3");
  // Each star takes an argument ahead of the value: 4 and 7 give "   7", 3 and 8 give "8  ", and 2
  // with "xyz" gives "xy".
  EXPECT_EQ(Format8("%*d|%-*d|%.*s", 4, 7, 3, 8, 2, "xyz"), "   7|8  |xy");
  EXPECT_EQ(Format8("%s%sx", "img", "name"), "imgnamex");
  int object = 0;
  char expected[32];
  std::snprintf(expected, sizeof(expected), "%p", static_cast<void*>(&object));
  EXPECT_EQ(Format8("%p", &object), expected);
}

TEST(FormatEngineTest, DoublesFollowTheCConversions) {
  EXPECT_EQ(Format8("%g", 0.1), "0.1");
  EXPECT_EQ(Format8("%g", 100000.0), "100000");
  EXPECT_EQ(Format8("%g", 1e6), "1e+06");
  // Here the engine departs from C, which would print 1.5e+20. That is why the comparison with
  // snprintf further down has no "%g" in its list.
  EXPECT_EQ(Format8("%g", 1.5e20), "1.50000e+20");
  EXPECT_EQ(Format8("%g", 0.0001), "0.0001");
  EXPECT_EQ(Format8("%g", 0.00001234), "1.23400e-05");
  EXPECT_EQ(Format8("%g", 123456789.0), "1.23457e+08");
  EXPECT_EQ(Format8("%g", -0.0), "-0");
  EXPECT_EQ(Format8("%g", 0.0), "0");
  EXPECT_EQ(Format8("%G", 1e-10), "1E-10");
  EXPECT_EQ(Format8("%.3g", 2.0 / 3), "0.667");
  EXPECT_EQ(Format8("%.0g", 7.5), "8");
  EXPECT_EQ(Format8("%g", 1.7976931348623157e308), "1.79769e+308");
  EXPECT_EQ(Format8("%g", 5e-324), "4.94066e-324");
  EXPECT_EQ(Format8("%g %g %g", std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(), std::nan("")),
            "Infinity -Infinity NaN");
  EXPECT_EQ(Format8("[%10g][%-10g][%010g][%+g][% g]", 1.5, 1.5, -1.5, 1.5, 1.5),
            "[       1.5][1.5       ][-0000001.5][+1.5][ 1.5]");
  // Zero padding applies to digits only, so infinity is padded with spaces.
  EXPECT_EQ(Format8("%010g", -std::numeric_limits<double>::infinity()), " -Infinity");
  EXPECT_EQ(Format8("%.2e %E %.0e", 1e5, 123.456, 5.0), "1.00e+05 1.234560E+02 5e+00");
  EXPECT_EQ(Format8("%f %.2f %.0f %F", 1.5, -2.345678, 2.5e10, 1e-7), "1.500000 -2.35 25000000000 0.000000");
  // 301 digits before the point, then the point and six decimals.
  EXPECT_EQ(Format8("%f", 1e300).size(), 301u + 7u);
  const double values[] = {0.5, 3.14159, 1234.5678, 1e-300, 9.999999e22, 6.02214076e23, 1.0 / 3};
  const char* formats[] = {"%e", "%.10e", "%f", "%.15f", "%12.4f", "%-12.3e|", "%.3f"};
  for (const char* format : formats) {
    for (double value : values) {
      char expected[512];
      std::snprintf(expected, sizeof(expected), format, value);
      EXPECT_EQ(Format8(format, value), expected) << format << " " << value;
    }
  }
}

TEST(FormatEngineTest, WrongOrMissingArgumentsFail) {
  char buffer[32];
  const uni_char* wide = u"wide";
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%d", 1.5), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%f", 1), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%s", 42), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%s", wide), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%d", "text"), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%c", 2.0), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%d %d", 1), 0);
  // The star's width must be a whole number, just like a value for %d.
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%*d", 2.0, 1), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%n", 1), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%q", 1), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "trailing %"), 0);
  // An excessive width or precision is refused outright and is not clamped.
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%99999999d", 1), 0);
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "%.101f", 1.0), 0);
  // What was written before the failing directive stays terminated.
  EXPECT_LT(FormatString8(buffer, sizeof(buffer), "ab%dcd", "x"), 0);
  EXPECT_STREQ(buffer, "ab");
  uni_char out[32];
  EXPECT_LT(FormatUniString(out, 32, u"%s", "narrow"), 0);
  // Text is refused for a number directive too; passing a pointer does not print its address.
  EXPECT_LT(FormatUniString(out, 32, u"%u", u"text"), 0);
  EXPECT_LT(FormatUniStringUnbounded(out, u"%d %s", 1), 0);
}

TEST(FormatEngineTest, SixteenBitFormatsTakeSixteenBitText) {
  uni_char out[64];
  int n = FormatUniString(out, 64, u"Child%i %s=%u %c%c %ld", 3, u"name", 4000000000u, u'\x263A', 'x', -7L);
  // 28 counts 16-bit units: 6 for "Child3", 16 for " name=4000000000", 3 for the space and two
  // characters, 3 for " -7".
  ASSERT_EQ(n, 28);
  EXPECT_EQ(std::u16string(out), u"Child3 name=4000000000 \x263Ax -7");
  // No size is passed here, so the caller must provide room for the whole result and its
  // terminator.
  EXPECT_EQ(FormatUniStringUnbounded(out, u"NS%u", 12u), 4);
  EXPECT_EQ(std::u16string(out), u"NS12");
  const uni_char* null_text = nullptr;
  EXPECT_EQ(FormatUniString(out, 64, u"[%s][%s]", null_text, u""), 4);
  EXPECT_EQ(Narrow(out, 4), "[][]");
  EXPECT_EQ(FormatUniString(out, 64, u"%g|%X", 1.5e20, 0xBEEFu), 16);
  EXPECT_EQ(std::u16string(out), u"1.50000e+20|BEEF");
}

// FormatUniString fails on truncation and leaves the cut text unterminated;
// FormatString8 answers the length needed and always terminates.
TEST(FormatEngineTest, TruncationContractsDiffer) {
  struct Case {
    int size;
    int wide_result;
    int narrow_result;
    const char* narrow_text;
  };
  // The text is "12345" (5 characters).
  const Case cases[] = {{10, 5, 5, "12345"}, {6, 5, 5, "12345"}, {5, -1, 5, "1234"},
                        {3, -1, 5, "12"},    {1, -1, 5, ""}};
  // Size 6 is the smallest that fits five characters and a terminator. At size 5 the 16-bit call
  // fills all five units with "12345" and fails, while the 8-bit call stores "1234", terminates it
  // and answers 5.
  for (const Case& c : cases) {
    uni_char wide[12];
    // The filler makes any write beyond the given size visible.
    for (uni_char& unit : wide) unit = u'#';
    EXPECT_EQ(FormatUniString(wide, c.size, u"%d", 12345), c.wide_result) << c.size;
    if (c.wide_result < 0) {
      EXPECT_EQ(Narrow(wide, c.size), std::string("12345").substr(0, c.size));
      EXPECT_EQ(wide[c.size], u'#') << "nothing past the buffer";
    } else {
      EXPECT_EQ(wide[c.wide_result], 0);
    }
    char narrow[12];
    std::memset(narrow, '#', sizeof(narrow));
    EXPECT_EQ(FormatString8(narrow, c.size, "%d", 12345), c.narrow_result) << c.size;
    EXPECT_STREQ(narrow, c.narrow_text);
    EXPECT_EQ(narrow[c.size], '#');
  }
  // A null buffer of size 0 measures the text without writing it; "example:8080" is 12 characters.
  EXPECT_EQ(FormatString8(nullptr, 0, "%s:%d", "example", 8080), 12);
  uni_char unit = u'#';
  // With no room even for a terminator the 16-bit call fails and leaves the unit alone. One unit
  // is enough for empty text.
  EXPECT_LT(FormatUniString(&unit, 0, u"x"), 0);
  EXPECT_EQ(unit, u'#');
  EXPECT_EQ(FormatUniString(&unit, 1, u""), 0);
  EXPECT_EQ(unit, 0);
}

}  // namespace
