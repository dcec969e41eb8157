#include "core/base/records/byte_array_record.h"

#include <cstring>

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
  Status status = ReadRecord(source);
  if (status.IsError() && status != STATUS_NEED_DATA) RaiseStatus(status);
  return status;
}

Status ByteArrayRecord::ReadRecord(RecordSource& source) {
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
    reads_rest_ = raw_ && length == 0;
    if (reads_rest_) {
      SetFlags(Flags() & ~FIXED_SIZE);
    } else {
      SetFlags(Flags() | FIXED_SIZE);
      SetFixedSize(static_cast<size_t>(length));
    }
    state_ = ReadState::BYTES;
  }
  return ReadBytes(source);
}

Status ByteArrayRecord::ReadBytes(RecordSource& source) {
  Status status = ByteArray::ReadFrom(source);
  if (status == STATUS_NEED_DATA) return status;
  // Only raw mode keeps the size fixed after reading.
  if (!raw_) {
    SetRaw(false);
  } else if (reads_rest_) {
    SetFlags(Flags() | FIXED_SIZE);
    SetFixedSize(0);
  }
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

Status ByteArrayRecord::AppendBytes(const uint8_t* bytes, size_t count) {
  if (count == 0) return STATUS_OK;
  if (!raw_) return ByteArray::Write(bytes, count);
  // The copy must survive a move of the array's own bytes.
  size_t old = Length();
  const uint8_t* own = Data();
  bool inside = own && bytes >= own && bytes < own + old;
  size_t offset = inside ? size_t(bytes - own) : 0;
  if (count > SIZE_MAX - old) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(Resize(old + count));
  uint8_t* data = MutableData();
  if (data == nullptr) return STATUS_NO_MEMORY;
  std::memmove(data + old, inside ? data + offset : bytes, count);
  return STATUS_OK;
}

Status ByteArrayRecord::Set(const uint8_t* bytes, size_t count) {
  Free();
  return AppendBytes(bytes, count);
}

const uint8_t* ByteArrayRecord::SetTrapped(const uint8_t* bytes, size_t count) {
  if (Set(bytes, count).IsError()) RaiseStatus(STATUS_NO_MEMORY);
  return bytes ? bytes + count : nullptr;
}

const char* ByteArrayRecord::SetCString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  SetTrapped(reinterpret_cast<const uint8_t*>(text), length);
  return text ? text + length : nullptr;
}

const uint8_t* ByteArrayRecord::AppendTrapped(const uint8_t* bytes, size_t count) {
  Status status = AppendBytes(bytes, count);
  if (status.IsError()) RaiseStatus(status);
  return bytes ? bytes + count : nullptr;
}

const char* ByteArrayRecord::AppendCString(const char* text) {
  if (text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  AppendTrapped(reinterpret_cast<const uint8_t*>(text), length);
  return text + length;
}

void ByteArrayRecord::ResizeTrapped(size_t count) {
  Status status = Resize(count);
  if (status.IsError()) RaiseStatus(status);
}

void ByteArrayRecord::Fill(uint8_t value) {
  if (Length() == 0) return;
  uint8_t* data = MutableData();
  if (data == nullptr) {
    RaiseStatus(STATUS_NO_MEMORY);
    return;
  }
  std::memset(data, value, Length());
}

bool ByteArrayRecord::Equals(const ByteArrayRecord& other) const {
  if (Length() != other.Length()) return false;
  return Length() == 0 || std::memcmp(Data(), other.Data(), Length()) == 0;
}

void ByteArrayRecord::CopyFrom(const ByteArrayRecord& other) {
  if (&other == this) return;
  SetTrapped(other.Data(), other.Length());
}

Status ByteArrayRecord::Concatenate(const ByteArrayRecord& first, const ByteArrayRecord& second) {
  // Either source may be this record: build aside, then take the bytes.
  ByteArray joined;
  RETURN_IF_ERROR(joined.Write(first.Data(), first.Length()));
  RETURN_IF_ERROR(joined.Write(second.Data(), second.Length()));
  return Set(joined.Data(), joined.Length());
}

void ByteArrayRecord::ConcatenateTrapped(const ByteArrayRecord& first,
                                         const ByteArrayRecord& second) {
  Status status = Concatenate(first, second);
  if (status.IsError()) RaiseStatus(status);
}

void ByteArrayRecord::SetFromElement(const RecordElement* element) {
  Free();
  if (element == nullptr || element == this) return;
  Status status = CopyFromSource(*this, *element);
  if (status.IsError()) {
    Free();
    RaiseStatus(status);
  }
}
