#include "core/script/compiler/script_code_unit.h"

#include <cmath>
#include <cstring>

namespace {

constexpr unsigned kBlockJustBegun = 0xff;

bool FallsThrough(unsigned opcode) {
  if (opcode == kBlockJustBegun) return true;
  const OpcodeInfo* info = FindOpcodeInfo(opcode);
  return info == nullptr || (info->flags & OPCODE_UNCONDITIONAL) == 0;
}

// The label's block number as a far operand: one less, in 24 bits.
uint32_t FarOperand(uint32_t label) { return (label - 1) & 0xffffff; }

}  // namespace

uint32_t ScriptCodeBuffer::NewLabel() {
  ScriptCodeBlock* block = arena_->New<ScriptCodeBlock>();
  blocks_.Append(arena_) = block;
  return blocks_.Count() - 1;
}

void ScriptCodeBuffer::BeginBlock(uint32_t label) {
  ScriptCodeBlock* block = blocks_.At(label);
  current_ = block;
  last_opcode_ = kBlockJustBegun;
  Reserve(1);
  ScriptCodeChunk* chunk = block->last;
  chunk->words[chunk->used++] = MakeInstruction(Opcode::EnsureStack);
}

// Makes room for the words in the current chunk, chaining a new one when
// they do not fit.
void ScriptCodeBuffer::Reserve(uint32_t words) {
  ScriptCodeChunk* last = current_->last;
  if (last != nullptr && last->used + words <= CODE_CHUNK_WORDS) return;
  ScriptCodeChunk* chunk = arena_->New<ScriptCodeChunk>();
  if (last == nullptr) {
    current_->first = chunk;
  } else {
    last->next = chunk;
  }
  current_->last = chunk;
}

void ScriptCodeBuffer::Append(InstructionWord word) {
  if (current_ == nullptr) return;
  Reserve(1);
  ScriptCodeChunk* chunk = current_->last;
  chunk->words[chunk->used++] = word;
  last_opcode_ = InstructionOpcode(word);
}

void ScriptCodeBuffer::AppendThree(InstructionWord word, InstructionWord second, InstructionWord third) {
  if (current_ == nullptr) return;
  Reserve(3);
  ScriptCodeChunk* chunk = current_->last;
  chunk->words[chunk->used++] = word;
  chunk->words[chunk->used++] = second;
  chunk->words[chunk->used++] = third;
  last_opcode_ = InstructionOpcode(word);
}

void ScriptCodeBuffer::Tidy() noexcept {
  for (uint32_t number = 0; number < blocks_.Count(); ++number) {
    ScriptCodeBlock* block = blocks_.At(number);
    block->visited = false;
    block->emitted = false;
    ScriptCodeChunk** link = &block->first;
    ScriptCodeChunk* last = nullptr;
    while (*link != nullptr) {
      if ((*link)->used == 0) {
        *link = (*link)->next;
      } else {
        last = *link;
        link = &last->next;
      }
    }
    block->last = last;
  }
}

void ScriptCodeBuffer::ComputeBlockDepths() noexcept {
  for (uint32_t number = 0; number < blocks_.Count(); ++number) {
    ScriptCodeBlock* block = blocks_.At(number);
    int32_t depth = 0;
    int32_t deepest = 0;
    uint32_t skip = 0;
    for (ScriptCodeChunk* chunk = block->first; chunk != nullptr; chunk = chunk->next) {
      for (uint32_t i = 0; i < chunk->used; ++i) {
        if (skip > 0) {
          --skip;
          continue;
        }
        InstructionWord word = chunk->words[i];
        const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
        if (info != nullptr && (info->flags & OPCODE_THREE_WORD) != 0) skip = 2;
        int effect = 0;
        if (InstructionStackEffect(word, &effect)) depth += effect;
        if (depth > deepest) deepest = depth;
      }
    }
    block->deepest = deepest;
    block->net_change = depth;
    if (block->first != nullptr && InstructionOpcode(block->first->words[0]) == static_cast<unsigned>(Opcode::EnsureStack)) {
      block->first->words[0] = MakeInstruction(Opcode::EnsureStack, static_cast<uint32_t>(deepest));
    }
  }
}

ScriptCodeUnit::ScriptCodeUnit(ScriptCompileArena* arena, CompileRequest* request,
                               ScriptCompileStrings* strings) noexcept
    : buffer_(arena), request_(request), strings_(strings) {}

void ScriptCodeUnit::CreateBuffer() {
  uint32_t entry = buffer_.NewLabel();
  buffer_.BeginBlock(entry);
}

void ScriptCodeUnit::LimitError() { RaiseCompileError(request_, COMPILE_ERROR_LIMIT); }

void ScriptCodeUnit::PlaceLabel(uint32_t label) {
  if (!buffer_.Discarding() && FallsThrough(buffer_.LastOpcode())) {
    buffer_.Append(MakeInstruction(Opcode::JumpFar, FarOperand(label)));
  }
  buffer_.BeginBlock(label);
}

