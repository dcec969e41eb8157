#include "core/script/compiler/script_code_layout.h"
#include "core/script/compiler/script_scope.h"

namespace {

bool IsThreeWord(InstructionWord word) {
  const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
  return info != nullptr && (info->flags & OPCODE_THREE_WORD) != 0;
}

InstructionWord SlotInstruction(Opcode op, uint32_t slot, uint32_t hops) {
  return MakeIndexCountInstruction(op, slot, hops);
}

InstructionWord Local(uint32_t slot) { return static_cast<uint32_t>(Opcode::GetLocal) | (slot << 16); }

bool Is(InstructionWord word, Opcode op) { return InstructionOpcode(word) == static_cast<unsigned>(op); }

// Words whose result is never an object.
bool MakesPrimitive(InstructionWord word) {
  switch (static_cast<Opcode>(InstructionOpcode(word))) {
    case Opcode::PushInt:
    case Opcode::PushDouble:
    case Opcode::PushNumberConstant:
    case Opcode::PushBoolean:
    case Opcode::PushNull:
    case Opcode::PushUndefined:
    case Opcode::PushStringConstant:
    case Opcode::AddInt:
    case Opcode::Add:
    case Opcode::Subtract:
    case Opcode::Multiply:
    case Opcode::Divide:
    case Opcode::Modulo:
    case Opcode::BitAnd:
    case Opcode::BitOr:
    case Opcode::BitXor:
    case Opcode::ShiftLeft:
    case Opcode::ShiftRight:
    case Opcode::ShiftRightUnsigned:
    case Opcode::Negate:
    case Opcode::BitNot:
    case Opcode::Less:
    case Opcode::LessOrEqual:
    case Opcode::Greater:
    case Opcode::GreaterOrEqual:
    case Opcode::StrictEquals:
    case Opcode::StrictNotEquals:
    case Opcode::Equals:
    case Opcode::NotEquals:
    case Opcode::Not:
    case Opcode::ToBoolean:
    case Opcode::TypeOf: return true;
    case Opcode::ToPrimitiveNumber:
    case Opcode::ToPrimitiveString: return UnsignedOperand(word) == 0;
    default: return false;
  }
}

// Every instruction of a block in order, a three-word one once.
template <typename Visit>
void ForEachInstruction(ScriptCodeBuffer* buffer, uint32_t number, Visit visit) {
  uint32_t skip = 0;
  for (ScriptCodeChunk* chunk = buffer->Block(number)->first; chunk != nullptr; chunk = chunk->next) {
    for (uint32_t i = 0; i < chunk->used; ++i) {
      if (skip > 0) {
        --skip;
        continue;
      }
      if (IsThreeWord(chunk->words[i])) skip = 2;
      visit(chunk->words[i]);
    }
  }
}

// In a function that makes no closures, uses neither arguments nor eval,
// only its own code writes its variables, which start undefined. A
// variable every store of which is a primitive is always one, and the
// hint conversion after reading it does nothing: it becomes a Nop, which
// the layout drops.
void DropHintsAfterPrimitiveLocals(ScriptScope* scope) {
  if ((scope->flags & SCOPE_NO_CLOSURES) == 0 || (scope->flags & (SCOPE_USES_ARGUMENTS | SCOPE_USES_EVAL)) != 0) {
    return;
  }
  uint32_t parameters = 0;
  for (ScriptNameEntry* entry = scope->names; entry != nullptr; entry = entry->next) {
    if (entry->kind == NAME_PARAMETER) ++parameters;
  }
  constexpr uint32_t kTracked = 64;
  uint64_t primitive = 0;
  for (ScriptNameEntry* entry = scope->names; entry != nullptr; entry = entry->next) {
    if (entry->kind == NAME_VARIABLE && entry->slot >= parameters && entry->slot < kTracked) {
      primitive |= uint64_t{1} << entry->slot;
    }
  }
  ScriptCodeBuffer* buffer = scope->unit->Buffer();
  // A store's value is the instruction before it, or before the Dup that
  // keeps it as the expression's value; a block's first store has its
  // value from elsewhere.
  for (uint32_t number = 0; number < buffer->BlockCount() && primitive != 0; ++number) {
    InstructionWord before = MakeInstruction(Opcode::EnsureStack);
    InstructionWord last = MakeInstruction(Opcode::EnsureStack);
    ForEachInstruction(buffer, number, [&](InstructionWord word) {
      if (Is(word, Opcode::PutScopedVar) && OperandCount(word) == 0 && OperandIndex(word) < kTracked) {
        const InstructionWord value = Is(last, Opcode::Dup) ? before : last;
        if (!MakesPrimitive(value)) primitive &= ~(uint64_t{1} << OperandIndex(word));
      }
      before = last;
      last = word;
    });
  }
  for (uint32_t number = 0; number < buffer->BlockCount() && primitive != 0; ++number) {
    bool after_primitive = false;
    ForEachInstruction(buffer, number, [&](InstructionWord& word) {
      if (after_primitive && Is(word, Opcode::ToPrimitiveHint)) word = MakeInstruction(Opcode::Nop);
      after_primitive = Is(word, Opcode::GetLocal) && HighIndexOperand(word) < kTracked &&
                        (primitive >> HighIndexOperand(word)) & 1;
    });
  }
}

}  // namespace

