// The instruction sequences of expression trees.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/script/compiler/script_node.h"
#include "core/script/compiler/script_parser.h"

namespace {

constexpr uint32_t kReferenceError = 3;
constexpr uint32_t kMessageLvalueRequired = 56;
constexpr uint32_t kCallPlain = 0;
constexpr uint32_t kCallMethod = 1;
constexpr uint32_t kCallConstruct = 2;

// One row of code for a binary operator. The left conversion is emitted before the right operand's
// code, so at run time the left value is already converted when the right one is evaluated.
struct BinaryCode {
  Opcode after_left;
  uint32_t left_operand;
  Opcode after_right;
  uint32_t right_operand;
  Opcode operation;
};

// By binary operator number, 3 to 25; rows 14 and 15 are the logical
// operators, which have code of their own.
constexpr BinaryCode kBinary[] = {
    {Opcode::ToPrimitiveHint, 0, Opcode::ToPrimitiveHint, 0, Opcode::Add},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::Subtract},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::Multiply},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::Divide},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::Modulo},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::BitAnd},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::BitOr},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::BitXor},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::ShiftLeft},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::ShiftRight},
    {Opcode::ToPrimitiveNumber, 0, Opcode::ToPrimitiveNumber, 0, Opcode::ShiftRightUnsigned},
    {Opcode::Nop, 0, Opcode::Nop, 0, Opcode::Nop},
    {Opcode::Nop, 0, Opcode::Nop, 0, Opcode::Nop},
    {Opcode::Nop, 0, Opcode::Nop, 0, Opcode::StrictEquals},
    {Opcode::Nop, 0, Opcode::Nop, 0, Opcode::StrictNotEquals},
    {Opcode::Nop, 0, Opcode::Nop, 0, Opcode::Equals},
    {Opcode::Nop, 0, Opcode::Nop, 0, Opcode::NotEquals},
    {Opcode::ToPrimitiveHint, 2, Opcode::ToPrimitiveHint, 2, Opcode::Less},
    {Opcode::ToPrimitiveHint, 2, Opcode::ToPrimitiveHint, 2, Opcode::LessOrEqual},
    {Opcode::ToPrimitiveHint, 2, Opcode::ToPrimitiveHint, 2, Opcode::Greater},
    {Opcode::ToPrimitiveHint, 2, Opcode::ToPrimitiveHint, 2, Opcode::GreaterOrEqual},
    {Opcode::Nop, 0, Opcode::CheckType, 0, Opcode::InstanceOf},
    {Opcode::ToPropertyKey, 0, Opcode::CheckType, 0, Opcode::In},
};

// The row is the operator number less OP_ADD: operator 4 reads row 1, Subtract. The caller must
// pass a number from 3 to 25.
const BinaryCode& BinaryRow(uint32_t op) { return kBinary[op - OP_ADD]; }

// What the generator knows of an expression's value, weakest first: a
// primitive never leaves the loop for a conversion, a number is also what
// the number conversion would make of it.
enum KnownValue : uint32_t { KNOWN_NOTHING, KNOWN_PRIMITIVE, KNOWN_NUMBER };

// Chains of assignments and conditionals are looked into this far.
constexpr int kKnownValueDepth = 8;

// Depends on the enum running from weakest to strongest: a number and a primitive together give
// KNOWN_PRIMITIVE.
KnownValue Weaker(KnownValue a, KnownValue b) { return a < b ? a : b; }

// Binary operator numbers 4 to 13 (- * / % and the bit and shift
// operators) always give numbers; the rest (+, comparisons, in,
// instanceof) primitives.
KnownValue BinaryResult(uint32_t op) {
  // Both bounds are exclusive. Addition is left out because it may join strings, so its result is
  // only known to be primitive.
  return op > OP_ADD && op < OP_LOGICAL_OR ? KNOWN_NUMBER : KNOWN_PRIMITIVE;
}

