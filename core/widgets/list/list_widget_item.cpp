/*
 * Fills a row's second column, keeping the old text until the new one is set.
 */
#include "core/widgets/list/list_widget_item.h"

Status ListWidgetItem::SetSecondText(const uni_char* text, WidgetTextOwner* owner) {
  Own<WidgetText> second = MakeOwn<WidgetText>();
  if (second == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(second->SetText(text, owner));
  second_text_ = std::move(second);
  return STATUS_OK;
}
