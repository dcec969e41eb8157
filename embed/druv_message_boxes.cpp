/*
 * Builds the text of a message box, sends it to the host and turns the host's reply into an answer
 * code. The question wrappers go through Ask, which finds the instance, while the error hook calls
 * its own instance directly; both end in ShowMessageBox. The low four bits of the kind word select
 * the host flags and the answer pair. Failures before the host is asked come back as an answer
 * code too, so callers have no separate error to check.
 */
#include "embed/druv_message_boxes.h"

#include "core/base/language/language_module.h"
#include "core/base/strings/uni_string.h"
#include "core/pages/windows/browser_window.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_host_sender.h"

namespace {

constexpr int32_t HOST_MESSAGE_BOX = 35;
constexpr intptr_t MESSAGE_BOX_REQUEST = 4;
constexpr const uni_char* PRODUCT_NAME = u"Nimbo";
constexpr int32_t KIND_BITS = 0x0F;

// By the kind word's low four bits; the rest are plain OK boxes.
constexpr MessageBoxKind KINDS[] = {
    {1, MESSAGE_BOX_ANSWER_OK, MESSAGE_BOX_ANSWER_CANCEL},
    {3, MESSAGE_BOX_ANSWER_OK, MESSAGE_BOX_ANSWER_CANCEL},
    {32, MESSAGE_BOX_ANSWER_RETRY, MESSAGE_BOX_ANSWER_IGNORE},
    {130, MESSAGE_BOX_ANSWER_YES, MESSAGE_BOX_ANSWER_CANCEL},
    {128, MESSAGE_BOX_ANSWER_YES, MESSAGE_BOX_ANSWER_NO},
    {32, MESSAGE_BOX_ANSWER_RETRY, MESSAGE_BOX_ANSWER_IGNORE},
};
constexpr MessageBoxKind OTHER_KIND = {0, MESSAGE_BOX_ANSWER_OK, MESSAGE_BOX_ANSWER_CANCEL};

// The language text of the id into out: false only when memory ran out; a
// missing text leaves out empty.
bool LanguageText(int32_t id, UniString* out) {
  // Only lack of memory counts as failure; other errors pass as success, and callers then meet an
  // empty text.
  const Status status = GetLanguageString(id, out);
  return status != STATUS_NO_MEMORY;
}

int32_t Ask(BrowserWindow* window, int32_t message_id, int32_t kind_word, const uni_char* title,
            const uni_char* message) {
  DruvInstance* instance = DruvInstance::Get();
  // For 0x21 without an instance this is Cancel (2), for 0x24 it is No (7).
  if (!instance) return MessageBoxKindOf(kind_word).negative;
  // The title id is 0 here, so a null title is looked up under id 0 and becomes the product name
  // when that text is empty.
  return instance->ShowMessageBox(window, message_id, 0, kind_word, title, message);
}

}  // namespace

MessageBoxKind MessageBoxKindOf(int32_t kind_word) noexcept {
  // The mask drops the icon bits and keeps the index within 0 to 15. 0x24 gives 4, so flags 128
  // with Yes or No; 0x10 gives 0, so flags 1; 6 and above fall to OTHER_KIND.
  const int32_t kind = kind_word & KIND_BITS;
  return kind < static_cast<int32_t>(sizeof(KINDS) / sizeof(KINDS[0])) ? KINDS[kind] : OTHER_KIND;
}

