/*
 * Turns runs of one bidirectional class into level runs and holds back what cannot be settled yet.
 * Add rewrites a class by what came before it, then the strong, number and neutral handlers emit a
 * run or keep its length and tags in pending_, separator_ or terminator_. The field state_ tells
 * which of these is held. Push and Pop go through Flush, which settles held text from the levels
 * they have just recorded. Append puts runs into the list and reports its failures through
 * failed_.
 */
#include "core/widgets/text/bidi_level_resolver.h"

#include "core/base/memory/own.h"
#include "core/base/unicode/uni_bidi.h"

// Leaves output_ as it is, so a resolver can start again on the same list. Levels begin at -1,
// meaning none yet, and a paragraph direction of 0 lets the first strong run choose it.
void BidiLevelResolver::Init() noexcept {
  run_level_ = -1;
  last_level_ = -1;
  embedding_level_ = -1;
  state_ = 0;
  last_strong_ = 0;
  paragraph_direction_ = 0;
  pending_ = Piece();
  last_kind_ = 0;
  embedding_direction_ = 0;
  previous_class_ = 0;
  last_strong_class_ = 0;
  separator_before_ = 0;
  separator_ = Piece();
  terminator_before_ = 0;
  terminator_ = Piece();
  after_number_ = 0;
  last_strong_w7_ = 0;
  failed_ = false;
  top_ = 0;
  levels_[0] = 0;
  overrides_[0] = 0;
  refused_pushes_ = 0;
}

// Sets the context as if strong text of the paragraph's direction came first. state_ and pending_
// are left alone because AddStrong calls this while leading neutrals may still be held.
void BidiLevelResolver::Reset(int32_t direction, bool override_flag) noexcept {
  BidiEmbeddingStack::Reset(direction, override_flag);
  paragraph_direction_ = direction;
  last_strong_ = direction;
  last_strong_w7_ = direction;
  last_strong_class_ = direction;
  previous_class_ = direction;
}

// Following text is resolved as if strong text of the embedding's direction stood before it. This
// must run after Flush, which still needs the old state_, last_strong_ and last_kind_ to settle
// held neutrals.
void BidiLevelResolver::AfterEmbeddingChange() noexcept {
  state_ = embedding_direction_;
  last_strong_ = embedding_direction_;
  last_strong_w7_ = embedding_direction_;
  last_strong_class_ = embedding_direction_;
  previous_class_ = embedding_direction_;
  last_kind_ = embedding_direction_;
}

bool BidiLevelResolver::Push(int32_t keyword, bool override_flag) noexcept {
  // Read before the base class pushes, so that Flush sees the level the held neutrals lie in as
  // well as the one being entered. A refused push returns early and leaves held text pending.
  const int32_t outer_level = CurrentLevel();
  if (!BidiEmbeddingStack::Push(keyword, override_flag)) return false;
  run_level_ = outer_level;
  embedding_level_ = CurrentLevel();
  embedding_direction_ = BidiDirectionOfLevel(embedding_level_);
  const bool flushed = Flush().IsOk();
  AfterEmbeddingChange();
  return flushed;
}

bool BidiLevelResolver::Pop() noexcept {
  // The closing of an embedding that was refused as too deep.
  if (refused_pushes_ > 0) return BidiEmbeddingStack::Pop();
  // The level being closed serves as both levels for Flush, so it has to be read before the base
  // class drops it.
  run_level_ = CurrentLevel();
  embedding_level_ = run_level_;
  embedding_direction_ = BidiDirectionOfLevel(run_level_);
  BidiEmbeddingStack::Pop();
  const bool flushed = Flush().IsOk();
  AfterEmbeddingChange();
  return flushed;
}

// At level 0, L stays at 0, R goes to 1 and numbers to 2. At level 1, R stays at 1 while L and
// numbers go to 2.
int32_t BidiLevelResolver::LevelForKind(int32_t kind) const noexcept {
  const int32_t c = CurrentLevel();
  const bool odd = (c & 1) != 0;
  switch (kind) {
    case BIDI_L:
      return odd ? c + 1 : c;
    case BIDI_R:
      return odd ? c : c + 1;
    case BIDI_EN:
    case BIDI_AN:
      return odd ? c + 1 : c + 2;
    default:
      return c;
  }
}

