// A compiled regular expression: a tree of match nodes in an arena, shared
// by reference count between every holder made from the same pattern.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/strings/uni_char.h"
#include "core/script/compiler/script_compile_arena.h"

// Every node, class item and name of one program; freed with it in one go.
using RegExpArena = ScriptCompileArena;

enum RegExpNodeKind : int32_t {
  REGEXP_ALTERNATION = 8,
  REGEXP_SEQUENCE = 9,
  REGEXP_EMPTY = 10,
  REGEXP_LINE_START = 11,
  REGEXP_LINE_END = 12,
  REGEXP_WORD_BOUNDARY = 13,
  REGEXP_NOT_WORD_BOUNDARY = 14,
  REGEXP_ANY = 15,
  REGEXP_NOTHING = 16,
  REGEXP_CHAR = 17,
  REGEXP_CHAR_FOLDED = 19,
  REGEXP_RUN = 20,
  REGEXP_RUN_FOLDED = 22,
  REGEXP_CLASS = 23,
  REGEXP_LOOKAHEAD = 24,
  REGEXP_GROUP = 25,
  REGEXP_BACK_REFERENCE = 26,
  REGEXP_QUANTIFIER = 27,
};

enum RegExpError : int32_t {
  REGEXP_OK = 0,
  REGEXP_BAD_BACK_REFERENCE = 1,
  REGEXP_CLASS_NOT_CLOSED = 3,
  REGEXP_BAD_CONTROL_ESCAPE = 4,
  REGEXP_TRAILING_BACKSLASH = 6,
  REGEXP_GROUP_NOT_CLOSED = 7,
  REGEXP_UNEXPECTED_CHARACTER = 9,
  REGEXP_DIGITS_EXPECTED = 10,
  REGEXP_MINIMUM_ABOVE_MAXIMUM = 11,
  REGEXP_BAD_QUANTIFIER = 12,
  REGEXP_NUMBER_TOO_LARGE = 13,
  REGEXP_BAD_GROUP_FORM = 14,
  REGEXP_BAD_RANGE = 15,
  REGEXP_BAD_GROUP_NAME = 17,
  REGEXP_NAME_DEFINED_TWICE = 18,
  REGEXP_NAME_NEVER_DEFINED = 19,
  // Groups, look-aheads and classes nested beyond REGEXP_MAX_NESTING.
  REGEXP_NESTED_TOO_DEEP = 20,
};

inline constexpr int32_t REGEXP_NO_MAXIMUM = 2147483647;
inline constexpr int32_t REGEXP_NAME_PLACEHOLDER = 65536;
// The compiler descends once per group level; past this a pattern is refused
// instead of running the thread's stack out.
inline constexpr int32_t REGEXP_MAX_NESTING = 200;

struct RegExpGroupName {
  int32_t group;  // 0-based, or REGEXP_NAME_PLACEHOLDER while only referenced
  const uni_char* name;  // NUL-terminated
  int32_t length;
  RegExpGroupName* next;
  std::u16string_view Name() const noexcept { return {name, static_cast<size_t>(length)}; }
};

enum RegExpClassItemKind : int32_t {
  REGEXP_ITEM_CHAR,
  REGEXP_ITEM_RANGE,
  REGEXP_ITEM_LIST,
  REGEXP_ITEM_COMPLEMENT,
  REGEXP_ITEM_UNION,
};

// Class members. With ignore case the compiler stores single characters
// folded, and the matcher asks with the folded input character.
struct RegExpClassItem {
  int32_t kind;
  uni_char first, last;  // char: first; range: first..last
  bool fold_changes;  // folding changes some character of a char or range
  const uni_char* list;  // list: `count` characters (folded with ignore case)
  int32_t count;
  const RegExpClassItem* left;  // complement: inner; union: both
  const RegExpClassItem* right;
};

// The characters that can begin a match, as the matcher compares them
// (folded with ignore case): a search skips the positions where none can.
// Characters from 256 up are known only as a whole (`high`). Worked out
// only for a pattern that cannot match empty text; otherwise every position
// stays a candidate.
struct RegExpFirstChars {
  uint64_t low[4] = {};
  bool high = false;
  bool usable = false;

  bool MayStartWith(uni_char c) const noexcept {
    return c < 256 ? (low[c >> 6] >> (c & 63) & 1) != 0 : high;
  }
};

// The characters below 256 a class accepts, as the matcher compares them
// (folded with ignore case, negation applied), so most tests are one bit.
struct RegExpLowChars {
  uint64_t bits[4];
  bool Has(uni_char c) const noexcept { return (bits[c >> 6] >> (c & 63) & 1) != 0; }
};

struct RegExpNode {
  int32_t kind;
  const RegExpNode* left;  // alternation, sequence; body of look-ahead, group, quantifier
  const RegExpNode* right;
  uni_char character;
  int32_t length;  // runs
  const uni_char* text;
  const RegExpClassItem* item;
  const RegExpLowChars* low_chars;  // class
  const RegExpFirstChars* first;  // alternation: what can begin left and right
  bool flag;  // class: negated; look-ahead: positive; quantifier: greedy
  int32_t group;  // group: 0-based; back-reference: 1-based (0 with a name)
  const RegExpGroupName* name;  // named back-reference
  int32_t minimum, maximum;
  int32_t groups_before, groups_inside;
  // Quantifier: the body is a group that no back-reference inside it reads,
  // so its own capture needs no reset before a repetition: the repetition
  // records it anew or is given up.
  bool body_group_unread;
};

// A term every match takes at a fixed distance from where it begins: a
// simple node (an assertion, a character, a run, a class or `.`), or a
// back-reference to a group met before it at a fixed place. A search
// begins an attempt only where all of them hold.
struct RegExpPrefixTerm {
  const RegExpNode* node;
  int32_t offset;  // from the attempt's start
  int32_t source;  // back-reference: the offset of the group's text
  int32_t width;  // back-reference: the length of the group's text
};

