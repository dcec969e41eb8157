#include "core/script/regexp/regexp_matcher.h"

#include <algorithm>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/regexp/regexp_program.h"

namespace {

// An end index is inclusive: an empty capture has end = start - 1; a group
// reset for a new repetition has start and end -1.
struct RegExpCapture {
  int32_t group;  // 1-based
  int32_t start, end;
  RegExpCapture* next;
  bool marked;
  bool in_free_list_hint;
};

enum ContinuationKind : int32_t {
  CONTINUE_NODE = 1,  // run `node`, then `next`
  CONTINUE_REPEAT = 2,  // one more repetition of quantifier `node`
  CONTINUE_GROUP_END = 3,  // record group `group` from `position`
};

// A null continuation is accept.
struct RegExpContinuation {
  int32_t kind;
  const RegExpNode* node;
  RegExpContinuation* next;
  int32_t position, minimum, maximum, group;
  bool marked;
  bool in_free_list_hint;
};

enum FrameKind : int32_t {
  FRAME_BOTTOM = 0,
  FRAME_ALTERNATIVE = 1,
  FRAME_LOOKAHEAD = 2,
  FRAME_NEGATIVE_LOOKAHEAD = 3,
  FRAME_LAZY_IN = 4,
  FRAME_GREEDY_OUT = 5,
  // A greedy run of one-character matches: each backtrack gives back one
  // character, down to `limit`, and runs `node` next (null: the
  // continuation). With `group` the run is that group's text from `begin`.
  FRAME_GREEDY_CHARS = 6,
};

struct RegExpFrame {
  int32_t kind;
  RegExpCapture* captures;
  int32_t position;
  const RegExpNode* node;
  RegExpContinuation* continuation;
  int32_t limit;
  int32_t group;  // 1-based, 0 for none
  int32_t begin;
};

constexpr size_t kFramesPerChunk = 50;
constexpr int32_t kRecordsPerBlock = 32;
constexpr int64_t kMinimumRoom = 8 * kRecordsPerBlock;

struct FrameChunk {
  RegExpFrame frames[kFramesPerChunk];
};

// Records in blocks of 32, recycled by marking what the matcher still
// reaches and sweeping the rest onto the free list.
template <class Record>
class RecordPool {
 public:
  RecordPool() = default;
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  // Null when the free list is empty and no growth is pending.
  Record* TakeFree() {
    if (free_ == nullptr && pending_ > 0) {
      --pending_;
      AddBlock();
    }
    if (free_ == nullptr) return nullptr;
    Record* record = free_;
    free_ = record->next;
    return record;
  }

  // After the matcher has marked its records; answers the records in use.
  // The pool that ran dry (`asked`) plans its growth: a collection costs the
  // records of both pools and the frames (`other_cost`), so the room it
  // leaves is at least a fifth of that cost, which makes 1.2 times the
  // records in use when the other costs are small, and never less than
  // kMinimumRoom, so a small match does not collect every few records. A
  // collection that freed nothing adds a block at once.
  int32_t Sweep(bool asked, int64_t other_cost) {
    free_ = nullptr;
    int32_t used = 0, freed = 0;
    for (Own<Block>& block : blocks_) {
      for (Record& record : block->records) {
        if (record.marked) {
          record.marked = false;
          ++used;
        } else {
          if (!record.in_free_list_hint) ++freed;
          record.in_free_list_hint = true;
          record.next = free_;
          free_ = &record;
        }
      }
    }
    if (!asked) return used;
    int64_t total = static_cast<int64_t>(blocks_.size()) * kRecordsPerBlock;
    int64_t wanted = used + std::max<int64_t>((used + other_cost + 4) / 5, kMinimumRoom);
    if (total < wanted) pending_ += static_cast<int32_t>((wanted - total + kRecordsPerBlock - 1) / kRecordsPerBlock);
    if (freed == 0) AddBlock();
    return used;
  }

  size_t Bytes() const noexcept { return blocks_.size() * sizeof(Block); }

 private:
  struct Block {
    Record records[kRecordsPerBlock];
  };

  void AddBlock() {
    Own<Block> block = MakeOwn<Block>();
    if (block == nullptr) RaiseNoMemory();
    for (Record& record : block->records) {
      record.in_free_list_hint = true;
      record.next = free_;
      free_ = &record;
    }
    blocks_.push_back(std::move(block));
  }

  std::vector<Own<Block>> blocks_;
  Record* free_ = nullptr;
  int32_t pending_ = 1;
};

bool IsSimpleNode(int32_t kind) {
  switch (kind) {
    case REGEXP_EMPTY:
    case REGEXP_LINE_START:
    case REGEXP_LINE_END:
    case REGEXP_WORD_BOUNDARY:
    case REGEXP_NOT_WORD_BOUNDARY:
    case REGEXP_ANY:
    case REGEXP_CHAR:
    case REGEXP_CHAR_FOLDED:
    case REGEXP_RUN:
    case REGEXP_RUN_FOLDED:
    case REGEXP_CLASS:
      return true;
    default:
      return false;
  }
}

bool IsSimpleGroup(const RegExpNode* node) {
  return node->kind == REGEXP_GROUP && IsSimpleNode(node->left->kind);
}

}  // namespace

