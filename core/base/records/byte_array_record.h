// ByteArrayRecord: the byte-array element of the record framework, written
// and read as a length field (4 bytes by default, big-endian) and that many
// bytes; the Kiva blob is two of them. Its maximum length guards reading:
// a longer length field is refused before anything is allocated. In raw
// mode the length field is left out and the size is fixed at the length the
// array had, so reading takes exactly that many bytes again.
//
// It is also an ErrorStatus: the Trapped methods report a failure there (out
// of memory as (511, 336)) and return normally, and a failed read is
// reported there before it is answered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array.h"
#include "core/base/records/error_status.h"

class ByteArrayRecord : public ByteArray, public ErrorStatus {
 public:
  static constexpr uint32_t DEFAULT_CHUNK_SIZE = 16;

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

  // Bytes the record link fills at a time.
  uint32_t ChunkSize() const { return chunk_size_; }
  void SetChunkSize(uint32_t chunk_size) { chunk_size_ = chunk_size; }

  // Each answers the position after the source bytes. Set empties first;
  // the plain forms answer the failure, the Trapped forms report it here.
  Status Set(const uint8_t* bytes, size_t count);
  const uint8_t* SetTrapped(const uint8_t* bytes, size_t count);
  const char* SetCString(const char* text);
  const uint8_t* AppendTrapped(const uint8_t* bytes, size_t count);
  const char* AppendCString(const char* text);
  // Growth is zero-filled.
  void ResizeTrapped(size_t count);
  void Fill(uint8_t value);
  bool Equals(const ByteArrayRecord& other) const;
  void CopyFrom(const ByteArrayRecord& other);
  Status Concatenate(const ByteArrayRecord& first, const ByteArrayRecord& second);
  void ConcatenateTrapped(const ByteArrayRecord& first, const ByteArrayRecord& second);
  // The element's payload (without its own tag and length); empty for null.
  void SetFromElement(const RecordElement* element);

  // Fills the payload through a DER-style encoder: encoder(object, nullptr)
  // answers the size, encoder(object, &cursor) writes it. True with nothing
  // to encode; false (payload empty) when the encoder fails or disagrees.
  template <class Encoder, class Object>
  bool EncodeWith(Encoder encoder, Object* object) {
    Free();
    if (encoder == nullptr || object == nullptr) return true;
    int size = encoder(object, nullptr);
    if (size <= 0) return false;
    ResizeTrapped(static_cast<size_t>(size));
    if (IsPending()) return false;
    unsigned char* cursor = MutableData();
    if (cursor == nullptr) return false;
    if (encoder(object, &cursor) != size) {
      Free();
      return false;
    }
    return true;
  }
  // Decodes the payload with a DER-style decoder; null when empty.
  template <class Decoder, class Target>
  auto DecodeWith(Decoder decoder, Target target) const
      -> decltype(decoder(target, static_cast<const unsigned char**>(nullptr), 0L)) {
    if (Length() == 0 || decoder == nullptr) return nullptr;
    const unsigned char* cursor = Data();
    return decoder(target, &cursor, static_cast<long>(Length()));
  }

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
  // Appends, resizing a raw record (Write keeps a raw record's size).
  Status AppendRaw(const uint8_t* bytes, size_t n) override { return AppendBytes(bytes, n); }

 private:
  enum class ReadState { LENGTH, BYTES, DONE };

  Status AppendBytes(const uint8_t* bytes, size_t count);
  bool ValidField() const { return length_field_size_ >= 1 && length_field_size_ <= 4; }
  Status ReadRecord(RecordSource& source);
  Status ReadBytes(RecordSource& source);

  size_t length_field_size_;
  uint64_t max_length_;
  bool raw_ = false;
  // A raw record of size 0 reads whatever is left.
  bool reads_rest_ = false;
  ReadState state_ = ReadState::LENGTH;
  uint8_t field_[4] = {};
  size_t field_got_ = 0;
  uint32_t chunk_size_ = DEFAULT_CHUNK_SIZE;
};
