// Test support for the interpreter (tests and the script_run fuzz target):
// an object model over the engine's own property tables (no host
// forwarding), a runtime with Object and Array constructors as host
// functions, and a small run driver that carries out the run codes the way
// the context's driver will.
#pragma once

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_activation.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_helper_programs.h"

namespace interpreter_test {

// Zeroes all fields after the ScriptCell header, which AllocateCell has already filled in. The
// size passed must be that of the concrete cell type, or the fields a derived cell adds keep
// whatever the memory held. The prototype is set last because the memset would erase it.
inline void ClearObject(ScriptObjectCell* object, size_t bytes, ScriptObjectCell* prototype) {
  std::memset(reinterpret_cast<char*>(object) + sizeof(ScriptCell), 0, bytes - sizeof(ScriptCell));
  object->prototype = prototype;
}

// Reads follow the prototype chain, while the Own, Count and Delete methods look at the object's
// own table only. The wait callbacks, notify_answer and signatures let a test steer the answers
// the interpreter gets.
class TableObjectModel : public ScriptObjectModel {
 public:
  explicit TableObjectModel(ScriptEngineGlobals& globals) : g(globals) {}

  // The nearest holder wins, so an own property hides one of the same name further up. The entry
  // is meaningful only when the answer is true.
  static bool FindOnChain(ScriptObjectCell* object, ScriptIdentifier* name, PropertyEntry* entry) {
    for (; object != nullptr; object = object->prototype) {
      if (PropertyTable::FindName(object->properties, name, entry)) return true;
    }
    return false;
  }
  int GetNamed(ScriptContext& c, ScriptObjectCell* object, ScriptIdentifier* name, EngineValue* value) override {
    // A function's "arguments" is its newest activation's arguments object.
    if (object->ObjectClass() == OBJECT_CLASS_FUNCTION && !object->IsHost() &&
        name == g.identifiers.FindOrIntern(std::string_view("arguments"))) {
      // This has to come before the lookup below, which merely reads the property tables and would
      // otherwise miss the current arguments object.
      ScriptActivation::MaterializeArguments(c, static_cast<FunctionObjectCell*>(object));
    }
    // A waiting read leaves *value unset, so the caller may use it only after GET_FOUND.
    if (wait_on_name && wait_on_name(name)) return GET_WAIT;
    PropertyEntry entry;
    if (!FindOnChain(object, name, &entry)) return GET_NOT_FOUND;
    *value = entry.Value();
    return GET_FOUND;
  }
  int GetIndexed(ScriptContext& c, ScriptObjectCell* object, uint32_t index, EngineValue* value) override {
    if (wait_on_index && wait_on_index(index)) return GET_WAIT;
    // The arguments object is asked first for its own indexes; when it has no answer, the search
    // goes on through the property tables, starting with the same object.
    if (object->ObjectClass() == OBJECT_CLASS_ARGUMENTS && ScriptArguments::GetIndex(c, object, index, value)) {
      return GET_FOUND;
    }
    for (; object != nullptr; object = object->prototype) {
      PropertyEntry entry;
      uint32_t count;
      if (PropertyTable::FindIndex(object->properties, index, &entry, &count)) {
        *value = entry.Value();
        return GET_FOUND;
      }
    }
    return GET_NOT_FOUND;
  }
  int PutNamed(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name, const EngineValue& value,
               EngineValue* accessor) override {
    // Whether the running context marks this put as a store to a name nothing holds.
    scope_stores += ScriptContext::InScopeStore(nullptr) ? '1' : '0';
    PropertyEntry entry;
    // The whole chain is searched, so an inherited setter is honoured too. An object value with
    // this header bit is a setter: nothing is stored, and the caller gets the function to call.
    // The check comes before the array branch, so it holds for arrays as well.
    if (FindOnChain(object, name, &entry) && entry.Value().IsObject() &&
        (entry.Value().AsCell()->header & CELL_OWNER_BIT_14)) {
      *accessor = entry.Value();
      return PUT_CALL_SETTER;
    }
    if (object->ObjectClass() == OBJECT_CLASS_ARRAY) {
      return ScriptArray::PutName(g, static_cast<ArrayObjectCell*>(object), name, value, 0);
    }
    // The store goes to the object itself even when the name was found on a prototype, which
    // leaves the shared prototype unchanged.
    StoreOwnNamed(g.heap, object->properties, name, value, 0);
    return PUT_STORED;
  }
  // Unlike PutNamed this looks for no setter, so it leaves the accessor argument untouched and its
  // answer is PUT_STORED in every case.
  int PutIndexed(ScriptContext& c, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                 EngineValue*) override {
    if (object->ObjectClass() == OBJECT_CLASS_ARGUMENTS) {
      ScriptArguments::PutIndex(c, object, index, value);
    } else if (object->ObjectClass() == OBJECT_CLASS_ARRAY) {
      ScriptArray::PutIndex(g, static_cast<ArrayObjectCell*>(object), index, value, 0);
    } else {
      StoreOwnIndexed(g.heap, object->properties, index, value, 0);
    }
    return PUT_STORED;
  }
  bool HasNamed(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name) override {
    PropertyEntry entry;
    return FindOnChain(object, name, &entry);
  }
  bool HasIndexed(ScriptContext& c, ScriptObjectCell* object, uint32_t index) override {
    // The value is thrown away; only the answer counts. GET_WAIT is not GET_FOUND, so an index
    // that is being waited on reads as absent here.
    EngineValue value;
    return GetIndexed(c, object, index, &value) == GET_FOUND;
  }
  // A null name selects the lookup by index. The -1 for a missing property cannot be confused with
  // attributes of 0, which mean a property without restrictions.
  int OwnAttributes(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name, uint32_t index) override {
    PropertyEntry entry;
    uint32_t count;
    bool found = name ? PropertyTable::FindName(object->properties, name, &entry)
                      : PropertyTable::FindIndex(object->properties, index, &entry, &count);
    return found ? entry.Attributes() : -1;
  }
  void CountOwn(ScriptContext&, ScriptObjectCell* object, uint32_t* names, uint32_t* indexes) override {
    PropertyCounts counts = PropertyTable::Count(object->properties);
    *names = counts.names;
    *indexes = counts.indexes;
  }
  // Names are counted by n within the object's own table. A null answer marks the end, and
  // attributes is then left unwritten.
  ScriptIdentifier* OwnNameAt(ScriptContext&, ScriptObjectCell* object, uint32_t n, uint8_t* attributes) override {
    PropertyEntry entry;
    if (!PropertyTable::NameAt(object->properties, n, &entry)) return nullptr;
    *attributes = entry.Attributes();
    return static_cast<ScriptIdentifier*>(entry.block->NameAt(entry.position));
  }
  // NOT_ARRAY_INDEX plays the part that null plays in OwnNameAt: it tells the caller that n is
  // past the last entry.
  uint32_t OwnIndexAt(ScriptContext&, ScriptObjectCell* object, uint32_t n, uint8_t* attributes) override {
    PropertyEntry entry;
    if (!PropertyTable::IndexAt(object->properties, n, &entry)) return NOT_ARRAY_INDEX;
    *attributes = entry.Attributes();
    return static_cast<uint32_t>(entry.Key());
  }
  // Goes straight to the object's own table with the attributes given, without the setter check
  // and the array branch of PutNamed.
  void DefineNamed(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name, const EngineValue& value,
                   uint8_t attributes) override {
    StoreOwnNamed(g.heap, object->properties, name, value, attributes | PROPERTY_FORCE);
  }
  // Deleting a name the object does not own counts as success, even if a prototype holds it. Only
  // PROPERTY_DONT_DELETE makes the answer false.
  bool DeleteNamed(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name) override {
    PropertyEntry entry;
    if (!PropertyTable::FindName(object->properties, name, &entry)) return true;
    if (entry.Attributes() & PROPERTY_DONT_DELETE) return false;
    PropertyTable::RemoveEntry(object->properties, entry);
    return true;
  }
  bool DeleteIndexed(ScriptContext&, ScriptObjectCell* object, uint32_t index) override {
    PropertyEntry entry;
    uint32_t position;
    if (!PropertyTable::FindIndex(object->properties, index, &entry, &position)) return true;
    if (entry.Attributes() & PROPERTY_DONT_DELETE) return false;
    PropertyTable::RemoveIndexAt(object->properties, position);
    return true;
  }
  ScriptObjectCell* MakeObject(ScriptContext&, ScriptObjectCell* prototype, uint32_t object_class) override {
    // Arrays need their own cell type, so they are handed to ScriptArray; any other class gets a
    // plain ScriptObjectCell carrying that class in its header.
    if (object_class == OBJECT_CLASS_ARRAY) return ScriptArray::Create(g, prototype);
    auto* object = static_cast<ScriptObjectCell*>(
        g.heap.AllocateCell(sizeof(ScriptObjectCell), ClassBits(object_class) | KindBits(OBJECT_FLAGS_PLAIN)));
    ClearObject(object, sizeof(ScriptObjectCell), prototype);
    return object;
  }
  // Needs runtime->prototypes filled in: slot 1 becomes the function's own prototype, and slot 0
  // that of the new object stored under its "prototype" name. Each function gets a separate object
  // there, hidden from enumeration and protected from deletion.
  FunctionObjectCell* MakeFunction(ScriptContext& c, CompiledFunctionCell* code, ScriptCell* scope) override {
    auto* function = static_cast<FunctionObjectCell*>(g.heap.AllocateCell(
        sizeof(FunctionObjectCell), ClassBits(OBJECT_CLASS_FUNCTION) | KindBits(OBJECT_FLAGS_PLAIN)));
    ClearObject(function, sizeof(FunctionObjectCell), static_cast<ScriptObjectCell*>(c.runtime->prototypes[1]));
    function->code = code;
    function->scope = scope;
    ScriptObjectCell* prototype = MakeObject(c, static_cast<ScriptObjectCell*>(c.runtime->prototypes[0]),
                                             OBJECT_CLASS_OBJECT);
    StoreOwnNamed(g.heap, function->properties, g.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE),
                  EngineValue::Reference(TAG_OBJECT, prototype), PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE);
    return function;
  }
  // A null answer means the test registered no signature. The pointer belongs to the map entry, so
  // it stays valid only while that entry is unchanged.
  const char* HostSignature(ScriptObjectCell* function) override {
    auto found = signatures.find(function);
    return found == signatures.end() ? nullptr : found->second.c_str();
  }
  int NotifyHost(DomRuntime*, int event) override {
    notifications.push_back(event);
    return notify_answer;
  }

