// PortDataTable: constant data tables the platform carries, found by name.
// For "uniblocks" the table is {range bit, first, last} 16-bit entries in
// ascending order of first character, ended by an entry whose last
// character is 0; the bits are those of the font engine's Unicode ranges.
#pragma once

class PortDataTable {
 public:
  // Null for a name the platform has no table of.
  static const void* Lookup(const char* name);
};
