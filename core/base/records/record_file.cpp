/*
 * Reads and writes a stream of top-level records behind a 12-byte header, through one fixed buffer
 * that serves either direction. Source and Sink hold no state of their own, so each call makes a
 * fresh one and carries on from the buffer positions in RecordFile. Reading stops for good once
 * at_end_ is set, by the real end or by a failure. Written bytes may stay in the buffer until
 * Close, which is where a late write error shows up.
 */
#include "core/base/records/record_file.h"

#include <cstring>
#include <utility>

#include "core/base/console/bad_file_report.h"

Status MemoryRecordFileIo::Read(uint8_t* buffer, size_t length, size_t* read) {
  size_t left = length_ - position_;
  size_t n = length < left ? length : left;
  // Skipped for zero bytes, since data_ may be null when the file is empty.
  if (n) std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  *read = n;
  return STATUS_OK;
}

Status MemoryRecordFileIo::Close() {
  closed_ = true;
  return STATUS_OK;
}

// Buffered reads from the file; a read error ends the data and is kept.
class RecordFile::Source : public RecordSource {
 public:
  explicit Source(RecordFile& file) : file_(file) {}
  size_t Read(uint8_t* out, size_t n) override {
    size_t done = 0;
    while (done < n) {
      // A refill happens only when the buffer is used up, so a request may span several refills; a
      // short count means the end or a read error, told apart by io_error_.
      if (file_.buffer_start_ == file_.buffer_end_ && !Refill()) break;
      size_t have = file_.buffer_end_ - file_.buffer_start_;
      size_t step = n - done < have ? n - done : have;
      std::memcpy(out + done, file_.buffer_ + file_.buffer_start_, step);
      file_.buffer_start_ += step;
      done += step;
    }
    return done;
  }
  uint64_t Remaining() const override {
    uint64_t io = file_.io_->Remaining();
    uint64_t buffered = file_.buffer_end_ - file_.buffer_start_;
    // Bytes already buffered have left the file but not reached the reader. With 5000 bytes, a
    // full first refill and the header read, this gives 3976 + 1012 = 4988. An unknown count is
    // passed on as is, because adding to it would wrap around.
    return io == UNKNOWN_REMAINING ? io : io + buffered;
  }

 private:
  bool Refill() {
    // After an error the file is not read again, so a record cannot continue past a hole in its
    // data.
    if (file_.io_error_.IsError()) return false;
    size_t got = 0;
    Status status = file_.io_->Read(file_.buffer_, sizeof(file_.buffer_), &got);
    if (status.IsError()) {
      file_.io_error_ = status;
      return false;
    }
    file_.buffer_start_ = 0;
    file_.buffer_end_ = got;
    return got > 0;
  }
  RecordFile& file_;
};

// Buffered writes to the file.
class RecordFile::Sink : public RecordSink {
 public:
  explicit Sink(RecordFile& file) : file_(file) {}
  Status Write(const uint8_t* bytes, size_t n) override {
    while (n > 0) {
      // Flushes only when more bytes need room: 1030 bytes into an empty buffer write out 1024 and
      // leave 6 waiting.
      if (file_.buffer_end_ == sizeof(file_.buffer_)) {
        RETURN_IF_ERROR(file_.FlushBuffer());
      }
      size_t room = sizeof(file_.buffer_) - file_.buffer_end_;
      size_t step = n < room ? n : room;
      std::memcpy(file_.buffer_ + file_.buffer_end_, bytes, step);
      file_.buffer_end_ += step;
      bytes += step;
      n -= step;
    }
    return STATUS_OK;
  }

 private:
  RecordFile& file_;
};

// Does not close the file. As io_ is used here when writing, the file object must outlive this one
// unless Close was called.
RecordFile::~RecordFile() {
  if (writing_ && io_) FlushBuffer().Ignore();  // Close reports failures; a destructor cannot
}

Status RecordFile::FlushBuffer() {
  if (buffer_end_ == 0) return STATUS_OK;
  Status status = io_->Write(buffer_, buffer_end_);
  // Emptied even when the write failed, so a later flush does not send the same bytes again.
  buffer_end_ = 0;
  return status;
}

