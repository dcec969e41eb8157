/*
 * Every call into a target goes out from a loop over parent pointers, and any such call may move
 * focus or destroy targets. Those loops therefore keep a Walk on the router's walks_ list, which
 * ForgetTarget marks broken, and the code reads keyboard_target_ or DefaultStart() again after
 * calling out. Keys run from HandleKeyDown through RunKeyAction to a notice, then shortcuts, then
 * the plain key action, with OfferAction doing the climbing for all of them. A pointer stroke
 * enters the same path as a key down and a key up.
 */
#include "core/prefs/input/input_router.h"

#include <new>

#include "core/base/module/core.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/prefs/input/input_target.h"
#include "core/prefs/input/ui_pref_reader.h"

namespace {

// Not owned. Destroying the current router leaves this null even if another router exists, until
// SetCurrent is called or a new router is constructed.
InputRouter* g_current_router = nullptr;

}  // namespace

// One walk up a target chain. Forgetting the target it stands on, or an
// ancestor of it, breaks the walk so that nobody touches that chain again.
struct InputRouter::Walk {
  // The walk unlinks itself in its destructor, so the router never keeps it
  // past its scope (GCC cannot see that).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  Walk(InputRouter* router, InputTarget* start) noexcept : router(router), current(start), outer(router->walks_) {
    router->walks_ = this;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // Restoring outer is right only because walks are scoped objects that end in the reverse order
  // of their start.
  ~Walk() { router->walks_ = outer; }

  InputRouter* router;
  // Must be set before each call into a target, since ForgetTarget compares against it to decide
  // whether this walk is hit.
  InputTarget* current;
  Walk* outer;
  // Once true, current may point to a destroyed target, so ForgetTarget no longer looks at it.
  bool broken = false;
};

InputRouter::InputRouter() noexcept : pref_reader_(ReadUiIntPref) {
  if (!g_current_router) g_current_router = this;
}

InputRouter::~InputRouter() {
  if (g_current_router == this) g_current_router = nullptr;
}

InputRouter* InputRouter::Current() noexcept { return g_current_router; }

void InputRouter::SetCurrent(InputRouter* router) noexcept { g_current_router = router; }

// The leading :: picks the free function; without it the name would find this member and recurse.
Status InputRouter::GetActionIdByName(const uni_char* name, int32_t* id) noexcept {
  return ::GetActionIdByName(name, id);
}

InputTarget* InputRouter::DefaultStart() const noexcept {
  if (keyboard_target_) return keyboard_target_;
  int32_t count = contexts_.GetCount();
  return count ? contexts_.Get(count - 1) : nullptr;
}

// ---- Focus and the mouse target --------------------------------------------

void InputRouter::NotifyChain(InputTarget* start, ChainEvent event, InputTarget* new_target,
                              InputTarget* old_target, int reason) {
  Walk walk(this, start);
  for (InputTarget* t = start; t; t = t->GetParentTarget()) {
    walk.current = t;
    switch (event) {
      case ChainEvent::FOCUS_LOST: t->OnFocusLost(new_target, old_target, reason); break;
      case ChainEvent::FOCUS_GAINED: t->OnFocusGained(new_target, old_target, reason); break;
      case ChainEvent::MOUSE_LEFT: t->OnMouseContextLeft(new_target, old_target); break;
      case ChainEvent::MOUSE_ENTERED: t->OnMouseContextEntered(new_target, old_target); break;
    }
    // Tested before the loop steps on, because GetParentTarget would read t, which the callback
    // may have forgotten and destroyed.
    if (walk.broken) return;
  }
}

// Moves focus without asking anyone: the caller has checked acceptance.
void InputRouter::MoveFocus(InputTarget* target, int reason) {
  InputTarget* old_target = keyboard_target_;
  // Set before anyone is told, so callbacks see the new focus and may move it again. The
  // comparisons with target further down notice that and drop the news that is out of date.
  keyboard_target_ = target;
  for (InputTarget* t = target; t; t = t->GetParentTarget()) {
    t->SetLastFocused(target);
    // Tested after the store, so the first target that does not share focus still remembers
    // target, while its parents do not.
    if (!t->SharesFocusWithParent()) break;
  }
  if (old_target) NotifyChain(old_target, ChainEvent::FOCUS_LOST, target, old_target, reason);
  // A focus-lost handler may have moved focus elsewhere or forgotten target; it is then not told
  // that it gained focus.
  if (target && keyboard_target_ == target) {
    NotifyChain(target, ChainEvent::FOCUS_GAINED, target, old_target, reason);
  }
  // The input method hears of the change, so an edit target can set its mode.
  if (target && keyboard_target_ == target) {
    (void)InvokeAction(INPUT_ACTION_INPUT_METHOD_STATUS_CHANGED, reason, nullptr, target);
  }
}

