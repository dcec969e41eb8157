#include "core/base/records/byte_array_record.h"

ByteArrayRecord::ByteArrayRecord(size_t length_field_size, uint64_t max_length)
    : length_field_size_(length_field_size),
      max_length_(max_length < MAX_CONSTRUCTED_LENGTH ? max_length : MAX_CONSTRUCTED_LENGTH) {
  SetFlags(HEAP_ONLY | EXACT_GROWTH);
}

void ByteArrayRecord::SetMaxLength(uint64_t max_length) {
  if (length_field_size_ == 4 || max_length <= FieldLimit(length_field_size_))
    max_length_ = max_length;
}

void ByteArrayRecord::SetLengthField(size_t length_field_size, uint64_t max_length) {
  length_field_size_ = length_field_size;
  max_length_ = max_length;
}

void ByteArrayRecord::SetRaw(bool raw) {
  raw_ = raw;
  if (raw) {
    SetFlags(Flags() | FIXED_SIZE);
    SetFixedSize(Length());
  } else {
    SetFlags(Flags() & ~FIXED_SIZE);
    SetFixedSize(0);
  }
}

void ByteArrayRecord::RewindReading() {
  ByteArray::RewindReading();
  state_ = ReadState::LENGTH;
  field_got_ = 0;
}

void ByteArrayRecord::Clear() {
  ByteArray::Clear();
  state_ = ReadState::LENGTH;
  field_got_ = 0;
}

Status ByteArrayRecord::ReadFrom(RecordSource& source) {
  if (state_ == ReadState::DONE) RewindReading();
  if (state_ == ReadState::LENGTH) {
    uint64_t length = FixedSize();
    if (!raw_) {
      if (!ValidField()) return STATUS_OUT_OF_RANGE;
      RETURN_IF_ERROR(ReadExactly(source, field_, length_field_size_, &field_got_));
      length = 0;
      for (size_t i = 0; i < length_field_size_; ++i) length = (length << 8) | field_[i];
      field_got_ = 0;
      // Refused before a byte is allocated for it.
      if (length > max_length_ || length > source.Remaining()) return STATUS_BAD_FORMAT;
    }
    ByteArray::Free();
    SetFlags(Flags() | FIXED_SIZE);
    SetFixedSize(static_cast<size_t>(length));
    state_ = ReadState::BYTES;
  }
  return ReadBytes(source);
}

Status ByteArrayRecord::ReadBytes(RecordSource& source) {
  Status status = ByteArray::ReadFrom(source);
  if (status == STATUS_NEED_DATA) return status;
  // Only raw mode keeps the size fixed after reading.
  if (!raw_) SetRaw(false);
  if (status.IsError()) {
    state_ = ReadState::LENGTH;
    return status;
  }
  state_ = ReadState::DONE;
  return STATUS_OK;
}

Status ByteArrayRecord::WriteTo(RecordSink& target, int mode) const {
  if (!raw_ && mode == WRITE_WHOLE) {
    if (!ValidField() || Length() > max_length_ || Length() > FieldLimit(length_field_size_)) {
      return STATUS_OUT_OF_RANGE;
    }
    RETURN_IF_ERROR(WriteInteger(Length(), length_field_size_, true, false, target));
  }
  return ByteArray::WriteTo(target, mode);
}

uint64_t ByteArrayRecord::Size(int mode) const {
  return !raw_ && mode == WRITE_WHOLE ? length_field_size_ + Length() : Length();
}