// Judges by the tree alone, before any code runs. KNOWN_NOTHING costs at most one needless
// conversion, while claiming too much would drop a conversion the operation needs, so null nodes,
// unlisted kinds and chains that are too deep all give KNOWN_NOTHING.
KnownValue KnownValueOf(const ScriptNode* node, int depth = 0) {
  if (node == nullptr || depth > kKnownValueDepth) return KNOWN_NOTHING;
  switch (node->kind) {
    case NODE_NUMBER: return KNOWN_NUMBER;
    case NODE_STRING:
    case NODE_NULL:
    case NODE_TRUE:
    case NODE_FALSE: return KNOWN_PRIMITIVE;
    case NODE_COMMA: return KnownValueOf(node->b, depth + 1);
    // Either branch may run, so only what holds for both is claimed: a number in one and a string
    // in the other give KNOWN_PRIMITIVE.
    case NODE_CONDITIONAL: return Weaker(KnownValueOf(node->b, depth + 1), KnownValueOf(node->c, depth + 1));
    default: break;
  }
  const uint32_t op = node->SubKind();
  switch (node->Class()) {
    case NODE_CLASS_BINARY: return BinaryResult(op);
    case NODE_CLASS_LOGICAL:
      // instanceof arrives in the logical class but gives a boolean. The logical operators yield
      // one of their operands, so the weaker of the two counts.
      if (op == OP_INSTANCEOF) return KNOWN_PRIMITIVE;
      return Weaker(KnownValueOf(node->a, depth + 1), KnownValueOf(node->b, depth + 1));
    case NODE_CLASS_UNARY: return op == OP_NOT ? KNOWN_PRIMITIVE : KNOWN_NUMBER;
    case NODE_CLASS_WORD_UNARY: return KNOWN_PRIMITIVE;
    case NODE_CLASS_PREFIX:
    case NODE_CLASS_POSTFIX: return KNOWN_NUMBER;
    // A plain assignment has the value of its right side, a compound one the result of its
    // operator: a -= b is a number, a += b only a primitive.
    case NODE_CLASS_ASSIGN: return op == OP_ASSIGN ? KnownValueOf(node->b, depth + 1) : BinaryResult(op);
    default: return KNOWN_NOTHING;
  }
}

// A conversion that would leave the value as it is.
bool ConversionDoesNothing(Opcode conversion, uint32_t operand, const ScriptNode* value) {
  const KnownValue known = KnownValueOf(value);
  if (conversion == Opcode::ToPrimitiveHint) return known >= KNOWN_PRIMITIVE;
  // With operand 0 only a number passes through unchanged; a string constant is primitive but
  // still has to be converted.
  if (conversion == Opcode::ToPrimitiveNumber) return known >= (operand == 0 ? KNOWN_NUMBER : KNOWN_PRIMITIVE);
  // All other words are kept. That includes the Nop entries of the table, so an equality operator
  // still passes a Nop to Emit after each operand.
  return false;
}

bool IsAccessor(uint32_t kind) {
  return kind == NODE_GETTER_NAME || kind == NODE_GETTER_INDEX || kind == NODE_SETTER_NAME ||
         kind == NODE_SETTER_INDEX;
}
bool IsIndexed(uint32_t kind) {
  return kind == NODE_PROPERTY_INDEX || kind == NODE_GETTER_INDEX || kind == NODE_SETTER_INDEX;
}

}  // namespace

// A null value means that nothing is known of the operand, so the conversion is emitted.
void ScriptParser::GenConversion(Opcode conversion, uint32_t operand, const ScriptNode* value) {
  if (!ConversionDoesNothing(conversion, operand, value)) U()->Emit(conversion, operand);
}

// Called once after each operand, while that operand's value is on top of the stack, and before
// GenBinaryOperation.
void ScriptParser::GenBinaryWord(uint32_t op, bool after_right, const ScriptNode* operand) {
  const BinaryCode& row = BinaryRow(op);
  if (after_right) {
    GenConversion(row.after_right, row.right_operand, operand);
  } else {
    GenConversion(row.after_left, row.left_operand, operand);
  }
}

void ScriptParser::GenBinaryOperation(uint32_t op) { U()->Emit(BinaryRow(op).operation); }

