// The view as its frame's input target: the actions that concern the view
// itself (panning, zoom, links, handheld mode, keypad navigation), focus
// between frames, pointer drags turned into pans with the fraction of a
// document unit kept between moves, and page sounds.
#include <cstdint>
#include <cstring>

#include "core/display/sheets/builtin_sheets_module.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widget_shared_state.h"

namespace {

constexpr int32_t ACTION_PAN_X = 1;
constexpr int32_t ACTION_PAN_Y = 2;
constexpr int32_t ACTION_KIVA = 23;
constexpr int32_t ACTION_ZOOM_TO = 50;
constexpr int32_t ACTION_ZOOM_IN = 51;
constexpr int32_t ACTION_ZOOM_OUT = 52;
constexpr int32_t ACTION_ZOOM_POINT = 53;
constexpr int32_t ACTION_DOWNLOAD_URL = 99;
constexpr int32_t ACTION_ENABLE_HANDHELD = 115;
constexpr int32_t ACTION_DISABLE_HANDHELD = 116;
// Together with ACTION_NAVIGATE_DOWN this bounds an inclusive range, 123 to 126, that
// OnInputAction tests after its switch. An id inside the range reaches the navigator only while it
// has no case of its own.
constexpr int32_t ACTION_NAVIGATE_RIGHT = 123;
constexpr int32_t ACTION_NAVIGATE_DOWN = 126;
constexpr int32_t ACTION_FOCUS_FORM = 127;
constexpr int32_t ACTION_UNFOCUS_FORM = 128;
constexpr int32_t ACTION_ADAPTIVE_ZOOM_IN = 144;
constexpr int32_t ACTION_ADAPTIVE_ZOOM_OUT = 145;
constexpr int32_t ACTION_GET_STATE = 150;

// Acts on the page's highlighted element itself.
constexpr int32_t METHOD_HIGHLIGHTED = 2;
constexpr int32_t LAYOUT_MODE_HANDHELD = 2;
constexpr int32_t WINDOW_CAPABILITY_FOCUS = 8;
constexpr int32_t MIN_ZOOM = 20;
constexpr int32_t MAX_ZOOM = 1000;

// Both pointers are shared by all views and stay null until set. Nothing here deletes them, so
// whoever sets one must keep it alive for as long as it is set.
ViewSoundPlayerMaker* g_sound_player_maker = nullptr;
ViewActionHook* g_action_hook = nullptr;

// Takes 64 bits so that a caller can add a full 32-bit delta to the current scale without
// overflow. The result lies in 20 to 1000, so the cast loses nothing: 30 less 20 gives 10 and
// comes out as 20.
int32_t ClampZoom(int64_t percent) {
  return static_cast<int32_t>(percent < MIN_ZOOM ? MIN_ZOOM : percent > MAX_ZOOM ? MAX_ZOOM : percent);
}

// A data string that names something other than a link's information.
bool NamesOtherThanUrlInfo(const uni_char* text) {
  static constexpr char URLINFO[] = "urlinfo";
  // Only the first seven characters count, with ASCII case ignored, so "URLInfo" followed by more
  // text still passes. A shorter string stops the loop at its terminator, which matches no letter,
  // so nothing past its end is read.
  for (int i = 0; i < 7; ++i) {
    uni_char c = text[i];
    if (c >= u'A' && c <= u'Z') c = uni_char(c - u'A' + u'a');
    if (c != uni_char(URLINFO[i])) return true;
  }
  return false;
}

// No target at all counts as outside, and the target itself counts as inside.
bool InsideTarget(InputTarget* other, InputTarget* self) {
  return other && (other == self || other->IsDescendantOf(self));
}

}  // namespace

ViewPanCapture::~ViewPanCapture() = default;
ViewSoundPlayer::~ViewSoundPlayer() = default;
ViewSoundPlayerMaker::~ViewSoundPlayerMaker() = default;
ViewActionHook::~ViewActionHook() = default;

