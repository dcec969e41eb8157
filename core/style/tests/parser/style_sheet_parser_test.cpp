/*
 * Runs the CSS parser over whole sheets, rule fragments, attribute and property texts, and checks
 * what reaches a RecordingParseTarget, the returned status and the console messages. Expected
 * results come from a data file of traces, from the uncut parse of the same text, or from a Python
 * script that reads the same sheets with cssutils. Tests that make allocations fail compare live
 * objects with reachable ones to find what a broken-off parse left behind. A document state
 * carries the strict mode and the attribute error count, and passes them on between parses where a
 * test shares it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/style/names/css_token_codes.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/base/strings/utf_convert.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_parse.h"
#include "testing/one_shot_oracle.h"
#include "core/style/testing/style_parse_run.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/testing/style_token_dump.h"
#include "core/url/service/url_module.h"

namespace {

// One case of the data file. The defaults hold for a case without header lines: a sheet, not
// strict.
struct GrammarCase {
  std::string name;
  std::string mode = "sheet";
  bool strict = false;
  std::u16string input;
  std::string expected;
};

// "=== name", then "mode: ..." and "strict" lines, the input, "---", the
// expected trace, messages and status.
std::vector<GrammarCase> ReadCases(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::vector<GrammarCase> cases;
  std::string line;
  std::string input;
  int part = 0;  // 1 header, 2 input, 3 expected
  while (std::getline(file, line)) {
    // A title line starts a new case in whatever part it stands, so neither an input nor an
    // expected trace can hold a line that begins with "=== ".
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({});
      cases.back().name = line.substr(4);
      input.clear();
      part = 1;
    } else if (part == 1 && line.rfind("mode: ", 0) == 0) {
      // Read in the header part alone: after the first input line, the same words are input.
      cases.back().mode = line.substr(6);
    } else if (part == 1 && line == "strict") {
      cases.back().strict = true;
    } else if (part >= 1 && part <= 2 && line == "---") {
      // The input is collected in dump form and converted once it is complete. If "---" follows
      // the header directly, an empty string is converted.
      cases.back().input = StyleTextFromDump(input);
      part = 3;
    } else if (part == 1 || part == 2) {
      // Line ends go between input lines, not after the last: "a {" and "}" become "a {\n}", so
      // the text ends without a newline.
      if (part == 2) input += "\n";
      input += line;
      part = 2;
    } else if (part == 3 && !line.empty() && line[0] != '#') {
      // Blank lines and lines starting with '#' are dropped from the expected part, while the
      // input keeps both.
      cases.back().expected += line + "\n";
    }
  }
  return cases;
}

class StyleSheetParserTest : public CoreFixture {
 protected:
  // The modules take their slots after the base set-up and before InitCore. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  // Each call gets a fresh document state, so the strict mode and error count of one case do not
  // reach the next.
  std::string Run(const GrammarCase& c, const std::vector<size_t>& cuts = {}) {
    MarkupDocState state;
    state.SetStandardsMode(c.strict);
    return RunStyleParse(c.input, cuts, c.mode, &state);
  }

  // The modules are installed by address, so they are members of the fixture, which outlasts
  // TearDown.
  ConsoleModule console_;
  UrlModule urls_;
};

// Gives 0 to 19 sorted offsets inside the text; equal ones may occur and are kept. A text of fewer
// than two units has no inner offset, and the range 1 to length - 1 would be invalid for it.
std::vector<size_t> RandomCuts(size_t length, std::mt19937* random) {
  std::vector<size_t> cuts;
  if (length < 2) return cuts;
  const size_t count = std::uniform_int_distribution<size_t>(0, 19)(*random);
  for (size_t i = 0; i < count; ++i) cuts.push_back(std::uniform_int_distribution<size_t>(1, length - 1)(*random));
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

TEST_F(StyleSheetParserTest, DataFileCasesGiveTheirTraceMessagesAndStatus) {
  const std::vector<GrammarCase> cases = ReadCases(std::string(NIMBO_TEST_DATA) + "/grammar.txt");
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const GrammarCase& c : cases) {
    EXPECT_EQ(Run(c), c.expected) << c.name;
  }
}

TEST_F(StyleSheetParserTest, SheetsCutIntoSegmentsGiveTheWholeTextsTrace) {
  // The fixed seed gives the same cuts from run to run with the same standard library, so a
  // failing round can be repeated.
  std::mt19937 random(53);
  for (const GrammarCase& c : ReadCases(std::string(NIMBO_TEST_DATA) + "/grammar.txt")) {
    // CssParseStyleSheet takes an array of pieces; the entry points for fragments and attributes
    // used in these tests take one text and a length.
    if (c.mode != "sheet") continue;
    for (int round = 0; round < 8; ++round) {
      const std::vector<size_t> cuts = RandomCuts(c.input.size(), &random);
      EXPECT_EQ(Run(c, cuts), c.expected) << c.name << " round " << round;
    }
  }
}

}  // namespace

namespace {

// Widens char by char without decoding, so it is for ASCII text; a UTF-8 sequence would become
// several units.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Nine statements of different kinds, so that the sweep meets allocations for selectors, media
// lists, functions and strings alike. The whole parse counts 8 rules and ends in a parse error;
// the test asserts both before it relies on them.
constexpr const char* kSweepSheet =
    "@charset \"utf-8\";\n@import url(a.css) screen;\n@namespace x \"http://example.com/x\";\n"
    "a.b > x|c:hover, #d [e=\"f\"]::before { color: red; margin: 0 1px !important }\n"
    "@media print and (min-width: 10px) { p { color: blue } }\n"
    "@page :left { margin: 1in }\n@font-face { font-family: x }\n"
    "q:nth-child(2n+1):not(.z) { content: counter(a) \"s\"; clip: rect(1px, 2px, 3px, 4px) }\n"
    "r { colour: red; color: rgba(1,2,3,0.5) }\n";

// Every allocation failing in turn: the parse answers out of memory or what
// the whole run answers, and what the sheet holds then is all that lives.
TEST_F(StyleSheetParserTest, FailedAllocationsLeaveOnlyWholeRulesBehind) {
  const std::u16string text = Wide(kSweepSheet);
  UrlHandle base;
  MarkupDocState state;
  RecordingParseTarget full;
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  const Status expected = CssParseStyleSheet(&full, base, &state, &whole, 1);
  ASSERT_EQ(expected, STATUS_CSS_PARSE_ERROR);
  ASSERT_EQ(full.RuleCount(), 8);
  const uint64_t failures = SweepAllocationFailures([&] {
    RecordingParseTarget target;
    const Status status = CssParseStyleSheet(&target, base, &state, &whole, 1);
    // A run that gets past its failed allocation must end as the full parse did, in a parse error;
    // STATUS_OK would be wrong for this sheet.
    EXPECT_TRUE(status == STATUS_NO_MEMORY || status == expected) << status.Value();
    // An object that was made but neither attached to the sheet nor released would be live yet not
    // reachable.
    EXPECT_EQ(target.LiveObjects(), target.ReachableObjects());
    EXPECT_LE(target.RuleCount(), full.RuleCount());
  });
  // Guards against a sweep that ends early and so tests next to nothing.
  EXPECT_GT(failures, 50u);
}

TEST_F(StyleSheetParserTest, FailedAllocationsInFragmentsAndAttributesLeaveNothing) {
  const std::u16string rule = Wide("@media screen { a { color: red } }");
  // The closing brace has no opening one, yet in strict mode the status expected below is
  // STATUS_OK.
  const std::u16string attribute = Wide("color: red; margin: 0 }");
  UrlHandle base;
  MarkupDocState state;
  state.SetStandardsMode(true);
  const uint64_t failures = SweepAllocationFailures([&] {
    RecordingParseTarget sheet;
    const Status status = CssParseText(&sheet, base, &state, nullptr, nullptr, false, CSS_START_RULE, rule.data(),
                                       static_cast<int32_t>(rule.size()));
    EXPECT_TRUE(status == STATUS_NO_MEMORY || status == STATUS_OK) << status.Value();
    EXPECT_EQ(sheet.LiveObjects(), sheet.ReachableObjects());

    // Without a sheet the declarations belong to the caller: the list comes back as the result, is
    // null after out of memory, and must be released before the count of live objects can be zero.
    RecordingParseTarget target(false);
    Status attribute_status = STATUS_OK;
    StyleHandle list = CssParseStyleAttribute(&target, attribute.data(), static_cast<int32_t>(attribute.size()),
                                              base, &state, &attribute_status);
    EXPECT_TRUE(attribute_status == STATUS_NO_MEMORY || attribute_status == STATUS_OK) << attribute_status.Value();
    if (attribute_status == STATUS_NO_MEMORY) {
      EXPECT_EQ(list, nullptr);
    }
    if (list) target.ReleaseDeclarationList(list);
    EXPECT_EQ(target.LiveObjects(), 0);
  });
  EXPECT_GT(failures, 10u);
}

// Each bracket kind 100,000 deep: the parse stack stops at its bound, the
// sheet fails, and memory stays within a small limit.
TEST_F(StyleSheetParserTest, DeepNestingFailsInBoundedMemory) {
  for (const char* open : {"{", "(", "["}) {
    std::u16string text = Wide("@x ");
    // Built before the limit is set, so the text's own memory is not part of the 1 MiB that the
    // parse may add.
    text.append(100000, static_cast<char16_t>(open[0]));
    UrlHandle base;
    RecordingParseTarget target;
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + 1024 * 1024, 0);
    const Status status = CssParseStyleSheet(&target, base, nullptr, &whole, 1);
    // Lifted before the checks, so that it binds the parse alone.
    CoreAllocator::SetLimits(0, 0);
    // STATUS_NO_MEMORY here would show that the heap limit, and not the stack bound, had ended the
    // parse.
    EXPECT_EQ(status, STATUS_CSS_PARSE_ERROR) << open;
    EXPECT_EQ(target.RuleCount(), 0);
    EXPECT_EQ(target.LiveObjects(), 0);
  }
}

// Well below the bound the stack grows from its first 32 entries and the
// nested blocks parse.
TEST_F(StyleSheetParserTest, NestingBelowTheStackBoundParses) {
  std::u16string text = Wide("@x ");
  text.append(2000, u'{');
  text.append(2000, u'}');
  text += Wide(" a { color: red }");
  RecordingParseTarget target;
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  EXPECT_EQ(CssParseStyleSheet(&target, UrlHandle(), nullptr, &whole, 1), STATUS_OK);
  // The one rule is the "a" rule: the skipped block adds none, and the parser has come back out of
  // all 2000 levels to read on.
  EXPECT_EQ(target.RuleCount(), 1);
}

TEST_F(StyleSheetParserTest, TheHundredthAttributeErrorOfADocumentEndsItsMessages) {
  MarkupDocState state;
  const std::u16string text = Wide("color: ;");
  UrlHandle base;
  MessageConsole* console = GetCoreConsole();
  const uint32_t before = console->Newest();
  // The rounds share one document state, since the limit counts the errors of a document, not of a
  // parse.
  for (int i = 0; i < 101; ++i) {
    RecordingParseTarget target(false);
    Status status = STATUS_OK;
    StyleHandle list = CssParseStyleAttribute(&target, text.data(), static_cast<int32_t>(text.size()), base,
                                              &state, &status);
    // The limit silences messages but does not change the status: the last round still reports its
    // error.
    EXPECT_EQ(status, STATUS_CSS_PARSE_ERROR);
    if (list) target.ReleaseDeclarationList(list);
  }
  EXPECT_EQ(state.CssAttributeErrorCount(), 100);
  // The 100 counted errors and the closing notice account for 101 entries. The difference is
  // unsigned, so it holds even if the console's numbers wrap.
  ASSERT_EQ(console->Newest() - before, 101u);
  const ConsoleEntry* last = console->GetEntry(console->Newest());
  EXPECT_EQ(std::u16string(last->message.CStr()), u"Too many CSS errors... bailing out.");
  EXPECT_EQ(std::u16string(last->context.CStr()), u"HTML style attribute");
  EXPECT_EQ(last->source, CONSOLE_SOURCE_CSS);
}

TEST_F(StyleSheetParserTest, APropertyValueParsesInQuirksModeAndLeavesTheDocumentStrict) {
  MarkupDocState state;
  state.SetStandardsMode(true);
  const std::u16string text = Wide("1px solid red");
  UrlHandle base;
  const uint64_t failures = SweepAllocationFailures([&] {
    RecordingParseTarget target(false);
    Status status = STATUS_OK;
    StyleHandle list = CssParsePropertyValue(&target, 24, text.data(), static_cast<int32_t>(text.size()), base,
                                             &state, &status);
    // Stands inside the sweep because the mode must be strict again on each way out, including
    // that of a parse cut short by a failed allocation.
    EXPECT_TRUE(state.StandardsMode());
    if (list) target.ReleaseDeclarationList(list);
    EXPECT_EQ(target.LiveObjects(), 0);
  });
  EXPECT_GT(failures, 0u);
}

TEST_F(StyleSheetParserTest, AnErrorMessageNamesItsSheetAndShowsTheLine) {
  const std::u16string text = Wide("a {\n\tcolor: rgba(1,2,3,0.5) }");
  UrlHandle base;
  // The target is given no address of its own, so the message takes that of the base.
  ASSERT_EQ(UrlModule::Current()->Facade()->GetUrlNarrow(&base, "http://example.com/a.html"), STATUS_OK);
  RecordingParseTarget target;
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  MessageConsole* console = GetCoreConsole();
  EXPECT_EQ(CssParseStyleSheet(&target, base, nullptr, &whole, 1), STATUS_CSS_PARSE_ERROR);
  const ConsoleEntry* entry = console->GetEntry(console->Newest());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::u16string(entry->context.CStr()), u"Inlined stylesheet");
  EXPECT_EQ(std::u16string(entry->url.CStr()), u"http://example.com/a.html");
  // The tab before "color" is shown as one blank, which keeps the dashes in step with the units of
  // the line.
  EXPECT_EQ(std::u16string(entry->message.CStr()),
            u"Declaration syntax error\n\nLine 2:\n   color: rgba(1,2,3,0.5) }\n  -------------------------^");
}

}  // namespace

namespace {

struct CorpusFile {
  std::string path;
  std::string bytes;
};

// Paths in the list are used as they stand, one a line. A file that reads as empty fails the check
// but stays in the result, so the callers still go through the other files.
std::vector<CorpusFile> Corpus() {
  std::vector<CorpusFile> files;
  std::istringstream corpus(ReadStyleTestFile(std::string(NIMBO_TEST_DATA) + "/corpus.txt"));
  std::string path;
  while (std::getline(corpus, path)) {
    if (path.empty() || path[0] == '#') continue;
    files.push_back({path, ReadStyleTestFile(path)});
    EXPECT_FALSE(files.back().bytes.empty()) << path << " is missing: tools/setup installs it";
  }
  return files;
}

TEST_F(StyleSheetParserTest, CorpusSheetsCutIntoSegmentsGiveTheWholeTextsTrace) {
  std::mt19937 random(1953);
  for (const CorpusFile& file : Corpus()) {
    const std::u16string text = StyleTextFromUtf8(file.bytes);
    MarkupDocState whole_state;
    // No expected trace is stored for these sheets; the uncut parse is the reference for the cut
    // ones.
    const std::string whole = RunStyleParse(text, {}, "sheet", &whole_state);
    // A trace that starts with this mark has to fail here: the cut runs could leave objects behind
    // too and would then compare equal.
    EXPECT_NE(whole.rfind(CSS_OBJECTS_LEFT_BEHIND, 0), 0u) << file.path;
    for (int round = 0; round < 3; ++round) {
      MarkupDocState state;
      EXPECT_EQ(RunStyleParse(text, RandomCuts(text.size(), &random), "sheet", &state), whole) << file.path;
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // The final line end adds no empty line, so texts with and without it split alike.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether ours is the oracle's lines with some of its "~ " lines left out;
// shown gets the oracle's lines with every one kept.
bool MatchesLeavingOutOptionalLines(const std::string& ours, const std::string& oracle, std::string* shown) {
  const std::vector<std::string> got = Lines(ours);
  std::vector<std::string> want = Lines(oracle);
  std::vector<bool> optional(want.size());
  shown->clear();
  for (size_t j = 0; j < want.size(); ++j) {
    // The mark is taken off before the comparison, which is against the bare line.
    optional[j] = want[j].rfind("~ ", 0) == 0;
    if (optional[j]) want[j].erase(0, 2);
    *shown += want[j] + "\n";
  }
  // reach[i * width + j]: got's first i lines are want's first j, some
  // optional ones left out.
  const size_t width = want.size() + 1;
  std::vector<char> reach((got.size() + 1) * width, 0);
  reach[0] = 1;
  // i goes up to got.size() itself, since optional lines may follow our last one and still have to
  // be stepped over. Both steps below raise j, so one pass in this order finds each entry complete
  // when it is read.
  for (size_t i = 0; i <= got.size(); ++i) {
    for (size_t j = 0; j < want.size(); ++j) {
      if (!reach[i * width + j]) continue;
      // Skipping and matching are both kept open. With ours "a" and the oracle's "~ a", "a",
      // settling for the first match would leave the required line over. Skipping sets reach[0 * 3
      // + 1], and the match from there sets reach[1 * 3 + 2], the last entry.
      if (optional[j]) reach[i * width + j + 1] = 1;
      if (i < got.size() && got[i] == want[j]) reach[(i + 1) * width + j + 1] = 1;
    }
  }
  return reach[got.size() * width + want.size()] != 0;
}

// Rule by rule the corpus gives what python3-cssutils reads: rule kinds,
// @media lists, known property names in order, but for the listed
// differences of cssutils_rules.py.
TEST_F(StyleSheetParserTest, CorpusRulesAgreeWithCssutils) {
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> ours;
  std::string list;
  int number = 0;
  for (const CorpusFile& file : Corpus()) {
    // The made-up name ties together a sheet's file, our description of it and the oracle's
    // section.
    const std::string name = "corpus" + std::to_string(number++) + ".css";
    files[name] = file.bytes;
    list += name + "\n";
    const std::u16string text = StyleTextFromUtf8(file.bytes);
    RecordingParseTarget target;
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    const Status status = CssParseStyleSheet(&target, UrlHandle(), nullptr, &whole, 1);
    // Parse errors are allowed: what the parser keeps of a sheet with errors is compared as well.
    EXPECT_NE(status, STATUS_NO_MEMORY);
    const TraceText form = target.DescribeForComparison();
    ours[name] = std::string(form.data(), form.size());
  }
  std::string properties;
  // Hands the script the parser's own property names, one a line in id order.
  for (int32_t id = 0; id < 208; ++id) properties += std::string(CssGetPropertyName(id)) + "\n";
  files["properties.txt"] = properties;
  std::string pseudo;
  // Codes run from 1 until the first without a name, so a gap in the codes would end the list
  // early.
  for (int32_t code = 1; CssGetPseudoClassName(code); ++code) pseudo += std::string(CssGetPseudoClassName(code)) + "\n";
  files["pseudo.txt"] = pseudo;
  files["list.txt"] = list;
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(ReadStyleTestFile(std::string(NIMBO_SOURCE_DIR) + "/core/style/testing/cssutils_rules.py"),
                               files, {}, 120000))
      << oracle.Error();
  const std::map<std::string, std::string> expected = SplitOracleSections(oracle.Output());
  int compared = 0;
  int with_optional_lines = 0;
  for (const auto& [name, form] : ours) {
    const auto found = expected.find(name);
    ASSERT_NE(found, expected.end()) << name;
    ++compared;
    with_optional_lines += found->second.find("~ ") != std::string::npos;
    std::string shown;
    if (MatchesLeavingOutOptionalLines(form, found->second, &shown)) continue;
    // Finds the first difference for the report. An optional line that ours leaves out counts as a
    // difference here, so the excerpt may start ahead of the line that really failed.
    size_t at = 0;
    while (at < form.size() && at < shown.size() && form[at] == shown[at]) ++at;
    size_t from = at;
    // Steps back over three line ends and stops on the third, so the excerpt opens with two whole
    // lines before the differing one. The offset fits both texts, as they are equal up to at.
    for (int lines = 0; from > 0 && lines < 3; --from) lines += form[from - 1] == '\n';
    ADD_FAILURE() << name << "\n ours:\n" << form.substr(from, at - from + 200) << "\n cssutils:\n"
                  << shown.substr(from, at - from + 200);
  }
  // Guards against a shrunken corpus, with which the loop would pass while comparing little.
  EXPECT_GT(compared, 50);
  // The sheets with vendor at-rules are compared too.
  EXPECT_GT(with_optional_lines, 0);
}

}  // namespace

namespace {

// Namespace texts past the scratch bound are ignored without a message.
TEST_F(StyleSheetParserTest, OverlongNamespaceTextsAreIgnored) {
  struct Case {
    std::string prefix;
    size_t uri_length;
    bool declared;
  };
  // The edges fit one bound of 8192 units for both texts with a null after each: "p" and 8189
  // units take 1 + 1 + 8189 + 1 = 8192, and one more is too many. Without a prefix, 8191 + 1 just
  // fits.
  const Case cases[] = {{"p", 8189, true}, {"p", 8190, false}, {"", 8191, true}, {"", 8192, false}};
  for (const Case& c : cases) {
    const std::string rule = "@namespace " + c.prefix + (c.prefix.empty() ? "" : " ") + "\"" +
                             std::string(c.uri_length, 'u') + "\";";
    const std::u16string text = Wide(rule);
    RecordingParseTarget target;
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    MessageConsole* console = GetCoreConsole();
    const uint32_t before = console->Newest();
    EXPECT_EQ(CssParseStyleSheet(&target, UrlHandle(), nullptr, &whole, 1), STATUS_OK);
    EXPECT_EQ(target.Trace().find("namespace") != TraceText::npos, c.declared) << c.prefix << c.uri_length;
    // Status and console are the same for a kept and an ignored rule; the trace is what tells them
    // apart.
    EXPECT_EQ(console->Newest(), before);
  }
}

}  // namespace

namespace {

// The object model's text setters: a rule's text replaces the rule in
// place, a selector text replaces only its selectors, an inserted rule goes
// before the position.
TEST_F(StyleSheetParserTest, FragmentsReplaceOrInsertAtTheirPosition) {
  const std::u16string sheet_text = Wide("a { color: red } b { color: blue }");
  RecordingParseTarget sheet;
  const CssTextPiece whole{sheet_text.data(), static_cast<int32_t>(sheet_text.size())};
  ASSERT_EQ(CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1), STATUS_OK);
  ASSERT_EQ(sheet.RuleCount(), 2);
  // In the trace these two rules are #5 and #10. The numbers follow from the order in which the
  // parser makes its objects, so a change there shifts them in the strings below.
  StyleHandle first = sheet.RuleAt(0);
  StyleHandle second = sheet.RuleAt(1);
  auto parse = [&](int32_t code, StyleHandle at, bool replace, const std::string& text) {
    const std::u16string wide = Wide(text);
    // The size before the parse marks where its own part of the trace begins, which is what is
    // returned.
    const size_t from = sheet.Trace().size();
    EXPECT_EQ(CssParseText(&sheet, UrlHandle(), nullptr, at, nullptr, replace, code, wide.data(),
                           static_cast<int32_t>(wide.size())),
              STATUS_OK)
        << text;
    return std::string(sheet.Trace().substr(from).data(), sheet.Trace().size() - from);
  };

  const std::string replaced = parse(CSS_START_STYLE_RULE, first, true, "p { margin: 0 }");
  // The new rule goes in before the old one is removed, so the old one still marks the position.
  // From here on first is no longer in the sheet and must not be used as a position.
  EXPECT_NE(replaced.find("insert #15 before #5 in sheet\nremove rule #5\n"), std::string::npos) << replaced;
  ASSERT_EQ(sheet.RuleCount(), 2);
  EXPECT_EQ(sheet.RuleAt(1), second);

  const std::string selectors = parse(CSS_START_SELECTOR, second, true, "q, r");
  // The rule leaves the index before its selectors change and comes back after the last one, so it
  // is not indexed with a half-changed list.
  EXPECT_NE(selectors.find("unindex #10\npseudo-elements #17 of #10\npseudo-elements #19 of #10\n"
                           "rule #10 selector #17\nrule #10 selector #19\nindex #10\n"),
            std::string::npos)
      << selectors;

  const std::string inserted = parse(CSS_START_RULE, second, false, "s { color: red }");
  EXPECT_NE(inserted.find(" before #10 in sheet\n"), std::string::npos) << inserted;
  EXPECT_EQ(sheet.RuleCount(), 3);
  // With replace false the rule given as position stays and moves up by one, from 1 to 2.
  EXPECT_EQ(sheet.RuleAt(2), second);
  EXPECT_EQ(sheet.LiveObjects(), sheet.ReachableObjects());
}

}  // namespace

namespace {

// Without a sheet the context says what the text was; a linked sheet's
// messages carry its own address.
TEST_F(StyleSheetParserTest, MessagesNameWhereTheTextCameFrom) {
  MessageConsole* console = GetCoreConsole();
  // Only an unknown function: no term is left, and the value is refused.
  const std::u16string value = Wide("foo(1)");
  MarkupDocState state;
  RecordingParseTarget declarations(false);
  Status status = STATUS_OK;
  StyleHandle list = CssParsePropertyValue(&declarations, 12, value.data(), static_cast<int32_t>(value.size()),
                                           UrlHandle(), &state, &status);
  // A refused value is reported to the console but is not a syntax error, so the status stays
  // STATUS_OK.
  EXPECT_EQ(status, STATUS_OK);
  if (list) declarations.ReleaseDeclarationList(list);
  const ConsoleEntry* refused = console->GetEntry(console->Newest());
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(std::u16string(refused->context.CStr()), u"DOM style property");
  // The opening is 35 units long, the two line ends included; the excerpt that follows is not
  // compared.
  EXPECT_EQ(std::u16string(refused->message.CStr()).substr(0, 35), u"Invalid value for property: COLOR\n\n");
  EXPECT_EQ(state.CssAttributeErrorCount(), 1);

  const std::u16string text = Wide("a { color: rgba(1,2,3,0.5) }");
  // The owner kind decides the context text, and the address set below goes into the message, as
  // the base is empty.
  RecordingParseTarget linked(true, false, StyleOwnerKind::kLinkElement);
  linked.SetHref("http://example.com/site.css");
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  EXPECT_EQ(CssParseStyleSheet(&linked, UrlHandle(), &state, &whole, 1), STATUS_CSS_PARSE_ERROR);
  const ConsoleEntry* entry = console->GetEntry(console->Newest());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::u16string(entry->context.CStr()), u"Linked-in stylesheet");
  EXPECT_EQ(std::u16string(entry->url.CStr()), u"http://example.com/site.css");
  // The sheet parse got the same state, but its error is not added to the count kept for attribute
  // and property texts.
  EXPECT_EQ(state.CssAttributeErrorCount(), 1);
}

}  // namespace
