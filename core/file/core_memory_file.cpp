/*
 * Serves a block of memory through the platform file interface, with a position that reading and
 * seeking move between 0 and the length. Open and Close only change state and leave the bytes in
 * place, so a closed file can be opened again. Read and ReadLine need the file open, while seeking
 * and asking for position or length work on a closed one too.
 */
#include "core/file/core_memory_file.h"

#include <cstring>

#include "core/base/strings/byte_string.h"
#include "core/base/memory/core_alloc.h"
#include "core/file/core_file.h"

Own<CoreMemoryFile> CoreMemoryFile::Create(const void* bytes, size_t length, bool take_ownership) {
  uint8_t* owned = static_cast<uint8_t*>(const_cast<void*>(bytes));
  if (!take_ownership) {
    owned = nullptr;
    if (length > 0) {
      owned = static_cast<uint8_t*>(CoreAlloc(length));
      if (!owned) return nullptr;
      std::memcpy(owned, bytes, length);
    }
  }
  Own<CoreMemoryFile> file = MakeOwn<CoreMemoryFile>(owned, length);
  // No object was made, so no destructor will free the block: it is freed here, whether copied or
  // taken over.
  if (!file) CoreFree(owned);
  return file;
}

CoreMemoryFile::~CoreMemoryFile() { CoreFree(bytes_); }

Status CoreMemoryFile::GetInfo(PortFileInfo* info) {
  info->name = GetName();
  info->full_path = GetFullPath();
  info->writable = false;
  info->open = open_;
  info->length = static_cast<int64_t>(length_);
  info->position = static_cast<int64_t>(position_);
  info->modified_seconds = 0;
  info->is_folder = false;
  return STATUS_OK;
}

Status CoreMemoryFile::Open(int32_t mode) {
  if (mode & (FILE_MODE_WRITE | FILE_MODE_APPEND | FILE_MODE_UPDATE)) return STATUS_NOT_ALLOWED;
  open_ = true;
  position_ = 0;
  end_of_file_ = false;
  return STATUS_OK;
}

Status CoreMemoryFile::Close() {
  open_ = false;
  return STATUS_OK;
}

Status CoreMemoryFile::Exists(bool* exists) {
  *exists = true;
  return STATUS_OK;
}

Status CoreMemoryFile::GetPosition(int64_t* position) {
  *position = static_cast<int64_t>(position_);
  return STATUS_OK;
}

Status CoreMemoryFile::SetPosition(int64_t offset, int32_t origin) {
  // An origin that is neither end nor current counts from the start. With length 10 and position
  // 4, an offset from the current position may run from -4 to 6; the length itself is a valid
  // position.
  int64_t base = 0;
  if (origin == FILE_SEEK_END) base = static_cast<int64_t>(length_);
  if (origin == FILE_SEEK_CURRENT) base = static_cast<int64_t>(position_);
  // Computed without overflow: both lie within the buffer's range.
  if (offset < -base || offset > static_cast<int64_t>(length_) - base) return STATUS_ERROR;
  position_ = static_cast<size_t>(base + offset);
  end_of_file_ = false;
  return STATUS_OK;
}

Status CoreMemoryFile::GetLength(int64_t* length) {
  *length = static_cast<int64_t>(length_);
  return STATUS_OK;
}

Status CoreMemoryFile::SetLength(int64_t /*length*/) { return STATUS_NOT_ALLOWED; }
Status CoreMemoryFile::Write(const void* /*data*/, int64_t /*length*/) { return STATUS_NOT_ALLOWED; }

Status CoreMemoryFile::Read(void* buffer, int64_t size, int64_t* count) {
  *count = 0;
  if (!open_ || size < 0) return STATUS_ERROR;
  const size_t left = length_ - position_;
  const size_t wanted = static_cast<uint64_t>(size) < left ? static_cast<size_t>(size) : left;
  // An empty file may have a null block, so memcpy is not called for 0 bytes.
  if (wanted) std::memcpy(buffer, bytes_ + position_, wanted);
  position_ += wanted;
  // Only a short read sets the flag. With 2 bytes left, asking for 2 leaves it false; asking for 4
  // gives 2 and sets it.
  end_of_file_ = wanted < static_cast<uint64_t>(size);
  *count = static_cast<int64_t>(wanted);
  return STATUS_OK;
}

Status CoreMemoryFile::ReadLine(ByteString* line) {
  if (!open_) return STATUS_ERROR;
  if (!line) return STATUS_MISSING;
  ByteString collected;
  if (collected.Set("").IsError()) return STATUS_NO_MEMORY;
  size_t end = position_;
  while (end < length_ && bytes_[end] != '\n') ++end;
  // Appends the stretches between carriage returns. For "ab\r\ncd" end is 3, the line is "ab" and
  // the position becomes 4, just past the line feed.
  for (size_t start = position_; start < end;) {
    size_t stop = start;
    while (stop < end && bytes_[stop] != '\r') ++stop;
    if (stop > start && collected.Append(reinterpret_cast<const char*>(bytes_ + start), static_cast<int>(stop - start)).IsError()) {
      return STATUS_NO_MEMORY;
    }
    start = stop + 1;
  }
  // True when no line feed was found. Text that ends in a line feed therefore gives one more,
  // empty line, and the flag comes with that one.
  end_of_file_ = end >= length_;
  position_ = end < length_ ? end + 1 : length_;
  line->StealFrom(collected);
  return STATUS_OK;
}

Own<PortFile> CoreMemoryFile::Clone() { return Create(bytes_, length_, false); }
Own<PortFile> CoreMemoryFile::CreateTempFile(const uni_char* /*prefix*/) { return nullptr; }
Status CoreMemoryFile::CopyFrom(PortFile* /*other*/) { return STATUS_NOT_ALLOWED; }
Status CoreMemoryFile::SafeReplace(PortFile* /*other*/) { return STATUS_NOT_ALLOWED; }
Status CoreMemoryFile::Delete() { return STATUS_NOT_ALLOWED; }
