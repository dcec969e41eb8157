/*
 * Writes console messages that pass a filter to a log file as UTF-8 text. OnConsoleMessage
 * filters, and WriteEntry builds the whole entry in memory before it opens the file, so a failure
 * while building leaves the file untouched. The file is opened for appending and closed again for
 * each entry.
 */
#include "core/base/file/error_log_writer.h"

#include "core/base/strings/byte_string.h"
#include "core/base/file/core_file.h"
#include "core/base/time/calendar.h"
#include "core/base/time/current_time.h"
#include "core/base/time/date_template.h"

namespace {

// "+++ " D n Y, then h:m:s, each code after the byte 0xA7.
constexpr char ERROR_HEAD_TEMPLATE[] = "+++ \xA7" "D \xA7" "n \xA7" "Y \xA7" "h:\xA7" "m:\xA7" "s +++";
// The literal is split after each \xA7 because "D" is a hex digit and would be read as part of the
// escape.
constexpr char NOTICE_HEAD_TEMPLATE[] = "--- \xA7" "D \xA7" "n \xA7" "Y \xA7" "h:\xA7" "m:\xA7" "s ---";

// Empty or null text adds nothing, not even the label, so an entry without a URL has no "URL: "
// line.
Status AppendLine(ByteString* out, const char* label, const uni_char* text) {
  if (!text || !*text) return STATUS_OK;
  Status status = out->Append(label);
  ByteString utf8;
  if (status.IsOk()) status = utf8.SetUtf8(text);
  if (status.IsOk()) status = out->Append(utf8.CStr());
  if (status.IsOk()) status = out->AppendChar('\n');
  return status;
}

}  // namespace

bool FormatErrorLogHead(uint32_t seconds, int32_t severity, uni_char* buffer) noexcept {
  ParsedDate fields;
  // When local time cannot be worked out, the head shows UTC instead of failing.
  if (!SecondsToLocalCalendar(seconds, &fields)) SecondsToUtcCalendar(seconds, &fields);
  const char* head = severity >= CONSOLE_SEVERITY_ERROR ? ERROR_HEAD_TEMPLATE : NOTICE_HEAD_TEMPLATE;
  return FormatDateTemplate(fields, head, buffer, ERROR_LOG_HEAD_SIZE) == 1;
}

ErrorLogWriter::~ErrorLogWriter() {
  delete log_file_;
  delete filter_;
}

// Takes ownership of both objects and deletes the earlier pair, so neither may be passed in again.
void ErrorLogWriter::Setup(CoreFile* log_file, ConsoleMessageFilter* filter) noexcept {
  delete log_file_;
  delete filter_;
  log_file_ = log_file;
  filter_ = filter;
}

Status ErrorLogWriter::OnConsoleMessage(uint32_t /*sequence*/, const ConsoleEntry& entry) {
  // Messages that arrive before Setup, or that the filter rejects, count as handled.
  if (!log_file_ || !filter_ || !filter_->Passes(entry)) return STATUS_OK;
  return WriteEntry(entry);
}

Status ErrorLogWriter::WriteEntry(const ConsoleEntry& entry) {
  uni_char head[ERROR_LOG_HEAD_SIZE];
  if (!FormatErrorLogHead(entry.time, entry.severity, head)) return STATUS_ERROR;

  ByteString text;
  // The leading newline sets entries apart. The head follows, then source and severity on one
  // line, then the optional URL, context and message.
  Status status = text.AppendChar('\n');
  if (status.IsOk()) status = AppendLine(&text, "", head);
  if (status.IsOk()) status = text.Append(ConsoleSourceName(entry.source));
  if (status.IsOk()) status = text.AppendChar(' ');
  if (status.IsOk()) status = text.Append(ConsoleSeverityName(entry.severity));
  if (status.IsOk()) status = text.AppendChar('\n');
  if (status.IsOk()) status = AppendLine(&text, "URL: ", entry.url.CStr());
  if (status.IsOk()) status = AppendLine(&text, "Context: ", entry.context.CStr());
  if (status.IsOk()) status = AppendLine(&text, "", entry.message.CStr());
  if (status.IsError()) return status;

  status = log_file_->Open(FILE_MODE_APPEND | FILE_MODE_TEXT);
  if (status.IsError()) return status;
  status = log_file_->Write(text.CStr(), text.Length());
  // The file is closed even when the write failed; the write's error is then the one reported.
  const Status closed = log_file_->Close();
  return status.IsError() ? status : closed;
}
