// The ES3 corpus in data/es3/: every program node --check accepts compiles
// here too. The extensions this compiler takes beyond the language are
// listed, each one a text node refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/script_engine_globals.h"

namespace {

bool NodeAccepts(const std::string& path) {
  const std::string command = "node --check " + path + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

Status CompileText(const std::string& source, int32_t* error) {
  ScriptEngineGlobals globals;
  if (globals.Init().IsError()) return STATUS_NO_MEMORY;
  const std::u16string text(source.begin(), source.end());
  const ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
  CompileRequest request;
  ScriptEngineStrings strings(globals);
  ScriptHeapRecordMaker maker(globals.heap);
  void* record = nullptr;
  Status status = CompileToRecord(&request, &segment, 1, &strings, &maker, &globals.peephole_scratch, &record);
  *error = request.error_code;
  return status;
}

TEST(PeerCorpusTest, EveryProgramNodeAcceptsCompiles) {
  int programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(NIMBO_TEST_DATA) + "/es3")) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    ASSERT_TRUE(NodeAccepts(path));
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // The corpus is ASCII but for escapes.
    int32_t error = 0;
    EXPECT_EQ(CompileText(bytes.str(), &error), STATUS_OK) << "error " << error;
    ++programs;
  }
  EXPECT_GE(programs, 6);
}

TEST(PeerCorpusTest, TheExtensionsCompileWhereNodeRefusesThem) {
  struct Extension {
    const char* what;
    const char* text;
  };
  const Extension extensions[] = {
      {"goto to a label", "outer: for (;;) { goto outer; }"},
      {"an array literal without commas", "var list = [1 2];"},
      {"a statement after an expression on its line", "x = 1 var y"},
  };
  const std::string path = testing::TempDir() + "/nimbo_extension.js";
  for (const Extension& extension : extensions) {
    SCOPED_TRACE(extension.what);
    std::ofstream(path) << extension.text;
    EXPECT_FALSE(NodeAccepts(path));
    int32_t error = 0;
    EXPECT_EQ(CompileText(extension.text, &error), STATUS_OK) << "error " << error;
  }
  std::filesystem::remove(path);
}

}  // namespace