bool InputRouter::SetKeyboardContext(InputTarget* target, int reason) {
  // False here means that nothing moved, not that target refused: asking for the current target
  // gives it too.
  if (target == keyboard_target_ || locked_) return false;
  bool accepted = true;
  // A null target skips this loop, stays accepted and so reaches MoveFocus, which clears focus.
  for (InputTarget* t = target; t; t = t->GetParentTarget()) {
    if (!t->AcceptsFocus(reason)) {
      accepted = false;
      break;
    }
    if (!t->SharesFocusWithParent()) break;
  }
  if (!accepted) {
    // Remembered all the same, so focus can come back here later; an
    // ancestor that remembers the focused target keeps it.
    for (InputTarget* t = target; t; t = t->GetParentTarget()) {
      if (keyboard_target_ && t->GetLastFocused() == keyboard_target_) break;
      t->SetLastFocused(target);
      if (!t->SharesFocusWithParent()) break;
    }
    return false;
  }
  MoveFocus(target, reason);
  return true;
}

void InputRouter::FocusRememberedOrOther(InputTarget* target, InputTarget* other, int reason) {
  if (!target) return;
  InputTarget* remembered = target->GetLastFocused();
  // Only the remembered target itself is asked here. SetKeyboardContext then asks its ancestors as
  // well, and if one refuses, other is not tried.
  if (remembered && remembered->AcceptsFocus(reason)) {
    (void)SetKeyboardContext(remembered, reason);
  } else {
    (void)SetKeyboardContext(other ? other : target, reason);
  }
}

bool InputRouter::SetMouseContext(InputTarget* target) {
  if (target == mouse_target_ || locked_) return false;
  InputTarget* old_target = mouse_target_;
  // Same order as in MoveFocus: store first, then notify, and go on only while the handlers have
  // left target in place.
  mouse_target_ = target;
  if (old_target) NotifyChain(old_target, ChainEvent::MOUSE_LEFT, target, old_target, 0);
  if (target && mouse_target_ == target) NotifyChain(target, ChainEvent::MOUSE_ENTERED, target, old_target, 0);
  if (target && mouse_target_ == target) {
    (void)InvokeAction(INPUT_ACTION_MOUSE_CONTEXT, 0, nullptr, target, nullptr, 0);
  }
  return true;
}

// Starts at the parent, so target itself is never the answer. Null means no ancestor accepts, and
// MoveFocus then clears focus.
InputTarget* InputRouter::NearestAcceptingAncestor(InputTarget* target, int reason) const {
  for (InputTarget* t = target->GetParentTarget(); t; t = t->GetParentTarget()) {
    if (t->AcceptsFocus(reason)) return t;
  }
  return nullptr;
}

// Call it while target is still alive and linked to its parent: it reads the parent chain, and
// target may still get OnFocusLost from the MoveFocus at the end.
void InputRouter::ForgetTarget(InputTarget* target, int reason) {
  if (!target) return;
  for (Walk* walk = walks_; walk; walk = walk->outer) {
    // All walks are checked, not just the innermost, since nested ones can stand on the same
    // chain. Forgetting a parent breaks a walk that stands on its child; forgetting a sibling of
    // that child does not.
    if (!walk->broken && (walk->current == target || target->IsAncestorOf(walk->current))) walk->broken = true;
  }
  InputTarget* remembered = target->GetLastFocused();
  for (InputTarget* t = target->GetParentTarget(); t; t = t->GetParentTarget()) {
    InputTarget* last = t->GetLastFocused();
    // Ancestors may remember target or the descendant that target remembered; both go, or focus
    // could later return to a forgotten target.
    if (last == target || (remembered && last == remembered)) t->SetLastFocused(nullptr);
  }
  (void)contexts_.RemoveByItem(target);
  // The mouse target is dropped silently, without OnMouseContextLeft.
  if (mouse_target_ == target || target->IsAncestorOf(mouse_target_)) mouse_target_ = nullptr;
  if (keyboard_target_ == target || target->IsAncestorOf(keyboard_target_)) {
    // Focus leaves the forgotten chain whatever the lock says.
    MoveFocus(NearestAcceptingAncestor(target, reason), reason);
  }
}