void DocumentView::SetSoundPlayerMaker(ViewSoundPlayerMaker* maker) { g_sound_player_maker = maker; }
void DocumentView::SetGlobalActionHook(ViewActionHook* hook) { g_action_hook = hook; }

// ---- Actions.

int32_t DocumentView::OnInputAction(InputCommand* action) {
  ViewPageDocument* document = navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  ViewWindow* window = GetWindow();
  const bool on_highlighted = action->Marker() == METHOD_HIGHLIGHTED;
  // The global hook gets the first say, before the style sheets, the page and the view. An action
  // on the highlighted element skips it.
  if (!on_highlighted && g_action_hook && g_action_hook->HandleAction(action, document)) return 1;

  if (BuiltinSheetsModule* sheets = BuiltinSheetsModule::Current()) {
    if (BuiltinStyleSheets* builtin = sheets->Sheets()) {
      bool handled = false;
      const Status status = builtin->OnAction(action->ActionId(), &handled);
      // Only a negative status is a failure. It goes to the window if there is one, and the action
      // ends unhandled, so neither the page nor the switch below sees it.
      if (status.Value() < 0) {
        if (window) window->RaiseErrorStatus(status);
        return 0;
      }
      if (handled) return 1;
    }
  }
  // The page comes before the view's own cases, so a page that handles an action, even a zoom or a
  // pan, keeps the view from acting on it.
  if (document) {
    bool handled = false;
    const Status status = document->HandlePageAction(action, &handled);
    if (status.Value() < 0) {
      if (window) window->RaiseErrorStatus(status);
      return 0;
    }
    if (handled) return 1;
  }

  const int32_t id = action->ActionId();
  switch (id) {
    case ACTION_PAN_X:
      return ScrollByX(action->Data()) ? 1 : 0;
    case ACTION_PAN_Y: {
      // ScrollByY answers whether this view stayed; the pan is taken when
      // this view or the window's view moved, so that a drag commits what
      // it moved and its remainder.
      DocumentView* window_view = window ? window->GetWindowView() : nullptr;
      // Both positions are read before the scroll, because the pan may move the window's view
      // instead of this one. If this view stays at 100 while the window's view goes from 0 to 40,
      // the answer is still 1.
      const int32_t before = viewY, window_before = window_view ? window_view->viewY : 0;
      (void)ScrollByY(action->Data());
      return viewY != before || (window_view && window_view->viewY != window_before) ? 1 : 0;
    }
    case VIEW_ACTION_OPEN_LINK:
    case VIEW_ACTION_OPEN_LINK_NEW_PAGE:
    case VIEW_ACTION_OPEN_LINK_NEW_WINDOW:
    case VIEW_ACTION_OPEN_LINK_BACKGROUND_PAGE:
    case VIEW_ACTION_OPEN_LINK_BACKGROUND_WINDOW: {
      // A datum with a data string names what to open; only a link's own
      // information is opened here.
      const uni_char* text = action->Text();
      // A zero datum or an empty string lets the action through; the text is only looked at when
      // both are present.
      if (action->Data() != 0 && text && *text && NamesOtherThanUrlInfo(text)) return 0;
      if (!window) return 0;
      Status status = STATUS_OK;
      const bool background = id == VIEW_ACTION_OPEN_LINK_BACKGROUND_PAGE ||
                              id == VIEW_ACTION_OPEN_LINK_BACKGROUND_WINDOW;
      if (on_highlighted) {
        if (id != VIEW_ACTION_OPEN_LINK_BACKGROUND_WINDOW && document) {
          // Opening in a new window shares mode 0 with the plain open. The background window
          // action has no mode and goes straight to OpenHighlightedLink.
          const int32_t mode = id == VIEW_ACTION_OPEN_LINK_NEW_PAGE          ? 2
                               : id == VIEW_ACTION_OPEN_LINK_BACKGROUND_PAGE ? 3
                                                                             : 0;
          const bool activated = document->ActivateHighlightedField(mode, &status);
          if (status == STATUS_NO_MEMORY) window->RaiseErrorStatus(status);
          if (activated) return 1;
        }
        const bool opened =
            window->OpenHighlightedLink(id != VIEW_ACTION_OPEN_LINK, background, &status);
        if (status == STATUS_NO_MEMORY) window->RaiseErrorStatus(status);
        return opened ? 1 : 0;
      }
      // The pending link is tried first. If it does not open, the actions that ask for another
      // page or window fall back to the highlighted link, while the plain open gives up.
      const bool opened = window->OpenPendingLink(id, &status);
      if (status == STATUS_NO_MEMORY) window->RaiseErrorStatus(status);
      if (opened) return 1;
      if (id == VIEW_ACTION_OPEN_LINK) return 0;
      const bool fallback = window->OpenHighlightedLink(true, background, &status);
      if (status == STATUS_NO_MEMORY) window->RaiseErrorStatus(status);
      return fallback ? 1 : 0;
    }
    case ACTION_ZOOM_TO:
      // The datum is the wanted percentage itself, not a change. The action counts as handled even
      // without a window.
      if (window) window->ApplyZoom(ClampZoom(action->Data()));
      return 1;
    case ACTION_ZOOM_IN:
    case ACTION_ZOOM_OUT: {
      // Widened before the sign is turned, since negating the smallest 32-bit value would
      // overflow.
      const int64_t delta = id == ACTION_ZOOM_IN ? int64_t{action->Data()} : -int64_t{action->Data()};
      if (window) window->ApplyZoom(ClampZoom(GetScalePercent() + delta));
      return 1;
    }
    case ACTION_ZOOM_POINT: {
      // The datum is a signed change here: at 100 percent, 50 asks for 150 and -90 is held at 20.
      const InputRect& r = action->Rect();
      ZoomAroundRect(PixelRect{r.x, r.y, r.width, r.height},
                     ClampZoom(int64_t{GetScalePercent()} + action->Data()));
      return 1;
    }
    case ACTION_ENABLE_HANDHELD:
      // Already being in the wanted mode answers 0, so the action counts as unhandled and the
      // window is left alone. Disabling mirrors this.
      if (!window || window->GetControlLayoutMode() == LAYOUT_MODE_HANDHELD) return 0;
      window->SetControlLayoutMode(LAYOUT_MODE_HANDHELD);
      return 1;
    case ACTION_DISABLE_HANDHELD:
      if (!window || window->GetControlLayoutMode() != LAYOUT_MODE_HANDHELD) return 0;
      window->SetControlLayoutMode(0);
      return 1;
    case ACTION_FOCUS_FORM:
    case ACTION_UNFOCUS_FORM: {
      ViewSpatialNavigator* navigator = window ? window->GetSpatialNavigator() : nullptr;
      if (!navigator) return 0;
      return (id == ACTION_FOCUS_FORM ? navigator->FocusForm() : navigator->UnfocusForm()) ? 1 : 0;
    }
    case ACTION_ADAPTIVE_ZOOM_IN:
    case ACTION_ADAPTIVE_ZOOM_OUT:
      // Answered here so that these two do not fall through to HandleDocumentAction at the end.
      return 0;
    case ACTION_GET_STATE: {
      // The action carries another one whose state is asked for. The answer is written into that
      // carried action, and 1 only says that it was filled in, not that it is enabled or selected.
      InputCommand* queried = action->CarriedAction();
      if (!queried) return 0;
      if (queried->ActionId() == ACTION_KIVA) {
        queried->SetEnabled(document && document->HasStoredLogin());
        return 1;
      }
      if (queried->ActionId() == ACTION_ZOOM_TO) {
        // Selected only on an exact match, so at 110 percent neither a 100 nor a 120 entry is
        // marked.
        queried->SetSelected(window && window->GetZoomPercent() == queried->Data());
        return 1;
      }
      return 0;
    }
    default:
      break;
  }
  if (id >= ACTION_NAVIGATE_RIGHT && id <= ACTION_NAVIGATE_DOWN) {
    ViewSpatialNavigator* navigator = window ? window->GetSpatialNavigator() : nullptr;
    return navigator && navigator->Navigate(id) ? 1 : 0;
  }
  if (id == ACTION_DOWNLOAD_URL && (!action->Text() || !*action->Text()) && document &&
      document->GetUrlText()) {
    // A download without an address gets the page's own, then goes on to the document below like
    // any other action.
    action->SetDataString(document->GetUrlText());
  }
  if (!document) return 0;
  // The datum serves as a count of at least one: 0 and -3 both become 1, and 5 stays 5.
  return document->HandleDocumentAction(action, action->Data() > 1 ? action->Data() : 1) ? 1 : 0;
}

