// InputShortcutTable: the key bindings of "input.ini", one section per kind
// of input target plus "Platform". Each binding maps a key with its
// modifiers (written "Ctrl Shift A", see data/input-ini-format.md) to a
// parsed action chain.
#pragma once

#include <cstdint>

#include "core/base/strings/byte_string.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class IniFile;
class InputCommand;

// The section whose bindings apply whatever target has focus, tried after
// the focused chain's own sections.
inline constexpr char INPUT_PLATFORM_SECTION[] = "Platform";

// Reads the key side of a binding: white-space separated modifier names
// ("Ctrl" or "Control", "Shift", "Alt", "Meta") and then one key, a name of
// the named-key table or a single character. 0, or -1 when malformed.
Status ParseShortcutKey(const uni_char* text, uint32_t* key, uint32_t* modifiers) noexcept;
// Letters bind without case: the key as the table stores it.
uint32_t NormalizeShortcutKey(uint32_t key) noexcept;

class InputShortcutTable {
 public:
  InputShortcutTable() noexcept;
  ~InputShortcutTable();
  InputShortcutTable(const InputShortcutTable&) = delete;
  InputShortcutTable& operator=(const InputShortcutTable&) = delete;

  // Binds key_text to action_text in section; a key bound twice keeps the
  // later binding. -1 when either side does not parse (nothing changes),
  // -2 when out of memory.
  Status Add(const char* section, const uni_char* key_text, const uni_char* action_text);
  // Replaces the table with the bindings of every section of ini (its
  // layers merged); lines whose key or value does not parse are skipped and
  // counted in *skipped when given. -2 leaves the table empty.
  Status Load(const IniFile& ini, int32_t* skipped = nullptr);
  // The bound chain, owned by the table, or null.
  const InputCommand* Find(const char* section, uint32_t key, uint32_t modifiers) const noexcept;
  bool HasSection(const char* section) const noexcept { return FindSection(section) != nullptr; }
  int32_t BindingCount(const char* section) const noexcept;
  void Clear() noexcept;

 private:
  struct Binding;
  struct Section;

  Section* FindSection(const char* name) const noexcept;
  Status AddSection(const char* name, Section** section);

  OwningPtrVector<Section> sections_;
};
