/*
 * Fills a caller's row with just the text, and its owner, of a field's shown item, failing if
 * source, item or row is null.
 */
#include "core/widgets/paint/dropdown_paint_source.h"

#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/text/widget_text.h"

bool CopyShownOption(DropdownPaintSource* source, ListWidgetItem* row) {
  ListWidgetItem* shown = source != nullptr ? source->GetShownItem() : nullptr;
  if (shown == nullptr || row == nullptr) return false;
  WidgetText* text = shown->GetText();
  return row->GetText()->SetText(text->GetText(), text->GetOwner()).IsOk();
}
