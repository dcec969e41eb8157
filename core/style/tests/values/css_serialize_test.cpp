/*
 * Writes values through the CSS serializers into a TextBuffer and compares the text with what is
 * expected. Strings and identifiers are also checked the other way round: random text is written,
 * read again by the real StyleTokenizer, and must come back as one token with the same content.
 * The remaining tests use tables of inputs with their exact output, for numbers, value items,
 * escapes and property names. The writers append, so a buffer used for a second check is cleared
 * first unless the joined text is what is compared.
 */
#include "core/style/values/css_serialize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/text_buffer.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"

namespace {

std::u16string Text(const TextBuffer& buffer) { return buffer.CStr(); }

// The tokens of a text: the first one's code and decoded text, and whether
// it was the only one.
struct FirstToken {
  int32_t code = 0;
  std::u16string decoded;
  bool alone = false;
};

FirstToken Tokenize(const std::u16string& text) {
  StyleSourceBuffer source;
  // The text goes in as a single segment, so token positions count from its start.
  EXPECT_TRUE(source.AllocSegments(1));
  source.AddSegment(text.data(), static_cast<int32_t>(text.size()));
  StyleTokenizer tokenizer(&source);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  FirstToken first;
  first.code = tokenizer.NextToken();
  // The text must be taken before the next call of NextToken, because the tokenizer fills the same
  // value for each token. The extracted text belongs to the caller, so it is copied and then
  // freed.
  uni_char* decoded = source.ExtractText(value.start, value.length, true);
  if (decoded) first.decoded = decoded;
  CoreFree(decoded);
  // The end flags are read after the second token, since only then has the tokenizer met the end
  // of the text. The order of the && keeps this.
  first.alone = tokenizer.NextToken() == CSS_TOKEN_EOF && tokenizer.EndFlags() == 0;
  return first;
}

// Texts of units the writers must escape: quotes, backslashes, line ends,
// controls, blanks, digits, hex digits after escapes, non-ASCII and lone
// surrogates.
std::u16string RandomText(std::mt19937& random) {
  static const char16_t kUnits[] = u"aZ_-09fF \"'\\\n\r\f\v\t\x01\x1f\x7f;:{}()#,.*\u00e9\u20ac\xd800\xdc00";
  std::uniform_int_distribution<int> length(1, 12);
  // The array ends with the literal's own zero unit. The highest index is therefore the size less
  // 2, which keeps a zero out of the texts; it would end an identifier early, as that is passed
  // without a length.
  std::uniform_int_distribution<size_t> pick(0, sizeof kUnits / sizeof kUnits[0] - 2);
  std::u16string text;
  // A text has at least one unit, because an empty one could not read back as an identifier.
  for (int n = length(random); n > 0; --n) text += kUnits[pick(random)];
  return text;
}

// A line feed reads back as the unit 11, as every decoded CSS escape of it.
std::u16string AsDecoded(std::u16string text) {
  for (char16_t& c : text) {
    if (c == '\n') c = 11;
  }
  return text;
}

TEST(CssSerializeTest, StringsReadBackAsTheSameString) {
  // The fixed seed repeats the same texts on each run of a build, so the index printed with a
  // failure is enough to find its text again.
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    const std::u16string text = RandomText(random);
    TextBuffer buffer;
    SerializeCssString(&buffer, text.data(), static_cast<int32_t>(text.size()));
    const FirstToken token = Tokenize(Text(buffer));
    ASSERT_EQ(token.code, CSS_TOKEN_STRING) << i;
    EXPECT_TRUE(token.alone) << i;
    EXPECT_EQ(token.decoded, AsDecoded(text)) << i;
  }
}

