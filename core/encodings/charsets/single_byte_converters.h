// Converters of the single-byte charsets, over the tables of the table
// store: a forward table of 128 characters for the bytes 0x80-0xFF (or 256
// for every byte) and a reverse table of 3-byte {character, byte} entries.
#pragma once

#include <cstdint>

#include "core/base/records/packed_table_index.h"
#include "core/encodings/charsets/unicode_converters.h"

class SingleByteDecoder : public CharsetDecoder {
 public:
  static constexpr int NAME_LIMIT = 128;

  // Names are cut to NAME_LIMIT characters; the store is not owned.
  SingleByteDecoder(PackedTableIndex* tables, const char* table_name, const char* reported_name) noexcept;
  ~SingleByteDecoder() override;
  // STATUS_ERROR when the table is missing or of neither size.
  Status Init() override;
  // Table values are written as they are, U+FFFD included, and counted as
  // nothing; without a table bytes are their own characters.
  int Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) override;
  const char* SourceCharset() const override { return reported_name_; }
  const char* TargetCharset() const override { return "utf-16"; }
  // Takes effect at the next Init.
  virtual void SetNames(const char* table_name, const char* reported_name) noexcept;

 private:
  void ReleaseTable() noexcept;

  PackedTableIndex* tables_;
  const uint8_t* table_ = nullptr;
  uint32_t table_length_ = 0;
  char table_name_[NAME_LIMIT + 1] = {};
  char reported_name_[NAME_LIMIT + 1] = {};
};

// ASCII passes, full-width ASCII forms fold, everything else through the
// reverse table.
class SingleByteEncoder : public Latin1Encoder {
 public:
  static constexpr int NAME_LIMIT = 128;

  SingleByteEncoder(PackedTableIndex* tables, const char* reported_name, const char* reverse_name) noexcept;
  ~SingleByteEncoder() override;
  // STATUS_ERROR when the reverse table cannot be had.
  Status Init() override;
  const char* TargetCharset() const override { return reported_name_; }
  unsigned char MapChar(uni_char unit) const override;

 private:
  PackedTableIndex* tables_;
  const uint8_t* table_ = nullptr;
  uint32_t entries_ = 0;
  char reported_name_[NAME_LIMIT + 1] = {};
  char reverse_name_[NAME_LIMIT + 1] = {};
};
