// The engine's start and end for the process: the one ScriptEngineGlobals,
// its root slots, the library's code slots, the exception program and the
// default context that the host's own property operations run in.
#pragma once

#include "core/base/status/status.h"

class ScriptContext;
class ScriptObjectModel;
struct ScriptEngineGlobals;

class ScriptEngine {
 public:
  // Fills the library's code slots of new globals (the last three the
  // helper programs); raises on failure.
  using LibraryInstaller = void (*)(ScriptEngineGlobals& globals);
  static void SetLibraryInstaller(LibraryInstaller installer) noexcept;

  // Registers the native functions of the program's own script object in
  // a started engine; raises on failure.
  using NativeRegistrar = void (*)(ScriptEngineGlobals& globals);
  static void SetNativeRegistrar(NativeRegistrar registrar) noexcept;
  // The host's start: Initialize, then the natives registered. A started
  // engine answers STATUS_OK at once; a failed registration ends the engine
  // again and answers as Initialize does.
  static Status Start();

  // Once per process (a started engine answers STATUS_OK again). Any
  // failure undoes the start: STATUS_NO_MEMORY when memory ran out, else
  // STATUS_ERROR.
  static Status Initialize();
  // Ends what Initialize made; nothing when the engine is not started.
  static void Shutdown() noexcept;

  // Null while the engine is not started.
  static ScriptEngineGlobals* Globals() noexcept;
  static ScriptContext* DefaultContext() noexcept;
  static ScriptObjectModel* Objects() noexcept;
};
