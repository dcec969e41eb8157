#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/cstring8.h"
#include "core/base/containers/sorted_lookup.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_char_class.h"

namespace {

constexpr uni_char FILL = u'#';
constexpr char FILL8 = '#';

// A destination of 8 units prefilled, so that writes past n show.
struct Bounded16 {
  uni_char units[8];
  Bounded16() {
    for (auto& u : units) u = FILL;
  }
  std::u16string Prefix(size_t n) const { return std::u16string(units, n); }
};

TEST(UniStrNCopyTest, CopiesUntilNOrTerminatorAndNeverPastN) {
  struct Case {
    const char16_t* source;
    size_t n;
    std::u16string expected;  // the first 8 units afterwards
  } cases[] = {
      {u"abc", 0, u"########"},
      {u"abc", 2, u"ab######"},
      {u"abc", 3, u"abc#####"},  // exact fit: not terminated
      {u"abc", 4, std::u16string(u"abc\0####", 8)},
      {u"abc", 7, std::u16string(u"abc\0####", 8)},  // no padding
      {u"", 5, std::u16string(u"\0#######", 8)},
  };
  for (const Case& c : cases) {
    Bounded16 out;
    EXPECT_EQ(UniStrNCopy(out.units, c.source, c.n), out.units);
    EXPECT_EQ(out.Prefix(8), c.expected) << "n=" << c.n;
  }
}

TEST(StrNCopyTest, TerminatesOnlyWhenShorterAndNeverPads) {
  struct Case {
    const char* source;
    size_t n;
    std::string expected;
  } cases[] = {
      {"abc", 0, "########"},
      {"abc", 2, "ab######"},
      {"abc", 3, "abc#####"},
      {"abc", 6, std::string("abc\0####", 8)},
  };
  for (const Case& c : cases) {
    char out[8];
    memset(out, FILL8, sizeof out);
    StrNCopy(out, c.source, c.n);
    EXPECT_EQ(std::string(out, 8), c.expected) << "n=" << c.n;
  }
}

TEST(StrLCopyTest, AlwaysTerminatesWithinSize) {
  struct Case {
    const char* source;
    size_t size;
    std::string expected;
    size_t answer;
  } cases[] = {
      {"abc", 0, "########", 3},
      {"abc", 1, std::string("\0#######", 8), 3},
      {"abc", 3, std::string("ab\0#####", 8), 3},
      {"abc", 4, std::string("abc\0####", 8), 3},
      {"abc", 8, std::string("abc\0####", 8), 3},
  };
  for (const Case& c : cases) {
    char out[8];
    memset(out, FILL8, sizeof out);
    EXPECT_EQ(StrLCopy(out, c.source, c.size), c.answer);
    EXPECT_EQ(std::string(out, 8), c.expected) << "size=" << c.size;
  }
}

TEST(BoundedCopyTest, Narrowing16To8AndWideningAreCutAndTerminated) {
  char narrow[8];
  memset(narrow, FILL8, sizeof narrow);
  UniStrLCopyTo8(narrow, u"\u00E9tat", 3);
  EXPECT_EQ(std::string(narrow, 4), std::string("\xE9t\0#", 4));
  memset(narrow, FILL8, sizeof narrow);
  UniStrLCopyTo8(narrow, u"abc", 0);
  EXPECT_EQ(narrow[0], FILL8);

  struct Case {
    const char* text;
    int count;
    int size;
    std::u16string expected;
    int written;
  } cases[] = {
      {"hello", -1, 8, std::u16string(u"hello\0##", 8), 5},
      {"hello", 2, 8, std::u16string(u"he\0#####", 8), 2},
      {"hello", -1, 5, std::u16string(u"hell\0###", 8), 4},
      {"hello", -1, 1, std::u16string(u"\0#######", 8), 0},
      {"hello", -1, 0, u"########", 0},
      {"\xFF", -1, 8, std::u16string(u"\u00FF\0######", 8), 1},
      {nullptr, -1, 8, std::u16string(u"\0#######", 8), 0},
  };
  for (const Case& c : cases) {
    Bounded16 out;
    EXPECT_EQ(WidenToBuffer(c.text, c.count, out.units, c.size), c.written);
    EXPECT_EQ(out.Prefix(8), c.expected);
  }
}

TEST(UniStrCompareTest, SignsFoldingAndShorterTexts) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    size_t n;  // SIZE_MAX: the unbounded form
    int exact;
    int no_case;
  } cases[] = {
      {u"abc", u"abc", SIZE_MAX, 0, 0},
      {u"abc", u"abd", SIZE_MAX, -1, -1},
      {u"abd", u"abc", SIZE_MAX, 1, 1},
      {u"ab", u"abc", SIZE_MAX, -1, -1},
      {u"abc", u"ab", SIZE_MAX, 1, 1},
      {u"ABC", u"abc", SIZE_MAX, -1, 0},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9", SIZE_MAX, -1, 0},  // beyond ASCII
      {u"\uFFFF", u"a", SIZE_MAX, 1, 1},                        // units compare unsigned
      {u"abcX", u"abcY", 3, 0, 0},
      {u"ab", u"abc", 3, -1, -1},
      {u"x", u"y", 0, 0, 0},
  };
  for (const Case& c : cases) {
    bool bounded = c.n != SIZE_MAX;
    int exact = bounded ? UniStrNCompare(c.a, c.b, c.n) : UniStrCompare(c.a, c.b);
    int no_case = bounded ? UniStrNCompareNoCase(c.a, c.b, c.n) : UniStrCompareNoCase(c.a, c.b);
    EXPECT_EQ(exact < 0 ? -1 : exact > 0, c.exact);
    EXPECT_EQ(no_case < 0 ? -1 : no_case > 0, c.no_case);
    EXPECT_EQ(UniStrEquals(c.a, c.b), !bounded && c.exact == 0);
  }
  EXPECT_EQ(UniStrNCompareNoCaseUpper(u"stra\u00DFe", u"STRA\u00DFE", 6), 0);
  EXPECT_NE(UniStrNCompareNoCaseAscii(u"\u00C9", u"\u00E9", 1), 0);
  EXPECT_EQ(UniStrNCompareNoCaseAscii(u"Hello", u"hELLO", 5), 0);
  EXPECT_TRUE(UniStrNEqualsNoCase(u"Text/HTML;", u"text/html", 9));
}

