#include "core/widgets/dropdown/dropdown_edit_widget.h"

#include "core/widgets/dropdown/dropdown_widget.h"

void DropdownEditWidget::OnFocusChanged(bool gained, int32_t reason) {
  EditWidget::OnFocusChanged(gained, reason);
  if (!gained && owner_ != nullptr) (void)owner_->Close(false);
}
