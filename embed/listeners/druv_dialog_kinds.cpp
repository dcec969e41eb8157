#include "embed/listeners/druv_dialog_kinds.h"

#include <cstring>

#include "embed/listeners/druv_pending_requests.h"

namespace {

constexpr DruvDialogKind KINDS[] = {
    {DIALOG_ALERT, "JavaScript Alert", BUTTONS_OK, true},
    {DIALOG_PROMPT, "JavaScript Window", BUTTONS_OK_CANCEL_TEXT, true},
    {DIALOG_CONFIRM, "JavaScript Window", BUTTONS_OK_CANCEL, true},
    {DIALOG_CERTIFICATE, nullptr, BUTTONS_OK_CANCEL, false},
    {DIALOG_SECURITY_PASSWORD, nullptr, BUTTONS_OK_CANCEL, false},
    {DIALOG_FILE, "Open", BUTTONS_FILE, false},
    {DIALOG_USER_NAME, nullptr, BUTTONS_OK_CANCEL, true},
    {DIALOG_REDIRECT, nullptr, BUTTONS_NAMED_OK_CANCEL, true},
    {DIALOG_OFFLINE, "Please confirm", BUTTONS_NAMED, false},
};

}  // namespace

const DruvDialogKind* FindDialogKind(int32_t kind) {
  for (const DruvDialogKind& row : KINDS) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

DruvDialogDecision DecideDialog(int32_t kind, int32_t button, const char* text) {
  switch (kind) {
    case DIALOG_ALERT:
      return DIALOG_ACCEPTED;
    case DIALOG_CERTIFICATE:
      if (button == HOST_BUTTON_INSTALL) return DIALOG_ACCEPTED_AND_INSTALLED;
      return button == HOST_BUTTON_OK ? DIALOG_ACCEPTED : DIALOG_REFUSED;
    case DIALOG_FILE:
      return button == HOST_BUTTON_OPEN ? DIALOG_ACCEPTED : DIALOG_REFUSED;
    case DIALOG_OFFLINE:
      if (button == HOST_BUTTON_NAMED) {
        return text && std::strcmp(text, "yes") == 0 ? DIALOG_ACCEPTED : DIALOG_REFUSED;
      }
      return button == HOST_BUTTON_OK ? DIALOG_ACCEPTED : DIALOG_REFUSED;
    default:
      return button == HOST_BUTTON_OK ? DIALOG_ACCEPTED : DIALOG_REFUSED;
  }
}
