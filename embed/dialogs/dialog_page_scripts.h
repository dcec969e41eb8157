// What the internal dialog pages need of the script side: the native
// function "htmldialog" their pages call, registered for internal pages
// only, and a later call of a page's own function with the texts it asked
// for. The DOM installs it; without it no request is shown as a page and
// every request takes its native path.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class BrowserWindow;

// One argument of a call either way. Texts are UTF-8 and live as long as
// the call.
struct DialogValue {
  enum Kind : int32_t { NONE, NUMBER, TEXT, OBJECT, FUNCTION };
  Kind kind = NONE;
  double number = 0;
  std::string_view text;
  // The script's own object of an OBJECT or FUNCTION value.
  void* object = nullptr;

  static DialogValue Number(double value) { return {NUMBER, value, {}, nullptr}; }
  static DialogValue Text(std::string_view value) { return {TEXT, 0, value, nullptr}; }
};

// A page's call of "htmldialog", as the script side hands it over.
struct DialogScriptCall {
  // The window whose document's script made the call, and that document's
  // URL.
  BrowserWindow* window = nullptr;
  std::u16string_view document_url;
  // The calling script's environment, for a later call of a function.
  void* environment = nullptr;
  const DialogValue* arguments = nullptr;
  int32_t count = 0;
};

class DialogPageScripts {
 public:
  virtual ~DialogPageScripts() = default;
  // The native function of internal pages, with its argument signature;
  // calls reach DialogPageManager::HandleScriptCall.
  [[nodiscard]] virtual Status RegisterFunction(const char* name, const char* signature) = 0;
  virtual void UnregisterFunction(const char* name) = 0;
  // Calls the page's function later with the values, copied.
  [[nodiscard]] virtual Status CallFunction(void* environment, void* function,
                                            const DialogValue* values, int32_t count) = 0;
};

// Not owned; null removes.
void DruvSetDialogPageScripts(DialogPageScripts* scripts);
DialogPageScripts* DruvDialogPageScripts();
