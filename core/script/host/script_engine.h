// The engine's start and end for the process: the one ScriptEngineGlobals,
// its root slots, the library's code slots, the exception program and the
// default context that the host's own property operations run in.
#pragma once

#include <cstdint>
#include <string_view>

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
  // The installer of the built-in library's records, the one a start uses
  // unless another is set.
  static void FillLibraryCodes(ScriptEngineGlobals& globals);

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

  // A collection now (an explicit request), or one when the heap is over
  // its threshold; nothing while the engine is not started.
  static void CollectNow() noexcept;
  static void CollectIfDue() noexcept;

  // The host's number texts: the text read as a number field reads it
  // (white space around, an empty text NaN), and the script's text for a
  // number cut to capacity - 1 characters and terminated (answers its length).
  static int32_t TextToNumber(std::u16string_view text, double* out) noexcept;
  static uint32_t NumberToText(double number, char16_t* buffer, uint32_t capacity) noexcept;

  // Null while the engine is not started.
  static ScriptEngineGlobals* Globals() noexcept;
  static ScriptContext* DefaultContext() noexcept;
  static ScriptObjectModel* Objects() noexcept;
};
