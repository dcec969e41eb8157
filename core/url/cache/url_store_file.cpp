#include "core/url/cache/url_store_file.h"

#include "core/base/console/bad_file_report.h"
#include "core/base/file/core_file.h"
#include "core/base/file/core_file_record_io.h"
#include "core/base/file/core_safe_file.h"
#include "core/base/strings/uni_string.h"

namespace {

// The record file closes its io when done; the safe file must stay open
// until it is committed.
class CommitLaterIo final : public CoreFileRecordIo {
 public:
  explicit CommitLaterIo(CoreFile* file) noexcept : CoreFileRecordIo(file) {}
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
  if (!file.Exists()) return STATUS_FILE_NOT_FOUND;
  const Status opened = file.Open(FILE_MODE_READ);
  if (opened == STATUS_NO_MEMORY) return opened;
  if (opened.IsError()) return STATUS_BAD_FORMAT;
  CoreFileRecordIo io(&file);
  const Status status = read(context, &io);
  file.Close().Ignore();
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
  RETURN_IF_ERROR(write(context, &io));
  if (had_file) {
    CoreFile old;
    RETURN_IF_ERROR(old.Construct(old_name.CStr(), folder_id));
    CoreFile current;
    RETURN_IF_ERROR(current.Construct(name, folder_id));
    RETURN_IF_ERROR(old.GetPortFile()->CopyFrom(current.GetPortFile()));
  }
  return file.Commit();
}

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
    if (deleted.IsError()) result = deleted;
  }
  return result;
}

Status ReadStoreRecords(RecordFileIo* io, uint32_t app_version, uint32_t tag_mask, size_t max_bytes,
                        const StoreFileTexts& texts, StoreRecordStep take, void* context) {
  RecordFile file;
  Status status = file.OpenForReading(io);
  if (status.IsError()) return status;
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
    if (tag >= 32 || !(tag_mask & (1u << tag))) continue;
    if (record->PayloadLength() > max_bytes || record->ReadChildren().IsError()) {
      ReportBadFile(io->Path(), texts.damaged);
      result = STATUS_BAD_FORMAT;
      continue;
    }
    const Status taken = take(context, *record);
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

Status ReadStoreText(const TaggedRecord& record, uint32_t tag, ByteString* out, bool* ok) {
  ByteArray bytes;
  RETURN_IF_ERROR(record.GetChildString(tag, bytes));
  const std::string_view t(reinterpret_cast<const char*>(bytes.Data()), bytes.Length());
  if (t.find('\0') != std::string_view::npos) *ok = false;
  return out->Set(t.data() ? t.data() : "", static_cast<int>(t.size()));
}
