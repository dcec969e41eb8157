/*
 * Turns source segments into a compiled record on the engine's heap, with an optional object that
 * keeps the source text and its origin. CompileProgram numbers the compilation, builds that object
 * under a CellRoot, hands the request to CompileToRecord and then sorts the outcome: a syntax
 * error becomes text and null, another failure is raised, and success may be wrapped in a
 * ProgramHolder. ReadScriptInfo reads back the private slots that MakeScriptInfo wrote, so the two
 * must agree on slot names and value types.
 */
#include "core/script/compiler/script_compile_entry.h"

#include <algorithm>
#include <cstring>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/script_string.h"

namespace {

constexpr std::u16string_view SYNTAX_ERROR_TEXT = u"Syntax error";
// Private names are never visible to scripts: attribute 2.
constexpr uint8_t INFO_ATTRIBUTES = PROPERTY_DONT_ENUM;

ScriptCell* PrivateName(ScriptEngineGlobals& globals, std::string_view text) noexcept {
  return globals.identifiers.FindNarrow(text);
}

// Keeps the information object alive until records hang from it.
class CellRoot final : private RootHolder {
 public:
  explicit CellRoot(ScriptHeap& heap) noexcept : RootHolder(heap) {}
  ScriptCell* cell = nullptr;

 private:
  void MarkReferences(ScriptHeap& heap) override {
    if (cell != nullptr) heap.Mark(cell);
  }
};

ScriptObjectCell* MakePlainObject(ScriptHeap& heap) {
  auto* object = static_cast<ScriptObjectCell*>(
      heap.AllocateCell(sizeof(ScriptObjectCell), ClassBits(OBJECT_CLASS_OBJECT) | KindBits(OBJECT_FLAGS_PLAIN)));
  // Clears only what follows the ScriptCell header, since AllocateCell was given the header's
  // class and kind bits.
  std::memset(reinterpret_cast<char*>(object) + sizeof(ScriptCell), 0, sizeof(ScriptObjectCell) - sizeof(ScriptCell));
  for (EngineValue& value : object->properties.values) value = EngineValue();
  return object;
}

void PutPrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::string_view name,
                const EngineValue& value) {
  StoreOwnNamed(globals.heap, object->properties, PrivateName(globals, name), value, INFO_ATTRIBUTES);
}

EngineValue UnsignedValue(uint32_t value) noexcept {
  EngineValue result;
  result.SetUnsigned(value);
  return result;
}

// The source joined and cut into full pieces, the last one the rest.
CellArrayCell* MakeSourcePieces(ScriptEngineGlobals& globals, const CompileSource& source, CellRoot* root) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < source.piece_count; ++i) total += source.pieces[i].count;
  // Rounds up: 2500 characters give 3 pieces of 1024, 1024 and 452. An empty source still gets one
  // piece, of length 0, so the array has a last entry for ReadScriptInfo to measure.
  const uint64_t count = total == 0 ? 1 : (total + SCRIPT_INFO_PIECE_LENGTH - 1) / SCRIPT_INFO_PIECE_LENGTH;
  if (count > UINT32_MAX / sizeof(ScriptCell*)) RaiseIfError(STATUS_OBJECT_TOO_LARGE);
  CellArrayCell* pieces = MakeCellArray(globals.heap, static_cast<uint32_t>(count));
  // Rooted before the strings are allocated, so the array stays reachable while it fills; its
  // count rises only after each slot is written.
  root->cell = pieces;
  uint32_t segment = 0;
  uint32_t offset = 0;
  for (uint64_t n = 0; n < count; ++n) {
    const uint32_t length =
        static_cast<uint32_t>(std::min<uint64_t>(SCRIPT_INFO_PIECE_LENGTH, total - n * SCRIPT_INFO_PIECE_LENGTH));
    StringCell* piece = MakeStringOfLength(globals, length);
    char16_t* out = piece->buffer->Chars() + StringStart(piece);
    // Segment and offset carry over between pieces, because the two divisions need not line up.
    // With segments of 1000 and 500, the first piece takes 1000 and then 24, and the second takes
    // the remaining 476 from offset 24. An empty segment copies nothing and is stepped over.
    for (uint32_t filled = 0; filled < length;) {
      const ScriptSourceSegment& from = source.pieces[segment];
      const uint32_t take = std::min(length - filled, from.count - offset);
      std::memcpy(out + filled, from.characters + offset, take * sizeof(char16_t));
      filled += take;
      offset += take;
      if (offset == from.count) {
        ++segment;
        offset = 0;
      }
    }
    pieces->Cells()[n] = piece;
    pieces->count = static_cast<uint32_t>(n + 1);
  }
  return pieces;
}

ScriptObjectCell* MakeScriptInfo(ScriptEngineGlobals& globals, const CompileSource& source,
                                 const CompileRequest& request, CellRoot* root) {
  CellArrayCell* pieces = MakeSourcePieces(globals, source, root);
  ScriptObjectCell* info = MakePlainObject(globals.heap);
  PutPrivate(globals, info, "65540", EngineValue::Reference(TAG_CELL, pieces));
  // The pieces now hang from the object, so the single root can move to it and cover both during
  // the string allocations below.
  root->cell = info;
  if (!source.address.empty()) {
    PutPrivate(globals, info, "65541", EngineValue::Reference(TAG_STRING, MakeString(globals, source.address)));
  }
  if (!source.kind.empty()) {
    PutPrivate(globals, info, "65542", EngineValue::Reference(TAG_STRING, MakeString(globals, source.kind)));
  }
  PutPrivate(globals, info, "65544", EngineValue::Boolean(!request.function_body));
  // The default script number -1 is stored as 4294967295, and ReadScriptInfo reports it in that
  // form.
  PutPrivate(globals, info, "65543", UnsignedValue(static_cast<uint32_t>(source.script_number)));
  PutPrivate(globals, info, "65553", UnsignedValue(request.script_id));
  return info;
}

