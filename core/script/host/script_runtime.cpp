/*
 * Creates the global objects of script environments and gives the host a raise-free way into the
 * engine: values, objects, functions, compilation, contexts and protection. Engine calls that can
 * raise run inside RecoveryFrame::Run, whose status becomes a null pointer or an integer answer;
 * SetRegExpStatics, ValueToTagged and TaggedToValue have no frame of their own, so their callers
 * must be ready for a raise. One installer, held in a file-level variable, serves every Create, so
 * a change to it affects only runtimes made afterwards. Prototypes and the RegExp constructor are
 * read from the runtime's own tables, so GetPrototype and what builds on it need a runtime that
 * Create has finished.
 */
#include "core/script/host/script_runtime.h"

#include <string>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_function_text.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

// Starts out as the built-in installer, so Create works without a prior SetInstaller. The variable
// is shared by all engines in the process and is read without a lock.
ScriptRuntime::Installer g_installer = &ScriptRuntime::InstallBuiltins;
constexpr uint32_t DATE_CLASS = 3;
// Predefined names by list position: "$1" to "$9" in a row, then the two
// contexts.
constexpr int PREDEFINED_DOLLAR_1 = 81;
constexpr int PREDEFINED_LEFT_CONTEXT = 139;
constexpr int PREDEFINED_RIGHT_CONTEXT = 180;

}  // namespace

void ScriptRuntime::SetInstaller(Installer installer) noexcept { g_installer = installer; }

ScriptRuntime::Installer ScriptRuntime::CurrentInstaller() noexcept { return g_installer; }

// The pointer is set before the installer runs, so a raise halfway through leaves it non-null.
// That is why the return tests the status: a partly installed global object is never handed out.
GlobalObjectCell* ScriptRuntime::Create(ScriptEngineGlobals& globals, const char* class_name) noexcept {
  GlobalObjectCell* runtime = nullptr;
  Status status = RecoveryFrame::Run([&] {
    runtime = ScriptGlobalObject::Create(globals.heap, nullptr);
    runtime->class_name = class_name;
    if (g_installer != nullptr) g_installer(globals, runtime);
  });
  return status == STATUS_OK ? runtime : nullptr;
}

// Links both ways: the runtime points at the host, and the host is told which engine object stands
// for it. A null host clears only the runtime's side, and no host is called.
void ScriptRuntime::SetHostObject(GlobalObjectCell* runtime, HostObject* host) noexcept {
  runtime->host = host;
  if (host != nullptr) host->AttachEngineObject(runtime);
}

ScriptObjectCell* ScriptRuntime::GetPrototype(GlobalObjectCell* runtime, int kind) noexcept {
  // The runtime's slots: 0 Object, 1 Function, 2 Number, 3 Boolean, 4 Array,
  // 5 String, 6 Date, 8 Error.
  static constexpr int SLOTS[8] = {0, 1, BUILTIN_NUMBER, BUILTIN_STRING, BUILTIN_BOOLEAN, 4, 6, 8};
  // Kinds and slots are numbered differently, so the table translates: RUNTIME_ERROR, 7, reads
  // slot 8. The range check comes before the lookup, so a kind of -1 or 8 never indexes the table
  // and gets slot 0, the Object prototype.
  int slot = kind >= 0 && kind < 8 ? SLOTS[kind] : 0;
  return static_cast<ScriptObjectCell*>(runtime->prototypes[slot]);
}

namespace {

// Names and array indexes share the one key word. Without the flag test an index whose number
// equals the identifier's address would pass for the name.
bool HoldsName(const PropertyEntry& entry, const ScriptIdentifier* name) noexcept {
  return entry.Key() == reinterpret_cast<uintptr_t>(name) && !(entry.Flags() & PROPERTY_INDEX_KEY);
}

// The entry after this one in its chain; false at the chain's end.
bool NextEntry(PropertyEntry* entry) noexcept {
  // A block holds four entries, positions 0 to 3. From position 3 the step goes to position 0 of
  // the next block. At the chain's end the position is left at 4, so after a false answer the
  // entry must be set anew before it is read. The block must not be null on entry.
  if (++entry->position < 4) return true;
  if (entry->block->next == nullptr) return false;
  *entry = {&entry->block->next->block, 0};
  return true;
}

}  // namespace

