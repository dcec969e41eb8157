// ByteArrayRecord: the byte-array element of the record framework, written
// and read as a length field (4 bytes by default, big-endian) and that many
// bytes; the Kiva blob is two of them. Its maximum length guards reading:
// a longer length field is refused before anything is allocated. In raw
// mode the length field is left out and the size is fixed at the length the
// array had, so reading takes exactly that many bytes again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array.h"

class ByteArrayRecord : public ByteArray {
 public:
  static constexpr size_t DEFAULT_LENGTH_FIELD = 4;
  static constexpr uint64_t MAX_CONSTRUCTED_LENGTH = 65535;

  // Heap-only storage with exact growth; the maximum is clamped to 65535.
  explicit ByteArrayRecord(size_t length_field_size = DEFAULT_LENGTH_FIELD,
                           uint64_t max_length = MAX_CONSTRUCTED_LENGTH);

  // Ignored unless the length field has 4 bytes or the value fits it.
  void SetMaxLength(uint64_t max_length);
  // Both without a check.
  void SetLengthField(size_t length_field_size, uint64_t max_length);
  // Raw: no length field, the size fixed at the current length; false
  // brings back the length field and frees the size.
  void SetRaw(bool raw);

  size_t LengthFieldSize() const { return length_field_size_; }
  uint64_t MaxLength() const { return max_length_; }
  bool IsRaw() const { return raw_; }

  // STATUS_BAD_FORMAT for a length above the maximum or beyond what the
  // source can still give; STATUS_NEED_DATA while more may come.
  Status ReadFrom(RecordSource& source) override;
  // STATUS_OUT_OF_RANGE when the length exceeds the maximum or its field.
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int mode) const override;
  bool IsComplete() const override { return state_ == ReadState::DONE; }
  void RewindReading() override;
  void Clear() override;

 private:
  enum class ReadState { LENGTH, BYTES, DONE };

  bool ValidField() const { return length_field_size_ >= 1 && length_field_size_ <= 4; }
  Status ReadBytes(RecordSource& source);

  size_t length_field_size_;
  uint64_t max_length_;
  bool raw_ = false;
  ReadState state_ = ReadState::LENGTH;
  uint8_t field_[4] = {};
  size_t field_got_ = 0;
};
