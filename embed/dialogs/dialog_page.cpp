/*
 * Shows the host's questions as HTML pages in embedded windows of their own and carries the page's
 * reply back. A request is filled from the words of a host message, Open picks the page file,
 * creates the window over the owner and loads the file with a random token in the fragment, Fill
 * hands the question to a script function of the page, and Result or Closed turns the outcome into
 * an answer. An answered mark shared by these paths lets a question be answered once, whichever of
 * them comes first. The derived pages keep this course but replace what is sent to the page and
 * who gets the answer: the authentication listener, the native edit bridge or the menu's own
 * callback.
 */
#include "embed/dialogs/dialog_page.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_window.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_module.h"
#include "core/security/crypto/random_pool.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_host_message.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_instance_listeners.h"

namespace {

// Values of a request's kind, which CopyFrom takes from the message's second word. PageFileFor
// maps them to page files once no code has decided the page.
constexpr int32_t KIND_COOKIE = 6;
constexpr int32_t KIND_PASSWORD = 8;
constexpr int32_t KIND_FILE = 9;
constexpr int32_t KIND_MENU = 256;
constexpr int32_t KIND_WINDOWS = 257;
// The most certificates or remarks a request may list.
constexpr intptr_t MAX_LIST = 1000;
// Window types a page window keeps.
constexpr int32_t KEPT_TYPES[] = {1, 9, 12};

// For functions that answer int32_t, where the Status has to leave as its number. The expression
// is evaluated once, and the do/while keeps the macro a single statement after an if.
#define RETURN_IF_ERROR_VALUE(expression)          \
  do {                                             \
    const Status status_ = (expression);           \
    if (status_.IsError()) return status_.Value(); \
  } while (false)

const char* TextOf(intptr_t word) { return reinterpret_cast<const char*>(word); }

// A null word becomes an empty text, so an absent text and an empty one look the same later; Fill
// tests lengths for that reason.
Status Copy(ByteString* to, intptr_t word) { return to->Set(word ? TextOf(word) : ""); }

// Compares a page's word without regard to case. The lengths must match first, so "okay" is not
// "ok", and the comparison is bounded by that length because the value comes as data and size. A
// number never matches.
bool Is(const DialogValue& value, const char* word) {
  return value.kind == DialogValue::TEXT && value.text.size() == std::strlen(word) &&
         strncasecmp(value.text.data(), word, value.text.size()) == 0;
}

// A page the request names itself stays a plain file of the profile root.
bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  // A separator would lead out of the profile root's own files, and a colon could name a drive or
  // a scheme.
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  // Two dots are refused anywhere in the name, so "a..b.html" is turned down as well.
  return name.find("..") == std::string_view::npos;
}

// The word that tells the page which form to show; it becomes the first argument in Fill. The
// result may point into the request, so it lasts only as long as the request's texts stay
// unchanged.
const char* KindName(const DialogRequest& request) {
  switch (request.kind) {
    case DIALOG_ALERT:
      return "alert";
    case DIALOG_PROMPT:
      return "prompt";
    case DIALOG_CONFIRM:
      return "confirm";
    // For these two kinds the message itself serves as the name, so the page receives it twice: as
    // name and as message.
    case 4:
    case 5:
      return request.message.CStr();
    case KIND_PASSWORD:
      return request.title.CStr();
    default:
      return "other";
  }
}

}  // namespace

