/*
 * Pages and pageless users share one count, and the timer runs while it is above zero. Each
 * timeout restarts the timer before the pages repaint, so a page that leaves during its repaint
 * can still stop it.
 */
#include "core/pages/reflow/blink_tick.h"

#include "core/pages/document/page_document.h"

BlinkTick& BlinkTick::Get() {
  static BlinkTick tick;
  return tick;
}

void BlinkTick::AddUser() {
  if (users_++ == 0) timer_.Start(INTERVAL_MS);
}

void BlinkTick::RemoveUser() {
  // A surplus removal is ignored, so the count never goes below zero.
  if (users_ <= 0) return;
  if (--users_ == 0) (void)timer_.Stop();
}

Status BlinkTick::AddPage(PageDocument* page) {
  Own<PageEntry> entry = MakeOwn<PageEntry>(page);
  if (!entry) return STATUS_NO_MEMORY;
  entry.release()->AppendTo(&pages_);
  AddUser();
  return STATUS_OK;
}

void BlinkTick::RemovePage(PageDocument* page) {
  for (ListItem* item = pages_.First(); item; item = item->Next()) {
    if (static_cast<PageEntry*>(item)->Page() != page) continue;
    // One entry goes per call: a page added twice must be removed twice.
    Own<PageEntry> drop(static_cast<PageEntry*>(item));
    RemoveUser();
    return;
  }
}

void BlinkTick::OnTimeout(CoreTimer*) {
  phase_ = !phase_;
  if (users_ > 0) timer_.Start(INTERVAL_MS);
  // A page may leave the tick while it repaints.
  ListItem* item = pages_.First();
  while (item) {
    ListItem* next = item->Next();
    static_cast<PageEntry*>(item)->Page()->RepaintBlinkingText();
    item = next;
  }
}
