// The rules of RegExp objects that stand apart from the object cells: the
// flags, compiling and recompiling, `lastIndex` around a match, the substrings
// of a match result and the constructor's static properties. The object
// layer keeps a RegExpObjectState in the object and reaches `lastIndex`
// through RegExpLastIndex.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/script/regexp/regexp_matcher.h"
#include "core/script/regexp/regexp_program.h"

enum RegExpFlag : uint32_t {
  REGEXP_FLAG_IGNORE_CASE = 1,
  REGEXP_FLAG_MULTILINE = 2,
  REGEXP_FLAG_GLOBAL = 4,
  REGEXP_FLAG_EXTENDED = 8,
  REGEXP_FLAG_NO_SEARCH = 16,
};

// Attributes of source, global, ignoreCase, multiline, extended, noSearch;
// and of lastIndex.
inline constexpr uint32_t REGEXP_FLAG_PROPERTY_ATTRIBUTES = 135;
inline constexpr uint32_t REGEXP_LAST_INDEX_ATTRIBUTES = 6;
// Steps a match may take before it gives the thread back.
inline constexpr int32_t REGEXP_EXEC_BUDGET = 1000;

// Each of g i m x y at most once; -1 for anything else.
int32_t ParseRegExpFlags(std::u16string_view flags);
// "/pattern/flags" split at its last "/"; false when it is no such text.
bool SplitRegExpLiteral(std::u16string_view literal, std::u16string_view* pattern, std::u16string_view* flags);
// The pattern as compiled: every NUL written as the escape \u0000.
std::u16string RegExpCompiledPattern(std::u16string_view source);
RegExpCompileFlags RegExpCompileFlagsOf(uint32_t flag_word);

// The program (one counted reference), the flag word and the source of one
// RegExp object.
class RegExpObjectState {
 public:
  RegExpObjectState() noexcept = default;
  ~RegExpObjectState();
  RegExpObjectState(const RegExpObjectState&) = delete;
  RegExpObjectState& operator=(const RegExpObjectState&) = delete;

  // 1, or 0 for a bad pattern or bad flags (null: none), the previous
  // program, flags and source kept. Out of memory raises -2, the previous
  // state kept.
  int32_t Compile(std::u16string_view pattern, const std::u16string_view* flags);
  // Shares the other's program and flags; given flags only decide `g`.
  void CopyFrom(const RegExpObjectState& other, const std::u16string_view* flags);

  const RegExpProgram* Program() const noexcept { return program_; }
  uint32_t Flags() const noexcept { return flags_; }
  const std::u16string& Source() const noexcept { return source_; }

 private:
  RegExpProgram* program_ = nullptr;
  uint32_t flags_ = 0;
  std::u16string source_;
};

// The object's `lastIndex`: Read converts with ToNumber and ToInt32.
class RegExpLastIndex {
 public:
  virtual ~RegExpLastIndex() = default;
  virtual int32_t Read() = 0;
  virtual void Write(int32_t value) = 0;
};

// As RegExpProgram::Match, with the object's start, search and `lastIndex`
// rules; a match takes REGEXP_EXEC_BUDGET steps a run when `resume` is given.
int32_t RegExpExec(const RegExpObjectState& regexp, RegExpLastIndex& last_index, std::u16string_view text,
                   std::vector<int32_t>* pairs, RegExpResumeState* resume);

// A list that keeps its first few entries in place: most matches have a
// handful of groups, and an exec should not cost two heap blocks for them.
template <typename T, size_t N>
class RegExpGroupList {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  RegExpGroupList() noexcept {}
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](size_t i) noexcept { return Data()[i]; }
  const T& operator[](size_t i) const noexcept { return Data()[i]; }
  const T* begin() const noexcept { return Data(); }
  const T* end() const noexcept { return Data() + size_; }
  void clear() noexcept { size_ = 0; }
  void reserve(size_t count) {
    if (count > N && count > heap_.size()) Spill(count);
  }
  void resize(size_t count) {
    reserve(count);
    for (size_t i = size_; i < count; ++i) Data()[i] = T();
    size_ = count;
  }
  void push_back(const T& value) {
    if (size_ == Capacity()) Spill(2 * Capacity());
    Data()[size_++] = value;
  }
  friend bool operator==(const RegExpGroupList& list, const std::vector<T>& other) {
    return std::equal(list.begin(), list.end(), other.begin(), other.end());
  }

 private:
  size_t Capacity() const noexcept { return heap_.empty() ? N : heap_.size(); }
  T* Data() noexcept { return heap_.empty() ? inline_ : heap_.data(); }
  const T* Data() const noexcept { return heap_.empty() ? inline_ : heap_.data(); }
  void Spill(size_t capacity) {
    std::vector<T> grown(capacity);
    std::copy(Data(), Data() + size_, grown.begin());
    heap_ = std::move(grown);
  }

  // Not filled when made: only the first size_ entries are ever read, and
  // a list made for every match should not cost a fill of them all.
  union {
    T inline_[N];
  };
  std::vector<T> heap_;
  size_t size_ = 0;
};

// The substrings are views over the matched text.
struct RegExpCollected {
  static constexpr size_t KEPT_IN_PLACE = 12;
  RegExpGroupList<std::optional<std::u16string_view>, KEPT_IN_PLACE> strings;  // absent for unset groups
  RegExpGroupList<int32_t, KEPT_IN_PLACE> starts;  // -1 for unset groups
  int32_t match_start = -1;
};

// What the constructor's static properties become after a match.
struct RegExpStatics {
  std::u16string groups[9];  // $1 to $9; empty for unset or absent groups
  std::u16string left_context;
  std::u16string right_context;
};

// The first `wanted` of a match's `count` pairs (start, inclusive end; -1
// for an unset group) as views over the text.
void RegExpCollectPairs(std::u16string_view text, const int32_t* pairs, int32_t count, int32_t wanted,
                        RegExpCollected* collected);

// RegExpExec turned into at most `wanted` substrings; `statics`, when
// given, is filled on a match. Answers as RegExpExec.
int32_t RegExpExecCollect(const RegExpObjectState& regexp, RegExpLastIndex& last_index, std::u16string_view text,
                          int32_t wanted, RegExpResumeState* resume, RegExpCollected* collected,
                          RegExpStatics* statics);

// For the exec result: each named group's name with its substring, absent
// when the group took no part in the match.
struct RegExpNamedResult {
  std::u16string_view name;
  std::optional<std::u16string_view> value;
};
std::vector<RegExpNamedResult> RegExpNamedResults(const RegExpProgram& program, const RegExpCollected& collected);