class RegExpMatcher {
 public:
  RegExpMatcher(const RegExpProgram* program, std::u16string_view text, int32_t start, bool search) {
    Restart(program, text, start, search);
  }

  // A new match with the frames and records of the last one. Those records
  // are unreachable once the state is reset, so the pools' next collection
  // takes them back.
  void Restart(const RegExpProgram* program, std::u16string_view text, int32_t start, bool search) {
    program_ = program;
    text_ = text;
    search_ = search;
    attempt_start_ = start;
    temporary_ = nullptr;
    required_at_ = -1;
    fixed_ = false;
    const RegExpFixedShape& shape = program->FixedShape();
    for (;;) {
      if (search_ ? !Seek(start)
                  : !(RequiredAhead(start) && PrefixHolds(start, program->Prefix(),
                                                          program->Prefix() + program->PrefixCount(), text.data(),
                                                          Length(), program->CaseMode() != 0))) {
        Finish(-1);
        return;
      }
      if (shape.width < 0) break;
      int32_t next = attempt_start_ + 1;
      const int32_t end = FixedEnd(shape, &next);
      if (end >= 0) {
        fixed_ = true;
        Finish(end);
        return;
      }
      if (!search_) {
        Finish(-1);
        return;
      }
      start = next;
    }
    Begin();
  }
  size_t RetainedBytes() const noexcept {
    return chunks_.size() * sizeof(FrameChunk) + capture_pool_.Bytes() + continuation_pool_.Bytes();
  }

  // 1 when the budget ran out (the state kept), 0 when finished.
  int32_t Run(int32_t budget);
  void SetText(std::u16string_view text) noexcept { text_ = text; }
  void BuildPairs(std::vector<int32_t>* pairs) const;
  bool Found() const noexcept { return result_end_ >= 0; }

 private:
  enum Mode { MODE_NODE, MODE_MATCHED, MODE_QUANTIFIER, MODE_UNWIND, MODE_DONE };

  void Begin();
  // Done without a step: a match ending at `end`, or none for -1.
  void Finish(int32_t end) {
    mode_ = MODE_DONE;
    result_end_ = end;
    result_captures_ = nullptr;
  }
  bool Seek(int32_t from);
  // The end of a match of the fixed shape from the attempt's start, or -1;
  // raises `next` to where the search may go on after a failure.
  [[gnu::always_inline]] inline int32_t FixedEnd(const RegExpFixedShape& shape, int32_t* next);
  bool RequiredAhead(int32_t from);
  [[gnu::always_inline]] inline bool PrefixHolds(int32_t from, const RegExpPrefixTerm* term,
                                                 const RegExpPrefixTerm* end, const uni_char* text, int32_t length,
                                                 bool fold);
  void Step();
  void RunNode();
  void Matched();
  void Quantifier();
  void Unwind();
  void Consume(bool ok, int32_t length) {
    if (ok) {
      position_ += length;
      mode_ = MODE_MATCHED;
    } else {
      Backtrack();
    }
  }
  void Backtrack() {
    result_end_ = -1;
    mode_ = MODE_UNWIND;
  }

  RegExpFrame& FrameAt(size_t index) { return chunks_[index / kFramesPerChunk]->frames[index % kFramesPerChunk]; }
  RegExpFrame& Top() { return top_chunk_[top_slot_ - 1]; }
  // The popped frame stays readable until the next push.
  RegExpFrame& Pop() {
    RegExpFrame& frame = Top();
    --frame_count_;
    if (--top_slot_ == 0 && frame_count_ > 0) {
      top_chunk_ = chunks_[frame_count_ / kFramesPerChunk - 1]->frames;
      top_slot_ = kFramesPerChunk;
    }
    return frame;
  }
  void NextChunk();
  void Push(int32_t kind, RegExpCapture* captures, int32_t position, const RegExpNode* node,
            RegExpContinuation* continuation, int32_t limit = 0, int32_t group = 0, int32_t begin = 0);
  inline bool SimpleMatches(const RegExpNode* node, int32_t* width) const;
  bool SimpleTermMatches(const RegExpNode* node);
  bool BackReferenceMatches(const RegExpNode* node);
  bool GreedyChars(const RegExpNode* node, const RegExpNode* next, int32_t group = 0);
  // Where a run of characters the one-character body accepts, from
  // `start`, ends at `limit` or before.
  int32_t RunEnd(const RegExpNode* body, int32_t start, int32_t limit) const;
  // The furthest a repeat from `start` may reach.
  int32_t RepeatLimit(const RegExpNode* node, int32_t start) const {
    return static_cast<int32_t>(start + std::min<int64_t>(node->maximum, Length() - start));
  }
  static const RegExpNode* LeadingTerm(const RegExpNode* next, const RegExpContinuation* continuation);
  bool MayBegin(const RegExpNode* term, uni_char c) const;