// The object of a member, and the key of a member by key.
void ScriptParser::GenReference(ScriptNode* member) {
  // Leaves the object for a member by name, and the object with the key above it for a member by
  // key. The object is converted before the key expression runs, so a conversion that fails stops
  // the code before the key has any effect.
  GenExpression(member->a);
  U()->Emit(Opcode::ToObject);
  if (member->kind == NODE_MEMBER_KEY) {
    GenExpression(member->b);
    U()->Emit(Opcode::ToPropertyKey);
  }
}

// Emits the code of a tree by recursion, with CheckDepth called at every level to bound the
// nesting. Callers count on exactly one value being left on the stack, which they then pop, copy
// or consume; a kind added here has to keep to that on every path.
void ScriptParser::GenExpression(ScriptNode* node) {
  CheckDepth();
  ScriptCodeUnit* unit = U();
  switch (node->kind) {
    case NODE_IDENTIFIER: unit->EmitGetName(0, node->value); return;
    case NODE_MEMBER_NAME:
      GenReference(node);
      unit->EmitGetProperty(node->value);
      return;
    case NODE_MEMBER_KEY:
      GenReference(node);
      unit->Emit(Opcode::GetElement);
      return;
    case NODE_STRING: unit->Emit(Opcode::PushStringConstant, node->index); return;
    case NODE_REGEXP: unit->Emit(Opcode::PushRegExpLiteral, node->index); return;
    case NODE_NULL: unit->Emit(Opcode::PushNull); return;
    case NODE_TRUE: unit->EmitBoolean(true); return;
    case NODE_FALSE: unit->EmitBoolean(false); return;
    case NODE_NUMBER: unit->EmitValue(node->value); return;
    case NODE_THIS: unit->Emit(Opcode::PushThis); return;
    case NODE_FUNCTION: unit->Emit(Opcode::NewClosure, node->scope->constant_index); return;
    case NODE_HIDDEN_READ: unit->Emit(Opcode::GetActivationVar, node->index); return;
    case NODE_INTRINSIC: {
      uint32_t count = 0;
      GenArguments(node->list, &count);
      // The node's index is a whole instruction word, appended as it stands after the arguments.
      // The argument count is not encoded.
      unit->Buffer()->Append(node->index);
      // Every expression leaves one value.
      if (node->has_hole) unit->Emit(Opcode::PushUndefined);
      return;
    }
    case NODE_COMMA:
      GenExpression(node->a);
      unit->Emit(Opcode::Pop);
      GenExpression(node->b);
      return;
    case NODE_CONDITIONAL: {
      // Only one branch runs and each leaves one value, so the stack has the same height at the
      // end label either way.
      uint32_t otherwise = unit->NewLabel();
      uint32_t end = unit->NewLabel();
      GenExpression(node->a);
      unit->Emit(Opcode::ToBoolean);
      unit->EmitJumpIfFalse(otherwise);
      GenExpression(node->b);
      unit->EmitJump(end);
      unit->PlaceLabel(otherwise);
      GenExpression(node->c);
      unit->PlaceLabel(end);
      return;
    }
    case NODE_DECLARATORS: GenDeclarators(node); return;
    case NODE_ARRAY: GenArrayLiteral(node); return;
    case NODE_OBJECT: GenObjectLiteral(node); return;
    case NODE_CALL:
    case NODE_NEW: GenCall(node); return;
    case NODE_BUILT_ASSIGN: GenAssignment(node); return;
    default: break;
  }
  uint32_t op = node->SubKind();
  switch (node->Class()) {
    case NODE_CLASS_BINARY:
      // For a - 2 this gives the read of a, ToPrimitiveNumber, the constant 2 and Subtract. The
      // second conversion is dropped because a number literal is already a number.
      GenExpression(node->a);
      GenBinaryWord(op, false, node->a);
      GenExpression(node->b);
      GenBinaryWord(op, true, node->b);
      GenBinaryOperation(op);
      return;
    case NODE_CLASS_LOGICAL: {
      if (op == OP_INSTANCEOF) {
        GenExpression(node->a);
        GenBinaryWord(op, false, node->a);
        GenExpression(node->b);
        GenBinaryWord(op, true, node->b);
        GenBinaryOperation(op);
        return;
      }
      uint32_t end = unit->NewLabel();
      GenExpression(node->a);
      // The test uses up a copy, because the result is the operand itself and not a boolean. In 5
      // || f() the jump is taken with 5 left on the stack and f is not called; in 0 || f() the 0
      // is popped and the call's value takes its place.
      unit->Emit(Opcode::Dup);
      unit->Emit(Opcode::ToBoolean);
      if (op == OP_LOGICAL_OR) {
        unit->EmitJumpIfTrue(end);
      } else {
        unit->EmitJumpIfFalse(end);
      }
      unit->Emit(Opcode::Pop);
      GenExpression(node->b);
      unit->PlaceLabel(end);
      return;
    }
    case NODE_CLASS_UNARY:
      GenExpression(node->a);
      switch (op) {
        case OP_BIT_NOT:
          GenConversion(Opcode::ToPrimitiveNumber, 0, node->a);
          unit->Emit(Opcode::BitNot);
          break;
        case OP_NOT:
          unit->Emit(Opcode::ToBoolean);
          unit->Emit(Opcode::Not);
          break;
        case OP_PLUS:
          GenConversion(Opcode::ToPrimitiveNumber, 0, node->a);
          // Unary plus is nothing but the number conversion, so no operation follows it.
          unit->Emit(Opcode::Nop);
          break;
        default:
          GenConversion(Opcode::ToPrimitiveNumber, 0, node->a);
          unit->Emit(Opcode::Negate);
          break;
      }
      return;
    case NODE_CLASS_WORD_UNARY: {
      ScriptNode* operand = node->a;
      if (op == OP_VOID) {
        GenExpression(operand);
        // The operand runs for its side effects only, and undefined replaces its value.
        unit->Emit(Opcode::Pop);
        unit->Emit(Opcode::PushUndefined);
      } else if (op == OP_TYPEOF) {
        // typeof on an undeclared name gives "undefined" instead of raising an error, so a bare
        // identifier needs the lookup that tolerates a missing name. Other operands are evaluated
        // as usual.
        if (operand->kind == NODE_IDENTIFIER) {
          unit->EmitGetNameOrUndefined(0, operand->value);
        } else {
          GenExpression(operand);
        }
        unit->Emit(Opcode::TypeOf);
      } else if (operand->kind == NODE_IDENTIFIER) {
        unit->EmitDeleteName(0, operand->value);
      } else if (operand->kind == NODE_MEMBER_NAME || operand->kind == NODE_MEMBER_KEY) {
        uint32_t not_object = unit->NewLabel();
        uint32_t end = unit->NewLabel();
        // The base is tested here, not converted with ToObject. When the test fails, the key
        // expression is skipped, the base is popped and the result is true, so both paths reach
        // the end label with one value.
        GenExpression(operand->a);
        unit->Emit(Opcode::Dup);
        unit->Emit(Opcode::TestType, 0);
        unit->EmitJumpIfFalse(not_object);
        if (operand->kind == NODE_MEMBER_NAME) {
          // DeleteElement takes its key from the stack, so a fixed name is pushed as a string
          // constant.
          unit->Emit(Opcode::PushStringConstant, unit->ConstantIndex(operand->value));
        } else {
          GenExpression(operand->b);
          unit->Emit(Opcode::ToPropertyKey);
        }
        unit->Emit(Opcode::DeleteElement);
        unit->EmitJump(end);
        unit->PlaceLabel(not_object);
        unit->Emit(Opcode::Pop);
        unit->EmitBoolean(true);
        unit->PlaceLabel(end);
      } else {
        // Deleting anything that is neither a name nor a member evaluates it for its effects and
        // gives true.
        GenExpression(operand);
        unit->Emit(Opcode::Pop);
        unit->EmitBoolean(true);
      }
      return;
    }
    case NODE_CLASS_ASSIGN: GenAssignment(node); return;
    case NODE_CLASS_PREFIX:
    case NODE_CLASS_POSTFIX: GenIncDec(node); return;
    default: break;
  }
}

