// Reads arbitrary bytes as a record file, parses every record's children a
// few levels down and writes what was read back out; also feeds the bytes
// one at a time to a record with declared parts (an integer, a
// length-prefixed blob and the rest), as a stream would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/record_element.h"
#include "core/base/records/record_file.h"
#include "core/base/records/tagged_record.h"

namespace {

// What ReadNextChild answers when it hands over a record.
constexpr Status RECORD_FOUND{1};

class CountingSink : public RecordSink {
 public:
  Status Write(const uint8_t*, size_t n) override {
    count += n;
    return STATUS_OK;
  }
  uint64_t count = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

void WalkChildren(TaggedRecord& record, int depth) {
  if (depth == 0 || record.ReadChildren().IsError()) return;
  for (RecordElement* part = record.FirstPart(); part; part = TaggedRecord::NextPart(part)) {
    TaggedRecord* child = part->AsTaggedRecord();
    if (child == nullptr) continue;
    ByteArray text;
    (void)child->GetChildString(1, text);
    (void)child->GetChildInt(2);
    (void)child->GetChildInt64(3);
    ByteArrayRecord blob(2, 200);
    (void)child->GetChildInto(blob, 4, false);
    WalkChildren(*child, depth - 1);
  }
}

class ByteAtATime : public RecordSource {
 public:
  ByteAtATime(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* out, size_t n) override {
    if (n == 0 || position_ >= arrived_) return 0;
    *out = data_[position_++];
    return 1;
  }
  bool MoreToCome() const override { return arrived_ < size_; }
  bool Arrive() { return arrived_ < size_ ? (++arrived_, true) : false; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t arrived_ = 0;
  size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryRecordFileIo io(data, size);
  RecordFile file;
  if (file.OpenForReading(&io).IsOk()) {
    for (int records = 0; records < 10000; ++records) {
      TaggedRecord* record = nullptr;
      if (file.ReadNextChild(&record) != RECORD_FOUND) break;
      const Own<TaggedRecord> owner(record);
      uint64_t before = record->Size(RecordElement::WRITE_WHOLE);
      CountingSink sink;
      Check(record->WriteTo(sink, RecordElement::WRITE_WHOLE).IsOk() && sink.count == before);
      WalkChildren(*record, 4);
      // Parsed children write back to the same bytes they came from.
      CountingSink again;
      Check(record->WriteTo(again, RecordElement::WRITE_WHOLE).IsOk() && again.count == before);
    }
  }

  TaggedRecord streamed(0, TaggedRecord::MakeFlags(2, 2));
  RecordIntField field(3);
  ByteArrayRecord blob(1);
  ByteArray rest;
  streamed.AddPart(&field);
  streamed.AddPart(&blob);
  streamed.AddPart(&rest);
  ByteAtATime source(data, size);
  Status status = STATUS_NEED_DATA;
  while (status == STATUS_NEED_DATA && source.Arrive()) status = streamed.ReadFrom(source);
  if (status == STATUS_NEED_DATA) status = streamed.ReadFrom(source);
  Check(status != STATUS_NEED_DATA);
  return 0;
}
