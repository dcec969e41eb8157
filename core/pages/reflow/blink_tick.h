// BlinkTick: the one-second tick of blinking text, shared by the whole
// process. Each registration counts; the first starts a 1000 ms timer and
// the last stops it. Every tick flips the blink phase and registered pages
// repaint their blinking text. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/messages/core_timer.h"
#include "core/base/status/status.h"

class PageDocument;

class BlinkTick : public CoreTimerListener {
 public:
  static constexpr uint32_t INTERVAL_MS = 1000;

  static BlinkTick& Get();

  // Counts one user more or less; other users (the window list) count
  // without a page.
  void AddUser();
  void RemoveUser();
  Status AddPage(PageDocument* page);
  void RemovePage(PageDocument* page);

  int32_t Users() const { return users_; }
  bool IsRunning() const { return timer_.IsRunning(); }
  bool BlinkPhase() const { return phase_; }

  void OnTimeout(CoreTimer* timer) override;

 private:
  class PageEntry : public ListItem {
   public:
    explicit PageEntry(PageDocument* page) : page_(page) {}
    PageDocument* Page() const { return page_; }

   private:
    PageDocument* page_;
  };

  BlinkTick() = default;

  CoreTimer timer_{this};
  int32_t users_ = 0;
  bool phase_ = false;
  ListHead pages_;
};