// Reads the host's word array by position. The code is not among these words and keeps the value
// it had. The certificate lists are read only for the certificate kind; other kinds return before
// words 12 to 15 are touched.
Status DialogRequest::CopyFrom(const DruvHostMessage& words) {
  const intptr_t* w = words.words;
  kind = static_cast<int32_t>(w[1]);
  buttons = static_cast<int32_t>(w[7]);
  context = reinterpret_cast<void*>(w[8]);
  answer = reinterpret_cast<DruvAnswerFunction>(w[9]);
  RETURN_IF_ERROR(Copy(&title, w[2]));
  RETURN_IF_ERROR(Copy(&message, w[3]));
  RETURN_IF_ERROR(Copy(&default_text, w[4]));
  RETURN_IF_ERROR(Copy(&further_text, w[5]));
  if (kind != DIALOG_CERTIFICATE) return STATUS_OK;
  // A count without its array is taken as 0, so the loops below never follow a null list.
  const intptr_t count = w[13] ? w[12] : 0;
  const intptr_t lines = w[15] ? w[14] : 0;
  if (count < 0 || count > MAX_LIST || lines < 0 || lines > MAX_LIST) return STATUS_ERROR;
  // One element more than needed, so that an empty list still allocates something and a null
  // result can only mean that memory ran out.
  certificates = MakeOwnArray<ByteString>(static_cast<size_t>(count) + 1);
  remarks = MakeOwnArray<ByteString>(static_cast<size_t>(lines) + 1);
  if (!certificates || !remarks) return STATUS_NO_MEMORY;
  // A certificate record: its index, six texts and 0.
  const auto* records = reinterpret_cast<const intptr_t*>(w[13]);
  // Records are 8 words apart and the first text follows the index: record 0 gives word 1, record
  // 2 gives word 17.
  for (intptr_t i = 0; i < count; ++i) RETURN_IF_ERROR(Copy(&certificates[i], records[i * 8 + 1]));
  const auto* texts = reinterpret_cast<const intptr_t*>(w[15]);
  for (intptr_t i = 0; i < lines; ++i) RETURN_IF_ERROR(Copy(&remarks[i], texts[i]));
  // The counts are set last, after every copy has succeeded, because Fill walks the lists by them.
  certificate_count = static_cast<int32_t>(count);
  remark_count = static_cast<int32_t>(lines);
  return STATUS_OK;
}

DialogPage::DialogPage(DruvInstance* instance, Own<DialogRequest> request) noexcept
    : instance_(instance), request_(std::move(request)) {}

DialogPage::~DialogPage() {
  // The instance is asked first because the page's window may have gone before this object; a
  // handle it no longer lists must not be destroyed again. A window left by an Open that failed
  // halfway is also taken down here.
  if (page_window_ && instance_ && instance_->HasWindow(page_window_)) {
    static_cast<void>(instance_->DestroyWindow(ReleasePageWindow()));
  }
}

// The code is looked at before the kind, so a context menu gets its page whatever its kind says.
// Null means there is no page for the request, and Open then answers -1. A custom name points into
// the request and is not a copy.
const char* DialogPage::PageFileFor(const DialogRequest& request) {
  if (request.code == CODE_AUTHENTICATION) return "authdialog.html";
  if (request.code == CODE_CONTEXT_MENU) return "popupmenu.xhtml";
  if (request.code == KeyboardPage::CODE_NATIVE_EDIT) return "keyboard.html";
  if (request.code == CODE_CUSTOM) {
    return IsPlainName(request.page_name.CStr()) ? request.page_name.CStr() : nullptr;
  }
  switch (request.kind) {
    case KIND_COOKIE:
      return "askcookie.html";
    case DIALOG_CERTIFICATE:
      return "certaccept.html";
    case KIND_PASSWORD:
      return "askpasswd.html";
    // The file page lists folders; the native path does it.
    case KIND_FILE:
      return nullptr;
    case DIALOG_OFFLINE:
      return "confirm.html";
    case KIND_MENU:
      return "menu.html";
    case KIND_WINDOWS:
      return "windows.html";
    default:
      return "dialog.html";
  }
}

// Each side is 480, or the owner's side less 20 when that side is under 500. An owner of 800 by
// 600 gives 480 by 480 at (160, 60); one of 400 by 300 gives 380 by 280 at (10, 10). A context
// menu keeps the point it was asked for, and x and y are ignored otherwise.
PixelRect DialogPage::Place(int32_t owner_width, int32_t owner_height, int32_t code, int32_t x,
                            int32_t y) {
  const int32_t width = owner_width < 500 ? owner_width - 20 : 480;
  const int32_t height = owner_height < 500 ? owner_height - 20 : 480;
  if (code == CODE_CONTEXT_MENU) return PixelRect{x, y, width, height};
  return PixelRect{owner_width / 2 - width / 2, owner_height / 2 - height / 2, width, height};
}

