// The Windows language identifiers the port knows, with the ISO 639 language
// and ISO 3166 country codes the device's locale tables give them.
#pragma once

#include <cstdint>

struct LanguageIdEntry {
  uint16_t id;
  const char* language;
  const char* country;  // for 4 and 31748 the script, "Hans" or "Hant"
};

// Null for an identifier not in the table.
const LanguageIdEntry* FindLanguageId(uint16_t id);
