// A small stand-in for the built-in library, for the tests and the shell
// until the library exists: the Object, Function, Array and error
// prototypes, Object and Array constructors as host functions, and eval.
#pragma once

struct GlobalObjectCell;
struct ScriptEngineGlobals;

// Prototype slots of the error classes: Error, EvalError, RangeError,
// ReferenceError, SyntaxError, TypeError, URIError, MemoryError.
inline constexpr int BOOTSTRAP_FIRST_ERROR_PROTOTYPE = 8;
inline constexpr int BOOTSTRAP_ERROR_CLASSES = 8;

// A runtime installer (ScriptRuntime::SetInstaller); raises on failure.
void InstallTestBootstrap(ScriptEngineGlobals& globals, GlobalObjectCell* runtime);