Status InputRouter::AddContext(InputTarget* context) {
  // Adding a context again keeps its old place, which matters because DefaultStart takes the last
  // one.
  if (!context || contexts_.Find(context) >= 0) return STATUS_OK;
  return contexts_.Add(context);
}

void InputRouter::RemoveContext(InputTarget* context) noexcept { (void)contexts_.RemoveByItem(context); }

void InputCommand::RegisterTarget(InputTarget* object, bool flag) {
  InputRouter* router = InputRouter::Current();
  if (!router) return;
  if (!flag) {
    router->RemoveContext(object);
  } else if (router->AddContext(object).IsError()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
  }
}

void InputRouter::ClearInputState() noexcept {
  for (uint32_t& key : held_keys_) key = 0;
  gesture_tracking_ = false;
}

void InputRouter::Reset() {
  // Targets are cleared without any focus or mouse notification. Registered contexts, shortcuts
  // and the hooks themselves stay.
  keyboard_target_ = nullptr;
  mouse_target_ = nullptr;
  locked_ = false;
  focus_moving_ = false;
  ClearInputState();
  if (release_pointer_capture_) release_pointer_capture_();
  if (clear_pointer_hover_) clear_pointer_hover_();
}

void InputRouter::SetResetHooks(InputResetHook release_pointer_capture, InputResetHook clear_pointer_hover) noexcept {
  release_pointer_capture_ = release_pointer_capture;
  clear_pointer_hover_ = clear_pointer_hover;
}

void InputRouter::RefreshState(bool clear_first) {
  // AcceptsFocus and the focus callbacks below can call back into this method. The inner call
  // leaves a request, and the outer loop takes another round instead of nesting.
  if (refreshing_) {
    refresh_again_ = true;
    return;
  }
  refreshing_ = true;
  do {
    refresh_again_ = false;
    if (clear_first) ClearInputState();
    // Only the first round clears, so keys recorded during the callbacks survive a repeat.
    clear_first = false;
    InputTarget* focused = keyboard_target_;
    if (focused && !focused->AcceptsFocus(INPUT_FOCUS_REASON_RELEASE)) {
      // Uses MoveFocus directly, so a lock does not hold focus on a target that no longer accepts
      // it.
      MoveFocus(NearestAcceptingAncestor(focused, INPUT_FOCUS_REASON_RELEASE), INPUT_FOCUS_REASON_RELEASE);
    }
  } while (refresh_again_);
  refreshing_ = false;
}

// ---- Actions ----------------------------------------------------------------

bool InputRouter::OfferAction(InputCommand* action, InputTarget* first, InputTarget* last, bool walk_parents) {
  Walk walk(this, first);
  for (InputTarget* t = first; t;) {
    walk.current = t;
    if (t->HandleInputAction(action)) return true;
    // broken comes first because t may be gone. The last target has already been offered the
    // action, so the range includes it.
    if (walk.broken || !walk_parents || t == last) return false;
    t = t->GetParentTarget();
    // Asked of the parent before it is offered anything, never of first. With edit, form and page
    // where page stops actions, a walk from edit asks edit and form; a walk begun at page still
    // asks page.
    if (t && t->StopsActions()) return false;
  }
  return false;
}

bool InputRouter::RunChain(InputCommand* chain, InputTarget* first, InputTarget* last, bool walk_parents) {
  bool handled_any = false;
  // An action may forget first (close its page): the rest of the chain
  // then has no one to go to.
  Walk walk(this, first);
  for (InputCommand* action = chain; action; action = action->Next()) {
    bool handled = OfferAction(action, first, last, walk_parents);
    handled_any = handled_any || handled;
    if (walk.broken) return handled_any;
    // The joiner of an action decides whether the next one runs. In "A | B > C", a handled A ends
    // the chain at once; if A is not handled, B is tried, and C runs only when B was handled.
    switch (action->Joiner()) {
      case INPUT_JOINER_ALTERNATIVE:
        if (handled) return true;
        break;
      case INPUT_JOINER_THEN:
        if (!handled) return handled_any;
        break;
      case INPUT_JOINER_BOTH:
      case INPUT_JOINER_PLUS:
        break;
      default:
        return handled_any;
    }
  }
  return handled_any;
}

bool InputRouter::InvokeAction(int32_t action_id, int32_t data, const uni_char* text, InputTarget* target,
                               InputTarget* last, int32_t walk_parents, int32_t marker) {
  InputTarget* start = target ? target : DefaultStart();
  if (!start) return false;
  InputCommand action(action_id, data);
  if (text) {
    action.SetDataString(text);
    // Empty text is a valid argument, so only non-empty text that came out empty counts as a
    // failure.
    if (!*action.Text() && *text) return false;  // out of memory, recorded
  }
  action.SetMarker(marker);
  return OfferAction(&action, start, last, walk_parents != 0);
}