Status RecordFile::OpenForReading(RecordFileIo* io) {
  io_ = io;
  writing_ = false;
  at_end_ = false;
  app_version_ = 0;
  // Bytes and a read error of a file read before belong to that file.
  buffer_start_ = 0;
  buffer_end_ = 0;
  io_error_ = STATUS_OK;
  uint8_t header[HEADER_SIZE];
  size_t got = 0;
  Source source(*this);
  got = source.Read(header, HEADER_SIZE);
  if (io_error_.IsError()) return FailReading(io_error_, "The record file could not be read");
  auto u32 = [&](size_t at) {
    return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) |
           (uint32_t(header[at + 2]) << 8) | header[at + 3];
  };
  auto u16 = [&](size_t at) { return size_t((header[at] << 8) | header[at + 1]); };
  size_t tag_size = got < HEADER_SIZE ? 0 : u16(8);
  size_t length_size = got < HEADER_SIZE ? 0 : u16(10);
  // The length test comes first because a short read leaves part of header unset. The bytes 00 00
  // 10 00, 05 05 00 31, 00 01, 00 04 pass, with a 1-byte tag and a 4-byte length.
  if (got < HEADER_SIZE || u32(0) != FILE_VERSION || tag_size < 1 || tag_size > 4 || length_size < 1 ||
      length_size > 4) {
    return FailReading(STATUS_BAD_FORMAT, "The record file's header is damaged; none of its records can be read");
  }
  app_version_ = u32(4);
  tag_size_ = tag_size;
  length_size_ = length_size;
  return STATUS_OK;
}

Status RecordFile::FailReading(Status status, const char* problem) {
  at_end_ = true;
  ReportBadFile(io_->Path(), problem);
  return status;
}

Status RecordFile::OpenForWriting(RecordFileIo* io, uint32_t app_version, uint16_t tag_size,
                                  uint16_t length_size) {
  // Checked before any member changes, so a refused call leaves the current state alone.
  if (tag_size < 1 || tag_size > 4 || length_size < 1 || length_size > 4) return STATUS_OUT_OF_RANGE;
  io_ = io;
  writing_ = true;
  app_version_ = app_version;
  tag_size_ = tag_size;
  length_size_ = length_size;
  buffer_end_ = 0;
  Sink sink(*this);
  RETURN_IF_ERROR(RecordElement::WriteInteger(FILE_VERSION, 4, true, false, sink));
  RETURN_IF_ERROR(RecordElement::WriteInteger(app_version, 4, true, false, sink));
  RETURN_IF_ERROR(RecordElement::WriteInteger(tag_size, 2, true, false, sink));
  return RecordElement::WriteInteger(length_size, 2, true, false, sink);
}

// On RECORD_READ the caller owns the record; with other answers *record is null.
Status RecordFile::ReadNextChild(TaggedRecord** record) {
  Own<TaggedRecord> next;
  Status status = ReadNextChild(&next);
  *record = next.release();
  return status;
}

Status RecordFile::ReadNextChild(Own<TaggedRecord>* record) {
  record->reset();
  if (io_ == nullptr || writing_ || at_end_) return STATUS_OK;
  Source source(*this);
  uint8_t probe;
  // Trying one byte tells a clean end between records from a record cut short, which ReadFrom
  // would report as damage.
  if (source.Read(&probe, 1) == 0) {
    if (io_error_.IsError()) return FailReading(io_error_, "The record file could not be read to its end");
    at_end_ = true;
    return STATUS_OK;
  }
  // Stepping back cannot underflow, since the read has just advanced buffer_start_ by one within
  // the current buffer.
  --buffer_start_;  // the probe byte is still in the buffer
  Own<TaggedRecord> next = MakeOwn<TaggedRecord>(0, RecordFlags());
  if (next == nullptr) return STATUS_NO_MEMORY;
  Status status = next->ReadFrom(source);
  if (status.IsError()) {
    if (io_error_.IsError()) return FailReading(io_error_, "The record file could not be read to its end");
    // Memory may come back; the record is not lost to the file.
    if (status == STATUS_NO_MEMORY) {
      at_end_ = true;
      return status;
    }
    return FailReading(STATUS_BAD_FORMAT,
                       "A record of the record file is truncated or damaged; it and the records after it are lost");
  }
  *record = std::move(next);
  return RECORD_READ;
}

Status RecordFile::WriteRecord(const TaggedRecord& record) {
  if (io_ == nullptr || !writing_) return STATUS_ERROR;
  // A part deep inside may refuse its fields after the record's head is out;
  // that head would then swallow the records written after it. So the whole
  // record is tried first, without keeping a byte.
  class TrialSink : public RecordSink {
   public:
    Status Write(const uint8_t*, size_t) override { return STATUS_OK; }
  } trial;
  RETURN_IF_ERROR(record.WriteTo(trial, RecordElement::WRITE_WHOLE));
  Sink sink(*this);
  // A write error here can still leave part of the record in the file; the trial only rules out
  // refusals by the record itself.
  return record.WriteTo(sink, RecordElement::WRITE_WHOLE);
}

Status RecordFile::Close() {
  if (io_ == nullptr) return STATUS_OK;
  Status status = writing_ ? FlushBuffer() : Status(STATUS_OK);
  if (writing_ && status.IsOk()) status = io_->Flush();
  // The file is closed even if flushing failed, and the earlier error is the one returned.
  // Clearing io_ then makes a second Close, or the destructor, do nothing.
  Status closed = io_->Close();
  io_ = nullptr;
  writing_ = false;
  return status.IsError() ? status : closed;
}
