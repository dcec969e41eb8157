// Import of preferences kept in the device registry, and the listener that
// writes later changes of the imported preferences back there. The registry
// is reached through PrefRegistry, which the platform port implements.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/prefs/pref_group.h"

// Registry value types as the registry numbers them.
inline constexpr uint32_t PREF_REGISTRY_STRING = 1;
inline constexpr uint32_t PREF_REGISTRY_EXPAND_STRING = 2;
inline constexpr uint32_t PREF_REGISTRY_NUMBER = 4;

class PrefRegistryVisitor {
 public:
  virtual ~PrefRegistryVisitor();
  // text is set for the string types, number for PREF_REGISTRY_NUMBER.
  virtual Status Visit(const uni_char* name, uint32_t type, const uni_char* text, uint32_t number) = 0;
};

// The registry of the current user, by key path.
class PrefRegistry {
 public:
  virtual ~PrefRegistry();
  // Hands every value of the key to the visitor; STATUS_MISSING when the key
  // cannot be opened. A visitor's failure ends the walk and is answered.
  virtual Status ForEachValue(const uni_char* key, PrefRegistryVisitor* visitor) = 0;
  virtual Status WriteString(const uni_char* key, const uni_char* name, const uni_char* text) = 0;
  virtual Status WriteNumber(const uni_char* key, const uni_char* name, uint32_t number) = 0;
};

// Imports the registry keys and, as a PrefListener, writes changes of what
// it imported back to the value it came from. One per process, kept by its
// creator.
class RegistryPrefImport : public PrefListener {
 public:
  struct KeyMapping {
    const uni_char* key;   // registry key path
    const char* section;   // preference section its values belong to
  };
  // "Software\Nimbo\Proxy", "Software\Nimbo\Prefs\Proxy" (later, so it
  // wins) and "Software\Nimbo\Prefs\User Prefs".
  static const KeyMapping KEYS[];
  static const int32_t KEY_COUNT;

  explicit RegistryPrefImport(PrefRegistry* registry) noexcept : registry_(registry) {}
  ~RegistryPrefImport() override;

  // Every value whose name is a key of some group's table in the section is
  // written to that group (the group checks it); other values are skipped.
  // Answers the count imported (nonzero when any was); raises -2.
  int32_t ImportRegistryPrefs(PrefGroup* const* groups, int32_t group_count);
  // Registers with each group in its own recovery frame; answers how many
  // registrations held.
  int32_t RegisterWith(PrefGroup* const* groups, int32_t group_count);
  int32_t ImportedCount() const noexcept { return imported_.GetCount(); }

  void PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value) override;
  void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;

 private:
  struct Imported {
    int32_t group_id;
    int32_t index;
    bool is_int;
    const uni_char* key;
    uni_char name[64] = {};
  };
  class Visitor;

  const Imported* Find(int32_t group_id, int32_t index, bool is_int) const noexcept;
  Status Remember(int32_t group_id, int32_t index, bool is_int, const uni_char* key, const uni_char* name);

  PrefRegistry* registry_;
  OwningPtrVector<Imported> imported_;
  bool importing_ = false;
};