// Running out of memory while the texts are built answers Cancel whatever the kind, even for a
// Yes/No box whose own negative answer is No.
int32_t DruvInstance::ShowMessageBox(BrowserWindow* window, int32_t message_id, int32_t title_id,
                                     int32_t kind_word, const uni_char* title,
                                     const uni_char* message, const uni_char* const* extras,
                                     size_t extra_count) {
  const MessageBoxKind kind = MessageBoxKindOf(kind_word);
  UniString title_text;
  if (title) {
    if (title_text.Set(title).IsError()) return MESSAGE_BOX_ANSWER_CANCEL;
  } else {
    if (!LanguageText(title_id, &title_text)) return MESSAGE_BOX_ANSWER_CANCEL;
    if (title_text.IsEmpty() && title_text.Set(PRODUCT_NAME).IsError()) {
      return MESSAGE_BOX_ANSWER_CANCEL;
    }
  }

  UniString text;
  if (message && text.Set(message).IsError()) return MESSAGE_BOX_ANSWER_CANCEL;
  UniString part;
  if (message_id != 0 && !LanguageText(message_id, &part)) return MESSAGE_BOX_ANSWER_CANCEL;
  // Each pass appends the part fetched before it, then loads the next one, so the id's text and
  // the extras share one joining step. The exit test sits in the middle so that the last extra is
  // still appended. Message "A", id text "B" and extras "C", "D" give A, B, C, D with a blank line
  // between each; empty parts add no separator.
  for (size_t i = 0;; ++i) {
    if (!part.IsEmpty()) {
      if (!text.IsEmpty() && text.Append(u"\n\n").IsError()) return MESSAGE_BOX_ANSWER_CANCEL;
      if (text.Append(part.CStr()).IsError()) return MESSAGE_BOX_ANSWER_CANCEL;
    }
    if (i >= extra_count) break;
    // A null extra becomes an empty part, which the next pass skips.
    if (part.Set(extras[i] ? extras[i] : u"").IsError()) return MESSAGE_BOX_ANSWER_CANCEL;
  }
  if (text.IsEmpty() && text.Set(PRODUCT_NAME).IsError()) return MESSAGE_BOX_ANSWER_CANCEL;

  // A copy that cannot be made is no failure: "OOM" stands in its place.
  const HostText title_utf8(std::u16string_view(title_text.CStr()), true);
  const HostText text_utf8(std::u16string_view(text.CStr()), true);
  DruvHostMessage payload;
  payload.words[0] = message_id;
  payload.words[1] = MESSAGE_BOX_REQUEST;
  // The words are taken from the two HostText objects, which stay in scope until the host has
  // returned from Send.
  payload.words[2] = title_utf8.Word();
  payload.words[3] = text_utf8.Word();
  payload.words[5] = reinterpret_cast<intptr_t>("");
  payload.words[7] = kind.flags;
  // Without a window the target is null and the message concerns the instance alone.
  DruvWindow* target = window ? FindWindow(window->GetPortWindow()) : nullptr;
  DruvHostSender(this).Send(target, HOST_MESSAGE_BOX, &payload);
  // The host writes its answer into the same payload, so it can be read only after Send. Any value
  // but 1 counts as negative.
  return payload.words[11] == 1 ? kind.positive : kind.negative;
}

int32_t AskQuestionYesNo(BrowserWindow* window, const uni_char* title, const uni_char* message) {
  return Ask(window, 0, MESSAGE_BOX_YES_NO_QUESTION, title, message);
}

int32_t AskQuestionYesNoOrCancel(BrowserWindow* window, int32_t string_id, const uni_char* title,
                                 const uni_char* message, bool with_cancel) {
  return Ask(window, string_id,
             with_cancel ? MESSAGE_BOX_YES_NO_CANCEL_QUESTION : MESSAGE_BOX_YES_NO_QUESTION, title,
             message);
}

// The number goes straight after the text, so a string "Open: " with 12 reads "Open: 12". A
// missing string leaves the number alone as the message. If memory runs out no box is shown and
// the answer is Cancel.
int32_t AskOkCancelWithNumber(BrowserWindow* window, int32_t string_id, int32_t number) {
  const MessageBoxKind kind = MessageBoxKindOf(MESSAGE_BOX_OK_CANCEL_QUESTION);
  UniString text;
  if (!LanguageText(string_id, &text) || text.AppendFormat(u"%d", number).IsError()) {
    return kind.negative;
  }
  return Ask(window, 0, MESSAGE_BOX_OK_CANCEL_QUESTION, nullptr, text.CStr());
}

int32_t AskOkCancelById(BrowserWindow* window, int32_t string_id, const uni_char* title) {
  return Ask(window, string_id, MESSAGE_BOX_OK_CANCEL_QUESTION, title, nullptr);
}

int32_t AskOkCancel(BrowserWindow* window, const uni_char* title, const uni_char* message) {
  return Ask(window, 0, MESSAGE_BOX_OK_CANCEL_QUESTION, title, message);
}

int32_t ShowErrorMessageBox(BrowserWindow* window, const uni_char* title, const uni_char* message) {
  return Ask(window, 0, MESSAGE_BOX_ERROR, title, message);
}

DruvMessageBoxes::~DruvMessageBoxes() {
  // Only an object that installed itself clears the hook; otherwise destroying an unused one would
  // remove a hook set by another.
  if (installed_) SetMessageBoxHook(nullptr);
}

void DruvMessageBoxes::Install() {
  SetMessageBoxHook(this);
  installed_ = true;
}

int32_t DruvMessageBoxes::ShowErrorBox(const ErrorMessageBoxRequest& request) {
  return instance_->ShowMessageBox(static_cast<BrowserWindow*>(request.window), request.text_id,
                                   request.title_id, MESSAGE_BOX_ERROR, nullptr, nullptr,
                                   request.arguments, request.argument_count);
}
