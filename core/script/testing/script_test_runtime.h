// Test support: bare engine globals given the built-in library's records,
// and runtimes over them with the built-in classes, as an engine start and
// a page's runtime have them.
#pragma once

#include "core/script/host/script_engine.h"
#include "core/script/host/script_runtime.h"
#include "core/script/script_engine_globals.h"

namespace script_testing {

// Fills the library's records into the globals, kept as roots; raises -2.
inline void FillLibrary(ScriptEngineGlobals& globals) {
  for (ScriptCell*& slot : globals.library_code) globals.heap.AddRootSlot(&slot);
  ScriptEngine::FillLibraryCodes(globals);
}

// A runtime with the built-in classes, rooted in *runtime, whatever
// installer is set; false when the heap fails.
inline bool MakeBuiltinRuntime(ScriptEngineGlobals& globals, GlobalObjectCell** runtime) {
  const ScriptRuntime::Installer before = ScriptRuntime::CurrentInstaller();
  ScriptRuntime::SetInstaller(&ScriptRuntime::InstallBuiltins);
  *runtime = ScriptRuntime::Create(globals, "Global");
  ScriptRuntime::SetInstaller(before);
  if (*runtime == nullptr) return false;
  globals.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(runtime));
  return true;
}

}  // namespace script_testing