bool InputRouter::DispatchAction(const InputCommand* chain, InputTarget* target, InputTarget* last,
                                 int32_t walk_parents, int32_t marker) {
  InputTarget* start = target ? target : DefaultStart();
  if (!chain || !start) return false;
  // The caller's chain is const, while markers are written into the actions, so a private copy
  // runs and is deleted afterwards.
  InputCommand* copy = InputCommand::CopyChain(chain);
  if (!copy) return false;
  if (marker != INPUT_MARKER_POINTER) {
    for (InputCommand* action = copy; action; action = action->Next()) action->SetMarker(marker);
  }
  bool handled = RunChain(copy, start, last, walk_parents != 0);
  DeleteInputAction(copy);
  return handled;
}

uint32_t InputRouter::GetActionState(const InputCommand* action, InputTarget* context) {
  InputTarget* start = context ? context : DefaultStart();
  if (!action || !start) return INPUT_STATE_DISABLED;
  InputCommand queried;
  if (queried.CopyFrom(*action).IsError()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return INPUT_STATE_DISABLED;
  }
  InputCommand query(INPUT_ACTION_STATE_QUERY, 0);
  // The query carries a pointer to queried, and the target that answers leaves its state bits
  // there. queried is declared first so that it outlives the query.
  query.SetCarried(&queried, 0);
  if (!OfferAction(&query, start, nullptr, true)) return INPUT_STATE_DISABLED;
  return queried.State();
}

// ---- Keys -------------------------------------------------------------------

bool InputRouter::IsKeyHeld(uint32_t key) const noexcept {
  key &= 0xFFFF;
  // Zero marks a free slot in held_keys_, so it can never count as a held key.
  if (!key) return false;
  for (uint32_t held : held_keys_) {
    if (held == key) return true;
  }
  return false;
}

void InputRouter::SetKeyHeld(uint32_t key, bool held) noexcept {
  if (!key) return;
  // Looks for the key before taking a free slot, so a key fills at most one. When all 16 slots are
  // taken, a further key is not recorded.
  for (uint32_t& slot : held_keys_) {
    if (slot == key) {
      if (!held) slot = 0;
      return;
    }
  }
  if (!held) return;
  for (uint32_t& slot : held_keys_) {
    if (!slot) {
      slot = key;
      return;
    }
  }
}

// Each target of the focused chain binds keys in its own section, nearest
// first; "Platform" comes last.
bool InputRouter::RunShortcut(uint32_t key, uint32_t modifiers) {
  InputTarget* start = DefaultStart();
  if (!start) return false;
  const InputCommand* chain = nullptr;
  {
    Walk walk(this, start);
    for (InputTarget* t = start; t; t = t->GetParentTarget()) {
      walk.current = t;
      chain = shortcuts_.Find(t->GetShortcutSectionName(), key, modifiers);
      // A bound chain that nobody handles does not end the search; the parent's section is tried
      // next.
      if (chain) {
        InputCommand* copy = InputCommand::CopyChain(chain);
        if (!copy) return false;
        for (InputCommand* action = copy; action; action = action->Next()) action->SetSourceKind(INPUT_SOURCE_KEY);
        bool handled = RunChain(copy, t, nullptr, true);
        DeleteInputAction(copy);
        if (handled) return true;
      }
      if (walk.broken) return false;
    }
  }
  chain = shortcuts_.Find(INPUT_PLATFORM_SECTION, key, modifiers);
  // Read again, since the chains run above may have moved focus.
  start = DefaultStart();
  if (!chain || !start) return false;
  InputCommand* copy = InputCommand::CopyChain(chain);
  if (!copy) return false;
  for (InputCommand* action = copy; action; action = action->Next()) action->SetSourceKind(INPUT_SOURCE_KEY);
  bool handled = RunChain(copy, start, nullptr, true);
  DeleteInputAction(copy);
  return handled;
}

// A key action goes out after a notice that carries it; the notice only
// informs (a page sends its key events from it), so its answer is ignored.
bool InputRouter::RunKeyAction(int32_t action_id, uint32_t key, uint32_t modifiers, int repeat) {
  InputTarget* start = DefaultStart();
  if (!start) return false;
  InputCommand action(action_id, static_cast<int32_t>(key), static_cast<int32_t>(modifiers), INPUT_SOURCE_KEY);
  action.SetExtra(repeat);
  InputCommand notice(INPUT_ACTION_KEY_NOTICE, 0, static_cast<int32_t>(modifiers), INPUT_SOURCE_KEY);
  notice.SetCarried(&action, 0);
  (void)OfferAction(&notice, start, nullptr, true);
  // Only key downs look for shortcuts; key ups and presses go straight to the targets.
  if (action_id == INPUT_ACTION_KEY_DOWN && RunShortcut(key, modifiers)) return true;
  start = DefaultStart();
  return start && OfferAction(&action, start, nullptr, true);
}

