/*
 * Turns the text of a regular expression into a tree of nodes in the program's arena, then studies
 * the tree for facts that narrow a search. RegExpProgram::Compile drops the old program, runs a
 * recursive-descent RegExpCompiler inside a recovery frame, and on success works out the first
 * characters, a required character, the fixed-place terms and the leading repeat. A numbered
 * back-reference beyond the last group makes the compiler read the pattern a second time. With
 * case ignored, literals are stored folded and class tests expect folded input. A bad pattern
 * returns -1 with an error code, while lack of memory is raised.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/status/raise.h"
#include "core/base/unicode/uni_case.h"
#include "core/script/regexp/regexp_program.h"

namespace {

// Shared by `\s` and by extended mode, so a change here alters both. Line terminators are in the
// list, which is how extended mode steps over the end of a `#` comment.
constexpr uni_char kWhiteSpace[] = {0x0009, 0x000B, 0x000C, 0x0020, 0x000A, 0x000D, 0x00A0, 0x1680,
                                    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                                    0x2008, 0x2009, 0x200A, 0x200B, 0x202F, 0x3000, 0x2028, 0x2029};
constexpr int32_t kWhiteSpaceCount = sizeof(kWhiteSpace) / sizeof(kWhiteSpace[0]);
// The longest literal held by one run node. A literal of 1000 characters becomes a run of 999 and
// another node for the last one.
constexpr int32_t kMaxRun = 999;
// Number refuses anything larger, so its result fits an int32_t and 2147483647 itself is already
// an error.
constexpr int32_t kLargestNumber = 2147483646;

bool IsWhiteSpace(uni_char c) {
  for (uni_char w : kWhiteSpace)
    if (w == c) return true;
  return false;
}

// What extended mode skips besides white space: format characters.
bool IsExtendedSkip(uni_char c) {
  return IsWhiteSpace(c) || c == 0x00AD || (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2061 && c <= 0x2063) || (c >= 0x206A && c <= 0x206F);
}

bool IsDigit(uni_char c) { return c >= '0' && c <= '9'; }

int HexValue(uni_char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Names that would overwrite the exec result's own fields.
bool IsRefusedGroupName(std::u16string_view name) {
  if (name == u"length" || name == u"index" || name == u"input") return true;
  // An array index has at most 10 digits, which also keeps the sum below far from overflowing.
  if (name.empty() || name.size() > 10) return false;
  // An index is written without leading zeros: `0` is refused as a name, but `01` is an ordinary
  // property name and may be used.
  if (name.size() > 1 && name[0] == '0') return false;
  uint64_t value = 0;
  for (uni_char c : name) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // The largest array index is 4294967294, so the name `4294967295` is allowed.
  return value < 4294967295u;
}

// Every character that folding changes, by its folded form: a range asks
// here instead of folding each of its members in turn.
struct FoldSource {
  uni_char folded, source;
};

// Built on the first call and kept for the life of the process. Characters that fold to themselves
// are left out, so a caller has to test for those separately.
const std::vector<FoldSource>& FoldSources() {
  static const std::vector<FoldSource> table = [] {
    std::vector<FoldSource> sources;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
      uni_char folded = RegExpFold(static_cast<uni_char>(c));
      if (folded != c) sources.push_back({folded, static_cast<uni_char>(c)});
    }
    // Sources were gathered in rising order, so ties fall back on them.
    std::sort(sources.begin(), sources.end(), [](const FoldSource& a, const FoldSource& b) {
      return a.folded != b.folded ? a.folded < b.folded : a.source < b.source;
    });
    return sources;
  }();
  return table;
}

// Whether some character of first..last folds to `folded`.
bool FoldsFromRange(uni_char folded, uni_char first, uni_char last) {
  // A character that folds to itself is not in the table, so it is tested directly first. For the
  // range a..f and folded `D`, this test fails and the table's entry from `d` to `D` gives the
  // match.
  if (folded >= first && folded <= last && RegExpFold(folded) == folded) return true;
  const std::vector<FoldSource>& sources = FoldSources();
  auto it = std::lower_bound(sources.begin(), sources.end(), folded,
                             [](const FoldSource& a, uni_char value) { return a.folded < value; });
  for (; it != sources.end() && it->folded == folded; ++it)
    if (it->source >= first && it->source <= last) return true;
  return false;
}

}  // namespace

// Folds to upper case, but a character from 128 up never folds into ASCII. U+017F, whose upper
// case is `S`, stays itself, so a pattern `s` that ignores case does not match it.
uni_char RegExpFoldWide(uni_char c) {
  uni_char upper = UniToUpper(c);
  if (c >= 128 && upper < 128) return c;
  return upper;
}

// `c` is the folded input character when ignore_case is set.
bool RegExpClassContains(const RegExpClassItem* item, uni_char c, bool ignore_case) {
  // Unions nest on the left (items are combined left to right), so walking
  // the right items in a loop keeps this free of deep recursion.
  bool inverted = false;
  // Complements may be stacked; each one flips the answer, and the flip is applied once at the end
  // to whatever the inner item gives.
  while (item->kind == REGEXP_ITEM_COMPLEMENT) {
    inverted = !inverted;
    item = item->left;
  }
  bool found = false;
  switch (item->kind) {
    case REGEXP_ITEM_CHAR:
      found = item->first == c;
      break;
    case REGEXP_ITEM_RANGE:
      // When no member of the range changes by folding, the ends can be compared with the folded
      // input directly.
      if (!ignore_case || !item->fold_changes) {
        found = c >= item->first && c <= item->last;
      } else {
        uni_char low = RegExpFold(item->first), high = RegExpFold(item->last);
        if (low >= 'A' && low <= 'Z' && high >= 'A' && high <= 'Z') {
          found = c >= low && c <= high;
        } else {
          found = FoldsFromRange(c, item->first, item->last);
        }
      }
      break;
    case REGEXP_ITEM_LIST:
      for (int32_t i = 0; i < item->count && !found; ++i) found = item->list[i] == c;
      break;
    case REGEXP_ITEM_UNION:
      // For `[abc]` the tree is ((a,b),c), so the loop tests c, then b, and ends with a, the first
      // left side that is not a union. That last item is tested once, and not at all when
      // something was found earlier.
      for (const RegExpClassItem* u = item; !found;) {
        if (RegExpClassContains(u->right, c, ignore_case)) found = true;
        u = u->left;
        if (u->kind != REGEXP_ITEM_UNION) {
          found = found || RegExpClassContains(u, c, ignore_case);
          break;
        }
      }
      break;
  }
  return found != inverted;
}

namespace {

// The characters that can begin a match of a node, and whether it can
// match empty text. Sequences and alternatives chain to the right and are
// walked in a loop; the descent into left sides is bounded by the nesting
// limit of groups.
struct FirstSet {
  RegExpFirstChars chars;
  bool nullable = false;

  void Add(uni_char c) {
    // Characters below 256 have a bit each: `A` is 65, so word 1, bit 1. All characters above
    // share the one `high` flag, so adding one of them admits them all.
    if (c < 256) {
      chars.low[c >> 6] |= uint64_t{1} << (c & 63);
    } else {
      chars.high = true;
    }
  }
  void AddAll() {
    for (uint64_t& word : chars.low) word = ~uint64_t{0};
    chars.high = true;
  }
  // Joins the characters only. Whether the result can be empty is left to the caller, because an
  // alternation is nullable when either side is, a sequence only when every term is.
  void Join(const FirstSet& other) {
    for (int i = 0; i < 4; ++i) chars.low[i] |= other.chars.low[i];
    chars.high = chars.high || other.chars.high;
  }
};

// The set may be too large but must not be too small: a spare character costs a useless attempt,
// while a missing one would make the matcher pass over a real match. Doubtful cases therefore add
// everything.
FirstSet FirstOf(const RegExpNode* node) {
  FirstSet set;
  switch (node->kind) {
    case REGEXP_EMPTY:
    case REGEXP_LINE_START:
    case REGEXP_LINE_END:
    case REGEXP_WORD_BOUNDARY:
    case REGEXP_NOT_WORD_BOUNDARY:
    case REGEXP_LOOKAHEAD:  // takes no text: what follows begins the match
      set.nullable = true;
      break;
    // Can never match, so it adds no character and is not nullable either.
    case REGEXP_NOTHING:
      break;
    case REGEXP_ANY:
      set.AddAll();
      break;
    case REGEXP_CHAR:
    case REGEXP_CHAR_FOLDED:
      set.Add(node->character);
      break;
    case REGEXP_RUN:
    case REGEXP_RUN_FOLDED:
      set.Add(node->text[0]);
      break;
    case REGEXP_CLASS:
      // The class's bits already have its negation applied. Nothing is known here about characters
      // above 255, so they are all admitted.
      for (int i = 0; i < 4; ++i) set.chars.low[i] |= node->low_chars->bits[i];
      set.chars.high = true;
      break;
    case REGEXP_BACK_REFERENCE:
      // What the group captured is not known at compile time, and it may have been empty.
      set.AddAll();
      set.nullable = true;
      break;
    case REGEXP_GROUP:
      set = FirstOf(node->left);
      break;
    case REGEXP_QUANTIFIER:
      // A body repeated at most zero times, as in `x{0}`, adds no first character and leaves only
      // the empty match.
      if (node->maximum > 0) set = FirstOf(node->left);
      set.nullable = set.nullable || node->minimum == 0;
      break;
    case REGEXP_ALTERNATION:
      // Worked out when the alternation was made.
      set.chars = node->first[0];
      set.Join({node->first[1], false});
      set.nullable = !node->first[0].usable || !node->first[1].usable;
      // The flag came along with the copy of first[0] and says nothing about the joined set.
      // Callers derive `usable` from `nullable` instead.
      set.chars.usable = false;
      break;
    case REGEXP_SEQUENCE: {
      // Chained to the right; ends at its first term that cannot match
      // empty text.
      set.nullable = true;
      // For `a?bc` the first part gives {a} and is nullable, the second adds b and is not, so the
      // walk stops with {a, b} and never looks at c.
      for (const RegExpNode* rest = node;; rest = rest->right) {
        const bool last = rest->kind != REGEXP_SEQUENCE;
        FirstSet part = FirstOf(last ? rest : rest->left);
        set.Join(part);
        if (!part.nullable) {
          set.nullable = false;
          break;
        }
        if (last) break;
      }
      break;
    }
    default:
      set.AddAll();
      set.nullable = true;
      break;
  }
  return set;
}

}  // namespace

// Reads one pattern for one program. Nodes, names and class items are made in the program's arena,
// so they outlive the compiler, and the pattern's text is needed only while compiling. Each method
// starts at cursor_ and leaves it after what it read; errors leave through Fail, not through
// return values.
class RegExpCompiler {
 public:
  RegExpCompiler(RegExpProgram* program, std::u16string_view pattern, RegExpCompileFlags flags)
      : arena_(program->arena_), pattern_(pattern), flags_(flags) {}

  // Raises -1 with error_ set on a bad pattern.
  const RegExpNode* CompileAll() {
    const RegExpNode* root = Pass();
    // How many groups there are is known only at the end, so `\2` is first read as a
    // back-reference. In `(a)\2` the largest reference is 2 and the count 1, so the second pass
    // reads `\2` as the character with code 2. In `\1(a)` one pass is enough.
    if (largest_reference_ > group_count_) {
      known_groups_ = group_count_;
      root = Pass();
    }
    // Checked after the last pass because a name may be used before the group that defines it.
    for (const RegExpGroupName* name = names_; name != nullptr; name = name->next)
      if (name->group == REGEXP_NAME_PLACEHOLDER) Fail(REGEXP_NAME_NEVER_DEFINED);
    return root;
  }

  int32_t error() const noexcept { return error_; }
  int32_t group_count() const noexcept { return group_count_; }
  const RegExpGroupName* names() const noexcept { return names_; }

 private:
  [[noreturn]] void Fail(int32_t code) {
    // The code has to be stored before raising, since Compile reads it from the compiler once the
    // recovery frame has caught the failure.
    error_ = code;
    RaiseFailure(STATUS_ERROR);
  }

  bool AtEnd() const noexcept { return cursor_ >= pattern_.size(); }
  uni_char Peek(size_t ahead = 0) const noexcept {
    // Gives 0 past the end, which a U+0000 in the pattern gives too. Where the difference matters,
    // the caller also asks AtEnd or Has.
    return cursor_ + ahead < pattern_.size() ? pattern_[cursor_ + ahead] : 0;
  }
  bool Has(size_t ahead) const noexcept { return cursor_ + ahead < pattern_.size(); }
  bool Ignoring() const noexcept { return flags_.case_mode != 0; }

  const RegExpNode* Pass() {
    cursor_ = 0;
    group_count_ = 0;
    depth_ = 0;
    names_ = nullptr;
    names_tail_ = nullptr;
    const RegExpNode* root = Alternatives();
    // Reading stops early at a character no term can begin with, such as the `)` in `a)` or the
    // leading `*` in `*a`.
    if (!AtEnd()) Fail(REGEXP_UNEXPECTED_CHARACTER);
    return root;
  }

  RegExpNode* NewNode(int32_t kind) {
    RegExpNode* node = arena_.New<RegExpNode>();
    node->kind = kind;
    // Counts named and numbered references alike; Term compares the count before and after an atom
    // to learn whether one was made inside it.
    if (kind == REGEXP_BACK_REFERENCE) ++references_made_;
    return node;
  }

  // Joins the terms from the end into sequence nodes chained to the right.
  const RegExpNode* ChainRight(const std::vector<const RegExpNode*>& parts) {
    const RegExpNode* chain = parts.back();
    // Parts a, b, c become (a, (b, c)). A single part is returned as it is, and the list must not
    // be empty.
    for (size_t i = parts.size() - 1; i-- > 0;) {
      RegExpNode* node = NewNode(REGEXP_SEQUENCE);
      node->left = parts[i];
      node->right = chain;
      chain = node;
    }
    return chain;
  }

  // Alternatives chain to the right, read in a loop.
  const RegExpNode* Alternatives() {
    const RegExpNode* first = Sequence();
    if (AtEnd() || Peek() != '|') return first;
    std::vector<const RegExpNode*> rest;
    rest.push_back(first);
    while (!AtEnd() && Peek() == '|') {
      ++cursor_;
      rest.push_back(Sequence());
    }
    return Alternation(rest);
  }

  // Each alternation keeps what can begin its left side and the rest of the
  // chain, so the matcher passes over an alternative that cannot start
  // where it stands. Built from the end, each set is worked out once.
  const RegExpNode* Alternation(const std::vector<const RegExpNode*>& parts) {
    // For `a|b|c` the inner node (b, c) is made first with the sets {b} and {c}, then the outer
    // node with {a} and {b, c}. A set is carried outwards in `right` rather than worked out again
    // from the chain.
    const RegExpNode* chain = parts.back();
    FirstSet right = FirstOf(chain);
    for (size_t i = parts.size() - 1; i-- > 0;) {
      RegExpNode* node = NewNode(REGEXP_ALTERNATION);
      node->left = parts[i];
      node->right = chain;
      RegExpFirstChars* first = arena_.NewArray<RegExpFirstChars>(2);
      FirstSet left = FirstOf(parts[i]);
      first[0] = left.chars;
      // An alternative that can match empty text can succeed before any character, so its set must
      // not be used to pass over it.
      first[0].usable = !left.nullable;
      first[1] = right.chars;
      first[1].usable = !right.nullable;
      node->first = first;
      // The join must come after `left.chars` was copied into first[0], or the left side's set
      // would include the rest of the chain.
      left.Join(right);
      left.nullable = left.nullable || right.nullable;
      right = left;
      chain = node;
    }
    return chain;
  }

  // Terms chain to the right too, so the matcher meets the first term of a
  // sequence as its left side and can test a simple one in place.
  const RegExpNode* Sequence() {
    const RegExpNode* first = Term();
    if (first == nullptr) return NewNode(REGEXP_EMPTY);
    std::vector<const RegExpNode*> terms;
    terms.push_back(first);
    while (const RegExpNode* term = Term()) terms.push_back(term);
    return ChainRight(terms);
  }

  void SkipExtended() {
    if (flags_.extended == 0) return;
    // Loops because white space and comments may follow one another. A comment stops before its
    // line terminator, which the next turn skips as white space.
    while (!AtEnd()) {
      uni_char c = Peek();
      if (IsExtendedSkip(c)) {
        ++cursor_;
      } else if (c == '#') {
        while (!AtEnd() && !RegExpIsLineTerminator(Peek())) ++cursor_;
      } else {
        break;
      }
    }
  }

  bool QuantifierFollows() const noexcept {
    if (AtEnd()) return false;
    uni_char c = Peek();
    // A brace counts as a quantifier as soon as a digit follows. After an atom, `a{x` therefore
    // has a literal brace, while `a{2x` goes to Quantifier and is refused there.
    return c == '*' || c == '+' || c == '?' || (c == '{' && IsDigit(Peek(1)));
  }

  // `{n}`, `{n,}` or `{n,m}` from `at`.
  bool WholeBraceQuantifierAt(size_t at) const noexcept {
    // Looks ahead without moving cursor_. `{3}`, `{3,}` and `{3,5}` pass; `{,5}` and `{3` do not.
    size_t i = at + 1;
    auto digits = [&] {
      size_t from = i;
      while (i < pattern_.size() && IsDigit(pattern_[i])) ++i;
      return i > from;
    };
    if (!digits()) return false;
    if (i < pattern_.size() && pattern_[i] == ',') {
      ++i;
      digits();
    }
    return i < pattern_.size() && pattern_[i] == '}';
  }

  const RegExpNode* Term() {
    SkipExtended();
    if (AtEnd()) return nullptr;
    // Line ends, line starts and word boundaries return before the test for a quantifier, so they
    // cannot be repeated: in `^*` the `*` is left over and the pattern is refused.
    switch (Peek()) {
      case '$':
        ++cursor_;
        return NewNode(REGEXP_LINE_END);
      case '^':
        ++cursor_;
        return NewNode(REGEXP_LINE_START);
      case '\\':
        if (Peek(1) == 'b' || Peek(1) == 'B') {
          int32_t kind = Peek(1) == 'b' ? REGEXP_WORD_BOUNDARY : REGEXP_NOT_WORD_BOUNDARY;
          cursor_ += 2;
          return NewNode(kind);
        }
        break;
      default:
        break;
    }
    // Both counters are noted before Atom moves them, so the differences afterwards describe the
    // atom alone. In `(a)((b)c)*` the repeat gets groups_before 1 and groups_inside 2.
    int32_t groups_before = group_count_;
    int32_t references_before = references_made_;
    const RegExpNode* atom = Atom();
    if (atom == nullptr || !QuantifierFollows()) return atom;
    RegExpNode* node = Quantifier(atom, groups_before);
    // Looks at references made while the atom was being read. One that comes after the quantifier,
    // as in `(a)*\1`, does not clear the flag.
    node->body_group_unread = atom->kind == REGEXP_GROUP && references_made_ == references_before;
    return node;
  }

  int32_t Number() {
    if (AtEnd() || !IsDigit(Peek())) Fail(REGEXP_DIGITS_EXPECTED);
    int64_t value = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      value = value * 10 + (Peek() - '0');
      // Tested after each digit, so the 64-bit value cannot overflow however many digits follow.
      if (value > kLargestNumber) Fail(REGEXP_NUMBER_TOO_LARGE);
      ++cursor_;
    }
    return static_cast<int32_t>(value);
  }

  RegExpNode* Quantifier(const RegExpNode* atom, int32_t groups_before) {
    // These are the bounds of `*`, which needs no branch below. `a{2,5}?` ends with minimum 2,
    // maximum 5 and a flag of false.
    int32_t minimum = 0, maximum = REGEXP_NO_MAXIMUM;
    uni_char c = Peek();
    ++cursor_;
    if (c == '+') {
      minimum = 1;
    } else if (c == '?') {
      maximum = 1;
    } else if (c == '{') {
      minimum = Number();
      if (Peek() == '}' && Has(0)) {
        maximum = minimum;
      } else if (Peek() == ',' && Has(0)) {
        ++cursor_;
        if (!AtEnd() && IsDigit(Peek())) {
          maximum = Number();
          if (AtEnd() || Peek() != '}') Fail(REGEXP_BAD_QUANTIFIER);
        } else if (AtEnd() || Peek() != '}') {
          // `{n,` with neither a bound nor a close is refused, not read as {0,}.
          Fail(REGEXP_BAD_QUANTIFIER);
        }
      } else {
        Fail(REGEXP_BAD_QUANTIFIER);
      }
      ++cursor_;  // the `}`
      if (maximum < minimum) Fail(REGEXP_MINIMUM_ABOVE_MAXIMUM);
    }
    bool greedy = true;
    if (!AtEnd() && Peek() == '?') {
      greedy = false;
      ++cursor_;
    }
    RegExpNode* node = NewNode(REGEXP_QUANTIFIER);
    node->left = atom;
    node->minimum = minimum;
    node->maximum = maximum;
    node->flag = greedy;
    node->groups_before = groups_before;
    node->groups_inside = group_count_ - groups_before;
    return node;
  }

  const RegExpNode* CharNode(uni_char c) {
    RegExpNode* node = NewNode(Ignoring() ? REGEXP_CHAR_FOLDED : REGEXP_CHAR);
    // Folding the literal once here means only the input has to be folded while matching.
    node->character = Ignoring() ? RegExpFold(c) : c;
    return node;
  }

  static bool IsOrdinary(uni_char c, bool extended) {
    // `]` and `}` are not listed, so outside a class they stand for themselves.
    switch (c) {
      case '^': case '$': case '\\': case '.': case '*': case '+': case '?':
      case '(': case ')': case '{': case '[': case '|':
        return false;
      default:
        return !(extended && (c == '#' || IsExtendedSkip(c)));
    }
  }

  const RegExpNode* Atom() {
    uni_char c = Peek();
    switch (c) {
      case '(':
        return Group();
      case '.':
        ++cursor_;
        return NewNode(REGEXP_ANY);
      case '[':
        return Class();
      case '\\':
        return Escape();
      case '{':
        // A whole quantifier here has nothing to repeat, as a `*` here has none.
        if (WholeBraceQuantifierAt(cursor_)) return nullptr;
        ++cursor_;
        return CharNode('{');
      // Null ends the sequence without moving the cursor. The caller then decides: `|` begins the
      // next alternative, `)` closes a group, and the rest become errors.
      case ')': case '|': case '*': case '+': case '?':
        return nullptr;
      default:
        return Run();
    }
  }

  const RegExpNode* Run() {
    bool extended = flags_.extended != 0;
    size_t begin = cursor_;
    size_t end = begin;
    while (end < pattern_.size() && end - begin < kMaxRun && IsOrdinary(pattern_[end], extended)) ++end;
    if (end == begin) return nullptr;
    // A quantifier applies to the last character alone, so the run gives it back: `abc*` is read
    // as the run `ab` and then `c` repeated.
    if (end - begin >= 2 && end < pattern_.size()) {
      uni_char next = pattern_[end];
      if (next == '*' || next == '+' || next == '?' || next == '{') --end;
    }
    cursor_ = end;
    // A repeated single character becomes a character node and not a run of one, because
    // IsOneCharacter, on which the search for repeats relies, does not accept runs.
    if (end - begin == 1 && QuantifierFollows()) return CharNode(pattern_[begin]);
    RegExpNode* node = NewNode(Ignoring() ? REGEXP_RUN_FOLDED : REGEXP_RUN);
    node->length = static_cast<int32_t>(end - begin);
    uni_char* text = arena_.NewArray<uni_char>(end - begin);
    for (size_t i = begin; i < end; ++i) text[i - begin] = Ignoring() ? RegExpFold(pattern_[i]) : pattern_[i];
    node->text = text;
    return node;
  }

  void Enter() {
    // Groups are the recursive part of the grammar, so this limit bounds the stack used here and
    // in the later walks over the tree.
    if (++depth_ > REGEXP_MAX_NESTING) Fail(REGEXP_NESTED_TOO_DEEP);
  }

  std::u16string_view ReadName(uni_char close) {
    // Stops at either closing character and then insists on the expected one, so `(?P<ab)` fails
    // at the `)` and does not run on to a later `>`.
    size_t begin = cursor_;
    while (!AtEnd() && Peek() != '>' && Peek() != ')') ++cursor_;
    if (cursor_ == begin || AtEnd() || Peek() != close) Fail(REGEXP_BAD_GROUP_NAME);
    std::u16string_view name = pattern_.substr(begin, cursor_ - begin);
    ++cursor_;
    return name;
  }

  RegExpGroupName* FindOrAddName(std::u16string_view name) {
    for (RegExpGroupName* entry = names_; entry != nullptr; entry = entry->next)
      if (entry->Name() == name) return entry;
    // A reference may come before its group, as in `(?P=n)(?P<n>a)`. The entry starts as a
    // placeholder, and because the reference node points to the entry, the number filled in later
    // reaches it too.
    RegExpGroupName* entry = arena_.New<RegExpGroupName>();
    uni_char* copy = arena_.NewArray<uni_char>(name.size() + 1);
    std::memcpy(copy, name.data(), name.size() * sizeof(uni_char));
    entry->name = copy;
    entry->length = static_cast<int32_t>(name.size());
    entry->group = REGEXP_NAME_PLACEHOLDER;
    if (names_tail_ == nullptr) {
      names_ = entry;
    } else {
      // Appending keeps the names in the order they are first mentioned, which is also the order
      // NamedGroupAt gives.
      names_tail_->next = entry;
    }
    names_tail_ = entry;
    return entry;
  }

  const RegExpNode* GroupBody(RegExpNode* node) {
    Enter();
    const RegExpNode* body = Alternatives();
    if (AtEnd() || Peek() != ')') Fail(REGEXP_GROUP_NOT_CLOSED);
    ++cursor_;
    --depth_;
    // A null node stands for `(?:`, which leaves no trace in the tree: its body takes its place
    // directly.
    if (node == nullptr) return body;
    node->left = body;
    return node;
  }

  const RegExpNode* Group() {
    ++cursor_;
    if (Peek() != '?' || AtEnd()) {
      RegExpNode* node = NewNode(REGEXP_GROUP);
      // The number is taken before the body is read, so an outer group comes before its inner
      // ones: in `((a)b)` the outer is 0 and the inner 1. Numbered back-references count from 1.
      node->group = group_count_++;
      return GroupBody(node);
    }
    uni_char form = Peek(1);
    // May step past the end for a pattern ending in `(?`. That is harmless, as AtEnd compares with
    // >=, and the form of 0 falls through to the failure at the end.
    cursor_ += 2;
    if (form == ':') return GroupBody(nullptr);
    if (form == '=' || form == '!') {
      RegExpNode* node = NewNode(REGEXP_LOOKAHEAD);
      node->flag = form == '=';
      return GroupBody(node);
    }
    if (form == '#') {
      while (!AtEnd() && Peek() != ')') ++cursor_;
      if (AtEnd()) Fail(REGEXP_GROUP_NOT_CLOSED);
      ++cursor_;
      // The comment leaves an empty node behind, so a quantifier after it repeats that node and
      // not the term before the comment.
      return NewNode(REGEXP_EMPTY);
    }
    if (form == 'P') {
      uni_char kind = Peek();
      if (AtEnd() || (kind != '<' && kind != '=')) Fail(REGEXP_BAD_GROUP_NAME);
      ++cursor_;
      if (kind == '<') {
        std::u16string_view name = ReadName('>');
        if (IsRefusedGroupName(name)) Fail(REGEXP_BAD_GROUP_NAME);
        RegExpGroupName* entry = FindOrAddName(name);
        if (entry->group != REGEXP_NAME_PLACEHOLDER) Fail(REGEXP_NAME_DEFINED_TWICE);
        RegExpNode* node = NewNode(REGEXP_GROUP);
        node->group = group_count_++;
        entry->group = node->group;
        return GroupBody(node);
      }
      std::u16string_view name = ReadName(')');
      RegExpNode* node = NewNode(REGEXP_BACK_REFERENCE);
      node->name = FindOrAddName(name);
      return node;
    }
    Fail(REGEXP_BAD_GROUP_FORM);
  }

  const RegExpClassItem* Shared(int index) {
    // Each class escape is built once and then shared by all its uses. An even index is the set
    // itself, and the odd index after it is the complement: `\D` is 1, over `\d` at 0.
    if (shared_[index] != nullptr) return shared_[index];
    RegExpClassItem* item = nullptr;
    int base = index / 2;  // 0 d, 1 s, 2 w
    if (index % 2 == 1) {
      item = arena_.New<RegExpClassItem>();
      item->kind = REGEXP_ITEM_COMPLEMENT;
      item->left = Shared(base * 2);
    } else if (base == 0) {
      item = RangeItem('0', '9');
    } else if (base == 1) {
      item = arena_.New<RegExpClassItem>();
      item->kind = REGEXP_ITEM_LIST;
      uni_char* list = arena_.NewArray<uni_char>(kWhiteSpaceCount);
      for (int32_t i = 0; i < kWhiteSpaceCount; ++i) list[i] = Ignoring() ? RegExpFold(kWhiteSpace[i]) : kWhiteSpace[i];
      item->list = list;
      item->count = kWhiteSpaceCount;
    } else {
      const RegExpClassItem* word = Union(Union(RangeItem('A', 'Z'), RangeItem('a', 'z')), Shared(0));
      item = const_cast<RegExpClassItem*>(Union(word, CharItem('_')));
    }
    shared_[index] = item;
    return item;
  }

  RegExpClassItem* CharItem(uni_char c) {
    RegExpClassItem* item = arena_.New<RegExpClassItem>();
    item->kind = REGEXP_ITEM_CHAR;
    item->fold_changes = RegExpFold(c) != c;
    item->first = Ignoring() ? RegExpFold(c) : c;
    return item;
  }

  RegExpClassItem* RangeItem(uni_char first, uni_char last) {
    RegExpClassItem* item = arena_.New<RegExpClassItem>();
    item->kind = REGEXP_ITEM_RANGE;
    // The ends stay as written even when case is ignored, because folding the two ends does not in
    // general give the folded range.
    item->first = first;
    item->last = last;
    if (Ignoring()) {
      // The counter is wider than uni_char, since for a range ending at 0xFFFF a 16-bit counter
      // would wrap and the loop might never end.
      for (uint32_t c = first; c <= last && !item->fold_changes; ++c)
        item->fold_changes = RegExpFold(static_cast<uni_char>(c)) != c;
    }
    return item;
  }

  const RegExpClassItem* Union(const RegExpClassItem* left, const RegExpClassItem* right) {
    // A null left side means that this is the first member. Later members always go to the right,
    // which gives the left nesting that RegExpClassContains walks in a loop.
    if (left == nullptr) return right;
    RegExpClassItem* item = arena_.New<RegExpClassItem>();
    item->kind = REGEXP_ITEM_UNION;
    item->left = left;
    item->right = right;
    return item;
  }

  const RegExpNode* ClassNode(const RegExpClassItem* item, bool negated) {
    RegExpNode* node = NewNode(REGEXP_CLASS);
    node->item = item;
    node->flag = negated;
    RegExpLowChars* low = arena_.New<RegExpLowChars>();
    // Answers for characters below 256 are worked out now, with the negation included, so the flag
    // must not be applied to these bits again.
    for (uni_char c = 0; c < 256; ++c)
      if (RegExpClassContains(item, c, Ignoring()) != negated) low->bits[c >> 6] |= uint64_t{1} << (c & 63);
    node->low_chars = low;
    return node;
  }

  // The class escape letters d D s S w W, or -1.
  static int SharedIndex(uni_char c) {
    switch (c) {
      case 'd': return 0;
      case 'D': return 1;
      case 's': return 2;
      case 'S': return 3;
      case 'w': return 4;
      case 'W': return 5;
      default: return -1;
    }
  }

  // After a `\` at the cursor: a character escape common to both places,
  // or -1 when the letter is not one. Leaves the cursor after it.
  int32_t CharacterEscape(uni_char letter) {
    switch (letter) {
      case 'f': return 12;
      case 'n': return 10;
      case 'r': return 13;
      case 't': return 9;
      case 'v': return 11;
      case 'c': {
        // The cursor is already past the `c`. Letters of both cases give 1 to 26: `\cA` is 65 - 64
        // = 1 and `\cz` is 122 - 96 = 26.
        uni_char x = Peek();
        if (AtEnd() || !((x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z'))) Fail(REGEXP_BAD_CONTROL_ESCAPE);
        ++cursor_;
        return x <= 'Z' ? x - 64 : x - 96;
      }
      case 'x':
      case 'u': {
        size_t digits = letter == 'x' ? 2 : 4;
        int32_t value = 0;
        for (size_t i = 0; i < digits; ++i) {
          int digit = Has(i) ? HexValue(Peek(i)) : -1;
          // With too few hex digits the escape is just its letter, and the cursor has not moved:
          // `\x4` matches the text `x4`, while `\x41` gives 65.
          if (digit < 0) return letter;
          value = value * 16 + digit;
        }
        cursor_ += digits;
        return value;
      }
      default:
        return -1;
    }
  }

  const RegExpNode* Escape() {
    ++cursor_;
    if (AtEnd()) Fail(REGEXP_TRAILING_BACKSLASH);
    uni_char letter = Peek();
    ++cursor_;
    int shared = SharedIndex(letter);
    if (shared >= 0) return ClassNode(Shared(shared), false);
    int32_t code = CharacterEscape(letter);
    if (code >= 0) return CharNode(static_cast<uni_char>(code));
    if (letter == '0' && !(Has(0) && IsDigit(Peek()))) return CharNode(0);
    if (letter == '0' && Peek() <= '7') {
      int32_t value = 0;
      // Steps back to the 0, which counts as one of at most three octal digits: `\012` is 10, and
      // in `\0123` the 3 is a literal after it.
      --cursor_;
      for (int i = 0; i < 3 && !AtEnd() && Peek() >= '0' && Peek() <= '7'; ++i) value = value * 8 + (Peek() - '0'), ++cursor_;
      return CharNode(static_cast<uni_char>(value));
    }
    if (IsDigit(letter)) {
      size_t begin = --cursor_;
      int32_t number = Number();
      // Possible only in the second pass, as known_groups_ is -1 before it. At most two digits are
      // taken for the character, and any further ones are read as ordinary text.
      if (known_groups_ >= 0 && number > known_groups_) {
        cursor_ = begin;
        int32_t value = 0;
        for (int i = 0; i < 2 && !AtEnd() && IsDigit(Peek()); ++i) value = value * 10 + (Peek() - '0'), ++cursor_;
        return CharNode(static_cast<uni_char>(value));
      }
      if (number > largest_reference_) largest_reference_ = number;
      RegExpNode* node = NewNode(REGEXP_BACK_REFERENCE);
      node->group = number;
      return node;
    }
    return CharNode(letter);
  }

  // One class member at the cursor; `single` tells whether it is one character.
  const RegExpClassItem* ClassAtom(bool* single, uni_char* character) {
    *single = true;
    // A single character is passed back through `character` with a null result, because Class has
    // to see whether a dash follows before it can choose between a character item and a range.
    uni_char c = Peek();
    ++cursor_;
    if (c != '\\') {
      *character = c;
      return nullptr;
    }
    if (AtEnd()) Fail(REGEXP_TRAILING_BACKSLASH);
    uni_char letter = Peek();
    ++cursor_;
    int shared = SharedIndex(letter);
    if (shared >= 0) {
      *single = false;
      return Shared(shared);
    }
    // Inside a class `\b` is a backspace; Term handles the word boundary outside.
    if (letter == 'b') {
      *character = 8;
      return nullptr;
    }
    if (IsDigit(letter)) {
      --cursor_;
      *character = static_cast<uni_char>(Number());
      return nullptr;
    }
    int32_t code = CharacterEscape(letter);
    *character = code >= 0 ? static_cast<uni_char>(code) : letter;
    return nullptr;
  }

  void SkipInClass() { SkipExtended(); }

  const RegExpNode* Class() {
    ++cursor_;
    bool negated = false;
    if (!AtEnd() && Peek() == '^') {
      negated = true;
      ++cursor_;
    }
    SkipInClass();
    if (!AtEnd() && Peek() == ']') {
      ++cursor_;
      return NewNode(negated ? REGEXP_NOTHING : REGEXP_ANY);
    }
    const RegExpClassItem* set = nullptr;
    for (;;) {
      SkipInClass();
      if (AtEnd()) Fail(REGEXP_CLASS_NOT_CLOSED);
      if (Peek() == ']') break;
      bool single;
      uni_char first;
      const RegExpClassItem* item = ClassAtom(&single, &first);
      if (single) {
        SkipInClass();
        if (Has(1) && Peek() == '-' && Peek(1) != ']') {
          // Kept so the cursor can return. In `[x-\d]` the x is added alone, then the next turns
          // read the dash as a member of its own and `\d` after it. In `[a-]` the dash stands
          // before the `]`, so no range is tried.
          size_t dash = cursor_;
          ++cursor_;
          SkipInClass();
          if (AtEnd()) Fail(REGEXP_CLASS_NOT_CLOSED);
          bool last_single;
          uni_char last;
          const RegExpClassItem* after = ClassAtom(&last_single, &last);
          if (last_single) {
            if (first > last) Fail(REGEXP_BAD_RANGE);
            item = RangeItem(first, last);
          } else {
            // `x-\d`: the dash is literal.
            cursor_ = dash;
            (void)after;
            item = CharItem(first);
          }
        } else {
          item = CharItem(first);
        }
      }
      set = Union(set, item);
    }
    ++cursor_;
    // The set cannot be null: an empty class returned above, so the loop has read at least one
    // member.
    return ClassNode(set, negated);
  }

  RegExpArena& arena_;
  std::u16string_view pattern_;
  RegExpCompileFlags flags_;
  size_t cursor_ = 0;
  int32_t group_count_ = 0;
  int32_t largest_reference_ = 0;
  // Not reset between passes, as only differences are used.
  int32_t references_made_ = 0;
  int32_t known_groups_ = -1;  // the second pass's group count
  int32_t depth_ = 0;
  int32_t error_ = 0;
  RegExpGroupName* names_ = nullptr;
  RegExpGroupName* names_tail_ = nullptr;
  // Indexed by SharedIndex. The items stay valid in the second pass, because the flags are the
  // same and the arena is not released in between.
  const RegExpClassItem* shared_[6] = {};
};

namespace {

// Walks the terms every match must take, left to right, and keeps the last
// plain character met after a term of varying length: before such a term
// the first characters already narrow the search. Alternatives, optional
// repeats and look-aheads are not taken by every match, so they are passed
// over; groups and repeats taken at least once are walked into.
void FindRequiredChar(const RegExpNode* node, bool* varying, int32_t* required) {
  // In `a*bc` the repeat sets `varying` and the run then gives c. In `abc` nothing varies and
  // `required` keeps the -1 it started with. A later candidate replaces an earlier one, and with
  // case ignored the character is the folded one.
  switch (node->kind) {
    case REGEXP_CHAR:
    case REGEXP_CHAR_FOLDED:
      if (*varying) *required = node->character;
      break;
    case REGEXP_RUN:
    case REGEXP_RUN_FOLDED:
      if (*varying) *required = node->text[node->length - 1];
      break;
    case REGEXP_SEQUENCE: {
      const RegExpNode* rest = node;
      for (; rest->kind == REGEXP_SEQUENCE; rest = rest->right) FindRequiredChar(rest->left, varying, required);
      FindRequiredChar(rest, varying, required);
      break;
    }
    case REGEXP_GROUP:
      FindRequiredChar(node->left, varying, required);
      break;
    case REGEXP_QUANTIFIER:
      // The body is walked before `varying` is set, so in `(ab)+` the repeat's own first pass does
      // not count as coming after a varying term.
      if (node->minimum > 0) FindRequiredChar(node->left, varying, required);
      *varying = true;
      break;
    case REGEXP_ALTERNATION:
    case REGEXP_BACK_REFERENCE:
      *varying = true;
      break;
    default:
      break;
  }
}

bool IsOneCharacter(int32_t kind) {
  return kind == REGEXP_ANY || kind == REGEXP_CHAR || kind == REGEXP_CHAR_FOLDED || kind == REGEXP_CLASS;
}

struct PlacedGroup {
  // `group` counts from 1 here, unlike the number in a group node; `offset` is measured from where
  // the terms begin.
  int32_t group, offset, width;
};

// The shape of a pattern whose terms all have fixed places.
void SetFixedShape(const PlacedGroup* groups, int32_t placed, int32_t width, RegExpFixedShape* fixed) {
  for (int32_t i = 0; i < placed; ++i) {
    // Returns before the width is written, so one group beyond the limit leaves the shape without
    // a width and the callers refuse it.
    if (groups[i].group < 1 || groups[i].group > REGEXP_MAX_PREFIX) return;
    fixed->groups[groups[i].group - 1] = {groups[i].offset, groups[i].width};
  }
  fixed->width = width;
}

// The leading terms of the top sequence that take a fixed width: simple
// nodes, groups around one, and back-references to such groups, and last
// the one character a repeat begins with. Stops at the first other term.
// When they are the whole pattern, its shape goes to `fixed`.
int32_t FindPrefix(const RegExpNode* root, RegExpPrefixTerm* prefix, RegExpFixedShape* fixed) {
  PlacedGroup groups[REGEXP_MAX_PREFIX];
  int32_t count = 0, placed = 0, offset = 0;
  // A turn adds at most one prefix term and one group, so these conditions keep both counts within
  // REGEXP_MAX_PREFIX. If they end the loop early, `rest` is not null and no shape has been set.
  for (const RegExpNode* rest = root; rest != nullptr && count < REGEXP_MAX_PREFIX && placed < REGEXP_MAX_PREFIX;) {
    const bool last = rest->kind != REGEXP_SEQUENCE;
    const RegExpNode* term = last ? rest : rest->left;
    rest = last ? nullptr : rest->right;
    // One capturing group is looked through. A group around a sequence or another group ends the
    // search.
    const RegExpNode* simple = term->kind == REGEXP_GROUP ? term->left : term;
    int32_t width = 0;
    switch (simple->kind) {
      case REGEXP_EMPTY:
      case REGEXP_LINE_START:
      case REGEXP_LINE_END:
      case REGEXP_WORD_BOUNDARY:
      case REGEXP_NOT_WORD_BOUNDARY:
        break;
      case REGEXP_ANY:
      case REGEXP_CHAR:
      case REGEXP_CHAR_FOLDED:
      case REGEXP_CLASS:
        width = 1;
        break;
      case REGEXP_RUN:
      case REGEXP_RUN_FOLDED:
        width = simple->length;
        break;
      case REGEXP_BACK_REFERENCE: {
        if (term != simple) return count;
        // A name's entry holds the group node's number, counted from 0, while a numbered reference
        // already counts from 1.
        const int32_t group = simple->name != nullptr ? simple->name->group + 1 : simple->group;
        const PlacedGroup* found = nullptr;
        for (int32_t i = 0; i < placed; ++i)
          if (groups[i].group == group) found = &groups[i];
        if (found == nullptr) return count;
        // In `ab(c)\1` group 1 lies at offset 2 with width 1, so the reference is placed at 3 as a
        // repeat of that text, and the whole width becomes 4.
        prefix[count++] = {simple, offset, found->offset, found->width};
        offset += found->width;
        if (rest == nullptr) SetFixedShape(groups, placed, offset, fixed);
        continue;
      }
      case REGEXP_QUANTIFIER: {
        // A repeat taken at least once begins with its one character; its
        // length varies, so the terms end with it.
        const int32_t kind = simple->left->kind;
        const bool one_char = IsOneCharacter(kind);
        if (offset > 0 && simple->minimum > 0 && simple->maximum > 0 && one_char)
          prefix[count++] = {simple->left, offset, 0, 0};
        // In `ab+` the fixed part is the `a`, of width 1, and the greedy `b+` becomes the tail. A
        // lazy repeat, or one followed by further terms, gives no shape.
        if (rest == nullptr && one_char && simple->flag && simple->maximum > 0 && simple->groups_inside == 0 &&
            simple->minimum <= REGEXP_MAX_UNSTEPPED_MINIMUM) {
          // The group around the tail is recorded with width 0 because its length is not fixed;
          // tail_group tells which group it is.
          if (term != simple) groups[placed++] = {term->group + 1, offset, 0};
          SetFixedShape(groups, placed, offset, fixed);
          if (fixed->width >= 0) {
            fixed->tail = simple;
            fixed->tail_group = term != simple ? term->group + 1 : 0;
          }
        }
        return count;
      }
      default:
        return count;
    }
    if (term != simple) groups[placed++] = {term->group + 1, offset, width};
    // What the first character can be is known already, below 256 exactly.
    if (offset > 0 || width != 1) {
      prefix[count++] = {simple, offset, 0, 0};
    } else {
      fixed->first = {simple, 0, 0, 0};
    }
    offset += width;
    if (rest == nullptr) SetFixedShape(groups, placed, offset, fixed);
  }
  return count;
}

// Each group placed once, or the shape does not hold.
bool AllGroupsPlaced(const RegExpFixedShape& shape, int32_t group_count) {
  // Callers set each group's slot to -1 beforehand, so a negative value marks a group that was
  // never placed.
  if (shape.width < 0 || group_count > REGEXP_MAX_PREFIX) return false;
  for (int32_t g = 0; g < group_count; ++g)
    if (shape.groups[g].width < 0 || shape.groups[g].offset < 0) return false;
  return true;
}

// A greedy repeat without bound at the start, then terms at fixed places
// (and maybe a repeat at the end) that cannot begin with a character the
// repeat takes: an attempt from inside its run would end it where this one
// does, and a shorter run leaves such a character to what follows.
void FindLeadShape(const RegExpNode* root, int32_t group_count, RegExpFixedShape* fixed) {
  if (root->kind != REGEXP_SEQUENCE) return;
  const RegExpNode* term = root->left;
  const RegExpNode* run = term->kind == REGEXP_GROUP ? term->left : term;
  if (run->kind != REGEXP_QUANTIFIER || !run->flag || run->maximum != REGEXP_NO_MAXIMUM || run->groups_inside != 0 ||
      run->minimum > REGEXP_MAX_UNSTEPPED_MINIMUM || !IsOneCharacter(run->left->kind))
    return;
  const FirstSet body = FirstOf(run->left), after = FirstOf(root->right);
  // A class always sets `high`, so two classes are refused even when they share nothing, as in
  // `\d+\s`. `\d+px` passes, since p is below 256 and not a digit.
  if (after.nullable || (body.chars.high && after.chars.high)) return;
  for (int i = 0; i < 4; ++i)
    if ((body.chars.low[i] & after.chars.low[i]) != 0) return;
  RegExpFixedShape shape;
  for (auto& group : shape.groups) group = {-1, -1};
  // These offsets count from the end of the leading repeat, not from the start of the match.
  shape.term_count = FindPrefix(root->right, shape.terms, &shape);
  if (term != run) {
    shape.lead_group = term->group + 1;
    if (shape.lead_group > REGEXP_MAX_PREFIX) return;
    // Marks the group around the repeat as placed; its real length is known only when matching.
    shape.groups[shape.lead_group - 1] = {0, 0};
  }
  if (!AllGroupsPlaced(shape, group_count)) return;
  // The shape is built in a local and copied last, so each refusal above leaves the caller's
  // untouched.
  shape.lead = run;
  *fixed = shape;
}

}  // namespace

// Must be allocated with new, because Release ends the object with delete.
RegExpProgram* RegExpProgram::Create() { return new RegExpProgram(); }

int32_t RegExpProgram::Compile(std::u16string_view pattern, RegExpCompileFlags flags) {
  // The root, names, prefix terms, fixed shape and leading run refer to nodes in the arena, so all
  // are reset along with it. The previous program is gone even if the new pattern turns out to be
  // bad.
  arena_.ReleaseAll();
  names_.clear();
  root_ = nullptr;
  group_count_ = 0;
  first_chars_ = RegExpFirstChars();
  required_char_ = -1;
  prefix_count_ = 0;
  fixed_ = RegExpFixedShape();
  leading_run_ = nullptr;
  case_mode_ = flags.case_mode != 0 ? 1 : 0;
  multiline_ = flags.multiline != 0 ? 1 : 0;
  RegExpCompiler compiler(this, pattern, flags);
  const RegExpNode* root = nullptr;
  Status status = RecoveryFrame::Run([&] {
    root = compiler.CompileAll();
    for (const RegExpGroupName* name = compiler.names(); name != nullptr; name = name->next) names_.push_back(name);
  });
  // The studies below rely on a complete tree with every name resolved, so they run only after
  // success.
  if (status == STATUS_OK) {
    root_ = root;
    group_count_ = compiler.group_count();
    FirstSet first = FirstOf(root);
    first_chars_ = first.chars;
    first_chars_.usable = !first.nullable;
    bool varying = false;
    FindRequiredChar(root, &varying, &required_char_);
    RegExpFixedShape fixed;
    for (auto& group : fixed.groups) group = {-1, -1};
    prefix_count_ = FindPrefix(root, prefix_, &fixed);
    if (AllGroupsPlaced(fixed, group_count_)) {
      fixed_ = fixed;
    } else if (prefix_count_ == 0) {
      // Tried only when FindPrefix placed nothing, which is the case for a pattern that begins
      // with a repeat.
      FindLeadShape(root, group_count_, &fixed_);
    }
    // Asks less than FindLeadShape: `.*x` has a leading run although the dot also takes x, and
    // what follows the run is not examined.
    const RegExpNode* lead = root->kind == REGEXP_SEQUENCE ? root->left : root;
    if (lead->kind == REGEXP_QUANTIFIER && lead->flag && lead->maximum == REGEXP_NO_MAXIMUM &&
        lead->groups_inside == 0 &&
        (lead->left->kind == REGEXP_ANY || lead->left->kind == REGEXP_CHAR || lead->left->kind == REGEXP_CHAR_FOLDED ||
         lead->left->kind == REGEXP_CLASS))
      leading_run_ = lead;
    error_code_ = 0;
    return 0;
  }
  names_.clear();
  // Drops the half-built tree of a failed compile. root_ is still null here.
  arena_.ReleaseAll();
  // Lack of memory is no fault of the pattern, so it leaves no error code and is raised again once
  // the cleaning up is done.
  if (status == STATUS_NO_MEMORY) {
    error_code_ = 0;
    RaiseNoMemory();
  }
  error_code_ = compiler.error();
  return -1;
}

void RegExpProgram::Release() noexcept {
  // The last release destroys the program with its arena, so no node, name or group entry taken
  // from it may be used afterwards.
  if (--references_ == 0) delete this;
}

const RegExpGroupName* RegExpProgram::NamedGroupAt(int32_t index) const noexcept {
  if (index < 0 || index >= NamedGroupCount()) return nullptr;
  return names_[static_cast<size_t>(index)];
}
