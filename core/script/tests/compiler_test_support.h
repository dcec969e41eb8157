// Test support for the compiler: engine strings and objects as plain texts
// and addresses, a record maker over vectors, and a disassembly of
// instruction words as "Name operand" texts joined by "; ".
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_code_layout.h"
#include "core/script/compiler/script_code_unit.h"
#include "core/script/compiler/script_disassembler.h"
#include "core/script/interpreter/opcode.h"

// Every string made is a cell of its own, so equal texts share only by
// content; names are interned.
class TestStrings : public ScriptCompileStrings {
 public:
  // The first call for a text makes its cell and later calls return that same one, so names can be
  // compared by address.
  EngineValue InternName(std::u16string_view name) override {
    auto found = names_.find(std::u16string(name));
    if (found != names_.end()) return found->second;
    EngineValue value = String(name);
    names_.emplace(std::u16string(name), value);
    return value;
  }
  EngineValue MakeString(std::u16string_view text) override { return String(text); }
  EngineValue ValueName(uint32_t number) override {
    std::u16string name = u".T";
    // Lowest four bits first, as letters from A to P: 0x2f gives ".TPCAAAAAA". Passing the result
    // through InternName gives equal numbers the same cell.
    for (int i = 0; i < 8; ++i) name += static_cast<char16_t>(u'A' + ((number >> (4 * i)) & 15));
    return InternName(name);
  }
  uint32_t NextHiddenVariable() override { return hidden_++; }
  EngineValue String(std::u16string_view text) {
    texts_.emplace_back(text);
    // The address of the text itself poses as the cell pointer. It is good for comparing and for
    // StringText, but nothing may read it as a real ScriptCell.
    return EngineValue::Reference(TAG_STRING, reinterpret_cast<ScriptCell*>(&texts_.back()));
  }
  EngineValue Object() {
    // An empty text is added only for its address, which makes each object distinct.
    texts_.emplace_back();
    return EngineValue::Reference(TAG_OBJECT, reinterpret_cast<ScriptCell*>(&texts_.back()));
  }
  std::u16string_view StringText(const EngineValue& value) override {
    // Valid only for strings made by this same object, since the cast back is not checked. The
    // view lasts as long as the object does.
    return *reinterpret_cast<std::u16string*>(value.AsCell());
  }

 private:
  // A deque, because adding at its end leaves existing elements where they are; a vector would
  // move them and break the addresses handed out as cells.
  std::deque<std::u16string> texts_;
  std::unordered_map<std::u16string, EngineValue> names_;
  uint32_t hidden_ = 1;
};

// Records as plain structures; a flag completion keeps the option bits
// 0x320 and replaces the rest, as a compiled function record does.
struct TestRecord {
  std::vector<InstructionWord> code;
  std::vector<uint32_t> lines;
  std::vector<EngineValue> constants;
  uint32_t stack = 0;
  uint32_t flags = 0;
  EngineValue name;
  uint32_t parameter_count = 0;
  uint32_t slot_count = 0;
  uint32_t arguments_slot = 0;
  std::vector<EngineValue> parameter_names;
  EngineValue script_info;
  uint32_t function_index = 0;
  uint32_t script_id = 0;
  // Set by Complete, which each of the three finishing calls goes through, so it stays false for a
  // record that was created but not finished.
  bool completed = false;
};

class TestRecordMaker : public ScriptRecordMaker {
 public:
  ScriptRecordSpace Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                           uint32_t line_count) override {
    TestRecord& record = records.emplace_back();
    // Filled with a conspicuous pattern, so that a word left unwritten is not mistaken for a valid
    // zero.
    record.code.assign(code_length, 0xdeadbeef);
    record.lines.assign(line_count, 0xdeadbeef);
    record.constants.assign(constant_count, EngineValue::Null());
    record.stack = stack_size;
    // The caller writes code and lines straight into these vectors. The pointers stay good because
    // the vectors are not resized afterwards and the deque does not move its records.
    return {&record, record.code.data(), record.lines.data()};
  }
  EngineValue RecordValue(void* record) override {
    // The record's address serves as an object cell, and Nested turns it back. Nested must
    // therefore be given only values made here.
    return EngineValue::Reference(TAG_OBJECT, static_cast<ScriptCell*>(record));
  }
  void SetConstant(void* record, uint32_t index, const EngineValue& value) override {
    // An index beyond the count given to Create throws from at instead of writing past the end.
    At(record).constants.at(index) = value;
  }
  void SetOrigin(void* record, const EngineValue& script_info, uint32_t function_index, uint32_t script_id,
                 uint32_t option_flags) override {
    TestRecord& r = At(record);
    r.script_info = script_info;
    r.function_index = function_index;
    r.script_id = script_id;
    // Replaces the flags as a whole, so it has to come before the finishing call; afterwards it
    // would wipe out the bits set there.
    r.flags = option_flags;
  }
  void SetSlotInfo(void* record, const EngineValue& name, uint32_t flags, uint32_t parameter_count,
                   uint32_t slot_count, uint32_t arguments_slot) override {
    TestRecord& r = Complete(record, name, flags);
    r.parameter_count = parameter_count;
    r.slot_count = slot_count;
    r.arguments_slot = arguments_slot;
  }
  void SetParameterNames(void* record, const EngineValue& name, uint32_t flags, const EngineValue* names,
                         uint32_t parameter_count) override {
    TestRecord& r = Complete(record, name, flags);
    r.parameter_count = parameter_count;
    // Copies the values, so the caller's array is needed only during the call. SetSlotInfo stores
    // no names and leaves this list empty.
    r.parameter_names.assign(names, names + parameter_count);
  }
  void SetProgramFlags(void* record, uint32_t flags) override { Complete(record, EngineValue(), flags); }

  TestRecord& Last() { return records.back(); }
  static TestRecord& At(void* record) { return *static_cast<TestRecord*>(record); }
  // The record a constant holds.
  static TestRecord& Nested(const EngineValue& value) { return *reinterpret_cast<TestRecord*>(value.AsCell()); }

  // Records stay in the order of their creation, and their addresses remain valid as more are
  // added.
  std::deque<TestRecord> records;

 private:
  TestRecord& Complete(void* record, const EngineValue& name, uint32_t flags) {
    TestRecord& r = At(record);
    // With options 0x220 already stored and flags 0x5 passed in, the result is 0x225. Option bits
    // in the passed flags are ignored.
    r.flags = (r.flags & 0x320) | (flags & ~0x320u);
    r.name = name;
    r.completed = true;
    return r;
  }
};

inline std::string Disassemble(const std::vector<InstructionWord>& code) {
  ByteString out;
  // Appending to the text may run out of memory, so it runs in a recovery frame. The caller then
  // gets a fixed text that fails its comparison.
  Status status = RecoveryFrame::Run([&] { AppendCodeText(&out, code.data(), code.size()); });
  if (status.IsError()) return "(no memory)";
  return std::string(out.CStr());
}