bool InputRouter::HandleKeyDown(uint32_t key, uint32_t modifiers, int repeat) {
  key &= 0xFFFF;
  modifiers &= 0xFF;
  if (!key) return false;
  // Must come before SetKeyHeld, or every first press would look like a repeat.
  if (IsKeyHeld(key)) repeat = 1;
  SetKeyHeld(key, true);
  return RunKeyAction(INPUT_ACTION_KEY_DOWN, key, modifiers, repeat);
}

bool InputRouter::HandleKeyUp(uint32_t key, uint32_t modifiers, int repeat) {
  key &= 0xFFFF;
  modifiers &= 0xFF;
  if (!key) return false;
  SetKeyHeld(key, false);
  return RunKeyAction(INPUT_ACTION_KEY_UP, key, modifiers, repeat);
}

bool InputRouter::HandleKeyPress(uint32_t key, uint32_t modifiers, int repeat) {
  key &= 0xFFFF;
  modifiers &= 0xFF;
  if (!key) return false;
  // A press leaves held_keys_ alone; only key down and key up change it.
  return RunKeyAction(INPUT_ACTION_KEY_PRESSED, key, modifiers, repeat);
}

// ---- Gestures ---------------------------------------------------------------

int InputRouter::GestureThreshold() const {
  if (!pref_reader_) return INPUT_GESTURE_THRESHOLD_DEFAULT;
  return pref_reader_(INPUT_GESTURE_THRESHOLD_SECTION, INPUT_GESTURE_THRESHOLD_KEY, INPUT_GESTURE_THRESHOLD_DEFAULT);
}

namespace {

// Straight when one axis is more than twice the other, else diagonal;
// screen y grows downwards.
uint32_t GestureKey(int64_t dx, int64_t dy) noexcept {
  int64_t ax = dx < 0 ? -dx : dx;
  int64_t ay = dy < 0 ? -dy : dy;
  // Examples: (50, 20) gives right, as 50 > 40. (50, -30) passes neither test and gives up-right.
  // (40, 20) is exactly twice, so it counts as diagonal and gives down-right.
  if (ax > 2 * ay) return dx > 0 ? INPUT_KEY_GESTURE_RIGHT : INPUT_KEY_GESTURE_LEFT;
  if (ay > 2 * ax) return dy > 0 ? INPUT_KEY_GESTURE_DOWN : INPUT_KEY_GESTURE_UP;
  if (dy < 0) return dx < 0 ? INPUT_KEY_GESTURE_UP_LEFT : INPUT_KEY_GESTURE_UP_RIGHT;
  return dx < 0 ? INPUT_KEY_GESTURE_DOWN_LEFT : INPUT_KEY_GESTURE_DOWN_RIGHT;
}

}  // namespace

bool InputRouter::TrackGesture(int kind, int32_t x, int32_t y) {
  if (kind == INPUT_POINTER_PRESS) {
    // Read once per press, so a preference changed in mid-stroke does not affect it. Zero or less
    // turns gestures off.
    gesture_threshold_ = GestureThreshold();
    gesture_tracking_ = gesture_threshold_ > 0;
    gesture_x_ = x;
    gesture_y_ = y;
    return false;
  }
  if (kind != INPUT_POINTER_RELEASE || !gesture_tracking_) return false;
  gesture_tracking_ = false;
  int64_t dx = static_cast<int64_t>(x) - gesture_x_;
  int64_t dy = static_cast<int64_t>(y) - gesture_y_;
  int64_t threshold = gesture_threshold_;
  // Compares squares to avoid a root, and the travel must exceed the threshold. With 20, a stroke
  // of (12, 16) gives 400 and is ignored, while (15, 16) gives 481 and counts.
  if (dx * dx + dy * dy <= threshold * threshold) return false;
  uint32_t key = GestureKey(dx, dy);
  // The key up that follows frees the held slot; otherwise the same gesture made again would
  // arrive as a repeat. Only the key down decides the result.
  bool handled = HandleKeyDown(key, 0);
  (void)HandleKeyUp(key, 0);
  return handled;
}