BidiLevelRun* BidiLevelResolver::LastRun() const noexcept {
  return output_ ? static_cast<BidiLevelRun*>(output_->Last()) : nullptr;
}

bool BidiLevelResolver::Append(int32_t length, int32_t level, int32_t first_tag, int32_t second_tag) noexcept {
  Own<BidiLevelRun> run = MakeOwn<BidiLevelRun>();
  // A missing output list fails in the same way as a failed allocation. failed_ is set here
  // because most handlers' results are not looked at in Add.
  if (run == nullptr || output_ == nullptr) {
    failed_ = true;
    return false;
  }
  run->length = length;
  run->level = level;
  run->first_tag = first_tag;
  run->second_tag = second_tag;
  run.release()->AppendTo(output_);
  last_level_ = level;
  return true;
}

bool BidiLevelResolver::Emit(int32_t kind, int32_t length, int32_t first_tag, int32_t second_tag) noexcept {
  if (!Append(length, LevelForKind(kind), first_tag, second_tag)) return false;
  last_kind_ = kind;
  run_level_ = CurrentLevel();
  return true;
}

// A merged piece loses its own tags, as the run keeps those of its first piece. Kinds must match
// too: at level 1 both L and numbers get level 2, yet they stay separate runs.
bool BidiLevelResolver::EmitMerged(int32_t kind, int32_t length, int32_t first_tag, int32_t second_tag) noexcept {
  BidiLevelRun* last = LastRun();
  // The level test keeps a run from growing over text of another level
  // after an embedding's end settled its neutrals one level up.
  if (last != nullptr && CurrentLevel() == run_level_ && kind == last_kind_ && last->level == LevelForKind(kind)) {
    last->length += length;
    return true;
  }
  return Emit(kind, length, first_tag, second_tag);
}

// Overwriting pending_ loses nothing: a separator is held only right after a number, and emitting
// that number has settled the neutrals before it.
void BidiLevelResolver::MakeSeparatorNeutral() noexcept { pending_ = separator_; }

void BidiLevelResolver::MakeTerminatorNeutral() noexcept {
  // With neutrals before the terminator, pending_ already has their start tags and only grows.
  // Otherwise the terminator itself starts the pending piece.
  if (IsNeutralState(terminator_before_)) {
    pending_.length += terminator_.length;
  } else {
    pending_ = terminator_;
  }
}

bool BidiLevelResolver::EmitNeutralsBeforeNumber() noexcept {
  // Neutrals see a number as R. With R on both sides they become R; otherwise they take the
  // level's direction, which is R when odd and L when even.
  const bool rtl = last_strong_ == BIDI_R || (CurrentLevel() & 1) != 0;
  return EmitMerged(rtl ? BIDI_R : BIDI_L, pending_);
}

bool BidiLevelResolver::EmitSeparatorBeforeNumber() noexcept {
  const bool rtl = last_strong_ == BIDI_R || (CurrentLevel() & 1) != 0;
  return EmitMerged(rtl ? BIDI_R : BIDI_L, separator_);
}

