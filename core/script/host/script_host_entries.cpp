// The host's property entries over the object layer, without a calling
// runtime, guarded where they say so.
#include <charconv>

#include "core/base/status/raise.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"

namespace {

// Writes fold every failure but out of memory into -1.
int32_t WriteAnswer(Status status, int result) {
  if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  if (status != STATUS_OK || result != OBJECT_PUT_DONE) return -1;
  return 0;
}

int32_t ReadAnswer(ScriptEngineGlobals& globals, Status status, int result, const EngineValue& found,
                   ScriptValue* value) {
  if (status != STATUS_OK) return status.Value();
  if (result != OBJECT_FOUND) return HOST_READ_ABSENT;
  if (value == nullptr) return HOST_READ_FOUND;
  return RecoveryFrame::Run([&] { ScriptRuntime::TaggedToValue(globals, found, value); }) == STATUS_OK
             ? HOST_READ_FOUND
             : STATUS_NO_MEMORY.Value();
}

ScriptIdentifier* SlotName(ScriptEngineGlobals& globals, uint32_t slot) {
  char text[16];
  auto end = std::to_chars(text, text + sizeof text, slot).ptr;
  return globals.identifiers.FindOrIntern(std::string_view(text, static_cast<size_t>(end - text)));
}

}  // namespace

int32_t ScriptObject::GetName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::u16string_view name,
                              ScriptValue* value) noexcept {
  ObjectAccess access(globals, nullptr);
  EngineValue found;
  int result = OBJECT_NOT_FOUND;
  Status status = RecoveryFrame::Run([&] {
    result = GetNamed(access, object, globals.identifiers.FindOrIntern(name), &found, object, 0);
  });
  return ReadAnswer(globals, status, result, found, value);
}

int32_t ScriptObject::GetIndex(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t index,
                               ScriptValue* value) noexcept {
  ObjectAccess access(globals, nullptr);
  EngineValue found;
  int result = OBJECT_NOT_FOUND;
  Status status = RecoveryFrame::Run([&] { result = GetIndexed(access, object, index, &found, object); });
  return ReadAnswer(globals, status, result, found, value);
}

int32_t ScriptObject::PutName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::u16string_view name,
                              const ScriptValue& value, uint8_t attributes) noexcept {
  ObjectAccess access(globals, nullptr);
  int result = OBJECT_PUT_DONE;
  Status status = RecoveryFrame::Run([&] {
    ScriptIdentifier* id = globals.identifiers.FindOrIntern(name);
    EngineValue stored;
    ScriptRuntime::ValueToTagged(globals, value, &stored);
    result = object->IsHost() ? PutOwnNamed(globals.heap, ResolveHostProxy(object), id, stored,
                                            attributes | PROPERTY_FORCE)
                              : PutNamed(access, object, id, stored, object, 0);
  });
  return WriteAnswer(status, result);
}

int32_t ScriptObject::PutIndex(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t index,
                               const ScriptValue& value) noexcept {
  ObjectAccess access(globals, nullptr);
  int result = OBJECT_PUT_DONE;
  Status status = RecoveryFrame::Run([&] {
    EngineValue stored;
    ScriptRuntime::ValueToTagged(globals, value, &stored);
    result = object->IsHost() ? PutOwnIndexed(globals.heap, ResolveHostProxy(object), index, stored, PROPERTY_FORCE)
                              : PutIndexed(access, object, index, stored, object, 0);
  });
  return WriteAnswer(status, result);
}

int32_t ScriptObject::DeleteName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::u16string_view name,
                                 uint32_t flags) {
  ObjectAccess access(globals, nullptr);
  DeleteNamed(access, object, globals.identifiers.FindOrIntern(name), flags != 0);
  return 0;
}

int32_t ScriptObject::GetPrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t slot,
                                 ScriptValue* value) noexcept {
  EngineValue found;
  int result = OBJECT_NOT_FOUND;
  Status status = RecoveryFrame::Run([&] { result = GetOwnNamed(object, SlotName(globals, slot), &found); });
  return ReadAnswer(globals, status, result, found, value);
}

int32_t ScriptObject::PutPrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t slot,
                                 const ScriptValue& value) noexcept {
  int result = OBJECT_PUT_DONE;
  Status status = RecoveryFrame::Run([&] {
    EngineValue stored;
    ScriptRuntime::ValueToTagged(globals, value, &stored);
    result = PutOwnNamed(globals.heap, object, SlotName(globals, slot), stored, PROPERTY_DONT_ENUM);
  });
  if (status != STATUS_OK) return status == STATUS_NO_MEMORY ? status.Value() : -1;
  return result;
}

void ScriptObject::DeletePrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t slot) {
  DeleteOwnNamed(object, SlotName(globals, slot), true);
}

void ScriptObject::DetachHostObject(ScriptObjectCell* object) noexcept {
  if (object->IsHost()) static_cast<HostObjectCell*>(object)->host = nullptr;
}

int32_t ScriptObject::MarkReachable(ScriptHeap& heap, ScriptObjectCell* object, bool from_host) {
  if (object == nullptr) return 1;
  if (from_host && object->IsHost()) object->header |= CELL_NO_HOST_MARK;
  if (object->IsMarked()) return 1;
  heap.Mark(object);
  return 0;
}

void ScriptObject::SuppressHostMark(ScriptObjectCell* object) noexcept {
  if (object != nullptr && object->IsHost()) object->header |= CELL_NO_HOST_MARK;
}

int32_t ScriptContext::GetReturnValue(ScriptValue* out) const noexcept {
  return ScriptRuntime::TaggedToValueGuarded(globals, *stack_top, out);
}

bool ScriptContext::AllFramesAtLeast(uint16_t level) const noexcept {
  constexpr uint16_t TRUST_BITS = 0x300;
  const uint16_t wanted = level & TRUST_BITS;
  FrameCursor cursor;
  ControlFrame frame;
  while (NextFrame(&cursor, &frame)) {
    if (frame.function != nullptr && (frame.function->flags & TRUST_BITS) < wanted) return false;
  }
  return true;
}
