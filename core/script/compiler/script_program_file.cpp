#include "core/script/compiler/script_program_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/records/chunked_buffer.h"
#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/compiler/script_intrinsic_names.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"

namespace {

ScriptMd5Function g_md5 = nullptr;

constexpr size_t HEADER_LIMIT = 256;
constexpr size_t DIGEST_TEXT_BYTES = 32;
constexpr char TRAILER[] = "\nNIMBO\n";
constexpr size_t TRAILER_BYTES = 7;
// The flag bits a file may give a function: slot mode, eval, stack slots
// and the fourth; native and trust bits never come from a file.
constexpr uint32_t LOADABLE_FLAGS = 0x1 | 0x2 | 0x4 | 0x10;
constexpr uint32_t NO_ARGUMENTS_SLOT = 0xFFFF;
constexpr uint32_t NEEDS_ACTIVATION = 0x10;

enum ConstantKind : uint8_t { CONSTANT_NAME, CONSTANT_STRING, CONSTANT_FUNCTION };

[[noreturn]] void Refuse() { RaiseFailure(Status(ScriptProgramFile::REFUSED)); }

class FileReader {
 public:
  FileReader(const ChunkedBuffer& buffer, size_t end) : buffer_(buffer), end_(end) {}

  size_t Left() const { return end_ - pos_; }
  size_t Position() const { return pos_; }
  // A count of items of the size, checked against the bytes left before
  // anything is made for them.
  void Need(uint64_t count, uint64_t size) const {
    if (count * size > Left()) Refuse();
  }
  uint8_t Byte() {
    Need(1, 1);
    uint8_t b = 0;
    buffer_.CopyOut(pos_++, &b, 1);
    return b;
  }
  uint32_t Word() {
    Need(1, 4);
    uint32_t value = 0;
    if (!buffer_.ReadUInt32(pos_, &value).IsOk()) Refuse();
    pos_ += 4;
    return value;
  }
  void Bytes(uint8_t* out, size_t n) {
    Need(n, 1);
    buffer_.CopyOut(pos_, out, n);
    pos_ += n;
  }

