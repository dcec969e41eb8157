// A list item that listens on behalf of an owner: its list head can signal
// every item with a code, or detach them all. A LinkedItem leaves its list when
// destroyed or moved (as every ListItem does); error listener links build on it.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

class LinkedItem : public ListItem {
 public:
  // Forgets the listener side and leaves the list.
  virtual void Detach() noexcept { Unlink(); }
  virtual void MoveInto(ListHead* list) noexcept { AppendTo(list); }
  // Passes the code on to the owner; may raise.
  virtual void Signal(int32_t code) { (void)code; }
};

// A list head whose items are all LinkedItems.
class LinkedItemList : public ListHead {
 public:
  // Signals every item, each inside its own recovery frame. On a raise the
  // items not yet signalled are put back in order and the status is answered;
  // items may unlink or delete themselves and each other meanwhile.
  Status Broadcast(int32_t code) noexcept;
  void BroadcastOrRaise(int32_t code);

  // Signals each item with 0, unlinks it and calls its Detach. Detaching must
  // finish, so a status raised by a signal is dropped. A signal may delete
  // other items, never the one it is given.
  void DetachAll() noexcept;

  LinkedItem* First() const noexcept { return static_cast<LinkedItem*>(ListHead::First()); }
};
