// The fuzz targets of the program that holds them all (builds without
// libFuzzer): each target's entry point under its file's name.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTargetEntry {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

extern const FuzzTargetEntry kFuzzTargets[];
extern const size_t kFuzzTargetCount;