 private:
  const ChunkedBuffer& buffer_;
  size_t end_;
  size_t pos_ = 0;
};

bool ReadHeaderNumber(const char* line, size_t* pos, size_t end, uint32_t* out) {
  const size_t start = *pos;
  uint64_t value = 0;
  while (*pos < end && line[*pos] >= '0' && line[*pos] <= '9') {
    value = value * 10 + uint64_t(line[*pos] - '0');
    if (value > 0xFFFFFFFFu) return false;
    ++*pos;
  }
  *out = static_cast<uint32_t>(value);
  return *pos > start;
}

void ReadHeader(FileReader& reader) {
  char line[HEADER_LIMIT];
  size_t length = 0;
  while (true) {
    if (length == HEADER_LIMIT || reader.Left() == 0) Refuse();
    line[length] = static_cast<char>(reader.Byte());
    if (line[length++] == '\n') break;
  }
  constexpr std::string_view MAGIC = "NIMBO-VMX/";
  if (length < MAGIC.size() || std::string_view(line, MAGIC.size()) != MAGIC) Refuse();
  size_t pos = MAGIC.size();
  uint32_t numbers[4];
  const char separators[4] = {'.', '/', '.', '\n'};
  for (int i = 0; i < 4; ++i) {
    if (!ReadHeaderNumber(line, &pos, length, &numbers[i]) || pos >= length || line[pos++] != separators[i]) Refuse();
  }
  if (numbers[0] != 0 || numbers[1] > 2 || numbers[2] != 0 || numbers[3] != 0) Refuse();
}

// Library-only instructions, the native protocol's words and those whose
// operands name constants a file cannot carry.
bool IsRefusedOpcode(unsigned code) {
  static const std::vector<bool> refused = [] {
    std::vector<bool> table(OPCODE_COUNT, false);
    uint32_t count = 0;
    const ScriptIntrinsic* intrinsics = ScriptIntrinsics(&count);
    for (uint32_t i = 0; i < count; ++i) table[static_cast<unsigned>(intrinsics[i].op)] = true;
    // Those that page code is compiled to as well.
    for (Opcode op : {Opcode::Call, Opcode::CallWithArrayArgs, Opcode::Eval, Opcode::NewRegExp, Opcode::ToObject,
                      Opcode::ToPrimitiveHint, Opcode::ToPrimitiveString, Opcode::ToPrimitiveNumber, Opcode::TestType,
                      Opcode::CheckType, Opcode::ToInteger, Opcode::ToInt32, Opcode::ToUint32,
                      Opcode::NewObjectOfClass}) {
      table[static_cast<unsigned>(op)] = false;
    }
    for (Opcode op : {Opcode::NativeStep, Opcode::ReturnFromNative, Opcode::PushNumberConstant,
                      Opcode::PushRegExpLiteral, Opcode::PushObjectConstant}) {
      table[static_cast<unsigned>(op)] = true;
    }
    return table;
  }();
  return code >= OPCODE_COUNT || refused[code];
}

// The constant kind an operand must name, if any.
bool NamedConstant(InstructionWord word, uint32_t* index, uint8_t* kinds) {
  switch (static_cast<Opcode>(InstructionOpcode(word))) {
    case Opcode::NewClosure:
      *index = UnsignedOperand(word);
      *kinds = 1u << CONSTANT_FUNCTION;
      return true;
    case Opcode::PushStringConstant:
      *index = UnsignedOperand(word);
      *kinds = 1u << CONSTANT_STRING;
      return true;
    case Opcode::GetProperty:
    case Opcode::PutProperty:
    case Opcode::HasPropertyNamed:
      *index = UnsignedOperand(word);
      *kinds = (1u << CONSTANT_NAME) | (1u << CONSTANT_STRING);
      return true;
    case Opcode::GetName:
    case Opcode::PutName:
    case Opcode::FindNameBase:
    case Opcode::DeclareVar:
    case Opcode::DeclareVarDynamic:
    case Opcode::GetNameWithThis:
    case Opcode::GetNameOrUndefined:
    case Opcode::DeleteName:
      *index = OperandIndex(word);
      *kinds = (1u << CONSTANT_NAME) | (1u << CONSTANT_STRING);
      return true;
    default:
      return false;
  }
}

// How many values an instruction reads from the stack: the net effect
// alone undercounts those that leave a result or only rearrange values.
int32_t ValuesRead(Opcode op, int effect) {
  switch (op) {
    case Opcode::Dup: return 1;
    case Opcode::Dup2:
    case Opcode::Swap: return 2;
    case Opcode::SinkTop3:
    case Opcode::RaiseThird: return 3;
    case Opcode::SinkTop4: return 4;
    // Those that only consume.
    case Opcode::Pop:
    case Opcode::Return:
    case Opcode::Throw:
    case Opcode::JumpIfFalse:
    case Opcode::JumpIfTrue:
    case Opcode::JumpBackIfFalse:
    case Opcode::JumpBackIfTrue:
    case Opcode::JumpFarIfFalse:
    case Opcode::JumpFarIfTrue:
    case Opcode::PutActivationVar:
    case Opcode::PutScopedVar:
    case Opcode::PushWithScope:
    case Opcode::ForInNext:
    case Opcode::PutName:
    case Opcode::PutNameDynamic:
    case Opcode::PutProperty:
    case Opcode::PutElement:
    case Opcode::PutIndex:
    case Opcode::SetObjectMeta:
    case Opcode::DeclareVarDynamic:
      return -effect;
    // Those that read nothing.
    case Opcode::Nop:
    case Opcode::Jump:
    case Opcode::JumpBack:
    case Opcode::JumpFar:
    case Opcode::EnterTry:
    case Opcode::EnterTryFar:
    case Opcode::LeaveTry:
    case Opcode::CallFinally:
    case Opcode::CallFinallyBack:
    case Opcode::CallFinallyFar:
    case Opcode::ReturnFromFinally:
    case Opcode::DropFinallyFrame:
    case Opcode::PopScope:
    case Opcode::DeclareVar:
    case Opcode::EnsureStack:
    case Opcode::DebugEvent:
    case Opcode::HostNotify:
    case Opcode::DeleteActivationVar:
    case Opcode::Nop196:
    case Opcode::Nop198:
      return 0;
    default:
      // Anything else may read one value more than it removes.
      return effect < 0 ? 1 - effect : (effect == 0 ? 1 : 0);
  }
}

// The depth of the evaluation stack at an instruction start and the depth
// the last EnsureStack on the way made room for; -1 before it is reached.
struct DepthState {
  int32_t depth = -1;
  int32_t room = 0;
};

// Every word an instruction the file may hold, operands naming constants
// of their kind, jump and holder targets at instruction starts, and on
// every path one depth at each instruction, never below the frame nor
// above what the last EnsureStack made room for.
void Verify(const uint32_t* code, uint32_t length, const std::vector<uint8_t>& kinds) {
  if (length == 0) Refuse();
  std::vector<bool> starts(length, false);
  for (uint32_t i = 0; i < length; ++i) {
    const unsigned op = InstructionOpcode(code[i]);
    const OpcodeInfo* info = FindOpcodeInfo(op);
    if (info == nullptr || IsRefusedOpcode(op)) Refuse();
    if (op == static_cast<unsigned>(Opcode::EnsureStack) && UnsignedOperand(code[i]) > ScriptProgramFile::MAX_STACK_SIZE) {
      Refuse();
    }
    starts[i] = true;
    uint32_t index = 0;
    uint8_t allowed = 0;
    if (NamedConstant(code[i], &index, &allowed) && (index >= kinds.size() || !(allowed & (1u << kinds[index])))) {
      Refuse();
    }
    if (info->flags & OPCODE_THREE_WORD) {
      if (length - i < 3) Refuse();
      i += 2;
    }
  }
  std::vector<DepthState> states(length);
  std::vector<uint32_t> pending;
  auto reach = [&](int64_t at, int32_t depth, int32_t room) {
    if (at < 0 || at >= length || !starts[static_cast<size_t>(at)]) Refuse();
    DepthState& state = states[static_cast<size_t>(at)];
    if (state.depth < 0) {
      state = {depth, room};
      pending.push_back(static_cast<uint32_t>(at));
    } else if (state.depth != depth) {
      Refuse();
    } else if (room < state.room) {
      state.room = room;
      pending.push_back(static_cast<uint32_t>(at));
    }
  };
  reach(0, 0, 0);
  while (!pending.empty()) {
    const uint32_t i = pending.back();
    pending.pop_back();
    const InstructionWord word = code[i];
    const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
    int effect = 0;
    if (!InstructionStackEffect(word, &effect)) Refuse();
    int32_t room = states[i].room;
    if (InstructionOpcode(word) == static_cast<unsigned>(Opcode::EnsureStack)) {
      room = states[i].depth + static_cast<int32_t>(UnsignedOperand(word));
    }
    const int32_t depth = states[i].depth + effect;
    if (states[i].depth < ValuesRead(static_cast<Opcode>(InstructionOpcode(word)), effect) || depth < 0 ||
        depth > room) {
      Refuse();
    }
    const uint32_t next = i + ((info->flags & OPCODE_THREE_WORD) ? 3 : 1);
    if (info->form == OPERAND_FORWARD) reach(int64_t{next} + UnsignedOperand(word), depth, room);
    if (info->form == OPERAND_BACKWARD) reach(int64_t{next} - UnsignedOperand(word), depth, room);
    if (info->form == OPERAND_HOLDER) {
      const uint32_t holder = UnsignedOperand(word);
      if (holder >= length || !starts[holder] || InstructionOpcode(code[holder]) != static_cast<unsigned>(Opcode::Nop)) {
        Refuse();
      }
      reach(UnsignedOperand(code[holder]), depth, room);
    }
    if (!(info->flags & OPCODE_UNCONDITIONAL)) reach(next, depth, room);
  }
}

class ProgramReader {
 public:
  ProgramReader(ScriptEngineGlobals& globals, FileReader& reader) : g_(globals), reader_(reader), maker_(globals.heap) {}

