// The base of the tag/length record framework: an element that can read
// itself from a byte source (resumably, as data arrives) and write itself to
// a byte sink, big-endian by byte shifts. Records, integer fields and byte
// arrays are elements; a TaggedRecord holds a list of them as its parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"

class TaggedRecord;

// Where elements read from. Reads consume.
class RecordSource {
 public:
  static constexpr uint64_t UNKNOWN_REMAINING = UINT64_MAX;

  virtual ~RecordSource() = default;
  // Copies and consumes up to n bytes; answers how many (0 when dry).
  virtual size_t Read(uint8_t* out, size_t n) = 0;
  // Whether bytes may still arrive after Read ran dry (a stream still open).
  virtual bool MoreToCome() const { return false; }
  // An upper bound of the bytes still to come, or UNKNOWN_REMAINING; lets a
  // reader refuse a length that cannot be there before it waits or allocates.
  virtual uint64_t Remaining() const { return UNKNOWN_REMAINING; }
};

// Where elements write to.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual Status Write(const uint8_t* bytes, size_t n) = 0;
};

class MemoryRecordSource : public RecordSource {
 public:
  MemoryRecordSource(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  size_t Read(uint8_t* out, size_t n) override;
  uint64_t Remaining() const override { return length_ - position_; }
  size_t Position() const { return position_; }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
};

// The part of an outer source that belongs to one record's payload.
class BoundedRecordSource : public RecordSource {
 public:
  BoundedRecordSource(RecordSource& outer, uint64_t limit) : outer_(outer), left_(limit) {}
  size_t Read(uint8_t* out, size_t n) override;
  bool MoreToCome() const override { return left_ > 0 && outer_.MoreToCome(); }
  uint64_t Remaining() const override;
  uint64_t Left() const { return left_; }

 private:
  RecordSource& outer_;
  uint64_t left_;
};

// Reads exactly n bytes or answers how it ran short: STATUS_NEED_DATA when
// more may come, STATUS_BAD_FORMAT (truncated) when not. *got carries the
// progress so a later call can resume.
Status ReadExactly(RecordSource& source, uint8_t* out, size_t n, size_t* got);
Status ShortReadStatus(const RecordSource& source);
// Passes over *left bytes, counting them down so a later call can resume;
// STATUS_OK once none is left, else how the source ran short.
Status SkipBytes(RecordSource& source, uint64_t* left);

// The list link is private: only the owning record may link and unlink its
// parts, so that its owner and reading place stay right.
class RecordElement : private ListItem {
 public:
  // Write modes: the whole element, or from the payload on (no tag, no length).
  static constexpr int WRITE_WHOLE = 2;
  static constexpr int WRITE_PAYLOAD = 4;
  static constexpr size_t MAX_INTEGER_BYTES = 8190;

  RecordElement() = default;
  RecordElement(const RecordElement&) = delete;
  RecordElement& operator=(const RecordElement&) = delete;
  // Leaves the parts list it is in.
  virtual ~RecordElement();

  // Reads, or goes on reading, this element from the source: STATUS_OK when
  // complete, STATUS_NEED_DATA when the source ran dry and more may come,
  // STATUS_BAD_FORMAT when the bytes cannot be this element (truncated
  // included), STATUS_NO_MEMORY when out of memory.
  virtual Status ReadFrom(RecordSource& source) = 0;
  virtual Status WriteTo(RecordSink& target, int mode) const = 0;
  // The bytes WriteTo would write.
  virtual uint64_t Size(int mode) const = 0;
  virtual bool IsComplete() const = 0;
  // Starts reading again from scratch.
  virtual void RewindReading() {}
  virtual void Clear() = 0;
  virtual void SetOptions(uint32_t /*options*/) {}
  // Takes raw payload bytes (a copy from another element); only byte arrays can.
  virtual Status AppendRaw(const uint8_t* /*bytes*/, size_t /*n*/) { return STATUS_NOT_SUPPORTED; }
  virtual TaggedRecord* AsTaggedRecord() { return nullptr; }
  virtual const TaggedRecord* AsTaggedRecord() const { return nullptr; }

  // An element that is not included is passed over by its container.
  bool Included() const { return included_; }
  void SetIncluded(bool included) { included_ = included; }
  TaggedRecord* Owner() const { return owner_; }

  // Writes the low n bytes of value (n at most 8190; bytes above the 64-bit
  // value are zero); top_bit sets the highest bit of the field.
  static Status WriteInteger(uint64_t value, size_t n, bool big_endian, bool top_bit,
                             RecordSink& target);
  // The largest value a field of that many bytes holds.
  static constexpr uint64_t FieldLimit(size_t bytes) {
    return bytes >= 8 ? UINT64_MAX : (uint64_t(1) << (8 * bytes)) - 1;
  }
  // Copies the source element's payload bytes into the target.
  static Status CopyFromSource(RecordElement& target, const RecordElement& source);

 private:
  friend class TaggedRecord;
  TaggedRecord* owner_ = nullptr;
  bool included_ = true;
  bool owned_ = false;
};

// An integer element of n bytes (1 to 4) holding a 32-bit value, big-endian
// by default; writing emits the low n bytes.
class RecordIntField : public RecordElement {
 public:
  explicit RecordIntField(size_t bytes = 4, uint32_t value = 0, bool big_endian = true);
  uint32_t Value() const { return value_; }
  void SetValue(uint32_t value) { value_ = value; }

  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int) const override { return bytes_; }
  bool IsComplete() const override { return got_ == bytes_; }
  void RewindReading() override { got_ = 0; }
  void Clear() override;

 private:
  size_t bytes_;
  uint32_t value_;
  bool big_endian_;
  size_t got_;
  uint8_t buffer_[4] = {};
};
