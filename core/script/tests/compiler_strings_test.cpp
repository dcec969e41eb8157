/*
 * Runs the compiler's string interface against real engine globals instead of the plain test
 * strings. Names must come out as the identifier table's own cells, and ScriptEngineStrings must
 * keep them alive through a collection until it is destroyed. The fixture sets up the globals
 * before each test, and its record maker holds the constants in plain vectors, which do not
 * protect cells from the heap. The remaining tests cover predefined names and the wrapping of the
 * hidden variable counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/tests/compiler_test_support.h"

namespace {

std::u16string HiddenName(uint32_t number) {
  std::u16string name = u".T";
  // Writes the number as eight letters from A for 0 to P for 15, lowest four bits first: 1 gives
  // ".TBAAAAAAA" and 0x12 gives ".TCBAAAAAA".
  for (int digit = 0; digit < 8; ++digit) name += static_cast<char16_t>(u'A' + ((number >> (4 * digit)) & 15));
  return name;
}

class CompilerStringsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on globals that are not set up.
  void SetUp() override { ASSERT_TRUE(globals.Init().IsOk()); }

  Status Run(ScriptEngineStrings* strings, std::string_view source) {
    text.assign(source.begin(), source.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
    return CompileToRecord(&request, &segment, 1, strings, &maker, &scratch, &program);
  }
  // Whether any record's constants hold the cell.
  bool InConstants(const ScriptCell* cell) const {
    for (const TestRecord& record : maker.records) {
      for (const EngineValue& value : record.constants) {
        // Compares addresses and not texts, so an equal string in another cell does not count.
        if (value.IsString() && value.AsCell() == cell) return true;
      }
    }
    return false;
  }

  ScriptEngineGlobals globals;
  std::u16string text;
  CompileRequest request;
  TestRecordMaker maker;
  ScriptPeepholeScratch scratch;
  void* program = nullptr;
};

// A for-in in a function takes hidden variables, whose names are interned.
constexpr std::string_view PROGRAM =
    "var alpha = 'greeting';\n"
    "function beta(gamma) { for (var k in gamma) alpha += k; return alpha }\n"
    "beta.delta = 1;";

TEST_F(CompilerStringsTest, CompiledNamesAreTheTableIdentifiersAndSurviveACollectionWhileHeld) {
  request.switches.debug_info = false;
  uint32_t hidden_before = globals.hidden_variable_counter;
  Own<ScriptEngineStrings> strings = MakeOwn<ScriptEngineStrings>(globals);
  ASSERT_TRUE(strings);
  ASSERT_EQ(Run(strings.get(), PROGRAM), STATUS_OK);
  ASSERT_NE(program, nullptr);

  const std::u16string_view names[] = {u"alpha", u"beta", u"delta"};
  for (std::u16string_view name : names) {
    ScriptIdentifier* identifier = globals.identifiers.Find(name);
    ASSERT_NE(identifier, nullptr) << std::string(name.begin(), name.end());
    EXPECT_TRUE(InConstants(identifier)) << std::string(name.begin(), name.end());
  }
  // The same text interns to the same cell.
  EXPECT_EQ(strings->InternName(u"alpha").AsCell(), globals.identifiers.Find(u"alpha"));

  // Each hidden variable took its own number from the engine's counter, and
  // the function declared it by its name.
  uint32_t hidden_after = globals.hidden_variable_counter;
  ASSERT_GT(hidden_after, hidden_before);
  // The counter is raised before its value is handed out, so the first number taken is one above
  // the value read before the compile.
  std::u16string hidden_name = HiddenName(hidden_before + 1);
  EXPECT_NE(globals.identifiers.Find(hidden_name), nullptr);

  const ScriptCell* literal = nullptr;
  for (const TestRecord& record : maker.records) {
    for (const EngineValue& value : record.constants) {
      // Names and literals both answer IsString, and only the cell kind tells them apart.
      if (value.IsString() && value.AsCell()->Kind() == CELL_KIND_STRING) literal = value.AsCell();
    }
  }
  ASSERT_NE(literal, nullptr);
  EXPECT_EQ(StringText(static_cast<const StringCell*>(literal)), u"greeting");

  // The strings object is still alive here, and so the names, the hidden name and the literal must
  // all survive.
  globals.heap.Collect(false);
  for (std::u16string_view name : names) EXPECT_NE(globals.identifiers.Find(name), nullptr);
  EXPECT_NE(globals.identifiers.Find(hidden_name), nullptr);
  EXPECT_EQ(StringText(static_cast<const StringCell*>(literal)), u"greeting");

  // Once the compile lets go, nothing else reaches the names.
  strings.reset();
  // The records still list these cells but do not keep them alive, so their string constants must
  // not be read after this collection.
  globals.heap.Collect(false);
  for (std::u16string_view name : names) EXPECT_EQ(globals.identifiers.Find(name), nullptr);
  EXPECT_EQ(globals.identifiers.Find(hidden_name), nullptr);
}

TEST_F(CompilerStringsTest, PredefinedNamesAreSharedAndTextsReadForBothKinds) {
  ScriptEngineStrings strings(globals);
  EngineValue length = strings.InternName(u"length");
  EXPECT_EQ(length.AsCell(), globals.identifiers.Find(u"length"));
  EXPECT_EQ(strings.StringText(length), u"length");
  EngineValue made = strings.MakeString(u"length");
  // MakeString makes a new cell even when an identifier with the same text exists.
  EXPECT_NE(made.AsCell(), length.AsCell());
  EXPECT_EQ(strings.StringText(made), u"length");
  EXPECT_TRUE(made.IsString());
  EXPECT_TRUE(length.IsString());
}

TEST_F(CompilerStringsTest, HiddenVariableNumbersSkipZeroWhenTheCounterWraps) {
  ScriptEngineStrings strings(globals);
  globals.hidden_variable_counter = 0xfffffffeu;
  EXPECT_EQ(strings.NextHiddenVariable(), 0xffffffffu);
  // The increment after 0xffffffff would give 0, which is skipped, so the next number is 1 and the
  // counter holds 1 as well.
  EXPECT_EQ(strings.NextHiddenVariable(), 1u);
  EXPECT_EQ(globals.hidden_variable_counter, 1u);
}

}  // namespace
