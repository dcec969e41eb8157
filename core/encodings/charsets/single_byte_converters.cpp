/*
 * Converts single-byte text to UTF-16 by direct index into a forward table, and single characters
 * back to bytes by binary search in a reverse table. Both converters acquire their table by name
 * in Init and give it back at the next Init or in the destructor, so the store must outlive them.
 */
#include "core/encodings/charsets/single_byte_converters.h"

#include <cstring>

namespace {

constexpr uint32_t HIGH_HALF_BYTES = 256;
constexpr uint32_t FULL_TABLE_BYTES = 512;
constexpr int REVERSE_ENTRY_BYTES = 3;

// The buffer must hold limit + 1 bytes: strncpy writes no terminator when the source fills the
// limit. A null source becomes an empty string.
void CopyName(char* to, const char* from, int limit) {
  if (!from) from = "";
  strncpy(to, from, limit);
  to[limit] = '\0';
}

// Entries are two bytes, low byte first: index 1 reads bytes 2 and 3, and 0xAC 0x20 gives U+20AC.
uni_char TableUnit(const uint8_t* table, uint32_t index) {
  return static_cast<uni_char>(table[2 * index] | (table[2 * index + 1] << 8));
}

}  // namespace

SingleByteDecoder::SingleByteDecoder(PackedTableIndex* tables, const char* table_name,
                                     const char* reported_name) noexcept
    : tables_(tables) {
  SingleByteDecoder::SetNames(table_name, reported_name);
}

SingleByteDecoder::~SingleByteDecoder() { ReleaseTable(); }

void SingleByteDecoder::ReleaseTable() noexcept {
  if (tables_ && table_) tables_->ReleaseTable(table_);
  table_ = nullptr;
  table_length_ = 0;
}

void SingleByteDecoder::SetNames(const char* table_name, const char* reported_name) noexcept {
  CopyName(table_name_, table_name, NAME_LIMIT);
  CopyName(reported_name_, reported_name, NAME_LIMIT);
}

Status SingleByteDecoder::Init() {
  ReleaseTable();
  if (!tables_) return STATUS_ERROR;
  uint32_t length = 0;
  table_ = tables_->AcquireTable(table_name_, &length);
  if (!table_ || (length != HIGH_HALF_BYTES && length != FULL_TABLE_BYTES)) {
    // A table of the wrong length was still acquired, so it goes back before the error return.
    ReleaseTable();
    return STATUS_ERROR;
  }
  table_length_ = length;
  return STATUS_OK;
}

int SingleByteDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                               int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  // Each byte yields one two-byte unit, so a capacity of 5 admits two characters. A null
  // destination consumes nothing.
  int count = destination ? capacity / 2 : 0;
  if (count > source_bytes) count = source_bytes;
  const bool full = table_length_ == FULL_TABLE_BYTES;
  for (int i = 0; i < count; ++i) {
    const unsigned char byte = in[i];
    uni_char unit = byte;
    if (table_ && full) {
      unit = TableUnit(table_, byte);
    } else if (table_ && byte >= 0x80) {
      unit = TableUnit(table_, byte - 0x80u);
    }
    memcpy(out + 2 * i, &unit, 2);
  }
  *consumed = count;
  return 2 * count;
}

SingleByteEncoder::SingleByteEncoder(PackedTableIndex* tables, const char* reported_name,
                                     const char* reverse_name) noexcept
    : Latin1Encoder(US_ASCII_LIMIT), tables_(tables) {
  CopyName(reported_name_, reported_name, NAME_LIMIT);
  CopyName(reverse_name_, reverse_name, NAME_LIMIT);
}

SingleByteEncoder::~SingleByteEncoder() {
  if (tables_ && table_) tables_->ReleaseTable(table_);
}

Status SingleByteEncoder::Init() {
  if (!tables_) return STATUS_ERROR;
  if (table_) tables_->ReleaseTable(table_);
  uint32_t length = 0;
  table_ = tables_->AcquireTable(reverse_name_, &length);
  entries_ = table_ ? length / REVERSE_ENTRY_BYTES : 0;
  return table_ ? STATUS_OK : STATUS_ERROR;
}

// Entries must be sorted by character, ascending, for the halving to work. The range from low up
// to but not including high is still open; without a table it is empty at once. A character with
// no entry gives 0.
unsigned char SingleByteEncoder::MapChar(uni_char unit) const {
  uint32_t low = 0;
  uint32_t high = entries_;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    const uint8_t* entry = table_ + REVERSE_ENTRY_BYTES * middle;
    uni_char value = static_cast<uni_char>(entry[0] | (entry[1] << 8));
    if (value == unit) return entry[2];
    if (value < unit) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return 0;
}
