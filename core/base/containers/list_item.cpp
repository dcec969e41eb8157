/*
 * Implements an intrusive doubly linked list in which insertions unlink the item first and then go
 * through LinkBetween, the one place that sets links. Unlink reverses it, mending the neighbours
 * or the head's ends.
 */
#include "core/base/containers/list_item.h"

ListItem::~ListItem() { Unlink(); }

void ListItem::AppendTo(ListHead* list) noexcept {
  // Unlinking before last_ is read matters when the item is already last: otherwise it would
  // become its own previous item.
  Unlink();
  if (list) list->LinkBetween(this, list->last_, nullptr);
}

void ListItem::PrependTo(ListHead* list) noexcept {
  Unlink();
  if (list) list->LinkBetween(this, nullptr, list->first_);
}

void ListItem::InsertBefore(ListItem* other) noexcept {
  if (other == this) return;
  Unlink();
  if (other && other->list_) other->list_->LinkBetween(this, other->previous_, other);
}

void ListItem::InsertAfter(ListItem* other) noexcept {
  if (other == this) return;
  Unlink();
  if (other && other->list_) other->list_->LinkBetween(this, other, other->next_);
}

ListItem* ListItem::Unlink() noexcept {
  if (!list_) return this;
  if (previous_) previous_->next_ = next_;
  else list_->first_ = next_;
  if (next_) next_->previous_ = previous_;
  else list_->last_ = previous_;
  next_ = previous_ = nullptr;
  list_ = nullptr;
  return this;
}

ListHead::~ListHead() { UnlinkAll(); }

// The item must be unlinked and the neighbours adjacent. A null neighbour makes the item that end
// of the list; two nulls fit only an empty list.
void ListHead::LinkBetween(ListItem* item, ListItem* previous, ListItem* next) noexcept {
  item->list_ = this;
  item->previous_ = previous;
  item->next_ = next;
  if (previous) previous->next_ = item;
  else first_ = item;
  if (next) next->previous_ = item;
  else last_ = item;
}

int32_t ListHead::Count() const noexcept {
  int32_t count = 0;
  for (ListItem* item = first_; item; item = item->next_) ++count;
  return count;
}

void ListHead::DeleteAll() noexcept {
  while (ListItem* item = first_) delete item->Unlink();
}

void ListHead::AppendAll(ListHead* other) noexcept {
  // Appending a list to itself would never end, as first_ would never become null.
  if (!other || other == this) return;
  while (ListItem* item = other->first_) item->AppendTo(this);
}

void ListHead::UnlinkAll() noexcept {
  while (ListItem* item = first_) item->Unlink();
}