// Makes a bad target fail at run time, not while compiling: f() = g() calls f, then g, and then
// throws. Increments and decrements have no right side and pass null for value.
void ScriptParser::GenInvalidTarget(ScriptNode* target, ScriptNode* value, uint32_t message) {
  ScriptCodeUnit* unit = U();
  GenExpression(target);
  unit->Emit(Opcode::Pop);
  if (value != nullptr) {
    GenExpression(value);
    unit->Emit(Opcode::Pop);
  }
  unit->Buffer()->Append(MakeIndexCountInstruction(Opcode::NewError, message, kReferenceError));
  unit->EmitThrow();
}

// Puts the target's reference on the stack first, then the value, and leaves one copy of the value
// as the result of the expression. The order matters: in o[k()] = v() the object and the key are
// evaluated before the right side.
void ScriptParser::GenAssignment(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  ScriptNode* target = node->a;
  uint32_t op = node->SubKind();
  bool plain = op == OP_ASSIGN;
  switch (target->kind) {
    case NODE_IDENTIFIER: break;
    case NODE_MEMBER_NAME:
    case NODE_MEMBER_KEY: GenReference(target); break;
    case NODE_ARRAY:
      // A pattern can only be assigned with plain =. GenPatternAssignment evaluates the right side
      // itself, so nothing may be emitted for it beforehand.
      if (!plain) Fail(PARSE_ERROR_PATTERN_COMPOUND);
      GenPatternAssignment(node);
      return;
    default: GenInvalidTarget(target, node->b, kMessageLvalueRequired); return;
  }
  if (plain) {
    GenExpression(node->b);
  } else {
    GenTargetValue(target);
    // The left operand here is the target's old value, read at run time, so null is passed and its
    // conversion stays in.
    GenBinaryWord(op, false, nullptr);
    GenExpression(node->b);
    GenBinaryWord(op, true, node->b);
    GenBinaryOperation(op);
  }
  // The copy is moved below the reference so that it outlives the store. For o.x = 5 the stack
  // goes from o 5 to o 5 5, then SinkTop3 makes it 5 o 5, and the store leaves 5. A key adds one
  // entry, hence SinkTop4; a plain name has no reference to pass.
  unit->Emit(Opcode::Dup);
  if (target->kind == NODE_MEMBER_NAME) {
    unit->Emit(Opcode::SinkTop3);
  } else if (target->kind == NODE_MEMBER_KEY) {
    unit->Emit(Opcode::SinkTop4);
  }
  GenPutTarget(target);
}

