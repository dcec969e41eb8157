// The run loop's three helper programs, for the tests and the shell until
// the library brings its own: the conversion helper compiled from script,
// and the getter and setter callers as code words.
#pragma once

#include <cstdint>

#include "core/script/script_heap.h"

struct CompiledFunctionCell;
struct ScriptEngineGlobals;

// A program record of the words over the constants; every other field
// none. Raises -2. The caller keeps it reachable.
CompiledFunctionCell* MakeCodeRecord(ScriptEngineGlobals& globals, const uint32_t* words, uint32_t count,
                                     ScriptCell* const* constants, uint32_t constant_count, uint32_t stack_size);

// The three programs in order (conversion, getter call, setter call), not
// kept reachable. Raises -2, or -1 when the conversion text fails to compile.
void MakeHelperPrograms(ScriptEngineGlobals& globals, CompiledFunctionCell* out[3]);
// A library installer (ScriptEngine::SetLibraryInstaller) that fills only the
// helper programs' slots.
void InstallTestLibraryCode(ScriptEngineGlobals& globals);

// Keeps the three programs reachable while it lives; the array is the one
// ScriptContext::Create takes.
class ScriptHelperPrograms final : private RootHolder {
 public:
  static constexpr int CONVERT = 0;
  static constexpr int GETTER = 1;
  static constexpr int SETTER = 2;

  explicit ScriptHelperPrograms(ScriptEngineGlobals& globals) noexcept;
  // Raises -2; a compile failure of the conversion text raises -1.
  void Build();
  CompiledFunctionCell* const* Programs() const noexcept { return programs_; }

 private:
  void MarkReferences(ScriptHeap& heap) override;

  ScriptEngineGlobals& globals_;
  CompiledFunctionCell* programs_[3] = {};
};
