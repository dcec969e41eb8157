// Operand tables of the value rules against node: every binary operator
// over every pair of a list of primitives (-0, NaN, the int32 edges and
// numeric and other strings among them, each integer both as an int32 and
// as a double), the unary operators and typeof.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/script/interpreter/script_values.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"
#include "core/script/tests/peer_runner.h"

namespace {

// A primitive as node writes it, and how ours is made.
struct Operand {
  // Pasted into the node program as source, so a string operand carries its own quotes.
  const char* literal;
  // The kind decides which field below counts: number for BOOLEAN, INT32 and DOUBLE, text for
  // STRING. The literal alone cannot tell an int32 1 from a double 1.
  enum Kind { UNDEFINED, NULL_VALUE, BOOLEAN, INT32, DOUBLE, STRING } kind;
  double number;
  const char16_t* text;
};

// The values are picked to meet the edges of the rules: 2147483647 + 1 leaves the int32 range,
// 65536 * 65536 is 2^32, and 4294967297 wraps to 1 in the bit operators. "10" and "9" order one
// way as strings and the other way once either side is a number.
const Operand kOperands[] = {
    {"undefined", Operand::UNDEFINED, 0, nullptr},
    {"null", Operand::NULL_VALUE, 0, nullptr},
    {"true", Operand::BOOLEAN, 1, nullptr},
    {"false", Operand::BOOLEAN, 0, nullptr},
    {"0", Operand::INT32, 0, nullptr},
    {"0", Operand::DOUBLE, 0, nullptr},
    {"-0", Operand::DOUBLE, -0.0, nullptr},
    {"1", Operand::INT32, 1, nullptr},
    {"1", Operand::DOUBLE, 1, nullptr},
    {"-1", Operand::INT32, -1, nullptr},
    {"3", Operand::INT32, 3, nullptr},
    {"-7", Operand::INT32, -7, nullptr},
    {"2.5", Operand::DOUBLE, 2.5, nullptr},
    {"-2.5", Operand::DOUBLE, -2.5, nullptr},
    {"0.1", Operand::DOUBLE, 0.1, nullptr},
    {"NaN", Operand::DOUBLE, NAN, nullptr},
    {"Infinity", Operand::DOUBLE, INFINITY, nullptr},
    {"-Infinity", Operand::DOUBLE, -INFINITY, nullptr},
    {"2147483647", Operand::INT32, 2147483647, nullptr},
    {"2147483647", Operand::DOUBLE, 2147483647, nullptr},
    {"-2147483648", Operand::INT32, -2147483648.0, nullptr},
    {"2147483648", Operand::DOUBLE, 2147483648.0, nullptr},
    {"4294967295", Operand::DOUBLE, 4294967295.0, nullptr},
    {"4294967297", Operand::DOUBLE, 4294967297.0, nullptr},
    {"65536", Operand::INT32, 65536, nullptr},
    {"1e21", Operand::DOUBLE, 1e21, nullptr},
    {"-1e-7", Operand::DOUBLE, -1e-7, nullptr},
    {"\"\"", Operand::STRING, 0, u""},
    {"\"0\"", Operand::STRING, 0, u"0"},
    {"\"-0\"", Operand::STRING, 0, u"-0"},
    {"\"1\"", Operand::STRING, 0, u"1"},
    {"\"10\"", Operand::STRING, 0, u"10"},
    {"\"9\"", Operand::STRING, 0, u"9"},
    {"\" 12 \"", Operand::STRING, 0, u" 12 "},
    {"\"0x10\"", Operand::STRING, 0, u"0x10"},
    {"\"1e3\"", Operand::STRING, 0, u"1e3"},
    {"\"abc\"", Operand::STRING, 0, u"abc"},
    {"\"abd\"", Operand::STRING, 0, u"abd"},
    {"\"Infinity\"", Operand::STRING, 0, u"Infinity"},
    {"\"NaN\"", Operand::STRING, 0, u"NaN"},
    {"\"true\"", Operand::STRING, 0, u"true"},
};

// Each enumerator is also the index of its source text in kOperators, so the two lists must keep
// the same order and length.
enum Op {
  ADD, SUBTRACT, MULTIPLY, DIVIDE, MODULO, BIT_AND, BIT_OR, BIT_XOR, SHIFT_LEFT, SHIFT_RIGHT, SHIFT_RIGHT_UNSIGNED,
  LESS, LESS_OR_EQUAL, GREATER, GREATER_OR_EQUAL, EQUALS, NOT_EQUALS, STRICT_EQUALS, STRICT_NOT_EQUALS
};
const char* const kOperators[] = {"+",  "-", "*",  "/",  "%",  "&",  "|",   "^",   "<<", ">>",
                                  ">>>", "<", "<=", ">", ">=", "==", "!=", "===", "!=="};

class PeerValuesTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on globals that
  // failed to initialise.
  void SetUp() override { ASSERT_TRUE(globals.Init().IsOk()); }