  RegExpCapture* NewCapture(int32_t group, int32_t start, int32_t end, RegExpCapture* next);
  RegExpContinuation* NewContinuation(int32_t kind, const RegExpNode* node, RegExpContinuation* next);
  template <class Record, class Other>
  Record* TakeRecord(RecordPool<Record>& pool, RecordPool<Other>& other);
  void Collect();
  static void MarkCaptures(RegExpCapture* capture);
  static void MarkContinuations(RegExpContinuation* continuation);
  const RegExpCapture* Newest(const RegExpCapture* list, int32_t group) const;

  uni_char Fold(uni_char c) const { return program_->CaseMode() != 0 ? RegExpFold(c) : c; }
  bool ClassAccepts(const RegExpNode* node, uni_char c) const {
    c = Fold(c);
    if (c < 256) return node->low_chars->Has(c);
    return RegExpClassContains(node->item, c, program_->CaseMode() != 0) != node->flag;
  }
  int32_t Length() const noexcept { return static_cast<int32_t>(text_.size()); }

  const RegExpProgram* program_ = nullptr;
  std::u16string_view text_;
  bool search_ = false;
  int32_t attempt_start_ = 0;
  int32_t required_at_ = -1;  // where the required character was last found
  int32_t run_end_ = -1;  // where this attempt's leading run ended
  bool fixed_ = false;  // matched by the program's fixed shape: no captures recorded
  int32_t lead_end_ = 0;  // where the fixed shape's leading repeat ended

  Mode mode_ = MODE_NODE;
  const RegExpNode* node_ = nullptr;
  int32_t position_ = 0;
  RegExpCapture* captures_ = nullptr;
  RegExpContinuation* continuation_ = nullptr;
  int32_t minimum_ = 0, maximum_ = 0;  // the quantifier's remaining bounds
  int32_t result_end_ = -1;
  RegExpCapture* result_captures_ = nullptr;
  RegExpCapture* temporary_ = nullptr;

  std::vector<Own<FrameChunk>> chunks_;
  size_t frame_count_ = 0;
  // The chunk holding the top frame and the frames used in it.
  RegExpFrame* top_chunk_ = nullptr;
  size_t top_slot_ = 0;
  RecordPool<RegExpCapture> capture_pool_;
  RecordPool<RegExpContinuation> continuation_pool_;
};

void RegExpMatcher::Begin() {
  mode_ = MODE_NODE;
  node_ = program_->Root();
  position_ = attempt_start_;
  captures_ = nullptr;
  continuation_ = nullptr;
  result_end_ = -1;
  result_captures_ = nullptr;
  run_end_ = -1;
  frame_count_ = 0;
  if (chunks_.empty()) NextChunk();
  top_chunk_ = chunks_[0]->frames;
  top_slot_ = 0;
  Push(FRAME_BOTTOM, nullptr, attempt_start_, nullptr, nullptr);
}

// The first position from `from` where a match can begin; false when none
// can. Without a set of first characters every position up to the end is one.
bool RegExpMatcher::Seek(int32_t from) {
  const RegExpFirstChars& first = program_->FirstChars();
  const int32_t length = Length();
  const uni_char* text = text_.data();
  const bool fold = program_->CaseMode() != 0;
  const RegExpPrefixTerm* prefix = program_->Prefix();
  const RegExpPrefixTerm* prefix_end = prefix + program_->PrefixCount();
  const bool required = program_->RequiredChar() >= 0;
  for (;; ++from) {
    if (from > length) return false;
    if (first.usable) {
      if (!fold) {
        while (from < length && !first.MayStartWith(text[from])) ++from;
      } else {
        while (from < length && !first.MayStartWith(RegExpFold(text[from]))) ++from;
      }
      if (from == length) return false;
    }
    if (required && required_at_ < from && !RequiredAhead(from)) return false;
    if (prefix == prefix_end || PrefixHolds(from, prefix, prefix_end, text, length, fold)) break;
  }
  attempt_start_ = from;
  return true;
}

inline int32_t RegExpMatcher::FixedEnd(const RegExpFixedShape& shape, int32_t* next) {
  const bool fold = program_->CaseMode() != 0;
  const uni_char* text = text_.data();
  int32_t from = attempt_start_;
  if (shape.lead != nullptr) {
    from = RunEnd(shape.lead->left, attempt_start_, Length());
    lead_end_ = from;
    // An attempt from inside the run would end it here too, and fail alike.
    *next = std::max(*next, from);
    if (from - attempt_start_ < shape.lead->minimum ||
        !PrefixHolds(from, shape.terms, shape.terms + shape.term_count, text, Length(), fold))
      return -1;
  }
  if (shape.first.node != nullptr && !PrefixHolds(from, &shape.first, &shape.first + 1, text, Length(), fold))
    return -1;
  // Where they all hold, this is the match, with the whole run of a repeat
  // that ends them.
  int32_t end = from + shape.width;
  if (shape.tail != nullptr) {
    const RegExpNode* tail = shape.tail;
    const int32_t run = RunEnd(tail->left, end, RepeatLimit(tail, end)) - end;
    end = run >= tail->minimum ? end + run : -1;
  }
  return end;
}

