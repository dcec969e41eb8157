// A match in progress that a caller can suspend and finish later.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/memory/own.h"

class RegExpMatcher;

// Kept by the caller between slices of one match: RegExpProgram::Match
// leaves a suspended matcher here and takes it up again on the next call
// with the same text. A finished matcher stays for the next match, so a
// loop of matches sets up its frames and records once. Freeing the state
// frees the matcher and its pools.
class RegExpResumeState {
 public:
  RegExpResumeState() noexcept;
  ~RegExpResumeState();
  RegExpResumeState(const RegExpResumeState&) = delete;
  RegExpResumeState& operator=(const RegExpResumeState&) = delete;

  bool Suspended() const noexcept { return suspended_; }
  // Drops the suspended match and any statics held back; the matcher stays
  // for the next one.
  void Clear() noexcept { suspended_ = statics_held = false; }

  int32_t length = 0;
  int32_t start = 0;
  // Room for a caller's match pairs, so a loop of matches allocates it once.
  std::vector<int32_t> pairs;
  // The last match, still in `pairs`, has not set the statics yet: a loop
  // of matches with no script between them sets them once, from its last.
  bool statics_held = false;

 private:
  friend class RegExpProgram;
  Own<RegExpMatcher> matcher_;
  bool suspended_ = false;
};
