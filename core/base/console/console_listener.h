// ConsoleListener: an item of the message console's listener list. The
// console hands each new message to every listener in list order; the entry
// stays the console's. Listeners are not owned by the console: they join with
// ListItem::AppendTo and must unlink (or be deleted) before it goes.
#pragma once

#include <cstdint>

#include "core/base/console/console_entry.h"
#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

class ConsoleListener : public ListItem {
 public:
  // A negative answer ends this listener's share of the current
  // notification; STATUS_NO_MEMORY, STATUS_DISK_FULL and STATUS_LOW_MEMORY
  // also go to the low-memory handling.
  virtual Status OnConsoleMessage(uint32_t sequence, const ConsoleEntry& entry) = 0;
  // The console was emptied to free memory.
  virtual void OnConsoleCleared() {}
};

using MessageConsoleListener = ConsoleListener;
