/*
 * Keeps a store's file and its ".old" copy in step when saving, loading and deleting, and splits
 * record files into fields. The caller supplies the step that writes or reads the content; a read
 * step can use ReadStoreRecords, which parses each wanted record into StoreFields and hands it to
 * the store's take function. Damage does not undo what was already delivered: STATUS_BAD_FORMAT
 * reports it while the good records stay with the caller. Fields point into the record's payload,
 * so they must not be used after take returns.
 */
#include "core/url/cache/url_store_file.h"

#include "core/base/console/bad_file_report.h"
#include "core/base/strings/uni_string.h"
#include "core/file/core_file.h"
#include "core/file/core_file_record_io.h"
#include "core/file/core_safe_file.h"

namespace {

// The record file closes its io when done; the safe file must stay open
// until it is committed.
class CommitLaterIo final : public CoreFileRecordIo {
 public:
  explicit CommitLaterIo(CoreFile* file) noexcept : CoreFileRecordIo(file) {}
  // Passes on the result of the flush, so a failed write still shows when the record file closes.
  Status Close() override { return Flush(); }
};

Status OldName(const uni_char* name, UniString* out) {
  RETURN_IF_ERROR(out->Set(name));
  return out->Append(u".old");
}

// STATUS_FILE_NOT_FOUND when there is no such file.
Status ReadOne(const uni_char* name, int32_t folder_id, RecordFileStep read, void* context) {
  CoreFile file;
  RETURN_IF_ERROR(file.Construct(name, folder_id));
  // Kept apart from a failed open: LoadStoreFile treats a missing file as normal, but an existing
  // one that will not open as damage.
  if (!file.Exists()) return STATUS_FILE_NOT_FOUND;
  const Status opened = file.Open(FILE_MODE_READ);
  if (opened == STATUS_NO_MEMORY) return opened;
  if (opened.IsError()) return STATUS_BAD_FORMAT;
  CoreFileRecordIo io(&file);
  const Status status = read(context, &io);
  file.Close().Ignore();
  // Other failures of the read step become STATUS_BAD_FORMAT, so none of them can pass for a
  // missing file.
  if (status == STATUS_NO_MEMORY || status == STATUS_OK) return status;
  return STATUS_BAD_FORMAT;
}

}  // namespace

Status SaveStoreFile(const uni_char* name, int32_t folder_id, RecordFileStep write, void* context) {
  UniString old_name;
  RETURN_IF_ERROR(OldName(name, &old_name));
  CoreSafeFile file;
  RETURN_IF_ERROR(file.Construct(name, folder_id));
  const bool had_file = file.Exists();
  RETURN_IF_ERROR(file.Open(FILE_MODE_WRITE));
  CommitLaterIo io(&file);
  // A failure from here on returns without Commit, and ".old" is not touched until the new content
  // has been written.
  RETURN_IF_ERROR(write(context, &io));
  if (had_file) {
    CoreFile old;
    RETURN_IF_ERROR(old.Construct(old_name.CStr(), folder_id));
    CoreFile current;
    RETURN_IF_ERROR(current.Construct(name, folder_id));
    // Until Commit the name still belongs to the previous file, so that is what gets copied. After
    // Commit, ".old" would only repeat the new content.
    RETURN_IF_ERROR(old.GetPortFile()->CopyFrom(current.GetPortFile()));
  }
  return file.Commit();
}

// The read step may run twice into the same context, so it must cope with records it already took
// from a damaged current file. A missing file with a whole ".old" gives STATUS_OK; a damaged one
// gives STATUS_BAD_FORMAT even when ".old" was read whole.
Status LoadStoreFile(const uni_char* name, int32_t folder_id, RecordFileStep read, void* context) {
  const Status current = ReadOne(name, folder_id, read, context);
  if (current == STATUS_OK || current == STATUS_NO_MEMORY) return current;
  UniString old_name;
  RETURN_IF_ERROR(OldName(name, &old_name));
  const Status old = ReadOne(old_name.CStr(), folder_id, read, context);
  if (old == STATUS_NO_MEMORY) return old;
  if (current == STATUS_FILE_NOT_FOUND) return old == STATUS_FILE_NOT_FOUND ? STATUS_OK : old;
  return STATUS_BAD_FORMAT;
}

Status DeleteStoreFile(const uni_char* name, int32_t folder_id) {
  UniString old_name;
  RETURN_IF_ERROR(OldName(name, &old_name));
  Status result = STATUS_OK;
  for (const uni_char* each : {name, old_name.CStr()}) {
    CoreFile file;
    RETURN_IF_ERROR(file.Construct(each, folder_id));
    const Status deleted = file.DeleteRecursive(false);
    // A failure does not end the loop, so the second file is still tried.
    if (deleted.IsError()) result = deleted;
  }
  return result;
}

