#include "core/widgets/input/widget_kinds.h"

const char* GetWidgetShortcutSection(int32_t kind) noexcept {
  switch (kind) {
    case WIDGET_KIND_HOST: return "Widget Container";
    case WIDGET_KIND_DOCUMENT_VIEW: return "Browser Widget";
    case WIDGET_KIND_PUSH_BUTTON: return "Button Widget";
    case WIDGET_KIND_RADIO_BUTTON: return "Radiobutton Widget";
    case WIDGET_KIND_CHECK_BOX: return "Checkbox Widget";
    case WIDGET_KIND_LIST: return "List Widget";
    case WIDGET_KIND_DROPDOWN: return "Dropdown Widget";
    case WIDGET_KIND_EDIT:
    case WIDGET_KIND_MULTILINE_EDIT: return "Edit Widget";
    default: return nullptr;
  }
}