// Whether the terms every match takes at fixed places hold for an attempt
// at `from`; an attempt where one fails cannot match.
inline bool RegExpMatcher::PrefixHolds(int32_t from, const RegExpPrefixTerm* term, const RegExpPrefixTerm* end,
                                       const uni_char* text, int32_t length, bool fold) {
  for (; term != end; ++term) {
    const int32_t at = from + term->offset;
    const RegExpNode* node = term->node;
    const int32_t kind = node->kind;
    if (kind == REGEXP_BACK_REFERENCE) {
      if (length - at < term->width) return false;
      const uni_char* here = text + at;
      const uni_char* there = text + from + term->source;
      for (int32_t i = 0; i < term->width; ++i)
        if (here[i] != there[i] && (!fold || RegExpFold(here[i]) != RegExpFold(there[i]))) return false;
    } else if (kind == REGEXP_WORD_BOUNDARY || kind == REGEXP_NOT_WORD_BOUNDARY) {
      if (at > length) return false;
      const bool before = at > 0 && RegExpIsWordCharacter(text[at - 1]);
      const bool here = at < length && RegExpIsWordCharacter(text[at]);
      if ((before != here) != (kind == REGEXP_WORD_BOUNDARY)) return false;
    } else if (kind == REGEXP_CLASS) {
      if (at >= length) return false;
      const uni_char c = text[at];
      if (!fold && c < 256 ? !node->low_chars->Has(c) : !ClassAccepts(node, c)) return false;
    } else if (kind == REGEXP_CHAR || kind == REGEXP_CHAR_FOLDED) {
      if (at >= length || Fold(text[at]) != node->character) return false;
    } else {
      int32_t width;
      position_ = at;
      if (at > length || !SimpleMatches(node, &width)) return false;
    }
  }
  return true;
}

// Whether the program's required character stands at `from` or later. The
// place found is kept: attempts move forward, and a match that holds the
// character ends past it, so each character is looked at once.
bool RegExpMatcher::RequiredAhead(int32_t from) {
  const int32_t required = program_->RequiredChar();
  if (required < 0 || required_at_ >= from) return true;
  const int32_t length = Length();
  int32_t at = from;
  while (at < length && Fold(text_[at]) != required) ++at;
  if (at == length) return false;
  required_at_ = at;
  return true;
}

void RegExpMatcher::Push(int32_t kind, RegExpCapture* captures, int32_t position, const RegExpNode* node,
                         RegExpContinuation* continuation, int32_t limit, int32_t group, int32_t begin) {
  if (top_slot_ == kFramesPerChunk) NextChunk();
  top_chunk_[top_slot_++] = {kind, captures, position, node, continuation, limit, group, begin};
  ++frame_count_;
}

// Moves the top past a full chunk (or to the first), adding one when none
// is kept.
void RegExpMatcher::NextChunk() {
  const size_t index = frame_count_ / kFramesPerChunk;
  if (index == chunks_.size()) {
    Own<FrameChunk> chunk = MakeOwn<FrameChunk>();
    if (chunk == nullptr) RaiseNoMemory();
    chunks_.push_back(std::move(chunk));
  }
  top_chunk_ = chunks_[index]->frames;
  top_slot_ = 0;
}

void RegExpMatcher::MarkCaptures(RegExpCapture* capture) {
  for (; capture != nullptr && !capture->marked; capture = capture->next) capture->marked = true;
}

void RegExpMatcher::MarkContinuations(RegExpContinuation* continuation) {
  for (; continuation != nullptr && !continuation->marked; continuation = continuation->next)
    continuation->marked = true;
}

void RegExpMatcher::Collect() {
  MarkCaptures(captures_);
  MarkCaptures(result_captures_);
  MarkCaptures(temporary_);
  MarkContinuations(continuation_);
  for (size_t i = 0; i < frame_count_; ++i) {
    MarkCaptures(FrameAt(i).captures);
    MarkContinuations(FrameAt(i).continuation);
  }
}

// Every record a caller links is already reachable from the matcher's
// state, so a collection here keeps it.
template <class Record, class Other>
Record* RegExpMatcher::TakeRecord(RecordPool<Record>& pool, RecordPool<Other>& other) {
  Record* record = pool.TakeFree();
  if (record == nullptr) {
    Collect();
    int64_t others = other.Sweep(false, 0) + static_cast<int64_t>(frame_count_);
    pool.Sweep(true, others);
    record = pool.TakeFree();
  }
  return record;
}

RegExpCapture* RegExpMatcher::NewCapture(int32_t group, int32_t start, int32_t end, RegExpCapture* next) {
  RegExpCapture* record = TakeRecord(capture_pool_, continuation_pool_);
  *record = {group, start, end, next, false, false};
  return record;
}