  CompiledFunctionCell* ReadProgram() {
    CompiledFunctionCell* record = ReadEntry(0);
    // The file gives the program no flags; code that keeps its completion
    // in the activation needs one, or it could only abort.
    uint32_t flags = 0;
    for (uint32_t i = 0; i < record->code_length; ++i) {
      const unsigned op = InstructionOpcode(record->code[i]);
      if (op == unsigned(Opcode::GetActivationVar) || op == unsigned(Opcode::PutActivationVar) ||
          op == unsigned(Opcode::DeleteActivationVar)) {
        flags = NEEDS_ACTIVATION;
      }
      if (FindOpcodeInfo(op)->flags & OPCODE_THREE_WORD) i += 2;
    }
    maker_.SetProgramFlags(record, flags);
    return record;
  }

 private:
  ScriptCell* ReadName(uint8_t form) {
    if (form == 'y') {
      const uint8_t n = reader_.Byte();
      std::string text(n, '\0');
      reader_.Bytes(reinterpret_cast<uint8_t*>(text.data()), n);
      return g_.identifiers.FindOrIntern(std::string_view(text));
    }
    return g_.identifiers.FindOrIntern(std::u16string_view(ReadWide()));
  }

  std::u16string ReadWide() {
    const uint32_t n = reader_.Word();
    reader_.Need(n, 2);
    std::u16string text(n, u'\0');
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t high = reader_.Byte();
      text[i] = static_cast<char16_t>((high << 8) | reader_.Byte());
    }
    return text;
  }

