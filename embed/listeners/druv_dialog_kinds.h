// The dialog requests of host message 31: each kind's title, button set
// and how the host's button (and text) decides it.
#pragma once

#include <cstdint>

inline constexpr int32_t HOST_CODE_DIALOG = 31;

// Button sets of w7.
inline constexpr int32_t BUTTONS_OK = 1;
inline constexpr int32_t BUTTONS_OK_CANCEL = 3;
inline constexpr int32_t BUTTONS_OK_CANCEL_TEXT = 19;
inline constexpr int32_t BUTTONS_FILE = 70;
inline constexpr int32_t BUTTONS_NAMED = 128;
inline constexpr int32_t BUTTONS_NAMED_OK_CANCEL = 131;

enum DruvDialogKindId : int32_t {
  DIALOG_ALERT = 1,
  DIALOG_PROMPT = 2,
  DIALOG_CONFIRM = 3,
  DIALOG_CERTIFICATE = 7,
  DIALOG_SECURITY_PASSWORD = 8,
  DIALOG_FILE = 9,
  DIALOG_USER_NAME = 10,
  DIALOG_REDIRECT = 11,
  DIALOG_OFFLINE = 12,
};

struct DruvDialogKind {
  int32_t kind;
  // Null: w2 stays 0.
  const char* title;
  int32_t buttons;
  // w0 carries the kind in its upper 16 bits.
  bool kind_in_first_word;
};

// What an answer decides.
enum DruvDialogDecision : int32_t {
  DIALOG_REFUSED = 0,
  DIALOG_ACCEPTED = 1,
  // The certificate is accepted and installed.
  DIALOG_ACCEPTED_AND_INSTALLED = 2,
};

// Null for a kind that is not a dialog.
const DruvDialogKind* FindDialogKind(int32_t kind);
DruvDialogDecision DecideDialog(int32_t kind, int32_t button, const char* text);