// String constants are hashed on their length and first four code units, any
// other constant on its cell.
uint32_t ScriptCodeUnit::Hash(const EngineValue& value) {
  if (value.IsString()) {
    std::u16string_view text = strings_->StringText(value);
    uint32_t hash = static_cast<uint32_t>(text.size());
    for (size_t i = 0; i < text.size() && i < 4; ++i) hash ^= static_cast<uint32_t>(text[i]) << (3 * i);
    return hash;
  }
  uintptr_t address = reinterpret_cast<uintptr_t>(value.AsCell());
  return static_cast<uint32_t>(address ^ (address >> 32));
}

bool ScriptCodeUnit::SameConstant(const ScriptConstant& entry, const EngineValue& value) {
  if (entry.kind != ConstantKind::VALUE || entry.value.Tag() != value.Tag()) return false;
  if (entry.value.AsCell() == value.AsCell()) return true;
  return value.IsString() && strings_->StringText(entry.value) == strings_->StringText(value);
}

void ScriptCodeUnit::BuildHashIndex(uint32_t bucket_count) {
  hash_index_ = buffer_.Arena()->NewArray<uint32_t>(bucket_count);
  hash_size_ = bucket_count;
  for (uint32_t i = 0; i < bucket_count; ++i) hash_index_[i] = 0xffffffff;
  for (uint32_t index = 0; index < buffer_.ConstantCount(); ++index) EnterHashIndex(index);
}

void ScriptCodeUnit::EnterHashIndex(uint32_t index) {
  uint32_t& bucket = hash_index_[Hash(buffer_.Constant(index).value) % hash_size_];
  if (bucket == 0xffffffff) {
    bucket = index | ((index + 1) << 16);
    return;
  }
  uint32_t low = bucket & 0xffff;
  uint32_t high = bucket >> 16;
  if (index < low) low = index;
  if (index + 1 > high) high = index + 1;
  bucket = low | (high << 16);
}

uint32_t ScriptCodeUnit::ConstantIndex(const EngineValue& value, ConstantKind kind) {
  uint32_t count = buffer_.ConstantCount();
  if (kind == ConstantKind::VALUE && count <= CONSTANT_SHARING_LIMIT) {
    uint32_t low = 0;
    uint32_t high = count;
    if (hash_index_ != nullptr) {
      uint32_t bucket = hash_index_[Hash(value) % hash_size_];
      low = bucket == 0xffffffff ? 0 : bucket & 0xffff;
      high = bucket == 0xffffffff ? 0 : bucket >> 16;
    }
    for (uint32_t index = low; index < high; ++index) {
      if (SameConstant(buffer_.Constant(index), value)) return index;
    }
  }
  if (count > MAX_CONSTANT_INDEX) LimitError();
  ScriptConstant& entry = buffer_.AddConstant();
  entry.value = value;
  entry.kind = kind;
  if (hash_index_ == nullptr && count >= 30 && count < CONSTANT_SHARING_LIMIT) {
    BuildHashIndex(3 * count);
  } else if (hash_index_ != nullptr) {
    EnterHashIndex(count);
  }
  if (hash_index_ != nullptr && hash_size_ < 2 * count) {
    hash_index_ = nullptr;
    hash_size_ = 0;
  }
  return count;
}

uint32_t ScriptCodeUnit::ReserveConstant() { return ConstantIndex(EngineValue::Undefined(), ConstantKind::RESERVED); }

void ScriptCodeUnit::EmitValue(const EngineValue& value) {
  if (value.IsUndefined()) return Emit(Opcode::PushUndefined);
  if (value.IsNull()) return Emit(Opcode::PushNull);
  if (value.IsBoolean()) return EmitBoolean(value.AsBoolean());
  if (value.IsNumber()) {
    double number = value.AsNumber();
    if (number >= OPERAND_MIN && number <= OPERAND_MAX && number == std::floor(number) &&
        !(number == 0 && std::signbit(number))) {
      return buffer_.Append(MakeSignedInstruction(Opcode::PushInt, static_cast<int32_t>(number)));
    }
    if (std::isnan(number)) return Emit(Opcode::PushNumberConstant, 13);
    if (number == 0) return Emit(Opcode::PushNumberConstant, 12);
    if (std::isinf(number)) return Emit(Opcode::PushNumberConstant, number < 0 ? 10 : 11);
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    uint32_t high = static_cast<uint32_t>(bits >> 32);
    uint32_t low = static_cast<uint32_t>(bits);
    InstructionWord first = static_cast<uint32_t>(Opcode::PushDouble) | (high & 0xffffff00);
    // The payload words' low bits are ignored when run; they hold a value
    // that is no opcode, so nothing that scans words mistakes them for one.
    InstructionWord second = ((high & 0xff) << 24) | ((low >> 20) << 12) | 0xff;
    InstructionWord third = ((low & 0xfffff) << 12) | 0xff;
    return buffer_.AppendThree(first, second, third);
  }
  uint32_t index = ConstantIndex(value);
  Emit(value.IsString() ? Opcode::PushStringConstant : Opcode::PushObjectConstant, index);
}

void ScriptCodeUnit::EmitBoolean(bool value) { Emit(Opcode::PushBoolean, value ? 1 : 0); }