  CompiledFunctionCell* ReadNested(int depth, ScriptCell* name) {
    if (depth >= ScriptProgramFile::MAX_NESTING) Refuse();
    const uint32_t w = reader_.Word();
    const uint32_t flags = w >> 16;
    if (flags & ~LOADABLE_FLAGS) Refuse();
    const uint32_t parameters = w & 0xFFFF;
    uint32_t slots = 0;
    uint32_t arguments_slot = NO_ARGUMENTS_SLOT;
    std::vector<EngineValue> names;
    if (flags & 0x1) {
      const uint32_t x = reader_.Word();
      slots = x >> 16;
      arguments_slot = x & 0xFFFF;
      if (slots < parameters || (arguments_slot != NO_ARGUMENTS_SLOT && arguments_slot >= slots)) Refuse();
    } else {
      reader_.Need(parameters, 2);
      for (uint32_t i = 0; i < parameters; ++i) {
        names.push_back(EngineValue::Reference(TAG_CELL, ReadName(reader_.Byte())));
      }
    }
    CompiledFunctionCell* record = ReadEntry(depth + 1);
    const EngineValue name_value = name ? EngineValue::Reference(TAG_CELL, name) : EngineValue::Undefined();
    if (flags & 0x1) {
      maker_.SetSlotInfo(record, name_value, flags, parameters, slots, arguments_slot);
    } else {
      maker_.SetParameterNames(record, name_value, flags, names.data(), parameters);
    }
    return record;
  }

  CompiledFunctionCell* ReadEntry(int depth) {
    const uint32_t code_length = reader_.Word();
    const uint32_t constant_count = reader_.Word();
    const uint32_t stack_size = reader_.Word();
    reader_.Need(code_length, 4);
    reader_.Need(constant_count, 1);
    if (stack_size > ScriptProgramFile::MAX_STACK_SIZE) Refuse();
    ScriptRecordSpace space = maker_.Create(code_length, constant_count, stack_size, 0);
    auto* record = static_cast<CompiledFunctionCell*>(space.record);
    for (uint32_t i = 0; i < code_length; ++i) space.code[i] = reader_.Word();
    std::vector<uint8_t> kinds(constant_count);
    for (uint32_t i = 0; i < constant_count; ++i) {
      const uint8_t type = reader_.Byte();
      ScriptCell* cell = nullptr;
      switch (type) {
        case 'y':
        case 'Y':
          cell = ReadName(type);
          kinds[i] = CONSTANT_NAME;
          break;
        case 's': {
          const uint8_t n = reader_.Byte();
          std::string text(n, '\0');
          reader_.Bytes(reinterpret_cast<uint8_t*>(text.data()), n);
          cell = MakeString8(g_, text);
          kinds[i] = CONSTANT_STRING;
          break;
        }
        case 'S':
          cell = MakeString(g_, ReadWide());
          kinds[i] = CONSTANT_STRING;
          break;
        case 'N':
          cell = ReadNested(depth, ReadName(reader_.Byte()));
          kinds[i] = CONSTANT_FUNCTION;
          break;
        case 'A':
          cell = ReadNested(depth, nullptr);
          kinds[i] = CONSTANT_FUNCTION;
          break;
        default:
          Refuse();
      }
      maker_.SetConstant(record, i, EngineValue::Reference(TAG_CELL, cell));
    }
    Verify(space.code, code_length, kinds);
    return record;
  }

