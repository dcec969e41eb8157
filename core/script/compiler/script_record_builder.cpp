#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/script/compiler/script_code_layout.h"
#include "core/script/compiler/script_scope.h"

void* ScriptCompiler::BuildRecord(ScriptScope* scope, CompileRequest* request, ScriptRecordMaker* maker) {
  ScriptCodeBuffer* buffer = scope->unit->Buffer();
  ScriptRecordSpace space = Layout(buffer, maker, scope->parent != nullptr, scope->optimisation_level,
                                   request->switches.debug_info);
  for (ScriptScope* list : {scope->declarations, scope->expressions}) {
    for (ScriptScope* child = list; child != nullptr; child = child->sibling) {
      void* nested = BuildFunction(child, request, maker);
      maker->SetConstant(space.record, child->constant_index, maker->RecordValue(nested));
    }
  }
  for (uint32_t index = 0; index < buffer->ConstantCount(); ++index) {
    const ScriptConstant& entry = buffer->Constant(index);
    if (entry.kind != ConstantKind::RESERVED) maker->SetConstant(space.record, index, entry.value);
  }
  uint32_t options = (request->options.mark_records ? 0x20u : 0u) | ((request->options.trust_level & 3u) << 8);
  maker->SetOrigin(space.record, scope->script_info, scope->function_index, request->script_id, options);
  return space.record;
}

void* ScriptCompiler::BuildFunction(ScriptScope* scope, CompileRequest* request, ScriptRecordMaker* maker) {
  void* record = BuildRecord(scope, request, maker);
  EngineValue name = scope->own_name != nullptr ? scope->own_name->name : EngineValue::Undefined();
  uint32_t parameters = 0;
  for (ScriptNameEntry* entry = scope->names; entry != nullptr; entry = entry->next) {
    if (entry->kind == NAME_PARAMETER) ++parameters;
  }
  if (scope->InSlotMode()) {
    ScriptNameEntry* arguments = scope->Find(scope->unit->Strings()->InternName(u"arguments"));
    maker->SetSlotInfo(record, name, scope->RecordFlags(), parameters, scope->name_count,
                       arguments != nullptr ? arguments->slot : NO_SLOT);
    return record;
  }
  Own<EngineValue[]> names = MakeOwnArray<EngineValue>(parameters == 0 ? 1 : parameters);
  if (!names) RaiseNoMemory();
  uint32_t at = 0;
  for (ScriptNameEntry* entry = scope->names; entry != nullptr; entry = entry->next) {
    if (entry->kind == NAME_PARAMETER) names[at++] = entry->name;
  }
  maker->SetParameterNames(record, name, scope->RecordFlags(), names.get(), parameters);
  return record;
}

void* ScriptCompiler::BuildProgram(ScriptScope* top, CompileRequest* request, ScriptRecordMaker* maker) {
  void* record = BuildRecord(top, request, maker);
  maker->SetProgramFlags(record, top->RecordFlags() & 0x10);
  return record;
}