// Returns 0 once the load has started. -2 means the owner has no host view, the window could not
// be created or the URL could not be built; other failures are -1. What can fail without a window
// is done first, so those failures create none.
int32_t DialogPage::Open(DruvWindow* owner, int32_t x, int32_t y) {
  const char* file = PageFileFor(*request_);
  if (!owner || !instance_ || !file) return -1;
  if (!owner->HostView()) return -2;
  uint8_t random[TOKEN_BYTES];
  if (RandomPool::TryBytes(random, sizeof random).IsError()) return -1;
  // Each byte writes two digits and a terminator, and the next byte overwrites that terminator, so
  // token_ needs 2 * TOKEN_BYTES + 1 characters.
  for (int i = 0; i < TOKEN_BYTES; ++i) std::snprintf(token_ + 2 * i, 3, "%02x", random[i]);
  FolderTable* folders = CurrentFolderTable();
  const uni_char* root = folders ? folders->GetPath(FOLDER_PROFILE_ROOT) : nullptr;
  if (!root || !*root) return -1;

  page_window_ = instance_->CreateWindowForView(owner->HostView());
  if (!page_window_) return -2;
  owner_ = owner;
  // Hidden before it is typed, placed and loaded; nothing further down in Open shows it again.
  if (PortWindow* port_window = page_window_->GetPortWindow()) port_window->Hide(0);
  if (BrowserWindow* browser = DruvBrowserWindowOf(page_window_)) {
    const int32_t type = browser->GetType();
    if (std::find(std::begin(KEPT_TYPES), std::end(KEPT_TYPES), type) == std::end(KEPT_TYPES)) {
      browser->SetType(PAGE_WINDOW_TYPE);
    }
  }
  PixelRect owner_rect{};
  owner->GetRect(&owner_rect);
  page_window_->SetRect(Place(owner_rect.width, owner_rect.height, request_->code, x, y));
  if (request_->code == HOST_CODE_DIALOG) {
    if (PortWindow* port_window = page_window_->GetPortWindow()) port_window->SetHasHostView(true);
  }

  // file:///profile/root/page.html#token, whatever separators the root has.
  if (url_.Set(u"file:///").IsError()) return -2;
  for (const uni_char* at = root; *at; ++at) {
    if (at == root && (*at == u'/' || *at == u'\\')) continue;
    if (url_.AppendChar(*at == u'\\' ? u'/' : *at).IsError()) return -2;
  }
  if (url_.Length() > 0 && url_.CStr()[url_.Length() - 1] != u'/' &&
      url_.AppendChar(u'/').IsError())
    return -2;
  if (url_.Append8(file).IsError() || url_.AppendChar(u'#').IsError() ||
      url_.Append8(token_).IsError()) {
    return -2;
  }
  char* utf8 = Utf16ToUtf8Dup(url_.CStr());
  if (!utf8) return -2;
  const int32_t opened = page_window_->LoadUrlDirect(utf8);
  CoreFree(utf8);
  return opened != 0 ? 0 : -1;
}

// Passes the answer to the host's function at most once. The text may belong to a local of Result,
// so it is valid only during the call.
void DialogPage::Answer(int32_t button, const char* text) {
  if (answered_) return;
  // Marked before the host is called, so that a page closed from inside the callback does not
  // answer a second time.
  answered_ = true;
  if (request_->answer) static_cast<void>(request_->answer(request_->context, button, text));
}

