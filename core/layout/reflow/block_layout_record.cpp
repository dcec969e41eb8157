/*
 * Keeps a block's layout record and the chain of boxes waiting to report size changes.
 * GetLayoutRecord creates the record on first request and attaches it to the box; the other
 * accessors only look it up and tolerate its absence. Flush empties the chain by reporting, while
 * the record's destructor frees leftover nodes without telling their boxes.
 */
#include "core/layout/reflow/block_layout_record.h"

#include <new>

#include "core/layout/boxes/block_boxes.h"

bool ChangeChain::Push(ChangeNode** head, BlockBox* box, int32_t value) noexcept {
  auto* node = new (std::nothrow) ChangeNode{box, *head, value};
  if (!node) return false;
  *head = node;
  return true;
}

void ChangeChain::Flush(ChangeNode** head, LayoutContext* context) noexcept {
  // Pushed newest first; told in the order they were pushed.
  ChangeNode* oldest_first = nullptr;
  // Relinking in place allocates nothing, and the head is null before the first report, so a node
  // pushed onto it during a report waits for the next Flush.
  while (ChangeNode* node = *head) {
    *head = node->next;
    node->next = oldest_first;
    oldest_first = node;
  }
  while (ChangeNode* node = oldest_first) {
    oldest_first = node->next;
    BlockBox* box = node->box;
    const bool width_changed = box->HasWidthChanged();
    const bool height_changed = box->HasHeightChanged();
    delete node;
    box->ReportSizeChange(context, width_changed, height_changed);
  }
}

void ChangeChain::FreeChain(ChangeNode* node) noexcept {
  while (node) {
    ChangeNode* next = node->next;
    delete node;
    node = next;
  }
}

BlockLayoutRecord::~BlockLayoutRecord() { ChangeChain::FreeChain(changes); }

BlockLayoutRecord* BlockBox::GetLayoutRecord(CascadeNode* node) noexcept {
  if (BlockLayoutRecord* record = GetBlockRecord()) return record;
  Own<LayoutRecord> made = MakeOwn<BlockLayoutRecord>(GetElement(), node);
  if (!made) return nullptr;
  // The move empties the local owner, so the record is fetched again from the box.
  AttachLayoutRecord(std::move(made));
  return GetBlockRecord();
}

BlockLayoutRecord* BlockBox::GetBlockRecord() const noexcept {
  // Unchecked cast: a block's attached record must be a BlockLayoutRecord.
  return static_cast<BlockLayoutRecord*>(LayoutBox::GetLayoutRecord());
}

void BlockBox::SetRecordFixedHeight(bool on) noexcept {
  BlockLayoutRecord* record = GetBlockRecord();
  if (!record) return;
  record->flags = on ? (record->flags | BlockLayoutRecord::FIXED_HEIGHT)
                     : (record->flags & ~BlockLayoutRecord::FIXED_HEIGHT);
}

int32_t BlockBox::GetRecordOffset() const noexcept {
  const BlockLayoutRecord* record = GetBlockRecord();
  return record ? record->offset : 0;
}
