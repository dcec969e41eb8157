// InputRouter: the input manager. It keeps the keyboard target (focus), the
// mouse target and the registered input contexts, moves focus along target
// chains, turns keys, "input.ini" shortcuts and pointer gestures into input
// actions, and offers each action to a target and then up its parents until
// one handles it. One router is current at a time (the first one made);
// targets reach it through Current().
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/prefs/input/input_shortcut_table.h"

class IniFile;
class InputCommand;
class InputTarget;

inline constexpr char INPUT_INI_FILE_NAME[] = "input.ini";

// The gesture threshold's own user-interface preference (the UI group's
// row INPUT_GESTURE_THRESHOLD_INDEX, with the same key and default): the
// travel in pixels beyond which a pointer stroke becomes a direction key.
inline constexpr char INPUT_GESTURE_THRESHOLD_SECTION[] = "User Prefs";
inline constexpr char INPUT_GESTURE_THRESHOLD_KEY[] = "Gesture Threshold";
inline constexpr int INPUT_GESTURE_THRESHOLD_DEFAULT = 20;
inline constexpr int32_t INPUT_GESTURE_THRESHOLD_INDEX = 26;

// Pointer kinds for TrackGesture.
inline constexpr int INPUT_POINTER_MOVE = 0;
inline constexpr int INPUT_POINTER_PRESS = 1;
inline constexpr int INPUT_POINTER_RELEASE = 2;

// Reads an integer preference by section and key. A router starts with
// ReadUiIntPref, over the user-interface group of the preference module.
using InputIntPrefReader = int (*)(const char* section, const char* key, int default_value);
// The widgets' pointer-capture and hover slots, cleared on Reset.
using InputResetHook = void (*)();

class InputRouter {
 public:
  static constexpr int MAX_HELD_KEYS = 16;

  InputRouter() noexcept;
  ~InputRouter();
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  static InputRouter* Current() noexcept;
  static void SetCurrent(InputRouter* router) noexcept;

  // See GetActionIdByName in input_action_names.h.
  [[nodiscard]] static Status GetActionIdByName(const uni_char* name, int32_t* id) noexcept;

  InputTarget* KeyboardTarget() const noexcept { return keyboard_target_; }
  InputTarget* MouseTarget() const noexcept { return mouse_target_; }
  // While locked neither focus nor the mouse target moves.
  void SetLocked(bool locked) noexcept { locked_ = locked; }
  bool IsLocked() const noexcept { return locked_; }
  // Set by the view around making a frame active.
  void SetFocusMoving(bool moving) noexcept { focus_moving_ = moving; }
  bool IsFocusMoving() const noexcept { return focus_moving_; }

  // Focus moves only when target and every ancestor up to the top of its
  // focus chain accept it; otherwise the chain still remembers target.
  // True when focus moved. A null target clears focus.
  bool SetKeyboardContext(InputTarget* target, int reason);
  void FocusRememberedOrOther(InputTarget* target, InputTarget* other, int reason);
  // True when the mouse target changed.
  bool SetMouseContext(InputTarget* target);
  // Drops every reference to target (and, for focus and the mouse target,
  // to its descendants); focus moves to the nearest accepting ancestor.
  // Targets about to be destroyed pass reason 4.
  void ForgetTarget(InputTarget* target, int reason);
  void ReleaseTarget(InputTarget* target, int reason) { ForgetTarget(target, reason); }
  // Registered contexts receive actions while nothing has focus (the last
  // registered first).
  Status AddContext(InputTarget* context);
  void RemoveContext(InputTarget* context) noexcept;
  // Clears targets, locks, held keys and gestures, then the pointer hooks.
  void Reset();
  void SetResetHooks(InputResetHook release_pointer_capture, InputResetHook clear_pointer_hover) noexcept;
  // Checks that the focused target still accepts focus (moving it up the
  // chain when not); with clear_first the held keys and gesture go first.
  // A call made while one runs only asks the running one to go again.
  void RefreshState(bool clear_first);

