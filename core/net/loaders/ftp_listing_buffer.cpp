/*
 * Allocates the buffer and marks it empty, with no line being skipped.
 */
#include "core/net/loaders/ftp_listing_buffer.h"

Status FtpListingBuffer::Init(size_t size) {
  data_ = MakeOwnArray<char>(size + 1);
  if (!data_) return STATUS_NO_MEMORY;
  size_ = size;
  fill_ = 0;
  skipping_ = false;
  return STATUS_OK;
}
