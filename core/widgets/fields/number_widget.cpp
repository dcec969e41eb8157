#include "core/widgets/fields/number_widget.h"

#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/script/script_number.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/spinner_widget.h"

bool ReadWholeNumber(std::u16string_view text, double* value) {
  if (text.empty()) return false;
  size_t consumed = 0;
  const double number = ScriptStringToNumber(text, &consumed);
  if (consumed != text.size() || IsNaNDouble(number) || IsInfiniteDouble(number)) return false;
  *value = number;
  return true;
}

NumberWidget::NumberWidget() {
  Own<EditWidget> edit;
  Status status = EditWidget::Create(&edit);
  if (status.IsOk()) {
    edit_ = edit.release();
    AddChild(edit_, true);
    edit_->SetListener(&child_listener_, true);
    Own<SpinnerWidget> spinner;
    status = SpinnerWidget::Create(&spinner);
    if (status.IsOk()) {
      spinner_ = spinner.release();
      AddChild(spinner_, true);
      spinner_->SetListener(&child_listener_, true);
    }
  }
  if (status.IsError()) construction_status_ = status;
}

NumberWidget::~NumberWidget() = default;

Status NumberWidget::Create(Own<NumberWidget>* out) {
  Own<NumberWidget> widget = MakeOwn<NumberWidget>();
  if (widget == nullptr || widget->GetConstructionStatus().IsError()) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}

bool NumberWidget::ReadNumber(double* value) const {
  if (edit_ == nullptr || edit_->Text() == nullptr) return false;
  return ReadWholeNumber(std::u16string_view(edit_->Text(), edit_->GetTextLength()), value);
}

void NumberWidget::SetMinimum(double value) {
  if (value == minimum_) return;
  minimum_ = value;
  UpdateArrows();
}

void NumberWidget::SetMaximum(double value) {
  if (value == maximum_) return;
  maximum_ = value;
  UpdateArrows();
}

Status NumberWidget::SetValue(double value) {
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  Status status = FormatFormNumber(value, buffer);
  if (status.IsOk()) status = edit_->ReplaceText(buffer, false);
  UpdateArrows();
  return status;
}

void NumberWidget::SelectAll() { edit_->SetSelection(0, edit_->GetTextLength()); }

int32_t NumberWidget::GetExtraWidth(int32_t height) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  edit_->GetSkinImage()->GetPadding(&left, &top, &right, &bottom);
  return spinner_->WidthForHeight(height) + left + right + 1;
}

void NumberWidget::UpdateArrows() {
  double value = 0;
  if (!ReadNumber(&value)) return;
  const bool editable = !edit_->IsReadOnly();
  bool down = editable;
  bool up = editable;
  if (!wrap_) {
    double out = 0;
    down = down && StepNumber(value, minimum_, maximum_, step_base_, step_, -1, false, true, &out).IsOk();
    up = up && value < maximum_ && StepNumber(value, minimum_, maximum_, step_base_, step_, 1, false, true, &out).IsOk();
  }
  (void)spinner_->GetUpButton()->SetEnabled(up);
  (void)spinner_->GetDownButton()->SetEnabled(down);
}

void NumberWidget::Step(int32_t direction) {
  const double delta = direction * step_;
  double value = 0;
  if (ReadNumber(&value)) {
    double out = 0;
    if (StepNumber(value, minimum_, maximum_, step_base_, step_, direction, wrap_, true, &out).IsOk()) {
      if (SetValue(out).IsError()) ReportNoMemory();
    }
  } else {
    double start = 0;
    if (wrap_) {
      start = delta >= 0 ? minimum_ : maximum_;
    } else {
      if (minimum_ > maximum_) return;
      if (delta >= 0) {
        start = minimum_ != FORM_NUMBER_NO_MINIMUM ? minimum_ : (maximum_ >= 0 ? 0 : maximum_);
      } else {
        start = maximum_ != FORM_NUMBER_NO_MAXIMUM ? maximum_ : (minimum_ <= 0 ? 0 : minimum_);
      }
    }
    if (SetValue(start).IsError()) ReportNoMemory();
  }
  if (UiControlListener* listener = GetListener()) listener->OnChangeCommitted(this);
}

void NumberWidget::ClickArrow(int32_t datum) {
  // "any" leaves the value to typing alone.
  if (step_ == 0) return;
  Step(datum == SpinnerWidget::CLICK_DOWN ? -1 : 1);
}

void NumberWidget::ChildListener::OnClick(UiControl* widget, int32_t datum) {
  if (widget == owner_->spinner_) owner_->ClickArrow(datum);
}

void NumberWidget::ChildListener::OnChange(UiControl* widget, int32_t /*extra*/) {
  if (widget != owner_->edit_) return;
  if (UiControlListener* listener = owner_->GetListener()) listener->OnChange(owner_, 0);
  owner_->UpdateArrows();
}

void NumberWidget::ChildListener::OnChangeCommitted(UiControl* widget) {
  if (widget != owner_->edit_) return;
  if (UiControlListener* listener = owner_->GetListener()) listener->OnChangeCommitted(owner_);
}

void NumberWidget::EndChanges() {
  if (HasOwnBackground()) (void)edit_->SetBackgroundColour(GetBackgroundColour(0));
}

void NumberWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  edit_->SetReadOnly(read_only, extra);
  (void)spinner_->GetUpButton()->SetEnabled(!read_only);
  (void)spinner_->GetDownButton()->SetEnabled(!read_only);
}

void NumberWidget::OnResized(int32_t width, int32_t height) {
  const int32_t spinner_width = spinner_->WidthForHeight(height);
  spinner_->SetRect(PixelRect{width - spinner_width, 0, spinner_width, height});
  const int32_t edit_width = width - spinner_width - 1;
  edit_->SetRect(PixelRect{0, 0, edit_width > 0 ? edit_width : 0, height});
}

Status NumberWidget::SetText(const uni_char* text) {
  if (text != nullptr && *text != 0) {
    double value = 0;
    if (!ReadWholeNumber(std::u16string_view(text, UniStrLen(text)), &value)) return STATUS_ERROR;
  }
  RETURN_IF_ERROR(edit_->SetText(text));
  UpdateArrows();
  return STATUS_OK;
}

Status NumberWidget::GetText(UniString* text) {
  double value = 0;
  if (!ReadNumber(&value)) return STATUS_OK;
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  RETURN_IF_ERROR(FormatFormNumber(value, buffer));
  return text->Set(buffer);
}

bool NumberWidget::HandleInputAction(InputCommand* action) {
  if (action->ActionId() != INPUT_ACTION_KEY_NOTICE) return false;
  const InputCommand* inner = action->CarriedAction();
  if (inner == nullptr || inner->ActionId() != INPUT_ACTION_KEY_PRESSED) return false;
  const uint32_t key = static_cast<uint32_t>(inner->Data());
  if (key != INPUT_KEY_UP && key != INPUT_KEY_DOWN) return false;
  child_listener_.OnClick(spinner_, key == INPUT_KEY_DOWN ? SpinnerWidget::CLICK_DOWN : SpinnerWidget::CLICK_UP);
  return true;
}

void NumberWidget::OnFocusChanged(bool gained, int32_t reason) {
  if (gained) edit_->GetInputTarget()->TakeFocus(reason);
}
