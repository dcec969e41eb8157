// DialogPage: a dialog request shown as one of the profile's own HTML
// pages, in a small embedded window of its own over the window that asked.
// The page's script asks for the texts to show (Fill) and gives the user's
// choice (Result) through "htmldialog"; the request is answered exactly
// once, by the result or by the page's closing (Closed).
//
// A page answers only its own window's script: its URL carries a random
// token, and the manager takes calls only from the page's window, of the
// dialog window type, showing that URL.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"
#include "embed/dialogs/dialog_page_scripts.h"
#include "embed/listeners/druv_pending_requests.h"

class DruvInstance;
class DruvWindow;
struct DruvHostMessage;

// What a page shows and whom it answers, copied from the request.
struct DialogRequest {
  int32_t code = 31;
  int32_t kind = 0;
  ByteString title;
  ByteString message;
  ByteString default_text;
  ByteString further_text;
  int32_t buttons = 0;
  DruvAnswerFunction answer = nullptr;
  void* context = nullptr;
  // Kind 7: each certificate's first text, and the store's remarks.
  Own<ByteString[]> certificates;
  int32_t certificate_count = 0;
  Own<ByteString[]> remarks;
  int32_t remark_count = 0;
  // A custom request's own page, a plain name in the profile root.
  ByteString page_name;

  // The words of a dialog request (host message 31). STATUS_NO_MEMORY.
  [[nodiscard]] Status CopyFrom(const DruvHostMessage& message);
};

class DialogPage : public ListItem {
 public:
  static constexpr int32_t PAGE_WINDOW_TYPE = 18;
  static constexpr int32_t CUSTOM_KIND = 13;
  static constexpr int32_t CODE_CUSTOM = 32;
  static constexpr int32_t CODE_CONTEXT_MENU = 25;
  static constexpr int32_t CODE_AUTHENTICATION = 5;
  static constexpr int32_t CODE_INSECURE_FORM = 26;
  static constexpr int32_t INSECURE_FORM_KIND = 258;
  // Random bytes of a page's token.
  static constexpr int TOKEN_BYTES = 16;

  DialogPage(DruvInstance* instance, Own<DialogRequest> request) noexcept;
  // Destroys the page window; the request is not answered here.
  ~DialogPage() override;
  DialogPage(const DialogPage&) = delete;
  DialogPage& operator=(const DialogPage&) = delete;

  // The page's file for a request: by kind, or a custom request's own
  // name; null for a request no page shows (a custom name that is not a
  // plain file name, a file choice).
  static const char* PageFileFor(const DialogRequest& request);
  // Where the page goes in its owner of that size: 20 pixels smaller than
  // a screen below 500 pixels, else 480, centred; a context menu's at its
  // point.
  static PixelRect Place(int32_t owner_width, int32_t owner_height, int32_t code, int32_t x,
                         int32_t y);

  // Makes the page window over the owner and loads the page: 0, -2 without
  // the owner's view or memory, -1 otherwise.
  int32_t Open(DruvWindow* owner, int32_t x, int32_t y);

  // The page asks for its texts: the page's function is called with them.
  // 0, or the call's failure.
  virtual int32_t Fill(void* environment, void* function);
  // The page gives the user's choice: arguments from the third on.
  virtual void Result(const DialogValue* arguments, int32_t count);
  // The page goes without a result: the request is refused.
  virtual void Closed();

  DruvWindow* Owner() const { return owner_; }
  DruvWindow* PageWindow() const { return page_window_; }
  int32_t RequestCode() const { return request_->code; }
  const DialogRequest& Request() const { return *request_; }
  std::string_view Token() const { return {token_, TOKEN_BYTES * 2}; }
  const UniString& PageUrl() const { return url_; }
  bool Answered() const { return answered_; }
  // The page window leaves the page's care, which then destroys nothing.
  DruvWindow* ReleasePageWindow() {
    DruvWindow* window = page_window_;
    page_window_ = nullptr;
    return window;
  }
  DialogPage* NextPage() const { return static_cast<DialogPage*>(Next()); }

