// The record files the URL service keeps across runs ("cookies4.dat",
// "dcache4.url", "vlink4.dat"), each beside its previous copy ".old".
// A save writes the new file aside, copies the current one to ".old" and
// then puts the new one in its place, so a save cut short by a power loss
// leaves either file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "core/base/records/record_file.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_char.h"

// Writes or reads one record file over the io it is given.
using RecordFileStep = Status (*)(void* context, RecordFileIo* io);

// STATUS_OK, or the failure of writing; the current file is unchanged then.
Status SaveStoreFile(const uni_char* name, int32_t folder_id, RecordFileStep write, void* context);
// Reads the file; when it is missing or damaged, what ".old" holds is read
// after it. STATUS_OK when a whole file was read (or neither exists),
// STATUS_BAD_FORMAT when damage was met (the reader told the console), or
// STATUS_NO_MEMORY.
Status LoadStoreFile(const uni_char* name, int32_t folder_id, RecordFileStep read, void* context);
// Deletes the file and its ".old"; STATUS_OK when neither is left.
Status DeleteStoreFile(const uni_char* name, int32_t folder_id);

// What the console is told of a damaged store file.
struct StoreFileTexts {
  const char* other_version;  // the file's application version is not ours
  const char* damaged;        // a record too long or whose children do not parse
  const char* broken;         // a record that breaks the store's rules
};
// The children of one store record, read where they lie: no copies, no
// allocation. The first child of a tag counts.
class StoreFields {
 public:
  static constexpr int MAX_FIELDS = 32;
  // False when a child runs past the end or the record has too many.
  bool Parse(const uint8_t* data, size_t length, size_t tag_size, size_t length_size) noexcept;
  bool Has(uint32_t tag) const noexcept { return Find(tag) >= 0; }
  // Empty when missing.
  std::string_view Text(uint32_t tag) const noexcept;
  // Big-endian in the child's length, its low 64 bits; 0 when missing.
  int64_t Int64(uint32_t tag) const noexcept;
  int32_t Int(uint32_t tag) const noexcept { return static_cast<int32_t>(static_cast<uint32_t>(Int64(tag))); }

 private:
  int Find(uint32_t tag) const noexcept;
  struct Field {
    uint32_t tag;
    const uint8_t* data;
    size_t length;
  };
  Field fields_[MAX_FIELDS];
  int count_ = 0;
};

// Reads the top-level records of an open store file whose tags are in the
// mask (bit n: tag n), each checked against max_bytes and with its
// children parsed. take answers STATUS_OK, STATUS_BAD_FORMAT for a record
// that breaks the rules (named on the console; the rest are read), or a
// failure that ends the reading. STATUS_BAD_FORMAT when damage was met,
// else STATUS_OK or the failure.
using StoreRecordStep = Status (*)(void* context, uint32_t tag, const StoreFields& fields);
Status ReadStoreRecords(RecordFileIo* io, uint32_t app_version, uint32_t tag_mask, size_t max_bytes,
                        const StoreFileTexts& texts, StoreRecordStep take, void* context);
template <class F>
Status ReadStoreRecords(RecordFileIo* io, uint32_t app_version, uint32_t tag_mask, size_t max_bytes,
                        const StoreFileTexts& texts, F&& take) {
  using Fn = std::remove_reference_t<F>;
  return ReadStoreRecords(
      io, app_version, tag_mask, max_bytes, texts,
      [](void* c, uint32_t tag, const StoreFields& fields) { return (*static_cast<Fn*>(c))(tag, fields); }, &take);
}
// A text child; *ok becomes false when it holds a NUL.
Status ReadStoreText(const StoreFields& fields, uint32_t tag, ByteString* out, bool* ok);

template <class F>
Status SaveStoreFile(const uni_char* name, int32_t folder_id, F&& write) {
  using Fn = std::remove_reference_t<F>;
  return SaveStoreFile(
      name, folder_id, [](void* c, RecordFileIo* io) { return (*static_cast<Fn*>(c))(io); }, &write);
}
template <class F>
Status LoadStoreFile(const uni_char* name, int32_t folder_id, F&& read) {
  using Fn = std::remove_reference_t<F>;
  return LoadStoreFile(
      name, folder_id, [](void* c, RecordFileIo* io) { return (*static_cast<Fn*>(c))(io); }, &read);
}
