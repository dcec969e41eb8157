/*
 * Presents the document and the entities expanded inside it to a scanner as one stream of text, as
 * a stack of frames with the source's text at the bottom. The scanner moves a position relative to
 * the innermost frame's commit; CommitTo turns that progress into collected text, line counts and
 * budget charges. PushEntity and PopFrame switch texts, and Refill pops finished entities or pulls
 * more of the source. Collected text is either a run pointed at in place or a list of fixed-size
 * chunks, and Settle turns the first into the second before the run can move.
 */
#include "core/xml/xml_input_frames.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_dtd.h"
#include "core/xml/xml_scan_ascii.h"

namespace {

constexpr uni_char kLf = 0x0A;
constexpr uni_char kCr = 0x0D;
constexpr uni_char kNel = 0x85;
constexpr uni_char kLineSeparator = 0x2028;
// Units below this may be line ends.
constexpr uni_char kAboveLineEnds = kCr + 1;

}  // namespace

// A refused level is not counted, so the caller owes no Leave for it. The breach mark stays set.
bool XmlExpansionBudget::Enter() noexcept {
  if (depth_ >= MAX_NESTING) {
    breached_ = true;
    return false;
  }
  ++depth_;
  return true;
}

// The limit grows with the input read: with an allowance of 1000 and a factor of 10, say, 50 units
// read would permit 1500 expanded ones. Once breached, reading more does not lift the mark.
bool XmlExpansionBudget::ChargeExpansion(int64_t characters) noexcept {
  expanded_ += characters;
  if (expanded_ > FREE_ALLOWANCE + READ_FACTOR * read_) breached_ = true;
  return !breached_;
}

XmlInputFrames::XmlInputFrames(XmlInputSource* source, XmlExpansionBudget* budget, bool xml11_line_ends,
                               bool expansion_source) noexcept
    : source_(source), budget_(budget), xml11_(xml11_line_ends), expansion_source_(expansion_source) {
  // Points the view at members of this object, so Rebind has somewhere to write before a scanner
  // is bound. The source must already be able to answer for its text here.
  BindScanner(&own_view_text_, &own_view_position_, &own_view_length_);
}

XmlInputFrames::~XmlInputFrames() {
  // The scanner's view may be gone already: no rebinding here.
  while (!InBase()) {
    XmlInputFrame* frame = innermost_;
    innermost_ = frame->enclosing;
    // Each open frame holds one level of the budget, which lives outside this object and must get
    // it back.
    budget_->Leave();
    Own<XmlInputFrame> drop(frame);
  }
  while (free_frames_) {
    Own<XmlInputFrame> frame(free_frames_);
    free_frames_ = frame->next_free;
  }
  for (int32_t i = 0; i < chunks_allocated_; ++i) CoreFree(chunks_[i]);
  CoreFree(chunks_);
}

void XmlInputFrames::Init(int32_t chunk_size) {
  chunk_size_ = chunk_size > 0 ? chunk_size : XmlReaderOptions::DEFAULT_TEXT_PIECE_SIZE;
  source_->SetPieceSize(chunk_size_);
  base_ = XmlInputFrame();
  // No position is cached: -1 makes the next request count from base_.counted.
  cached_at_ = -1;
  RebaseOnSource();
  Rebind(0);
}

void XmlInputFrames::BindScanner(const uni_char** text, int32_t* position, int32_t* length) noexcept {
  view_text_ = text;
  view_position_ = position;
  view_length_ = length;
  // Between runs the source may have moved its text (a caller's chunk
  // copied, a URL reader's buffer pulled again).
  RebaseOnSource();
  Rebind(0);
}

void XmlInputFrames::RebaseOnSource() noexcept {
  base_.text = source_->GetData();
  base_.end = source_->GetAvailable();
}

