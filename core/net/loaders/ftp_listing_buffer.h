// The buffer an FTP folder listing is read into and cut into lines: lines
// end at LF, runs of CR and LF between them are skipped, and a line not yet
// whole waits at the start for the next read. A line that fills the buffer
// is taken as far as it goes and the rest of it skipped, so a server's
// endless line costs no more than the buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class FtpListingBuffer {
 public:
  FtpListingBuffer() noexcept = default;
  FtpListingBuffer(const FtpListingBuffer&) = delete;
  FtpListingBuffer& operator=(const FtpListingBuffer&) = delete;

  // Room for `size` bytes and a terminator; STATUS_NO_MEMORY.
  Status Init(size_t size);
  bool IsReady() const noexcept { return data_ != nullptr; }
  void Free() noexcept {
    data_.reset();
    size_ = fill_ = 0;
    skipping_ = false;
  }

  char* FreeEnd() noexcept { return data_.get() + fill_; }
  // The bytes read and not yet taken as lines.
  std::string_view Held() const noexcept { return {data_.get(), fill_}; }
  size_t Room() const noexcept { return size_ - fill_; }
  // The bytes a read wrote at FreeEnd.
  void Commit(size_t count) noexcept {
    fill_ += count;
    data_[fill_] = 0;
  }

  // Gives each whole line, without its line end, to `each`; at the end of
  // the listing what is left is a line too.
  template <class Each>
  void TakeLines(bool at_end, Each&& each) {
    size_t at = 0;
    for (;;) {
      while (at < fill_ && (data_[at] == '\r' || data_[at] == '\n')) {
        if (data_[at] == '\n') skipping_ = false;
        ++at;
      }
      if (at == fill_) break;
      const char* start = data_.get() + at;
      const char* end = static_cast<const char*>(std::memchr(start, '\n', fill_ - at));
      if (end) {
        if (!skipping_) each(WithoutCr(std::string_view(start, static_cast<size_t>(end - start))));
        skipping_ = false;
        at = static_cast<size_t>(end - data_.get()) + 1;
        continue;
      }
      const bool full = at == 0 && fill_ == size_;
      if (full || at_end) {
        if (!skipping_) each(WithoutCr(std::string_view(start, fill_ - at)));
        skipping_ = full;
        at = fill_;
      }
      break;
    }
    std::memmove(data_.get(), data_.get() + at, fill_ - at);
    fill_ -= at;
    data_[fill_] = 0;
  }

 private:
  static std::string_view WithoutCr(std::string_view line) noexcept {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  Own<char[]> data_;
  size_t size_ = 0;
  size_t fill_ = 0;
  bool skipping_ = false;
};
