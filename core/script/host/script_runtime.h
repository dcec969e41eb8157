// Runtimes: the global objects of script environments, each with its
// prototypes and constructors installed by the built-in installer.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/engine_value.h"

class DomRuntime;
class ScriptContext;
class ScriptObjectModel;
struct CompileRequest;
struct CompileSource;
struct CompiledFunctionCell;
struct FunctionText;
struct FunctionObjectCell;
struct GlobalObjectCell;
struct HostFunctionCell;
struct HostObjectCell;
struct ScriptEngineGlobals;
struct ScriptIdentifier;
struct StringCell;
class ScriptHeap;

// Kinds of GetPrototype and CreateWrapper.
enum RuntimePrototypeKind : int {
  RUNTIME_FUNCTION = 1,
  RUNTIME_NUMBER = 2,
  RUNTIME_STRING = 3,
  RUNTIME_BOOLEAN = 4,
  RUNTIME_ARRAY = 5,
  RUNTIME_DATE = 6,
  RUNTIME_ERROR = 7,
};

// The captures a match leaves on the RegExp constructor: "$1" to "$9".
inline constexpr int REGEXP_STATIC_GROUPS = 9;

class ScriptRuntime {
 public:
  // Installs the built-in objects of a new runtime; raises on failure.
  using Installer = void (*)(ScriptEngineGlobals& globals, GlobalObjectCell* runtime);

  // The one installer every new runtime gets; null installs nothing.
  static void SetInstaller(Installer installer) noexcept;
  static Installer CurrentInstaller() noexcept;
  // The built-in classes over the library's records (core/script/library);
  // the installer unless another is set. Nothing without the records.
  static void InstallBuiltins(ScriptEngineGlobals& globals, GlobalObjectCell* runtime);
  static FunctionObjectCell* MakeBuiltinFunction(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, int code);
  static FunctionObjectCell* MakeBuiltinConstructor(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                                    int class_number, int call, int construct, ScriptIdentifier* name);

  // A new global object with the class name (not owned), its built-ins
  // installed; null when the heap or the installer fails. The caller keeps
  // it reachable.
  static GlobalObjectCell* Create(ScriptEngineGlobals& globals, const char* class_name) noexcept;
  static void SetHostObject(GlobalObjectCell* runtime, HostObject* host) noexcept;
  // Any other kind is the Object prototype.
  static ScriptObjectCell* GetPrototype(GlobalObjectCell* runtime, int kind) noexcept;
  // After a match, on the runtime's RegExp constructor: "$1" to "$9" from
  // the first `count` strings (the rest, and null ones for missing
  // captures, the empty string) and, when given, leftContext and
  // rightContext, stored with attribute value 0 so that the properties keep
  // the attributes they have. Nothing without a constructor. Raises -2.
  static void SetRegExpStatics(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* const* groups,
                               int count, StringCell* left, StringCell* right);

  // ---- Values ----
  // An unknown type leaves the target untouched; raises -2.
  static void ValueToTagged(ScriptEngineGlobals& globals, const ScriptValue& value, EngineValue* out);
  static int32_t ValueToTaggedGuarded(ScriptEngineGlobals& globals, const ScriptValue& value,
                                      EngineValue* out) noexcept;
  // A string's text stays valid while its cell lives; raises -2.
  static void TaggedToValue(ScriptEngineGlobals& globals, const EngineValue& value, ScriptValue* out);
  static int32_t TaggedToValueGuarded(ScriptEngineGlobals& globals, const EngineValue& value,
                                      ScriptValue* out) noexcept;

  // ---- Creation: null on failure ----
  // The class name defaults to "Object"; a young object survives the next
  // collection before the host has stored it anywhere.
  static HostObjectCell* CreateObject(ScriptEngineGlobals& globals, ScriptObjectCell* prototype, HostObject* host,
                                      const char* class_name, bool young) noexcept;
  // The class name defaults to "Function".
  static HostFunctionCell* CreateFunction(ScriptEngineGlobals& globals, HostObject* host,
                                          ScriptObjectCell* prototype, std::string_view name,
                                          const char* class_name, const char* parameters) noexcept;
  // A function object running the program in the runtime's global scope:
  // 0, or -2.
  static int32_t CreateFunctionFromProgram(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                           CompiledFunctionCell* program, FunctionObjectCell** out) noexcept;
  // A Number, String, Boolean or Date (of a number) wrapper: 0, -1 when the
  // value does not fit the kind or the kind is another, or -2.
  static int32_t CreateWrapper(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, const ScriptValue& value,
                               int kind, ScriptObjectCell** out) noexcept;

  // ---- Compilation: 0, -2 out of memory, -1 when nothing came out ----
  // The program goes to the source's result holder (cleared first); the
  // request tells a compile error.
  static int32_t CompileScript(const CompileSource& source, CompileRequest* request) noexcept;
  static int32_t CompileFunction(const FunctionText& text, FunctionObjectCell** out) noexcept;

  // ---- Contexts ----
  // A context for the runtime with the helpers of the library's code slots;
  // null on failure.
  static Own<ScriptContext> CreateContext(ScriptEngineGlobals& globals, ScriptObjectModel& objects,
                                          GlobalObjectCell* runtime, ScriptObjectCell* this_object,
                                          DomRuntime* host_context) noexcept;
  // The hook hears of it; then it goes.
  static void DeleteContext(Own<ScriptContext> context) noexcept;

  // ---- Protection: counted, engine-wide ----
  // 1 done, 0 failed.
  static int32_t Protect(ScriptHeap& heap, ScriptObjectCell* object) noexcept;
  static void Unprotect(ScriptHeap& heap, ScriptObjectCell* object) noexcept;
};
