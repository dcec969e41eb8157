/*
 * Reads, writes and searches binary records whose field widths and byte orders come from a flags
 * word. Reading is a state machine that can stop when data runs short and go on at the next call,
 * its position held in state_, field_got_, payload_left_ and current_part_. The payload is raw
 * bytes or a list of parts; once a part exists, sizes and writes come from the parts alone.
 * ReadChildren therefore has to run before children are appended to a record that was read raw, or
 * it does nothing.
 */
#include "core/base/records/tagged_record.h"

#include <cstring>
#include <utility>

namespace {

bool ValidTagSize(size_t size) { return size >= 1 && size <= 4; }
bool ValidLengthSize(size_t size) { return size >= 1 && size <= 8; }

// An empty field gives 0. The most significant byte is taken first: little-endian 01 02 is read
// from the back, 02 then 01, giving 0x0201. Beyond eight bytes the ones taken earliest are shifted
// out at the top.
uint64_t Assemble(const uint8_t* bytes, size_t n, bool big_endian) {
  uint64_t value = 0;
  for (size_t i = 0; i < n; ++i) value = (value << 8) | bytes[big_endian ? i : n - 1 - i];
  return value;
}

class ByteCounter : public RecordSink {
 public:
  Status Write(const uint8_t*, size_t n) override {
    count += n;
    return STATUS_OK;
  }
  uint64_t count = 0;
};

}  // namespace

TaggedRecord::TaggedRecord(uint32_t tag, uint32_t flags) : flags_(flags), tag_(tag) {}

TaggedRecord::~TaggedRecord() {
  DeleteOwnedParts();
  while (RecordElement* part = FirstPart()) Unlink(part);
}

void TaggedRecord::Append(RecordElement* part, bool owned) {
  if (part == nullptr) return;
  // The old owner does the unlinking so that its read position moves off the part. Adding a part
  // this record already has moves it to the end and replaces its ownership.
  if (part->owner_) part->owner_->Unlink(part);
  part->owner_ = this;
  part->owned_ = owned;
  part->AppendTo(&parts_);
}

void TaggedRecord::AddPart(RecordElement* part) { Append(part, false); }
void TaggedRecord::AddOwnedPart(RecordElement* part) { Append(part, true); }

void TaggedRecord::Unlink(RecordElement* part) {
  if (part == nullptr || part->owner_ != this) return;
  // Must come before the links are cut: a paused read then resumes at the following part, not at
  // one that may be deleted.
  if (current_part_ == part) current_part_ = NextPart(part);
  part->ListItem::Unlink();
  part->owner_ = nullptr;
  part->owned_ = false;
}

void TaggedRecord::DeleteOwnedParts() {
  RecordElement* part = FirstPart();
  while (part) {
    RecordElement* next = NextPart(part);
    if (part->owned_) delete part;  // owned through the parts list; unlinks itself
    part = next;
  }
}

uint32_t TaggedRecord::TopBit() const {
  size_t size = TagSize();
  // Two tag bytes give 1 << 15, or 0x8000. A size outside 1 to 4 gives 0, which keeps the shift
  // within 32 bits.
  return ValidTagSize(size) ? uint32_t(1) << (8 * size - 1) : 0;
}

bool TaggedRecord::TopBitMode() const {
  return (flags_ & TAG_PRESENT) && (flags_ & TAG_TOP_BIT_NO_LENGTH);
}

uint64_t TaggedRecord::PayloadLength() const {
  if (parts_.IsEmpty()) return payload_.Length();
  uint64_t total = 0;
  for (RecordElement* part = FirstPart(); part; part = NextPart(part)) {
    // The same Included test as in WriteTo, so the length field agrees with what follows it.
    if (part->Included()) total += part->Size(WRITE_WHOLE);
  }
  return total;
}

uint64_t TaggedRecord::Size(int mode) const {
  if (mode == WRITE_PAYLOAD) return flag_record_ ? 0 : PayloadLength();
  uint64_t size = (flags_ & TAG_PRESENT) ? TagSize() : 0;
  if (flag_record_) return size;
  if (flags_ & LENGTH_PRESENT) size += LengthSize();
  return size + PayloadLength();
}

