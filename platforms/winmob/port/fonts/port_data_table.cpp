/*
 * Finds a built-in data table by name; unknown and null names give null.
 */
#include "core/port/port_data_table.h"

#include <cstring>

#include "platforms/winmob/port/fonts/unicode_blocks.h"

const void* PortDataTable::Lookup(const char* name) {
  if (name != nullptr && std::strcmp(name, "uniblocks") == 0) return kUnicodeBlocks;
  return nullptr;
}
