#include "core/base/host/error_message_box.h"

namespace {

MessageBoxHook* g_message_box_hook = nullptr;
ErrorConsoleHook* g_error_console_hook = nullptr;

}  // namespace

MessageBoxHook::~MessageBoxHook() = default;
ErrorConsoleHook::~ErrorConsoleHook() = default;

void SetMessageBoxHook(MessageBoxHook* hook) { g_message_box_hook = hook; }
void SetErrorConsoleHook(ErrorConsoleHook* hook) { g_error_console_hook = hook; }

int32_t ShowErrorMessageBox(int32_t title_id, int32_t text_id, void* window,
                            std::initializer_list<const uni_char*> arguments) {
  ErrorMessageBoxRequest request{title_id, text_id, window, arguments.begin(), arguments.size()};
  if (g_message_box_hook) return g_message_box_hook->ShowErrorBox(request);
  if (g_error_console_hook) g_error_console_hook->LogErrorMessage(request);
  return 0;
}
