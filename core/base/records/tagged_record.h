// One record of a tag/length file or stream: a tag field, a length field and
// a list of parts, laid out as its flags word says. A record read without
// declared parts keeps its payload raw; ReadChildren parses that payload
// into child records, which the GetChild helpers search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"
#include "core/base/records/record_element.h"

class TaggedRecord : public RecordElement {
 public:
  // Flags word.
  static constexpr uint32_t TAG_PRESENT = 1u << 0;
  static constexpr uint32_t TAG_SIZE_SHIFT = 1;  // bits 1-8
  static constexpr uint32_t TAG_BIG_ENDIAN = 1u << 9;
  static constexpr uint32_t TAG_TOP_BIT_NO_LENGTH = 1u << 10;
  static constexpr uint32_t LENGTH_PRESENT = 1u << 11;
  static constexpr uint32_t LENGTH_SIZE_SHIFT = 12;  // bits 12-19
  static constexpr uint32_t LENGTH_BIG_ENDIAN = 1u << 20;
  static constexpr uint32_t INTEGERS_BIG_ENDIAN = 1u << 21;
  static constexpr uint32_t SIZE_MASK = 0xFF;

  static constexpr uint32_t MakeFlags(uint32_t tag_size, uint32_t length_size) {
    return TAG_PRESENT | (tag_size << TAG_SIZE_SHIFT) | TAG_BIG_ENDIAN | TAG_TOP_BIT_NO_LENGTH |
           LENGTH_PRESENT | (length_size << LENGTH_SIZE_SHIFT) | LENGTH_BIG_ENDIAN |
           INTEGERS_BIG_ENDIAN;
  }
  // A new record: tag and length of 4 bytes, big-endian, top-bit mode on.
  explicit TaggedRecord(uint32_t tag = 0, uint32_t flags = MakeFlags(4, 4));
  // Deletes owned parts and lets go of the others.
  ~TaggedRecord() override;

  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t FlagsWord() const { return flags_; }
  size_t TagSize() const { return (flags_ >> TAG_SIZE_SHIFT) & SIZE_MASK; }
  size_t LengthSize() const { return (flags_ >> LENGTH_SIZE_SHIFT) & SIZE_MASK; }
  // The tag without the flag-record bit.
  virtual void SetTag(uint32_t tag) { tag_ = tag; }
  uint32_t Tag() const { return tag_; }
  // A record whose tag has its top bit set: no length, no payload.
  bool IsFlagRecord() const { return flag_record_; }
  void SetFlagRecord(bool flag) { flag_record_ = flag; }

  // Parts are written and read in order; an owned part is deleted with the
  // record. A part leaves any list it was in.
  void AddPart(RecordElement* part);
  void AddOwnedPart(RecordElement* part);
  template <class T>
  void AddOwnedPart(Own<T>&& part) {
    AddOwnedPart(static_cast<RecordElement*>(part.release()));
  }
  RecordElement* FirstPart() const { return AsPart(parts_.First()); }
  static RecordElement* NextPart(const RecordElement* part) { return AsPart(part->Next()); }
  void Unlink(RecordElement* part);

  // The raw payload of a record read without parts.
  ByteArray& Payload() { return payload_; }
  const ByteArray& Payload() const { return payload_; }
  // The bytes after the length field.
  uint64_t PayloadLength() const;

  // The element.
  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int mode) const override;
  bool IsComplete() const override { return state_ == ReadState::DONE; }
  void RewindReading() override;
  // Empties the payload, deletes owned parts and clears the others.
  void Clear() override;
  TaggedRecord* AsTaggedRecord() override { return this; }
  const TaggedRecord* AsTaggedRecord() const override { return this; }

  // Parses the raw payload into owned child records with this record's
  // flags. A child that does not parse loses the whole set (none is kept):
  // STATUS_BAD_FORMAT, or STATUS_NO_MEMORY.
  Status ReadChildren();
  const TaggedRecord* FindChild(uint32_t tag) const;
  bool HasChild(uint32_t tag) const { return FindChild(tag) != nullptr; }
  // CHILD_FOUND when a child with the tag exists, its payload parsed into the
  // target (or, with copy_bytes, appended to it raw); STATUS_NO_CHILD when
  // none; the target's failure when its bytes do not parse.
  static constexpr Status CHILD_FOUND{1};
  Status GetChildInto(RecordElement& target, uint32_t tag, bool copy_bytes) const;
  // The child's payload as an integer of the payload's length, in the
  // integer byte order of the flags; 0 when missing.
  int32_t GetChildInt(uint32_t tag) const;
  int64_t GetChildInt64(uint32_t tag) const;
  // The child's payload bytes as 8-bit text; empty when missing.
  Status GetChildString(uint32_t tag, ByteArray& out) const;

  // Append a child: 4 or 8 bytes of integer, the bytes of a text, or a flag
  // record. STATUS_NO_MEMORY when out of memory; WriteTagOnly answers
  // STATUS_NOT_SUPPORTED unless the flags are in top-bit mode.
  Status WriteIntRecord(uint32_t tag, int32_t value);
  Status WriteInt64Record(uint32_t tag, int64_t value);
  Status WriteStringRecord(uint32_t tag, const char* text, size_t length);
  Status WriteStringRecord(uint32_t tag, const char* text);
  Status WriteTagOnly(uint32_t tag);

 protected:
  // Called while the record is read: after the tag, after the length.
  virtual void OnHeaderRead() {}
  virtual void OnLengthRead() {}

 private:
  enum class ReadState { TAG, LENGTH, PARTS, SKIP, DONE };

  static RecordElement* AsPart(ListItem* item) { return static_cast<RecordElement*>(item); }
  void Append(RecordElement* part, bool owned);
  Status CheckFields() const;
  void DeleteOwnedParts();
  uint32_t TopBit() const;
  bool TopBitMode() const;
  Status ReadParts(RecordSource& source);
  Status AppendChild(uint32_t tag, const uint8_t* bytes, size_t length, bool flag_record);
  // The low n bytes (at most 8) of the value, in the integer byte order.
  Status AppendIntegerChild(uint32_t tag, uint64_t value, size_t n);
  // The child's payload bytes, serialised into scratch when it has parts.
  Status ChildPayload(const TaggedRecord& child, ByteArray& scratch, const uint8_t** data,
                      size_t* length) const;

  uint32_t flags_;
  uint32_t tag_;
  bool flag_record_ = false;
  ListHead parts_;
  ByteArray payload_;

  ReadState state_ = ReadState::TAG;
  uint8_t field_[8] = {};
  size_t field_got_ = 0;
  uint64_t payload_left_ = 0;
  RecordElement* current_part_ = nullptr;
};