// ---- Focus.

void DocumentView::InputPart::OnFocusGained(InputTarget* new_target, InputTarget* old_target,
                                            int reason) {
  // The base class is told first, then the view. The view needs only the target that focus came
  // from, so the new one is not passed on.
  InputTarget::OnFocusGained(new_target, old_target, reason);
  owner_->OnFocusGained(old_target, reason);
}

void DocumentView::InputPart::OnFocusLost(InputTarget* new_target, InputTarget* old_target,
                                          int reason) {
  InputTarget::OnFocusLost(new_target, old_target, reason);
  owner_->OnFocusLost(new_target);
}

void DocumentView::OnFocusGained(InputTarget* previous, int32_t) {
  ViewPageDocument* document = navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  // Focus that comes from the view's own input part or from something inside it never left the
  // page, so the page gets no focus event.
  if (document && !InsideTarget(previous, &inputPart)) document->SendFocusEvent();
  // A previous target with the same shortcut section ends the work here: hover and the active
  // frame stay as they are. The view's own section name must not be null, as strcmp reads it.
  if (previous && previous != &inputPart && previous->GetShortcutSectionName() &&
      std::strcmp(previous->GetShortcutSectionName(), GetShortcutSectionName()) == 0) {
    return;
  }
  if (document) {
    ViewPoint pointer;
    GetPointerPosition(&pointer);
    // The right and bottom edges are outside: with a width of 300, x may be 0 to 299.
    if (pointer.x >= 0 && pointer.y >= 0 && pointer.x < viewWidth && pointer.y < viewHeight) {
      document->UpdateHoverAt(pointer.x, pointer.y);
    }
  }
  if (navigationManager && navigationManager->GetFrameId() >= 0 && document) {
    InputRouter* router_now = InputRouter::Current();
    // The flag brackets BecomeActiveFrame, and the state refresh waits until it is cleared. The
    // router is kept in a local so that the one flagged is also the one cleared.
    if (router_now) router_now->SetFocusMoving(true);
    document->BecomeActiveFrame();
    if (router_now) {
      router_now->SetFocusMoving(false);
      router_now->RefreshState(false);
    }
  }
}