void ScriptRuntime::SetRegExpStatics(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                     StringCell* const* groups, int count, StringCell* left, StringCell* right) {
  auto* constructor = static_cast<ScriptObjectCell*>(runtime->constructors[BUILTIN_REGEXP]);
  if (constructor == nullptr) return;
  PropertyBlock& table = constructor->properties;
  StringCell* empty = nullptr;
  // Made on first need and then shared by every later store of this call, so one match creates at
  // most one empty string here.
  auto empty_string = [&] { return empty != nullptr ? empty : (empty = MakeString(globals, std::u16string_view())); };
  // The statics were made one after another, so each is most likely the
  // entry after the one before: a look at the next slot, checked, saves a
  // search of the table for all but the first. `entry` is where the last
  // name stood, or empty when it had to be added.
  PropertyEntry entry;
  // Writes one static. Null text means the empty string, both for a property that has to be added
  // and for one that is overwritten.
  auto store = [&](int predefined, StringCell* text) {
    ScriptIdentifier* name = globals.Predefined(predefined);
    // The guess counts only if the neighbour really holds this name. If the properties lie in
    // another order, the check fails and the search below finds the right entry, so the order
    // affects speed and not the result.
    bool found = entry.block != nullptr && NextEntry(&entry) && HoldsName(entry, name);
    if (!found) found = PropertyTable::FindName(table, name, &entry);
    if (!found) {
      // The place of the new property is not known here, so the cursor is emptied. The null block
      // then makes the next store go straight to the search.
      entry = {};
      PropertyTable::AddName(globals.heap, table, name, 0,
                             EngineValue::Reference(TAG_STRING, text != nullptr ? text : empty_string()));
      return;
    }
    if (text == nullptr) {
      // An empty string already there is as good as a new one, and most
      // matches leave most groups unset.
      const EngineValue& held = entry.Value();
      if (held.IsString() && static_cast<StringCell*>(held.AsCell())->length == 0) return;
      text = empty_string();
    }
    OverwriteEntry(entry, EngineValue::Reference(TAG_STRING, text), 0);
  };
  // All nine are written each time, so no capture of an earlier match survives. With a count of 2,
  // "$1" and "$2" come from the groups and "$3" to "$9" become empty; with a count of 12 only the
  // first nine groups are read.
  for (int i = 0; i < REGEXP_STATIC_GROUPS; ++i) store(PREDEFINED_DOLLAR_1 + i, i < count ? groups[i] : nullptr);
  // Unlike a missing group, a null context is skipped, and the property keeps the text of an
  // earlier match.
  if (left != nullptr) store(PREDEFINED_LEFT_CONTEXT, left);
  if (right != nullptr) store(PREDEFINED_RIGHT_CONTEXT, right);
}

// ---- Values ----

void ScriptRuntime::ValueToTagged(ScriptEngineGlobals& globals, const ScriptValue& value, EngineValue* out) {
  switch (value.type) {
    case ScriptValue::UNDEFINED:
      out->SetUndefined();
      break;
    case ScriptValue::NULL_VALUE:
      out->SetNull();
      break;
    case ScriptValue::BOOLEAN:
      out->SetBoolean(value.boolean != 0);
      break;
    case ScriptValue::NUMBER:
      out->SetNumber(value.number);
      break;
    // A null text pointer becomes the empty string, not the null value.
    case ScriptValue::STRING:
      *out = EngineValue::Reference(TAG_STRING, MakeString(globals, value.string ? std::u16string_view(value.string)
                                                                                 : std::u16string_view()));
      break;
    case ScriptValue::OBJECT:
      // A null object pointer becomes the script's null, so no object-tagged value made here
      // carries a null address.
      if (value.object == nullptr) {
        out->SetNull();
      } else {
        out->SetReference(TAG_OBJECT, value.object);
      }
      break;
  }
}

