#include "core/base/containers/linked_item.h"

#include "core/base/status/raise.h"

Status LinkedItemList::Broadcast(int32_t code) noexcept {
  // The pending items wait on a list of their own, so a signal that unlinks
  // or deletes another item takes it off that list instead of breaking the walk.
  ListHead pending;
  pending.AppendAll(this);
  while (auto* item = static_cast<LinkedItem*>(pending.First())) {
    item->AppendTo(this);
    Status status = RecoveryFrame::Run([item, code] { item->Signal(code); });
    if (status.IsError()) {
      AppendAll(&pending);
      return status;
    }
  }
  return STATUS_OK;
}

void LinkedItemList::BroadcastOrRaise(int32_t code) {
  RaiseIfError(Broadcast(code));
}

void LinkedItemList::DetachAll() noexcept {
  ListHead pending;
  pending.AppendAll(this);
  while (auto* item = static_cast<LinkedItem*>(pending.First())) {
    item->AppendTo(this);
    RecoveryFrame::Run([item] { item->Signal(0); }).Ignore();
    item->Unlink();
    item->Detach();
  }
}
