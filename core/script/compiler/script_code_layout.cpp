#include "core/script/compiler/script_code_layout.h"

namespace {

bool IsThreeWord(InstructionWord word) {
  const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
  return info != nullptr && (info->flags & OPCODE_THREE_WORD) != 0;
}

bool IsFar(unsigned opcode) {
  const OpcodeInfo* info = FindOpcodeInfo(opcode);
  return info != nullptr && (info->flags & OPCODE_FAR) != 0;
}

bool Is(InstructionWord word, Opcode op) { return InstructionOpcode(word) == static_cast<unsigned>(op); }

// Calls visit(words, count) for each instruction of the block, count being
// its number of words; a three-word instruction may span two chunks.
template <class Visit>
void ForEachInstruction(const ScriptCodeBlock* block, Visit&& visit) {
  InstructionWord words[3];
  uint32_t have = 0;
  uint32_t count = 0;
  for (ScriptCodeChunk* chunk = block->first; chunk != nullptr; chunk = chunk->next) {
    for (uint32_t i = 0; i < chunk->used; ++i) {
      if (have == 0) count = IsThreeWord(chunk->words[i]) ? 3 : 1;
      words[have++] = chunk->words[i];
      if (have < count) continue;
      visit(const_cast<const InstructionWord*>(words), count);
      have = 0;
    }
  }
}

uint32_t TargetBlock(InstructionWord word) { return (UnsignedOperand(word) + 1) & 0xffffff; }

// The far transfers that leave the block: its closing JumpFar and the
// conditional transfer just before it, each null when absent.
void BlockExits(const ScriptCodeBlock* block, InstructionWord* closing, InstructionWord* conditional) {
  InstructionWord last = 0;
  InstructionWord before = 0;
  bool have_last = false;
  bool have_before = false;
  ForEachInstruction(block, [&](const InstructionWord* word, uint32_t) {
    if (Is(*word, Opcode::Nop) || Is(*word, Opcode::EnsureStack) || Is(*word, Opcode::DebugEvent)) return;
    before = last;
    have_before = have_last;
    last = *word;
    have_last = true;
  });
  *closing = have_last && Is(last, Opcode::JumpFar) ? last : 0;
  *conditional = *closing != 0 && have_before && IsFar(InstructionOpcode(before)) ? before : 0;
}

void Prepare(ScriptCodeBuffer* buffer) {
  buffer->Tidy();
  buffer->ComputeBlockDepths();
}

}  // namespace

ScriptRecordSpace ScriptCompiler::Layout(ScriptCodeBuffer* buffer, ScriptRecordMaker* maker, bool nested,
                                         int optimisation_level, bool debug_info) {
  if (nested && optimisation_level > 0) return LayoutOptimised(buffer, maker, debug_info);
  return LayoutSimple(buffer, maker);
}

ScriptRecordSpace ScriptCompiler::LayoutSimple(ScriptCodeBuffer* buffer, ScriptRecordMaker* maker) {
  Prepare(buffer);
  uint32_t blocks = buffer->BlockCount();
  uint32_t length = blocks - 1;
  for (uint32_t number = 0; number < blocks; ++number) {
    ScriptCodeBlock* block = buffer->Block(number);
    block->start = length;
    for (ScriptCodeChunk* chunk = block->first; chunk != nullptr; chunk = chunk->next) length += chunk->used;
  }
  ScriptRecordSpace space = maker->Create(length, buffer->ConstantCount(), 0, 0);
  for (uint32_t k = 0; k + 1 < blocks; ++k) {
    space.code[k] = MakeInstruction(Opcode::Nop, buffer->Block(k + 1)->start);
  }
  uint32_t out = blocks - 1;
  for (uint32_t number = 0; number < blocks; ++number) {
    for (ScriptCodeChunk* chunk = buffer->Block(number)->first; chunk != nullptr; chunk = chunk->next) {
      for (uint32_t i = 0; i < chunk->used; ++i) space.code[out++] = chunk->words[i];
    }
  }
  return space;
}

