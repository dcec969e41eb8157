// Regular expressions for the core outside the engine: fixed patterns and
// patterns from the user's own files. Matching runs without a step budget,
// so a pattern from a page must never come here.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class RegExpProgram;

struct SimpleRegExpOptions {
  int32_t multiline;
  int32_t ignore_case;
  int32_t extended;
};

struct SimpleRegExpResult {
  int32_t start = -1;  // -1 and -1 when nothing matched
  int32_t length = -1;
};

class SimpleRegExp {
 public:
  SimpleRegExp() noexcept = default;
  ~SimpleRegExp() { Release(); }
  SimpleRegExp(const SimpleRegExp&) = delete;
  SimpleRegExp& operator=(const SimpleRegExp&) = delete;

  // STATUS_OK; STATUS_ERROR for a bad pattern (the holder is left as it
  // was); STATUS_NO_MEMORY.
  Status Compile(std::u16string_view pattern, SimpleRegExpOptions options);
  // The first match from index 0, searching forward. A failure status
  // leaves `result` unset; without a compiled pattern it is STATUS_MISSING.
  Status Match(std::u16string_view text, SimpleRegExpResult* result) const;
  void Release() noexcept;
  bool Compiled() const noexcept { return program_ != nullptr; }

 private:
  RegExpProgram* program_ = nullptr;
};
