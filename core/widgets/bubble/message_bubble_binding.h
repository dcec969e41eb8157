// What the message bubble asks of a form control's binding: the control's
// widget, and the one bubble slot the binding keeps for it. The form area
// implements it beside its widget binding.
#pragma once

class ControlMessageBubble;
class UiControl;

class MessageBubbleBinding {
 public:
  virtual ~MessageBubbleBinding() = default;
  virtual UiControl* GetBubbleWidget() = 0;
  virtual ControlMessageBubble* GetBubble() = 0;
  virtual void SetBubble(ControlMessageBubble* bubble) = 0;
};