void ScriptCodeUnit::EmitName(Opcode op, Opcode dynamic, uint32_t hops, const EngineValue& name) {
  uint32_t index = ConstantIndex(name);
  if (index <= 0xffff && hops < 256) {
    buffer_.Append(MakeIndexCountInstruction(op, index, hops));
    return;
  }
  // Two forms have no dynamic counterpart: past their fields is a size limit.
  if (dynamic == Opcode::Nop) LimitError();
  EmitValue(EngineValue::Int32(static_cast<int32_t>(index)));
  EmitValue(EngineValue::Number(hops));
  Emit(dynamic);
  uses_dynamic_names_ = true;
}

void ScriptCodeUnit::EmitGetName(uint32_t hops, const EngineValue& name) {
  EmitName(Opcode::GetName, Opcode::GetNameDynamic, hops, name);
}
void ScriptCodeUnit::EmitPutName(uint32_t hops, const EngineValue& name) {
  EmitName(Opcode::PutName, Opcode::PutNameDynamic, hops, name);
}
void ScriptCodeUnit::EmitFindNameBase(uint32_t hops, const EngineValue& name) {
  EmitName(Opcode::FindNameBase, Opcode::FindNameBaseDynamic, hops, name);
}
void ScriptCodeUnit::EmitGetNameWithThis(uint32_t hops, const EngineValue& name) {
  EmitName(Opcode::GetNameWithThis, Opcode::GetNameWithThisDynamic, hops, name);
}
void ScriptCodeUnit::EmitGetNameOrUndefined(uint32_t hops, const EngineValue& name) {
  EmitName(Opcode::GetNameOrUndefined, Opcode::Nop, hops, name);
}
void ScriptCodeUnit::EmitDeleteName(uint32_t hops, const EngineValue& name) {
  EmitName(Opcode::DeleteName, Opcode::Nop, hops, name);
}

void ScriptCodeUnit::EmitDeclareVar(bool attribute, uint32_t hops, const EngineValue& name) {
  uint32_t index = ConstantIndex(name);
  uint32_t field = (hops + (attribute ? 2 : 0)) & 0xff;
  if (index <= 0xffff) {
    buffer_.Append(MakeIndexCountInstruction(Opcode::DeclareVar, index, field));
    return;
  }
  EmitValue(EngineValue::Int32(static_cast<int32_t>(index)));
  buffer_.Append(MakeIndexCountInstruction(Opcode::DeclareVarDynamic, 0, field));
  uses_dynamic_names_ = true;
}

void ScriptCodeUnit::EmitGetProperty(const EngineValue& name) { Emit(Opcode::GetProperty, ConstantIndex(name)); }
void ScriptCodeUnit::EmitPutProperty(const EngineValue& name) { Emit(Opcode::PutProperty, ConstantIndex(name)); }

void ScriptCodeUnit::EmitCall(uint32_t argument_count, uint32_t kind) {
  if (argument_count > MAX_CALL_ARGUMENTS) LimitError();
  buffer_.Append(MakeIndexCountInstruction(Opcode::Call, argument_count, kind));
}

void ScriptCodeUnit::EmitDebugEvent(uint32_t kind, uint32_t position) {
  if (position > MAX_DEBUG_POSITION) return;
  buffer_.Append(static_cast<uint32_t>(Opcode::DebugEvent) | (position << 8) | ((kind & 7) << 29));
}

void ScriptCodeUnit::RecordLine(uint32_t line) {
  if (!request_->switches.keep_source) return;
  buffer_.SetLastLine(line);
  EmitDebugEvent(DEBUG_EVENT_LINE, line);
}

void ScriptCodeUnit::EmitFar(Opcode op, uint32_t label) { buffer_.Append(MakeInstruction(op, FarOperand(label))); }

void ScriptCodeUnit::EmitConditional(Opcode op, uint32_t label) {
  EmitFar(op, label);
  uint32_t next = buffer_.NewLabel();
  EmitFar(Opcode::JumpFar, next);
  buffer_.BeginBlock(next);
}

void ScriptCodeUnit::EmitJump(uint32_t label) {
  EmitFar(Opcode::JumpFar, label);
  EndBlock();
}
void ScriptCodeUnit::EmitJumpIfFalse(uint32_t label) { EmitConditional(Opcode::JumpFarIfFalse, label); }
void ScriptCodeUnit::EmitJumpIfTrue(uint32_t label) { EmitConditional(Opcode::JumpFarIfTrue, label); }
void ScriptCodeUnit::EmitCallFinally(uint32_t label) { EmitConditional(Opcode::CallFinallyFar, label); }
void ScriptCodeUnit::EmitEnterTry(uint32_t label) { EmitConditional(Opcode::EnterTryFar, label); }

void ScriptCodeUnit::EmitThrow() {
  Emit(Opcode::Throw);
  EndBlock();
}
void ScriptCodeUnit::EmitReturnFromFinally() {
  Emit(Opcode::ReturnFromFinally);
  EndBlock();
}
void ScriptCodeUnit::EmitReturn() {
  Emit(Opcode::Return);
  EndBlock();
}
