#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/parser/css_parse.h"
#include "core/style/testing/style_parse_run.h"
#include "core/style/testing/style_token_dump.h"
#include "core/url/service/url_module.h"

namespace {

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
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({});
      cases.back().name = line.substr(4);
      input.clear();
      part = 1;
    } else if (part == 1 && line.rfind("mode: ", 0) == 0) {
      cases.back().mode = line.substr(6);
    } else if (part == 1 && line == "strict") {
      cases.back().strict = true;
    } else if (part >= 1 && part <= 2 && line == "---") {
      cases.back().input = StyleTextFromDump(input);
      part = 3;
    } else if (part == 1 || part == 2) {
      if (part == 2) input += "\n";
      input += line;
      part = 2;
    } else if (part == 3 && !line.empty() && line[0] != '#') {
      cases.back().expected += line + "\n";
    }
  }
  return cases;
}

class StyleSheetParserTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  std::string Run(const GrammarCase& c, const std::vector<size_t>& cuts = {}) {
    MarkupDocState state;
    state.SetStandardsMode(c.strict);
    return RunStyleParse(c.input, cuts, c.mode, &state);
  }

  ConsoleModule console_;
  UrlModule urls_;
};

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
  ASSERT_FALSE(cases.empty());
  for (const GrammarCase& c : cases) {
    EXPECT_EQ(Run(c), c.expected) << c.name;
  }
}

TEST_F(StyleSheetParserTest, SheetsCutIntoSegmentsGiveTheWholeTextsTrace) {
  std::mt19937 random(53);
  for (const GrammarCase& c : ReadCases(std::string(NIMBO_TEST_DATA) + "/grammar.txt")) {
    if (c.mode != "sheet") continue;
    for (int round = 0; round < 8; ++round) {
      const std::vector<size_t> cuts = RandomCuts(c.input.size(), &random);
      EXPECT_EQ(Run(c, cuts), c.expected) << c.name << " round " << round;
    }
  }
}

}  // namespace
