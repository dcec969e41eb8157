/*
 * Keeps a growing array of waiting answers, each found by its id or by its owner. Add takes
 * ownership, and Take is the one way out of the table: it hands ownership back before the answer
 * is told or returned. Order in the array is not kept.
 */
#include "embed/listeners/druv_pending_requests.h"

#include <utility>

#include "embed/druv_instance.h"

DruvPendingRequests::~DruvPendingRequests() { CancelAll(); }

uintptr_t DruvPendingRequests::Add(const void* owner, Own<DruvPendingAnswer> answer) {
  if (!answer) return 0;
  if (count_ == capacity_) {
    // Capacity runs 8, 16, 32 and so on. Entries hold raw pointers, so copying them to the new
    // array moves no ownership.
    const int32_t capacity = capacity_ ? capacity_ * 2 : 8;
    Own<Entry[]> grown = MakeOwnArray<Entry>(static_cast<size_t>(capacity));
    if (!grown) {
      // Nobody can answer a request that was never handed out.
      answer->Answer(HOST_BUTTON_CANCEL, nullptr);
      return 0;
    }
    for (int32_t i = 0; i < count_; ++i) grown[i] = entries_[i];
    entries_ = std::move(grown);
    capacity_ = capacity;
  }
  Entry& entry = entries_[count_++];
  entry.id = ++last_id_;
  entry.owner = owner;
  entry.answer = answer.release();
  return entry.id;
}

Own<DruvPendingAnswer> DruvPendingRequests::Take(int32_t index) {
  Own<DruvPendingAnswer> answer(entries_[index].answer);
  // The last entry fills the gap: taking index 0 of three leaves the former third at 0.
  entries_[index] = entries_[--count_];
  return answer;
}

bool DruvPendingRequests::Answer(uintptr_t id, int32_t button, const char* text) {
  if (id == 0) return false;
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].id != id) continue;
    Own<DruvPendingAnswer> answer = Take(i);
    answer->Answer(button, text);
    return true;
  }
  return false;
}

// The table still owns the result, so the pointer must not be used once the request is taken out.
DruvPendingAnswer* DruvPendingRequests::Find(uintptr_t id) const {
  for (int32_t i = 0; id != 0 && i < count_; ++i) {
    if (entries_[i].id == id) return entries_[i].answer;
  }
  return nullptr;
}

Own<DruvPendingAnswer> DruvPendingRequests::Remove(uintptr_t id) {
  for (int32_t i = 0; id != 0 && i < count_; ++i) {
    if (entries_[i].id == id) return Take(i);
  }
  return nullptr;
}

uintptr_t DruvPendingRequests::IdOfOwner(const void* owner) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].owner == owner) return entries_[i].id;
  }
  return 0;
}

void DruvPendingRequests::CancelOwner(const void* owner) {
  for (int32_t i = 0; i < count_;) {
    if (entries_[i].owner != owner) {
      ++i;
      continue;
    }
    // The index stays where it is, because Take has put another entry into this slot that must be
    // checked too.
    Own<DruvPendingAnswer> answer = Take(i);
    answer->Answer(HOST_BUTTON_CANCEL, nullptr);
  }
}

void DruvPendingRequests::CancelAll() {
  while (count_ > 0) {
    Own<DruvPendingAnswer> answer = Take(count_ - 1);
    answer->Answer(HOST_BUTTON_CANCEL, nullptr);
  }
}

// Returns 0 when the request was answered, -2 without an instance and -3 for an id that is not
// pending.
int32_t DruvAnswerRequest(void* context, int32_t button, const char* text) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance) return -2;
  return instance->PendingRequests().Answer(reinterpret_cast<uintptr_t>(context), button, text) ? 0 : -3;
}