// Units of the document count as read and raise the limit; units of entity text, or of a source
// that is itself an expansion, are charged against it.
void XmlInputFrames::Charge(int64_t characters, bool read) {
  if (characters <= 0) return;
  if (read) {
    budget_->CountRead(characters);
  } else if (!budget_->ChargeExpansion(characters)) {
    RaiseFailure(XML_STATUS_PARSE_ERROR);
  }
}

// Moves the innermost frame's commit forward to position. Text from mark up to collect_end is
// collected, and the rest is stepped over: with "ab&#38;", position 7 and collect_end 2, "ab" is
// collected and mark moves to 7. The known argument tells what the scanner has already learnt
// about line ends, to spare a second pass.
void XmlInputFrames::CommitTo(int32_t position, int32_t collect_end, LineEnds known) {
  XmlInputFrame* frame = innermost_;
  int32_t from = frame->committed;
  if (position <= from) return;
  bool base = InBase();
  // The copy target gets the raw text of the base, with references and line ends as written;
  // expansions are left out.
  if (base && copy_target_) copy_target_->AppendOrRaise(frame->text + from, position - from);
  if (collecting_ && frame->mark >= 0 && collect_end > frame->mark) {
    // Without CR (and XML 1.1's line ends) there is nothing to normalise,
    // but for an LF after a CR that ended the text before.
    Collect(frame->text + frame->mark, collect_end - frame->mark,
            base && !expansion_source_ && (known == LINE_ENDS_ANY || pending_cr_));
    frame->mark = collect_end;
  }
  if (base) {
    if (known == LINE_ENDS_NONE) {
      column_ += position - frame->counted;
      last_counted_ = frame->text[position - 1];
    } else if (known == LINE_ENDS_COUNTED && frame->counted == from) {
      // An LF just after a CR that ended the text before ends no line.
      int32_t lines = feeds_;
      if (lines > 0 && last_counted_ == kCr && frame->text[from] == kLf) --lines;
      line_ += lines;
      column_ = last_feed_ >= 0 ? position - (from + last_feed_ + 1) : column_ + (position - from);
      last_counted_ = frame->text[position - 1];
    } else {
      CountLines(frame->text + frame->counted, position - frame->counted);
    }
    frame->counted = position;
  }
  frame->committed = position;
  if (frame->mark >= 0 && frame->mark < position) frame->mark = position;
  // Charging may raise, so it comes after the frame's offsets are up to date.
  Charge(position - from, base && !expansion_source_);
}

// Commits up to the scanner's position; with a commit at 100 and the scanner at 7 that is 107.
// Several entities may end at the same point, so frames are popped in a loop unless the caller
// wants to stay in them.
void XmlInputFrames::CommitAny(bool keep_entity_frames, LineEnds known) {
  int32_t position = innermost_->committed + *view_position_;
  CommitTo(position, position, known);
  if (!keep_entity_frames) {
    while (!InBase() && innermost_->committed >= innermost_->end) PopFrame();
  }
  Rebind(0);
}

bool XmlInputFrames::Refill(bool stay_in_frame) {
  // Compacting and merging can move the source's text, which would leave direct_ pointing at stale
  // memory.
  Settle();
  if (!InBase()) {
    // An entity's text is complete from the start, so its frame cannot grow; all that can be done
    // is leave it once it is used up.
    if (stay_in_frame) return false;
    int32_t position = innermost_->committed + *view_position_;
    if (position < innermost_->end) return false;
    CommitTo(position, position, LINE_ENDS_ANY);
    while (!InBase() && innermost_->committed >= innermost_->end) PopFrame();
    Rebind(0);
    // Going back to an outer text with units left counts as more input. Otherwise the base has run
    // dry and the source is asked.
    if (!InBase() || base_.committed < base_.end) return true;
  }
  int32_t keep = *view_position_;
  int32_t before = base_.end - base_.committed;
  CompactBase();
  // Rebasing alone may show text the source gained in the meantime; only without it is a merge
  // tried. After compacting, committed is 0, so base_.end alone is the number of unread units.
  bool more = base_.end - base_.committed > before;
  if (!more && source_->Merge()) {
    RebaseOnSource();
    more = base_.end > before;
  }
  if (!more) input_ended_ = source_->IsComplete();
  Rebind(keep);
  return more;
}

