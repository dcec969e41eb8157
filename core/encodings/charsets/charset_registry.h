// Charset labels to canonical charset names.
#pragma once

class CharsetRegistry {
 public:
  // The canonical name of a label in any spelling ("ISO_8859-1:1987",
  // "x-sjis", "Latin1"), a static string; null when it has none or for null.
  static const char* CanonicalNameOf(const char* label);
};
