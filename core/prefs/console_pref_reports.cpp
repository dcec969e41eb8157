/*
 * Words two kinds of preference report as error entries for the core's message console. Each
 * override passes Report a lambda that fills in context and message; Report looks up the console,
 * runs the lambda inside a recovery frame and adds the finished entry.
 */
#include "core/prefs/console_pref_reports.h"

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"

namespace {

// A report that cannot be made for lack of memory is dropped; the caller
// goes on either way.
template <typename Fill>
void Report(int32_t source, Fill fill) noexcept {
  MessageConsole* console = GetCoreConsole();
  // Leaves before fill runs, so no text is built when nobody can show it.
  if (!console) return;
  // The OrRaise calls in fill end in this frame as a status instead of passing through Report,
  // which is noexcept.
  Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = source;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    fill(&entry);
    console->AddMessage(entry);
  });
  // Running out of memory is recorded; another error status is dropped without a trace.
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
}

}  // namespace

void ConsoleSiteOverrideLog::Refused(const char* host, const char* entry, const char* reason) {
  Report(CONSOLE_SOURCE_NETWORK, [&](ConsoleEntry* message) {
    message->context.SetFrom8OrRaise("Site preferences");
    // Entry "X=1", host "example.com" and a null reason give: Refused "X=1" for "example.com": not
    // allowed.
    message->message.SetFrom8OrRaise("Refused \"");
    UniString text;
    text.SetFromUtf8OrRaise(entry ? entry : "");
    message->message.AppendOrRaise(text.CStr());
    message->message.Append8OrRaise("\" for \"");
    text.SetFromUtf8OrRaise(host ? host : "");
    message->message.AppendOrRaise(text.CStr());
    message->message.Append8OrRaise("\": ");
    message->message.Append8OrRaise(reason ? reason : "not allowed");
  });
}

void ConsoleDebuggerProxyWarning::ProxyHostNotLoopback(const uni_char* host) {
  Report(CONSOLE_SOURCE_INTERNAL, [&](ConsoleEntry* message) {
    message->context.SetFrom8OrRaise("Debugger");
    message->message.SetFrom8OrRaise("The debugger proxy \"");
    // This host is already in uni_char, so it needs no conversion from UTF-8; null shows as empty
    // quotes.
    message->message.AppendOrRaise(host ? host : u"");
    message->message.Append8OrRaise("\" is not on this device: that host can control every page.");
  });
}