// A certificate request takes several calls of the page's function: one starting with 0 for title,
// message and remarks, then one starting with 1 for each certificate. Other kinds take a single
// call. An error stops the sequence, but the calls already made stand.
int32_t DialogPage::Fill(void* environment, void* function) {
  DialogPageScripts* scripts = DruvDialogPageScripts();
  if (!scripts) return -1;
  const DialogRequest& r = *request_;
  if (r.kind == DIALOG_CERTIFICATE) {
    ByteString remarks;
    for (int32_t i = 0; i < r.remark_count; ++i) {
      const char* line = r.remarks[i].Length() > 0 ? r.remarks[i].CStr() : "NULL string";
      RETURN_IF_ERROR_VALUE(remarks.AppendFormat("- %s\n", line));
    }
    const DialogValue first[] = {DialogValue::Number(0), DialogValue::Text(r.title.CStr()),
                                 DialogValue::Text(r.message.CStr()),
                                 DialogValue::Text(remarks.CStr())};
    RETURN_IF_ERROR_VALUE(scripts->CallFunction(environment, function, first, 4));
    for (int32_t i = 0; i < r.certificate_count; ++i) {
      const DialogValue each[] = {DialogValue::Number(1),
                                  DialogValue::Text(r.certificates[i].CStr()),
                                  DialogValue::Text("")};
      RETURN_IF_ERROR_VALUE(scripts->CallFunction(environment, function, each, 3));
    }
    return 0;
  }
  const char* message = r.message.Length() > 0 ? r.message.CStr() : "NULL message";
  const DialogValue values[] = {DialogValue::Text(KindName(r)), DialogValue::Text(message),
                                DialogValue::Text(r.default_text.CStr())};
  // Without a default text the third argument is left out altogether, so the page can tell this
  // from a text it was given.
  const int32_t count = r.default_text.Length() > 0 ? 3 : 2;
  return scripts->CallFunction(environment, function, values, count).Value();
}

// Takes the page's word and an optional text. A reply that is not understood is mostly ignored,
// which leaves the question open until another reply or Closed; the password and custom kinds
// answer whatever the word is.
void DialogPage::Result(const DialogValue* arguments, int32_t count) {
  if (count < 1) return;
  const DialogValue& result = arguments[0];
  // The value's text when it is one.
  ByteString value;
  if (count >= 2 && arguments[1].kind == DialogValue::TEXT &&
      value.Set(arguments[1].text.data(), static_cast<int>(arguments[1].text.size())).IsError()) {
    return;
  }
  const char* text = count >= 2 && arguments[1].kind == DialogValue::TEXT ? value.CStr() : nullptr;
  switch (request_->kind) {
    case DIALOG_CERTIFICATE:
      // At most one of these can match, and an unknown word leaves the question unanswered.
      if (Is(result, "ok")) Answer(HOST_BUTTON_OK, nullptr);
      if (Is(result, "cancel")) Answer(HOST_BUTTON_CANCEL, nullptr);
      if (Is(result, "install")) Answer(HOST_BUTTON_INSTALL, nullptr);
      return;
    case KIND_PASSWORD:
      // Anything but "ok" counts as cancel, and the text is then withheld from the host.
      Answer(Is(result, "ok") ? HOST_BUTTON_OK : HOST_BUTTON_CANCEL,
             Is(result, "ok") ? text : nullptr);
      return;
    case CUSTOM_KIND: {
      // A custom page's reply goes to the host as text, always with the OK button: the number 7
      // arrives as "7", and a value that is neither text nor number as an empty text.
      ByteString word;
      if (result.kind == DialogValue::TEXT) {
        if (word.Set(result.text.data(), static_cast<int>(result.text.size())).IsError()) return;
      } else if (result.kind == DialogValue::NUMBER) {
        if (word.AppendFormat("%d", static_cast<int32_t>(result.number)).IsError()) return;
      }
      Answer(HOST_BUTTON_OK, word.CStr());
      return;
    }
    default:
      break;
  }
  // The words of the remaining kinds with the button each one reports. Where with_text is false, a
  // text sent along by the page is dropped.
  const struct {
    const char* word;
    int32_t button;
    bool with_text;
  } results[] = {
      {"ok", HOST_BUTTON_OK, true},      {"cancel", HOST_BUTTON_CANCEL, false},
      {"open", HOST_BUTTON_OPEN, true},  {"tv-open-url", 10001, true},
      {"tv-new-window", 10004, false},   {"tv-select-window", 10005, true},
      {"tv-close-window", 10002, false}, {"tv-reload", 10003, false},
      {"tv-mode", 10006, true},
  };
  for (const auto& known : results) {
    if (Is(result, known.word)) {
      Answer(known.button, known.with_text ? text : nullptr);
      return;
    }
  }
}

