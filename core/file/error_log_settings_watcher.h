// ErrorLogSettingsWatcher: keeps the console's error log in line with the
// three preferences that govern it ("Console Error Log Enabled", "Console
// Error Log Filter" and the "Console Error Log" file). One core message after
// any of them changes it rebuilds the filter and the ErrorLogWriter, so a
// burst of changes costs one rebuild. A failed rebuild keeps the previous
// writer and is retried after 2000 ms.
#pragma once

#include <cstdint>

#include "core/base/console/console_preferences.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/file/error_log_writer.h"

class MessageConsole;

class ErrorLogSettingsWatcher : public MessageListener {
 public:
  static constexpr uint32_t RETRY_DELAY_MS = 2000;

  // Neither is owned. The first rebuild is pending from the start.
  ErrorLogSettingsWatcher(MessageConsole* console, ConsolePreferences* preferences) noexcept
      : console_(console), preferences_(preferences) {}
  ErrorLogSettingsWatcher(const ErrorLogSettingsWatcher&) = delete;
  ErrorLogSettingsWatcher& operator=(const ErrorLogSettingsWatcher&) = delete;
  // Leaves the preferences and the main router and deletes the writer.
  ~ErrorLogSettingsWatcher() override;

  // Registers with the preferences, subscribes to message 200 and posts it
  // for the first build.
  Status Start();

  void OnStringChanged(int32_t group_id, int32_t index);
  void OnIntegerChanged(int32_t group_id, int32_t index);
  void OnFileChanged(int32_t index);

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  ErrorLogWriter* Writer() const noexcept { return writer_.get(); }
  bool RebuildPending() const noexcept { return pending_; }

 private:
  void RequestRebuild();
  // Raises; the previous writer stays until the new one is complete.
  void Rebuild();

  MessageConsole* console_;
  ConsolePreferences* preferences_;
  bool pending_ = true;
  Own<ErrorLogWriter> writer_;
};
