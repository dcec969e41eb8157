// BidiLevelResolver: settles the embedding levels of a paragraph in one
// streaming pass. The caller feeds runs of text of one bidirectional class
// in logical order; level runs (length, level, two caller tags) are appended
// to the caller's list as soon as their level is known, neighbours of one
// level and kind merged. Weak, neutral and implicit rules are applied over
// whole runs; reordering is the caller's.
//
// Calling order for a paragraph: Init, SetOutput, Reset, then Add (with Push
// and Pop for embeddings of the document) for each run, then Pop and Flush.
//
// Core thread only; one resolver per paragraph.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/widgets/text/bidi_embedding_stack.h"

// One settled run; the list's owner deletes it.
class BidiLevelRun : public ListItem {
 public:
  int32_t length = 0;
  int32_t first_tag = 0;
  int32_t level = 0;
  int32_t second_tag = 0;  // widget text: the run's start index
};

// What Add answers besides the second tag of neutrals that were settled
// against the direction of the current level.
inline constexpr int32_t BIDI_ADD_NO_CHANGE = 0x7FFFFFFE;
inline constexpr int32_t BIDI_ADD_FAILED = 0x7FFFFFFF;

class BidiLevelResolver : public BidiEmbeddingStack {
 public:
  BidiLevelResolver() noexcept { Init(); }

  void Init() noexcept;
  // Not owned; the caller frees the runs.
  void SetOutput(ListHead* output) noexcept { output_ = output; }
  // Direction 1 left-to-right, 2 right-to-left.
  void Reset(int32_t direction, bool override_flag) noexcept override;
  bool Push(int32_t keyword, bool override_flag) noexcept override;
  bool Pop() noexcept override;
  [[nodiscard]] int32_t Add(int32_t bidi_class, int32_t length, int32_t first_tag, int32_t second_tag) noexcept;
  // Settles what is pending at the end of a paragraph or embedding; -2 when
  // a run could not be appended (the runs appended before stay).
  [[nodiscard]] Status Flush() noexcept;

 private:
  struct Piece {
    int32_t length = 0;
    int32_t first_tag = 0;
    int32_t second_tag = 0;
  };

  static bool IsNeutralState(int32_t state) noexcept { return state >= 16 && state <= 19; }
  static bool IsPendingState(int32_t state) noexcept {
    return state == 10 || state == 11 || state == 13 || IsNeutralState(state);
  }
  int32_t LevelForKind(int32_t kind) const noexcept;
  BidiLevelRun* LastRun() const noexcept;
  bool Append(int32_t length, int32_t level, int32_t first_tag, int32_t second_tag) noexcept;
  bool Emit(int32_t kind, int32_t length, int32_t first_tag, int32_t second_tag) noexcept;
  bool EmitMerged(int32_t kind, int32_t length, int32_t first_tag, int32_t second_tag) noexcept;
  bool Emit(int32_t kind, const Piece& piece) noexcept { return Emit(kind, piece.length, piece.first_tag, piece.second_tag); }
  bool EmitMerged(int32_t kind, const Piece& piece) noexcept {
    return EmitMerged(kind, piece.length, piece.first_tag, piece.second_tag);
  }
  // A pending separator or terminator joins the pending neutrals.
  void MakeSeparatorNeutral() noexcept;
  void MakeTerminatorNeutral() noexcept;
  // Pending neutrals before a number: R after a right-to-left strong or in
  // an odd level, else L.
  bool EmitNeutralsBeforeNumber() noexcept;
  bool EmitSeparatorBeforeNumber() noexcept;
  void AfterEmbeddingChange() noexcept;
  bool AddStrong(int32_t direction, int32_t length, int32_t first_tag, int32_t second_tag,
                 int32_t* answer) noexcept;
  bool AddEuropeanNumber(int32_t length, int32_t first_tag, int32_t second_tag) noexcept;
  bool AddArabicNumber(int32_t length, int32_t first_tag, int32_t second_tag) noexcept;
  void AddNeutral(int32_t bidi_class, int32_t length, int32_t first_tag, int32_t second_tag) noexcept;

  ListHead* output_ = nullptr;
  int32_t run_level_ = -1;
  int32_t state_ = 0;
  int32_t last_strong_ = 0;
  int32_t paragraph_direction_ = 0;
  Piece pending_;
  int32_t last_level_ = -1;
  int32_t last_kind_ = 0;
  int32_t embedding_direction_ = 0;
  int32_t embedding_level_ = -1;
  int32_t previous_class_ = 0;
  int32_t last_strong_class_ = 0;
  int32_t separator_before_ = 0;
  Piece separator_;
  int32_t terminator_before_ = 0;
  Piece terminator_;
  int32_t after_number_ = 0;
  int32_t last_strong_w7_ = 0;
  bool failed_ = false;
};
