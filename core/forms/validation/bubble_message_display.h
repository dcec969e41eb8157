// The message display a page uses unless another is installed: each
// message goes into the bubble of the control's widget binding, found
// through the installed binding lookup, replacing the bubble shown before.
// A control without a widget shows nothing.
#pragma once

#include "core/forms/validation/form_validation.h"

class MessageBubbleBinding;

class BubbleMessageDisplay : public ControlMessageDisplay {
 public:
  // Null while the control has no widget.
  virtual MessageBubbleBinding* FindBubbleBinding(MarkupNode* control);
  void ShowMessage(MarkupNode* control, const uni_char* text) override;

 protected:
  // Closes the binding's bubble and shows a new one with the text.
  virtual void ShowBubble(MessageBubbleBinding* binding, const uni_char* text);
};