// Refuses a tag or a length its field cannot hold, before anything is written.
Status TaggedRecord::CheckFields() const {
  if (flags_ & TAG_PRESENT) {
    size_t size = TagSize();
    if (!ValidTagSize(size)) return STATUS_OUT_OF_RANGE;
    uint32_t top = TopBitMode() ? TopBit() : 0;
    // In top-bit mode a one-byte tag may be up to 0x7F: 0x80 would read back as a flag record with
    // tag 0.
    if (tag_ > FieldLimit(size) || (tag_ & top)) return STATUS_OUT_OF_RANGE;
    if (flag_record_ && !top) return STATUS_OUT_OF_RANGE;
  }
  if (!flag_record_ && (flags_ & LENGTH_PRESENT)) {
    size_t size = LengthSize();
    if (!ValidLengthSize(size) || PayloadLength() > FieldLimit(size)) return STATUS_OUT_OF_RANGE;
  }
  return STATUS_OK;
}

Status TaggedRecord::WriteTo(RecordSink& target, int mode) const {
  if (flag_record_ && mode != WRITE_WHOLE) return STATUS_OK;
  if (mode == WRITE_WHOLE) {
    RETURN_IF_ERROR(CheckFields());
    if (flags_ & TAG_PRESENT) {
      RETURN_IF_ERROR(WriteInteger(tag_, TagSize(), flags_ & TAG_BIG_ENDIAN, flag_record_, target));
    }
    if (flag_record_) return STATUS_OK;
    if (flags_ & LENGTH_PRESENT) {
      RETURN_IF_ERROR(WriteInteger(PayloadLength(), LengthSize(), flags_ & LENGTH_BIG_ENDIAN, false, target));
    }
  }
  if (parts_.IsEmpty()) return payload_.WriteTo(target, WRITE_WHOLE);
  for (RecordElement* part = FirstPart(); part; part = NextPart(part)) {
    if (!part->Included()) continue;
    RETURN_IF_ERROR(part->WriteTo(target, WRITE_WHOLE));
  }
  return STATUS_OK;
}

void TaggedRecord::RewindReading() {
  state_ = ReadState::TAG;
  field_got_ = 0;
  payload_left_ = 0;
  current_part_ = nullptr;
}

void TaggedRecord::Clear() {
  DeleteOwnedParts();
  for (RecordElement* part = FirstPart(); part; part = NextPart(part)) part->Clear();
  payload_.Free();
  flag_record_ = false;
  RewindReading();
}

// Each finished step advances state_, so a repeated call doesn't reread earlier fields. Once DONE,
// calls read nothing until RewindReading or Clear.
Status TaggedRecord::ReadFrom(RecordSource& source) {
  if (state_ == ReadState::TAG) {
    if (flags_ & TAG_PRESENT) {
      size_t size = TagSize();
      if (!ValidTagSize(size)) return STATUS_OUT_OF_RANGE;
      RETURN_IF_ERROR(ReadExactly(source, field_, size, &field_got_));
      uint32_t tag = static_cast<uint32_t>(Assemble(field_, size, flags_ & TAG_BIG_ENDIAN));
      uint32_t top = TopBitMode() ? TopBit() : 0;
      // A one-byte 0x85 has top 0x80 set: flag record, tag 5. Outside top-bit mode top is 0 and
      // the tag stays whole.
      flag_record_ = (tag & top) != 0;
      tag_ = tag & ~top;
      field_got_ = 0;
      OnHeaderRead();
      if (flag_record_) {
        state_ = ReadState::DONE;
        return STATUS_OK;
      }
    }
    state_ = ReadState::LENGTH;
  }
  if (state_ == ReadState::LENGTH) {
    if (flags_ & LENGTH_PRESENT) {
      size_t size = LengthSize();
      if (!ValidLengthSize(size)) return STATUS_OUT_OF_RANGE;
      RETURN_IF_ERROR(ReadExactly(source, field_, size, &field_got_));
      payload_left_ = Assemble(field_, size, flags_ & LENGTH_BIG_ENDIAN);
      field_got_ = 0;
      // A length beyond what can still come is corrupt; refuse it before
      // waiting or allocating for it.
      if (payload_left_ > source.Remaining()) return STATUS_BAD_FORMAT;
      OnLengthRead();
    }
    // Set only after both hooks had their turn, so parts that an override adds there are read too.
    current_part_ = FirstPart();
    state_ = ReadState::PARTS;
  }
  if (state_ == ReadState::PARTS) {
    Status status;
    if (flags_ & LENGTH_PRESENT) {
      BoundedRecordSource bounded(source, payload_left_);
      status = ReadParts(bounded);
      // Stored before the status is looked at: a read that stops halfway must resume with the
      // reduced count, not the full length.
      payload_left_ = bounded.Left();
    } else {
      status = ReadParts(source);
    }
    if (status.IsError()) return status;
    state_ = ReadState::SKIP;
  }
  if (state_ == ReadState::SKIP) {
    // Bytes of the payload that no part claimed are passed over.
    RETURN_IF_ERROR(SkipBytes(source, &payload_left_));
    state_ = ReadState::DONE;
  }
  return STATUS_OK;
}