int32_t ScriptRuntime::ValueToTaggedGuarded(ScriptEngineGlobals& globals, const ScriptValue& value,
                                            EngineValue* out) noexcept {
  // A raise ends in this frame and comes back as the status value. The target is then not to be
  // relied on, since the conversion may have stopped before writing it.
  return RecoveryFrame::Run([&] { ValueToTagged(globals, value, out); }).Value();
}

void ScriptRuntime::TaggedToValue(ScriptEngineGlobals& globals, const EngineValue& value, ScriptValue* out) {
  ToHostValue(globals, value, out);
}

int32_t ScriptRuntime::TaggedToValueGuarded(ScriptEngineGlobals& globals, const EngineValue& value,
                                            ScriptValue* out) noexcept {
  return RecoveryFrame::Run([&] { TaggedToValue(globals, value, out); }).Value();
}

// ---- Creation ----

HostObjectCell* ScriptRuntime::CreateObject(ScriptEngineGlobals& globals, ScriptObjectCell* prototype,
                                            HostObject* host, const char* class_name, bool young) noexcept {
  HostObjectCell* object = nullptr;
  Status status = RecoveryFrame::Run([&] {
    object = ScriptObject::MakeHostObject(globals, host, prototype, class_name ? class_name : "Object");
    // Done in the same frame as the creation: if this step raises, the answer is null even though
    // the object was made.
    if (young) globals.heap.MakeYoung(object);
  });
  return status == STATUS_OK ? object : nullptr;
}

HostFunctionCell* ScriptRuntime::CreateFunction(ScriptEngineGlobals& globals, HostObject* host,
                                                ScriptObjectCell* prototype, std::string_view name,
                                                const char* class_name, const char* parameters) noexcept {
  HostFunctionCell* function = nullptr;
  Status status = RecoveryFrame::Run([&] {
    function = ScriptObject::MakeHostFunction(globals, host, prototype, name, class_name ? class_name : "Function",
                                              parameters);
  });
  return status == STATUS_OK ? function : nullptr;
}

// Builds a scope with the global object as its only link here, then a function over it with the
// runtime's Function prototype. The result is written only once the function exists. Any raise,
// whatever its status, is answered as out of memory.
int32_t ScriptRuntime::CreateFunctionFromProgram(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                                 CompiledFunctionCell* program, FunctionObjectCell** out) noexcept {
  Status status = RecoveryFrame::Run([&] {
    // The global object is the scope's variable object.
    ScopeNodeCell* scope = ScriptObject::MakeScopeLink(globals.heap, runtime, CELL_OWNER_BIT);
    *out = ScriptObject::MakeFunction(globals, runtime, GetPrototype(runtime, RUNTIME_FUNCTION), scope, program,
                                      nullptr);
  });
  return status == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
}

int32_t ScriptRuntime::CreateWrapper(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                     const ScriptValue& value, int kind, ScriptObjectCell** out) noexcept {
  uint32_t object_class;
  ScriptValue::Type wanted;
  switch (kind) {
    case RUNTIME_NUMBER: object_class = OBJECT_CLASS_NUMBER; wanted = ScriptValue::NUMBER; break;
    case RUNTIME_STRING: object_class = OBJECT_CLASS_STRING; wanted = ScriptValue::STRING; break;
    case RUNTIME_BOOLEAN: object_class = OBJECT_CLASS_BOOLEAN; wanted = ScriptValue::BOOLEAN; break;
    case RUNTIME_DATE: object_class = DATE_CLASS; wanted = ScriptValue::NUMBER; break;
    default: return -1;
  }
  // The value is not converted: a NUMBER for RUNTIME_STRING gives -1, while RUNTIME_DATE takes a
  // NUMBER as its time value. The test comes before the frame, so a misfit allocates nothing and
  // leaves the result untouched.
  if (value.type != wanted) return -1;
  Status status = RecoveryFrame::Run([&] {
    ScriptObjectCell* wrapper = ScriptObject::Make(globals, GetPrototype(runtime, kind), object_class);
    EngineValue primitive;
    ValueToTagged(globals, value, &primitive);
    // The wrapped value is an own property under a predefined name, kept out of enumeration so
    // that scripts looping over the wrapper do not meet it.
    ScriptObject::PutOwnNamed(globals.heap, wrapper, globals.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT),
                              primitive, PROPERTY_DONT_ENUM);
    *out = wrapper;
  });
  return status == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
}

