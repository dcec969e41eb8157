// The bridge's two recognisers that read captured groups. Their stored
// patterns capture nothing, so no block reaches them through the stored
// library; here the bridge's own source is compiled as the library is, with
// group-bearing patterns in place of those two, to run what follows a match.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/script/tests/native_test_support.h"

namespace {

constexpr const char* kFlash6 =
    "var navigator = {mimeTypes: {'application/x-shockwave-flash': {enabledPlugin: "
    "{description: 'Shockwave Flash 6.0 r79'}}}, plugins: []};";
constexpr const char* kNone = "var navigator = {mimeTypes: {}, plugins: []};";

std::string BridgeSource() {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/core/script/library/vbscript.js");
  std::stringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = source.find(from);
    if (at == std::string::npos) return false;
    source.replace(at, from.size(), to);
    return true;
  };
  // Recogniser 1: a global's name and a version; 4: the highest and lowest version.
  if (!replace("\"VB1_STRING\"", "\"VB1_([a-z]+)_(\\\\d+)\"") ||
      !replace("\"VB4_STRING\"", "\"VB4_(\\\\d+)_(\\\\d+)\"")) {
    return "";
  }
  return source;
}

CompiledFunctionCell* CompileAsLibrary(library_testing::LibraryShell& shell,
                                       const std::string& text) {
  std::u16string source(text.begin(), text.end());
  ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source.data()),
                              static_cast<uint32_t>(source.size())};
  CompileSource entry;
  entry.globals = &shell.g;
  entry.pieces = &segment;
  entry.piece_count = 1;
  entry.result_holder = &shell.holder;
  CompileRequest request;
  request.library_build = true;
  CompiledFunctionCell* program = nullptr;
  if (!RecoveryFrame::Run([&] { program = CompileProgram(entry, &request); }).IsOk())
    return nullptr;
  return program;
}

std::string RunBlock(const char* navigator, const std::string& block, int32_t budget) {
  const std::string bridge = BridgeSource();
  if (bridge.empty()) return "patterns not found";
  library_testing::LibraryShell shell;
  if (!shell.ready) return "no shell";
  CompiledFunctionCell* library = CompileAsLibrary(shell, bridge);
  if (library == nullptr) return "library compile error";
  if (shell.EvaluateProgram(library, 1000000, false) != "undefined") return "library run failed";
  const std::string call =
      "__Nimbo_Internal_NHVBS$164('NHVBS::BEGIN\\n" + block + "\\nNHVBS::END')";
  return native_testing::RunInRounds(shell,
                                     std::string("var window = this;") + navigator +
                                         "function show(name) { return typeof window[name] == "
                                         "'undefined' ? '-' : String(window[name]); }"
                                         "var outcome; try { " +
                                         call +
                                         "; outcome = 'ok'; } catch (e) { outcome = 'threw ' + e; }"
                                         "[outcome, show('flashy'), show('plugin'), "
                                         "show('dcmaxversion'), show('dcminversion')].join(' ')",
                                     budget);
}

TEST(VbScriptRecognisersTest, GroupsNameTheGlobalAndBoundTheVersionSearch) {
  struct Row {
    const char* navigator;
    const char* block;
    const char* expected;
  };
  const Row rows[] = {
      // Recogniser 1 sets the named global to the Flash test of its version.
      {kFlash6, "VB1_flashy_6", "ok true - - -"},
      {kFlash6, "VB1_flashy_7", "ok false - - -"},
      {kNone, "VB1_flashy_2", "ok false - - -"},
      // Recogniser 4 counts down from the highest version to the first
      // installed one; with none it ends one below the lowest.
      {kFlash6, "VB4_9_3", "ok - true 6 3"},
      {kFlash6, "VB4_6_3", "ok - true 6 3"},
      {kFlash6, "VB4_5_3", "ok - true 5 3"},
      {kFlash6, "VB4_9_7", "ok - false 6 7"},
      {kNone, "VB4_7_3", "ok - false 2 3"},
      // Without its groups' text neither accepts, and nothing else does.
      {kFlash6, "VB1_x", "threw NHVBS - - - -"},
      {kFlash6, "VB4_7", "threw NHVBS - - - -"},
  };
  for (const Row& row : rows) {
    for (int32_t budget : {1000000, 1}) {
      EXPECT_EQ(RunBlock(row.navigator, row.block, budget), row.expected)
          << row.block << " budget " << budget;
    }
  }
}

}  // namespace
