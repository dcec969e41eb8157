/*
 * Turns the stored bytes of a MIME message into its display. MimeDecodingContent::CatchUp copies
 * the bytes not yet fed to MimeMessageProcess::Feed, which gathers the header block, has the
 * installed maker build the part from it and passes the rest on. The maker is one pointer shared
 * by all messages; a process that needs it before it is installed fails for good. Any failure is
 * kept in failed_, returned from then on, and makes CatchUp drop the process.
 */
#include "core/url/resource/mime_message_process.h"

#include <algorithm>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"

namespace {

MimeMessagePartMaker g_part_maker = nullptr;

// Security levels that mean no secure channel.
constexpr int LEVEL_NONE = 0;
constexpr int LEVEL_NO_SESSION = 10;

// Reporting is best effort: the raising string setters run inside the recovery frame, so a failure
// here comes back as a status and MakePart still returns its own error.
void NameLongHeaderBlock(const UrlHandle& message) {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    if (!message.IsEmpty()) {
      const ByteString& name = message.Record()->Name();
      entry.url.SetFromUtf8OrRaise(name.CStr(), name.Length());
    }
    entry.message.SetFrom8OrRaise("MIME message refused: header block over 64 KB");
    console->AddMessage(entry);
  });
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
}

}  // namespace

void SetMimeMessagePartMaker(MimeMessagePartMaker maker) noexcept { g_part_maker = maker; }
bool HasMimeMessagePartMaker() noexcept { return g_part_maker != nullptr; }

MimeMessageSettings MimeMessageSettings::ForMessage(const UrlHandle& message) {
  MimeMessageSettings settings;
  const int type = message.GetIntAttribute(URL_INT_REAL_TYPE);
  settings.part_url_type = type == URL_TYPE_NEWS    ? URL_TYPE_NEWS_PART
                           : type == URL_TYPE_SNEWS ? URL_TYPE_SNEWS_PART
                                                    : URL_TYPE_ATTACHMENT;
  settings.storage_kind = message.GetIntAttribute(URL_INT_STORAGE_KIND);
  const int level = message.GetIntAttribute(URL_INT_SECURITY_LEVEL);
  // Levels 0 and 10 give false, any other level true.
  settings.secure = level != LEVEL_NONE && level != LEVEL_NO_SESSION;
  return settings;
}

// For "A: b\r\n\r\nX" the CR at offset 6 follows a line feed and precedes another, so *end is 6
// and *line_break 2. The block keeps its last CR LF and the body starts at 8. An empty line at
// offset 0 gives an empty block.
bool MimeMessageProcess::FindHeaderEnd(size_t* end, size_t* line_break) {
  const uint8_t* bytes = header_.Data();
  const size_t length = header_.Length();
  for (size_t i = scan_from_; i < length; ++i) {
    if (i > 0 && bytes[i - 1] != '\n') continue;
    if (bytes[i] == '\n') {
      *end = i;
      *line_break = 1;
      return true;
    }
    if (bytes[i] != '\r') continue;
    if (i + 1 == length) {
      // A CR at the end may still become an empty line.
      scan_from_ = i;
      return false;
    }
    if (bytes[i + 1] == '\n') {
      *end = i;
      *line_break = 2;
      return true;
    }
  }
  // The next call looks back one byte from here, so a line feed that ended this chunk still marks
  // a line start.
  scan_from_ = length;
  return false;
}

Status MimeMessageProcess::Fail(Status status) {
  failed_ = status;
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  return status;
}

Status MimeMessageProcess::MakePart(size_t header_length) {
  if (header_length > NV_MAX_HEADER_BLOCK) {
    NameLongHeaderBlock(message_);
    return Fail(STATUS_OUT_OF_RANGE);
  }
  if (!g_part_maker) return Fail(STATUS_NOT_SUPPORTED);
  const std::string_view block(reinterpret_cast<const char*>(header_.Data()), header_length);
  const Status made = g_part_maker(block, settings_, message_, &part_);
  // A maker that reports success but leaves no part counts as out of memory, so STATUS_OK from
  // here guarantees that part_ is set.
  if (made != STATUS_OK || !part_) {
    part_.reset();
    return Fail(made != STATUS_OK ? made : STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

Status MimeMessageProcess::Feed(const uint8_t* data, size_t size) {
  if (failed_ != STATUS_OK) return failed_;
  if (finished_) return STATUS_NOT_ALLOWED;
  if (size == 0) return STATUS_OK;
  if (!part_) {
    if (header_.Write(data, size) != STATUS_OK) return Fail(STATUS_NO_MEMORY);
    size_t end = 0;
    size_t line_break = 0;
    if (!FindHeaderEnd(&end, &line_break)) {
      // Kept whole until the empty line; past the limit it cannot come right.
      if (header_.Length() > NV_MAX_HEADER_BLOCK + 2) return MakePart(header_.Length());
      return STATUS_OK;
    }
    RETURN_IF_ERROR(MakePart(end));
    // From here data points into header_, so the buffer may be freed only after the part has taken
    // the bytes.
    data = header_.Data() + end + line_break;
    size = header_.Length() - end - line_break;
    if (size == 0) {
      header_.Free();
      return STATUS_OK;
    }
  }
  Status status = part_->Feed(data, size);
  header_.Free();
  if (status == STATUS_OK) status = part_->Display();
  return status == STATUS_OK ? STATUS_OK : Fail(status);
}

Status MimeMessageProcess::Finish() {
  if (failed_ != STATUS_OK) return failed_;
  if (finished_) return STATUS_OK;
  finished_ = true;
  if (!part_) {
    // A message without any bytes reaches the maker with an empty block.
    RETURN_IF_ERROR(MakePart(header_.Length()));
    header_.Free();
  }
  Status status = part_->Finish();
  if (status == STATUS_OK) status = part_->Display();
  return status == STATUS_OK ? STATUS_OK : Fail(status);
}

Status MimeDecodingContent::Begin(const UrlHandle& message) {
  process_ = MakeOwn<MimeMessageProcess>(message, MimeMessageSettings::ForMessage(message));
  return process_ ? STATUS_OK : STATUS_NO_MEMORY;
}

// The raw content is finished first, because CatchUp finishes the process only once the raw
// content says it is complete.
Status MimeDecodingContent::Finish() {
  if (raw_) raw_->Finish();
  return CatchUp();
}

Status MimeDecodingContent::End(Status status) noexcept {
  process_.reset();
  return status;
}

Status MimeDecodingContent::CatchUp() {
  if (!process_ || !raw_) return STATUS_OK;
  uint8_t buffer[4096];
  while (fed_ < raw_->Size()) {
    const size_t n = raw_->CopyAt(fed_, buffer, sizeof buffer);
    // fed_ would not move on, so the loop would never end.
    if (n == 0) break;
    fed_ += n;
    const Status fed = process_->Feed(buffer, n);
    // Done before the status is looked at, so the message bytes are cleared from the stack on
    // failure too.
    WipeBytes(buffer, n);
    if (fed != STATUS_OK) return End(fed);
  }
  if (!raw_->IsFinished()) return STATUS_OK;
  return End(process_->Finish());
}