RegExpContinuation* RegExpMatcher::NewContinuation(int32_t kind, const RegExpNode* node, RegExpContinuation* next) {
  RegExpContinuation* record = TakeRecord(continuation_pool_, capture_pool_);
  *record = {kind, node, next, 0, 0, 0, 0, false, false};
  return record;
}

const RegExpCapture* RegExpMatcher::Newest(const RegExpCapture* list, int32_t group) const {
  for (; list != nullptr; list = list->next)
    if (list->group == group) return list;
  return nullptr;
}

int32_t RegExpMatcher::Run(int32_t budget) {
  int32_t count = budget;
  bool stepped = false;
  while (mode_ != MODE_DONE) {
    // A budget of n allows n - 1 steps, and never fewer than one.
    if (budget > 0 && --count <= 0 && stepped) return 1;
    stepped = true;
    Step();
    if (mode_ == MODE_DONE && result_end_ < 0 && search_ && Seek(std::max(attempt_start_ + 1, run_end_))) Begin();
  }
  return 0;
}

void RegExpMatcher::Step() {
  switch (mode_) {
    case MODE_NODE: RunNode(); break;
    case MODE_MATCHED: Matched(); break;
    case MODE_QUANTIFIER: Quantifier(); break;
    case MODE_UNWIND: Unwind(); break;
    case MODE_DONE: break;
  }
}

// The nodes that match in one step without a choice: assertions, single
// characters, runs and classes. Sets the width they take.
inline bool RegExpMatcher::SimpleMatches(const RegExpNode* node, int32_t* width) const {
  const int32_t length = Length();
  const bool multiline = program_->Multiline() != 0;
  *width = 0;
  switch (node->kind) {
    case REGEXP_EMPTY:
      return true;
    case REGEXP_LINE_START:
      return position_ == 0 || (multiline && RegExpIsLineTerminator(text_[position_ - 1]));
    case REGEXP_LINE_END:
      return position_ == length || (multiline && RegExpIsLineTerminator(text_[position_]));
    case REGEXP_WORD_BOUNDARY:
    case REGEXP_NOT_WORD_BOUNDARY: {
      bool before = position_ > 0 && RegExpIsWordCharacter(text_[position_ - 1]);
      bool at = position_ < length && RegExpIsWordCharacter(text_[position_]);
      return (before != at) == (node->kind == REGEXP_WORD_BOUNDARY);
    }
    case REGEXP_ANY:
      *width = 1;
      return position_ < length && !RegExpIsLineTerminator(text_[position_]);
    case REGEXP_CHAR:
    case REGEXP_CHAR_FOLDED:
      *width = 1;
      return position_ < length && Fold(text_[position_]) == node->character;
    case REGEXP_RUN:
    case REGEXP_RUN_FOLDED: {
      *width = node->length;
      bool ok = length - position_ >= node->length;
      for (int32_t i = 0; ok && i < node->length; ++i) ok = Fold(text_[position_ + i]) == node->text[i];
      return ok;
    }
    case REGEXP_CLASS:
      *width = 1;
      return position_ < length && ClassAccepts(node, text_[position_]);
    default:
      return false;
  }
}

// What a continuation runs next when that takes one character first: a
// plain character, run or class; null otherwise. Group ends on the way
// only record, so the term after them is the one that decides.
const RegExpNode* RegExpMatcher::LeadingTerm(const RegExpNode* next, const RegExpContinuation* continuation) {
  if (next == nullptr) {
    while (continuation != nullptr && continuation->kind == CONTINUE_GROUP_END) continuation = continuation->next;
    if (continuation == nullptr || continuation->kind != CONTINUE_NODE) return nullptr;
  }
  const RegExpNode* node = next != nullptr ? next : continuation->node;
  if (node->kind == REGEXP_SEQUENCE) node = node->left;
  switch (node->kind) {
    case REGEXP_CHAR:
    case REGEXP_CHAR_FOLDED:
    case REGEXP_RUN:
    case REGEXP_RUN_FOLDED:
    case REGEXP_CLASS:
      return node;
    default:
      return nullptr;
  }
}

bool RegExpMatcher::MayBegin(const RegExpNode* term, uni_char c) const {
  switch (term->kind) {
    case REGEXP_CHAR:
    case REGEXP_CHAR_FOLDED:
      return Fold(c) == term->character;
    case REGEXP_RUN:
    case REGEXP_RUN_FOLDED:
      return Fold(c) == term->text[0];
    default:
      return ClassAccepts(term, c);
  }
}

// Matches a simple node or a group around one at the position and moves
// past it, recording the group.
bool RegExpMatcher::SimpleTermMatches(const RegExpNode* node) {
  const bool group = node->kind == REGEXP_GROUP;
  int32_t width = 0;
  if (!SimpleMatches(group ? node->left : node, &width)) return false;
  if (group) captures_ = NewCapture(node->group + 1, position_, position_ + width - 1, captures_);
  position_ += width;
  return true;
}