void DocumentView::OnFocusLost(InputTarget* next) {
  ViewPageDocument* document = navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
  // Mirrors OnFocusGained: focus that passes to a descendant stays within the page, so the page
  // does not lose it.
  if (document && !InsideTarget(next, &inputPart)) document->LoseFocus();
}

bool DocumentView::CanTakeFocus(int32_t reason) {
  ViewWindow* window = GetWindow();
  if (!viewNode || !window || !window->HasCapability(WINDOW_CAPABILITY_FOCUS)) return false;
  ViewPageDocument* document = navigationManager->GetCurrentDocument();
  // With neither a document nor a load under way, a press or keypad navigation cannot bring focus
  // here, while other reasons still can.
  return document || window->IsLoading() ||
         (reason != INPUT_FOCUS_REASON_PRESS && reason != INPUT_FOCUS_REASON_NAVIGATION);
}

void DocumentView::TakeFocus(int32_t reason) {
  if (InputRouter* router_now = InputRouter::Current()) {
    (void)router_now->SetKeyboardContext(&inputPart, reason);
  }
}

// ---- Pointer panning.

int32_t DocumentView::BeginPan(ViewPoint point, bool press_flag, ViewPanCapture* capture) {
  const int32_t press = viewNode ? viewNode->QueryPress() : 0;
  // Both bits of 5 must be set: a value of 4 alone gives 4 and is refused. The press flag lifts
  // this condition.
  if ((press & 5) != 5 && !press_flag) return 0;
  ResetPanState(point.x, point.y);
  // With the press flag the pan is only armed, and MovePan starts it once the pointer has gone far
  // enough. Otherwise panning starts at once.
  if (press_flag) return 0;
  StartPanning(capture);
  return 1;
}