// Reads the target and keeps its reference for the store that follows: o becomes o and value, o k
// becomes o k and value. Since the reference is copied and not generated again, a[f()] += 1 calls
// f once. For a member, GenReference must have run first.
void ScriptParser::GenTargetValue(ScriptNode* target) {
  ScriptCodeUnit* unit = U();
  if (target->kind == NODE_IDENTIFIER) {
    unit->EmitGetName(0, target->value);
  } else if (target->kind == NODE_MEMBER_NAME) {
    unit->Emit(Opcode::Dup);
    unit->EmitGetProperty(target->value);
  } else {
    unit->Emit(Opcode::Dup2);
    unit->Emit(Opcode::GetElement);
  }
}

// Stores the value on top of the stack through the reference below it. Whatever is neither a name
// nor a member by name is taken for a member by key, so callers must have turned away other kinds.
void ScriptParser::GenPutTarget(ScriptNode* target) {
  ScriptCodeUnit* unit = U();
  if (target->kind == NODE_IDENTIFIER) {
    unit->EmitPutName(0, target->value);
  } else if (target->kind == NODE_MEMBER_NAME) {
    unit->EmitPutProperty(target->value);
  } else {
    unit->Emit(Opcode::PutElement);
  }
}

// [a, b] = value: each element is assigned the member at its position of
// the value, held in a hidden variable meanwhile.
void ScriptParser::GenPatternAssignment(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  GenExpression(node->b);
  // The untouched value stays below as the result of the whole assignment; only the copy is
  // converted to an object and stored.
  unit->Emit(Opcode::Dup);
  uint32_t held = NewHiddenVariable();
  unit->Emit(Opcode::ToObject);
  unit->Emit(Opcode::PutActivationVar, held);
  uint32_t position = 0;
  for (ScriptNodeList* cell = node->a->list; cell != nullptr; cell = cell->next, ++position) {
    // A hole assigns nothing but still counts as a position: [a, , b] = v reads members 0 and 2.
    if (cell->node->kind == NODE_HOLE) continue;
    ScriptNode* read = NewNode(NODE_HIDDEN_READ);
    read->index = held;
    ScriptNode* key = NewNode(NODE_NUMBER);
    key->value = EngineValue::Number(position);
    // Builds the tree for element = held[position] and generates it like any other assignment, so
    // names, members and invalid targets need no code here. Its one value is popped to keep the
    // stack level between elements.
    GenExpression(NewNode(NODE_BUILT_ASSIGN, cell->node, NewNode(NODE_MEMBER_KEY, read, key)));
    unit->Emit(Opcode::Pop);
  }
  unit->Emit(Opcode::DeleteActivationVar, held);
}

