#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/unicode/uni_bidi.h"
#include "core/widgets/text/bidi_level_resolver.h"
#include "testing/one_shot_oracle.h"

#include <unicode/ubidi.h>

namespace {

bool IsExplicit(int bidi_class) { return bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF; }

struct RunCopy {
  int32_t length = 0;
  int32_t level = 0;
  int32_t second_tag = 0;
};

struct Resolved {
  std::vector<RunCopy> runs;  // copies of length, tags and level
  std::string levels;              // one digit (or letter past 9) a character, explicit codes left out
  bool ok = true;
};

// Feeds the text in runs of one class, as widget text does, and answers the
// level of each character that carries text.
Resolved Resolve(const std::u16string& text, int32_t direction) {
  ListHead output;
  BidiLevelResolver resolver;
  resolver.Init();
  resolver.SetOutput(&output);
  resolver.Reset(direction, false);
  Resolved result;
  size_t i = 0;
  while (i < text.size()) {
    const int bidi_class = GetBidiClass(text[i]);
    size_t end = i + 1;
    while (!IsExplicit(bidi_class) && end < text.size() && GetBidiClass(text[end]) == bidi_class) ++end;
    const int32_t answer = resolver.Add(bidi_class, static_cast<int32_t>(end - i), 0, static_cast<int32_t>(i));
    if (answer == BIDI_ADD_FAILED) result.ok = false;
    i = end;
  }
  resolver.Pop();
  if (resolver.Flush().IsError()) result.ok = false;
  for (ListItem* item = output.First(); item; item = item->Next()) {
    const BidiLevelRun* run = static_cast<const BidiLevelRun*>(item);
    result.runs.push_back(RunCopy{run->length, run->level, run->second_tag});
    for (int32_t k = 0; k < run->length; ++k) {
      result.levels += static_cast<char>(run->level < 10 ? '0' + run->level : 'a' + run->level - 10);
    }
  }
  output.DeleteAll();
  return result;
}

TEST(BidiLevelResolverTest, WeakAndNeutralRulesOverRuns) {
  struct Case {
    const char16_t* text;
    int32_t direction;
    const char* levels;
    int runs;
  };
  const Case cases[] = {
      {u"abc", 1, "000", 1},
      // Neutrals between two right-to-left words take their level.
      {u"\u05D0\u05D1 \u05D2\u05D3", 1, "11111", 1},
      // A separator between digits after a Hebrew word joins the number.
      {u"\u05D0\u05D11-2", 1, "11222", 2},
      // A terminator before a number joins it.
      {u"$5", 2, "22", 1},
      // Digits after an Arabic letter are Arabic numbers.
      {u"\u0628" u"12", 1, "122", 2},
      // Digits after Latin letters are left-to-right, and so is the space.
      {u"abc 123", 1, "0000000", 1},
      // A mark takes the class of what it follows.
      {u"\u05D0\u05B0", 1, "11", 1},
      {u"a\u05B0", 2, "22", 1},
      // The embedding codes carry no text.
      {u"a\u202Bb\u202Cc", 1, "020", 3},
      // A mark right after an embedding's start takes the embedding's
      // direction; it opens no second embedding.
      {u"a\u202B\u0301\u202Cb", 1, "010", 3},
      // Neutrals at the end settle at the paragraph's level.
      {u"\u05D0 ", 1, "10", 2},
      {u"a ", 2, "21", 2},
      // A separator that follows no number is a neutral.
      {u"\u05D0,\u05D1", 1, "111", 1},
      // European digits in a right-to-left paragraph rise above it.
      {u"\u05D0 12 \u05D1", 2, "112211", 3},
      // An override makes every letter of its text right-to-left.
      {u"\u202Eabc\u202C", 1, "111", 1},
  };
  for (const Case& c : cases) {
    const Resolved r = Resolve(c.text, c.direction);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.levels, c.levels) << "case " << (&c - cases);
    EXPECT_EQ(static_cast<int>(r.runs.size()), c.runs) << "case " << (&c - cases);
  }
}

TEST(BidiLevelResolverTest, RunsCarryTheTagOfWhereTheyBegin) {
  const Resolved r = Resolve(u"ab \u05D0\u05D1 cd", 1);
  ASSERT_EQ(r.levels, "00011000");
  ASSERT_EQ(r.runs.size(), 3u);
  EXPECT_EQ(r.runs[0].second_tag, 0);
  EXPECT_EQ(r.runs[1].second_tag, 3);
  EXPECT_EQ(r.runs[2].second_tag, 5);  // the space after the Hebrew word begins the last run
}

