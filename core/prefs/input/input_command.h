// InputCommand: one user command on its way to the input targets (from a
// key, a gesture, a menu or the embedding interface): an action id with its
// data and texts, and the rest of the chain it is joined to. The first
// action owns the chain. Action text, the form "input.ini" writes commands
// in, is read by Parse and written by ToText.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class InputTarget;

// How an action is joined to the next one of its chain.
inline constexpr int32_t INPUT_JOINER_NONE = 1;
inline constexpr int32_t INPUT_JOINER_ALTERNATIVE = 2;  // "|"
inline constexpr int32_t INPUT_JOINER_BOTH = 4;         // "&"
inline constexpr int32_t INPUT_JOINER_THEN = 8;         // ">"
inline constexpr int32_t INPUT_JOINER_PLUS = 16;        // "+"

// Where a command came from.
inline constexpr int32_t INPUT_SOURCE_KEY = 2;
inline constexpr int32_t INPUT_SOURCE_DEFAULT = 4;

// The marker of commands run by the pointer; DispatchAction leaves a chain's
// own markers alone when given it.
inline constexpr int32_t INPUT_MARKER_POINTER = 4;

// State bits: two-state pairs, one bit for each state.
inline constexpr uint32_t INPUT_STATE_ENABLED = 1;
inline constexpr uint32_t INPUT_STATE_DISABLED = 2;
inline constexpr uint32_t INPUT_STATE_SELECTED = 4;
inline constexpr uint32_t INPUT_STATE_UNSELECTED = 8;
inline constexpr uint32_t INPUT_STATE_MARKED = 16;
inline constexpr uint32_t INPUT_STATE_UNMARKED = 32;

struct InputRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// How an action is shown: its text is cut to the first line and at most
// MAX_LENGTH characters while first_line is set, so a menu entry stays short.
class InputActionText {
 public:
  static constexpr int MAX_LENGTH = 100;

  Status SetText(const uni_char* text);
  Status SetSecondText(const uni_char* text) { return second_text_.Set(text); }
  const uni_char* Text() const noexcept { return text_.CStr(); }
  const uni_char* SecondText() const noexcept { return second_text_.CStr(); }
  void SetFirstLineOnly(bool first_line) noexcept { first_line_ = first_line; }
  bool FirstLineOnly() const noexcept { return first_line_; }
  Status CopyFrom(const InputActionText& other);

 private:
  UniString text_;
  UniString second_text_;
  bool first_line_ = true;
};

class InputCommand {
 public:
  InputCommand() noexcept = default;
  InputCommand(int32_t action_id, int32_t data, int32_t modifiers = 0,
               int32_t source_kind = INPUT_SOURCE_DEFAULT) noexcept;
  InputCommand(InputTarget* target, int32_t action_id) noexcept;
  // Deletes the rest of the chain too.
  ~InputCommand();
  // Copying can run out of memory, so it is spelt CopyFrom.
  InputCommand(const InputCommand&) = delete;
  InputCommand& operator=(const InputCommand&) = delete;

  // Every field and the action text, but not the chain (next stays null).
  Status CopyFrom(const InputCommand& other);
  // A new command with the ids, data and texts given; null when out of
  // memory. The parser's full form.
  static InputCommand* Create(int32_t action_id, int32_t data, const uni_char* text,
                              const uni_char* second_text, const uni_char* label, int32_t label_id,
                              const uni_char* fourth_text, int32_t joiner = INPUT_JOINER_NONE) noexcept;

  int32_t ActionId() const noexcept { return action_id_; }
  void SetActionId(int32_t id) noexcept { action_id_ = id; }
  int32_t Data() const noexcept { return data_; }
  void SetData(int32_t data) noexcept { data_ = data; }
  int32_t Joiner() const noexcept { return joiner_; }
  void SetJoiner(int32_t joiner) noexcept { joiner_ = joiner; }

  const uni_char* Text() const noexcept { return text_.CStr(); }
  const uni_char* SecondText() const noexcept { return second_text_.CStr(); }
  const uni_char* Label() const noexcept { return label_.CStr(); }
  int32_t LabelId() const noexcept { return label_id_; }
  const uni_char* FourthText() const noexcept { return fourth_text_.CStr(); }
  InputActionText& ActionText() noexcept { return action_text_; }
  const InputActionText& ActionText() const noexcept { return action_text_; }
  // Out of memory is recorded as an error condition; the old text stays.
  void SetDataString(const uni_char* text);
  void SetSecondText(const uni_char* text);
  void SetLabel(const uni_char* text);
  void SetLabelId(int32_t label_id) noexcept { label_id_ = label_id; }
  Status SetFourthText(const uni_char* text);

