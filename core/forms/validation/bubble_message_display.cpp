#include "core/forms/validation/bubble_message_display.h"

#include "core/widgets/bubble/control_message_bubble.h"
#include "core/widgets/host/control_host.h"

void BubbleMessageDisplay::ShowMessage(MarkupNode* control, const uni_char* text) {
  ControlMessageBubble::ShowFor(FindBubbleBinding(control), text);
}
