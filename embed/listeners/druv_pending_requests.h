// DruvPendingRequests: the requests that wait for a later answer of the
// host. The host sees only an id (the context word) and the one answer
// function; an id that is not pending (stale, repeated or made up) is
// ignored, and every request is answered exactly once: by the host, or with
// button 2 when its window goes or the instance ends.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

// Buttons of an answer.
inline constexpr int32_t HOST_BUTTON_OK = 1;
inline constexpr int32_t HOST_BUTTON_CANCEL = 2;
inline constexpr int32_t HOST_BUTTON_OPEN = 4;
inline constexpr int32_t HOST_BUTTON_INSTALL = 8;
inline constexpr int32_t HOST_BUTTON_NAMED = 128;

// What waits for the answer; told once.
class DruvPendingAnswer {
 public:
  virtual ~DruvPendingAnswer() = default;
  // text: the host's UTF-8 text or null.
  virtual void Answer(int32_t button, const char* text) = 0;
};

class DruvPendingRequests {
 public:
  DruvPendingRequests() noexcept = default;
  // Answers every request still pending with button 2.
  ~DruvPendingRequests();
  DruvPendingRequests(const DruvPendingRequests&) = delete;
  DruvPendingRequests& operator=(const DruvPendingRequests&) = delete;

  // The request's id, never 0 and never given twice; 0 when memory ran out,
  // in which case the answer has been told button 2 already.
  uintptr_t Add(const void* owner, Own<DruvPendingAnswer> answer);
  // False for an id that is not pending; the entry is gone before the
  // answer runs, so an answer that answers again is ignored.
  bool Answer(uintptr_t id, int32_t button, const char* text);
  // The pending request of the id, still in the table; null when none.
  DruvPendingAnswer* Find(uintptr_t id) const;
  // Takes the request out without answering it, for an answer that comes
  // by another way; null for an id that is not pending.
  Own<DruvPendingAnswer> Remove(uintptr_t id);
  // The id of the owner's first pending request; 0 when it has none.
  uintptr_t IdOfOwner(const void* owner) const;
  // Every request of the owner gets button 2.
  void CancelOwner(const void* owner);
  void CancelAll();
  int32_t Count() const { return count_; }

 private:
  struct Entry {
    uintptr_t id = 0;
    const void* owner = nullptr;
    DruvPendingAnswer* answer = nullptr;
  };
  Own<DruvPendingAnswer> Take(int32_t index);

  Own<Entry[]> entries_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uintptr_t last_id_ = 0;
};

// The answer function a message carries beside its context word:
// (context, button, text). Answers through the current instance's table.
int32_t DruvAnswerRequest(void* context, int32_t button, const char* text);
using DruvAnswerFunction = int32_t (*)(void* context, int32_t button, const char* text);
