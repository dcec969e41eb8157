// Shared by the record tests: byte vectors, a sink that keeps what it is
// given and a source whose bytes arrive one at a time.
#pragma once

#include <cstring>
#include <vector>

#include "core/base/records/byte_array.h"
#include "core/base/records/record_file.h"

namespace {

using Bytes = std::vector<uint8_t>;
inline constexpr Status READ = RecordFile::RECORD_READ;

inline Bytes Collect(const ByteArray& array) { return Bytes(array.Data(), array.Data() + array.Length()); }

class VectorSink : public RecordSink {
 public:
  Status Write(const uint8_t* bytes, size_t n) override {
    data.insert(data.end(), bytes, bytes + n);
    return STATUS_OK;
  }
  Bytes data;
};

// A source that hands out what has "arrived" so far.
class TrickleSource : public RecordSource {
 public:
  explicit TrickleSource(const Bytes& data) : data_(data) {}
  size_t Read(uint8_t* out, size_t n) override {
    size_t left = arrived_ - position_;
    if (n > left) n = left;
    std::memcpy(out, data_.data() + position_, n);
    position_ += n;
    return n;
  }
  bool MoreToCome() const override { return arrived_ < data_.size(); }
  void Arrive() { ++arrived_; }

 private:
  const Bytes& data_;
  size_t arrived_ = 0;
  size_t position_ = 0;
};


}  // namespace
