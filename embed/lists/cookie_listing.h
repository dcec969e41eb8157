// CookieListing: the cookie store as a list a host can show: one record of
// UTF-8 texts per live cookie, rebuilt on each request and kept until the
// host frees it or asks again; and the deletions the host asks for.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "embed/druv_call_types.h"
#include "embed/druv_listener.h"

// One cookie as the host reads it. An absent name or value is an empty
// text; the expiry is in seconds since 1970 (0: the session's end), capped
// to 32 bits.
struct DruvCookieRecord {
  char* name = nullptr;
  char* domain = nullptr;
  char* path = nullptr;
  char* value = nullptr;
  uint32_t expiry = 0;
};

class CookieListing final : public DruvListener {
 public:
  ~CookieListing() override { Free(); }

  // Rebuilds the list and hands it out (null and 0 for an empty store): 0;
  // -3 for null out arguments; -1 when the store cannot list; -2 out of
  // memory, with nothing kept.
  int32_t Get(const DruvCookieRecord** out, int32_t* count);
  void Free();
  // The cookies of the name (all when empty) of the domain at the path
  // (a leading "/" ignored): 0, or 1 when the store refused; -3 for a null
  // record; -2 when a text cannot be converted.
  int32_t DeleteCookies(const DruvCookieTexts* record);
  // 0, or the status raised while the store was emptied.
  int32_t DeleteAll();

  int32_t Count() const { return count_; }

 private:
  Status Rebuild();

  Own<DruvCookieRecord[]> records_;
  int32_t count_ = 0;
};
