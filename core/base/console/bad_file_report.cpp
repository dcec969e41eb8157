/*
 * Builds the entry inside a recovery frame, so that string copies that raise can be used from a
 * noexcept function.
 */
#include "core/base/console/bad_file_report.h"

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"

void ReportBadFile(const uni_char* path, const char* problem) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_INTERNAL;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.url.SetOrRaise(path);
    entry.message.SetFrom8OrRaise(problem);
    (void)console->AddMessage(entry);
  });
  // AddMessage's own answer is discarded inside the lambda, so it never reaches this check.
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}
