/*
 * Turns the loading events of one window into numbered host messages and keeps the backlight on
 * while a load runs. A start arms the progress estimate and takes the backlight user, progress
 * events send a thinned-out estimate, and the end gives the user back before the final record goes
 * out. Progress, finish and document-end messages share FillRecord, which reads sizes and status
 * from the window's current URL. The progress text is stored when it arrives and is borrowed by
 * each later record.
 */
#include "embed/listeners/druv_loading_listener.h"

#include <algorithm>

#include "core/pages/windows/browser_window.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "embed/calls/druv_call_services.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/lists/druv_kiva_listener.h"
#include "embed/window_control/embedded_window_control.h"

namespace {
constexpr std::u16string_view RTSP_PREFIX = u"rtsp:";
constexpr int32_t HANDED_OUT = 3;
constexpr int32_t HANDED_OUT_OPENED = 2;
// The backlight's device state while pages load.
constexpr int32_t LOADING_POWER_STATE = 1;
}  // namespace

bool DruvProgressEstimate::Report(int32_t* percent) {
  // Start sets the counter to 9, so the first report passes at once and the next one to pass is
  // the tenth after it. The first gives an estimate of 0.98 and (0.02 * 0.8 + 0.1) * 100 = 11
  // percent, the second 0.9604 and 13 percent.
  if (++counter_ <= 9) return false;
  counter_ = 0;
  estimate_ *= 0.98f;
  *percent =
      estimate_ != 0.0f ? static_cast<int32_t>(((1.0f - estimate_) * 0.8f + 0.1f) * 100.0f) : 0;
  return true;
}

int32_t DruvLoadingListener::PhaseOfKind(int32_t kind) {
  switch (kind) {
    case 0:
      return 0;
    case 1:
      return 2;
    case 2:
      return 3;
    // Phase 1 does not come from here; OnProgress uses it for a load still running.
    default:
      return 4;
  }
}

void DruvLoadingListener::FillRecord(DruvHostMessage* message) const {
  // The progress text is the empty text until the window has one.
  message->words[4] =
      reinterpret_cast<intptr_t>(progress_text_.CStr() ? progress_text_.CStr() : "");
  BrowserWindow* window = control_ ? control_->GetWindow() : nullptr;
  if (!window) return;
  const UrlHandle url = window->GetCurrentUrl();
  const uint64_t loaded = url.GetContentLoaded();
  const uint64_t declared = url.GetOtherAttribute(URL_PTR_CONTENT_SIZE);
  // The total is never sent below the loaded count: 500 bytes loaded with a declared size of 0
  // gives 500 in both words. Both are capped at INT32_MAX to fit the host's signed 32-bit range.
  message->words[2] =
      static_cast<intptr_t>(std::min<uint64_t>(std::max(loaded, declared), INT32_MAX));
  message->words[3] = static_cast<intptr_t>(std::min<uint64_t>(loaded, INT32_MAX));
  message->words[8] = url.GetIntAttribute(URL_INT_HTTP_STATUS) & 0xFFFF;
}

void DruvLoadingListener::OnUrlChanged(std::u16string_view name, bool) {
  HostText text(name);
  DruvHostMessage message;
  message.words[0] = text.Word();
  sender_.Send(window_, CODE_ADDRESS, &message);
}

DruvLoadingListener::~DruvLoadingListener() {
  if (DruvBacklight* backlight = DruvBacklightService(); backlight && keeps_backlight_)
    backlight->Release(false);
}

void DruvLoadingListener::OnLoadingStarted() {
  progress_.Start();
  if (DruvBacklight* backlight = DruvBacklightService(); backlight && !keeps_backlight_) {
    backlight->AddUser(LOADING_POWER_STATE);
    keeps_backlight_ = true;
  }
  sender_.Send(window_, CODE_STARTED, nullptr);
}

void DruvLoadingListener::OnProgress() {
  // This comes before the estimate's early return, so reports that send no message also hold off
  // the idle timer.
  if (DruvBacklight* backlight = DruvBacklightService(); backlight && keeps_backlight_)
    backlight->ResetIdleTimer();
  int32_t percent = 0;
  if (!progress_.Report(&percent)) return;
  DruvHostMessage message;
  FillRecord(&message);
  message.words[7] = 1;
  message.words[9] = percent;
  sender_.Send(window_, CODE_PROGRESS, &message);
}

void DruvLoadingListener::OnLoadingEnded(int32_t kind) {
  // From here the estimate is 0, and a late report that still passes the counter sends 0 percent
  // until the next start.
  progress_.Finish();
  if (DruvBacklight* backlight = DruvBacklightService(); backlight && keeps_backlight_) {
    keeps_backlight_ = false;
    backlight->Release(false);
  }
  DruvHostMessage message;
  FillRecord(&message);
  message.words[7] = PhaseOfKind(kind);
  sender_.Send(window_, CODE_FINISHED, &message);
  DruvInstance* instance = sender_.Instance();
  if (DruvKivaListener* kiva = instance ? instance->GetKivaListener() : nullptr) {
    static_cast<void>(kiva->AnnounceForm(static_cast<DruvWindow*>(window_)));
  }
  BrowserWindow* window = control_ ? control_->GetWindow() : nullptr;
  if (!window) return;
  DruvHostMessage counts;
  // Steps back, then steps forward: at position 3 in a history from 1 to 5 the words are 2 and 2.
  counts.words[0] = window->GetCurrentHistoryPosition() - window->GetLowestHistoryPosition();
  counts.words[1] = window->GetHighestHistoryPosition() - window->GetCurrentHistoryPosition();
  sender_.Send(window_, CODE_HISTORY_COUNTS, &counts);
}

void DruvLoadingListener::OnProgressText(std::u16string_view text) {
  const HostText utf8(text);
  // On failure the old text is dropped too, so later records do not show a stale one.
  if (utf8.Failed() || progress_text_.Set(utf8.CStr()).IsError()) progress_text_.Delete(0);
}

void DruvLoadingListener::OnDocumentLoadingBegan() {
  sender_.Send(window_, CODE_DOCUMENT_BEGAN, nullptr);
}

void DruvLoadingListener::OnDocumentLoadingEnded() {
  DruvHostMessage message;
  FillRecord(&message);
  message.words[6] = 1;
  message.words[7] = PhaseOfKind(0);
  sender_.Send(window_, CODE_DOCUMENT_ENDED, &message);
}

bool DruvLoadingListener::OnUrlHandedOut(int32_t message_id, std::u16string_view url) {
  HostText text(url);
  DruvHostMessage message;
  message.words[4] = text.Word();
  message.words[5] = message_id;
  message.words[7] = HANDED_OUT;
  // The control gets a terminated copy because the view need not end in a zero. Word 7 becomes 2
  // only if the copy succeeds and OpenUrl returns non-zero; otherwise it stays 3.
  if (url.substr(0, RTSP_PREFIX.size()) == RTSP_PREFIX && control_) {
    UniString copy;
    if (copy.Set(url.data(), static_cast<int>(url.size())).IsOk() &&
        control_->OpenUrl(copy.CStr(), 0, 1) != 0) {
      message.words[7] = HANDED_OUT_OPENED;
    }
  }
  return sender_.Send(window_, CODE_FINISHED, &message) == 0;
}