  // Builds our value for an operand. The return after the switch is reached only by a kind outside
  // the enum.
  EngineValue Make(const Operand& operand) {
    switch (operand.kind) {
      case Operand::UNDEFINED: return EngineValue::Undefined();
      case Operand::NULL_VALUE: return EngineValue::Null();
      case Operand::BOOLEAN: return EngineValue::Boolean(operand.number != 0);
      case Operand::INT32: return EngineValue::Int32(static_cast<int32_t>(operand.number));
      case Operand::DOUBLE: return EngineValue::Number(operand.number);
      case Operand::STRING: return EngineValue::Reference(TAG_STRING, MakeString(globals, operand.text));
    }
    return EngineValue::Undefined();
  }

  // As the node program writes a result: a type letter and the value.
  std::string Text(const EngineValue& value) {
    // The type letter keeps results apart that print alike: the number 1 is "n:1" and the string
    // "1" is "s:1".
    if (value.IsBoolean()) return value.AsBoolean() ? "b:true" : "b:false";
    if (value.IsString()) {
      std::u16string_view text = StringText(static_cast<StringCell*>(value.AsCell()));
      // Each UTF-16 unit is cut to one char, which loses nothing here because the table and the
      // results made from it are ASCII.
      return "s:" + std::string(text.begin(), text.end());
    }
    if (value.IsNumber()) {
      double number = value.AsNumber();
      // Negative zero needs its own text, since -0 == 0 and its ordinary number text is "0". The
      // node program makes the same exception through Object.is.
      if (number == 0 && std::signbit(number)) return "n:-0";
      char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
      return std::string("n:") + ScriptNumberToString(buffer, number);
    }
    // Any other kind of value gives a text that the node program cannot print, so it is sure to be
    // reported as a mismatch.
    return "?";
  }
  static std::string Truth(bool value) { return value ? "b:true" : "b:false"; }

  // Runs our function for the operator at this index of kOperators and gives its result in the
  // form the node program prints.
  std::string Apply(int op, const EngineValue& a, const EngineValue& b) {
    switch (op) {
      // Addition is the one operator here that may join strings, and the one call that is handed
      // globals.
      case ADD: return Text(ScriptAdd(globals, a, b));
      case SUBTRACT: return Text(ScriptSubtract(a, b));
      case MULTIPLY: return Text(ScriptMultiply(a, b));
      case DIVIDE: return Text(ScriptDivide(a, b));
      case MODULO: return Text(ScriptModulo(a, b));
      case BIT_AND: return Text(ScriptBitAnd(a, b));
      case BIT_OR: return Text(ScriptBitOr(a, b));
      case BIT_XOR: return Text(ScriptBitXor(a, b));
      case SHIFT_LEFT: return Text(ScriptShiftLeft(a, b));
      case SHIFT_RIGHT: return Text(ScriptShiftRight(a, b));
      case SHIFT_RIGHT_UNSIGNED: return Text(ScriptShiftRightUnsigned(a, b));
      // Each relation is asked for separately, because with NaN one is not the opposite of
      // another: NaN < 1 and NaN >= 1 are both false.
      case LESS: return Truth(ScriptCompare(RELATION_LESS, a, b));
      case LESS_OR_EQUAL: return Truth(ScriptCompare(RELATION_LESS_OR_EQUAL, a, b));
      case GREATER: return Truth(ScriptCompare(RELATION_GREATER, a, b));
      case GREATER_OR_EQUAL: return Truth(ScriptCompare(RELATION_GREATER_OR_EQUAL, a, b));
      case EQUALS: return Truth(ScriptEquals(a, b) == LOOSE_EQUAL);
      // Any answer other than LOOSE_EQUAL counts as unequal.
      case NOT_EQUALS: return Truth(ScriptEquals(a, b) != LOOSE_EQUAL);
      case STRICT_EQUALS: return Truth(ScriptStrictEquals(a, b));
      case STRICT_NOT_EQUALS: return Truth(!ScriptStrictEquals(a, b));
    }
    return "?";
  }

