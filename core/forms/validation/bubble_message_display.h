// The message display the program installs: each message goes into the
// bubble of the control's widget binding, replacing the bubble shown
// before. The composition finds the binding.
#pragma once

#include "core/forms/validation/form_validation.h"

class MessageBubbleBinding;

class BubbleMessageDisplay : public ControlMessageDisplay {
 public:
  // Null while the control has no widget.
  virtual MessageBubbleBinding* FindBubbleBinding(MarkupNode* control) = 0;
  void ShowMessage(MarkupNode* control, const uni_char* text) override;
};
