// A file of top-level tag/length records behind a small header: file
// version 4096, the application version, the tag-field size and the
// length-field size (u32, u32, u16, u16, all big-endian). The security
// files use application version 0x5050031 with a 1-byte tag and a 4-byte
// length. RecordFile works over RecordFileIo, which the core file object
// implements; MemoryRecordFileIo serves in-memory data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array.h"
#include "core/base/records/record_element.h"
#include "core/base/records/tagged_record.h"
#include "core/base/strings/uni_char.h"

// What a record file needs of an open file.
class RecordFileIo {
 public:
  virtual ~RecordFileIo() = default;
  // Reads up to length bytes; *read below length means the end was reached.
  virtual Status Read(uint8_t* buffer, size_t length, size_t* read) = 0;
  virtual Status Write(const uint8_t* bytes, size_t length) = 0;
  virtual Status Flush() = 0;
  virtual Status Close() = 0;
  // The bytes left to read, when known.
  virtual uint64_t Remaining() const { return RecordSource::UNKNOWN_REMAINING; }
  // The file's path for the console message about a damaged file, or null.
  virtual const uni_char* Path() const { return nullptr; }
};

// A file in memory: reads from given bytes, collects written ones.
class MemoryRecordFileIo : public RecordFileIo {
 public:
  MemoryRecordFileIo() = default;
  MemoryRecordFileIo(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  Status Read(uint8_t* buffer, size_t length, size_t* read) override;
  Status Write(const uint8_t* bytes, size_t length) override { return written_.Write(bytes, length); }
  Status Flush() override { return STATUS_OK; }
  Status Close() override;
  uint64_t Remaining() const override { return length_ - position_; }
  const ByteArray& Written() const { return written_; }
  bool Closed() const { return closed_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t length_ = 0;
  size_t position_ = 0;
  ByteArray written_;
  bool closed_ = false;
};

class RecordFile {
 public:
  static constexpr uint32_t FILE_VERSION = 4096;
  static constexpr size_t HEADER_SIZE = 12;
  static constexpr uint32_t SECURITY_APP_VERSION = 0x5050031;

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Reading: takes the sizes from the header. STATUS_OK, STATUS_BAD_FORMAT for a
  // header that cannot be read (the application version is then 0), or the
  // file's read error. A damaged file is also reported on the console, here
  // and in ReadNextChild.
  Status OpenForReading(RecordFileIo* io);
  // Writing: writes the header. STATUS_OUT_OF_RANGE for sizes other than 1
  // to 4.
  Status OpenForWriting(RecordFileIo* io, uint32_t app_version, uint16_t tag_size,
                        uint16_t length_size);

  uint32_t AppVersion() const { return app_version_; }
  size_t TagSize() const { return tag_size_; }
  size_t LengthSize() const { return length_size_; }
  // The flags word of this file's records.
  uint32_t RecordFlags() const { return TaggedRecord::MakeFlags(tag_size_, length_size_); }

  // What ReadNextChild answers when it read a record.
  static constexpr Status RECORD_READ{1};

  // The next complete top-level record (*record, with its payload raw):
  // RECORD_READ; STATUS_OK at the end; STATUS_BAD_FORMAT for a truncated or
  // oversized record, after which the rest of the file cannot be found and
  // later calls answer STATUS_OK; the file's read error; STATUS_NO_MEMORY.
  Status ReadNextChild(Own<TaggedRecord>* record);
  // The same for callers that take the record over by hand.
  Status ReadNextChild(TaggedRecord** record);
  // Writes a record with all its parts; one refused for a field that its
  // size cannot hold writes nothing.
  Status WriteRecord(const TaggedRecord& record);
  // Flushes written bytes and closes the file.
  Status Close();

 private:
  class Source;
  class Sink;
  Status FlushBuffer();
  // Ends reading with the failure, telling the console what was lost.
  Status FailReading(Status status, const char* problem);

  RecordFileIo* io_ = nullptr;
  bool writing_ = false;
  bool at_end_ = false;
  Status io_error_ = STATUS_OK;
  uint32_t app_version_ = 0;
  size_t tag_size_ = 1;
  size_t length_size_ = 4;
  uint8_t buffer_[1024];
  size_t buffer_start_ = 0;
  size_t buffer_end_ = 0;
};

// A record of a record file: takes the file's flags word.
class FileRecord : public TaggedRecord {
 public:
  FileRecord(uint32_t tag, const RecordFile& file) : TaggedRecord(tag, file.RecordFlags()) {}
  Status WriteInto(RecordFile& file) const { return file.WriteRecord(*this); }
  // Moves this heap-made record, with its children, into a parent, which
  // owns it from then on.
  void WriteInto(TaggedRecord& parent) { parent.AddOwnedPart(this); }
};
