#include "core/widgets/edit/undo_history.h"

#include "core/base/memory/own.h"

void UndoHistory::Destroy() {
  undo_list_.DeleteAll();
  redo_list_.DeleteAll();
  total_cost_ = 0;
}

void UndoHistory::Clear(bool undo, bool redo) {
  if (undo) {
    undo_list_.DeleteAll();
    total_cost_ = 0;
  }
  if (redo) redo_list_.DeleteAll();
}

Status UndoHistory::RecordInsertion(int32_t position, const uni_char* text, bool no_merge, int32_t length) {
  UndoRecord* last = LastUndo();
  if (last != nullptr && !no_merge && last->IsInsertion() && length == 1 &&
      (position == last->position + 1 || (last->extended && position == last->position + last->text.Length()))) {
    const int32_t old_cost = last->Cost();
    RETURN_IF_ERROR(last->text.AppendChar(text[0]));
    last->extended = true;
    total_cost_ += last->Cost() - old_cost;
    Clear(false, true);
    Trim();
    return STATUS_OK;
  }
  Own<UndoRecord> record = MakeOwn<UndoRecord>(position, -1, -1);
  if (record == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(record->text.Set(text, length));
  Clear(false, true);
  total_cost_ += record->Cost();
  record.release()->AppendTo(&undo_list_);
  Trim();
  return STATUS_OK;
}

Status UndoHistory::RecordReplacement(int32_t position, int32_t start, int32_t end, const uni_char* text) {
  Own<UndoRecord> record = MakeOwn<UndoRecord>(position, start, end);
  if (record == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(record->text.Set(text, end - start));
  Clear(false, true);
  total_cost_ += record->Cost();
  record.release()->AppendTo(&undo_list_);
  Trim();
  return STATUS_OK;
}

void UndoHistory::Trim() {
  while (total_cost_ > COST_LIMIT && !undo_list_.IsEmpty()) {
    auto* oldest = static_cast<UndoRecord*>(undo_list_.First());
    total_cost_ -= oldest->Cost();
    delete oldest;
  }
}

// Only undo records count towards the budget, so a record carries its cost
// across when it moves; otherwise the sum would drift with every undo.
UndoRecord* UndoHistory::MoveToRedo() {
  UndoRecord* record = LastUndo();
  if (record == nullptr) return nullptr;
  total_cost_ -= record->Cost();
  record->PrependTo(&redo_list_);
  return record;
}

UndoRecord* UndoHistory::MoveToUndo() {
  UndoRecord* record = FirstRedo();
  if (record == nullptr) return nullptr;
  total_cost_ += record->Cost();
  record->AppendTo(&undo_list_);
  return record;
}

void UndoHistory::DropLast() {
  UndoRecord* record = LastUndo();
  if (record == nullptr) return;
  total_cost_ -= record->Cost();
  delete record;
}