// The two forms differ only in when the result is copied. With o.n at 5, the prefix form adds
// first, copies 6 and stores 6. The postfix form copies and sinks the 5, giving 5 o 5, then adds
// to get 5 o 6, and the store leaves 5.
void ScriptParser::GenIncDec(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  ScriptNode* target = node->a;
  uint32_t op = node->SubKind();
  // A plain name has no reference on the stack to sink below, so its sink stays a Nop.
  Opcode sink = Opcode::Nop;
  switch (target->kind) {
    case NODE_IDENTIFIER: break;
    case NODE_MEMBER_NAME:
      GenReference(target);
      sink = Opcode::SinkTop3;
      break;
    case NODE_MEMBER_KEY:
      GenReference(target);
      sink = Opcode::SinkTop4;
      break;
    default: GenInvalidTarget(target, nullptr, kMessageLvalueRequired); return;
  }
  GenTargetValue(target);
  // Converted before the copy is made, so the postfix form yields a number too: with s holding
  // "5", s++ gives the number 5 and stores 6.
  unit->Emit(Opcode::ToPrimitiveNumber, 0);
  int32_t step = op == OP_PREFIX_INCREMENT || op == OP_POSTFIX_INCREMENT ? 1 : -1;
  InstructionWord add = MakeSignedInstruction(Opcode::AddInt, step);
  if (node->Class() == NODE_CLASS_PREFIX) {
    unit->Buffer()->Append(add);
    unit->Emit(Opcode::Dup);
    unit->Emit(sink);
  } else {
    unit->Emit(Opcode::Dup);
    unit->Emit(sink);
    unit->Buffer()->Append(add);
  }
  GenPutTarget(target);
}

// Leaves the arguments on the stack in source order, the last on top. A null list emits nothing
// and counts 0.
void ScriptParser::GenArguments(ScriptNodeList* arguments, uint32_t* count) {
  *count = 0;
  for (ScriptNodeList* cell = arguments; cell != nullptr; cell = cell->next) {
    GenExpression(cell->node);
    ++*count;
  }
}

