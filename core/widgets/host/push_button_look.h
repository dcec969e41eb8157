// What a widget host asks of its push buttons (kind 13) to keep their
// default-button look; the buttons implement it.
#pragma once

#include <cstdint>

class PushButtonLook {
 public:
  static constexpr int32_t STYLE_NORMAL = 0;
  static constexpr int32_t STYLE_DEFAULT = 1;

  virtual ~PushButtonLook() = default;
  virtual int32_t GetButtonStyle() = 0;
  // keep_appearance: only the style word changes, not the look's state.
  virtual void SetButtonStyle(int32_t style, bool keep_appearance) = 0;
  virtual bool IsDefaultButton() = 0;
};
