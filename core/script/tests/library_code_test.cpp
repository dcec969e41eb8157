// Library records built from their words and token lists, and the table
// FillLibraryCodes fills.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/base/status/raise.h"
#include "core/script/host/script_engine.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/library/script_function_code.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

// Checks library function records from two sides. The first tests hand small token lists to
// BuildFromTokens and look at the constants, names and flags that come out, or at the refusal. The
// later ones have FillLibraryCodes or an engine start fill the whole table and check its slots.
// The fixture uses globals of its own, without starting an engine, and a raise is caught by a
// RecoveryFrame around the call. W turns a pointer, to text or to a builder function, into a word
// of a token list.
#define W(p) reinterpret_cast<LibraryWord>(p)

// Records point at these words and do not copy them, so the array needs static storage to outlive
// every record built on it.
constexpr uint32_t CODE[2] = {MakeInstruction(Opcode::PushUndefined), MakeInstruction(Opcode::Return)};

class LibraryCodeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g.Init().IsOk()); }

  // Takes an identifier or a string cell only: whatever is not an identifier is read as a string.
  // It narrows each unit to a char, so text beyond ASCII has to be compared through StringText.
  std::string Text(ScriptCell* cell) {
    std::u16string_view text = cell->Kind() == CELL_KIND_IDENTIFIER ? static_cast<ScriptIdentifier*>(cell)->Text()
                                                                    : StringText(static_cast<StringCell*>(cell));
    return std::string(text.begin(), text.end());
  }
  // The index is the constant's place in the token list and is not checked against the count.
  ScriptCell* Constant(CompiledFunctionCell* record, uint32_t i) {
    return static_cast<CellArrayCell*>(record->constants)->Cells()[i];
  }

  ScriptEngineGlobals g;
};

// Its address goes into a function token, and the outer build calls it to get the nested record.
// The list sets the slots and adds no constant, which matches the constant count of 0 passed here;
// the one parameter tells this record from the outer one, which has two.
CompiledFunctionCell* BuildNested(ScriptEngineGlobals& globals) {
  static constexpr LibraryWord tokens[] = {LIBRARY_TOKEN_SLOTS, 1, 0xffff, LIBRARY_TOKEN_END};
  return ScriptFunctionCode::BuildFromTokens(globals, nullptr, 5, 1, CODE, 2, 0, 1, tokens);
}

TEST_F(LibraryCodeTest, TokensFillTheConstantsInOrder) {
  // The slots token takes two words, the slot count 4 and the arguments slot 2, and adds no
  // constant. The pair 9, 999 adds none either, as the name after it lands at index 1. That leaves
  // nine constants, the count passed below: two names, two strings, the empty string, 1141, the
  // function, 1001 and 1266.
  const LibraryWord tokens[] = {
      LIBRARY_TOKEN_SLOTS, 4, 2, LIBRARY_TOKEN_NAME, W("alpha"), 9, 999, LIBRARY_TOKEN_NAME16, W(u"b\u00e9ta"),
      LIBRARY_TOKEN_STRING, W("gamma"), LIBRARY_TOKEN_STRING16, W(u"d\u00e9lta"), LIBRARY_TOKEN_EMPTY_STRING, 1141,
      LIBRARY_TOKEN_FUNCTION, W(&BuildNested), 1001, 1266, LIBRARY_TOKEN_END};
  CompiledFunctionCell* record = nullptr;
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                record = ScriptFunctionCode::BuildFromTokens(g, nullptr, 5, 2, CODE, 2, 9, 3, tokens);
              }).IsOk());
  // The builder adds the trust bit to the flag word it is given.
  EXPECT_EQ(record->flags, 5 | LIBRARY_RECORD_TRUST);
  EXPECT_EQ(record->parameter_count, 2);
  EXPECT_EQ(record->slot_count, 4);
  EXPECT_EQ(record->arguments_slot, 2);
  EXPECT_EQ(record->stack_size, 3u);
  // The words stay in their table.
  EXPECT_EQ(record->code, CODE);
  EXPECT_EQ(record->code_length, 2u);
  // Names are the interned cells; strings are new strings.
  EXPECT_EQ(Constant(record, 0), g.identifiers.FindOrIntern(std::string_view("alpha")));
  EXPECT_EQ(Constant(record, 1), g.identifiers.FindOrIntern(std::u16string_view(u"b\u00e9ta")));
  EXPECT_EQ(Constant(record, 2)->Kind(), CELL_KIND_STRING);
  EXPECT_EQ(Text(Constant(record, 2)), "gamma");
  EXPECT_EQ(Constant(record, 3)->Kind(), CELL_KIND_STRING);
  EXPECT_EQ(StringText(static_cast<StringCell*>(Constant(record, 3))), u"d\u00e9lta");
  EXPECT_EQ(Text(Constant(record, 4)), "");
  // 1001 + n is predefined name n: 140 "length", 0 "Array", 265 "null".
  EXPECT_EQ(Constant(record, 5), g.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH));
  EXPECT_EQ(Constant(record, 6)->Kind(), CELL_KIND_PROGRAM);
  EXPECT_EQ(static_cast<CompiledFunctionCell*>(Constant(record, 6))->parameter_count, 1);
  EXPECT_EQ(Text(Constant(record, 7)), "Array");
  EXPECT_EQ(Text(Constant(record, 8)), "null");
}

