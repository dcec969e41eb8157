// WinPrefRegistry: the preference import's registry, over the device
// registry of the current user. A walk enumerates the key's values and hands
// over those named after a preference key of the section the import maps the
// registry key to (the only values the import takes), under the tables'
// spelling of the name.
#pragma once

#include "core/prefs/host/registry_pref_import.h"

class WinPrefRegistry : public PrefRegistry {
 public:
  // STATUS_MISSING when the key cannot be opened; STATUS_NO_MEMORY when a
  // text cannot be read for lack of memory.
  Status ForEachValue(const uni_char* key, PrefRegistryVisitor* visitor) override;
  // Create the key when needed; STATUS_ERROR when the registry refuses.
  Status WriteString(const uni_char* key, const uni_char* name, const uni_char* text) override;
  Status WriteNumber(const uni_char* key, const uni_char* name, uint32_t number) override;
};