// Gives the committed text back to the source and shifts the offsets kept into it. After dropping
// 40 units, a mark at 45 becomes 5, a cached position at 52 becomes 12 and one at 30 is forgotten.
void XmlInputFrames::CompactBase() noexcept {
  if (!InBase()) return;
  int32_t drop = base_.committed;
  if (drop > 0) {
    source_->Consume(drop);
    base_.committed = 0;
    base_.counted -= drop;
    if (base_.mark >= 0) base_.mark -= drop;
    cached_at_ = cached_at_ >= drop ? cached_at_ - drop : -1;
  }
  RebaseOnSource();
}

XmlInputFrame* XmlInputFrames::NewFrame() {
  if (XmlInputFrame* frame = free_frames_) {
    free_frames_ = frame->next_free;
    *frame = XmlInputFrame();
    return frame;
  }
  Own<XmlInputFrame> frame = MakeOwn<XmlInputFrame>();
  if (!frame) RaiseNoMemory();
  return frame.release();
}

// Called with the scanner just past the reference. In "x&a;y" the position is 4 and the length 3:
// "x" is collected, the reference is skipped, and on a line begun at column 0 the saved column is
// 1.
void XmlInputFrames::PushEntity(int32_t reference_length, XmlEntityDecl* entity) {
  int32_t after = innermost_->committed + *view_position_;
  int32_t line = 0;
  int32_t column = 0;
  const bool from_base = InBase();
  // Asked before the commit, because the offset is relative to the commit that is about to move.
  if (!from_base) PositionAt(*view_position_ - reference_length, &line, &column);
  CommitTo(after, after - reference_length, LINE_ENDS_ANY);
  if (from_base) {
    // The commit counted up to the reference's end, and a reference holds
    // no line end: no second count up to its start.
    line = line_;
    column = column_ - reference_length;
  }
  if (!budget_->Enter()) RaiseFailure(XML_STATUS_PARSE_ERROR);
  // A frame from the free list cannot fail: only an allocation needs the
  // guard that gives the level back.
  XmlInputFrame* frame = free_frames_;
  if (frame) {
    free_frames_ = frame->next_free;
    *frame = XmlInputFrame();
  } else {
    auto leave = OnRaise([this] { budget_->Leave(); });
    frame = NewFrame();
  }
  // The frame points into the declaration's own text, so the declaration must outlive the frame.
  frame->text = entity->ReplacementText();
  frame->end = entity->ReplacementLength();
  // While collecting, the expansion is collected from its first unit.
  frame->mark = collecting_ ? 0 : -1;
  frame->entity = entity;
  frame->enclosing = innermost_;
  frame->saved_line = line;
  frame->saved_column = column;
  frame->reference_at = after - reference_length;
  innermost_ = frame;
  ++entity_depth_;
  Rebind(0);
}

// Does not commit: text of the frame that was not committed is lost, so callers commit up to its
// end first. The frame goes to the free list for the next entity.
void XmlInputFrames::PopFrame() noexcept {
  if (InBase()) return;
  XmlInputFrame* frame = innermost_;
  innermost_ = frame->enclosing;
  frame->next_free = free_frames_;
  free_frames_ = frame;
  --entity_depth_;
  budget_->Leave();
  // StartCollecting marks only the frame that was innermost then. When that one ends, collecting
  // goes on in the enclosing text from its commit.
  if (collecting_ && innermost_->mark < 0) innermost_->mark = innermost_->committed;
  Rebind(0);
}

bool XmlInputFrames::IsInputFinished() const noexcept {
  return InBase() && base_.committed >= base_.end && source_->IsComplete();
}