const EngineValue* FindPrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object,
                               std::string_view name) noexcept {
  PropertyEntry entry;
  if (!PropertyTable::FindName(object->properties, PrivateName(globals, name), &entry)) return nullptr;
  return &entry.Value();
}

}  // namespace

// A capacity of 5 gives "Synt" and the terminator; the whole text needs 13. A null buffer or zero
// capacity, the defaults in CompileSource, writes nothing.
void FormatSyntaxError(char16_t* buffer, uint32_t capacity) noexcept {
  if (buffer == nullptr || capacity == 0) return;
  const size_t length = std::min<size_t>(SYNTAX_ERROR_TEXT.size(), capacity - 1);
  std::memcpy(buffer, SYNTAX_ERROR_TEXT.data(), length * sizeof(char16_t));
  buffer[length] = 0;
}

CompiledFunctionCell* CompileProgram(const CompileSource& source, CompileRequest* request) {
  ScriptEngineGlobals& globals = *source.globals;
  // One serial per compilation: the record's script id and the information
  // object's serial are the same value.
  request->script_id = ++globals.script_serial;
  request->options = source.options;
  // An attached debugger gets its events and the source of what it steps through.
  request->debugger_present = globals.hook != nullptr && !source.opt_out;
  if (request->debugger_present) {
    request->switches.keep_source = true;
    request->switches.debug_info = true;
  }
  CellRoot info_root(globals.heap);
  request->script_info = EngineValue();
  if ((source.keep_source || request->debugger_present) && !source.opt_out) {
    // Without memory for it the program simply carries no information.
    ScriptObjectCell* info = nullptr;
    // MakeScriptInfo copies the script id from the request, so the id must be set before this. The
    // frame holds back a raise, and compilation goes on with script_info at its default.
    if (RecoveryFrame::Run([&] { info = MakeScriptInfo(globals, source, *request, &info_root); }).IsOk()) {
      request->script_info = EngineValue::Reference(TAG_OBJECT, info);
    } else {
      // A failure part way may leave the root on the pieces array or a half-filled object;
      // clearing it stops keeping them alive.
      info_root.cell = nullptr;
    }
  }
  ScriptEngineStrings strings(globals);
  ScriptHeapRecordMaker maker(globals.heap);
  void* record = nullptr;
  const Status status = CompileToRecord(request, source.pieces, source.piece_count, &strings, &maker,
                                        &globals.peephole_scratch, &record);
  if (status == STATUS_COMPILE_ERROR) {
    FormatSyntaxError(source.error_buffer, source.error_capacity);
    // A program held from an earlier call is let go, so the holder agrees with the null returned
    // here.
    if (source.result_holder != nullptr) source.result_holder->reset();
    return nullptr;
  }
  // Other failures leave by raising, with the result holder and the error buffer untouched.
  RaiseIfError(status);
  auto* program = static_cast<CompiledFunctionCell*>(record);
  if (source.result_holder != nullptr) {
    Own<ProgramHolder> holder = MakeOwn<ProgramHolder>(globals.heap, program);
    if (!holder) RaiseIfError(STATUS_NO_MEMORY);
    *source.result_holder = std::move(holder);
  }
  return program;
}

// The fields are reset first, so on false, and for optional slots that were never written, the
// caller finds the defaults.
bool ReadScriptInfo(ScriptEngineGlobals& globals, ScriptCell* cell, ScriptInfoFields* fields) noexcept {
  *fields = ScriptInfoFields();
  if (cell == nullptr || !cell->IsObject()) return false;
  auto* info = static_cast<ScriptObjectCell*>(cell);
  const EngineValue* pieces = FindPrivate(globals, info, "65540");
  if (pieces == nullptr || !pieces->CarriesReference()) return false;
  fields->pieces = static_cast<CellArrayCell*>(pieces->AsCell());
  if (fields->pieces->count > 0) {
    const auto* last = static_cast<const StringCell*>(fields->pieces->Cells()[fields->pieces->count - 1]);
    // Each piece but the last is full: three pieces with a last one of 452 give 1024 * 2 + 452 =
    // 2500.
    fields->source_length = SCRIPT_INFO_PIECE_LENGTH * (fields->pieces->count - 1) + last->length;
  }
  if (const EngineValue* address = FindPrivate(globals, info, "65541")) {
    fields->address = static_cast<StringCell*>(address->AsCell());
  }
  if (const EngineValue* kind = FindPrivate(globals, info, "65542")) {
    fields->kind = static_cast<StringCell*>(kind->AsCell());
  }
  if (const EngineValue* program = FindPrivate(globals, info, "65544")) fields->program = program->AsBoolean();
  if (const EngineValue* number = FindPrivate(globals, info, "65543")) {
    fields->script_number = static_cast<uint32_t>(number->AsNumber());
  }
  if (const EngineValue* serial = FindPrivate(globals, info, "65553")) {
    fields->serial = static_cast<uint32_t>(serial->AsNumber());
  }
  return true;
}