  uint32_t State() const noexcept { return state_; }
  bool IsEnabled() const noexcept { return (state_ & INPUT_STATE_ENABLED) != 0; }
  bool IsSelected() const noexcept { return (state_ & INPUT_STATE_SELECTED) != 0; }
  bool IsMarked() const noexcept { return (state_ & INPUT_STATE_MARKED) != 0; }
  void SetEnabled(bool enabled) noexcept;
  void SetSelected(bool selected) noexcept;
  // Selected when (value == action id) equals flag.
  void SetSelectedByValue(int32_t value, bool flag) noexcept { SetSelected((value == action_id_) == flag); }
  void SetMarked(bool marked) noexcept;

  const InputRect& Rect() const noexcept { return rect_; }
  // These set every action from this one to the end of the chain.
  void SetRect(const InputRect& rect) noexcept;
  void SetPoint(int32_t x, int32_t y) noexcept;

  // The invocation marker (2: act on the highlighted element itself; 4: run
  // by the pointer), the key modifiers of key actions, and a spare word.
  int32_t Marker() const noexcept { return marker_; }
  void SetMarker(int32_t marker) noexcept { marker_ = marker; }
  int32_t Modifiers() const noexcept { return modifiers_; }
  void SetModifiers(int32_t modifiers) noexcept { modifiers_ = modifiers; }
  int32_t Extra() const noexcept { return extra_; }
  void SetExtra(int32_t extra) noexcept { extra_ = extra; }

  InputTarget* Target() const noexcept { return target_; }
  void SetTarget(InputTarget* target) noexcept { target_ = target; }
  int32_t SourceKind() const noexcept { return source_kind_; }
  void SetSourceKind(int32_t kind) noexcept { source_kind_ = kind; }

  // Carried along by copies, never owned: a state query carries the action
  // it asks about, a key notice the key action.
  void* CarriedPointer() const noexcept { return carried_pointer_; }
  intptr_t CarriedValue() const noexcept { return carried_value_; }
  void SetCarried(void* pointer, intptr_t value) noexcept {
    carried_pointer_ = pointer;
    carried_value_ = value;
  }
  InputCommand* CarriedAction() const noexcept { return static_cast<InputCommand*>(carried_pointer_); }

  InputCommand* Next() const noexcept { return next_; }
  // Takes ownership of next, deleting the chain it replaces.
  void SetNext(InputCommand* next) noexcept;
  // Hands the rest of the chain to the caller.
  InputCommand* DetachNext() noexcept;
  // With INPUT_JOINER_NONE the next action; otherwise the action after the
  // first one of the chain joined by joiner, or null.
  InputCommand* FindNextAfter(int32_t joiner) const noexcept;

  // A copy of the chain; with stop_joiners other than INPUT_JOINER_NONE the
  // copy ends at the first action whose joiner shares a bit with them (its
  // copy then joins nothing). Null for a null chain and, with -2 recorded,
  // when out of memory.
  static InputCommand* CopyChain(const InputCommand* first, int32_t stop_joiners = INPUT_JOINER_NONE);
  // Same length, and action by action the same id, data, text (without case)
  // and joiner to the next.
  static bool Equals(const InputCommand* a, const InputCommand* b) noexcept;
  // first_id joined by "|" to second_id, both with data and text; null when
  // out of memory.
  static InputCommand* MakeAlternativePair(int32_t first_id, int32_t second_id, int32_t data,
                                           const uni_char* text) noexcept;

  // Reads action text into a new chain. 0 with *chain set; -1 when the text
  // holds no action (*chain null); -2 when out of memory (nothing kept).
  // An argument of -2 stands for default_data; a label given by number is
  // read from the language file. Unknown names become "External action"
  // carrying their whole text.
  static Status Parse(const uni_char* text, InputCommand** chain, int32_t default_data = 0);
  // Writes a chain as action text; out of memory empties out and is recorded.
  static void ToText(const InputCommand* chain, UniString* out);

  // Adds (flag set) or removes object as an input context of the current
  // input router.
  static void RegisterTarget(InputTarget* object, bool flag);

 private:
  Status SetTexts(const uni_char* text, const uni_char* second_text, const uni_char* label,
                  const uni_char* fourth_text);

  int32_t joiner_ = INPUT_JOINER_NONE;
  int32_t action_id_ = 0;
  int32_t data_ = 0;
  UniString text_;
  UniString second_text_;
  UniString label_;
  int32_t label_id_ = 0;
  InputActionText action_text_;
  UniString fourth_text_;
  uint32_t state_ = INPUT_STATE_ENABLED;
  InputRect rect_;
  int32_t marker_ = 0;
  int32_t modifiers_ = 0;
  int32_t extra_ = 0;
  InputTarget* target_ = nullptr;
  int32_t source_kind_ = INPUT_SOURCE_DEFAULT;
  // The rest of the chain, owned: chains pass in and out of the router and
  // the parser as raw heads, and the destructor frees them without recursion.
  InputCommand* next_ = nullptr;
  void* carried_pointer_ = nullptr;
  intptr_t carried_value_ = 0;
};

// Deletes a whole chain (null allowed); answers null.
InputCommand* DeleteInputAction(InputCommand* action) noexcept;
