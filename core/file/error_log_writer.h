// ErrorLogWriter: the console listener that copies the messages its filter
// passes into the error log file ("error.log" in the profile folder unless
// the preferences name another). Each entry opens with a head line:
// "+++ 06 Nov 1994 08:49:37 +++" for errors and critical messages, the same
// with "---" for verbose and information ones. The file is opened for each
// entry and closed after it, so nothing written is lost with the process.
#pragma once

#include <cstdint>

#include "core/base/console/console_listener.h"
#include "core/base/console/console_message_filter.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/file/core_file.h"

class ErrorLogWriter : public ConsoleListener {
 public:
  ErrorLogWriter() noexcept = default;

  // Takes over the file object and the filter (either may be null: without
  // a file nothing is written, without a filter nothing passes).
  void Setup(Own<CoreFile> log_file, Own<ConsoleMessageFilter> filter) noexcept;

  // Writes the entry when the filter passes it: STATUS_OK, or the file's
  // status.
  Status OnConsoleMessage(uint32_t sequence, const ConsoleEntry& entry) override;

  const CoreFile* LogFile() const noexcept { return log_file_.get(); }
  const ConsoleMessageFilter* Filter() const noexcept { return filter_.get(); }

 private:
  Status WriteEntry(const ConsoleEntry& entry);

  Own<CoreFile> log_file_;
  Own<ConsoleMessageFilter> filter_;
};

// The head line of an entry, without line breaks, into a buffer of at least
// ERROR_LOG_HEAD_SIZE units; false when the time cannot be written.
inline constexpr int ERROR_LOG_HEAD_SIZE = 40;
[[nodiscard]] bool FormatErrorLogHead(uint32_t seconds, int32_t severity, uni_char* buffer) noexcept;