void DialogPage::Closed() { Answer(HOST_BUTTON_CANCEL, nullptr); }

namespace {

// A text of the question; an absent one reads "NULL string".
Status CopyOrNull(ByteString* to, intptr_t word) {
  return to->Set(word ? TextOf(word) : "NULL string");
}

// A credential leaves no copy behind.
void Wipe(ByteString* text) {
  if (text->Length() > 0) std::memset(const_cast<char*>(text->CStr()), 0, text->Length());
}

}  // namespace

// The request may be null if memory ran out; a constructor cannot report that, so CopyFrom checks
// it.
AuthDialogPage::AuthDialogPage(DruvInstance* instance) noexcept
    : DialogPage(instance, MakeOwn<DialogRequest>()) {}

AuthDialogPage::~AuthDialogPage() = default;

// Must succeed before the page is opened: it sets the code by which PageFileFor finds the login
// page, and the id that Supply and Cancel need. The request gets no answer function here, since
// the reply goes through the authentication listener.
Status AuthDialogPage::CopyFrom(const DruvHostMessage& message) {
  const intptr_t* w = message.words;
  if (!HasRequest()) return STATUS_NO_MEMORY;
  MutableRequest().code = CODE_AUTHENTICATION;
  id_ = static_cast<uintptr_t>(w[0]);
  port_ = w[4];
  message_id_ = w[9];
  RETURN_IF_ERROR(CopyOrNull(&server_, w[3]));
  RETURN_IF_ERROR(CopyOrNull(&server_text_, w[5]));
  RETURN_IF_ERROR(CopyOrNull(&realm_, w[6]));
  return CopyOrNull(&message_, w[8]);
}

int32_t AuthDialogPage::Fill(void* environment, void* function) {
  DialogPageScripts* scripts = DruvDialogPageScripts();
  if (!scripts) return -1;
  const DialogValue values[] = {DialogValue::Text(server_.CStr()),
                                DialogValue::Number(static_cast<double>(port_)),
                                DialogValue::Text(server_text_.CStr()),
                                DialogValue::Text(realm_.CStr()),
                                DialogValue::Text(message_.CStr()),
                                DialogValue::Number(static_cast<double>(message_id_))};
  return scripts->CallFunction(environment, function, values, 6).Value();
}

void AuthDialogPage::Result(const DialogValue* arguments, int32_t count) {
  if (count < 1 || Answered()) return;
  if (Is(arguments[0], "cancel")) {
    Closed();
    return;
  }
  // An unknown word, like an "ok" without both texts, leaves the question open, so the page can
  // still send a complete reply.
  if (!Is(arguments[0], "ok")) return;
  ByteString user;
  ByteString password;
  const bool texts = count >= 3 && arguments[1].kind == DialogValue::TEXT &&
                     arguments[2].kind == DialogValue::TEXT;
  if (!texts ||
      user.Set(arguments[1].text.data(), static_cast<int>(arguments[1].text.size())).IsError() ||
      password.Set(arguments[2].text.data(), static_cast<int>(arguments[2].text.size()))
          .IsError()) {
    Wipe(&password);
    return;
  }
  // Marked before Supply, so that a Closed arriving during it does not cancel the same id.
  MarkAnswered();
  static_cast<void>(
      DruvAuthenticationListener::Supply(Instance(), id_, user.CStr(), password.CStr()));
  Wipe(&password);
}

// Replaces the base's cancel button, because the waiting login is known to the listener by its id.
void AuthDialogPage::Closed() {
  if (Answered()) return;
  MarkAnswered();
  static_cast<void>(DruvAuthenticationListener::Cancel(Instance(), id_));
}

// Points the request at the library's own answer function with the message's first word as
// context, so the base's Answer works unchanged for this page.
Status InsecureFormPage::CopyRequest(const DruvHostMessage& message, DialogRequest* request) {
  request->code = CODE_INSECURE_FORM;
  request->kind = INSECURE_FORM_KIND;
  request->buttons = BUTTONS_OK_CANCEL;
  request->context = reinterpret_cast<void*>(message.words[0]);
  request->answer = &DruvAnswerRequest;
  return Copy(&request->message, message.words[1]);
}

