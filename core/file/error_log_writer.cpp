/*
 * Turns console messages into text entries appended to the error log file. The console calls the
 * listener method, which drops entries while the file or the filter is unset or the filter refuses
 * them. Passed entries are built whole in memory and then written in one call between an open and
 * a close, so a failure while building leaves the file untouched.
 */
#include "core/file/error_log_writer.h"

#include <utility>

#include "core/base/strings/byte_string.h"
#include "core/file/core_file.h"
#include "core/base/time/calendar.h"
#include "core/base/time/current_time.h"
#include "core/base/time/date_template.h"

namespace {

// "+++ " D n Y, then h:m:s, each code after the byte 0xA7.
constexpr char ERROR_HEAD_TEMPLATE[] = "+++ \xA7" "D \xA7" "n \xA7" "Y \xA7" "h:\xA7" "m:\xA7" "s +++";
constexpr char NOTICE_HEAD_TEMPLATE[] = "--- \xA7" "D \xA7" "n \xA7" "Y \xA7" "h:\xA7" "m:\xA7" "s ---";

Status AppendLine(ByteString* out, const char* label, const uni_char* text) {
  // A null or empty text adds nothing, not even its label, so an entry without a URL has no "URL:
  // " line.
  if (!text || !*text) return STATUS_OK;
  RETURN_IF_ERROR(out->Append(label));
  ByteString utf8;
  RETURN_IF_ERROR(utf8.SetUtf8(text));
  RETURN_IF_ERROR(out->Append(utf8.CStr()));
  return out->AppendChar('\n');
}

}  // namespace

bool FormatErrorLogHead(uint32_t seconds, int32_t severity, uni_char* buffer) noexcept {
  ParsedDate fields;
  // When the local conversion fails, the head shows UTC rather than failing.
  if (!SecondsToLocalCalendar(seconds, &fields)) SecondsToUtcCalendar(seconds, &fields);
  const char* head = severity >= CONSOLE_SEVERITY_ERROR ? ERROR_HEAD_TEMPLATE : NOTICE_HEAD_TEMPLATE;
  // A head such as "+++ 06 Nov 1994 08:49:37 +++" takes 28 units, which with its terminator fits
  // the buffer of 40.
  return FormatDateTemplate(fields, head, buffer, ERROR_LOG_HEAD_SIZE) == 1;
}

void ErrorLogWriter::Setup(Own<CoreFile> log_file, Own<ConsoleMessageFilter> filter) noexcept {
  log_file_ = std::move(log_file);
  filter_ = std::move(filter);
}

Status ErrorLogWriter::OnConsoleMessage(uint32_t /*sequence*/, const ConsoleEntry& entry) {
  if (!log_file_ || !filter_ || !filter_->Passes(entry)) return STATUS_OK;
  return WriteEntry(entry);
}

Status ErrorLogWriter::WriteEntry(const ConsoleEntry& entry) {
  uni_char head[ERROR_LOG_HEAD_SIZE];
  if (!FormatErrorLogHead(entry.time, entry.severity, head)) return STATUS_ERROR;

  ByteString text;
  RETURN_IF_ERROR(text.AppendChar('\n'));
  RETURN_IF_ERROR(AppendLine(&text, "", head));
  RETURN_IF_ERROR(text.Append(ConsoleSourceName(entry.source)));
  RETURN_IF_ERROR(text.AppendChar(' '));
  RETURN_IF_ERROR(text.Append(ConsoleSeverityName(entry.severity)));
  RETURN_IF_ERROR(text.AppendChar('\n'));
  RETURN_IF_ERROR(AppendLine(&text, "URL: ", entry.url.CStr()));
  RETURN_IF_ERROR(AppendLine(&text, "Context: ", entry.context.CStr()));
  RETURN_IF_ERROR(AppendLine(&text, "", entry.message.CStr()));

  RETURN_IF_ERROR(log_file_->Open(FILE_MODE_APPEND | FILE_MODE_TEXT));
  const Status status = log_file_->Write(text.CStr(), text.Length());
  // Close runs even after a failed write, and the write's error then takes precedence over the
  // close's.
  const Status closed = log_file_->Close();
  return status.IsError() ? status : closed;
}