// Every form of call puts two entries below the arguments, the function and then a second value: a
// copy of the function for new, the object for a method, and null for any other computed callee.
// For a plain name one lookup word has to supply both.
void ScriptParser::GenCall(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  ScriptNode* callee = node->a;
  uint32_t kind = kCallPlain;
  if (node->kind == NODE_NEW) {
    GenExpression(callee);
    unit->Emit(Opcode::CheckType, 0);
    unit->Emit(Opcode::Dup);
    kind = kCallConstruct;
  } else if (callee->kind == NODE_IDENTIFIER) {
    // Only the spelling can be checked while compiling. Whether the name still means the built-in
    // function is tested at run time by the code of GenDirectEval. The check for new comes first,
    // so new eval() does not get here.
    if (callee->value.IsString() && strings_->StringText(callee->value) == u"eval") {
      GenDirectEval(node);
      return;
    }
    unit->EmitGetNameWithThis(0, callee->value);
  } else if (callee->kind == NODE_MEMBER_NAME || callee->kind == NODE_MEMBER_KEY) {
    GenExpression(callee->a);
    unit->Emit(Opcode::ToObject);
    // The object is evaluated once and copied, one copy for the lookup and one to serve as the
    // second entry. GenReference does not fit here because the copy has to be made between the
    // object and the key.
    unit->Emit(Opcode::Dup);
    if (callee->kind == NODE_MEMBER_NAME) {
      unit->EmitGetProperty(callee->value);
    } else {
      GenExpression(callee->b);
      unit->Emit(Opcode::ToPropertyKey);
      unit->Emit(Opcode::GetElement);
    }
    // The check is emitted while the function is on top; the swap then turns object, function into
    // the order the call expects.
    unit->Emit(Opcode::CheckType, 0);
    unit->Emit(Opcode::Swap);
    kind = kCallMethod;
  } else {
    GenExpression(callee);
    unit->Emit(Opcode::CheckType, 0);
    unit->Emit(Opcode::PushNull);
  }
  uint32_t count = 0;
  GenArguments(node->list, &count);
  // Read after the arguments have been generated, so a call spread over several lines takes the
  // last line recorded by then. Both debug marks around the call carry that number.
  int line = static_cast<int>(unit->Buffer()->LastLine());
  EmitDebug(2, line);
  unit->EmitCall(count, kind);
  EmitDebug(3, line);
}

// Emits two versions of the call and lets a test at run time choose between them: the Eval
// instruction if the name still leads to the global object's own function, an ordinary call if
// not. The argument code therefore appears twice, but only one copy runs.
void ScriptParser::GenDirectEval(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  EngineValue eval = node->a->value;
  uint32_t normal = unit->NewLabel();
  uint32_t end = unit->NewLabel();
  unit->EmitFindNameBase(0, eval);
  // One copy of the base is used up in reading the property, which leaves the base and the
  // function for IsOwnGlobalOf to compare.
  unit->Emit(Opcode::Dup);
  unit->EmitGetProperty(eval);
  unit->Emit(Opcode::IsOwnGlobalOf);
  unit->EmitJumpIfFalse(normal);
  if (node->list != nullptr) {
    GenExpression(node->list->node);
    // Only the first argument is the text. The later ones are still evaluated in order for their
    // effects, and their values are dropped.
    for (ScriptNodeList* cell = node->list->next; cell != nullptr; cell = cell->next) {
      GenExpression(cell->node);
      unit->Emit(Opcode::Pop);
    }
    // The test uses up a copy. An argument that fails it stays on the stack and is itself the
    // result, without Eval running.
    unit->Emit(Opcode::Dup);
    unit->Emit(Opcode::TestType, 11);
    unit->EmitJumpIfFalse(end);
    unit->Emit(Opcode::Eval, 0);
  } else {
    unit->Emit(Opcode::PushUndefined);
  }
  unit->EmitJump(end);
  unit->PlaceLabel(normal);
  // The name is looked up again because the test has used up the first result.
  unit->EmitGetNameWithThis(0, eval);
  uint32_t count = 0;
  GenArguments(node->list, &count);
  int line = static_cast<int>(unit->Buffer()->LastLine());
  EmitDebug(2, line);
  unit->EmitCall(count, kCallPlain);
  EmitDebug(3, line);
  unit->PlaceLabel(end);
}

void ScriptParser::GenDeclarators(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  // Tells whether the value of an earlier initializer is still on the stack. It is popped only
  // when the next one is due, so the last initializer's value remains: a = 1, b = 2 leaves 2.
  bool left = false;
  ScriptNode* last = node;
  for (ScriptNode* declarator = node; declarator != nullptr; declarator = declarator->c) {
    last = declarator;
    if (declarator->a == nullptr) continue;
    if (left) unit->Emit(Opcode::Pop);
    GenExpression(declarator->a);
    unit->Emit(Opcode::Dup);
    unit->EmitPutName(0, declarator->value);
    left = true;
  }
  // When the last declarator has no initializer the result is undefined: a = 1, b pops the 1
  // first, while a, b has nothing to pop.
  if (last->a == nullptr) {
    if (left) unit->Emit(Opcode::Pop);
    unit->Emit(Opcode::PushUndefined);
  }
}