// A greedy quantifier over one character, one class or `.`: takes as many
// characters as it may in one step and leaves one frame to give them back.
// With `next`, the rest of its sequence runs straight after, without a
// continuation to come back through. With `group` (1-based) the quantifier
// is that group's whole body, recorded for the run taken and for every
// length given back.
bool RegExpMatcher::GreedyChars(const RegExpNode* node, const RegExpNode* next, int32_t group) {
  const RegExpNode* body = node->left;
  if (!node->flag || node->groups_inside != 0 || node->maximum == 0) return false;
  if (body->kind != REGEXP_ANY && body->kind != REGEXP_CHAR && body->kind != REGEXP_CHAR_FOLDED &&
      body->kind != REGEXP_CLASS)
    return false;
  const int32_t start = position_;
  position_ = RunEnd(body, start, RepeatLimit(node, start));
  if (node == program_->LeadingRun() && start == attempt_start_) run_end_ = position_;
  const int32_t taken = position_ - start;
  if (taken < node->minimum) {
    Backtrack();
    return true;
  }
  // With nothing left to match the first success is final: nothing is ever
  // given back.
  if (taken > node->minimum && (next != nullptr || continuation_ != nullptr))
    Push(FRAME_GREEDY_CHARS, captures_, position_, next, continuation_, start + node->minimum, group, start);
  if (group != 0) captures_ = NewCapture(group, start, position_ - 1, captures_);
  if (next != nullptr) {
    node_ = next;
    mode_ = MODE_NODE;
  } else {
    mode_ = MODE_MATCHED;
  }
  return true;
}

int32_t RegExpMatcher::RunEnd(const RegExpNode* body, int32_t start, int32_t limit) const {
  const uni_char* text = text_.data();
  int32_t at = start;
  switch (body->kind) {
    case REGEXP_ANY:
      while (at < limit && !RegExpIsLineTerminator(text[at])) ++at;
      break;
    case REGEXP_CLASS:
      if (program_->CaseMode() == 0) {
        // Without folding, the table answers below 256 with no call.
        const RegExpLowChars& low = *body->low_chars;
        while (at < limit && (text[at] < 256 ? low.Has(text[at]) : ClassAccepts(body, text[at]))) ++at;
      } else {
        while (at < limit && ClassAccepts(body, text[at])) ++at;
      }
      break;
    default:
      while (at < limit && Fold(text[at]) == body->character) ++at;
      break;
  }
  return at;
}

// Moves past the text of the group's newest capture when it stands here;
// a group with none matches empty text.
bool RegExpMatcher::BackReferenceMatches(const RegExpNode* node) {
  const int32_t group = node->name != nullptr ? node->name->group + 1 : node->group;
  const RegExpCapture* capture = Newest(captures_, group);
  if (capture == nullptr || capture->start < 0) return true;
  const int32_t size = capture->end - capture->start + 1;
  if (Length() - position_ < size) return false;
  const uni_char* here = text_.data() + position_;
  const uni_char* there = text_.data() + capture->start;
  const bool fold = program_->CaseMode() != 0;
  for (int32_t i = 0; i < size; ++i)
    if (here[i] != there[i] && (!fold || RegExpFold(here[i]) != RegExpFold(there[i]))) return false;
  position_ += size;
  return true;
}

void RegExpMatcher::RunNode() {
  const RegExpNode* node = node_;
  // A chain of simple terms, groups around one and back-references, which
  // leave no choice, is tested in place in one step: no continuation to
  // come back to.
  for (; node->kind == REGEXP_SEQUENCE; node = node->right) {
    const RegExpNode* left = node->left;
    bool ok;
    if (IsSimpleNode(left->kind) || IsSimpleGroup(left)) {
      ok = SimpleTermMatches(left);
    } else if (left->kind == REGEXP_BACK_REFERENCE) {
      ok = BackReferenceMatches(left);
    } else {
      break;
    }
    if (!ok) {
      Backtrack();
      return;
    }
  }
  node_ = node;
  int32_t width = 0;
  if (IsSimpleNode(node->kind)) {
    const bool ok = SimpleMatches(node, &width);
    Consume(ok, width);
    return;
  }
  const int32_t length = Length();
  switch (node->kind) {
    case REGEXP_BACK_REFERENCE:
      if (BackReferenceMatches(node)) {
        mode_ = MODE_MATCHED;
      } else {
        Backtrack();
      }
      return;
    case REGEXP_ALTERNATION: {
      // A side that must begin with a character it cannot begin with here
      // would only fail: it is passed over.
      const bool more = position_ < length;
      const uni_char c = more ? Fold(text_[position_]) : 0;
      auto may_begin = [&](const RegExpFirstChars& first) { return !first.usable || (more && first.MayStartWith(c)); };
      const bool left = may_begin(node->first[0]), right = may_begin(node->first[1]);
      if (left && right) Push(FRAME_ALTERNATIVE, captures_, position_, node->right, continuation_);
      if (left) {
        node_ = node->left;
      } else if (right) {
        node_ = node->right;
      } else {
        Backtrack();
      }
      return;
    }
    case REGEXP_SEQUENCE:
      if (node->left->kind == REGEXP_QUANTIFIER && GreedyChars(node->left, node->right)) return;
      if (node->left->kind == REGEXP_GROUP && node->left->left->kind == REGEXP_QUANTIFIER &&
          GreedyChars(node->left->left, node->right, node->left->group + 1))
        return;
      continuation_ = NewContinuation(CONTINUE_NODE, node->right, continuation_);
      node_ = node->left;
      return;
    case REGEXP_LOOKAHEAD:
      Push(node->flag ? FRAME_LOOKAHEAD : FRAME_NEGATIVE_LOOKAHEAD, captures_, position_, node, continuation_);
      continuation_ = nullptr;
      node_ = node->left;
      return;
    case REGEXP_GROUP: {
      if (IsSimpleGroup(node)) {
        if (SimpleTermMatches(node)) {
          mode_ = MODE_MATCHED;
        } else {
          Backtrack();
        }
        return;
      }
      if (node->left->kind == REGEXP_QUANTIFIER && GreedyChars(node->left, nullptr, node->group + 1)) return;
      RegExpContinuation* end = NewContinuation(CONTINUE_GROUP_END, nullptr, continuation_);
      end->group = node->group;
      end->position = position_;
      continuation_ = end;
      node_ = node->left;
      return;
    }
    case REGEXP_QUANTIFIER:
      if (GreedyChars(node, nullptr)) return;
      minimum_ = node->minimum;
      maximum_ = node->maximum;
      mode_ = MODE_QUANTIFIER;
      return;
    default:
      Backtrack();
      return;
  }
}

