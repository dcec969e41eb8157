// The interpreter: executes the instruction words of compiled functions for
// one context until the budget is spent, the outermost frame returns, an
// exception is not caught, a host function waits, the run is stopped, or an
// instruction needs work that only the run driver does. Every script call
// pushes a control frame; the interpreter never recurses into itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/interpreter/script_context.h"

struct FunctionObjectCell;
struct ScriptIdentifier;
struct ScriptEngineGlobals;

// The object operations the interpreter stands on. Names are interned
// identifiers; a value that is an accessor object comes back as it is and
// the interpreter calls its getter or setter.
class ScriptObjectModel {
 public:
  enum GetAnswer : int { GET_FOUND = 0, GET_NOT_FOUND = 1, GET_WAIT = 2 };
  // Answers of the guarded put: done, convert first, a bad array length,
  // suspend, or a setter to call (the accessor in *accessor).
  enum PutAnswer : int {
    PUT_STORED = 0,
    PUT_CONVERT_NUMBER = 2,
    PUT_CONVERT_STRING = 3,
    PUT_BAD_LENGTH = 4,
    PUT_WAIT = 5,
    PUT_CALL_SETTER = 6,
  };

  virtual ~ScriptObjectModel() = default;
  // Full look-up along the prototype chain and through hosts.
  virtual int GetNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                       EngineValue* value) = 0;
  virtual int GetIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index, EngineValue* value) = 0;
  virtual int PutNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                       const EngineValue& value, EngineValue* accessor) = 0;
  virtual int PutIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                         EngineValue* accessor) = 0;
  virtual bool HasNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) = 0;
  virtual bool HasIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index) = 0;
  // As HasNamed, answered 0 or 1; 2 when the look-up also gave the value a
  // get would give, then in *value; with `own`, also the entry that holds
  // it when that entry is the object's own (else own->block stays null).
  virtual int HasNamedWithValue(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                                EngineValue*, PropertyEntry* /*own*/ = nullptr) {
    return HasNamed(context, object, name) ? 1 : 0;
  }
  // True when a non-host array's elements and "length", and any object's
  // first named entry, are exactly what its own property table holds, so
  // that the interpreter may read and write them there.
  virtual bool PlainTables() const noexcept { return false; }
  // The attributes of an own property by name (or by index when the name
  // is null), or -1 when there is none.
  virtual int OwnAttributes(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                            uint32_t index) = 0;
  bool HasOwnNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) {
    return OwnAttributes(context, object, name, 0) >= 0;
  }
  // Every own entry, in table order: indexes ascending, names as stored.
  virtual void CountOwn(ScriptContext& context, ScriptObjectCell* object, uint32_t* names, uint32_t* indexes) = 0;
  virtual ScriptIdentifier* OwnNameAt(ScriptContext& context, ScriptObjectCell* object, uint32_t n,
                                      uint8_t* attributes) = 0;
  virtual uint32_t OwnIndexAt(ScriptContext& context, ScriptObjectCell* object, uint32_t n, uint8_t* attributes) = 0;
  // A store with the attributes and no checks.
  virtual void DefineNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                           const EngineValue& value, uint8_t attributes) = 0;
  // The value of the delete expression.
  virtual bool DeleteNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) = 0;
  virtual bool DeleteIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index) = 0;
  // These raise when the heap is exhausted.
  virtual ScriptObjectCell* MakeObject(ScriptContext& context, ScriptObjectCell* prototype, uint32_t object_class) = 0;
  virtual FunctionObjectCell* MakeFunction(ScriptContext& context, CompiledFunctionCell* code, ScriptCell* scope) = 0;
  // False when the object's host refuses an engine property of the name.
  virtual bool AllowsEngineProperty(ScriptContext&, ScriptObjectCell*, ScriptIdentifier*) { return true; }
  // For a host object whose engine object lacks the name: a function over
  // the global scope that reads (or, as a setter, writes) the host's own
  // property of the name on its this object, past any accessor a page
  // defined; null for any other object.
  virtual ScriptObjectCell* HostPropertyFunction(ScriptContext&, ScriptObjectCell*, ScriptIdentifier*, bool) {
    return nullptr;
  }
  // The argument signature of a host function, or null ("-").
  virtual const char* HostSignature(ScriptObjectCell* function) = 0;
  // The host context's notification (only event 1 reaches it); -2 is out of memory.
  virtual int NotifyHost(DomRuntime* host, int event) = 0;
};

// The full compiler for eval text; the one-identifier and member-read texts
// never reach it.
class ScriptEvalCompiler {
 public:
  virtual ~ScriptEvalCompiler() = default;
  // The program record, or null for a compile failure; raises -2.
  virtual CompiledFunctionCell* CompileEval(ScriptContext& context, StringCell* source) = 0;
};

// What the hook hears of a compiled script: its text, its address (empty
// when none), its kind and its serial number.
struct ScriptCompiledReport {
  std::u16string_view source;
  std::u16string_view address;
  std::u16string_view kind;
  uint32_t serial = 0;
};

// The engine's one observer (the debugger): engine events, where a zero
// answer stops the run, and what the host interface does with scripts and
// contexts. The observations do nothing unless a hook wants them.
class ScriptEngineHook {
 public:
  virtual ~ScriptEngineHook() = default;
  virtual int EngineEvent(int event, uint32_t script_id, uint32_t position) = 0;
  virtual void ScriptCompiled(DomRuntime*, const ScriptCompiledReport&) {}
  virtual void ContextCreated(DomRuntime*, ScriptContext*) {}
  virtual void RunEntered(DomRuntime*, ScriptContext*) {}
  virtual void RunLeft(DomRuntime*, ScriptContext*) {}
  virtual void ContextDeleted(DomRuntime*, ScriptContext*) {}
  virtual void RuntimeDestroyed(DomRuntime*) {}
  virtual void RuntimeCreated(DomRuntime*) {}
};

class ScriptInterpreter {
 public:
  // Runs until one of the run codes; the registers are written back so that
  // calling it again continues exactly where it stopped.
  static int Run(ScriptContext& context);
  // Room for the extra slots plus the function's own need, keeping the
  // topmost slots; false when the stack cannot grow, the abort then
  // reported (the run ends with RUN_ABORT).
  static bool EnsureRoom(ScriptContext& context, CompiledFunctionCell* record, int32_t argument_count,
                         uint32_t extra, uint32_t keep);
  // After frames were popped: back to the segment that holds the frame base.
  static void SyncStackSegment(ScriptContext& context, bool carry_top) noexcept;
  // A code record of the words, no constants, every other field none. Raises -2.
  static CompiledFunctionCell* MakeCode(ScriptEngineGlobals& globals, const uint32_t* words, uint32_t count,
                                        uint32_t stack_size);
  // The eval code for a text, through the fast paths when they apply; null
  // when the full compiler fails.
  static CompiledFunctionCell* CompileEval(ScriptContext& context, StringCell* source);
};