  ScriptEngineGlobals& g;
  std::map<ScriptObjectCell*, std::string> signatures;
  std::vector<int> notifications;
  // Returned from every NotifyHost call; a test sets it before the run to make the host refuse.
  int notify_answer = 0;
  // A read by index that answers "wait" while this says so.
  std::function<bool(uint32_t index)> wait_on_index;
  std::function<bool(ScriptIdentifier* name)> wait_on_name;
  // One '1' or '0' per PutNamed call: '1' when the running context marked the put as a store to a
  // name nothing holds.
  std::string scope_stores;
};

// A host function that answers through a callback.
class TestHostFunction : public HostObject {
 public:
  using Body = std::function<int32_t(ScriptObjectCell* self, ScriptValue* arguments, int32_t count,
                                     ScriptValue* result, bool construct)>;
  // Call and Construct share this one body and differ only in the last argument, so a callback
  // that must tell new from a plain call has to look at construct.
  explicit TestHostFunction(Body body) : body_(std::move(body)) {}
  int32_t Call(ScriptObjectCell* self, ScriptValue* arguments, int32_t count, ScriptValue* result,
               DomRuntime*) override {
    return body_(self, arguments, count, result, false);
  }
  int32_t Construct(ScriptObjectCell* self, ScriptValue* arguments, int32_t count, ScriptValue* result,
                    DomRuntime*) override {
    return body_(self, arguments, count, result, true);
  }

