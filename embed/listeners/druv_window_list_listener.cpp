/*
 * Decides what becomes of a window the core wants to open, and tells the host when the core closes
 * one. An opening request may be loaded in its opener instead; otherwise the host is asked first,
 * then the window is made and offered, and a refusal of the offer destroys it again. Ownership of
 * the control passes to the instance halfway through, so the steps before and after that point
 * fail differently.
 */
#include "embed/listeners/druv_window_list_listener.h"

#include "core/base/strings/byte_string.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/screen/druv_screen.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

// Without the preference group the target is respected.
bool IgnoresTarget() {
  const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
  return ui && ui->GetInt(DruvWindowListListener::PREF_UI_IGNORE_TARGET) != 0;
}

// The view new windows are shown in: the screen's, else the first host view.
void* NewWindowView() {
  if (DruvScreen* screen = DruvScreen::Get(); screen && screen->View()) return screen->View();
  return DruvGlobals::GetDefaultView();
}

// Packs four options into one word, lowest byte first: scroll bars, second option, not in
// background, flag. A foreground window with scroll_bars 1 and the other two 0 gives 0x00010001.
intptr_t OptionBytes(const WindowHost::NewWindowRequest& request) {
  const uint32_t bytes = (static_cast<uint32_t>(request.scroll_bars) & 0xFF) |
                         ((static_cast<uint32_t>(request.second_option) & 0xFF) << 8) |
                         (static_cast<uint32_t>(!request.background) << 16) |
                         (static_cast<uint32_t>(request.flag) << 24);
  return static_cast<intptr_t>(bytes);
}

}  // namespace

int32_t DruvWindowListListener::OnNewWindow(Own<WindowControl>* control,
                                            const WindowHost::NewWindowRequest& request) {
  DruvInstance* instance = sender_.Instance();
  auto* embedded = dynamic_cast<EmbeddedWindowControl*>(control->get());
  if (!instance || !embedded) return -1;
  // Word 0 of the message points into this string, so it has to outlive both sends.
  ByteString url;
  if (!request.pending_url.empty() &&
      url.SetUtf8(request.pending_url.data(), static_cast<int>(request.pending_url.size())).IsError()) {
    return -2;
  }
  DruvWindow* opener = request.opener ? instance->FindWindowByCoreControl(request.opener) : nullptr;
  // Without an opener there is nowhere else to load it: it opens normally.
  if (opener && IgnoresTarget()) {
    static_cast<void>(opener->LoadUrl(url.CStr()));
    return -1;
  }
  DruvHostMessage message;
  message.words[0] = request.pending_url.empty() ? 0 : reinterpret_cast<intptr_t>(url.CStr());
  message.words[1] = request.width;
  message.words[2] = request.height;
  message.words[3] = OptionBytes(request);
  // Any answer but 0 refuses the window. The caller still owns the control on this path and on the
  // earlier ones.
  if (sender_.Send(opener, CODE_WANTED, &message) != 0) return -1;
  void* view = NewWindowView();
  if (!view) return -1;
  // The window takes the control from here, also when it cannot be made.
  static_cast<void>(control->release());
  DruvWindow* window = instance->CreateWindowForControl(embedded, view);
  // The control was already released, so nothing is handed back to the caller here.
  if (!window) return -2;
  // A window opened in front, or not for a target, takes the focus.
  const uint32_t bytes = static_cast<uint32_t>(message.words[3]);
  // Only a background window opened with the flag is left without focus: 0x01000001 has a third
  // byte of 0 and a top byte of 1. The bytes come from the message and not from the request, so a
  // change to word 3 during the first send would count.
  if ((bytes >> 16 & 0xFF) != 0 || (bytes >> 24 & 0xFF) == 0) embedded->FocusDocumentView();
  if (!window->HostViewport()) embedded->SetShowScrollbars((bytes & 0xFF) != 0);
  // The same message goes out again, now about the finished window. A refusal has to destroy it,
  // as the instance already holds it.
  if (sender_.Send(window, CODE_MADE, &message) != 0) {
    static_cast<void>(instance->DestroyWindow(window));
    return -1;
  }
  return 0;
}

void DruvWindowListListener::OnCloseWindow(EmbeddedWindowControl* control) {
  DruvInstance* instance = sender_.Instance();
  DruvWindow* window = instance ? instance->FindWindowByControl(control) : nullptr;
  if (!window) return;
  // Sent before the window is destroyed, so the host hears of it while it still exists. The result
  // is ignored: the host cannot keep the window open.
  sender_.Send(window, CODE_CLOSE, nullptr);
  static_cast<void>(instance->DestroyWindow(window));
}
