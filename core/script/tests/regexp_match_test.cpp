#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/regexp/regexp_matcher.h"
#include "core/script/regexp/regexp_program.h"
#include "core/script/tests/peer_runner.h"
#include "core/script/tests/regexp_test_support.h"

namespace {

struct MatchRow {
  const char16_t* pattern;
  const char* flags;  // i m x; y: no forward search
  const char16_t* input;
  int32_t start;
  const char* expected;
  bool peer;  // plain ES3: node must agree
};

const MatchRow kRows[] = {
    {u"a*", "", u"aaa", 0, "0:aaa", true},
    {u"a*", "", u"aaa", 3, "3:", true},
    {u"a*", "", u"baaa", 0, "0:", true},
    {u"(?P<x>a)(?P<y>b)(?P=x)", "", u"aba", 0, "0:aba|a|b", false},
    {u"(?P<x>a)(?P<y>b)(?P=x)", "", u"abb", 0, "null", false},
    {u"(?P=x)(?P<x>a)", "", u"a", 0, "0:a|a", false},
    {u"(?P<x>a)(?P=x)", "i", u"aA", 0, "0:aA|a", false},
    {u"\\1(a)", "", u"a", 0, "0:a|a", true},
    {u"(a)\\2", "", u"a\u0002", 0, "0:a\\u0002|a", true},
    {u"(a)(b)\\2\\1", "", u"xabba", 0, "1:abba|a|b", true},
    {u"(a)\\1", "i", u"aA", 0, "0:aA|a", true},
    {u"(a*)*", "", u"b", 0, "0:|~", true},
    {u"(a*)+", "", u"b", 0, "0:|", true},
    {u"(a|ab)(c|bcd)(d*)", "", u"abcd", 0, "0:abcd|a|bcd|", true},
    {u"a{,2}", "", u"a{,2}", 0, "0:a{,2}", true},
    {u"\\xZ", "", u"xZ", 0, "0:xZ", true},
    {u"\\u00e9\\x41\\cJ", "", u"\u00e9A\n", 0, "0:\\u00e9A\\u000a", true},
    {u"(a)|b", "", u"b", 0, "0:b|~", true},
    {u"[]", "", u"a", 0, "0:a", false},
    {u"[]", "", u"\n", 0, "null", false},
    {u"[^]", "", u"a", 0, "null", false},
    {u"[a-z]", "i", u"Q", 0, "0:Q", true},
    {u"[^a-z]", "i", u"Q1", 0, "1:1", true},
    {u"\\u212A", "i", u"k", 0, "null", true},
    {u"[\\u00e0-\\u00ff]", "i", u"\u00c9", 0, "0:\\u00c9", true},
    {u"abc", "i", u"xABC", 0, "1:ABC", true},
    {u"(?=(a+))a*b\\1", "", u"baaabac", 0, "3:aba|a", true},
    {u"(?!a)\\w", "", u"ab", 0, "1:b", true},
    {u"(.*?)a(?!(a+)b\\2c)\\2(.*)", "", u"baaabaac", 0, "0:baaabaac|ba|~|abaac", true},
    {u"(z)((a+)?(b+)?(c))*", "", u"zaacbbbcac", 0, "0:zaacbbbcac|z|ac|a|~|c", true},
    {u"((a)|b)+", "", u"ab", 0, "0:ab|b|~", true},
    {u"^b", "m", u"a\nb", 0, "2:b", true},
    {u"^b", "", u"a\nb", 0, "null", true},
    {u"a$", "m", u"a\u2028b", 0, "0:a", true},
    {u"a$", "", u"a\nb", 0, "null", true},
    {u"^$", "m", u"a\r\n", 0, "2:", true},
    {u"a|", "", u"b", 0, "0:", true},
    {u"(|a)b", "", u"ab", 0, "0:ab|a", true},
    {u"a{2}", "", u"aaa", 0, "0:aa", true},
    {u"a{2,}", "", u"aaaa", 0, "0:aaaa", true},
    {u"a{1,2}?", "", u"aa", 0, "0:a", true},
    {u"a{3}", "", u"aa", 0, "null", true},
    {u"(ab){0}", "", u"ab", 0, "0:|~", true},
    {u"(a){2,3}?b", "", u"aaab", 0, "0:aaab|a", true},
    {u"a+?", "", u"aaa", 0, "0:a", true},
    {u"a*?b", "", u"aab", 0, "0:aab", true},
    {u"\\bfoo\\b", "", u"a foo b", 0, "2:foo", true},
    {u"\\B", "", u"ab", 0, "1:", true},
    {u"[\\d-a]+", "", u"x-9a", 0, "1:-9a", true},
    {u"[^a-c]+", "", u"abcdef", 0, "3:def", true},
    {u"\\s+", "", u"a \u3000\u00a0b", 0, "1: \\u3000\\u00a0", true},
    {u"\\W\\D\\S", "", u"a!!!", 0, "1:!!!", true},
    {u"[\\b]", "", u"a\u0008", 0, "1:\\u0008", true},
    {u".+", "", u"ab\ncd", 0, "0:ab", true},
    {u"a b # note\n c", "x", u"abc", 0, "0:abc", false},
    {u"[a b]+", "x", u"ba b", 0, "0:ba", false},
    {u"(?#comment)a", "", u"ba", 0, "1:a", false},
    {u"a", "y", u"ba", 0, "null", false},
    {u"a", "y", u"ba", 1, "1:a", false},
    {u"(a+)+b", "", u"aaaaaaaaaaaaac", 0, "null", true},
    // Repetitions of one character, class or `.` give back what they took.
    {u"a{2,4}ab", "", u"aaaaab", 0, "0:aaaaab", true},
    {u"a{2,4}ab", "", u"aab", 0, "null", true},
    {u"[a-c]*c", "", u"abcabd", 0, "0:abc", true},
    {u"x.*y", "", u"axbyc\ny", 0, "1:xby", true},
    {u"(a)b*\\1", "", u"abbba", 0, "0:abbba|a", true},
    {u"[^x]+x", "i", u"abcX", 0, "0:abcX", true},
    {u"a*a*a*a*b", "", u"aaaaaaaaaaaaaaaa", 0, "null", true},
    {u"\\s*$", "", u"ab  ", 0, "2:  ", true},
    {u"(?:b.+){2}", "", u"bxbbyb", 0, "0:bxbbyb", true},
    // Alternatives that cannot begin where the matcher stands are passed over.
    {u"ab|ac|ad", "", u"xad", 0, "1:ad", true},
    {u"(a|b|)c", "", u"c", 0, "0:c|", true},
    {u"x(?:a|b)|x", "", u"xc", 0, "0:x", true},
    {u"(?:a|(?=b))b", "", u"b", 0, "0:b", true},
    {u"(?:ab|cd)$|c", "", u"abc", 0, "2:c", true},
    {u"a(?:b|c)", "", u"a", 0, "null", true},
    {u"(a)|(b)|(\\1c)", "", u"c", 0, "0:c|~|~|c", true},
    {u"(?:mu|nu)x", "i", u"MUX NUX", 0, "0:MUX", true},
    {u"\u00b5|z", "i", u"\u039c", 0, "0:\\u039c", true},
    {u"x(?:\u0150|b)", "", u"x\u0150", 0, "0:x\\u0150", true},
    // Classes answer from a table below 256 and by their items above.
    {u"[\u00b5]", "i", u"\u039c", 0, "0:\\u039c", true},
    {u"[\u00ff]", "i", u"\u0178", 0, "0:\\u0178", true},
    {u"[^\\W]+", "i", u"  Ab_9!", 0, "2:Ab_9", true},
    // Groups around one simple term record in place.
    {u"(\\w)\\1", "", u"abccd", 0, "2:cc|c", true},
    {u"((a))b", "", u"ab", 0, "0:ab|a|a", true},
    {u"()a", "", u"a", 0, "0:a|", true},
    {u"(.)+", "", u"abc", 0, "0:abc|c", true},
    {u"(\\b)a", "", u" a", 0, "1:a|", true},
    {u"(a)|(b)", "", u"b", 0, "0:b|~|b", true},
    // A greedy repeat gives back straight to where a class can begin.
    {u"[\\w]+[,.]", "", u"ab cd, ef", 0, "3:cd,", true},
    {u"\\w+[^\\w\\s]", "", u"abc de!", 0, "4:de!", true},
    {u"[a-z]+[A]", "i", u"bcaX", 0, "0:bca", true},
    {u"[a-z]+ab", "", u"xabab", 0, "0:xabab", true},
    {u"x*[\u0150]", "", u"xx\u0150", 0, "0:xx\\u0150", true},
    {u"\\b(\\w+) \\1\\b", "", u"ab abc bc bc", 0, "7:bc bc|bc", true},
    {u"(a+)(b*)c", "", u"aabbc", 0, "0:aabbc|aa|bb", true},
    // A character every match holds after a varying part must be ahead of
    // an attempt; alternatives, optional parts and look-aheads hold none.
    {u"(a|aa)+b", "", u"aaaaab", 0, "0:aaaaab|a", true},
    {u"a+b", "", u"ab aab", 2, "3:aab", true},
    {u"a+b", "", u"ab aa", 1, "null", true},
    {u"a+B", "i", u"AAb", 0, "0:AAb", true},
    {u"x*\u00e9", "i", u"X\u00c9", 0, "0:X\\u00c9", true},
    {u"(?:a+c)+", "", u"aacac", 0, "0:aacac", true},
    {u"a+bcd", "", u"aabc aabcd", 0, "5:aabcd", true},
    {u"(a)+\\1b", "", u"aab", 0, "0:aab|a", true},
    {u"a+(?:b|c)", "", u"aac", 0, "0:aac", true},
    {u"a+b?", "", u"aa", 0, "0:aa", true},
    {u"a+(?=b)", "", u"aab", 0, "0:aa", true},
    {u"a+(?!b)c", "", u"aac", 0, "0:aac", true},
    {u"a+b", "y", u"aab", 0, "0:aab", false},
    {u"a+b", "y", u"aa", 0, "null", false},
    // Terms at fixed places from the start (assertions, characters,
    // classes, groups around one and back-references to those) are tested
    // before an attempt is begun.
    {u"(ab)\\1", "", u"abaabab", 0, "3:abab|ab", true},
    {u"\\B(\\w)\\1", "", u"aab bcc", 0, "5:cc|c", true},
    // Patterns of terms at fixed places alone, matched without a step:
    // first characters past 255, groups, back-references and assertions.
    {u".b", "", u"\u2028b\u3000b", 0, "2:\\u3000b", true},
    {u"[^a]c", "", u"\u0101a\u0102c", 0, "2:\\u0102c", true},
    {u"(\u0100)x\\1", "", u"\u0100x\u0101\u0100x\u0100", 0, "3:\\u0100x\\u0100|\\u0100", true},
    {u"\\b(ab)(c)", "", u"xabc abc", 0, "5:abc|ab|c", true},
    {u"^(a)$", "m", u"b\na\n", 0, "2:a|a", true},
    {u"AB(c)", "i", u"xabC", 0, "1:abC|C", true},
    {u"", "", u"abc", 2, "2:", true},
    {u"$", "", u"ab", 0, "2:", true},
    {u"ab", "y", u"xab", 0, "null", false},
    {u"ab", "y", u"xab", 1, "1:ab", false},
    {u".", "y", u"\u2028", 0, "null", false},
    {u"(a)(b)\\2\\1", "i", u"xABbA", 0, "1:ABbA|A|B", true},
    {u"(a)\\1", "", u"a", 0, "null", true},
    {u"()\\1a", "", u"ba", 0, "1:a|", true},
    {u"a\\b", "", u"ab a", 0, "3:a", true},
    {u"^(a)\\1", "m", u"ba\naa", 0, "3:aa|a", true},
    {u"(?P<x>\\w)(?P=x)", "", u"abb", 0, "1:bb|b", false},
    {u"a$", "", u"aa", 0, "1:a", true},
    {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)k", "", u"xabcdefghijk", 0, "1:abcdefghijk|a|b|c|d|e|f|g|h|i|j", true},
    {u"<(\\w+)>", "", u"</b><i>", 0, "4:<i>|i", true},
    {u"x[a-c]{2}", "i", u"xaDXcB", 0, "3:XcB", true},
    {u"abc", "", u"ababc", 0, "2:abc", true},
    // Ending with a greedy repeat of one character, class or `.`, alone or
    // in a group: the match takes the whole run, or fails short of its
    // minimum.
    {u"\\b(\\w)(\\w*)", "", u" ab c", 0, "1:ab|a|b", true},
    {u"a(b{2,3})", "", u"abab abbbb", 0, "5:abbb|bbb", true},
    {u"x\\s+", "", u"xy x  y", 0, "3:x  ", true},
    {u"(a*)", "i", u"AaB", 0, "0:Aa|Aa", true},
    {u"b.*", "", u"ab\nc", 0, "1:b", true},
    {u"[a-c]{0,2}", "", u"abcd", 1, "1:bc", true},
    {u"^(x?)", "", u"ax", 0, "0:|", true},
    {u"(\u0100)[^a]+", "", u"\u0100a\u0100\u0101b", 0, "2:\\u0100\\u0101b|\\u0100", true},
    {u"a\\w+", "y", u"a", 0, "null", false},
    // A greedy repeat at the start that what follows can never begin with:
    // it takes its whole run, and a failed attempt goes on past it.
    {u"(\\w+) (\\w+)", "", u"ab cd ef", 0, "0:ab cd|ab|cd", true},
    {u"(a+)b", "", u"aaac aab", 0, "5:aab|aa", true},
    {u"\\s+(\\w)x", "", u" ay  bx", 0, "3:  bx|b", true},
    {u"(a+)(b)(c*)", "", u"aabcc", 0, "0:aabcc|aa|b|cc", true},
    {u"(A+)B", "i", u"xaAb", 0, "1:aAb|aA", true},
    {u"[^a]+a", "", u"bba", 0, "0:bba", true},
    {u"[\u0100-\u0200]+x", "", u"\u0150\u0151x", 0, "0:\\u0150\\u0151x", true},
    {u"(a+)b", "y", u"xaab", 0, "null", false},
    {u"(a+)b", "y", u"aab", 0, "0:aab|aa", false},
    // A group around a greedy repeat of one character records the run and
    // every length given back.
    {u"(\\w+)\\d", "", u"ab1", 0, "0:ab1|ab", true},
    {u"(a{2,3})a", "", u"aaaa", 0, "0:aaaa|aaa", true},
    {u"(a{2,3})a", "", u"aaa", 0, "0:aaa|aa", true},
    {u"(a{2,3})a", "", u"aa", 0, "null", true},
    {u"(x*)", "", u"xxy", 0, "0:xx|xx", true},
    {u"(a+)\\1", "", u"aaaaa", 0, "0:aaaa|aa", true},
    {u"(?:(a+)b)+", "", u"aabab", 0, "0:aabab|a", true},
    {u"([a-z]+)X", "i", u"abx", 0, "0:abx|ab", true},
    {u"(a*)b|(a+)", "", u"aaa", 0, "0:aaa|~|aaa", true},
    {u"((a+))b", "", u"aab", 0, "0:aab|aa|aa", true},
    {u"(?=a+)a", "", u"aa", 0, "0:a", true},
    {u"(?!a+b)a+", "", u"aab aac", 0, "4:aa", true},
    // After an attempt that fails past a leading unbounded run, the search
    // goes on from where the run ended.
    {u"x*y", "", u"xxzy", 0, "3:y", true},
    {u"[a-z]*1", "", u"abc abc1", 0, "4:abc1", true},
    {u".*b", "", u"aa\nab", 0, "3:ab", true},
    {u"a{2,}b", "", u"aaaxaab", 0, "4:aab", true},
    {u"a+", "", u"bba", 0, "2:a", true},
    {u"\\w+(?=\\d)", "", u"ab cd1", 0, "3:cd", true},
};

TEST(RegExpMatch, TableInOneRunAndInOneStepSlices) {
  for (const MatchRow& row : kRows) {
    RegExpTestProgram compiled(row.pattern, row.flags);
    std::string name = RegExpTestEscape(row.pattern) + " on " + RegExpTestEscape(row.input);
    ASSERT_EQ(compiled.result, 0) << name;
    bool search = std::string_view(row.flags).find('y') == std::string_view::npos;
    RegExpTestRun whole = RegExpTestMatch(*compiled.program, row.input, row.start, search, 0);
    EXPECT_EQ(whole.outcome, row.expected) << name;
    RegExpTestRun sliced = RegExpTestMatch(*compiled.program, row.input, row.start, search, 1);
    EXPECT_EQ(sliced.outcome, row.expected) << name;
    // A search may see at once that no position can begin a match, and a
    // pattern of terms at fixed places alone matches without a step.
    if (compiled.program->FixedShape().width >= 0) {
      EXPECT_EQ(sliced.slices, 1) << name;
    } else if (std::string_view(row.expected) != "null") {
      EXPECT_GT(sliced.slices, 1) << name;
    }
  }
}

std::string JsonText(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

TEST(RegExpMatch, PlainRowsAgreeWithNode) {
  const char* program = R"(
const lines = require('fs').readFileSync(process.argv[2], 'utf8').split('\n').filter(l => l.length);
const esc = s => s.replace(/[^\x20-\x7e]/g, c => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
for (const line of lines) {
  const [p, f, s, start] = JSON.parse(line);
  const re = new RegExp(p, f + 'g');
  re.lastIndex = start;
  const r = re.exec(s);
  console.log(r ? r.index + ':' + r.map(x => x === undefined ? '~' : esc(x)).join('|') : 'null');
}
)";
  std::vector<std::string> input;
  std::vector<const MatchRow*> asked;
  for (const MatchRow& row : kRows) {
    if (!row.peer) continue;
    asked.push_back(&row);
    input.push_back("[" + JsonText(row.pattern) + ",\"" + row.flags + "\"," + JsonText(row.input) + "," +
                    std::to_string(row.start) + "]");
  }
  PeerRun run = RunPeer("node", program, input);
  ASSERT_TRUE(run.ok) << (run.lines.empty() ? "" : run.lines[0]);
  ASSERT_EQ(run.lines.size(), asked.size());
  for (size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(run.lines[i], asked[i]->expected) << RegExpTestEscape(asked[i]->pattern);
}

// A search skips positions where no match can begin; it must find what an
// anchored attempt at each position finds first.
TEST(RegExpMatch, SearchFindsWhatAttemptsAtEachPositionFind) {
  static const struct {
    const char16_t* pattern;
    const char* flags;
    const char16_t* input;
  } kSearches[] = {
      {u"abc", "i", u"xxaBC"},
      {u"\u00b5", "i", u"a\u00b5"},  // folds to U+039C, above the table
      {u"\u0178", "i", u"a\u00ff"},
      {u"[\u0100-\u0200]", "", u"ab\u0150"},
      {u"[^a]", "", u"aab"},
      {u"[^a]", "i", u"AAb"},
      {u"\\1(a)|b", "", u"xxb"},
      {u"(?=b)\\w", "", u"abc"},
      {u"(?!a)\\w", "", u"aab"},
      {u"a*b", "", u"xxaab"},
      {u"x|y*", "", u"abc"},
      {u"\\bfoo", "", u"afoo foo"},
      {u"^a", "m", u"b\na"},
      {u"$", "", u"ab"},
      {u"(ab|cd)+e", "", u"abcdcdabe"},
      {u"[a-z]+\\d", "", u"ABab1"},
      {u"(?:)", "", u""},
      {u"q", "", u"abc"},
  };
  for (const auto& row : kSearches) {
    RegExpTestProgram compiled(row.pattern, row.flags);
    ASSERT_EQ(compiled.result, 0);
    std::u16string_view text = row.input;
    std::string expected = "null";
    for (int32_t start = 0; start <= static_cast<int32_t>(text.size()) && expected == "null"; ++start)
      expected = RegExpTestMatch(*compiled.program, text, start, false, 0).outcome;
    std::string name = RegExpTestEscape(row.pattern) + " on " + RegExpTestEscape(text);
    EXPECT_EQ(RegExpTestMatch(*compiled.program, text, 0, true, 0).outcome, expected) << name;
    EXPECT_EQ(RegExpTestMatch(*compiled.program, text, 0, true, 1).outcome, expected) << name;
  }
}

TEST(RegExpMatch, CatastrophicPatternFinishesAcrossSlicesAlike) {
  RegExpTestProgram compiled(u"(a|aa)+(b)");
  ASSERT_EQ(compiled.result, 0);
  // The "b" every match needs stands after the run, so each attempt runs.
  std::u16string text = std::u16string(22, u'a') + u"cb";
  RegExpTestRun whole = RegExpTestMatch(*compiled.program, text, 0, true, 0);
  RegExpTestRun sliced = RegExpTestMatch(*compiled.program, text, 0, true, 1000);
  EXPECT_EQ(whole.outcome, "null");
  EXPECT_EQ(sliced.outcome, "null");
  EXPECT_GT(sliced.slices, 1000);
  text += u"b";
  EXPECT_EQ(RegExpTestMatch(*compiled.program, text, 0, true, 1000).outcome,
            RegExpTestMatch(*compiled.program, text, 0, true, 0).outcome);
  // With no "b" after the attempt's start none can match, and none runs.
  RegExpTestRun cut = RegExpTestMatch(*compiled.program, u"b" + std::u16string(40, u'a'), 0, true, 1000);
  EXPECT_EQ(cut.outcome, "null");
  EXPECT_EQ(cut.slices, 1);
}

// One state serves match after match, as a script's context keeps it: a
// matcher left by any earlier match, finished, dropped while suspended or
// grown on a long input, gives what a fresh one gives.
TEST(RegExpMatch, OneStateCarriesMatchAfterMatch) {
  RegExpTestProgram hard(u"(a|aa)+b");
  RegExpTestProgram long_run(u"(a)*b");
  ASSERT_EQ(hard.result, 0);
  ASSERT_EQ(long_run.result, 0);
  const std::u16string as = std::u16string(22, u'a') + u"cb";
  std::u16string long_text(100000, u'a');
  long_text += u"b";
  std::vector<int32_t> pairs;
  RegExpResumeState state;
  for (int round = 0; round < 3; ++round) {
    for (const MatchRow& row : kRows) {
      if (round == 1) {
        ASSERT_EQ(hard.program->Match(as, 0, &pairs, &state, 1000, true), -1);
        state.Clear();
      } else if (round == 2 && &row == &kRows[0]) {
        EXPECT_EQ(RegExpTestMatch(*long_run.program, long_text, 0, true, 1000, &state).outcome.substr(0, 2), "0:");
      }
      RegExpTestProgram compiled(row.pattern, row.flags);
      ASSERT_EQ(compiled.result, 0);
      bool search = std::string_view(row.flags).find('y') == std::string_view::npos;
      EXPECT_EQ(RegExpTestMatch(*compiled.program, row.input, row.start, search, round == 0 ? 1 : 1000, &state).outcome,
                row.expected)
          << RegExpTestEscape(row.pattern) << " in round " << round;
      EXPECT_FALSE(state.Suspended());
    }
  }
}

TEST(RegExpMatch, LongInputNeedsNoDeepStack) {
  // Every repetition pushes a frame and records captures: the frame chunks
  // and the capture pool grow and recycle without recursion.
  std::u16string text(200000, u'a');
  text += u"b";
  RegExpTestProgram compiled(u"(a)*b");
  ASSERT_EQ(compiled.result, 0);
  EXPECT_EQ(RegExpTestMatch(*compiled.program, text, 0, true, 0).outcome.substr(0, 2), "0:");
  RegExpTestProgram lazy(u"(?:(a)|b)*?c");
  ASSERT_EQ(lazy.result, 0);
  EXPECT_EQ(RegExpTestMatch(*lazy.program, text, 0, false, 0).outcome, "null");
}

TEST(RegExpMatch, ChoicesAcrossFrameChunksUnwindInOrder) {
  // Two hundred repetitions leave a choice each, many chunks of frames:
  // the last one given up decides, and a failure pops them all.
  std::u16string text;
  for (int i = 0; i < 100; ++i) text += u"ab";
  RegExpTestProgram found(u"(a|b)*bc");
  RegExpTestProgram missed(u"(a|b)*bd");
  ASSERT_EQ(found.result, 0);
  ASSERT_EQ(missed.result, 0);
  const std::string expected = "0:" + RegExpTestEscape(text + u"c") + "|a";
  for (int32_t budget : {0, 1, 7}) {
    EXPECT_EQ(RegExpTestMatch(*found.program, text + u"c", 0, true, budget).outcome, expected) << budget;
    EXPECT_EQ(RegExpTestMatch(*missed.program, text + u"c", 0, true, budget).outcome, "null") << budget;
  }
}

TEST(RegExpMatch, BudgetAndResumeState) {
  RegExpTestProgram compiled(u"(a+)+b");
  ASSERT_EQ(compiled.result, 0);
  // The "b" stands where no match can end on it, so every attempt runs.
  const std::u16string text = std::u16string(10, u'a') + u"cb";
  std::vector<int32_t> pairs;
  RegExpResumeState resume;
  // A budget of 1000 allows 999 steps a run; a suspended match waits in the
  // state with the text's length and start.
  EXPECT_EQ(compiled.program->Match(text, 2, &pairs, &resume, 1000, true), -1);
  EXPECT_TRUE(resume.Suspended());
  EXPECT_EQ(resume.length, 12);
  EXPECT_EQ(resume.start, 2);
  // Without a resume state the budget does not apply.
  EXPECT_EQ(compiled.program->Match(text, 0, &pairs, nullptr, 1000, true), 0);
  int32_t count;
  do count = compiled.program->Match(text, 2, &pairs, &resume, 1000, true);
  while (count < 0);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(resume.Suspended());
  // A start beyond the text finds nothing; one at its end may match empty.
  EXPECT_EQ(compiled.program->Match(text, 13, &pairs, nullptr, 0, true), 0);
  RegExpTestProgram empty(u"$");
  EXPECT_EQ(empty.program->Match(text, 12, &pairs, nullptr, 0, false), 1);
  EXPECT_EQ(pairs, (std::vector<int32_t>{12, 11}));
  // A suspended state offered a text of another length starts over on it.
  EXPECT_EQ(compiled.program->Match(text, 0, &pairs, &resume, 1000, true), -1);
  std::u16string shorter = u"aab";
  do count = compiled.program->Match(shorter, 1, &pairs, &resume, 1000, true);
  while (count < 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pairs, (std::vector<int32_t>{1, 2, 1, 1}));
  // Dropping a suspended state frees its matcher.
  RegExpResumeState dropped;
  EXPECT_EQ(compiled.program->Match(text, 0, &pairs, &dropped, 2, true), -1);
}

}  // namespace