bool BidiLevelResolver::AddStrong(int32_t direction, int32_t length, int32_t first_tag, int32_t second_tag,
                                  int32_t* answer) noexcept {
  // Without a given direction the first strong run sets it. Reset makes last_strong_ equal to this
  // direction, so leading neutrals join the run below.
  if (paragraph_direction_ == 0) Reset(direction, false);
  const int32_t other = direction == BIDI_L ? BIDI_R : BIDI_L;
  bool ok = true;
  if (state_ == 0 || state_ == direction) {
    ok = EmitMerged(direction, length, first_tag, second_tag);
  } else if (state_ == other || state_ == BIDI_EN || state_ == BIDI_AN) {
    ok = Emit(direction, length, first_tag, second_tag);
  } else {
    if (state_ == BIDI_ES || state_ == BIDI_CS) MakeSeparatorNeutral();
    if (state_ == BIDI_ET) MakeTerminatorNeutral();
    const int32_t level_direction = BidiDirectionOfLevel(CurrentLevel());
    if (last_strong_ != level_direction) *answer = pending_.second_tag;
    // Neutrals between equal directions join the new text; between different ones they take the
    // level's direction. At level 0, L of 4, neutrals of 2 and R of 3 give a run of 6 at level 0
    // and one of 3 at level 1. With R first and L last, the neutrals go into the L run instead.
    if (last_strong_ != other) {
      ok = EmitMerged(direction, length + pending_.length, pending_.first_tag, pending_.second_tag);
    } else if (level_direction == other) {
      ok = EmitMerged(other, pending_) && Emit(direction, length, first_tag, second_tag);
    } else {
      ok = Emit(direction, length + pending_.length, pending_.first_tag, pending_.second_tag);
    }
  }
  last_strong_ = direction;
  if (direction == BIDI_L) last_strong_class_ = BIDI_L;
  // The state moves on even when a run could not be appended; Add learns of the failure from
  // failed_.
  state_ = direction;
  return ok;
}

bool BidiLevelResolver::AddEuropeanNumber(int32_t length, int32_t first_tag, int32_t second_tag) noexcept {
  bool ok = true;
  switch (state_) {
    case BIDI_EN:
      ok = EmitMerged(BIDI_EN, length, first_tag, second_tag);
      break;
    case BIDI_ES:
    case BIDI_CS:
      if (separator_before_ == BIDI_EN) {
        // A separator between two European numbers becomes part of them: lengths 2, 1 and 3 end as
        // one run of 6.
        ok = EmitMerged(BIDI_EN, length + separator_.length, separator_.first_tag, separator_.second_tag);
      } else {
        ok = EmitSeparatorBeforeNumber() && Emit(BIDI_EN, length, first_tag, second_tag);
      }
      break;
    case BIDI_ET:
      // Neutrals in front of the terminator are settled first to keep the runs in logical order.
      // The terminator then joins the number, whose run starts with the terminator's tags.
      if (IsNeutralState(terminator_before_)) ok = EmitNeutralsBeforeNumber();
      ok = ok && Emit(BIDI_EN, length + terminator_.length, terminator_.first_tag, terminator_.second_tag);
      break;
    default:
      if (IsNeutralState(state_)) ok = EmitNeutralsBeforeNumber();
      ok = ok && Emit(BIDI_EN, length, first_tag, second_tag);
      break;
  }
  state_ = BIDI_EN;
  // Later neutrals treat a number as R. last_strong_w7_ is kept apart because it must still name
  // the last real strong class.
  last_strong_ = BIDI_R;
  return ok;
}

bool BidiLevelResolver::AddArabicNumber(int32_t length, int32_t first_tag, int32_t second_tag) noexcept {
  bool ok = true;
  int32_t state = state_;
  if (state == BIDI_ET) {
    // Terminators join only European numbers, so before an Arabic one they are settled as
    // neutrals.
    MakeTerminatorNeutral();
    state = BIDI_ON;
  }
  if (IsNeutralState(state)) {
    ok = EmitNeutralsBeforeNumber() && Emit(BIDI_AN, length, first_tag, second_tag);
  } else if (state == BIDI_AN) {
    ok = EmitMerged(BIDI_AN, length, first_tag, second_tag);
  } else if (state == BIDI_CS && separator_before_ == BIDI_AN) {
    ok = EmitMerged(BIDI_AN, length + separator_.length, separator_.first_tag, separator_.second_tag);
  } else if (state == BIDI_ES || state == BIDI_CS) {
    ok = EmitSeparatorBeforeNumber() && Emit(BIDI_AN, length, first_tag, second_tag);
  } else {
    ok = Emit(BIDI_AN, length, first_tag, second_tag);
  }
  state_ = BIDI_AN;
  last_strong_ = BIDI_R;
  return ok;
}

