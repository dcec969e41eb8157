// ControlMessageBubble: the small pop-up that shows a message next to a
// form control, such as why the control failed validation. It holds a
// display-only multi-line text in the control's font and colours inside a
// two-pixel frame, makes the control blink five times, rests eight seconds
// and then closes itself. A control has at most one: a new message closes
// the old bubble first.
//
// Core thread only. The bubble owns itself once shown; it is freed from
// core message 6 after it closes, never inside one of its own calls.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/core_timer.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/widgets/bubble/message_bubble_binding.h"
#include "core/widgets/popup/form_popup_window.h"

class MultilineEditWidget;

class ControlMessageBubble : public FormPopupWindow {
 public:
  static constexpr int32_t WINDOW_KIND = 2;
  static constexpr int32_t START_WIDTH = 116;
  static constexpr int32_t START_HEIGHT = 86;
  static constexpr int32_t WIDEST = 300;
  static constexpr uint32_t FIRST_TICK_MS = 100;
  static constexpr uint32_t BLINK_MS = 250;
  static constexpr uint32_t REST_MS = 8000;
  static constexpr uint32_t FRAME_COLOUR = 0x000000FF;
  static constexpr uint32_t BLINK_ON_COLOUR = 0xFF0000FF;
  static constexpr uint32_t BLINK_OFF_COLOUR = 0xFFFFFFFF;

  ControlMessageBubble() = default;
  ~ControlMessageBubble() override;

  // Closes the binding's bubble, then shows a new one with the text; with
  // no binding, or when the bubble cannot be made, nothing is shown.
  template <class T = ControlMessageBubble>
  static void ShowFor(MessageBubbleBinding* binding, const uni_char* text) {
    if (binding == nullptr) return;
    if (ControlMessageBubble* old = binding->GetBubble()) old->Close();
    Own<T> bubble;
    if (Create(&bubble, binding, text).IsError()) return;
    binding->SetBubble(bubble.get());
    bubble.release()->Show();
  }
  // -2 when any step fails; the half-made bubble is gone then.
  template <class T = ControlMessageBubble>
  [[nodiscard]] static Status Create(Own<T>* out, MessageBubbleBinding* binding, const uni_char* text) {
    Own<T> bubble = MakeOwn<T>();
    if (bubble == nullptr || bubble->Build(binding, text).IsError()) return STATUS_NO_MEMORY;
    *out = std::move(bubble);
    return STATUS_OK;
  }

  // Places the bubble next to the control, shows it and starts blinking.
  void Show();
  void ComputeRect(PixelRect* out);
  // Follows the control when it moves; the size stays.
  void Reposition();
  // Whether the control is highlighted now, and in which colour.
  bool GetHighlightColour(uint32_t* colour) const;
  // Hides the bubble at once, forgets the binding and frees the bubble
  // from the message loop.
  void Close();

  int32_t GetBlinkCount() const { return blink_count_; }
  int32_t GetBubbleWidth() const { return width_; }
  int32_t GetBubbleHeight() const { return height_; }
  MultilineEditWidget* GetTextWidget() const { return text_widget_; }
  bool IsTimerRunning() const { return timer_.IsRunning(); }

 private:
  class TimerPart : public CoreTimerListener {
   public:
    explicit TimerPart(ControlMessageBubble* owner) : owner_(owner) {}
    void OnTimeout(CoreTimer* timer) override;

   private:
    ControlMessageBubble* owner_;
  };

  [[nodiscard]] Status Build(MessageBubbleBinding* binding, const uni_char* text);
  void OnTick();
  void Detach();

  TimerPart timer_part_{this};
  CoreTimer timer_{&timer_part_};
  MessageBubbleBinding* binding_ = nullptr;
  int32_t blink_count_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  MultilineEditWidget* text_widget_ = nullptr;
  bool closing_ = false;
};
