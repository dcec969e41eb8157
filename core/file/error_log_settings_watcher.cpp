/*
 * Turns preference changes into rebuilds of the error-log writer by way of a message to itself on
 * the main router. While pending_ is set a message is taken to be on its way, and further changes
 * rely on it. Handling the message reads the preferences afresh, then clears the flag on success
 * or posts a delayed retry on failure.
 */
#include "core/file/error_log_settings_watcher.h"

#include <utility>

#include "core/base/console/console_message_filter.h"
#include "core/file/error_log_writer.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/file/core_file.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"

namespace {

// Null when the core does not exist, so that g_core is not touched then, for instance from the
// destructor.
MessageRouter* MainRouter() { return Core::Exists() ? g_core.MainRouter() : nullptr; }

}  // namespace

ErrorLogSettingsWatcher::~ErrorLogSettingsWatcher() {
  if (preferences_) preferences_->RemoveWatcher(this);
  RouterUnsubscribeListener(MainRouter(), this);
}

Status ErrorLogSettingsWatcher::Start() {
  if (preferences_) RETURN_IF_ERROR(preferences_->AddWatcher(this));
  RETURN_IF_ERROR(RouterSubscribe(MainRouter(), this, MSG_ERROR_LOG_SETTINGS, 0));
  // Posted directly, because pending_ starts out true and RequestRebuild would return without
  // posting.
  RouterPostWithDelay(MainRouter(), MSG_ERROR_LOG_SETTINGS, 0, 0, 0);
  return STATUS_OK;
}

void ErrorLogSettingsWatcher::OnStringChanged(int32_t group_id, int32_t index) {
  if (group_id == CONSOLE_PREF_GROUP_CORE && index == PREF_CONSOLE_ERROR_LOG_FILTER) RequestRebuild();
}

void ErrorLogSettingsWatcher::OnIntegerChanged(int32_t group_id, int32_t index) {
  if (group_id == CONSOLE_PREF_GROUP_CORE && index == PREF_CONSOLE_ERROR_LOG_ENABLED) RequestRebuild();
}

void ErrorLogSettingsWatcher::OnFileChanged(int32_t index) {
  if (index == FILE_PREF_CONSOLE_ERROR_LOG) RequestRebuild();
}

void ErrorLogSettingsWatcher::RequestRebuild() {
  if (pending_) return;
  // Only a message really on its way holds back later requests.
  pending_ = RouterPostWithDelay(MainRouter(), MSG_ERROR_LOG_SETTINGS, 0, 0, 0) == 1;
}

void ErrorLogSettingsWatcher::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  if (id != MSG_ERROR_LOG_SETTINGS) return;
  // A raise inside Rebuild comes back as a status here, so that a retry can follow.
  const Status status = RecoveryFrame::Run([this] { Rebuild(); });
  if (status.IsOk()) return;
  if (status == STATUS_NO_MEMORY || status == STATUS_DISK_FULL || status == STATUS_LOW_MEMORY) {
    RecordErrorCondition(status).Ignore();
  }
  // The retry is the rebuild on its way; without it a later change must post.
  pending_ = RouterPostWithDelay(MainRouter(), MSG_ERROR_LOG_SETTINGS, first, second, RETRY_DELAY_MS) == 1;
}

void ErrorLogSettingsWatcher::Rebuild() {
  const int32_t enabled =
      preferences_ ? preferences_->GetIntegerPref(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_ENABLED) : 0;
  if (!enabled) {
    // Log switched off, or no preferences: the writer goes, and no message is needed until the
    // next change.
    writer_.reset();
    pending_ = false;
    return;
  }
  // preferences_ is not null from here on, since without it enabled is 0.
  Own<CoreFile> file = MakeOwn<CoreFile>();
  if (!file) RaiseNoMemory();
  preferences_->GetFilePrefOrRaise(FILE_PREF_CONSOLE_ERROR_LOG, file.get());
  Own<ConsoleMessageFilter> filter = MakeOwn<ConsoleMessageFilter>(ConsoleMessageFilter::LEVEL_NOTHING);
  if (!filter) RaiseNoMemory();
  {
    UniString text;
    preferences_->GetStringPrefOrRaise(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_FILTER, &text);
    // Items the filter cannot read are left out; the log keeps the others.
    filter->Parse(text.CStr(), CONSOLE_SEVERITY_INFORMATION).Ignore();
  }
  Own<ErrorLogWriter> writer = MakeOwn<ErrorLogWriter>();
  if (!writer) RaiseNoMemory();
  writer->Setup(std::move(file), std::move(filter));
  // The old writer is let go only here, after the steps above that may raise, so a failure in them
  // keeps it in place.
  writer_ = std::move(writer);
  if (console_) writer_->AppendTo(console_->Listeners());
  pending_ = false;
}