void BidiLevelResolver::AddNeutral(int32_t bidi_class, int32_t length, int32_t first_tag,
                                   int32_t second_tag) noexcept {
  if (IsNeutralState(state_)) {
    pending_.length += length;
  } else if (state_ == BIDI_ES || state_ == BIDI_CS) {
    // The separator came first, so its tags mark the start of the joined piece: a separator of 1
    // and a neutral of 2 are held as 3.
    pending_ = Piece{length + separator_.length, separator_.first_tag, separator_.second_tag};
  } else if (state_ == BIDI_ET) {
    if (IsNeutralState(terminator_before_)) {
      pending_.length += length + terminator_.length;
    } else {
      pending_ = Piece{length + terminator_.length, terminator_.first_tag, terminator_.second_tag};
    }
  } else {
    pending_ = Piece{length, first_tag, second_tag};
  }
  state_ = bidi_class;
}

int32_t BidiLevelResolver::Add(int32_t bidi_class, int32_t length, int32_t first_tag, int32_t second_tag) noexcept {
  failed_ = false;
  const bool explicit_code = bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF;
  int32_t input = bidi_class;
  // An override turns every class except the explicit codes into the strong direction of the
  // current level.
  if (!explicit_code && CurrentOverride()) input = BidiDirectionOfLevel(CurrentLevel());
  if (input < 0 || input > BIDI_ON) input = BIDI_ON;
  int32_t answer = BIDI_ADD_NO_CHANGE;
  int32_t k = input;
  // Each class is rewritten at most a few times (NSM to BN to none to L).
  for (int round = 0; round < 8; ++round) {
    bool rewritten = false;
    switch (k) {
      case BIDI_NONE:
        // Text without a class continues whatever state came before it, or counts as L at the very
        // start.
        k = state_ != 0 ? state_ : BIDI_L;
        rewritten = true;
        break;
      case BIDI_L:
        AddStrong(BIDI_L, length, first_tag, second_tag, &answer);
        break;
      case BIDI_R:
      case BIDI_AL:
        AddStrong(BIDI_R, length, first_tag, second_tag, &answer);
        break;
      case BIDI_LRE:
      case BIDI_LRO:
        Push(BIDI_KEYWORD_LTR, k == BIDI_LRO);
        break;
      case BIDI_RLE:
      case BIDI_RLO:
        Push(BIDI_KEYWORD_RTL, k == BIDI_RLO);
        break;
      case BIDI_PDF:
        break;
      case BIDI_EN:
        // After an Arabic letter a European number becomes an Arabic one. After L it becomes L, so
        // at level 0 L of 3 and a number of 2 form one run of 5.
        if (last_strong_class_ == BIDI_AL) {
          k = BIDI_AN;
          rewritten = true;
        } else if (last_strong_w7_ == BIDI_L) {
          k = BIDI_L;
          rewritten = true;
        } else {
          AddEuropeanNumber(length, first_tag, second_tag);
        }
        break;
      case BIDI_ES:
        if (state_ == BIDI_EN) {
          separator_before_ = BIDI_EN;
          separator_ = Piece{length, first_tag, second_tag};
          state_ = BIDI_ES;
        } else {
          k = BIDI_ON;
          rewritten = true;
        }
        break;
      case BIDI_ET:
        if (last_strong_class_ == BIDI_L) {
          k = after_number_ == BIDI_EN ? BIDI_EN : BIDI_ON;
          rewritten = true;
        } else if (state_ == BIDI_EN) {
          k = BIDI_EN;
          rewritten = true;
        } else if (state_ == BIDI_ES || state_ == BIDI_CS) {
          // The separator can no longer join two numbers, so it becomes a pending neutral. Marking
          // the terminator as preceded by a neutral makes later steps count both.
          pending_ = separator_;
          terminator_before_ = BIDI_ON;
          terminator_ = Piece{length, first_tag, second_tag};
          state_ = BIDI_ET;
        } else if (state_ == BIDI_ET) {
          terminator_.length += length;
        } else {
          terminator_before_ = state_;
          terminator_ = Piece{length, first_tag, second_tag};
          state_ = BIDI_ET;
        }
        break;
      case BIDI_AN:
        AddArabicNumber(length, first_tag, second_tag);
        break;
      case BIDI_CS:
        if (state_ == BIDI_EN || state_ == BIDI_AN) {
          separator_before_ = state_;
          separator_ = Piece{length, first_tag, second_tag};
          state_ = BIDI_CS;
        } else {
          k = BIDI_ON;
          rewritten = true;
        }
        break;
      case BIDI_NSM:
        // An NSM right after an embedding's start or end takes the
        // embedding's direction, which the change left as the previous class.
        k = previous_class_;
        rewritten = true;
        break;
      case BIDI_BN:
        k = last_strong_;
        rewritten = true;
        break;
      default:
        AddNeutral(k, length, first_tag, second_tag);
        break;
    }
    if (!rewritten) break;
    // If the last round still rewrote the class, the text is held as a neutral so that its length
    // is not lost.
    if (round == 7) AddNeutral(BIDI_ON, length, first_tag, second_tag);
  }
  if (input == BIDI_PDF) Pop();
  // A mark leaves the previous class alone, so several in a row copy the same one. Explicit codes
  // keep the direction stored by AfterEmbeddingChange.
  if (input != BIDI_NSM && !explicit_code) previous_class_ = input;
  // AddStrong is given Arabic letters as R, so their own class has to be recorded here for the
  // number rule above.
  if (input >= BIDI_L && input <= BIDI_AL) last_strong_class_ = input;
  if (state_ != BIDI_ES && state_ != BIDI_CS) separator_before_ = 0;
  if (state_ != BIDI_ET) terminator_before_ = 0;
  after_number_ = input == BIDI_EN ? BIDI_EN : 0;
  if (input == BIDI_L) last_strong_w7_ = BIDI_L;
  if (input == BIDI_R || input == BIDI_AL) last_strong_w7_ = BIDI_R;
  return failed_ ? BIDI_ADD_FAILED : answer;
}

