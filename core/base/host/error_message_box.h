// ShowErrorMessageBox and its hooks: the core asks for an error box by string
// ids, and the embedding layer, which owns windows and the host, shows it.
// Until then (or without a host) the request goes to the console log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/base/strings/uni_char.h"

struct ErrorMessageBoxRequest {
  int32_t title_id;  // 0: the default title
  int32_t text_id;
  void* window;      // the owner window, or null
  // Texts the message names (a URL, a detail line), in order.
  const uni_char* const* arguments;
  size_t argument_count;
};

// Installed by the embedding layer.
class MessageBoxHook {
 public:
  virtual ~MessageBoxHook();
  // Answers the button the user chose.
  virtual int32_t ShowErrorBox(const ErrorMessageBoxRequest& request) = 0;
};

// Installed by the message console, which resolves the ids to texts.
class ErrorConsoleHook {
 public:
  virtual ~ErrorConsoleHook();
  virtual void LogErrorMessage(const ErrorMessageBoxRequest& request) = 0;
};

// Hooks stay with their installers; null removes one. Core thread only.
void SetMessageBoxHook(MessageBoxHook* hook);
void SetErrorConsoleHook(ErrorConsoleHook* hook);

// Shows the box through the message-box hook and answers its answer; without
// that hook it logs through the console hook (or does nothing) and answers 0.
int32_t ShowErrorMessageBox(int32_t title_id, int32_t text_id, void* window = nullptr,
                            std::initializer_list<const uni_char*> arguments = {});
