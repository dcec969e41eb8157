/*
 * Turns input actions into calls on the window's command interface and reports by the returned
 * bool whether the action was taken. Actions that would have no effect, such as going back without
 * an earlier entry, answer false. A state query carries a second action, which is not performed
 * but gets its enabled and selected flags filled in from the window's present state. The target
 * keeps no state beyond the window pointer, so the window must outlive it.
 */
#include "platforms/winmob/port/windows/browser_window_input_target.h"

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_router.h"

bool BrowserWindowInputTarget::HandleInputAction(InputCommand* action) {
  switch (action->ActionId()) {
    case BROWSER_ACTION_GO:
      window_->Open(action->Text());
      return true;
    case BROWSER_ACTION_BACK:
      if (!window_->HasEarlierEntry()) return false;
      window_->GoBack();
      return true;
    case BROWSER_ACTION_FORWARD:
      if (!window_->HasLaterEntry()) return false;
      window_->GoForward();
      return true;
    case BROWSER_ACTION_ZOOM_TO:
      // Zero is no percentage here: it asks for the handheld layout, and answers false if that is
      // already on.
      if (action->Data() == 0) return EnableHandheld();
      window_->SetZoom(action->Data());
      return true;
    case BROWSER_ACTION_ENABLE_HANDHELD:
      return EnableHandheld();
    case BROWSER_ACTION_DISABLE_HANDHELD:
      if (!window_->IsHandheldMode()) return false;
      window_->SetHandheldMode(false);
      return true;
    case BROWSER_ACTION_RELOAD:
      window_->Reload();
      return true;
    case BROWSER_ACTION_STOP:
      if (!window_->IsLoading()) return false;
      window_->StopLoading();
      return true;
    case BROWSER_ACTION_EXTERNAL:
      return SendExternalAction(*action);
    case BROWSER_ACTION_STATE_QUERY:
      // The null test must come first, as AnswerStateQuery dereferences the carried action at
      // once.
      return action->CarriedAction() != nullptr && AnswerStateQuery(action->CarriedAction());
    default:
      return false;
  }
}

bool BrowserWindowInputTarget::EnableHandheld() {
  if (window_->IsHandheldMode()) return false;
  window_->SetHandheldMode(true);
  return true;
}

bool BrowserWindowInputTarget::AcceptsInput(int32_t kind) const {
  InputRouter* router = InputRouter::Current();
  InputTarget* focused = router ? router->KeyboardTarget() : nullptr;
  // With no router or no focused target there is nothing to compete with, so even kinds outside 0
  // to 4 are accepted.
  if (!focused || IsAncestorOf(focused)) return true;
  return focused == this && kind >= 0 && kind <= 4;
}

bool BrowserWindowInputTarget::SendExternalAction(const InputCommand& action) {
  // One buffer holds the number: taken by the first text, the second is
  // left empty.
  UniString number;
  if (number.AppendFormat(u"%d", static_cast<int>(action.Data())).IsError()) return false;
  // With data 7, the texts "a" and "b" go out unchanged; "a" alone gives "a" and "7"; no first
  // text but a second "b" gives "7" and "b"; no texts at all give "7" and an empty string.
  const uni_char* first = *action.Text() ? action.Text() : number.CStr();
  const uni_char* second =
      *action.SecondText() ? action.SecondText() : (*action.Text() ? number.CStr() : u"");
  ByteString first_utf8;
  ByteString second_utf8;
  if (first_utf8.SetUtf8(first).IsError() || second_utf8.SetUtf8(second).IsError()) return false;
  // The words are bare addresses into the two UTF-8 strings, which therefore have to stay alive
  // until the host has answered.
  intptr_t words[2] = {reinterpret_cast<intptr_t>(first_utf8.CStr()),
                       reinterpret_cast<intptr_t>(second_utf8.CStr())};
  return window_->SendHostMessage(HOST_MESSAGE_EXTERNAL_ACTION, words, 2) == 0;
}

// The result tells whether the query was answered, not whether the queried action is enabled: Back
// without an earlier entry is disabled and still answers true.
bool BrowserWindowInputTarget::AnswerStateQuery(InputCommand* queried) {
  switch (queried->ActionId()) {
    case BROWSER_ACTION_BACK:
      queried->SetEnabled(window_->HasEarlierEntry());
      return true;
    case BROWSER_ACTION_FORWARD:
      queried->SetEnabled(window_->HasLaterEntry());
      return true;
    case BROWSER_ACTION_RELOAD:
      queried->SetEnabled(window_->HasDocument());
      return true;
    case BROWSER_ACTION_GO_TO_START:
      // Answered without touching the flags, so the queried action keeps the state it came with.
      return true;
    case BROWSER_ACTION_STOP:
      queried->SetEnabled(window_->IsLoading());
      return true;
    case BROWSER_ACTION_ENABLE_HANDHELD:
      // Both handheld actions stay enabled and get opposite selected flags, so a menu showing the
      // pair marks just the current layout.
      queried->SetEnabled(true);
      queried->SetSelected(window_->IsHandheldMode());
      return true;
    case BROWSER_ACTION_DISABLE_HANDHELD:
      queried->SetEnabled(true);
      queried->SetSelected(!window_->IsHandheldMode());
      return true;
    default:
      return false;
  }
}