void ScriptCompiler::UseSlots(ScriptScope* scope) {
  ScriptCodeUnit* unit = scope->unit;
  ScriptCodeBuffer* buffer = unit->Buffer();
  for (uint32_t number = 0; number < buffer->BlockCount(); ++number) {
    uint32_t skip = 0;
    for (ScriptCodeChunk* chunk = buffer->Block(number)->first; chunk != nullptr; chunk = chunk->next) {
      for (uint32_t i = 0; i < chunk->used; ++i) {
        InstructionWord& word = chunk->words[i];
        if (skip > 0) {
          --skip;
          continue;
        }
        if (IsThreeWord(word)) {
          skip = 2;
          continue;
        }
        Opcode op = static_cast<Opcode>(InstructionOpcode(word));
        switch (op) {
          case Opcode::DeclareVar:
          case Opcode::DeleteActivationVar: word = MakeInstruction(Opcode::Nop); continue;
          case Opcode::GetActivationVar:
            word = Local(ScriptScope::HiddenSlot(scope, UnsignedOperand(word)));
            continue;
          case Opcode::PutActivationVar:
            word = SlotInstruction(Opcode::PutScopedVar, ScriptScope::HiddenSlot(scope, UnsignedOperand(word)), 0);
            continue;
          case Opcode::GetName:
          case Opcode::GetNameOrUndefined:
          case Opcode::PutName:
          case Opcode::GetNameWithThis:
          case Opcode::DeleteName: break;
          default: continue;
        }
        const EngineValue& name = buffer->Constant(OperandIndex(word)).value;
        ScriptScope::Resolution place = ScriptScope::Resolve(scope, name);
        // Past 255 hops the field cannot hold the chain: a size limit.
        if (place.hops > 0xff) RaiseCompileError(unit->Request(), COMPILE_ERROR_LIMIT);
        if (!place.resolved) {
          word = MakeIndexCountInstruction(op, OperandIndex(word), place.hops);
          continue;
        }
        switch (op) {
          case Opcode::PutName: word = SlotInstruction(Opcode::PutScopedVar, place.slot, place.hops); break;
          case Opcode::GetNameWithThis:
            word = SlotInstruction(Opcode::GetScopedVarWithThis, place.slot, place.hops);
            break;
          // A declared name cannot be deleted.
          case Opcode::DeleteName: word = MakeInstruction(Opcode::PushBoolean, 0); break;
          default:
            word = place.hops == 0 ? Local(place.slot) : SlotInstruction(Opcode::GetScopedVar, place.slot, place.hops);
            break;
        }
      }
    }
  }
  scope->flags = (scope->flags & ~SCOPE_HIDDEN_VARIABLES) | SCOPE_SLOTS_USED;
  DropHintsAfterPrimitiveLocals(scope);
}