// Compares declarations by address through all open frames. A hit means that referring to the
// entity now would be recursive, which XML forbids.
bool XmlInputFrames::IsEntityOpen(const XmlEntityDecl* entity) const noexcept {
  for (const XmlInputFrame* frame = innermost_; frame; frame = frame->enclosing) {
    if (frame->entity == entity) return true;
  }
  return false;
}

XmlInputFrame* XmlInputFrames::ExternalFrame() const noexcept {
  for (XmlInputFrame* frame = innermost_; frame != &base_; frame = frame->enclosing) {
    if (frame->entity && frame->entity->SourceUrl()) return frame;
  }
  return nullptr;
}

const XmlEntityDecl* XmlInputFrames::ExternalEntity() const noexcept {
  const XmlInputFrame* frame = InBase() ? nullptr : ExternalFrame();
  return frame ? frame->entity : nullptr;
}

// Internal entities are passed over: an external one holding an internal one that holds another
// external one gives 2.
int32_t XmlInputFrames::ExternalEntityDepth() const noexcept {
  int32_t depth = 0;
  for (const XmlInputFrame* frame = innermost_; frame != &base_; frame = frame->enclosing) {
    if (frame->entity && frame->entity->SourceUrl()) ++depth;
  }
  return depth;
}

// Answers the position at offset units past the commit. Inside an external entity it is a position
// in that entity's text; inside internal ones only, it is where the outermost reference stands in
// the base; otherwise it is counted in the base text.
void XmlInputFrames::CountPositionAt(int32_t offset, int32_t* line,
                                     int32_t* column) const noexcept {
  if (!InBase()) {
    if (XmlInputFrame* external = ExternalFrame()) {
      // In its own text, or where the reference to the inner one began.
      int32_t to = innermost_->committed + offset;
      for (const XmlInputFrame* inner = innermost_; inner != external; inner = inner->enclosing) {
        to = inner->reference_at;
      }
      if (to > external->end) to = external->end;
      // Counting resumes from the last answer; a request further back starts over from the top of
      // the entity.
      if (to < external->counted_at) {
        external->counted_at = 0;
        external->counted_line = 0;
        external->counted_column = 0;
        external->counted_last = 0;
      }
      CountRange(external->text + external->counted_at, to - external->counted_at, &external->counted_line,
                 &external->counted_column, &external->counted_last);
      external->counted_at = to;
      *line = external->counted_line;
      *column = external->counted_column;
      return;
    }
    const XmlInputFrame* outer = innermost_;
    while (outer->enclosing != &base_) outer = outer->enclosing;
    *line = outer->saved_line;
    *column = outer->saved_column;
    return;
  }
  int32_t to = base_.committed + offset;
  if (to > base_.end) to = base_.end;
  if (to == base_.counted) {
    // At the commit, where most constructs start.
    *line = line_;
    *column = column_;
    return;
  }
  // Positions are asked for in order within a construct, and the commit
  // after it counts the same text: resume from the last answer.
  if (to < base_.counted || !(cached_at_ >= base_.counted && cached_at_ <= to)) {
    cached_at_ = base_.counted;
    cached_line_ = line_;
    cached_column_ = column_;
    cached_last_ = last_counted_;
  }
  CountRange(base_.text + cached_at_, to - cached_at_, &cached_line_, &cached_column_, &cached_last_);
  cached_at_ = to;
  *line = cached_line_;
  *column = cached_column_;
}

// Advances line and column over the text. A CR counts the line and an LF just after it only moves
// the line's start: "a", CR, LF, "bc" gives one line and column 2. The unit before the text comes
// in through last, so a pair split between two calls still counts once.
void XmlInputFrames::CountRange(const uni_char* text, int32_t length, int32_t* line, int32_t* column,
                                uni_char* last) noexcept {
  if (length <= 0) return;
  int32_t line_start = -1;
  int32_t lines = 0;
  uni_char before = *last;
  // Most text holds no unit at or below CR.
  for (int32_t i = XmlFindUnitBelow(text, 0, length, kAboveLineEnds); i < length;
       i = XmlFindUnitBelow(text, i + 1, length, kAboveLineEnds)) {
    uni_char ch = text[i];
    if (ch == kCr || (ch == kLf && (i > 0 ? text[i - 1] : before) != kCr)) ++lines;
    if (ch == kCr || ch == kLf) line_start = i + 1;
  }
  *line += lines;
  *column = line_start < 0 ? *column + length : length - line_start;
  *last = text[length - 1];
}

