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
}
