// A decoder source over stored bytes, handed out at most `chunk` at a time;
// it remembers the charset a decoder names for its URL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/encodings/mime/data_decoder.h"

class ChunkSource : public DataDecoderSource {
 public:
  ChunkSource(std::string_view data, size_t chunk) : data_(data), chunk_(chunk) {}
  size_t FetchMore(bool* more) override {
    const size_t available = std::min(chunk_, data_.size() - front_);
    *more = front_ + available < data_.size();
    return available;
  }
  const uint8_t* Data() const noexcept override { return reinterpret_cast<const uint8_t*>(data_.data()) + front_; }
  void Discard(size_t count) noexcept override { front_ += count; }
  bool IsFinished() const noexcept override { return front_ == data_.size(); }
  bool HasHandler() const noexcept override { return false; }
  Status SetUrlText(UrlText which, const char* value) override {
    if (which == UrlText::CHARSET) charset = value ? value : "";
    return STATUS_OK;
  }
  Status SetUrlContentCode(int code) override {
    content_code = code;
    return STATUS_OK;
  }
  std::string charset;
  int content_code = -1;

 private:
  std::string_view data_;
  size_t chunk_;
  size_t front_ = 0;
};