TEST(UniStrCompare8Test, OneByteAgainstOneUnitAsciiFoldingOnly) {
  EXPECT_EQ(UniStrCompare8(u"IMPORTANT", "IMPORTANT"), 0);
  EXPECT_LT(UniStrCompare8(u"IMPORTAN", "IMPORTANT"), 0);
  EXPECT_EQ(UniStrCompareNoCase8(u"important", "IMPORTANT"), 0);
  EXPECT_EQ(UniStrNCompareNoCase8(u"offline", "OFF", 3), 0);
  EXPECT_NE(UniStrNCompareNoCase8(u"of", "OFF", 3), 0);
  EXPECT_EQ(UniStrNCompare8(u"2d-context", "2d", 2), 0);
  EXPECT_GT(UniStrCompare8(u"\u00E9", "\xC3"), 0);  // 0xE9 against byte 0xC3
  EXPECT_EQ(UniStrCompare8(u"\u00E9", "\xE9"), 0);
  EXPECT_NE(UniStrCompareNoCase8(u"\u00C9", "\xE9"), 0);
  EXPECT_TRUE(UniStrEquals8(u"abc", "abc"));
  EXPECT_FALSE(UniStrEquals8(u"abc", "abcd"));
}

TEST(StrCompareTest, EightBitComparisons) {
  EXPECT_EQ(StrCompare("abc", "abc"), 0);
  EXPECT_LT(StrCompare("abc", "abd"), 0);
  EXPECT_GT(StrCompare("\x80", "a"), 0);  // bytes compare unsigned
  EXPECT_EQ(StrCompareNoCase("Content-Type", "content-type"), 0);
  EXPECT_LT(StrCompareNoCase("ab", "ABC"), 0);
  EXPECT_EQ(StrNCompare("abcX", "abcY", 3), 0);
  EXPECT_EQ(StrNCompareNoCase("HTTP/1.1", "http/1.0", 7), 0);
  EXPECT_EQ(StrNCompare("x", "y", 0), 0);
}

TEST(UniStrSearchTest, ChrRChrPBrkStr) {
  const uni_char* text = u"a/b/c";
  EXPECT_EQ(UniStrChr(text, u'/'), text + 1);
  EXPECT_EQ(UniStrRChr(text, u'/'), text + 3);
  EXPECT_EQ(UniStrChr(text, u'x'), nullptr);
  EXPECT_EQ(UniStrChr(text, 0), nullptr);
  EXPECT_EQ(UniStrRChr(text, u'x'), nullptr);
  EXPECT_EQ(UniStrPBrk(text, u"cb"), text + 2);
  EXPECT_EQ(UniStrPBrk(text, u"xyz"), nullptr);
  EXPECT_EQ(UniStrStr(text, u""), text);
  EXPECT_EQ(UniStrStr(text, u"b/c"), text + 2);
  EXPECT_EQ(UniStrStr(text, u"c/"), nullptr);
  EXPECT_EQ(UniStrStr(u"ab", u"abc"), nullptr);
  EXPECT_EQ(UniStrStrNoCase(u"Hello World", u"WORLD"), UniStrStrNoCase(u"Hello World", u"WORLD"));
  const uni_char* hello = u"Hello World";
  EXPECT_EQ(UniStrStrNoCase(hello, u"wORLD"), hello + 6);
  EXPECT_EQ(UniStrStrNoCase(hello, u"worlds"), nullptr);
  EXPECT_EQ(UniStrStr8(hello, "World"), hello + 6);
  EXPECT_EQ(UniStrStr8(hello, "world"), nullptr);
}