Status TaggedRecord::ReadParts(RecordSource& source) {
  if (parts_.IsEmpty()) return payload_.ReadFrom(source);
  while (current_part_) {
    if (current_part_->Included()) {
      RETURN_IF_ERROR(current_part_->ReadFrom(source));
    }
    // Reached only when the part succeeded or was left out; after a failure the next call returns
    // to the same part.
    current_part_ = NextPart(current_part_);
  }
  return STATUS_OK;
}

// With one-byte fields in top-bit mode, payload 85 02 01 AA becomes flag record 5 and record 2
// holding AA. Each child keeps its own payload raw until its ReadChildren is called.
Status TaggedRecord::ReadChildren() {
  if (!parts_.IsEmpty() || payload_.Length() == 0) return STATUS_OK;
  MemoryRecordSource source(payload_.Data(), payload_.Length());
  Status status = STATUS_OK;
  while (source.Remaining() > 0) {
    Own<TaggedRecord> child = MakeOwn<TaggedRecord>(0, flags_);
    if (child == nullptr) {
      status = STATUS_NO_MEMORY;
      break;
    }
    status = child->ReadFrom(source);
    if (status.IsError()) {
      // The whole payload is already in memory, so a child that wants more data is cut off, not
      // waiting.
      if (status != STATUS_NO_MEMORY) status = STATUS_BAD_FORMAT;
      break;
    }
    AddOwnedPart(std::move(child));
  }
  if (status.IsError()) {
    // Every part is a child made here: the record had none before.
    DeleteOwnedParts();
    return status;
  }
  // Kept until now because source reads from it, and so that a failure leaves the raw bytes in
  // place.
  payload_.Free();
  return STATUS_OK;
}

const TaggedRecord* TaggedRecord::FindChild(uint32_t tag) const {
  // Stored tags lack the flag bit, so with one-byte tags both 0x85 and 5 find tag 5. Among
  // duplicates the first in the list wins.
  if (TopBitMode()) tag &= ~TopBit();
  for (RecordElement* part = FirstPart(); part; part = NextPart(part)) {
    const TaggedRecord* child = part->AsTaggedRecord();
    if (child && child->Tag() == tag) return child;
  }
  return nullptr;
}

Status TaggedRecord::ChildPayload(const TaggedRecord& child, ByteArray& scratch,
                                  const uint8_t** data, size_t* length) const {
  if (!child.parts_.IsEmpty()) {
    RETURN_IF_ERROR(child.WriteTo(scratch, WRITE_PAYLOAD));
    *data = scratch.Data();
    *length = scratch.Length();
    return STATUS_OK;
  }
  *data = child.payload_.Data();
  *length = child.IsFlagRecord() ? 0 : child.payload_.Length();
  return STATUS_OK;
}

