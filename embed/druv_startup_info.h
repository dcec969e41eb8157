// DruvStartupInfo: the six 8-bit strings a host passes when it creates the
// instance (the front end passes stock-font face names).
#pragma once

struct DruvStartupInfo {
  static constexpr int STRING_COUNT = 6;
  const char* strings[STRING_COUNT] = {};
};