Status BidiLevelResolver::Flush() noexcept {
  // Cleared for the moment so that the answer covers this flush alone; an earlier failure is put
  // back before returning.
  const bool had_failed = failed_;
  failed_ = false;
  if (state_ == BIDI_ES || state_ == BIDI_CS) {
    pending_ = separator_;
    separator_before_ = 0;
  }
  if (state_ == BIDI_ET) {
    MakeTerminatorNeutral();
    terminator_before_ = 0;
  }
  if (!IsPendingState(state_)) {
    failed_ = had_failed;
    return STATUS_OK;
  }
  if (last_kind_ == BIDI_EN || last_kind_ == BIDI_AN) {
    // After a number, neutrals get a run of their own rather than the number's level. With run
    // level 0 and an R embedding they go to level 1.
    const int32_t raise = embedding_direction_ == BIDI_R && (run_level_ & 1) == 0 ? 1 : 0;
    if (Append(pending_.length, run_level_ + raise, pending_.first_tag, pending_.second_tag)) {
      last_kind_ = BidiDirectionOfLevel(run_level_);
    }
  } else {
    const bool same = embedding_direction_ == last_strong_;
    BidiLevelRun* last = LastRun();
    // Neutrals extend the last run if it already has the level they would get. For example, after
    // R text at level 1, entering an embedding of level 1 from level 0 lengthens that run.
    if (last != nullptr && ((same && last_level_ == embedding_level_) || run_level_ == last_level_)) {
      last->length += pending_.length;
    } else {
      const int32_t raise = same && BidiDirectionOfLevel(run_level_) != embedding_direction_ ? 1 : 0;
      if (Append(pending_.length, run_level_ + raise, pending_.first_tag, pending_.second_tag)) {
        last_kind_ = BidiDirectionOfLevel(run_level_);
      }
    }
  }
  pending_ = Piece();
  state_ = 0;
  const bool failed_now = failed_;
  failed_ = had_failed || failed_now;
  return failed_now ? STATUS_NO_MEMORY : STATUS_OK;
}
