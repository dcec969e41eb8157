// StyleRuleBuckets: a sheet's style rules filed by what the subject of each
// selector needs, its id, a class or an HTML element type (or nothing, the
// universal list), so that matching an HTML element tries only the rules
// that can match it instead of every rule of its type stretch. Names are
// filed by a hash of their ASCII-folded text: a collision gives a spare
// candidate, never a missing one, and quirks mode's folded comparisons
// find their rules too. Rules are numbered in the order the sheet's
// iterator walks them (media children in place). Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CssRule;
class CssStyleRule;

class StyleRuleBuckets {
 public:
  StyleRuleBuckets() noexcept = default;
  StyleRuleBuckets(const StyleRuleBuckets&) = delete;
  StyleRuleBuckets& operator=(const StyleRuleBuckets&) = delete;
  ~StyleRuleBuckets();

  // Files every style rule from the first top-level rule on, numbering
  // each (CssStyleRule::MatchOrder). STATUS_NO_MEMORY leaves it unbuilt.
  [[nodiscard]] Status Build(CssRule* first) noexcept;
  void Clear() noexcept;
  bool IsBuilt() const noexcept { return built_; }
  int32_t RuleCount() const noexcept { return rule_count_; }
  CssStyleRule* RuleAt(int32_t order) const noexcept { return rules_[order]; }

  // The numbers, ascending and each once, of the rules within [low, high]
  // with a selector whose subject an HTML element of the type with the id
  // (or null) and the class text (blank-separated words, or null) may
  // satisfy. False when more than capacity were found.
  bool Candidates(int32_t type, const uni_char* id, const uni_char* classes, int32_t low,
                  int32_t high, int32_t* out, int32_t capacity, int32_t* count) const noexcept;

 private:
  struct Entry {
    int32_t order;
    // The subject's element type; a class or id entry whose subject names
    // another HTML type is passed over.
    int32_t type;
  };

  int32_t BucketOf(uint32_t hash) const noexcept {
    return static_cast<int32_t>(hash & static_cast<uint32_t>(bucket_count_ - 1));
  }
  // Marks the bucket's rules that pass the type and range tests.
  void Gather(int32_t bucket, int32_t type, int32_t low, int32_t high) const noexcept;

  bool built_ = false;
  int32_t rule_count_ = 0;
  CssStyleRule** rules_ = nullptr;
  // Bucket b holds entries_[starts_[b]] to entries_[starts_[b + 1] - 1];
  // the last bucket is the universal list.
  int32_t bucket_count_ = 0;
  int32_t* starts_ = nullptr;
  Entry* entries_ = nullptr;
  // One bit a rule, clear between lookups.
  uint64_t* marks_ = nullptr;
};
