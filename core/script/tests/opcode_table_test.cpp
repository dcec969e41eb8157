#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/script/compiler/script_token.h"
#include "core/script/interpreter/opcode.h"

namespace {

TEST(OpcodeTable, CoversEveryValueOnceWithEightGaps) {
  std::set<std::string> names;
  int gaps = 0;
  for (unsigned code = 0; code < OPCODE_COUNT; ++code) {
    const OpcodeInfo* info = FindOpcodeInfo(code);
    if (info == nullptr) {
      ++gaps;
      continue;
    }
    EXPECT_TRUE(names.insert(info->name).second) << info->name;
  }
  EXPECT_EQ(gaps, 8);
  EXPECT_EQ(names.size(), 199u);
  for (unsigned gap : {60u, 70u, 77u, 105u, 114u, 194u, 195u, 204u}) EXPECT_EQ(FindOpcodeInfo(gap), nullptr) << gap;
  EXPECT_EQ(FindOpcodeInfo(207), nullptr);
  EXPECT_EQ(FindOpcodeInfo(255), nullptr);
}

struct ListedOpcode {
  unsigned code;
  std::string name;
  std::string stack;
  bool budget;
};

// The instruction set as its description lists it, kept as data beside
// this test.
std::vector<ListedOpcode> ListedOpcodes() {
  std::ifstream file(NIMBO_TEST_DATA "/opcode_table.txt");
  EXPECT_TRUE(file.good());
  std::vector<ListedOpcode> listed;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ListedOpcode opcode;
    std::string budget;
    fields >> opcode.code >> opcode.name >> opcode.stack >> budget;
    opcode.budget = budget == "budget";
    listed.push_back(opcode);
  }
  return listed;
}

TEST(OpcodeTable, EveryOpcodeHasItsListedNameStackEffectAndProperties) {
  const std::set<std::string> three_word = {"PushDouble"};
  const std::set<std::string> unconditional = {"Jump", "JumpBack", "Return", "Throw", "ReturnFromFinally", "JumpFar"};
  const std::set<std::string> far = {"JumpFarIfFalse", "JumpFarIfTrue", "JumpFar", "CallFinallyFar", "EnterTryFar"};
  const std::vector<ListedOpcode> listed = ListedOpcodes();
  EXPECT_EQ(listed.size(), 199u);
  for (const ListedOpcode& opcode : listed) {
    SCOPED_TRACE(opcode.name);
    const OpcodeInfo* info = FindOpcodeInfo(opcode.code);
    ASSERT_NE(info, nullptr) << opcode.code;
    EXPECT_EQ(std::string(info->name), opcode.name);
    EXPECT_EQ((info->flags & OPCODE_THREE_WORD) != 0, three_word.count(opcode.name) == 1);
    EXPECT_EQ((info->flags & OPCODE_UNCONDITIONAL) != 0, unconditional.count(opcode.name) == 1);
    EXPECT_EQ((info->flags & OPCODE_FAR) != 0, far.count(opcode.name) == 1);
    EXPECT_EQ((info->flags & OPCODE_BUDGET) != 0, opcode.budget);
    int effect = 99;
    const Opcode op = static_cast<Opcode>(opcode.code);
    if (opcode.stack == "none") {
      EXPECT_FALSE(InstructionStackEffect(MakeInstruction(op), &effect));
    } else if (opcode.stack == "-(n+1)") {
      ASSERT_TRUE(InstructionStackEffect(MakeIndexCountInstruction(op, 3, 0), &effect));
      EXPECT_EQ(effect, -4);
    } else {
      ASSERT_TRUE(InstructionStackEffect(MakeInstruction(op), &effect));
      EXPECT_EQ(effect, std::stoi(opcode.stack));
    }
  }
}

TEST(OpcodeTable, StackEffects) {
  struct Case {
    InstructionWord word;
    int effect;
  };
  const Case cases[] = {
      {MakeIndexCountInstruction(Opcode::Call, 0, 0), -1},
      {MakeIndexCountInstruction(Opcode::Call, 3, 2), -4},
      {MakeInstruction(Opcode::Nop13), 1},
      {MakeInstruction(Opcode::Nop196), 0},
      {MakeInstruction(Opcode::Nop197), 1},
      {MakeInstruction(Opcode::Nop198), 0},
      {MakeInstruction(Opcode::GetScopedVarWithThis), 2},
      {MakeInstruction(Opcode::CompareSubstrings), -4},
      {MakeInstruction(Opcode::PutNameDynamic), -3},
      {MakeInstruction(Opcode::MakeTime), -3},
      {MakeInstruction(Opcode::Random), 1},
      {MakeInstruction(Opcode::DefineGetter), -2},
      {MakeInstruction(Opcode::LookupSetter), -1},
  };
  for (const Case& c : cases) {
    int effect = 99;
    ASSERT_TRUE(InstructionStackEffect(c.word, &effect)) << FindOpcodeInfo(InstructionOpcode(c.word))->name;
    EXPECT_EQ(effect, c.effect) << FindOpcodeInfo(InstructionOpcode(c.word))->name;
  }
  int effect = 0;
  EXPECT_FALSE(InstructionStackEffect(MakeInstruction(Opcode::NativeStep, 1), &effect));
  EXPECT_FALSE(InstructionStackEffect(MakeInstruction(Opcode::ReturnFromNative), &effect));
  EXPECT_FALSE(InstructionStackEffect(60, &effect));
}

