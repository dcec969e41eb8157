// The walk of a control link down a request path, one folder at a time, for
// servers that cannot take a whole path in one command.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

class FtpPathWalk {
 public:
  enum State { NOT_STARTED = 0, AT_FOLDER = 1, AT_LAST = 2, PAST_END = 3 };

  // A copy of the path; the walk starts before its first segment.
  Status Reset(std::string_view path);
  // The next segment: a folder when a "/" follows it, else the last.
  State Step() noexcept;

  State Current() const noexcept { return state_; }
  // A whole-path command stands for the walk: the link says where it is.
  void SetState(State state) noexcept { state_ = state; }
  // The current segment with its "/", if any.
  std::string_view Segment() const noexcept;
  // The path from the current segment on.
  std::string_view Rest() const noexcept;
  std::string_view Path() const noexcept { return {path_.CStr(), static_cast<size_t>(path_.Length())}; }

 private:
  ByteString path_;
  size_t segment_ = 0;
  size_t next_ = 0;
  State state_ = NOT_STARTED;
};
