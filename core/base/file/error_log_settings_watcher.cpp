/*
 * Keeps an error log writer in step with the preferences. Changes to the enabled flag, the filter
 * or the log file do not rebuild at once: they post a message, and HandleMessage runs Rebuild when
 * it arrives. A failed rebuild is tried again after a delay.
 */
#include "core/base/file/error_log_settings_watcher.h"

#include "core/base/console/console_message_filter.h"
#include "core/base/file/error_log_writer.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/file/core_file.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"


namespace {

MessageRouter* MainRouter() { return Core::Exists() ? g_core.MainRouter() : nullptr; }

}  // namespace

ErrorLogSettingsWatcher::~ErrorLogSettingsWatcher() {
  if (preferences_) preferences_->RemoveWatcher(this);
  // Start may have failed halfway, so the destructor undoes both registrations whichever of them
  // were made.
  RouterUnsubscribeListener(MainRouter(), this);
  delete writer_;
}

Status ErrorLogSettingsWatcher::Start() {
  if (preferences_) {
    const Status added = preferences_->AddWatcher(this);
    if (added.IsError()) return added;
  }
  const Status subscribed = RouterSubscribe(MainRouter(), this, MSG_ERROR_LOG_SETTINGS, 0);
  if (subscribed.IsError()) return subscribed;
  // The first writer is built through the same message as later ones, not inside Start.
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
  // Several changes in a row share one rebuild, which reads the preferences only when it runs.
  if (pending_) return;
  // Only a message really on its way holds back later requests.
  pending_ = RouterPostWithDelay(MainRouter(), MSG_ERROR_LOG_SETTINGS, 0, 0, 0) == 1;
}

void ErrorLogSettingsWatcher::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  if (id != MSG_ERROR_LOG_SETTINGS) return;
  // Rebuild reports failure by raising; the frame turns that into a status, so the retry can be
  // posted here.
  const Status status = RecoveryFrame::Run([this] { Rebuild(); });
  if (status.IsOk()) return;
  if (status == STATUS_NO_MEMORY || status == STATUS_DISK_FULL || status == STATUS_LOW_MEMORY) {
    RecordErrorCondition(status).Ignore();
  }
  // The retry is the rebuild on its way; without it a later change must post.
  pending_ = RouterPostWithDelay(MainRouter(), MSG_ERROR_LOG_SETTINGS, first, second, RETRY_DELAY_MS) == 1;
}

void ErrorLogSettingsWatcher::Rebuild() {
  // Without preferences the log counts as disabled, so the code after the early return can use
  // preferences_ unchecked.
  const int32_t enabled =
      preferences_ ? preferences_->GetIntegerPref(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_ENABLED) : 0;
  if (!enabled) {
    delete writer_;
    writer_ = nullptr;
    pending_ = false;
    return;
  }
  // The guards own the file and the filter until Setup takes them, so a raise while the
  // preferences are read leaks neither.
  LocalGuard<CoreFile> file(new CoreFile());
  preferences_->GetFilePrefOrRaise(FILE_PREF_CONSOLE_ERROR_LOG, file.Get());
  LocalGuard<ConsoleMessageFilter> filter(new ConsoleMessageFilter(ConsoleMessageFilter::LEVEL_NOTHING));
  {
    UniString text;
    preferences_->GetStringPrefOrRaise(CONSOLE_PREF_GROUP_CORE, PREF_CONSOLE_ERROR_LOG_FILTER, &text);
    // Items the filter cannot read are left out; the log keeps the others.
    filter->Parse(text.CStr(), CONSOLE_SEVERITY_INFORMATION).Ignore();
  }
  auto* writer = new ErrorLogWriter();
  writer->Setup(file.Release(), filter.Release());
  // The old writer is dropped only once its successor is set up; a rebuild that raises earlier
  // leaves the old one at work.
  delete writer_;
  writer_ = writer;
  if (console_) writer_->AppendTo(console_->Listeners());
  // Reached only on success. After a raise, HandleMessage sets the flag from the outcome of the
  // retry post.
  pending_ = false;
}
