#include "core/widgets/edit/edit_menu.h"

#include <algorithm>

#include "core/prefs/input/input_command.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/edit/edit_action_ids.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/widgets/host/widget_view.h"

namespace {
constexpr int32_t MENU_WORDS = 18;
}

WidgetHostCallback* EditMenuHost() {
  WidgetsModule* module = WidgetsModule::Current();
  return module != nullptr ? module->GetHostCallback() : nullptr;
}

void CallEditMenu(WidgetHostCallback* host, UiControl* widget, WidgetPoint point, intptr_t flags, bool has_text,
                  void (*command)(int32_t)) {
  PixelRect rect;
  widget->GetRect(&rect, true);
  int32_t x = point.x + rect.x, y = point.y + rect.y;
  if (widget->GetView() != nullptr) {
    const int32_t scale = widget->GetView()->GetScalePercent();
    x = x * scale / 100;
    y = y * scale / 100;
  }
  intptr_t words[MENU_WORDS] = {};
  words[0] = x;
  words[1] = y;
  words[2] = flags;
  words[3] = has_text ? reinterpret_cast<intptr_t>(widget) : 0;
  words[6] = reinterpret_cast<intptr_t>(command);
  host->CallHost(HOST_MESSAGE_EDIT_MENU, words, MENU_WORDS);
}

void AccumulateAltDigits(const InputCommand& action, int64_t* code) {
  const uint32_t key = static_cast<uint32_t>(action.Data());
  if (key == edit_action::KEY_ALT) {
    *code = 0;
  } else if (key >= u'0' && key <= u'9' && (action.Modifiers() & edit_action::MODIFIER_ALT) != 0) {
    *code = std::min<int64_t>(*code * 10 + (key - u'0'), edit_action::LAST_CODE + 1);
  }
}