TEST_F(LibraryCodeTest, ParameterNamesTakeTheNamesThatFollow) {
  // The parameter names token takes as many names as the record has parameters, here two: "x" and
  // 1141, which is predefined name 140, "length". They do not count as constants, so the constant
  // count passed is 1 and "s" stands at index 0.
  const LibraryWord tokens[] = {LIBRARY_TOKEN_PARAMETER_NAMES, LIBRARY_TOKEN_NAME, W("x"), 1141,
                                LIBRARY_TOKEN_STRING, W("s"), LIBRARY_TOKEN_END};
  CompiledFunctionCell* record = nullptr;
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                record = ScriptFunctionCode::BuildFromTokens(g, nullptr, 2, 2, CODE, 2, 1, 1, tokens);
              }).IsOk());
  auto* names = static_cast<CellArrayCell*>(record->parameter_names);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->count, 2u);
  EXPECT_EQ(Text(names->Cells()[0]), "x");
  EXPECT_EQ(Text(names->Cells()[1]), "length");
  EXPECT_EQ(Text(Constant(record, 0)), "s");
  EXPECT_EQ(record->flags, 2 | LIBRARY_RECORD_TRUST);
}

TEST_F(LibraryCodeTest, AListThatDoesNotFitItsRecordIsRefused) {
  struct Case {
    const char* what;
    uint32_t constants;
    std::vector<LibraryWord> tokens;
  };
  // The number is the constant count promised to the builder, and every record has two parameters.
  // The third list therefore ends one name short. In the last two, 1267 would be predefined name
  // 266, one past "null" at 265, and 1000 lies just below the first, 1001.
  const Case cases[] = {
      {"one constant too many", 1, {LIBRARY_TOKEN_EMPTY_STRING, LIBRARY_TOKEN_EMPTY_STRING, LIBRARY_TOKEN_END}},
      {"one constant missing", 2, {LIBRARY_TOKEN_EMPTY_STRING, LIBRARY_TOKEN_END}},
      {"parameter names missing", 0, {LIBRARY_TOKEN_PARAMETER_NAMES, LIBRARY_TOKEN_NAME, W("x"), LIBRARY_TOKEN_END}},
      {"past the predefined names", 1, {1267, LIBRARY_TOKEN_END}},
      {"before them", 1, {1000, LIBRARY_TOKEN_END}},
  };
  for (const Case& c : cases) {
    Status status = RecoveryFrame::Run(
        [&] { ScriptFunctionCode::BuildFromTokens(g, nullptr, 2, 2, CODE, 2, c.constants, 1, c.tokens.data()); });
    EXPECT_EQ(status, STATUS_ERROR) << c.what;
  }
}

// Parameter counts of the slots held in script, by the library's tables.
struct Shape {
  // Both ends are included: {13, 21, 1} says that slots 13 to 21 take one parameter each.
  int first;
  int last;
  uint16_t parameters;
};
// Slots left out here (34 to 52, 99, 100, 145, 146 and those past 167) are checked by the second
// loop of the test below, so a slot that changes sides must change in both places.
constexpr Shape SHAPES[] = {
    {0, 2, 0}, {3, 4, 1}, {5, 5, 0}, {6, 6, 1}, {7, 8, 0}, {9, 9, 2}, {10, 10, 1}, {11, 11, 2}, {12, 12, 0},
    {13, 21, 1}, {22, 23, 0}, {24, 24, 7}, {25, 25, 0}, {26, 26, 1}, {27, 27, 7}, {28, 33, 0}, {53, 55, 1},
    {56, 57, 2}, {58, 59, 3}, {60, 61, 4}, {62, 63, 1}, {64, 65, 2}, {66, 66, 1}, {67, 68, 3}, {69, 69, 0},
    {70, 70, 1}, {71, 75, 0}, {76, 76, 2}, {77, 78, 1}, {79, 79, 2}, {80, 92, 1}, {93, 93, 2}, {94, 98, 1},
    {101, 102, 2}, {103, 112, 1}, {113, 113, 0}, {114, 115, 1}, {116, 118, 0}, {119, 121, 1}, {122, 123, 2},
    {124, 125, 1}, {126, 127, 2}, {128, 130, 1}, {131, 131, 0}, {132, 133, 1}, {134, 134, 0}, {135, 141, 1}, {142, 142, 2}, {143, 143, 1},
    {144, 144, 2}, {147, 148, 0}, {149, 149, 1}, {150, 150, 2}, {151, 159, 0}, {160, 164, 1}, {165, 166, 2},
    {167, 167, 3},
};

