#include "core/base/console/message_console.h"

#include <new>

#include "core/base/module/core.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"

MessageConsole::~MessageConsole() {
  if (Core::Exists()) RouterUnsubscribeListener(g_core.MainRouter(), this);
  FreeEntries();
  listeners_.UnlinkAll();
}

void MessageConsole::FreeEntries() noexcept {
  if (!entries_) return;
  for (uint32_t i = 0; i < capacity_; ++i) entries_[i].~ConsoleEntry();
  CoreFree(entries_);
  entries_ = nullptr;
  capacity_ = 0;
}

Status MessageConsole::Construct(uint32_t capacity) {
  if (capacity < 1) capacity = 1;
  void* block = AllocateOrRaise(sizeof(ConsoleEntry) * static_cast<size_t>(capacity));
  FreeEntries();
  entries_ = static_cast<ConsoleEntry*>(block);
  for (uint32_t i = 0; i < capacity; ++i) new (&entries_[i]) ConsoleEntry();
  capacity_ = capacity;
  return RouterSubscribe(Core::Exists() ? g_core.MainRouter() : nullptr, this, MSG_CONSOLE_NOTIFY, 0);
}

// A listener may unlink or delete itself or its neighbours while it is called,
// so the walk keeps its place with a cursor item linked behind the listener.
// While the listener is called the cursor's previous item is the listener,
// until it leaves.
template <class Visit>
void MessageConsole::ForEachListener(Visit visit) {
  ListItem cursor;
  for (ListItem* item = listeners_.First(); item;) {
    cursor.InsertAfter(item);
    // Cursors of outer walks are plain items, not listeners.
    if (auto* listener = dynamic_cast<ConsoleListener*>(item)) visit(listener, cursor);
    item = cursor.Next();
    cursor.Unlink();
  }
}

uint32_t MessageConsole::AddMessage(const ConsoleEntry& entry) {
  if (!entries_) RaiseFailure(STATUS_ERROR);
  const uint32_t sequence = newest_ + 1;
  // The new message takes the oldest one's slot.
  if (IsFull()) ++oldest_;
  ConsoleEntry& slot = Slot(sequence);
  slot.Clear();
  {
    auto cleanup = OnRaise([&slot] { slot.Clear(); });
    slot.url.SetOrRaise(entry.url.CStr());
    slot.context.SetOrRaise(entry.context.CStr());
    slot.message.SetOrRaise(entry.message.CStr());
  }
  slot.source = entry.source;
  slot.severity = entry.severity;
  slot.window_id = entry.window_id;
  slot.time = entry.time ? entry.time : GetCurrentTimeSeconds();
  newest_ = sequence;
  // The flag is set only for a message that was really posted; otherwise no
  // later message would ever be handed on.
  if (!notification_pending_ && Core::Exists() &&
      RouterPostWithDelay(g_core.MainRouter(), MSG_CONSOLE_NOTIFY, 0, sequence, 0) == 1) {
    notification_pending_ = true;
  }
  return sequence;
}

void MessageConsole::Clear() noexcept {
  for (uint32_t i = 0; i < capacity_; ++i) entries_[i].Clear();
  oldest_ = newest_ + 1;
  ForEachListener([](ConsoleListener* listener, const ListItem&) { listener->OnConsoleCleared(); });
}

const ConsoleEntry* MessageConsole::GetEntry(uint32_t sequence) const noexcept {
  if (!entries_ || sequence < oldest_ || sequence > newest_) return nullptr;
  return &Slot(sequence);
}

void MessageConsole::NotifyListener(ConsoleListener* listener, const ListItem& cursor, uint32_t from) {
  for (uint32_t sequence = from; sequence <= newest_; ++sequence) {
    // A listener may have cleared the console or let the ring wrap.
    if (sequence < oldest_) sequence = oldest_;
    if (sequence > newest_) return;
    // A raise out of a listener counts as its answer, so that the
    // notification still ends and the next one can be posted.
    const ConsoleEntry& entry = Slot(sequence);
    const Status status = RecoveryFrame::Run([&] { return listener->OnConsoleMessage(sequence, entry); });
    if (status == STATUS_NO_MEMORY || status == STATUS_LOW_MEMORY || status == STATUS_DISK_FULL) {
      RecordErrorCondition(status).Ignore();
    }
    // A listener that left (or deleted itself) has no more share either.
    if (status.IsError() || cursor.Previous() != listener) return;
  }
}

void MessageConsole::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam second) {
  if (id == MSG_CONSOLE_NOTIFY && entries_) {
    const uint32_t posted = static_cast<uint32_t>(second);
    ForEachListener([this, posted](ConsoleListener* listener, const ListItem& cursor) {
      NotifyListener(listener, cursor, posted > oldest_ ? posted : oldest_);
    });
  }
  notification_pending_ = false;
}
