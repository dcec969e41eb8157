// The compiler's names and strings over the engine: names are interned in
// the identifier table, literals are engine strings, and both travel as
// string values. Allocation never collects, but a collection may run while
// a compilation is suspended between steps, so every cell handed out stays
// a root until this object goes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_hash_table.h"
#include "core/script/compiler/script_code_unit.h"
#include "core/script/script_engine_globals.h"

class ScriptEngineStrings final : public ScriptCompileStrings, private RootHolder {
 public:
  explicit ScriptEngineStrings(ScriptEngineGlobals& globals) noexcept
      : RootHolder(globals.heap), globals_(globals) {}

  EngineValue InternName(std::u16string_view name) override;
  EngineValue MakeString(std::u16string_view text) override;
  // Reads an interned name as well as an engine string.
  std::u16string_view StringText(const EngineValue& value) override;
  EngineValue ValueName(uint32_t number) override;
  // Never 0, which names no hidden variable.
  uint32_t NextHiddenVariable() override;

  int32_t HeldCount() const noexcept { return held_.GetCount(); }

 private:
  void MarkReferences(ScriptHeap& heap) override;
  // Raises -2 when the cell cannot be held.
  EngineValue Hold(ScriptCell* cell);

  ScriptEngineGlobals& globals_;
  PtrHashTable held_;
};