TEST(CssSerializeTest, StringEscapesAreShortAndEndedByABlank) {
  TextBuffer buffer;
  SerializeCssString(&buffer, u"a\"b\nc\\d\re\ff\vg");
  // The blank after a hex escape keeps the next letter out of it: without it, the line feed and
  // the c would read as one escape, \ac. The unit 11 (\v) is written as \a too, because that
  // escape is decoded as 11, so it still reads back as itself.
  EXPECT_EQ(Text(buffer), u"\"a\\\"b\\a c\\\\d\\d e\\c f\\a g\"");
  buffer.Clear();
  // A length given stops the writer before the end of the text: one unit of "ab" gives "a" in
  // quotes.
  SerializeCssString(&buffer, u"ab", 1);
  EXPECT_EQ(Text(buffer), u"\"a\"");
  buffer.Clear();
  // A null text is written as an empty string with its quotes, not as nothing.
  SerializeCssString(&buffer, nullptr);
  EXPECT_EQ(Text(buffer), u"\"\"");
}

TEST(CssSerializeTest, IdentifiersReadBackAsTheSameName) {
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    const std::u16string text = RandomText(random);
    TextBuffer buffer;
    SerializeCssIdentifierText(&buffer, text.data());
    const FirstToken token = Tokenize(Text(buffer));
    ASSERT_EQ(token.code, CSS_TOKEN_IDENT) << i << " " << std::string(text.begin(), text.end());
    EXPECT_TRUE(token.alone) << i;
    EXPECT_EQ(token.decoded, AsDecoded(text)) << i;
  }
}

TEST(CssSerializeTest, ALeadingMarkIsEscapedAndAnInnerOneIsNot) {
  // The third row shows that the blank follows the escape even where no unit comes after it.
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"\uFEFFa", u"\\feff a"}, {u"a\uFEFF", u"a\uFEFF"}, {u"\uFEFF", u"\\feff "}};
  for (const auto& [name, written] : rows) {
    TextBuffer buffer;
    SerializeCssIdentifierText(&buffer, name);
    EXPECT_EQ(Text(buffer), written);
  }
}

// The tokenizer reads the wide separators as white space: inside a name
// they are escaped, or the name would end there.
TEST(CssSerializeTest, WideSeparatorsInANameAreEscaped) {
  // In the first row the blank matters for the value: b is a hex digit, so \a0b would be one
  // escape of another character. Two separators in a row each get an escape and a blank of their
  // own.
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"a\u00A0b", u"a\\a0 b"}, {u"\u00A0\u00A0", u"\\a0 \\a0 "}, {u"a\u3000", u"a\\3000 "}};
  for (const auto& [name, written] : rows) {
    TextBuffer buffer;
    SerializeCssIdentifierText(&buffer, name);
    EXPECT_EQ(Text(buffer), written);
    const FirstToken token = Tokenize(Text(buffer));
    EXPECT_EQ(token.code, CSS_TOKEN_IDENT);
    EXPECT_TRUE(token.alone);
  }
  EXPECT_FALSE(CssIsPlainIdentifier(u"a\u00A0b"));
}