TEST(UniStrTokTest, SplitsAndGoesOnFromTheLastCall) {
  uni_char text[] = u",,one, two,,three,";
  std::u16string tokens;
  for (uni_char* token = UniStrTok(text, u", "); token; token = UniStrTok(nullptr, u", ")) {
    tokens += token;
    tokens += u'|';
  }
  EXPECT_EQ(tokens, u"one|two|three|");
  EXPECT_EQ(UniStrTok(nullptr, u","), nullptr);
  uni_char only_separators[] = u",,,";
  EXPECT_EQ(UniStrTok(only_separators, u","), nullptr);
}

TEST(UniSplitFieldsTest, TrimsFieldsAndTheLastKeepsTheRest) {
  uni_char text[] = u" a , b ,c, d ";
  uni_char* fields[3];
  ASSERT_EQ(UniSplitFields(text, u",", u" ", fields, 3), 3);
  EXPECT_EQ(std::u16string(fields[0]), u"a");
  EXPECT_EQ(std::u16string(fields[1]), u"b");
  EXPECT_EQ(std::u16string(fields[2]), u"c, d");

  uni_char few[] = u"x;;y";
  uni_char* more[5];
  ASSERT_EQ(UniSplitFields(few, u";", nullptr, more, 5), 3);
  EXPECT_EQ(std::u16string(more[1]), u"");
  EXPECT_EQ(std::u16string(more[2]), u"y");
  uni_char empty[] = u"";
  EXPECT_EQ(UniSplitFields(empty, u";", nullptr, more, 5), 0);
  EXPECT_EQ(UniSplitFields(nullptr, u";", nullptr, more, 5), 0);
}

TEST(UniInPlaceTest, CaseReplaceRemoveNarrowWiden) {
  uni_char units[] = u"abc\u00E9DEF";
  UniStrToUpperInPlace(units, 4);
  EXPECT_EQ(std::u16string(units), u"ABC\u00C9DEF");
  UniStrToLowerInPlace(units + 4, 2);
  EXPECT_EQ(std::u16string(units), u"ABC\u00C9deF");

  uni_char path[] = u"a\\b\\c";
  UniReplaceChar(path, u'\\', u'/');
  EXPECT_EQ(std::u16string(path), u"a/b/c");
  uni_char number[] = u"1 234\u00A0567";
  EXPECT_EQ(UniRemoveChars(number, u" \u00A0"), 7u);
  EXPECT_EQ(std::u16string(number), u"1234567");

  uni_char query[] = u"q=\u00E9\u0141";
  char* narrow = UniNarrowInPlace(query);
  EXPECT_EQ(std::string(narrow), std::string("q=\xE9\x41"));

  alignas(uni_char) char bytes[16] = "ab\xFF";
  uni_char* widened = WidenInPlace(bytes, 4);
  EXPECT_EQ(std::u16string(widened, 4), std::u16string(u"ab\u00FF\0", 4));
  EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
}

TEST(UniCharTestsTest, WhiteSpaceAndPrintableLatin1) {
  EXPECT_TRUE(UniIsWhiteSpace(u' '));
  EXPECT_TRUE(UniIsWhiteSpace(u'\t'));
  EXPECT_TRUE(UniIsWhiteSpace(u'\u2028'));
  EXPECT_TRUE(UniIsWhiteSpace(u'\u00A0'));
  EXPECT_FALSE(UniIsWhiteSpace(u'a'));
  EXPECT_FALSE(UniIsWhiteSpace(u'\u200B'));
  EXPECT_TRUE(UniIsPrintableLatin1(u' '));
  EXPECT_TRUE(UniIsPrintableLatin1(u'\u00FF'));
  EXPECT_FALSE(UniIsPrintableLatin1(u'\u001F'));
  EXPECT_FALSE(UniIsPrintableLatin1(u'\u0085'));
  EXPECT_FALSE(UniIsPrintableLatin1(u'\u0100'));
}

