// What the painters ask of a closed drop-down field (a drop-down or a date
// field) to draw its content and button; those widgets implement it.
#pragma once

class ListWidgetItem;
class WidgetText;

class DropdownPaintSource {
 public:
  virtual ~DropdownPaintSource() = default;
  // Whether the field's pop-up is open; its button then shows pressed.
  virtual bool IsPopupShown() const = 0;
  // The field draws its own content (an editable drop-down's edit, a date
  // field's value): the painters draw only the frame and the button.
  virtual bool PaintsFieldItself() const = 0;
  // The item the closed field shows; null when none.
  virtual ListWidgetItem* GetShownItem() = 0;
  // The text shown when there is no item; null when the field has none.
  virtual WidgetText* GetFieldText() = 0;
};

// The option a select field shows as a plain row: its text alone, measured
// and drawn as the field's, without the option's own colours and flags.
// False when the field shows none or memory ran out.
bool CopyShownOption(DropdownPaintSource* source, ListWidgetItem* row);