  // One action made from the arguments, offered from target (null: the
  // focused target, else the last context) up to last (null: the top); with
  // walk_parents 0 only target sees it. marker goes into the action.
  bool InvokeAction(int32_t action_id, int32_t data = 0, const uni_char* text = nullptr,
                    InputTarget* target = nullptr, InputTarget* last = nullptr, int32_t walk_parents = 1,
                    int32_t marker = 4);
  // Runs a copy of chain; marker is written into each copy unless it is 4.
  // "|" tries the next action only when one was not handled, ">" only when
  // it was, "&" and "+" run both.
  bool DispatchAction(const InputCommand* chain, InputTarget* target, InputTarget* last = nullptr,
                      int32_t walk_parents = 1, int32_t marker = 4);
  // The state bits a target along context's chain gives the action (bit 0:
  // it can run); INPUT_STATE_DISABLED when none answers.
  uint32_t GetActionState(const InputCommand* action, InputTarget* context);

  // Keys: key in the low 16 bits, modifiers in the low 8; repeat marks an
  // auto-repeat. A key down runs a shortcut bound to it, else goes to the
  // focused chain as a key-down action; a key press is character input.
  bool HandleKeyDown(uint32_t key, uint32_t modifiers, int repeat = 0);
  bool HandleKeyUp(uint32_t key, uint32_t modifiers, int repeat = 0);
  bool HandleKeyPress(uint32_t key, uint32_t modifiers, int repeat = 0);
  bool IsKeyHeld(uint32_t key) const noexcept;

  // Pointer positions in screen pixels; a stroke from press to release
  // longer than the threshold becomes one of the eight gesture keys. True
  // when that key was handled.
  bool TrackGesture(int kind, int32_t x, int32_t y);
  void SetPrefReader(InputIntPrefReader reader) noexcept { pref_reader_ = reader; }

  // Takes the shortcuts of "input.ini"; see InputShortcutTable::Load.
  Status LoadShortcuts(const IniFile& ini, int32_t* skipped = nullptr) { return shortcuts_.Load(ini, skipped); }
  InputShortcutTable& Shortcuts() noexcept { return shortcuts_; }

 private:
  struct Walk;
  enum class ChainEvent { FOCUS_LOST, FOCUS_GAINED, MOUSE_LEFT, MOUSE_ENTERED };

  InputTarget* DefaultStart() const noexcept;
  bool OfferAction(InputCommand* action, InputTarget* first, InputTarget* last, bool walk_parents);
  bool RunChain(InputCommand* chain, InputTarget* first, InputTarget* last, bool walk_parents);
  void NotifyChain(InputTarget* start, ChainEvent event, InputTarget* new_target, InputTarget* old_target,
                   int reason);
  void MoveFocus(InputTarget* target, int reason);
  InputTarget* NearestAcceptingAncestor(InputTarget* target, int reason) const;
  bool RunShortcut(uint32_t key, uint32_t modifiers);
  bool RunKeyAction(int32_t action_id, uint32_t key, uint32_t modifiers, int repeat);
  void SetKeyHeld(uint32_t key, bool held) noexcept;
  void ClearInputState() noexcept;
  int GestureThreshold() const;

  InputTarget* keyboard_target_ = nullptr;
  InputTarget* mouse_target_ = nullptr;
  PtrVector<InputTarget> contexts_;
  bool locked_ = false;
  bool focus_moving_ = false;
  bool refreshing_ = false;
  bool refresh_again_ = false;
  // The walks under way, innermost first, so a target forgotten during one
  // ends it before it is called again.
  Walk* walks_ = nullptr;

  uint32_t held_keys_[MAX_HELD_KEYS] = {};
  bool gesture_tracking_ = false;
  int32_t gesture_x_ = 0;
  int32_t gesture_y_ = 0;
  int gesture_threshold_ = INPUT_GESTURE_THRESHOLD_DEFAULT;

  InputIntPrefReader pref_reader_ = nullptr;
  InputResetHook release_pointer_capture_ = nullptr;
  InputResetHook clear_pointer_hover_ = nullptr;
  InputShortcutTable shortcuts_;
};
