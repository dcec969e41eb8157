// StringVector: an owned array of UniStrings, such as the names of a
// certificate chain. Freeing frees each string, then the array.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class StringVector {
 public:
  StringVector() noexcept = default;
  ~StringVector() { Free(); }
  StringVector(const StringVector&) = delete;
  StringVector& operator=(const StringVector&) = delete;

  // Grows with empty strings or shrinks, freeing the strings cut off;
  // STATUS_NO_MEMORY leaves the vector as it was.
  Status Resize(int count);
  void ResizeOrRaise(int count);
  int Count() const noexcept { return count_; }
  // Null outside 0 .. Count() - 1.
  UniString* Get(int index) noexcept;
  const UniString* Get(int index) const noexcept;
  // A copy of every string of the other vector; STATUS_NO_MEMORY leaves this
  // one as it was.
  Status CopyFrom(const StringVector& other);
  void Free() noexcept;

 private:
  UniString* strings_ = nullptr;
  int count_ = 0;
};