void ScriptParser::GenArrayLiteral(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  unit->Emit(Opcode::NewArray);
  uint32_t position = 0;
  for (ScriptNodeList* cell = node->list; cell != nullptr; cell = cell->next, ++position) {
    if (cell->node->kind == NODE_HOLE) continue;
    // The position is encoded in the PutIndex word, so it may not pass the operand's limit.
    if (position > MAX_CONSTANT_INDEX) Fail(COMPILE_ERROR_LIMIT);
    unit->Emit(Opcode::Dup);
    GenExpression(cell->node);
    unit->Emit(Opcode::PutIndex, position);
  }
  // Holes store no element, so one at the end would leave the array too short. The length is
  // therefore set outright from node->index.
  if (node->has_hole) {
    unit->Emit(Opcode::Dup);
    unit->EmitValue(EngineValue::Number(node->index));
    unit->EmitPutProperty(strings_->InternName(u"length"));
  }
}

void ScriptParser::GenObjectLiteral(ScriptNode* node) {
  ScriptCodeUnit* unit = U();
  // An accessor may not share its name with a plain member.
  for (ScriptNodeList* cell = node->list; cell != nullptr; cell = cell->next) {
    ScriptNode* accessor = cell->node;
    if (!IsAccessor(accessor->kind)) continue;
    for (ScriptNodeList* other = node->list; other != nullptr; other = other->next) {
      ScriptNode* plain = other->node;
      // Two accessors may share a name, as a getter and setter pair do, and a name is not compared
      // with an index. Each accessor is checked against the whole list, so a clash is found
      // whichever member comes first.
      if (IsAccessor(plain->kind) || IsIndexed(plain->kind) != IsIndexed(accessor->kind)) continue;
      bool same = IsIndexed(plain->kind) ? plain->index == accessor->index
                                         : strings_->StringText(plain->value) == strings_->StringText(accessor->value);
      if (same) Fail(PARSE_ERROR_ACCESSOR_CLASH);
    }
  }
  unit->Emit(Opcode::NewObject);
  for (ScriptNodeList* cell = node->list; cell != nullptr; cell = cell->next) {
    ScriptNode* member = cell->node;
    // Each member uses up this copy, and the object itself stays below as the value of the
    // literal.
    unit->Emit(Opcode::Dup);
    switch (member->kind) {
      case NODE_PROPERTY_NAME:
        GenExpression(member->a);
        unit->EmitPutProperty(member->value);
        break;
      case NODE_PROPERTY_INDEX:
        if (member->index <= MAX_CONSTANT_INDEX) {
          GenExpression(member->a);
          unit->Emit(Opcode::PutIndex, member->index);
        } else {
          // An index too large for PutIndex is stored by its decimal text as the key. The largest,
          // 4294967295, has 10 digits, so 16 characters are enough with the terminator.
          char text[16];
          snprintf(text, sizeof text, "%u", member->index);
          std::u16string wide(text, text + strlen(text));
          unit->Emit(Opcode::PushStringConstant, unit->ConstantIndex(strings_->MakeString(wide)));
          unit->Emit(Opcode::ToPropertyKey);
          GenExpression(member->a);
          unit->Emit(Opcode::PutElement);
        }
        break;
      default:
        if (IsIndexed(member->kind)) {
          unit->EmitValue(EngineValue::Number(member->index));
        } else {
          unit->Emit(Opcode::PushStringConstant, unit->ConstantIndex(member->value));
        }
        unit->Emit(Opcode::ToPropertyKey);
        GenExpression(member->a);
        unit->Emit(member->kind == NODE_GETTER_NAME || member->kind == NODE_GETTER_INDEX ? Opcode::DefineGetter
                                                                                          : Opcode::DefineSetter);
        // Unlike the stores above, the define instructions leave a value behind, which has to go
        // before the next member.
        unit->Emit(Opcode::Pop);
        break;
    }
  }
}
