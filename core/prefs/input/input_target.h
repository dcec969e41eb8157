// InputTarget: the base of everything that can hold keyboard focus or
// receive input actions (widgets, the document view, the widget host ...).
// Targets form parent chains; the input router keeps the focused and the
// pointer target, remembers in each ancestor which descendant last had
// focus, and offers actions to the focused target and then up its chain;
// the input method reaches the focused one through its composition slots.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"
#include "core/port/text_input_proxy.h"
#include "core/prefs/input/input_command.h"

// Why focus moves. Reasons 0 to 2 also scroll a widget into view.
inline constexpr int INPUT_FOCUS_REASON_PRESS = 0;
inline constexpr int INPUT_FOCUS_REASON_NAVIGATION = 1;  // keyboard moves inside a host
inline constexpr int INPUT_FOCUS_REASON_REVEAL = 2;
inline constexpr int INPUT_FOCUS_REASON_WINDOW = 3;   // the embedding layer focuses a view
inline constexpr int INPUT_FOCUS_REASON_RELEASE = 4;  // hidden, disabled, re-parented or destroyed
inline constexpr int INPUT_FOCUS_REASON_HANDOFF = 5;  // handed back after a platform call

class InputTarget;
// Hears of every target's end before the router does; the input method's
// bridge sets it so that it never calls a target that is gone.
using InputTargetEndHook = void (*)(const InputTarget* target) noexcept;

// The slots keep the order platform views and plug-ins rely on.
class InputTarget {
 public:
  InputTarget() noexcept = default;
  InputTarget(const InputTarget&) = delete;
  InputTarget& operator=(const InputTarget&) = delete;

  virtual int32_t GetKind() const { return 0; }
  virtual int32_t GetActivationData() const { return 0; }
  // Tells the end hook and the current router first, so neither calls
  // this target again.
  virtual ~InputTarget();
  // True when handled; the router then offers the action to no one else.
  virtual bool HandleInputAction(InputCommand* /*action*/) { return false; }
  virtual bool GetContentArea(InputRect* /*rect*/) { return false; }

  // The input method's editor starts: the target fills the text and
  // describes itself. One that edits no text leaves both zero apart from
  // the caret rectangle.
  virtual void StartComposition(CompositionText* text, TextInputDescription* description);
  // The editor changed the text; targets that edit none ignore it.
  virtual void UpdateComposition(CompositionText* /*text*/) {}
  virtual void CommitComposition(CompositionText* /*text*/) {}
  // flag 1: the editor ended the edit; 0: the core did.
  virtual void CancelComposition(int32_t /*flag*/, int32_t /*reason*/) {}
  virtual void OnImeWindowChanged(bool /*shown*/, int32_t /*extra*/) {}
  virtual void GetCaretRectForIme(PixelRect* rect) { *rect = PixelRect{}; }

  // Every target on the old chain hears OnFocusLost and every one on the
  // new chain OnFocusGained; the base passes the change to OnFocusChanged
  // only on the target that lost or gained it.
  virtual void OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason);
  virtual void OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason);
  virtual void OnMouseContextEntered(InputTarget* /*new_target*/, InputTarget* /*old_target*/) {}
  virtual void OnMouseContextLeft(InputTarget* /*new_target*/, InputTarget* /*old_target*/) {}
  virtual bool AcceptsFocus(int /*reason*/) { return true; }
  // False makes this target the top of its focus chain.
  virtual bool SharesFocusWithParent() { return true; }
  // True ends an action's walk before this target.
  virtual bool StopsActions() { return false; }

  // The router forgets this target (reason 4) before the parent changes.
  virtual void SetParentTarget(InputTarget* parent);
  virtual InputTarget* GetParentTarget() const noexcept { return parent_; }
  // Null and this target itself are no ancestor.
  virtual bool IsAncestorOf(const InputTarget* target) const noexcept;
  virtual bool IsDescendantOf(const InputTarget* target) const noexcept;

  // The "input.ini" section whose shortcuts apply while this target is on
  // the focused chain, or null.
  virtual const char* GetShortcutSectionName() const { return nullptr; }

  virtual void SetLastFocused(InputTarget* target) noexcept { last_focused_ = target; }
  virtual InputTarget* GetLastFocused() const noexcept { return last_focused_; }

  virtual void TakeFocus(int reason);
  virtual void FocusSelfOrRemembered(int reason);
  virtual void ReleaseFocus(int reason);
  virtual void OnFocusChanged(bool /*gained*/, int /*reason*/) {}

  // Without within: whether this target has focus; with within: whether a
  // proper descendant has it.
  bool IsFocused(bool within = false) const noexcept;

  static void SetEndHook(InputTargetEndHook hook) noexcept { end_hook_ = hook; }

 private:
  inline static InputTargetEndHook end_hook_ = nullptr;
  InputTarget* parent_ = nullptr;
  InputTarget* last_focused_ = nullptr;
};