TEST(BidiLevelResolverTest, DeepEmbeddingsAreRefusedAndTheirEndsIgnored) {
  // 70 right-to-left embeddings: levels stop at the deepest allowed one, the
  // surplus closings are ignored, and the text after the last closing is
  // back at the paragraph's level.
  std::u16string text;
  for (int i = 0; i < 70; ++i) text += u"\u202B";
  text += u"a";
  for (int i = 0; i < 70; ++i) text += u"\u202C";
  text += u"b";
  const Resolved r = Resolve(text, 1);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.levels.size(), 2u);
  const int deepest = r.runs.front().level;
  EXPECT_LE(deepest, BidiEmbeddingStack::MAX_LEVEL + 1);
  EXPECT_GE(deepest, BidiEmbeddingStack::MAX_LEVEL - 1);
  EXPECT_EQ(r.levels[1], '0');

  BidiEmbeddingStack stack;
  int accepted = 0;
  for (int i = 0; i < 200; ++i) accepted += stack.Push(BIDI_KEYWORD_LTR, false) ? 1 : 0;
  EXPECT_EQ(accepted, BidiEmbeddingStack::MAX_LEVEL / 2);
  EXPECT_LE(stack.CurrentLevel(), BidiEmbeddingStack::MAX_LEVEL);
  for (int i = 0; i < 200 - accepted; ++i) EXPECT_FALSE(stack.Pop());
  EXPECT_TRUE(stack.Pop());
  EXPECT_EQ(stack.Top(), accepted - 1);
}

