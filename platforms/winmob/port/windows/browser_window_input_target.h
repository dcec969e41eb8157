// BrowserWindowInputTarget: the input target of an embedded browser window.
// Shortcuts and menu commands that concern the whole window (go to an
// address, back, forward, reload, stop, zoom, the handheld layout, actions
// handed to the host) arrive here as input actions under the shortcut
// section "Browser Window"; state queries enable and check menu items.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_target.h"

// What the target needs of its window, its window control and its host; the
// embedding layer fills it.
class BrowserWindowCommands {
 public:
  virtual ~BrowserWindowCommands() = default;
  // The window control's open, with the flags 1 and 0.
  virtual void Open(std::u16string_view address) = 0;
  virtual bool HasEarlierEntry() = 0;
  virtual bool HasLaterEntry() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void SetZoom(int32_t percent) = 0;
  virtual bool IsHandheldMode() = 0;
  virtual void SetHandheldMode(bool on) = 0;
  virtual void Reload() = 0;
  virtual bool IsLoading() = 0;
  virtual void StopLoading() = 0;
  virtual bool HasDocument() = 0;
  // The host callback with the window the host knows: its answer.
  virtual int32_t SendHostMessage(int32_t code, intptr_t* words, int word_count) = 0;
};

inline constexpr int32_t BROWSER_ACTION_GO = 28;
inline constexpr int32_t BROWSER_ACTION_BACK = 43;
inline constexpr int32_t BROWSER_ACTION_FORWARD = 44;
inline constexpr int32_t BROWSER_ACTION_ZOOM_TO = 50;
inline constexpr int32_t BROWSER_ACTION_GO_TO_START = 59;
inline constexpr int32_t BROWSER_ACTION_RELOAD = 100;
inline constexpr int32_t BROWSER_ACTION_STOP = 101;
inline constexpr int32_t BROWSER_ACTION_EXTERNAL = 106;
inline constexpr int32_t BROWSER_ACTION_ENABLE_HANDHELD = 115;
inline constexpr int32_t BROWSER_ACTION_DISABLE_HANDHELD = 116;
inline constexpr int32_t BROWSER_ACTION_STATE_QUERY = 150;
inline constexpr int32_t HOST_MESSAGE_EXTERNAL_ACTION = 46;

class BrowserWindowInputTarget final : public InputTarget {
 public:
  // Not owned.
  explicit BrowserWindowInputTarget(BrowserWindowCommands* window) : window_(window) {}

  bool HandleInputAction(InputCommand* action) override;
  const char* GetShortcutSectionName() const override { return "Browser Window"; }
  // Input of the kind reaches this target while nothing has focus or focus
  // lies inside it; with the focus its own, only kinds 0 to 4.
  bool AcceptsInput(int32_t kind) const;

 private:
  bool SendExternalAction(const InputCommand& action);
  bool AnswerStateQuery(InputCommand* queried);
  bool EnableHandheld();

  BrowserWindowCommands* window_;
};