// ---- Protection ----

namespace {

// Out of memory is told apart first. Any other error, and a success that produced nothing, both
// become -1, so 0 guarantees a result.
int32_t CompileAnswer(const Status& status, bool made) noexcept {
  if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  return status.IsOk() && made ? 0 : -1;
}

}  // namespace

int32_t ScriptRuntime::CompileScript(const CompileSource& source, CompileRequest* request) noexcept {
  // Cleared before anything can fail, so a program from an earlier compilation is not mistaken for
  // this one's.
  if (source.result_holder != nullptr) *source.result_holder = nullptr;
  CompiledFunctionCell* program = nullptr;
  Status status = RecoveryFrame::Run([&] {
    program = CompileProgram(source, request);
    ScriptEngineHook* hook = source.globals->hook;
    // Joining the pieces costs a copy of the whole source, so it is done only when a hook will
    // receive it and the program has source information.
    if (program == nullptr || hook == nullptr || program->source_info == nullptr) return;
    std::u16string text;
    for (uint32_t i = 0; i < source.piece_count; ++i) {
      text.append(reinterpret_cast<const char16_t*>(source.pieces[i].characters), source.pieces[i].count);
    }
    ScriptCompiledReport report;
    report.source = text;
    report.address = source.address;
    report.kind = source.kind.empty() ? std::u16string_view(u"unknown") : source.kind;
    report.serial = program->script_id;
    // The hook runs inside the frame, after compilation. A raise from it or from the report's
    // preparation therefore changes the answer, even though a program was made.
    hook->ScriptCompiled(source.host, report);
  });
  return CompileAnswer(status, program != nullptr);
}

int32_t ScriptRuntime::CompileFunction(const FunctionText& text, FunctionObjectCell** out) noexcept {
  *out = nullptr;
  Status status = RecoveryFrame::Run([&] { *out = CompileFunctionText(text); });
  if (status.IsError()) *out = nullptr;
  return CompileAnswer(status, *out != nullptr);
}

Own<ScriptContext> ScriptRuntime::CreateContext(ScriptEngineGlobals& globals, ScriptObjectModel& objects,
                                                GlobalObjectCell* runtime, ScriptObjectCell* this_object,
                                                DomRuntime* host_context) noexcept {
  CompiledFunctionCell* helpers[3];
  for (int i = 0; i < 3; ++i) {
    // The three helpers lie in consecutive code slots, and the array keeps their order for the
    // context.
    helpers[i] = static_cast<CompiledFunctionCell*>(globals.library_code[ScriptEngineGlobals::FIRST_HELPER_CODE + i]);
  }
  Own<ScriptContext> context;
  Status status = RecoveryFrame::Run(
      [&] { context = ScriptContext::Create(globals, objects, runtime, host_context, this_object, helpers); });
  if (status.IsError()) return nullptr;
  // The hook is told only of contexts that were fully created, and before the caller receives the
  // context.
  if (globals.hook != nullptr) globals.hook->ContextCreated(host_context, context.get());
  return context;
}

void ScriptRuntime::DeleteContext(Own<ScriptContext> context) noexcept {
  if (context == nullptr) return;
  // The parameter owns the context, so the hook still sees it alive; it is destroyed only after
  // the hook returns. The host context is read from it for the same reason before that point.
  if (ScriptEngineHook* hook = context->Hook(); hook != nullptr) hook->ContextDeleted(context->host_context, context.get());
}

int32_t ScriptRuntime::Protect(ScriptHeap& heap, ScriptObjectCell* object) noexcept {
  // Add runs in a frame so that a raise becomes the answer 0 instead of leaving a noexcept
  // function.
  return RecoveryFrame::Run([&] { heap.Protected().Add(object); }) == STATUS_OK ? 1 : 0;
}

void ScriptRuntime::Unprotect(ScriptHeap& heap, ScriptObjectCell* object) noexcept { heap.Protected().Remove(object); }
