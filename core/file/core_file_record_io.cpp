#include "core/file/core_file_record_io.h"

#include "core/file/core_file.h"

Status CoreFileRecordIo::Read(uint8_t* buffer, size_t length, size_t* read) {
  *read = 0;
  int64_t count = 0;
  const Status status = file_->Read(buffer, static_cast<int64_t>(length), &count);
  if (status.IsError()) return status;
  // A file never answers more than it was asked for; a broken one must not
  // make the reader run past its buffer.
  if (count < 0 || static_cast<uint64_t>(count) > length) return STATUS_ERROR;
  *read = static_cast<size_t>(count);
  return STATUS_OK;
}

Status CoreFileRecordIo::Write(const uint8_t* bytes, size_t length) {
  return file_->Write(bytes, static_cast<int64_t>(length));
}

Status CoreFileRecordIo::Flush() { return file_->Flush(); }

Status CoreFileRecordIo::Close() { return file_->Close(); }

uint64_t CoreFileRecordIo::Remaining() const {
  int64_t length = 0;
  int64_t position = 0;
  if (file_->GetLength(&length).IsError() || file_->GetPosition(&position).IsError()) {
    return RecordSource::UNKNOWN_REMAINING;
  }
  return length > position ? static_cast<uint64_t>(length - position) : 0;
}

const uni_char* CoreFileRecordIo::Path() const { return file_->GetFullPath(); }