TEST(OpcodeTable, OperandForms) {
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::PushInt))->form, OPERAND_SIGNED);
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::AddInt))->form, OPERAND_SIGNED);
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::GetLocal))->form, OPERAND_HIGH_INDEX);
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::DebugEvent))->form, OPERAND_POSITION_KIND);
  for (Opcode op : {Opcode::Call, Opcode::NewError, Opcode::GetScopedVar, Opcode::PutScopedVar, Opcode::GetName,
                    Opcode::PutName, Opcode::DeclareVar, Opcode::DeleteName, Opcode::GetNameOrUndefined}) {
    EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(op))->form, OPERAND_INDEX_COUNT)
        << FindOpcodeInfo(static_cast<unsigned>(op))->name;
  }
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::JumpBackIfFalse))->form, OPERAND_BACKWARD);
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::EnterTry))->form, OPERAND_FORWARD);
  EXPECT_EQ(FindOpcodeInfo(static_cast<unsigned>(Opcode::EnterTryFar))->form, OPERAND_HOLDER);
}

TEST(InstructionWord, FieldsReadBack) {
  InstructionWord push = MakeSignedInstruction(Opcode::PushInt, OPERAND_MIN);
  EXPECT_EQ(InstructionOpcode(push), 33u);
  EXPECT_EQ(SignedOperand(push), OPERAND_MIN);
  EXPECT_EQ(SignedOperand(MakeSignedInstruction(Opcode::AddInt, -1)), -1);
  EXPECT_EQ(SignedOperand(MakeSignedInstruction(Opcode::AddInt, OPERAND_MAX)), OPERAND_MAX);
  EXPECT_EQ(UnsignedOperand(MakeSignedInstruction(Opcode::AddInt, -1)), 0xffffffu);

  InstructionWord error = MakeIndexCountInstruction(Opcode::NewError, 4, 5);
  EXPECT_EQ(error, 0x05000428u);
  EXPECT_EQ(OperandIndex(error), 4u);
  EXPECT_EQ(OperandCount(error), 5u);

  InstructionWord local = MakeInstruction(Opcode::GetLocal, 0x1234u << 8);
  EXPECT_EQ(HighIndexOperand(local), 0x1234u);

  InstructionWord event = MakeInstruction(Opcode::DebugEvent, (5u << 21) | 0x1fffff);
  EXPECT_EQ(PositionOperand(event), 0x1fffffu);
  EXPECT_EQ(EventKindOperand(event), 5u);
}

struct OperatorRow {
  const char* text;
  uint32_t kind, precedence, binary, unary;
  TokenCode code;
};
constexpr OperatorRow kOperators[] = {
#define PLAIN_TOKEN(name, kind, text)
#define OPERATOR_TOKEN(name, text, kind, precedence, binary, unary, code) {text, kind, precedence, binary, unary, code},
#include "core/script/compiler/tokens.def"
#undef PLAIN_TOKEN
#undef OPERATOR_TOKEN
};

TEST(TokenTable, OperatorCodesRecomputeFromTheirFields) {
  EXPECT_EQ(std::size(kOperators), 45u);
  std::set<uint32_t> kinds;
  for (const OperatorRow& row : kOperators) {
    EXPECT_EQ(MakeOperatorToken(row.kind, row.precedence, row.binary, row.unary), row.code) << row.text;
    EXPECT_EQ(TokenKind(row.code), row.kind) << row.text;
    EXPECT_EQ(TokenPrecedence(row.code), row.precedence) << row.text;
    EXPECT_EQ(TokenBinaryOperator(row.code), row.binary) << row.text;
    EXPECT_EQ(TokenUnaryOperator(row.code), row.unary) << row.text;
    EXPECT_TRUE(kinds.insert(row.kind).second) << row.text;
  }
  // Operator kinds run 0 to 44 with no gap.
  EXPECT_EQ(*kinds.begin(), 0u);
  EXPECT_EQ(*kinds.rbegin(), 44u);
}

TEST(TokenTable, CompoundAssignmentsCarryThePlainOperator) {
  EXPECT_EQ(TokenBinaryOperator(TOKEN_BIT_OR_ASSIGN), TokenBinaryOperator(TOKEN_BIT_OR));
  EXPECT_EQ(TokenBinaryOperator(TOKEN_SHIFT_RIGHT_UNSIGNED_ASSIGN), TokenBinaryOperator(TOKEN_SHIFT_RIGHT_UNSIGNED));
  EXPECT_EQ(TokenBinaryOperator(TOKEN_ADD_ASSIGN), TokenBinaryOperator(TOKEN_PLUS));
  EXPECT_EQ(TOKEN_DIVIDE_ASSIGN, 0x18106u);
  EXPECT_EQ(TOKEN_DIVIDE, 0x186A3u);
}

}  // namespace
