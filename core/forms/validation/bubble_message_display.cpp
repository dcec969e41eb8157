/*
 * Shows a message in two overridable steps, finding the control's binding and then filling its
 * bubble, so a subclass can replace either alone.
 */
#include "core/forms/validation/bubble_message_display.h"

#include "core/forms/field_value_binding.h"
#include "core/forms/form_widget_binding.h"
#include "core/widgets/bubble/control_message_bubble.h"
#include "core/widgets/host/control_host.h"

MessageBubbleBinding* BubbleMessageDisplay::FindBubbleBinding(MarkupNode* control) {
  // The cast gives null both without a binding and for one of another class.
  return dynamic_cast<FormWidgetBinding*>(FieldValueBindingLookup::Find(control));
}

void BubbleMessageDisplay::ShowMessage(MarkupNode* control, const uni_char* text) {
  if (MessageBubbleBinding* binding = FindBubbleBinding(control)) ShowBubble(binding, text);
}

void BubbleMessageDisplay::ShowBubble(MessageBubbleBinding* binding, const uni_char* text) {
  ControlMessageBubble::ShowFor(binding, text);
}
