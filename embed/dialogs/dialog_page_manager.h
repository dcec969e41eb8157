// DialogPageManager: the open internal dialog pages (dialog_page.h), one
// at most per window that asked. It opens a request as a page, takes the
// pages' "htmldialog" calls, and closes pages with their owner or their
// own window. It lives in the embedding module.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "embed/dialogs/dialog_page.h"
#include "embed/dialogs/dialog_page_scripts.h"

class DruvInstance;
class DruvWindow;
struct DruvHostMessage;

// A page's own request (code 32): the page it names, its text and whom to
// answer.
struct DruvCustomDialog {
  const char* page_name = nullptr;
  const char* message = nullptr;
  DruvAnswerFunction answer = nullptr;
  void* context = nullptr;
};

class DialogPageManager {
 public:
  static constexpr const char* FUNCTION_NAME = "htmldialog";
  static constexpr const char* FUNCTION_SIGNATURE = "--";
  // The host may show a page window once it is open.
  static constexpr int32_t CODE_PAGE_OPENED = 33;
  static constexpr int32_t BAD_THIS = 64;

  DialogPageManager() noexcept = default;
  // Every page closed, as CloseAll does.
  ~DialogPageManager();
  DialogPageManager(const DialogPageManager&) = delete;
  DialogPageManager& operator=(const DialogPageManager&) = delete;

  // Registers "htmldialog" with the script side when there is one.
  [[nodiscard]] Status Init();
  // The embedding module's manager; null outside its life.
  static DialogPageManager* Current();

  // A dialog request (host message 31, or 26 for an insecure form) shown
  // as a page over the owner: 0, -2 when memory runs out, -1 otherwise
  // (also while the owner has a page or without the script side); the
  // request is then not answered here.
  int32_t OpenDialog(DruvInstance* instance, DruvWindow* owner, int32_t code,
                     const DruvHostMessage& request);
  // The same for a page's own request, which fills its owner window.
  int32_t OpenCustomDialog(DruvInstance* instance, DruvWindow* owner,
                           const DruvCustomDialog& request);

  // A credential question (host message 5) as a page; the host is not
  // told of its window.
  int32_t OpenAuthDialog(DruvInstance* instance, DruvWindow* owner, const DruvHostMessage& request);

  // A menu over the owner at the request's point.
  int32_t OpenPopupMenu(DruvInstance* instance, DruvWindow* owner, const DruvMenuRequest& request);
  // The owner's open native edit (host message 28) as a keyboard page.
  int32_t OpenKeyboard(DruvInstance* instance, DruvWindow* owner);

  // A page's call: 0, or BAD_THIS when the first argument is no window
  // object; calls that name no open page of the calling window do nothing.
  int32_t HandleScriptCall(const DialogScriptCall& call);

  // The host answers the page over the window, or shown in it, from its
  // own dialog: the values are the page's result from the third argument
  // on; an answered page goes. False when the window has no page.
  bool AnswerFromHost(DruvWindow* window, const DialogValue* values, int32_t count);

  // The pages of the owner (every page for null) refuse their requests
  // and go.
  void CloseAll(DruvWindow* owner);
  // The page shown in that window goes without answering: the window is
  // going itself.
  void CloseForWindow(DruvWindow* page_window);
  DialogPage* FindByOwner(DruvWindow* owner) const;
  DialogPage* FindByPageWindow(DruvWindow* page_window) const;
  // Pages of other requests than a non-zero code are hidden, the others
  // shown and focused.
  void SyncToRequest(int32_t code);
  int32_t Count() const { return pages_.Count(); }

 private:
  int32_t Open(DruvInstance* instance, DruvWindow* owner, Own<DialogPage> page, bool fill_owner,
               bool announce, int32_t x = 0, int32_t y = 0);
  // Unlinks and deletes the page; its window goes later when it is the one
  // whose script runs now.
  void Remove(DialogPage* page, bool window_runs);

  ListHead pages_;
  bool registered_ = false;
};