ScriptCodeBlock* ScriptCompiler::OrderBlocks(ScriptCodeBuffer* buffer, uint32_t* stack_size) {
  buffer->ComputeBlockDepths();
  uint32_t blocks = buffer->BlockCount();
  // Each block is pushed once, when first reached.
  uint32_t* pending = buffer->Arena()->NewArray<uint32_t>(blocks);
  uint32_t pending_count = 0;
  ScriptCodeBlock* entry = buffer->Block(0);
  ScriptCodeBlock* tail = entry;
  entry->visited = true;
  entry->entry_depth = 0;
  entry->next_visited = nullptr;
  pending[pending_count++] = 0;
  int32_t deepest = 0;
  while (pending_count > 0) {
    ScriptCodeBlock* block = buffer->Block(pending[--pending_count]);
    int32_t reach = block->entry_depth + block->deepest;
    if (reach > deepest) deepest = reach;
    if (block->first != nullptr && Is(block->first->words[0], Opcode::EnsureStack)) {
      block->first->words[0] = MakeInstruction(Opcode::Nop);
    }
    InstructionWord exits[2];
    BlockExits(block, &exits[1], &exits[0]);
    // The closing jump's target is visited first, so it is pushed last.
    for (InstructionWord exit : exits) {
      if (exit == 0) continue;
      uint32_t target = TargetBlock(exit);
      if (target >= blocks) continue;
      ScriptCodeBlock* next = buffer->Block(target);
      if (next->visited) continue;
      next->visited = true;
      next->entry_depth = block->entry_depth + block->net_change;
      next->next_visited = nullptr;
      tail->next_visited = next;
      tail = next;
      pending[pending_count++] = target;
    }
  }
  *stack_size = static_cast<uint32_t>(deepest < 0 ? 0 : deepest);
  return entry;
}

ScriptRecordSpace ScriptCompiler::LayoutOptimised(ScriptCodeBuffer* buffer, ScriptRecordMaker* maker,
                                                  bool debug_info) {
  buffer->Tidy();
  uint32_t stack_size = 0;
  OrderBlocks(buffer, &stack_size);
  uint32_t blocks = buffer->BlockCount();

  uint32_t length = 1;
  uint32_t lines = 0;
  for (uint32_t number = 0; number < blocks; ++number) {
    ScriptCodeBlock* block = buffer->Block(number);
    if (!block->visited) continue;
    ForEachInstruction(block, [&](const InstructionWord* word, uint32_t count) {
      if (Is(*word, Opcode::Nop)) return;
      if (Is(*word, Opcode::DebugEvent)) {
        if (EventKindOperand(*word) == DEBUG_EVENT_LINE) ++lines;
        if (!debug_info) return;
      }
      length += count;
    });
  }

  ScriptRecordSpace space = maker->Create(length, buffer->ConstantCount(), stack_size, lines);
  space.code[0] = MakeInstruction(Opcode::EnsureStack, stack_size);
  uint32_t out = 1;
  uint32_t line = 0;
  uint32_t lowest = 0;
  uint32_t number = 0;
  while (true) {
    ScriptCodeBlock* block = buffer->Block(number);
    block->emitted = true;
    block->start = out;
    ForEachInstruction(block, [&](const InstructionWord* word, uint32_t count) {
      if (Is(*word, Opcode::Nop)) return;
      if (Is(*word, Opcode::DebugEvent)) {
        if (EventKindOperand(*word) == DEBUG_EVENT_LINE) {
          space.lines[line++] = (out << 16) | (PositionOperand(*word) & 0xffff);
        }
        if (!debug_info) return;
      }
      for (uint32_t i = 0; i < count; ++i) space.code[out++] = word[i];
    });
    // A closing jump to a block not yet placed is dropped and that block
    // placed next; the word it leaves becomes padding at the end.
    if (out > block->start && Is(space.code[out - 1], Opcode::JumpFar)) {
      uint32_t target = TargetBlock(space.code[out - 1]);
      if (target < blocks && buffer->Block(target)->visited && !buffer->Block(target)->emitted) {
        --out;
        number = target;
        continue;
      }
    }
    while (lowest < blocks && (!buffer->Block(lowest)->visited || buffer->Block(lowest)->emitted)) ++lowest;
    if (lowest == blocks) break;
    number = lowest;
  }
  while (out < length) space.code[out++] = MakeInstruction(Opcode::Nop);

  for (uint32_t n = 1; n < length; ++n) {
    InstructionWord word = space.code[n];
    if (IsThreeWord(word)) {
      n += 2;
      continue;
    }
    unsigned opcode = InstructionOpcode(word);
    if (!IsFar(opcode)) continue;
    uint32_t target_block = TargetBlock(word);
    int64_t target = target_block < blocks ? buffer->Block(target_block)->start : 0;
    int64_t after = n + 1;
    bool forward = target >= after;
    uint32_t distance = static_cast<uint32_t>(forward ? target - after : after - target);
    Opcode resolved;
    switch (static_cast<Opcode>(opcode)) {
      case Opcode::JumpFarIfFalse: resolved = forward ? Opcode::JumpIfFalse : Opcode::JumpBackIfFalse; break;
      case Opcode::JumpFarIfTrue: resolved = forward ? Opcode::JumpIfTrue : Opcode::JumpBackIfTrue; break;
      case Opcode::JumpFar: resolved = forward ? Opcode::Jump : Opcode::JumpBack; break;
      case Opcode::CallFinallyFar: resolved = forward ? Opcode::CallFinally : Opcode::CallFinallyBack; break;
      default:
        resolved = Opcode::EnterTry;
        distance = static_cast<uint32_t>(target - after);
        break;
    }
    space.code[n] = MakeInstruction(resolved, distance & 0xffffff);
  }
  return space;
}
