/*
 * Cuts a stored path into segments by two offsets, so Segment and Rest are views into path_ and
 * last no longer than the next Reset.
 */
#include "core/net/ftp/ftp_path_walk.h"

Status FtpPathWalk::Reset(std::string_view path) {
  RETURN_IF_ERROR(path_.Set(path.data(), static_cast<int>(path.size())));
  segment_ = 0;
  next_ = 0;
  state_ = NOT_STARTED;
  return STATUS_OK;
}

// For "a/b" the steps give "a/" as AT_FOLDER, "b" as AT_LAST, then PAST_END; "a/" alone never
// reaches AT_LAST.
FtpPathWalk::State FtpPathWalk::Step() noexcept {
  const std::string_view path = Path();
  if (state_ == PAST_END || next_ >= path.size()) {
    segment_ = next_ = path.size();
    state_ = PAST_END;
    return state_;
  }
  segment_ = next_;
  const size_t slash = path.find('/', segment_);
  if (slash == std::string_view::npos) {
    next_ = path.size();
    state_ = AT_LAST;
  } else {
    next_ = slash + 1;
    state_ = AT_FOLDER;
  }
  return state_;
}

std::string_view FtpPathWalk::Segment() const noexcept {
  if (state_ != AT_FOLDER && state_ != AT_LAST) return {};
  return Path().substr(segment_, next_ - segment_);
}

std::string_view FtpPathWalk::Rest() const noexcept {
  if (state_ == NOT_STARTED) return Path();
  return Path().substr(segment_);
}