void DocumentView::StartPanning(ViewPanCapture* capture) {
  UiControl** captured = GetPointerCaptureSlot();
  // A widget that holds the pointer has to let go before the view can pan. It is reached through
  // the capture slot, so it gives up focus while the slot still holds it.
  if (captured && *captured) {
    (*captured)->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
    ReleasePointerCapture();
    ViewPageDocument* document =
        navigationManager ? navigationManager->GetCurrentDocument() : nullptr;
    if (document) document->ClearPressedElement();
  }
  if (capture) {
    savedCursor = capture->GetCursor();
    capture->SetCursor(VIEW_PAN_CURSOR);
  } else {
    // Tells EndPan that there is no cursor to put back.
    savedCursor = VIEW_NO_SAVED_CURSOR;
  }
  panState = VIEW_PAN_PANNING;
}

void DocumentView::ResetPanState(int32_t x, int32_t y) {
  // Last and current point start out equal and the remainders at zero, so nothing left from an
  // earlier drag enters the first step.
  panLastX = panCurrentX = x;
  panLastY = panCurrentY = y;
  panRemainderX = panPendingX = panRemainderY = panPendingY = 0;
  panState = VIEW_PAN_ARMED;
}

// Turns a pointer move into document units and puts what the step does not cover into pending.
// Neither the last point nor the stored remainder changes here; that is left to the commit, which
// MovePan makes only when the pan was taken.
int32_t DocumentView::ComputePanStep(int32_t last, int32_t current, int32_t remainder,
                                     int32_t* pending) const {
  // Last minus current, so a pointer that moves left from 50 to 40 gives +10 and pans right. The
  // remainder is in 16.16 screen pixels. At scale 3/1 a step of 3 covers 9 of those 10 pixels and
  // leaves 65536; a step of 4 covers 12 and leaves -131072, which shortens the next move by 2.
  const int64_t moved = int64_t{last} - current;
  const int32_t step = ScaleToDoc(ClampToInt32(moved + (remainder >> 16)));
  // The screen length of the step, in 16.16, truncated as ScaleToScreen
  // truncates; 64 bits hold it at any zoom.
  const int64_t step_on_screen = int64_t{step} * 65536 * scaleNumerator / scaleDenominator;
  *pending = ClampToInt32(moved * 65536 + remainder - step_on_screen);
  return step;
}

int32_t DocumentView::ComputePanStepX() {
  return ComputePanStep(panLastX, panCurrentX, panRemainderX, &panPendingX);
}

int32_t DocumentView::ComputePanStepY() {
  return ComputePanStep(panLastY, panCurrentY, panRemainderY, &panPendingY);
}