 private:
  Body body_;
};

inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

// A runtime, a context and the driver's part for tests.
class Machine {
 public:
  // The order of the steps matters. The heap must be ready before the runtime is created, the
  // runtime is rooted before more cells are allocated, and the prototype slots are filled before
  // AddHostFunction and MakeFunction read them. A failure leaves ready false and the rest undone,
  // so tests check it first.
  Machine() : model(globals), context(globals, model) {
    ready = globals.Init().IsOk();
    if (!ready) return;
    runtime = ScriptGlobalObject::Create(globals.heap, nullptr);
    // The heap keeps the address of the member, not its value, so a Machine must stay where it was
    // built.
    globals.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&runtime));
    ready = context.Init(runtime).IsOk();
    if (!ready) return;
    ScriptObjectCell* object_prototype = model.MakeObject(context, nullptr, OBJECT_CLASS_OBJECT);
    runtime->prototypes[0] = object_prototype;
    runtime->prototypes[1] = model.MakeObject(context, object_prototype, OBJECT_CLASS_OBJECT);
    runtime->prototypes[4] = model.MakeObject(context, object_prototype, OBJECT_CLASS_OBJECT);
    // The library's three value properties.
    DefineGlobal("undefined", EngineValue::Undefined());
    DefineGlobal("NaN", EngineValue::Number(std::nan("")));
    DefineGlobal("Infinity", EngineValue::Number(HUGE_VAL));
    runtime->constructors[0] = AddHostFunction("Object", [this](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result, bool) {
      result->type = ScriptValue::OBJECT;
      result->object = model.MakeObject(context, static_cast<ScriptObjectCell*>(runtime->prototypes[0]), OBJECT_CLASS_OBJECT);
      return CALL_VALUE;
    });
    // The arguments are ignored, so new Array(3) gives an empty array here. Slot 4 is used for
    // arrays in both the constructor and the prototype list.
    runtime->constructors[4] = AddHostFunction("Array", [this](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result, bool) {
      result->type = ScriptValue::OBJECT;
      result->object = model.MakeObject(context, static_cast<ScriptObjectCell*>(runtime->prototypes[4]), OBJECT_CLASS_ARRAY);
      return CALL_VALUE;
    });
    // print: the arguments as text, joined by one space.
    AddHostFunction("print", [this](ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue*, bool) {
      std::string line;
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0) line += ' ';
        line += Text(arguments[i]);
      }
      printed += line + "\n";
      return CALL_NO_VALUE;
    });
  }

  // Handles the ScriptValue form that host functions receive; ValueText does the same for the
  // engine's own values.
  static std::string Text(const ScriptValue& value) {
    switch (value.type) {
      case ScriptValue::UNDEFINED: return "undefined";
      case ScriptValue::NULL_VALUE: return "null";
      case ScriptValue::BOOLEAN: return value.boolean ? "true" : "false";
      case ScriptValue::NUMBER: {
        char buffer[40];
        return ScriptNumberToString(buffer, value.number);
      }
      case ScriptValue::STRING: return Narrow(value.string);
      default: return "[object]";
    }
  }

  void DefineGlobal(const std::string& name, const EngineValue& value) {
    StoreOwnNamed(globals.heap, runtime->properties, globals.identifiers.FindOrIntern(std::string_view(name)), value,
                  PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE);
  }

  HostObjectCell* AddHostFunction(const std::string& name, TestHostFunction::Body body) {
    // The heap deletes a host object with its engine object.
    hosts.push_back(new TestHostFunction(std::move(body)));
    auto* cell = static_cast<HostObjectCell*>(globals.heap.AllocateCell(
        sizeof(HostObjectCell), ClassBits(OBJECT_CLASS_FUNCTION) | CELL_HOST | KindBits(OBJECT_FLAGS_PLAIN)));
    ClearObject(cell, sizeof(HostObjectCell), static_cast<ScriptObjectCell*>(runtime->prototypes[1]));
    // The links go both ways: the cell finds its host when it is called, and the host is told
    // which cell stands for it.
    cell->host = hosts.back();
    hosts.back()->AttachEngineObject(cell);
    StoreOwnNamed(globals.heap, runtime->properties, globals.identifiers.FindOrIntern(std::string_view(name)),
                  EngineValue::Reference(TAG_OBJECT, cell), 0);
    return cell;
  }

  // Null means the source did not compile. A successful record stays rooted for the machine's
  // lifetime, so it can be prepared and run at any later time.
  CompiledFunctionCell* Compile(std::string_view source, bool* failed = nullptr) {
    // Each char becomes one UTF-16 unit, with no UTF-8 decoding, so sources should be ASCII.
    std::u16string text(source.begin(), source.end());
    // The segment only points into text, which therefore has to live until CompileToRecord has
    // returned.
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
    ScriptEngineStrings strings(globals);
    ScriptHeapRecordMaker maker(globals.heap);
    CompileRequest request;
    request.switches.debug_info = true;
    // Keeps the value of the last expression statement, which is how "1 + 1" can give "2" without
    // a return.
    request.options.keep_completion = true;
    void* record = nullptr;
    Status status = CompileToRecord(&request, &segment, 1, &strings, &maker, &globals.peephole_scratch, &record);
    if (failed) *failed = status != STATUS_OK;
    if (status != STATUS_OK) return nullptr;
    programs.push_back(static_cast<ScriptCell*>(record));
    globals.heap.AddRootSlot(&programs.back());
    return static_cast<CompiledFunctionCell*>(record);
  }

  // A program record of the words over the constants, rooted while the machine lives.
  CompiledFunctionCell* MakeRecord(const std::vector<uint32_t>& words, const std::vector<ScriptCell*>& constants,
                                   uint32_t stack_size) {
    CompiledFunctionCell* record =
        MakeCodeRecord(globals, words.data(), static_cast<uint32_t>(words.size()), constants.data(),
                       static_cast<uint32_t>(constants.size()), stack_size);
    programs.push_back(record);
    globals.heap.AddRootSlot(&programs.back());
    return record;
  }
  ScriptIdentifier* Name(std::string_view text) { return globals.identifiers.FindOrIntern(text); }

  // The run loop's three helpers over a scope of the runtime, and the error
  // prototypes.
  void InstallHelpers() {
    // One object serves for every prototype slot from 8 up, so the error types cannot be told
    // apart by prototype in these tests.
    auto* error = model.MakeObject(context, static_cast<ScriptObjectCell*>(runtime->prototypes[0]), OBJECT_CLASS_OBJECT);
    for (int i = 8; i < GLOBAL_PROTOTYPE_COUNT; ++i) runtime->prototypes[i] = error;
    // Build must come before Programs() is read in the loop below.
    helper_programs.Build();
    for (int i = 0; i < 3; ++i) {
      auto* scope = static_cast<ScopeNodeCell*>(
          globals.heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_OWNER_BIT));
      scope->next = nullptr;
      scope->object = runtime;
      context.helpers[i] = model.MakeFunction(context, helper_programs.Programs()[i], scope);
    }
  }
  // Rounds of `units` through the context's own loop until the run ends.
  int RunRounds(std::string_view source, int32_t units, bool want_string, bool want_exception, int max_rounds = 100000) {
    CompiledFunctionCell* program = Compile(source);
    // The -1 stands for a compile failure and the -2 from ContinueRounds for running out of
    // rounds; other results are the context's own answers.
    if (program == nullptr) return -1;
    context.Reset(program, 0);
    return ContinueRounds(units, want_string, want_exception, max_rounds);
  }
  int ContinueRounds(int32_t units, bool want_string, bool want_exception, int max_rounds = 100000) {
    for (int round = 0; round < max_rounds; ++round) {
      if (collect_each_round) globals.heap.Collect(false);
      // Every round gets the full number of units again. Small units therefore split a run into
      // more rounds without shortening it, until max_rounds is reached.
      int32_t left = units;
      int answer = context.RunRound(&left, want_string, want_exception);
      if (answer != ROUND_CONTINUE) return answer;
    }
    return -2;
  }

  // The outermost frame of a program run over the global object.
  bool Prepare(CompiledFunctionCell* program) {
    // The frame keeps the registers as they were before the program, so the final Return has a
    // host entry to end at.
    ControlFrame* frame = context.PushFrame(FRAME_HOST_ENTRY);
    if (frame == nullptr) return false;
    frame->frame_base = context.frame_base;
    frame->function = context.function;
    frame->scope = context.scope;
    // Room has to be secured before the two pushes below, which do no check of their own.
    if (!ScriptInterpreter::EnsureRoom(context, program, 0, 2, 1)) return false;
    *++context.stack_top = EngineValue::Undefined();
    // The base points at the undefined slot and the null sits just above it, the same shape
    // CallAccessor builds with its two request values.
    context.frame_base = context.stack_top;
    *++context.stack_top = EngineValue::Null();
    context.function = program;
    context.pc = program->code;
    // A single scope node with no successor: names that are not local resolve on the global object
    // and nowhere else.
    auto* node = static_cast<ScopeNodeCell*>(
        globals.heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_OWNER_BIT));
    node->next = nullptr;
    node->object = runtime;
    context.scope = node;
    context.this_object = nullptr;
    // Only programs with this flag bit get an activation object; for the others it is null.
    context.activation = (program->flags & 0x10) ? model.MakeObject(context, nullptr, OBJECT_CLASS_OBJECT) : nullptr;
    context.argument_count = 0;
    return true;
  }

  // Runs with the budget given to every round until the run ends; answers
  // the run code that ended it, after the driver's own codes.
  int RunToEnd(int32_t budget = 1000000, int max_rounds = 1000000) {
    for (int round = 0; round < max_rounds; ++round) {
      if (collect_each_round) globals.heap.Collect(false);
      // The budget is renewed for each round, so a small one forces many interruptions but does
      // not change the result. Together with collect_each_round this checks that a run survives
      // being paused almost anywhere.
      context.budget = budget;
      int code = ScriptInterpreter::Run(context);
      ++runs;
      codes.push_back(code);
      switch (code) {
        case RUN_BUDGET_SPENT:
          continue;
        case RUN_STOPPED:
          // A suspension goes back to the test, which can call RunToEnd again to resume. A plain
          // stop is cleared and the run goes on at once.
          if (context.suspend_flag) {
            context.suspend_flag = false;
            return code;
          }
          context.stop_flag = false;
          continue;
        case RUN_CONVERT_NUMBER:
        case RUN_CONVERT_STRING:
        case RUN_CONVERT_DEFAULT: {
          // The conversion helper's double: a plain object turns into its
          // "valueOf" number property when it has one, else its text.
          EngineValue value;
          // The object to convert is on top of the stack, and its replacement goes into the same
          // slot, where the interrupted instruction finds it when the next round runs. For
          // {valueOf: 7} that is 7, except for a string conversion, which takes the fixed text.
          ScriptIdentifier* name = globals.identifiers.FindOrIntern(std::string_view("valueOf"));
          if (code != RUN_CONVERT_STRING &&
              model.GetNamed(context, static_cast<ScriptObjectCell*>(context.stack_top->AsCell()), name, &value) ==
                  ScriptObjectModel::GET_FOUND) {
            *context.stack_top = value;
          } else {
            *context.stack_top = EngineValue::Reference(TAG_STRING, MakeString8(globals, "[object Object]"));
          }
          continue;
        }
        case RUN_CALL_GETTER:
        case RUN_CALL_SETTER:
          if (!CallAccessor(code == RUN_CALL_GETTER)) return RUN_STACK_OVERFLOW;
          continue;
        case RUN_DRIVER_CALL_RETURNED: {
          // A getter's result is kept; a setter's is dropped.
          EngineValue value = *context.stack_top;
          // The result above and this copy of the frame are taken first, since the steps below
          // restore the registers and pop the frame. The stack top is set last, back to where it
          // was before CallAccessor, and a getter's value is then pushed on it.
          ControlFrame saved = *context.frame_top;
          context.RestoreRegisters(saved);
          context.call_state = saved.saved_call_state;
          context.PopFrame();
          ScriptInterpreter::SyncStackSegment(context, false);
          context.stack_top = saved.saved_top;
          if (accessor_kinds.back()) *++context.stack_top = value;
          accessor_kinds.pop_back();
          continue;
        }
        case RUN_ERROR:
          // The form is kind, message number and optional text, so an unknown name reads "error 3
          // 57 missing".
          error = "error " + std::to_string(context.pending_error_kind) + " " +
                  std::to_string(context.pending_error_message);
          if (context.pending_error_text) error += " " + Narrow(StringText(context.pending_error_text));
          return code;
        case RUN_UNCAUGHT:
          error = "uncaught " + ValueText(*context.stack_top);
          return code;
        case RUN_HOST_ENTRY_RETURNED:
          result = ValueText(*context.stack_top);
          return code;
        default:
          return code;
      }
    }
    // Reached only when max_rounds is used up, which keeps a program that never ends from hanging
    // the test.
    return -1;
  }

  // The getter or setter called in a driver frame, over a two-word program.
  bool CallAccessor(bool getter) {
    // Every register that the accessor call changes is saved here, to be put back when RunToEnd
    // sees RUN_DRIVER_CALL_RETURNED.
    ControlFrame* frame = context.PushFrame(FRAME_DRIVER_CALL);
    if (frame == nullptr) return false;
    frame->function = context.function;
    frame->address = context.pc;
    frame->scope = context.scope;
    frame->this_object = context.this_object;
    frame->activation = context.activation;
    frame->frame_base = context.frame_base;
    frame->argument_count = context.argument_count;
    frame->saved_call_state = context.call_state;
    context.call_state = CALL_STATE_IDLE;
    frame->saved_top = context.stack_top;
    // Three slots cover the larger case: a setter pushes request[1], request[0] and the value in
    // request[2], while a getter pushes only the first two.
    if (!ScriptInterpreter::EnsureRoom(context, nullptr, 0, 3, 0)) return false;
    // Pushed only after the room check, so a failed call leaves no entry behind. Accessors can
    // nest, and the last entry belongs to the innermost call.
    accessor_kinds.push_back(getter);
    *++context.stack_top = context.request[1];
    context.frame_base = context.stack_top;
    *++context.stack_top = context.request[0];
    if (!getter) *++context.stack_top = context.request[2];
    // The count is the number of script arguments: none for a getter, one for a setter. A nested
    // accessor may rewrite this word, because the outer call has already run it and only the
    // Return is still to come.
    helper_code[0] = MakeIndexCountInstruction(Opcode::Call, getter ? 0 : 1, 0);
    helper_code[1] = MakeInstruction(Opcode::Return);
    context.pc = helper_code;
    return true;
  }

  std::string ValueText(const EngineValue& value) {
    // Objects get a fixed text, so showing a result never runs script code for a conversion.
    if (value.IsObject()) return "[object]";
    return Narrow(StringText(value.ToString(globals)));
  }

  // Compiles and runs a program; the result, the error or the abort.
  std::string Evaluate(std::string_view source, int32_t budget = 1000000) {
    // Failures come back as text too, such as "compile error" or "error 4 47", so a test can
    // compare any outcome with one expected string.
    CompiledFunctionCell* program = Compile(source);
    if (program == nullptr) return "compile error";
    if (!Prepare(program)) return "no frame";
    int code = RunToEnd(budget);
    if (code == RUN_HOST_ENTRY_RETURNED) return result;
    if (code == RUN_ERROR || code == RUN_UNCAUGHT) return error;
    std::string text = "run code " + std::to_string(code);
    // For an abort the instruction at pc is named, to show which opcode the run gave up on. The pc
    // is checked first because it may be null.
    const OpcodeInfo* info = context.pc ? FindOpcodeInfo(InstructionOpcode(*context.pc)) : nullptr;
    if (code == RUN_ABORT && info != nullptr) text += std::string(" at ") + info->name;
    return text;
  }

  bool ready = false;
  // A collection before every round, which every cell the run holds must survive.
  bool collect_each_round = false;
  // The order of these members matters: globals comes first, so it is built before and destroyed
  // after the model, the context and the helper programs, which are constructed from it.
  ScriptEngineGlobals globals;
  TableObjectModel model;
  ScriptContext context;
  ScriptHelperPrograms helper_programs{globals};
  GlobalObjectCell* runtime = nullptr;
  std::vector<TestHostFunction*> hosts;
  // Has to be a deque: the heap holds the addresses of these elements as root slots, and push_back
  // on a deque leaves them in place, where a vector could move them.
  std::deque<ScriptCell*> programs;
  // The context's pc points into this array during an accessor call, so it must be a member and
  // not a local of CallAccessor.
  uint32_t helper_code[2] = {};
  std::string printed;
  std::string result;
  std::string error;
  // Every run code in the order it came, including those RunToEnd handled itself, so a test can
  // see how often a run was interrupted and why.
  std::vector<int> codes;
  std::vector<bool> accessor_kinds;
  int runs = 0;
};

}  // namespace interpreter_test