void XmlInputFrames::CountLines(const uni_char* text, int32_t length) noexcept {
  if (cached_at_ > base_.counted && cached_at_ <= base_.counted + length && text == base_.text + base_.counted) {
    // Counted already by a position asked for inside this text.
    int32_t skip = cached_at_ - base_.counted;
    line_ = cached_line_;
    column_ = cached_column_;
    last_counted_ = cached_last_;
    text += skip;
    length -= skip;
  }
  CountRange(text, length, &line_, &column_, &last_counted_);
}

void XmlInputFrames::StartCollecting() noexcept {
  // Taken pieces leave holes; close them so chunks are reused in order.
  if (pieces_taken_) {
    int32_t kept = 0;
    for (int32_t i = 0; i < chunks_allocated_; ++i) {
      if (chunks_[i]) chunks_[kept++] = chunks_[i];
    }
    chunks_allocated_ = kept;
    pieces_taken_ = false;
  }
  chunks_used_ = 0;
  last_used_ = 0;
  total_ = 0;
  direct_ = nullptr;
  pending_cr_ = false;
  collecting_ = true;
  // Only this frame is marked; PopFrame marks the enclosing ones as they are reached.
  innermost_->mark = innermost_->committed + *view_position_;
}

// What the scanner passed since the last commit is not collected, so the commit has to come first.
// The collected text stays readable until StartCollecting.
void XmlInputFrames::StopCollecting() noexcept {
  collecting_ = false;
  for (XmlInputFrame* frame = innermost_; frame; frame = frame->enclosing) frame->mark = -1;
}

// Called only when there is no chunk or the last one is full, so every chunk in use but the last
// holds chunk_size_ units. GetPiece and GetCollectedText derive the lengths from that.
void XmlInputFrames::NextChunk() {
  // Taken pieces lie below chunks_used_, so the next slot is never empty.
  if (chunks_used_ < chunks_allocated_) {
    ++chunks_used_;
    last_used_ = 0;
    return;
  }
  if (chunks_allocated_ == chunk_slots_) {
    int32_t slots = chunk_slots_ ? chunk_slots_ * 2 : 8;
    void* grown = CoreRealloc(chunks_, static_cast<size_t>(slots) * sizeof(uni_char*));
    if (!grown) RaiseNoMemory();
    chunks_ = static_cast<uni_char**>(grown);
    chunk_slots_ = slots;
  }
  void* chunk = CoreAlloc(static_cast<size_t>(chunk_size_) * sizeof(uni_char));
  if (!chunk) RaiseNoMemory();
  chunks_[chunks_allocated_++] = static_cast<uni_char*>(chunk);
  ++chunks_used_;
  last_used_ = 0;
}

void XmlInputFrames::PutUnit(uni_char unit) {
  if (chunks_used_ == 0 || last_used_ == chunk_size_) NextChunk();
  chunks_[chunks_used_ - 1][last_used_++] = unit;
  ++total_;
}

void XmlInputFrames::CopyUnits(const uni_char* text, int32_t length) {
  int32_t done = 0;
  while (done < length) {
    if (chunks_used_ == 0 || last_used_ == chunk_size_) NextChunk();
    int32_t n = length - done;
    if (n > chunk_size_ - last_used_) n = chunk_size_ - last_used_;
    std::memcpy(chunks_[chunks_used_ - 1] + last_used_, text + done, static_cast<size_t>(n) * sizeof(uni_char));
    last_used_ += n;
    total_ += n;
    done += n;
  }
}