Status ReadStoreRecords(RecordFileIo* io, uint32_t app_version, uint32_t tag_mask, size_t max_bytes,
                        const StoreFileTexts& texts, StoreRecordStep take, void* context) {
  RecordFile file;
  Status status = file.OpenForReading(io);
  if (status.IsError()) return status;
  // Checked before any record is taken, so a file of another version delivers nothing.
  if (file.AppVersion() != app_version) {
    ReportBadFile(io->Path(), texts.other_version);
    file.Close().Ignore();
    return STATUS_BAD_FORMAT;
  }
  Status result = STATUS_OK;
  for (;;) {
    Own<TaggedRecord> record;
    status = file.ReadNextChild(&record);
    if (status != RecordFile::RECORD_READ) {
      if (status.IsError()) result = status;  // the file told the console
      break;
    }
    const uint32_t tag = record->Tag();
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. With
    // mask 0b1010, tags 1 and 3 are read; others are passed over without counting as damage.
    if (tag >= 32 || !(tag_mask & (1u << tag))) continue;
    StoreFields fields;
    const ByteArray& payload = record->Payload();
    if (record->PayloadLength() > max_bytes ||
        !fields.Parse(payload.Data(), payload.Length(), file.TagSize(), file.LengthSize())) {
      ReportBadFile(io->Path(), texts.damaged);
      result = STATUS_BAD_FORMAT;
      continue;
    }
    const Status taken = take(context, tag, fields);
    if (taken == STATUS_BAD_FORMAT) {
      ReportBadFile(io->Path(), texts.broken);
      result = STATUS_BAD_FORMAT;
    } else if (taken.IsError()) {
      file.Close().Ignore();
      return taken;
    }
  }
  file.Close().Ignore();
  return result;
}

// With one-byte tags and two-byte lengths, 03 00 02 41 42 gives tag 3 with the two bytes "AB". The
// tag size must be 1 to 4 for the shift to be valid; at size 1 the flag bit is 0x80. Flag records
// are skipped, so Has does not find them.
bool StoreFields::Parse(const uint8_t* data, size_t length, size_t tag_size, size_t length_size) noexcept {
  count_ = 0;
  const uint32_t flag_bit = 1u << (tag_size * 8 - 1);
  size_t at = 0;
  while (at < length) {
    if (length - at < tag_size) return false;
    uint32_t tag = 0;
    for (size_t i = 0; i < tag_size; ++i) tag = tag << 8 | data[at++];
    // A flag record has neither length nor payload.
    if (tag & flag_bit) continue;
    if (length - at < length_size) return false;
    uint64_t size = 0;
    for (size_t i = 0; i < length_size; ++i) size = size << 8 | data[at++];
    // Compared with the bytes left rather than by adding size to at, a sum that a huge stored
    // length could wrap.
    if (size > length - at) return false;
    if (count_ == MAX_FIELDS) return false;
    fields_[count_++] = {tag, data + at, static_cast<size_t>(size)};
    at += static_cast<size_t>(size);
  }
  return true;
}

int StoreFields::Find(uint32_t tag) const noexcept {
  for (int i = 0; i < count_; ++i)
    if (fields_[i].tag == tag) return i;
  return -1;
}

// The view lies in the payload and has no closing NUL. An empty child looks like a missing one
// here; Has tells them apart.
std::string_view StoreFields::Text(uint32_t tag) const noexcept {
  const int i = Find(tag);
  if (i < 0 || fields_[i].length == 0) return {};
  return {reinterpret_cast<const char*>(fields_[i].data), fields_[i].length};
}

// The bytes 01 2C give 1 * 256 + 44 = 300. Short values are not sign-extended: a single FF is 255,
// not -1.
int64_t StoreFields::Int64(uint32_t tag) const noexcept {
  const int i = Find(tag);
  if (i < 0) return 0;
  uint64_t value = 0;
  for (size_t k = 0; k < fields_[i].length; ++k) value = value << 8 | fields_[i].data[k];
  return static_cast<int64_t>(value);
}

// ok is only ever lowered, so a caller can set it true once, read several texts and check it at
// the end.
Status ReadStoreText(const StoreFields& fields, uint32_t tag, ByteString* out, bool* ok) {
  const std::string_view t = fields.Text(tag);
  if (t.find('\0') != std::string_view::npos) *ok = false;
  // An absent or empty text takes no memory.
  if (t.empty()) return out->Set(nullptr);
  return out->Set(t.data(), static_cast<int>(t.size()));
}