TEST_F(LibraryCodeTest, EverySlotInScriptHasTheShapeOfItsTable) {
  // The slots become roots before they are filled, by address, so the collector finds whatever
  // record is stored there later. Without this the collection below could free the records that
  // the test goes on to read.
  for (ScriptCell*& slot : g.library_code) g.heap.AddRootSlot(&slot);
  ASSERT_TRUE(RecoveryFrame::Run([&] { ScriptEngine::FillLibraryCodes(g); }).IsOk());
  // Every reference of the records survives a collection.
  g.heap.Collect(false);
  std::set<int> in_script;
  for (const Shape& shape : SHAPES) {
    for (int slot = shape.first; slot <= shape.last; ++slot) {
      in_script.insert(slot);
      auto* record = static_cast<CompiledFunctionCell*>(g.library_code[slot]);
      ASSERT_NE(record, nullptr) << slot;
      // A native that hands over: its script version has the shape.
      if ((record->flags & 0xff) == 64) {
        EXPECT_EQ(record->parameter_count, shape.parameters) << slot;
        // From here on the checks apply to the script version, since the native record itself has
        // flag word 64 and would fail them.
        record = static_cast<CompiledFunctionCell*>(record->native_script);
        ASSERT_NE(record, nullptr) << slot;
      }
      EXPECT_EQ(record->parameter_count, shape.parameters) << slot;
      EXPECT_EQ(record->flags & LIBRARY_RECORD_TRUST, LIBRARY_RECORD_TRUST) << slot;
      uint32_t flags = record->flags & ~uint32_t{LIBRARY_RECORD_TRUST};
      EXPECT_TRUE(flags == 5 || flags == 1 || flags == 2 || flags == 7) << slot << " flags " << flags;
      // These two bodies do not begin with EnsureStack; their words are compared one by one at the
      // end of the test.
      if (slot == 72 || slot == 73) continue;
      // The stack size is held twice, in the record and in the first instruction's operand, and
      // the two must agree.
      EXPECT_EQ(record->code[0], MakeInstruction(Opcode::EnsureStack, record->stack_size)) << slot;
      auto* constants = static_cast<CellArrayCell*>(record->constants);
      for (uint32_t i = 0; i < constants->count; ++i) EXPECT_NE(constants->Cells()[i], nullptr) << slot;
    }
  }
  // The natives hold a step routine in a record of flag word 64.
  for (int slot = 0; slot < SCRIPT_LIBRARY_SLOTS; ++slot) {
    // A slot outside the shapes is either a native in the ranges named here or must be empty, so a
    // newly filled slot fails until it is listed.
    if (in_script.count(slot)) continue;
    auto* record = static_cast<CompiledFunctionCell*>(g.library_code[slot]);
    if ((slot >= 34 && slot <= 52) || slot == 99 || slot == 100 || slot == 145 || slot == 146) {
      ASSERT_NE(record, nullptr) << slot;
      EXPECT_EQ(record->flags & 0xff, 64) << slot;
      EXPECT_NE(record->native_step, 0u) << slot;
    } else {
      EXPECT_EQ(record, nullptr) << slot;
    }
  }
  // Keeps the low byte, which leaves out the trust bit. It does not follow native_script, so a
  // native that hands over would give 64 here.
  auto flags = [&](int slot) { return static_cast<CompiledFunctionCell*>(g.library_code[slot])->flags & 0xff; };
  EXPECT_EQ(flags(74), 2);   // Function
  EXPECT_EQ(flags(78), 2);   // eval
  EXPECT_EQ(flags(70), 7);   // the error constructor
  EXPECT_EQ(flags(142), 1);  // replace, with its nested function
  EXPECT_EQ(flags(164), 1);  // the VBScript bridge, with its recognisers
  // setYear and setFullYear are two functions.
  EXPECT_NE(g.library_code[66], g.library_code[67]);
  // Function.prototype answers undefined; the construct behaviour throws
  // TypeError 4.
  auto* prototype = static_cast<CompiledFunctionCell*>(g.library_code[72]);
  auto* construct = static_cast<CompiledFunctionCell*>(g.library_code[73]);
  EXPECT_EQ(prototype->code[0], 0x0000001Eu);
  EXPECT_EQ(prototype->code[1], 0x00000009u);
  EXPECT_EQ(construct->code[0], 0x05000428u);
  EXPECT_EQ(construct->code[1], 0x0000000Cu);
}

// The installer an engine start has unless a test sets another.
TEST(LibraryEngineTest, AStartedEngineHoldsTheLibraryAndItsServiceFunctions) {
  ASSERT_TRUE(ScriptEngine::Start().IsOk());
  ScriptEngineGlobals* globals = ScriptEngine::Globals();
  // After the start these are EXPECT checks, so a failure still reaches Shutdown and leaves no
  // running engine to the next test.
  for (int slot = ScriptEngineGlobals::FIRST_HELPER_CODE; slot < SCRIPT_LIBRARY_SLOTS; ++slot) {
    EXPECT_NE(globals->library_code[slot], nullptr) << slot;
  }
  EXPECT_NE(globals->library_code[142], nullptr);
  ScriptEngine::Shutdown();
}

#undef W

}  // namespace