int32_t DocumentView::MovePan(ViewPoint point, InputTarget* target, ViewPanCapture* capture) {
  if (panState == VIEW_PAN_ARMED) {
    SetPanPoint(point.x, point.y);
    // A move of exactly VIEW_PAN_SLOP on either axis keeps the pan armed. StartPanning leaves the
    // last point alone, so the first step also covers the distance moved while armed. The 64-bit
    // differences can be negated without overflow.
    const int64_t ax = int64_t{point.x} - panLastX, ay = int64_t{point.y} - panLastY;
    if (ax > VIEW_PAN_SLOP || -ax > VIEW_PAN_SLOP || ay > VIEW_PAN_SLOP || -ay > VIEW_PAN_SLOP) {
      StartPanning(capture);
    }
  }
  if (panState != VIEW_PAN_PANNING) return 0;
  SetPanPoint(point.x, point.y);
  InputRouter* router_now = InputRouter::Current();
  if (panCurrentX != panLastX) {
    // The step is computed before the action is invoked because this also sets the pending
    // remainder. The action goes through the router to the given target; if it is not taken,
    // nothing is committed on this axis.
    const int32_t step = ComputePanStepX();
    if (router_now && router_now->InvokeAction(ACTION_PAN_X, step, nullptr, target)) CommitPanX();
  }
  if (panCurrentY != panLastY) {
    const int32_t step = ComputePanStepY();
    if (router_now && router_now->InvokeAction(ACTION_PAN_Y, step, nullptr, target)) CommitPanY();
  }
  // Says that a pan is under way, even if neither axis scrolled.
  return 1;
}

// Also disarms a pan that never began, but answers 1 only for one that did.
int32_t DocumentView::EndPan(ViewPanCapture* capture) {
  const bool was_panning = panState == VIEW_PAN_PANNING;
  if (was_panning && capture && savedCursor != VIEW_NO_SAVED_CURSOR) capture->SetCursor(savedCursor);
  panState = VIEW_PAN_IDLE;
  return was_panning ? 1 : 0;
}

int32_t DocumentView::EndPanAndClear(ViewPanCapture* capture) {
  // Tested before EndPan resets the state. A press that never became a pan is disarmed but keeps
  // its pointer capture.
  if (panState != VIEW_PAN_PANNING) {
    (void)EndPan(capture);
    return 0;
  }
  (void)EndPan(capture);
  ReleasePointerCapture();
  return 1;
}

void DocumentView::CancelPanForEditable(DocumentView* view) {
  UiControl** captured = GetPointerCaptureSlot();
  UiControl* widget = captured ? *captured : nullptr;
  if (!widget || !view) return;
  const int32_t kind = widget->GetKind();
  // A scrollbar stops the view's pan even when it is read-only. Other widgets do so only when they
  // can be edited and are neither a dropdown nor a list, so dragging over a read-only field can
  // still pan.
  if (kind == WIDGET_KIND_SCROLLBAR ||
      (!widget->IsReadOnly() && kind != WIDGET_KIND_DROPDOWN && kind != WIDGET_KIND_LIST)) {
    view->panState = VIEW_PAN_IDLE;
  }
}

// ---- Sounds.

namespace {

// 1 for a failure the player reported.
int32_t SoundAnswer(Status status) { return status.Value() != 0 ? 1 : 0; }

}  // namespace

bool DocumentView::EnsureSoundPlayer() {
  // The player is made on first use. After a failure each further request tries again, and only
  // lack of memory is recorded.
  if (!soundPlayer && g_sound_player_maker &&
      g_sound_player_maker->MakePlayer(&soundPlayer) == STATUS_NO_MEMORY) {
    RecordOutOfMemory();
  }
  return soundPlayer != nullptr;
}

int32_t DocumentView::PlayWaveSound(const uni_char* path, int32_t option) {
  // Without a player the answer is 0 as well, so 0 does not prove that a sound was played.
  return EnsureSoundPlayer() ? SoundAnswer(soundPlayer->PlayWave(path, option)) : 0;
}

int32_t DocumentView::PlayMidiSound(const uni_char* path, int32_t option) {
  return EnsureSoundPlayer() ? SoundAnswer(soundPlayer->PlayMidi(path, option)) : 0;
}

void DocumentView::ForwardSoundRequest(intptr_t a, intptr_t b) {
  // Does not make a player: a request that comes before the first sound is dropped.
  if (soundPlayer) soundPlayer->Forward(a, b);
}