  ScriptEngineGlobals& g_;
  FileReader& reader_;
  ScriptHeapRecordMaker maker_;
};

void HexDigits(const uint8_t* digest, char* out) {
  static const char HEX[] = "0123456789abcdef";
  for (size_t i = 0; i < SCRIPT_MD5_BYTES; ++i) {
    out[2 * i] = HEX[digest[i] >> 4];
    out[2 * i + 1] = HEX[digest[i] & 0xF];
  }
}

// The key, then the bytes before the digest text, through the composition's MD5.
bool DigestMatches(const ScriptProgramFileSettings& settings, const ChunkedBuffer& buffer, size_t end) {
  std::vector<ScriptByteSpan> spans{{settings.key, SCRIPT_PROGRAM_KEY_BYTES}};
  size_t left = end;
  for (size_t i = 0; i < buffer.PartCount() && left > 0; ++i) {
    size_t length = 0;
    const uint8_t* part = buffer.Part(i, &length);
    if (length > left) length = left;
    spans.push_back({part, length});
    left -= length;
  }
  uint8_t digest[SCRIPT_MD5_BYTES];
  if (left != 0 || !g_md5(spans.data(), spans.size(), digest)) return false;
  char expected[DIGEST_TEXT_BYTES];
  HexDigits(digest, expected);
  uint8_t given[DIGEST_TEXT_BYTES];
  buffer.CopyOut(end, given, DIGEST_TEXT_BYTES);
  uint8_t difference = 0;
  for (size_t i = 0; i < DIGEST_TEXT_BYTES; ++i) difference |= static_cast<uint8_t>(given[i] ^ uint8_t(expected[i]));
  return difference == 0;
}

}  // namespace

void ScriptProgramFile::SetMd5(ScriptMd5Function md5) noexcept { g_md5 = md5; }
ScriptMd5Function ScriptProgramFile::Md5() noexcept { return g_md5; }

int ScriptProgramFile::Load(ScriptEngineGlobals& globals, const ScriptProgramFileSettings& settings,
                            ChunkedBuffer* buffer, Own<ProgramHolder>* result) {
  if (!settings.enabled || !settings.has_key || g_md5 == nullptr) return REFUSED;
  const size_t length = buffer->Length();
  // The digest text is the last 32 bytes and starts at an even offset; it
  // is checked before a byte of the rest is read.
  if (length < DIGEST_TEXT_BYTES || (length - DIGEST_TEXT_BYTES) % 2 != 0) return REFUSED;
  const size_t end = length - DIGEST_TEXT_BYTES;
  CompiledFunctionCell* program = nullptr;
  const Status status = RecoveryFrame::Run([&] {
    if (!DigestMatches(settings, *buffer, end)) Refuse();
    buffer->SetLength(end);
    FileReader reader(*buffer, end);
    ReadHeader(reader);
    ProgramReader programs(globals, reader);
    program = programs.ReadProgram();
    uint8_t trailer[TRAILER_BYTES];
    reader.Bytes(trailer, TRAILER_BYTES);
    if (std::memcmp(trailer, TRAILER, TRAILER_BYTES) != 0) Refuse();
    if (reader.Position() % 2 != 0) reader.Byte();
    if (reader.Left() != 0) Refuse();
    *result = MakeOwn<ProgramHolder>(globals.heap, program);
    if (!*result) RaiseNoMemory();
  });
  if (status.IsOk()) return LOADED;
  return status.Value() == REFUSED ? REFUSED : NO_MEMORY;
}