inline constexpr int32_t REGEXP_MAX_PREFIX = 8;
// A repeat matched without steps, in a pattern of fixed shape, needs at most
// this many characters: an attempt it fails looks at no more than that.
inline constexpr int32_t REGEXP_MAX_UNSTEPPED_MINIMUM = 32;

// A pattern made of such terms alone, each group around one of them: every
// match has the same length and its groups the same places, so where its
// terms hold the match is known without running the matcher. The terms may
// end with a greedy repeat of one character, class or `.`, alone or in a
// group: nothing after it can make it give characters back, so the match
// takes the whole run.
//
// Before them may stand a greedy repeat without bound of one character,
// class or `.` that the first of them can never begin with: it cannot give
// a character back to them, so it too takes its whole run. The terms then
// count from where it ends, and are tested there (`terms`).
struct RegExpFixedShape {
  int32_t width = -1;  // -1 when the pattern is not of that shape; without the repeats
  const RegExpNode* tail = nullptr;  // the repeat at the end, or null
  int32_t tail_group = 0;  // 1-based group around it, 0 for none
  const RegExpNode* lead = nullptr;  // the repeat at the start, or null
  int32_t lead_group = 0;
  RegExpPrefixTerm terms[REGEXP_MAX_PREFIX] = {};
  int32_t term_count = 0;
  // The term at the start that the prefix leaves to the first characters,
  // which are exact only below 256; null when there is none.
  RegExpPrefixTerm first = {};
  struct Group {
    int32_t offset, width;
  } groups[REGEXP_MAX_PREFIX] = {};  // group n + 1 at n
};

struct RegExpCompileFlags {
  int32_t case_mode;  // 1 ignore case, 0 exact
  int32_t multiline;
  int32_t extended;
};

class RegExpResumeState;

class RegExpProgram {
 public:
  // A fresh program with reference count 1.
  static RegExpProgram* Create();

  // 0, or -1 with ErrorCode() set. Out of memory raises -2.
  int32_t Compile(std::u16string_view pattern, RegExpCompileFlags flags);

  // Matches text[0, length) from `start`; with `search` a failed attempt is
  // repeated one position further up to and including the length. Answers
  // 0 for no match, the pair count for a match (pairs: start, inclusive end,
  // the whole match first, -1 -1 for unset groups), or -1 when the budget
  // ran out: the matcher then waits in `resume`. Without both a resume state
  // and a budget the match runs unlimited.
  int32_t Match(std::u16string_view text, int32_t start, std::vector<int32_t>* pairs, RegExpResumeState* resume,
                int32_t budget, bool search) const;

  void AddReference() noexcept { ++references_; }
  void Release() noexcept;
  int32_t References() const noexcept { return references_; }

  int32_t ErrorCode() const noexcept { return error_code_; }
  const RegExpNode* Root() const noexcept { return root_; }
  int32_t CaseMode() const noexcept { return case_mode_; }
  int32_t Multiline() const noexcept { return multiline_; }
  int32_t GroupCount() const noexcept { return group_count_; }
  const RegExpFirstChars& FirstChars() const noexcept { return first_chars_; }
  // A character (folded with ignore case) every match holds after a part of
  // varying length, so an attempt from where none is left cannot match;
  // -1 when there is none worth looking for.
  int32_t RequiredChar() const noexcept { return required_char_; }
  // The unbounded greedy repeat of one character that begins every match,
  // with no group around it, or null. Every place a failed attempt could
  // end that repeat, an attempt from further inside the run could too, so a
  // search goes on from where the run ended.
  const RegExpNode* LeadingRun() const noexcept { return leading_run_; }
  int32_t PrefixCount() const noexcept { return prefix_count_; }
  const RegExpPrefixTerm* Prefix() const noexcept { return prefix_; }
  const RegExpFixedShape& FixedShape() const noexcept { return fixed_; }

  int32_t NamedGroupCount() const noexcept { return static_cast<int32_t>(names_.size()); }
  // In order of first appearance; null past the end.
  const RegExpGroupName* NamedGroupAt(int32_t index) const noexcept;

 private:
  RegExpProgram() = default;
  ~RegExpProgram() = default;
  friend class RegExpCompiler;

  int32_t references_ = 1;
  int32_t error_code_ = 0;
  const RegExpNode* root_ = nullptr;
  RegExpArena arena_;
  std::vector<const RegExpGroupName*> names_;
  int32_t case_mode_ = 0;
  int32_t multiline_ = 0;
  int32_t group_count_ = 0;
  RegExpFirstChars first_chars_;
  int32_t required_char_ = -1;
  RegExpPrefixTerm prefix_[REGEXP_MAX_PREFIX] = {};
  int32_t prefix_count_ = 0;
  RegExpFixedShape fixed_;
  const RegExpNode* leading_run_ = nullptr;
};

// Folding for case-insensitive comparison: upper case, except that a
// character of 128 or above never folds below 128. ASCII is folded inline:
// a search under ignore case folds every character it passes.
uni_char RegExpFoldWide(uni_char c);
inline uni_char RegExpFold(uni_char c) {
  if (c < 128) return c >= 'a' && c <= 'z' ? static_cast<uni_char>(c - 32) : c;
  return RegExpFoldWide(c);
}
// Inline: the matcher asks these of nearly every character it looks at.
inline bool RegExpIsLineTerminator(uni_char c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }
inline bool RegExpIsWordCharacter(uni_char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool RegExpClassContains(const RegExpClassItem* item, uni_char c, bool ignore_case);