  ScriptEngineGlobals globals;
};

// The node half of Text: evaluates each line as one expression and prints one typed result for it,
// so output line i belongs to input line i. The filter drops the empty piece after the last
// newline.
constexpr const char* kShow = R"(
const show = r => typeof r === "boolean" ? "b:" + r
                : typeof r === "string" ? "s:" + r
                : Object.is(r, -0) ? "n:-0" : "n:" + String(r);
const fs = require("fs");
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n").filter(l => l);
const out = lines.map(line => show(eval(line)));
process.stdout.write(out.join("\n") + "\n");
)";

TEST_F(PeerValuesTest, BinaryOperatorsEqualNodesOverEveryPair) {
  std::vector<std::string> input;
  std::vector<std::string> ours;
  // The loop bound comes from the operator texts. With 19 operators and 41 operands the test sends
  // 19 * 41 * 41 = 31939 expressions in a single node run.
  for (int op = 0; op < static_cast<int>(std::size(kOperators)); ++op) {
    for (const Operand& a : kOperands) {
      for (const Operand& b : kOperands) {
        input.push_back(std::string("(") + a.literal + ") " + kOperators[op] + " (" + b.literal + ")");
        // Pushed together with its expression, so that one index finds the input, our text and
        // node's line.
        ours.push_back(Apply(op, Make(a), Make(b)));
      }
    }
  }
  PeerRun node = RunPeer("node", kShow, input);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), input.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    // The count covers all mismatches while printing stops after 30, as one wrong rule can fail
    // hundreds of pairs.
    if (ours[i] != node.lines[i] && ++mismatches <= 30) {
      ADD_FAILURE() << input[i] << ": ours " << ours[i] << ", node " << node.lines[i];
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(PeerValuesTest, UnaryOperatorsAndTypeOfEqualNodes) {
  std::vector<std::string> input;
  std::vector<std::string> ours;
  for (const Operand& a : kOperands) {
    const EngineValue value = Make(a);
    // The parentheses matter: without them a minus before the literal -1 would read as the
    // decrement --1, a syntax error that would end the whole node run.
    input.push_back(std::string("-(") + a.literal + ")");
    ours.push_back(Text(ScriptNegate(value)));
    input.push_back(std::string("~(") + a.literal + ")");
    ours.push_back(Text(ScriptBitNot(value)));
    input.push_back(std::string("typeof (") + a.literal + ")");
    std::u16string_view type = StringText(ScriptTypeOf(globals, value));
    // The type name is not an EngineValue, so its "s:" prefix is written here and not by Text.
    ours.push_back("s:" + std::string(type.begin(), type.end()));
    input.push_back(std::string("!(") + a.literal + ")");
    ours.push_back(Truth(!value.ToBoolean()));
    input.push_back(std::string("+(") + a.literal + ")");
    // Unary plus is the plain conversion to a number. Wrapping the result again lets Text handle
    // -0 and NaN.
    ours.push_back(Text(EngineValue::Number(value.ToNumber())));
  }
  PeerRun node = RunPeer("node", kShow, input);
  ASSERT_TRUE(node.ok);
  ASSERT_EQ(node.lines.size(), input.size());
  for (size_t i = 0; i < input.size(); ++i) EXPECT_EQ(ours[i], node.lines[i]) << input[i];
}

}  // namespace
