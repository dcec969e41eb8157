// UndoHistory: what the edit fields and the text model can undo and redo.
// Two lists of UndoRecord (undo oldest first, redo next first) within a
// small memory budget; typing one character at a time merges into one
// record. The edit code applies a record to its text; this only records
// and moves them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class UndoRecord : public ListItem {
 public:
  UndoRecord(int32_t position, int32_t start, int32_t end) : position(position), start(start), end(end) {}

  bool IsInsertion() const { return start == -1; }
  int32_t Cost() const { return text.Length() == 0 ? 36 : (text.Length() + 18) * 2; }

  int32_t position;
  int32_t start;  // both -1 for an insertion
  int32_t end;
  UniString text;  // inserted, or removed by a replacement
  bool extended = false;
};

class UndoHistory {
 public:
  static constexpr int32_t COST_LIMIT = 2048;

  UndoHistory() = default;
  ~UndoHistory() { Destroy(); }
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  void Init() { Destroy(); }
  void Destroy();
  void Clear(bool undo, bool redo);

  // Any new change drops the redo records; on -2 the history is as before
  // the call.
  [[nodiscard]] Status RecordInsertion(int32_t position, const uni_char* text, bool no_merge, int32_t length);
  // text holds the removed range, end - start characters.
  [[nodiscard]] Status RecordReplacement(int32_t position, int32_t start, int32_t end, const uni_char* text);

  // Takes back the newest undo record (an edit that could not finish).
  void DropLast();
  // Null when there is nothing to move.
  UndoRecord* MoveToRedo();
  UndoRecord* MoveToUndo();

  int32_t TotalCost() const { return total_cost_; }
  UndoRecord* LastUndo() const { return static_cast<UndoRecord*>(undo_list_.Last()); }
  UndoRecord* FirstRedo() const { return static_cast<UndoRecord*>(redo_list_.First()); }
  bool CanUndo() const { return !undo_list_.IsEmpty(); }
  bool CanRedo() const { return !redo_list_.IsEmpty(); }
  int32_t UndoCount() const { return undo_list_.Count(); }
  int32_t RedoCount() const { return redo_list_.Count(); }

 private:
  void Trim();

  int32_t total_cost_ = 0;
  ListHead undo_list_;
  ListHead redo_list_;
};