void XmlInputFrames::Settle() {
  if (!direct_) return;
  const uni_char* text = direct_;
  int32_t length = total_;
  direct_ = nullptr;
  // CopyUnits adds the length to total_ again, so it has to start from zero.
  total_ = 0;
  CopyUnits(text, length);
}

// An LF does not count here, as normalising leaves it alone: "a", LF, "b" answers false.
bool XmlInputFrames::HasLineEnd(const uni_char* text, int32_t length) const noexcept {
  if (xml11_) {
    for (int32_t i = 0; i < length; ++i) {
      if (text[i] == kCr || text[i] == kNel || text[i] == kLineSeparator) return true;
    }
    return false;
  }
  for (int32_t i = XmlFindUnitBelow(text, 0, length, kAboveLineEnds); i < length;
       i = XmlFindUnitBelow(text, i + 1, length, kAboveLineEnds)) {
    if (text[i] == kCr) return true;
  }
  return false;
}

void XmlInputFrames::Collect(const uni_char* text, int32_t length, bool normalise) {
  // Only CR (and NEL and U+2028 in XML 1.1) change when line ends are
  // normalised.
  bool as_is = !normalise || (!pending_cr_ && !HasLineEnd(text, length));
  if (direct_) {
    // The run pointed at can grow without a copy only if the new text follows it directly in
    // memory and the whole still fits one chunk.
    if (as_is && text == direct_ + total_ && total_ + length <= chunk_size_) {
      total_ += length;
      return;
    }
    Settle();
  } else if (as_is && total_ == 0 && !pending_cr_ && length <= chunk_size_) {
    direct_ = text;
    total_ = length;
    return;
  }
  if (as_is) normalise = false;
  if (!normalise) {
    // This text is taken literally, so a leading LF is kept even when the text before it ended in
    // a CR.
    pending_cr_ = false;
    CopyUnits(text, length);
    return;
  }
  int32_t i = 0;
  // The CR was already written as LF. "a", CR in one call and LF, "b" in the next give "a", LF,
  // "b", not two line ends.
  if (pending_cr_ && length > 0) {
    pending_cr_ = false;
    if (text[0] == kLf || (xml11_ && text[0] == kNel)) i = 1;
  }
  while (i < length) {
    // Runs without a line end are copied whole.
    int32_t run = i;
    if (xml11_) {
      while (run < length && text[run] != kCr && text[run] != kNel && text[run] != kLineSeparator) ++run;
    } else {
      run = XmlFindUnitBelow(text, run, length, kAboveLineEnds);
      while (run < length && text[run] != kCr) run = XmlFindUnitBelow(text, run + 1, length, kAboveLineEnds);
    }
    CopyUnits(text + i, run - i);
    if (run == length) break;
    i = run + 1;
    PutUnit(kLf);
    if (text[run] != kCr) continue;
    if (i == length) {
      pending_cr_ = true;
    } else if (text[i] == kLf || (xml11_ && text[i] == kNel)) {
      ++i;
    }
  }
}

void XmlInputFrames::AppendText(const uni_char* text, int32_t length) {
  if (length <= 0) return;
  // Appended text may not outlive the call: copy it.
  Settle();
  // Joins what has been committed so far; text scanned but not yet committed is collected later
  // and so follows it.
  Collect(text, length, false);
  Settle();
}

void XmlInputFrames::SkipReference(int32_t reference_length) {
  int32_t after = innermost_->committed + *view_position_;
  int32_t before = after - reference_length;
  // One commit collects the text before the reference and steps over it.
  CommitTo(after, before, LINE_ENDS_ANY);
  Rebind(0);
}

