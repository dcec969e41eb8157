// Message boxes the core asks for. DruvInstance::ShowMessageBox turns a
// request into host message 35 and the host's answer into the core's
// answer code; the question wrappers below name their box kinds (low four
// bits the buttons, 0x10 the error icon, 0x20 the question icon; only the
// buttons reach the host's flags). DruvMessageBoxes answers the core's
// error-box hook through the same request.
//
// Threads: the core thread. The host answers inside its callback (word 11
// set to 1 for the positive answer); one that shows the box later gets the
// negative answer at once.
#pragma once

#include <cstdint>

#include "core/base/host/error_message_box.h"
#include "core/base/strings/uni_char.h"

class BrowserWindow;
class DruvInstance;

// Box kind words.
inline constexpr int32_t MESSAGE_BOX_ERROR = 0x10;               // OK, error icon
inline constexpr int32_t MESSAGE_BOX_OK_CANCEL_QUESTION = 0x21;  // OK, Cancel
inline constexpr int32_t MESSAGE_BOX_YES_NO_CANCEL_QUESTION = 0x23;
inline constexpr int32_t MESSAGE_BOX_YES_NO_QUESTION = 0x24;

// Answer codes.
inline constexpr int32_t MESSAGE_BOX_ANSWER_OK = 1;
inline constexpr int32_t MESSAGE_BOX_ANSWER_CANCEL = 2;
inline constexpr int32_t MESSAGE_BOX_ANSWER_RETRY = 4;
inline constexpr int32_t MESSAGE_BOX_ANSWER_IGNORE = 5;
inline constexpr int32_t MESSAGE_BOX_ANSWER_YES = 6;
inline constexpr int32_t MESSAGE_BOX_ANSWER_NO = 7;

// The host's button flags (word 7) of a kind word, and the answers for the
// host's positive and any other answer.
struct MessageBoxKind {
  uint16_t flags;
  int32_t positive;
  int32_t negative;
};
MessageBoxKind MessageBoxKindOf(int32_t kind_word) noexcept;

// The wrappers the core calls. Without an instance each answers its kind's
// negative answer.
int32_t AskQuestionYesNo(BrowserWindow* window, const uni_char* title, const uni_char* message);
// Yes, No and Cancel when with_cancel, else Yes and No.
int32_t AskQuestionYesNoOrCancel(BrowserWindow* window, int32_t string_id, const uni_char* title,
                                 const uni_char* message, bool with_cancel);
// The string's text with the number in decimal at its end.
int32_t AskOkCancelWithNumber(BrowserWindow* window, int32_t string_id, int32_t number);
int32_t AskOkCancelById(BrowserWindow* window, int32_t string_id, const uni_char* title);
int32_t AskOkCancel(BrowserWindow* window, const uni_char* title, const uni_char* message);
int32_t ShowErrorMessageBox(BrowserWindow* window, const uni_char* title, const uni_char* message);

// The core's error boxes: the request's window is a BrowserWindow (or
// null), and its texts follow the message's own after a blank line each.
class DruvMessageBoxes final : public MessageBoxHook {
 public:
  explicit DruvMessageBoxes(DruvInstance* instance) noexcept : instance_(instance) {}
  ~DruvMessageBoxes() override;
  void Install();
  int32_t ShowErrorBox(const ErrorMessageBoxRequest& request) override;

 private:
  DruvInstance* instance_;
  bool installed_ = false;
};
