/*
 * Supplies the byte sources, resumable read helpers and integer coding that record elements are
 * built on. A read that runs short keeps its progress in a counter held by the caller, and
 * ShortReadStatus decides whether calling again can help. Writing goes through a RecordSink, which
 * also lets one element's payload be copied into another.
 */
#include "core/base/records/record_element.h"

#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/base/records/tagged_record.h"

size_t MemoryRecordSource::Read(uint8_t* out, size_t n) {
  size_t left = length_ - position_;
  if (n > left) n = left;
  if (n) std::memcpy(out, data_ + position_, n);
  position_ += n;
  return n;
}

size_t BoundedRecordSource::Read(uint8_t* out, size_t n) {
  if (n > left_) n = static_cast<size_t>(left_);
  size_t got = outer_.Read(out, n);
  left_ -= got;
  return got;
}

uint64_t BoundedRecordSource::Remaining() const {
  uint64_t outer = outer_.Remaining();
  return outer < left_ ? outer : left_;
}

// A BoundedRecordSource whose limit is used up has nothing more to come, so a field reaching past
// its payload is a format error even while the outer stream is open.
Status ShortReadStatus(const RecordSource& source) {
  return source.MoreToCome() ? STATUS_NEED_DATA : STATUS_BAD_FORMAT;
}

Status SkipBytes(RecordSource& source, uint64_t* left) {
  uint8_t scratch[256];
  while (*left > 0) {
    size_t step = *left < sizeof(scratch) ? size_t(*left) : sizeof(scratch);
    size_t got = source.Read(scratch, step);
    if (got == 0) return ShortReadStatus(source);
    *left -= got;
  }
  return STATUS_OK;
}

Status ReadExactly(RecordSource& source, uint8_t* out, size_t n, size_t* got) {
  while (*got < n) {
    size_t step = source.Read(out + *got, n - *got);
    if (step == 0) return ShortReadStatus(source);
    *got += step;
  }
  return STATUS_OK;
}

RecordElement::~RecordElement() {
  if (owner_) owner_->Unlink(this);
}

Status RecordElement::WriteInteger(uint64_t value, size_t n, bool big_endian, bool top_bit,
                                   RecordSink& target) {
  if (n == 0 || n > MAX_INTEGER_BYTES) return STATUS_OUT_OF_RANGE;
  uint8_t bytes[64];
  size_t done = 0;
  while (done < n) {
    size_t step = n - done < sizeof(bytes) ? n - done : sizeof(bytes);
    for (size_t k = 0; k < step; ++k) {
      size_t index = done + k;                             // position in the field
      size_t weight = big_endian ? n - 1 - index : index;  // byte significance
      // Shifting a 64-bit value by 64 or more is undefined, so higher bytes are set to zero
      // directly. Big-endian 0x0102 in 3 bytes gives 00 01 02, or 80 01 02 with top_bit.
      bytes[k] = weight < 8 ? static_cast<uint8_t>(value >> (8 * weight)) : 0;
      if (top_bit && weight == n - 1) bytes[k] |= 0x80;
    }
    RETURN_IF_ERROR(target.Write(bytes, step));
    done += step;
  }
  return STATUS_OK;
}

namespace {

class RawCopySink : public RecordSink {
 public:
  explicit RawCopySink(RecordElement& target) : target_(target) {}
  Status Write(const uint8_t* bytes, size_t n) override { return target_.AppendRaw(bytes, n); }

 private:
  RecordElement& target_;
};

}  // namespace

Status RecordElement::CopyFromSource(RecordElement& target, const RecordElement& source) {
  RawCopySink sink(target);
  return source.WriteTo(sink, WRITE_PAYLOAD);
}

// The size is clamped to 1 to 4 so that a read fits buffer_.
RecordIntField::RecordIntField(size_t bytes, uint32_t value, bool big_endian)
    : bytes_(bytes < 1 ? 1 : bytes > 4 ? 4 : bytes), value_(value), big_endian_(big_endian), got_(0) {}

// Bytes gather in buffer_ across calls and value_ changes only once all are there. Little-endian
// 01 02 is taken from the back, giving 0x0201. A completed field consumes nothing more until
// RewindReading or Clear resets got_.
Status RecordIntField::ReadFrom(RecordSource& source) {
  RETURN_IF_ERROR(ReadExactly(source, buffer_, bytes_, &got_));
  value_ = 0;
  for (size_t i = 0; i < bytes_; ++i) {
    size_t index = big_endian_ ? i : bytes_ - 1 - i;
    value_ = (value_ << 8) | buffer_[index];
  }
  return STATUS_OK;
}

Status RecordIntField::WriteTo(RecordSink& target, int) const {
  return WriteInteger(value_, bytes_, big_endian_, false, target);
}

void RecordIntField::Clear() {
  value_ = 0;
  got_ = 0;
}
