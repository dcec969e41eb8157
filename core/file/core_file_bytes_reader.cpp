/*
 * Loads a whole file into one CoreAlloc block that passes to the caller. The size is checked
 * against the limit before memory is taken. On failure, and for an empty file, the outputs stay
 * null and 0.
 */
#include "core/file/core_file_bytes_reader.h"

#include "core/base/memory/core_alloc.h"
#include "core/file/core_file.h"

Status CoreFileBytesReader::ReadWholeFile(const uni_char* path, size_t max_length, uint8_t** bytes,
                                          size_t* length) {
  *bytes = nullptr;
  *length = 0;
  CoreFile file;
  RETURN_IF_ERROR(file.Construct(path, FOLDER_ID_FULL_PATH));
  RETURN_IF_ERROR(file.Open(FILE_MODE_READ));
  int64_t size = 0;
  RETURN_IF_ERROR(file.GetLength(&size));
  if (size < 0 || static_cast<uint64_t>(size) > max_length) return STATUS_BAD_FORMAT;
  if (size == 0) return STATUS_OK;

  auto* block = static_cast<uint8_t*>(CoreAlloc(static_cast<size_t>(size)));
  if (!block) return STATUS_NO_MEMORY;
  int64_t done = 0;
  Status status = STATUS_OK;
  // Read may give less than asked for, so the loop goes on from done until nothing more comes.
  while (done < size) {
    int64_t count = 0;
    status = file.Read(block + done, size - done, &count);
    if (status.IsError() || count <= 0) break;
    done += count;
  }
  // A file that shrank meanwhile gives what it still had.
  if (status.IsError()) {
    CoreFree(block);
    return status;
  }
  *bytes = block;
  *length = static_cast<size_t>(done);
  return STATUS_OK;
}