TEST(UniDupTest, NullRulesAndTrimming) {
  EXPECT_EQ(UniStrDup(nullptr), nullptr);
  EXPECT_EQ(UniStrNDup(nullptr, 3), nullptr);
  EXPECT_EQ(UniDupTrimmed(nullptr), nullptr);
  struct Case {
    uni_char* copy;
    std::u16string expected;
  } cases[] = {
      {UniStrDup(u"abc"), u"abc"},
      {UniStrClone(u""), u""},
      {UniStrNDup(u"abcdef", 3), u"abc"},
      {UniStrNDup(u"ab", 5), u"ab"},
      {UniStrDupOrEmpty(nullptr), u""},
      {UniStrDupOrEmpty(u"x"), u"x"},
      {UniDupTrimmed(u" \t a b \u3000"), u"a b"},
      {UniDupTrimmed(u"   "), u""},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.copy, nullptr);
    EXPECT_EQ(std::u16string(c.copy), c.expected);
    CoreFree(c.copy);
  }
  char* copy = StrDup("abc");
  EXPECT_STREQ(copy, "abc");
  CoreFree(copy);
  EXPECT_EQ(StrDup(nullptr), nullptr);
}

TEST(UniSetStrTest, SelfAssignmentAndFailureKeepTheOldText) {
  uni_char* slot = UniStrDup(u"old");
  ASSERT_EQ(UniSetStr(&slot, slot), STATUS_OK);
  EXPECT_EQ(std::u16string(slot), u"old");
  ASSERT_EQ(UniSetStrN(&slot, slot + 1, 1), STATUS_OK);
  EXPECT_EQ(std::u16string(slot), u"l");

  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(UniSetStr(&slot, u"new"), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(std::u16string(slot), u"l");

  ASSERT_EQ(UniSetStr(&slot, nullptr), STATUS_OK);
  EXPECT_EQ(slot, nullptr);

  char* slot8 = StrDup("old");
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(SetStr(&slot8, "new"), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_STREQ(slot8, "old");
  ASSERT_EQ(SetStr(&slot8, slot8 + 1), STATUS_OK);
  EXPECT_STREQ(slot8, "ld");
  CoreFree(slot8);
}

TEST(CopyAndAppendTest, CopyCatAndAppend3) {
  uni_char buffer[16] = u"ab";
  UniStrCat(buffer, u"cd");
  EXPECT_EQ(std::u16string(buffer), u"abcd");
  UniStrNCat(buffer, u"efgh", 2);
  EXPECT_EQ(std::u16string(buffer), u"abcdef");
  UniStrNCat(buffer, u"xyz", 0);
  EXPECT_EQ(std::u16string(buffer), u"abcdef");
  UniStrCopy(buffer, u"z");
  EXPECT_EQ(std::u16string(buffer), u"z");
  EXPECT_EQ(UniStrLen(buffer), 1u);
  EXPECT_EQ(UniStrLen(u""), 0u);

  char text[32] = "GET";
  StrAppend3(text, " /", nullptr, " HTTP/1.0");
  EXPECT_STREQ(text, "GET / HTTP/1.0");
  StrCopy(text, "x");
  EXPECT_STREQ(text, "x");
}

TEST(LookupSortedNameTableTest, CaseInsensitiveSearchWithDefaultRow) {
  const NameTableRow table[] = {{"", 99}, {"alpha", 1}, {"Beta", 2}, {"delta", 4}, {"gamma", 3}};
  EXPECT_EQ(LookupSortedNameTable("ALPHA", table, 5), 1);
  EXPECT_EQ(LookupSortedNameTable("beta", table, 5), 2);
  EXPECT_EQ(LookupSortedNameTable("Gamma", table, 5), 3);
  EXPECT_EQ(LookupSortedNameTable("delta", table, 5), 4);
  EXPECT_EQ(LookupSortedNameTable("epsilon", table, 5), 99);
  EXPECT_EQ(LookupSortedNameTable("zzz", table, 5), 99);
  EXPECT_EQ(LookupSortedNameTable("alpha", table, 1), 99);
  EXPECT_EQ(LookupSortedNameTable("alpha", nullptr, 5), -1);
  EXPECT_EQ(LookupSortedNameTable("alpha", table, 0), -1);
}

TEST(CompareInt32Test, ExtremesDoNotOverflow) {
  EXPECT_EQ(CompareInt32(INT32_MIN, INT32_MAX), -1);
  EXPECT_EQ(CompareInt32(INT32_MAX, INT32_MIN), 1);
  EXPECT_EQ(CompareInt32(-5, -5), 0);
  int32_t values[] = {3, INT32_MIN, INT32_MAX, -1, 0};
  qsort(values, 5, sizeof values[0], [](const void* a, const void* b) { return CompareInt32Pointers(a, b); });
  EXPECT_EQ(values[0], INT32_MIN);
  EXPECT_EQ(values[1], -1);
  EXPECT_EQ(values[4], INT32_MAX);
}

TEST(CStringAllocationTest, DuplicatesAnswerNullAndLeakNothing) {
  size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([] {
    uni_char* copy = UniDupTrimmed(u"  text  ");
    if (copy) {
      EXPECT_EQ(std::u16string(copy), u"text");
    }
    CoreFree(copy);
    char* copy8 = StrDup("text");
    CoreFree(copy8);
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