void RegExpMatcher::Quantifier() {
  const RegExpNode* node = node_;
  if (maximum_ == 0) {
    mode_ = MODE_MATCHED;
    return;
  }
  RegExpContinuation* outer = continuation_;
  RegExpCapture* outer_captures = captures_;
  RegExpContinuation* repeat = NewContinuation(CONTINUE_REPEAT, node, outer);
  repeat->position = position_;
  repeat->minimum = minimum_;
  repeat->maximum = maximum_;
  continuation_ = repeat;
  temporary_ = outer_captures;
  for (int32_t i = node->body_group_unread ? 2 : 1; i <= node->groups_inside; ++i)
    temporary_ = NewCapture(node->groups_before + i, -1, -1, temporary_);
  RegExpCapture* reset = temporary_;
  temporary_ = nullptr;
  if (minimum_ > 0) {
    captures_ = reset;
    node_ = node->left;
    mode_ = MODE_NODE;
  } else if (node->flag) {
    Push(FRAME_GREEDY_OUT, outer_captures, position_, node, outer);
    captures_ = reset;
    node_ = node->left;
    mode_ = MODE_NODE;
  } else {
    Push(FRAME_LAZY_IN, reset, position_, node->left, repeat);
    continuation_ = outer;
    captures_ = outer_captures;
    mode_ = MODE_MATCHED;
  }
}

void RegExpMatcher::Matched() {
  RegExpContinuation* continuation = continuation_;
  if (continuation == nullptr) {
    result_end_ = position_;
    result_captures_ = captures_;
    mode_ = MODE_UNWIND;
    return;
  }
  switch (continuation->kind) {
    case CONTINUE_NODE:
      node_ = continuation->node;
      continuation_ = continuation->next;
      mode_ = MODE_NODE;
      return;
    case CONTINUE_GROUP_END:
      captures_ = NewCapture(continuation->group + 1, continuation->position, position_ - 1, captures_);
      continuation_ = continuation->next;
      return;
    case CONTINUE_REPEAT:
      // An empty repetition once the minimum is met would loop for ever.
      if (continuation->minimum == 0 && position_ == continuation->position) {
        Backtrack();
        return;
      }
      minimum_ = continuation->minimum > 0 ? continuation->minimum - 1 : 0;
      maximum_ = continuation->maximum == REGEXP_NO_MAXIMUM ? REGEXP_NO_MAXIMUM : continuation->maximum - 1;
      node_ = continuation->node;
      continuation_ = continuation->next;
      mode_ = MODE_QUANTIFIER;
      return;
    default:
      Backtrack();
      return;
  }
}

