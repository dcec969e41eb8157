// FindState: the search of one window that a host's search requests go on
// with: where the last match was, the text, three search values, two
// further values stored as given, and a restart flag. A new text or a new
// search value starts the search afresh; the same one changes nothing.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"

class BrowserWindow;
class DruvPageSearch;

class FindState {
 public:
  static constexpr int VALUE_COUNT = 3;
  static constexpr int FURTHER_COUNT = 2;

  // A new state with the restart flag set; null when memory runs out.
  static Own<FindState> Make(std::u16string_view text, const intptr_t (&values)[VALUE_COUNT],
                             const intptr_t (&further)[FURTHER_COUNT]);

  // STATUS_NO_MEMORY leaves the state as it was.
  [[nodiscard]] Status SetText(std::u16string_view text);
  void SetValue(int index, intptr_t value);
  void SetFurther(const intptr_t (&further)[FURTHER_COUNT]);

  std::u16string_view Text() const { return {text_.CStr(), static_cast<size_t>(text_.Length())}; }
  intptr_t Value(int index) const { return values_[index]; }
  intptr_t Further(int index) const { return further_[index]; }
  bool Restart() const { return restart_; }
  void ClearRestart() { restart_ = false; }
  // The last match in document coordinates; null when there is none.
  const PixelRect* LastMatch() const { return has_match_ ? &match_ : nullptr; }
  void SetLastMatch(const PixelRect& match) {
    match_ = match;
    has_match_ = true;
  }
  void ClearLastMatch() { has_match_ = false; }

 private:
  FindState() = default;
  void StartAfresh() {
    has_match_ = false;
    restart_ = true;
  }

  PixelRect match_{};
  bool has_match_ = false;
  UniString text_;
  bool restart_ = true;
  intptr_t values_[VALUE_COUNT] = {};
  intptr_t further_[FURTHER_COUNT] = {};
};

// A window's search with its state (made in the slot on first use, else
// updated): the document searched once, and once more from its start when
// the last further value is set, nothing was found and the state was not
// new or changed; then the restart flag is cleared. 1 when a match was
// found, 0 when not (also without a search), STATUS_NO_MEMORY's value.
int32_t SearchWithState(Own<FindState>* slot, DruvPageSearch* search, BrowserWindow* window,
                        std::u16string_view text, const intptr_t (&values)[FindState::VALUE_COUNT],
                        const intptr_t (&further)[FindState::FURTHER_COUNT]);
