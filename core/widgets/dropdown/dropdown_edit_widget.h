// DropdownEditWidget: the edit field of an editable drop-down, filling the
// field left of the button. Losing focus closes the owner's pop-up.
//
// Core thread only.
#pragma once

#include "core/widgets/edit/edit_widget.h"

class DropdownWidget;

class DropdownEditWidget : public EditWidget {
 public:
  explicit DropdownEditWidget(DropdownWidget* owner) : owner_(owner) {}
  void OnFocusChanged(bool gained, int32_t reason) override;
  DropdownWidget* GetOwner() const { return owner_; }
  // The owner is going; the edit outlives it only inside the tree's teardown.
  void ForgetOwner() { owner_ = nullptr; }

 private:
  DropdownWidget* owner_;
};