void XmlInputFrames::AppendCodePoint(int32_t reference_length, uint32_t code_point) {
  if (!collecting_) return;
  SkipReference(reference_length);
  // PutUnit writes to the chunks, so a run still pointed at has to be copied there first to keep
  // the order.
  Settle();
  // The character stands between the CR and whatever follows, so a later LF is a line end of its
  // own.
  pending_cr_ = false;
  // U+1F600 becomes 0xD83D and 0xDE00. The low half needs no subtraction, since the low ten bits
  // of 0x10000 are zero.
  if (code_point >= 0x10000) {
    PutUnit(static_cast<uni_char>(0xD800 + ((code_point - 0x10000) >> 10)));
    PutUnit(static_cast<uni_char>(0xDC00 + (code_point & 0x3FF)));
  } else {
    PutUnit(static_cast<uni_char>(code_point));
  }
}

// Empty text counts as whitespace; a piece already taken cannot be checked and makes the answer
// false.
bool XmlInputFrames::IsCollectedWhitespace() const noexcept {
  if (direct_) {
    for (int32_t i = 0; i < total_; ++i) {
      uni_char c = direct_[i];
      if (c != 0x20 && c != 0x09 && c != kLf && c != kCr) return false;
    }
    return true;
  }
  for (int32_t p = 0; p < chunks_used_; ++p) {
    const uni_char* text = chunks_[p];
    if (!text) return false;
    int32_t n = p + 1 == chunks_used_ ? last_used_ : chunk_size_;
    for (int32_t i = 0; i < n; ++i) {
      uni_char c = text[i];
      if (c != 0x20 && c != 0x09 && c != kLf && c != kCr) return false;
    }
  }
  return true;
}

// Answers the collected text in place when it is one run, else joined in a new block. Text given
// in place has no terminator of its own, so total_ bounds it. When *copied is true, the caller
// owns a zero-terminated block and must free it, which can happen without copy_wanted when there
// are several chunks.
const uni_char* XmlInputFrames::GetCollectedText(bool copy_wanted, bool* copied) {
  *copied = false;
  if (!copy_wanted && direct_) return direct_;
  if (!copy_wanted && chunks_used_ <= 1) return chunks_used_ ? chunks_[0] : u"";
  void* block = CoreAlloc((static_cast<size_t>(total_) + 1) * sizeof(uni_char));
  if (!block) RaiseNoMemory();
  uni_char* joined = static_cast<uni_char*>(block);
  int32_t at = 0;
  if (direct_) {
    std::memcpy(joined, direct_, static_cast<size_t>(total_) * sizeof(uni_char));
    at = total_;
  }
  for (int32_t p = 0; p < chunks_used_; ++p) {
    int32_t n = p + 1 == chunks_used_ ? last_used_ : chunk_size_;
    if (chunks_[p]) std::memcpy(joined + at, chunks_[p], static_cast<size_t>(n) * sizeof(uni_char));
    at += n;
  }
  joined[at] = 0;
  *copied = true;
  return joined;
}

// A run pointed at is the single piece 0. With chunks of 8 units, 20 units come as pieces of 8, 8
// and 4, the third marked last; an index out of range gives null, 0 and last.
void XmlInputFrames::GetPiece(int32_t index, const uni_char** text, int32_t* length, bool* last) const noexcept {
  if (direct_ && index == 0) {
    *text = direct_;
    *length = total_;
    *last = true;
    return;
  }
  if (index < 0 || index >= chunks_used_) {
    *text = nullptr;
    *length = 0;
    *last = true;
    return;
  }
  *text = chunks_[index];
  *last = index + 1 == chunks_used_;
  *length = *last ? last_used_ : chunk_size_;
}

uni_char* XmlInputFrames::ReleasePiece(int32_t index) noexcept {
  // The taker owns a chunk: a run pointed at is copied into one first.
  if (direct_ && RecoveryFrame::Run([this] { Settle(); }) != STATUS_OK) return nullptr;
  if (index < 0 || index >= chunks_used_) return nullptr;
  uni_char* piece = chunks_[index];
  // Emptying the slot passes ownership on, so neither the destructor nor the next collection
  // touches the chunk. Taking the same piece again gives null.
  chunks_[index] = nullptr;
  if (piece) pieces_taken_ = true;
  return piece;
}