Status TaggedRecord::GetChildInto(RecordElement& target, uint32_t tag, bool copy_bytes) const {
  const TaggedRecord* child = FindChild(tag);
  if (child == nullptr) return STATUS_NO_CHILD;
  ByteArray scratch;
  const uint8_t* data = nullptr;
  size_t length = 0;
  RETURN_IF_ERROR(ChildPayload(*child, scratch, &data, &length));
  if (copy_bytes) {
    if (length) RETURN_IF_ERROR(target.AppendRaw(data, length));
  } else {
    MemoryRecordSource source(data, length);
    RETURN_IF_ERROR(target.ReadFrom(source));
  }
  // Positive, so neither IsError nor IsOk is true; callers compare with CHILD_FOUND.
  return CHILD_FOUND;
}

int32_t TaggedRecord::GetChildInt(uint32_t tag) const {
  // Payload FF FF FF FF is -1 here but 4294967295 from GetChildInt64, since Assemble doesn't
  // extend the sign. A single FF is 255 in both.
  return static_cast<int32_t>(static_cast<uint32_t>(GetChildInt64(tag)));
}

int64_t TaggedRecord::GetChildInt64(uint32_t tag) const {
  const TaggedRecord* child = FindChild(tag);
  if (child == nullptr) return 0;
  ByteArray scratch;
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (ChildPayload(*child, scratch, &data, &length).IsError()) return 0;
  // Longer payloads keep their low 64 bits.
  return static_cast<int64_t>(Assemble(data, length, flags_ & INTEGERS_BIG_ENDIAN));
}

Status TaggedRecord::GetChildString(uint32_t tag, ByteArray& out) const {
  // Freed first so that a missing child leaves no old text; only HasChild tells missing from
  // empty.
  out.Free();
  const TaggedRecord* child = FindChild(tag);
  if (child == nullptr) return STATUS_OK;
  ByteArray scratch;
  const uint8_t* data = nullptr;
  size_t length = 0;
  RETURN_IF_ERROR(ChildPayload(*child, scratch, &data, &length));
  return out.Write(data, length);
}

Status TaggedRecord::AppendChild(uint32_t tag, const uint8_t* bytes, size_t length,
                                 bool flag_record) {
  Own<TaggedRecord> child = MakeOwn<TaggedRecord>(tag, flags_);
  if (child == nullptr) return STATUS_NO_MEMORY;
  child->flag_record_ = flag_record;
  RETURN_IF_ERROR(child->payload_.Write(bytes, length));
  // The child joins only once its payload is stored, so a failure above leaves the parts
  // unchanged.
  AddOwnedPart(std::move(child));
  return STATUS_OK;
}

Status TaggedRecord::AppendIntegerChild(uint32_t tag, uint64_t value, size_t n) {
  uint8_t bytes[8];
  bool big_endian = flags_ & INTEGERS_BIG_ENDIAN;
  for (size_t i = 0; i < n; ++i) {
    // For 0x01020304 in four bytes, big-endian shifts by 24 first and stores 01; little-endian
    // shifts by 0 and stores 04.
    size_t shift = 8 * (big_endian ? n - 1 - i : i);
    bytes[i] = static_cast<uint8_t>(value >> shift);
  }
  return AppendChild(tag, bytes, n, false);
}

Status TaggedRecord::WriteIntRecord(uint32_t tag, int32_t value) {
  return AppendIntegerChild(tag, static_cast<uint32_t>(value), 4);
}

Status TaggedRecord::WriteInt64Record(uint32_t tag, int64_t value) {
  return AppendIntegerChild(tag, static_cast<uint64_t>(value), 8);
}

Status TaggedRecord::WriteStringRecord(uint32_t tag, const char* text, size_t length) {
  return AppendChild(tag, reinterpret_cast<const uint8_t*>(text), text ? length : 0, false);
}

Status TaggedRecord::WriteStringRecord(uint32_t tag, const char* text) {
  return WriteStringRecord(tag, text, text ? std::strlen(text) : 0);
}

Status TaggedRecord::WriteTagOnly(uint32_t tag) {
  if (!TopBitMode()) return STATUS_NOT_SUPPORTED;
  return AppendChild(tag & ~TopBit(), nullptr, 0, true);
}