int32_t InsecureFormPage::Fill(void* environment, void* function) {
  DialogPageScripts* scripts = DruvDialogPageScripts();
  if (!scripts) return -1;
  const DialogValue text = DialogValue::Text(Request().message.CStr());
  return scripts->CallFunction(environment, function, &text, 1).Value();
}

// Any word other than "ok" refuses the form; only a call without arguments leaves the question
// open.
void InsecureFormPage::Result(const DialogValue* arguments, int32_t count) {
  if (count < 1) return;
  Answer(Is(arguments[0], "ok") ? HOST_BUTTON_OK : HOST_BUTTON_CANCEL, nullptr);
}

// A null text ends the edit as cancelled. The page counts as answered even when the bridge is
// serving another window, so a later call cannot end an edit that began afterwards.
void KeyboardPage::EndEdit(const char* text) {
  if (Answered()) return;
  MarkAnswered();
  NativeEditBridge* bridge = Instance() ? Instance()->GetNativeEditBridge() : nullptr;
  // Only the owner's own edit: another window's stays open.
  if (!bridge || !Owner() || bridge->Window() != Owner()) return;
  if (text) {
    uni_char* wide = Utf8ToUtf16Dup(text);
    if (wide) static_cast<void>(bridge->AnswerText(Owner(), wide));
    CoreFree(wide);
  }
  // Comes after AnswerText, since the text has to reach the edit while it is still open.
  bridge->End(text != nullptr);
}

// Everything but "ok" with a text cancels the edit, including a text that could not be copied.
void KeyboardPage::Result(const DialogValue* arguments, int32_t count) {
  if (count < 1) return;
  if (!Is(arguments[0], "ok") || count < 2 || arguments[1].kind != DialogValue::TEXT) {
    EndEdit(nullptr);
    return;
  }
  ByteString text;
  if (text.Set(arguments[1].text.data(), static_cast<int>(arguments[1].text.size())).IsError()) {
    EndEdit(nullptr);
    return;
  }
  EndEdit(text.CStr());
}

void KeyboardPage::Closed() { EndEdit(nullptr); }

// Sends the item ids of the groups whose flags are set, in table order: flags 3 give 2010, 2020,
// 2021, 2030, 2031 and 2001. With no group set the page's function is not called and the result is
// still 0.
int32_t PopupMenuPage::Fill(void* environment, void* function) {
  DialogPageScripts* scripts = DruvDialogPageScripts();
  if (!scripts) return -1;
  const struct {
    uint32_t flag;
    int32_t items[5];
    int count;
  } groups[] = {
      {1, {2010, 2020, 2021, 2030, 2031}, 5},
      {2, {2001}, 1},
      {8, {3001}, 1},
      {0x20, {1001, 1002, 1003, 1004, 1005}, 5},
  };
  // Exactly the sum of the groups, 5 + 1 + 1 + 5; an item added to the table needs a larger array.
  DialogValue values[12];
  int32_t count = 0;
  for (const auto& group : groups) {
    if (!(menu_.flags & group.flag)) continue;
    for (int i = 0; i < group.count; ++i) values[count++] = DialogValue::Number(group.items[i]);
  }
  if (count == 0) return 0;
  return scripts->CallFunction(environment, function, values, count).Value();
}

// The menu's callback runs once, either with the chosen item or with NO_ITEM from Closed. The mark
// is set first, so closing the page from inside the callback is harmless to this rule.
void PopupMenuPage::Choose(int32_t item) {
  if (Answered()) return;
  MarkAnswered();
  if (menu_.answer) menu_.answer(menu_.context, PageWindow(), item);
}

void PopupMenuPage::Result(const DialogValue* arguments, int32_t count) {
  if (count < 1 || arguments[0].kind != DialogValue::NUMBER) return;
  const double item = arguments[0].number;
  // Only the ids a menu can hold.
  if (!(item >= 0 && item < NO_ITEM)) return;
  Choose(static_cast<int32_t>(item));
}

void PopupMenuPage::Closed() { Choose(NO_ITEM); }