TEST(CssSerializeTest, PlainIdentifiersAreWrittenAsTheyAre) {
  // A hyphen may come first only if a letter follows, so "-a" is plain but "-", "--a" and "-9" are
  // not. Digits and hyphens are free after the first unit, as in "_9-".
  struct Row {
    const char16_t* text;
    bool plain;
  } rows[] = {
      {u"a", true},     {u"-a", true},   {u"_9-", true},  {u"\u00e9t\u00e9", true}, {u"", false},
      {u"-", false},    {u"--a", false}, {u"-9", false},  {u"9a", false},          {u"a b", false},
      {u"a\"", false},  {u"a'", false},  {u"a\\", false}, {u"a.b", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    EXPECT_EQ(CssIsPlainIdentifier(row.text), row.plain);
    TextBuffer buffer;
    SerializeCssStringValue(&buffer, row.text, "(", ")", false);
    // The parentheses take one unit each, so this leaves what was written between them. It equals
    // the input just when the text is plain; for the empty text this means that something, not
    // nothing, must stand there.
    const std::u16string inner = Text(buffer).substr(1, Text(buffer).size() - 2);
    EXPECT_EQ(inner == row.text, row.plain);
  }
  EXPECT_FALSE(CssIsPlainIdentifier(nullptr));
}

TEST(CssSerializeTest, NumbersAreRoundedToTwoDecimalsAndWrittenShortest) {
  // Halves round away from zero, so 0.125 gives 0.13 and -0.125 gives -0.13. A result of zero has
  // no sign, large numbers are written without an exponent, and NaN and infinity become 0. A unit
  // without a text, such as 999, leaves the number alone. A border width becomes a keyword where
  // one fits, otherwise a px length.
  struct Row {
    double number;
    uint32_t unit;
    const char16_t* text;
  } rows[] = {
      {1.5, CSS_VALUE_EMS, u"1.5em"},
      {2.0, CSS_VALUE_PX, u"2px"},
      {1.23456, CSS_VALUE_PX, u"1.23px"},
      {0.125, CSS_VALUE_PERCENTAGE, u"0.13%"},
      {-0.125, CSS_VALUE_PERCENTAGE, u"-0.13%"},
      {1.0 / 3, CSS_VALUE_NUMBER, u"0.33"},
      {-0.001, CSS_VALUE_PX, u"0px"},
      {-0.0, CSS_VALUE_PX, u"0px"},
      {99.999, CSS_VALUE_PX, u"100px"},
      {1e20, CSS_VALUE_PX, u"100000000000000000000px"},
      {1e21, CSS_VALUE_PX, u"1000000000000000000000px"},
      {-1e22, CSS_VALUE_PX, u"-10000000000000000000000px"},
      {std::numeric_limits<double>::quiet_NaN(), CSS_VALUE_PX, u"0px"},
      {std::numeric_limits<double>::infinity(), CSS_VALUE_PX, u"0px"},
      {3, CSS_VALUE_DIMENSION, u"3"},
      {3, 999, u"3"},
      {6.9, CSS_VALUE_BORDER_WIDTH, u"thick"},
      {0.9, CSS_VALUE_BORDER_WIDTH, u"0.9px"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    TextBuffer buffer;
    SerializeCssNumber(row.number, row.unit, &buffer, false);
    EXPECT_EQ(Text(buffer), row.text);
    buffer.Clear();
    // The last argument asks for one blank before the text, for values that follow another.
    SerializeCssNumber(row.number, row.unit, &buffer, true);
    EXPECT_EQ(Text(buffer), u" " + std::u16string(row.text));
  }
}

TEST(CssSerializeTest, ItemsWriteTheirFormsAndNothingForAMissingText) {
  // The type decides how the value is read: as a pointer to text, a number or a colour. A colour
  // has red in its lowest byte, so 0x336699 is written #996633. The integer is cast through 32
  // bits, so the writer must take the sign from the low half. Where there is nothing to write, as
  // for keyword 999 or a null text, the leading blank is left out too.
  struct Row {
    uintptr_t value;
    int32_t type;
    const char16_t* text;
  } rows[] = {
      {reinterpret_cast<uintptr_t>(u"main"), CSS_ITEM_HASH_NAME, u" #main"},
      {static_cast<uintptr_t>(static_cast<uint32_t>(-12)), CSS_ITEM_INTEGER, u" -12"},
      {0x336699, CSS_ITEM_COLOR, u" #996633"},
      {reinterpret_cast<uintptr_t>(u"a\"b"), CSS_ITEM_STRING, u" \"a\\\"b\""},
      {12, CSS_ITEM_KEYWORD, u" auto"},
      {999, CSS_ITEM_KEYWORD, u""},
      {reinterpret_cast<uintptr_t>(u"a.png"), CSS_ITEM_URL, u" url(\"a.png\")"},
      {reinterpret_cast<uintptr_t>(u"title"), CSS_ITEM_ATTR, u" attr(title)"},
      {reinterpret_cast<uintptr_t>(u"s:Logo"), CSS_ITEM_SKIN, u" -n-skin(\"Logo\")"},
      {reinterpret_cast<uintptr_t>(u"s"), CSS_ITEM_SKIN, u" -n-skin(\"\")"},
      {reinterpret_cast<uintptr_t>(u"c"), CSS_ITEM_COUNTER, u" counter(c)"},
      // A name whose escapes are gone reads back as the same name.
      {reinterpret_cast<uintptr_t>(u"c d"), CSS_ITEM_COUNTER, u" counter(c\\ d)"},
      {reinterpret_cast<uintptr_t>(u"c\\d"), CSS_ITEM_COUNTER, u" counter(c\\\\d)"},
      {reinterpret_cast<uintptr_t>(u"c, \"-\", disc"), CSS_ITEM_COUNTERS, u" counters(c, \"-\", disc)"},
      {reinterpret_cast<uintptr_t>(u"plain"), CSS_ITEM_RAW, u" plain"},
      {reinterpret_cast<uintptr_t>(u"not plain"), CSS_ITEM_RAW, u" \"not plain\""},
      {0, CSS_ITEM_STRING, u""},
      {0, CSS_ITEM_RAW, u""},
      {0, CSS_ITEM_URL, u""},
  };
  for (const Row& row : rows) {
    // The trace gives the row's index, as the value itself may be just an address.
    SCOPED_TRACE(&row - rows);
    TextBuffer buffer;
    SerializeCssValueItem(row.value, row.type, &buffer, true);
    EXPECT_EQ(Text(buffer), row.text);
  }
}

TEST(CssSerializeTest, NamesRatiosBorderWidthsAndColourProperties) {
  // The three writers share this buffer without a Clear, so the comparison also shows that each
  // appends and that a property name brings its own colon and blank.
  TextBuffer buffer;
  SerializePropertyName(CssLookupPropertyName(u"BORDER-TOP-COLOR"), &buffer);
  SerializePropertyName(STYLE_PROPERTY_INTERNAL_COLOR, &buffer);
  SerializeRatio(16, -9, &buffer);
  EXPECT_EQ(Text(buffer), u"border-top-color: color: 16/-9");

  uni_char name[CSS_PROPERTY_NAME_LONGEST + 1];
  CssLowerPropertyName(CssLookupPropertyName(u"-apple-dashboard-region"), name);
  EXPECT_EQ(std::u16string(name), u"-apple-dashboard-region");
  // An id without a name must still leave an empty text in the array, or the name from the call
  // before would be read again.
  CssLowerPropertyName(230, name);
  EXPECT_EQ(std::u16string(name), u"");

  EXPECT_STREQ(CssBorderWidthKeyword(1), "thin");
  // The fraction is dropped before the keyword is chosen, so 3.99 counts as 3. Widths between the
  // keywords, such as 2, give null.
  EXPECT_STREQ(CssBorderWidthKeyword(3.99), "medium");
  EXPECT_STREQ(CssBorderWidthKeyword(6), "thick");
  EXPECT_EQ(CssBorderWidthKeyword(2), nullptr);
  EXPECT_EQ(CssBorderWidthKeyword(0.5), nullptr);
  EXPECT_EQ(CssBorderWidthKeyword(-5), nullptr);
  EXPECT_EQ(CssBorderWidthKeyword(std::nan("")), nullptr);

  for (const char16_t* colored : {u"FILL", u"COLOR", u"STROKE", u"STOP-COLOR", u"SOLID-COLOR", u"FLOOD-COLOR",
                                  u"OUTLINE-COLOR", u"VIEWPORT-FILL", u"LIGHTING-COLOR", u"BACKGROUND-COLOR",
                                  u"BORDER-TOP-COLOR", u"BORDER-RIGHT-COLOR", u"BORDER-BOTTOM-COLOR",
                                  u"BORDER-LEFT-COLOR", u"SCROLLBAR-BASE-COLOR", u"SCROLLBAR-DARKSHADOW-COLOR"}) {
    EXPECT_TRUE(CssIsColorProperty(CssLookupPropertyName(colored)));
  }
  EXPECT_TRUE(CssIsColorProperty(STYLE_PROPERTY_INTERNAL_COLOR));
  // The shorthands BACKGROUND and BORDER-COLOR do not count as colour properties, though the four
  // border colour longhands do.
  for (const char16_t* other : {u"Z-INDEX", u"WIDTH", u"BACKGROUND", u"FILL-OPACITY", u"BORDER-COLOR"}) {
    EXPECT_FALSE(CssIsColorProperty(CssLookupPropertyName(other)));
  }
  EXPECT_FALSE(CssIsColorProperty(-1));
  EXPECT_FALSE(CssIsColorProperty(300));
}

}  // namespace