// Pops frames until one decides, in one step: a frame that only waits for
// a failure is passed over after a success, and the other way round.
void RegExpMatcher::Unwind() {
  for (;;) {
    const bool found = result_end_ >= 0;
    RegExpFrame& top = Top();
    if (top.kind == FRAME_GREEDY_CHARS) {
      if (found) {
        Pop();
        continue;
      }
      // Give back one character, or as many as cannot begin what follows; the
      // frame goes when none is left to give.
      --top.position;
      if (const RegExpNode* next = LeadingTerm(top.node, top.continuation)) {
        while (top.position > top.limit && !MayBegin(next, text_[top.position])) --top.position;
      }
      position_ = top.position;
      captures_ = top.group != 0 ? NewCapture(top.group, top.begin, top.position - 1, top.captures) : top.captures;
      continuation_ = top.continuation;
      node_ = top.node;
      mode_ = top.node != nullptr ? MODE_NODE : MODE_MATCHED;
      if (top.position == top.limit) Pop();
      return;
    }
    const RegExpFrame& frame = Pop();
    switch (frame.kind) {
      case FRAME_BOTTOM:
        mode_ = MODE_DONE;
        break;
      case FRAME_ALTERNATIVE:
      case FRAME_LAZY_IN:
        if (found) continue;
        mode_ = MODE_NODE;
        break;
      case FRAME_GREEDY_OUT:
        if (found) continue;
        mode_ = MODE_MATCHED;
        break;
      case FRAME_LOOKAHEAD:
        if (!found) continue;
        captures_ = result_captures_;
        result_captures_ = nullptr;
        result_end_ = -1;
        mode_ = MODE_MATCHED;
        node_ = frame.node;
        position_ = frame.position;
        continuation_ = frame.continuation;
        return;
      case FRAME_NEGATIVE_LOOKAHEAD:
        if (found) {
          result_end_ = -1;
          result_captures_ = nullptr;
          continue;
        }
        mode_ = MODE_MATCHED;
        break;
      default:
        continue;
    }
    node_ = frame.node;
    position_ = frame.position;
    captures_ = frame.captures;
    continuation_ = frame.continuation;
    return;
  }
}

void RegExpMatcher::BuildPairs(std::vector<int32_t>* pairs) const {
  int32_t groups = program_->GroupCount();
  // Every entry is written below: a fixed shape places each group, and
  // otherwise the groups start unset.
  pairs->resize(static_cast<size_t>(groups + 1) * 2);
  (*pairs)[0] = attempt_start_;
  (*pairs)[1] = result_end_ - 1;
  if (fixed_) {
    const RegExpFixedShape& shape = program_->FixedShape();
    const int32_t base = shape.lead != nullptr ? lead_end_ : attempt_start_;
    for (int32_t group = 1; group <= groups; ++group) {
      const RegExpFixedShape::Group& place = shape.groups[group - 1];
      int32_t start = base + place.offset, end = start + place.width - 1;
      if (group == shape.tail_group) end = result_end_ - 1;
      if (group == shape.lead_group) {
        start = attempt_start_;
        end = lead_end_ - 1;
      }
      (*pairs)[static_cast<size_t>(group) * 2] = start;
      (*pairs)[static_cast<size_t>(group) * 2 + 1] = end;
    }
    return;
  }
  std::fill(pairs->begin() + 2, pairs->end(), -1);
  for (int32_t group = 1; group <= groups; ++group) {
    const RegExpCapture* capture = Newest(result_captures_, group);
    if (capture == nullptr || capture->start < 0) continue;
    (*pairs)[static_cast<size_t>(group) * 2] = capture->start;
    (*pairs)[static_cast<size_t>(group) * 2 + 1] = capture->end;
  }
}

RegExpResumeState::RegExpResumeState() noexcept = default;
RegExpResumeState::~RegExpResumeState() = default;

namespace {
// What a finished matcher may keep for the next match; one that grew past
// this on a hard match gives its memory back.
constexpr size_t kKeptMatcherBytes = 64 * 1024;
}  // namespace

int32_t RegExpProgram::Match(std::u16string_view text, int32_t start, std::vector<int32_t>* pairs,
                             RegExpResumeState* resume, int32_t budget, bool search) const {
  const bool limited = resume != nullptr && budget > 0;
  Own<RegExpMatcher> owned;
  RegExpMatcher* matcher;
  // A suspended match goes on only over a text of the length it began with.
  if (resume != nullptr && resume->Suspended() && resume->length != static_cast<int32_t>(text.size())) resume->Clear();
  if (resume != nullptr && resume->Suspended()) {
    matcher = resume->matcher_.get();
    matcher->SetText(text);
  } else {
    if (start < 0 || static_cast<size_t>(start) > text.size() || root_ == nullptr) return 0;
    if (resume != nullptr && resume->matcher_ != nullptr) {
      matcher = resume->matcher_.get();
      matcher->Restart(this, text, start, search);
    } else {
      owned = MakeOwn<RegExpMatcher>(this, text, start, search);
      if (owned == nullptr) RaiseNoMemory();
      matcher = owned.get();
    }
    if (resume != nullptr) {
      resume->length = static_cast<int32_t>(text.size());
      resume->start = start;
    }
  }
  // A match that raises part-way is given up, never taken up again.
  if (resume != nullptr) resume->suspended_ = false;
  const int32_t suspended = matcher->Run(limited ? budget : 0);
  if (resume != nullptr && owned != nullptr) resume->matcher_ = std::move(owned);
  if (suspended != 0) {
    resume->suspended_ = true;
    return -1;
  }
  int32_t count = 0;
  if (matcher->Found()) {
    if (pairs != nullptr) matcher->BuildPairs(pairs);
    count = GroupCount() + 1;
  }
  if (resume != nullptr && matcher->RetainedBytes() > kKeptMatcherBytes) resume->matcher_.reset();
  return count;
}