TEST(BidiLevelResolverTest, OutOfMemoryKeepsTheRunsAppendedBefore) {
  const std::u16string text = u"ab \u05D0\u05D1 12 cd \u0628\u0629 34";
  const std::string whole = Resolve(text, 1).levels;
  SweepAllocationFailures([&] {
    ListHead output;
    BidiLevelResolver resolver;
    resolver.SetOutput(&output);
    resolver.Reset(1, false);
    bool failed = false;
    size_t i = 0;
    while (i < text.size()) {
      const int bidi_class = GetBidiClass(text[i]);
      size_t end = i + 1;
      while (end < text.size() && GetBidiClass(text[end]) == bidi_class) ++end;
      failed |= resolver.Add(bidi_class, static_cast<int32_t>(end - i), 0, static_cast<int32_t>(i)) ==
                BIDI_ADD_FAILED;
      i = end;
    }
    resolver.Pop();
    failed |= resolver.Flush().IsError();
    int32_t total = 0;
    for (ListItem* item = output.First(); item; item = item->Next()) {
      total += static_cast<BidiLevelRun*>(item)->length;
    }
    if (!failed) {
      EXPECT_EQ(total, static_cast<int32_t>(whole.size()));
    }
    EXPECT_LE(total, static_cast<int32_t>(whole.size()));
    output.DeleteAll();
  });
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// fribidi's levels of each line, explicit codes left out.
std::vector<std::string> FribidiLevels(const std::vector<std::u16string>& lines, bool rtl) {
  std::string input;
  for (const std::u16string& line : lines) input += ToUtf8(line) + "\n";
  nimbo_testing::OneShotOracle fribidi;
  EXPECT_TRUE(fribidi.Run({"fribidi", "--nopad", "--nobreak", "--novisual", "--levels", rtl ? "--rtl" : "--ltr",
                           "{dir}/in.txt"},
                          {{"in.txt", input}}))
      << fribidi.Error();
  std::vector<std::string> out;
  size_t start = 0;
  const std::string& text = fribidi.Output();
  for (size_t line = 0; line < lines.size() && start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string levels;
    size_t index = 0;
    size_t p = start;
    while (p < end) {
      while (p < end && text[p] == ' ') ++p;
      if (p >= end) break;
      const int value = std::atoi(text.c_str() + p);
      while (p < end && text[p] != ' ') ++p;
      if (index < lines[line].size() && !IsExplicit(GetBidiClass(lines[line][index]))) {
        levels += static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
      }
      ++index;
    }
    out.push_back(levels);
    start = end + 1;
  }
  return out;
}

// Generated paragraphs of Latin, Hebrew and Arabic letters, European and
// Arabic digits, single separators and terminators, marks and plain
// punctuation; a space never ends a line (fribidi would lower it to the
// paragraph's level) and there are no brackets (paired by newer rules).
std::vector<std::u16string> GeneratedTexts() {
  const char16_t alphabet[] = {u'a', u'b',     u'\u05D0', u'\u05D1', u'\u0628', u'\u0629', u'1',
                               u'2', u'\u0661', u'\u0662', u' ',      u'-',      u'+',      u',',
                               u'.', u':',     u'$',      u'%',      u'!',      u'"',      u'\u0301'};
  std::mt19937 random(20261231);
  std::vector<std::u16string> texts;
  for (int n = 0; n < 400; ++n) {
    std::u16string text;
    const int length = 2 + static_cast<int>(random() % 14);
    for (int i = 0; i < length; ++i) {
      char16_t c = alphabet[random() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      if (i == 0 && c == u'\u0301') c = u'a';
      if (i == length - 1 && c == u' ') c = u'b';
      text += c;
    }
    texts.push_back(text);
  }
  return texts;
}

// Where our levels are known to differ from the published rules' (and so
// from fribidi's):
// - a run of two or more separators between numbers is resolved by its
//   first character's class;
// - after Latin text a terminator (or a mark on one) joins a number only
//   when it directly follows a European digit.
bool DepartsFromPublishedRules(const std::u16string& text) {
  int last_strong = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = GetBidiClass(text[i]);
    const int before = i > 0 ? GetBidiClass(text[i - 1]) : 0;
    if (c == BIDI_L || c == BIDI_R || c == BIDI_AL) last_strong = c;
    if (last_strong == BIDI_L && (c == BIDI_ET || (c == BIDI_NSM && before == BIDI_ET)) && before != BIDI_EN) {
      return true;
    }
  }
  for (size_t i = 1; i < text.size(); ++i) {
    const int a = GetBidiClass(text[i - 1]);
    const int b = GetBidiClass(text[i]);
    const bool sa = a == BIDI_ES || a == BIDI_CS;
    const bool sb = b == BIDI_ES || b == BIDI_CS;
    if (sa && sb) return true;
  }
  return false;
}

TEST(BidiLevelResolverTest, LevelsAgreeWithFribidi) {
  std::vector<std::u16string> texts = {
      u"abc \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD def",
      u"\u05E9\u05DC\u05D5\u05DD 12-3 x",
      u"\u05D0 $12 \u05D1",
      u"\u0627\u0644 12,5 \u0628",
      u"a \u202B\u05D0 b\u202C c",
      u"a \u202Eb c\u202C d",
  };
  for (const std::u16string& generated : GeneratedTexts()) {
    if (!DepartsFromPublishedRules(generated)) texts.push_back(generated);
  }
  for (bool rtl : {false, true}) {
    const std::vector<std::string> expected = FribidiLevels(texts, rtl);
    ASSERT_EQ(expected.size(), texts.size());
    int differing = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string ours = Resolve(texts[i], rtl ? 2 : 1).levels;
      if (ours != expected[i] && ++differing <= 10) {
        ADD_FAILURE() << (rtl ? "rtl " : "ltr ") << ToUtf8(texts[i]) << ": ours " << ours << " fribidi "
                      << expected[i];
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// ICU's levels of the text, explicit codes left out.
std::string IcuLevels(const std::u16string& text, bool rtl) {
  UErrorCode error = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), rtl ? 1 : 0,
                nullptr, &error);
  const UBiDiLevel* levels = ubidi_getLevels(bidi, &error);
  std::string out;
  if (U_SUCCESS(error)) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (IsExplicit(GetBidiClass(text[i]))) continue;
      out += static_cast<char>(levels[i] < 10 ? '0' + levels[i] : 'a' + levels[i] - 10);
    }
  }
  ubidi_close(bidi);
  return out;
}

TEST(BidiLevelResolverTest, LevelsAgreeWithIcu) {
  int compared = 0;
  for (const std::u16string& text : GeneratedTexts()) {
    if (DepartsFromPublishedRules(text)) continue;
    for (bool rtl : {false, true}) {
      EXPECT_EQ(Resolve(text, rtl ? 2 : 1).levels, IcuLevels(text, rtl)) << (rtl ? "rtl " : "ltr ") << ToUtf8(text);
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
