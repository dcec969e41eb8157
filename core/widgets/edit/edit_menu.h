// The host's edit menu (message 25) as both edit fields open it, and the
// Alt-plus-digits code both accumulate.
#pragma once

#include <cstdint>

#include "core/widgets/input/ui_control_listener.h"

class InputCommand;
class UiControl;
class WidgetHostCallback;

// The host that shows the menu, or null.
WidgetHostCallback* EditMenuHost();
// Sends the menu request for widget at point (widget coordinates, scaled to
// the screen): flags, the widget as target when it has text, and command.
void CallEditMenu(WidgetHostCallback* host, UiControl* widget, WidgetPoint point, intptr_t flags, bool has_text,
                  void (*command)(int32_t));
// Key-down: "Alt" starts a code, digits with Alt add to it; it saturates
// past the last code.
void AccumulateAltDigits(const InputCommand& action, int64_t* code);
