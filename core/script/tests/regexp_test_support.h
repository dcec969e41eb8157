// Test support for the regular-expression tests: runs a program over a text
// with or without slices and writes the outcome in one line form,
// "index:whole|group|..." with "~" for an unset group, "null" for no match.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/script/regexp/regexp_matcher.h"
#include "core/script/regexp/regexp_program.h"

inline std::string RegExpTestEscape(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

inline std::string RegExpTestDescribe(std::u16string_view text, int32_t count, const std::vector<int32_t>& pairs) {
  if (count == 0) return "null";
  std::string out = std::to_string(pairs[0]) + ":";
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) out += "|";
    int32_t start = pairs[static_cast<size_t>(i) * 2], end = pairs[static_cast<size_t>(i) * 2 + 1];
    out += start < 0 ? std::string("~") : RegExpTestEscape(text.substr(start, end - start + 1));
  }
  return out;
}

struct RegExpTestRun {
  std::string outcome;
  int32_t slices = 0;
};

// budget 0: one unlimited run; otherwise slices of `budget` steps resumed
// until the match finishes, in `state` when given.
inline RegExpTestRun RegExpTestMatch(const RegExpProgram& program, std::u16string_view text, int32_t start, bool search,
                                     int32_t budget, RegExpResumeState* state = nullptr) {
  RegExpTestRun run;
  std::vector<int32_t> pairs;
  RegExpResumeState local;
  RegExpResumeState& resume = state != nullptr ? *state : local;
  int32_t count;
  do {
    ++run.slices;
    count = program.Match(text, start, &pairs, budget > 0 ? &resume : nullptr, budget, search);
  } while (count < 0);
  run.outcome = RegExpTestDescribe(text, count, pairs);
  return run;
}

inline RegExpCompileFlags RegExpTestFlags(std::string_view flags) {
  return {flags.find('i') != std::string_view::npos ? 1 : 0, flags.find('m') != std::string_view::npos ? 1 : 0,
          flags.find('x') != std::string_view::npos ? 1 : 0};
}

// Compiles or fails the test; the caller releases.
struct RegExpTestProgram {
  explicit RegExpTestProgram(std::u16string_view pattern, std::string_view flags = "")
      : program(RegExpProgram::Create()), result(program->Compile(pattern, RegExpTestFlags(flags))) {}
  ~RegExpTestProgram() { program->Release(); }
  RegExpTestProgram(const RegExpTestProgram&) = delete;
  RegExpTestProgram& operator=(const RegExpTestProgram&) = delete;
  RegExpProgram* program;
  int32_t result;
};