 protected:
  // The request's answer, told once.
  void Answer(int32_t button, const char* text);
  DialogRequest& MutableRequest() { return *request_; }
  bool HasRequest() const { return request_ != nullptr; }
  DruvInstance* Instance() const { return instance_; }
  void MarkAnswered() { answered_ = true; }

 private:
  DruvInstance* instance_;
  Own<DialogRequest> request_;
  DruvWindow* owner_ = nullptr;
  DruvWindow* page_window_ = nullptr;
  UniString url_;
  char token_[TOKEN_BYTES * 2 + 1] = {};
  bool answered_ = false;
};

// The question whether a form goes out insecurely (host message 26): the
// page shows its text, and only "ok" sends the form.
class InsecureFormPage final : public DialogPage {
 public:
  InsecureFormPage(DruvInstance* instance, Own<DialogRequest> request) noexcept
      : DialogPage(instance, std::move(request)) {}
  // The words of message 26: the question's id and its text.
  [[nodiscard]] static Status CopyRequest(const DruvHostMessage& message, DialogRequest* request);

  int32_t Fill(void* environment, void* function) override;
  void Result(const DialogValue* arguments, int32_t count) override;
};

// A menu's request: where it opens, which item groups it offers, and whom
// to tell the chosen item (with the page window).
struct DruvMenuRequest {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t flags = 0;
  void (*answer)(void* context, void* page_window, int32_t item) = nullptr;
  void* context = nullptr;
};

// A menu on "popupmenu.xhtml" at the request's point: the page gets the ids
// of the items the request's flags offer and gives back the chosen one.
class PopupMenuPage final : public DialogPage {
 public:
  static constexpr int32_t NO_ITEM = 0x7FFF;

  PopupMenuPage(DruvInstance* instance, Own<DialogRequest> request,
                const DruvMenuRequest& menu) noexcept
      : DialogPage(instance, std::move(request)), menu_(menu) {}

  int32_t Fill(void* environment, void* function) override;
  void Result(const DialogValue* arguments, int32_t count) override;
  void Closed() override;
  const DruvMenuRequest& Menu() const { return menu_; }

 private:
  void Choose(int32_t item);

  DruvMenuRequest menu_;
};

// The native text editing of a field (host message 28) on
// "keyboard.html": "ok" gives the page's text to the owner's open edit,
// which then closes; anything else closes it without text.
class KeyboardPage final : public DialogPage {
 public:
  static constexpr int32_t CODE_NATIVE_EDIT = 28;

  KeyboardPage(DruvInstance* instance, Own<DialogRequest> request) noexcept
      : DialogPage(instance, std::move(request)) {}

  // The page asks for nothing.
  int32_t Fill(void*, void*) override { return -1; }
  void Result(const DialogValue* arguments, int32_t count) override;
  void Closed() override;

 private:
  // The owner's open edit gets the text (none for null) and closes.
  void EndEdit(const char* text);
};

// A credential question (host message 5) on "authdialog.html": the
// server's name and port, its text, the realm, the message and the
// message id go to the page; "ok" gives the user name and password.
class AuthDialogPage final : public DialogPage {
 public:
  explicit AuthDialogPage(DruvInstance* instance) noexcept;
  ~AuthDialogPage() override;

  // The words of message 5; STATUS_NO_MEMORY.
  [[nodiscard]] Status CopyFrom(const DruvHostMessage& message);

  int32_t Fill(void* environment, void* function) override;
  void Result(const DialogValue* arguments, int32_t count) override;
  void Closed() override;

 private:
  uintptr_t id_ = 0;
  intptr_t port_ = 0;
  intptr_t message_id_ = 0;
  ByteString server_;
  ByteString server_text_;
  ByteString realm_;
  ByteString message_;
};
