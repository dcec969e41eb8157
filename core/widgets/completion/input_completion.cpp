#include "core/widgets/completion/input_completion.h"

#include <algorithm>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/list/list_widget.h"

namespace {

constexpr uni_char KEY_ENTER = 0xE029;

InputCompletion* g_active = nullptr;
InputCompletion::WindowFactory g_window_factory = nullptr;

class CompletionPopup : public FormPopupWindow {
 protected:
  Status CreatePlatformWindow(Own<PortWindow>* out) override {
    if (g_window_factory != nullptr) return g_window_factory(out);
    return FormPopupWindow::CreatePlatformWindow(out);
  }
};

void SetShown(InputCompletion* completion, UiControl* edit) {
  g_active = completion;
  if (WidgetSharedState* shared = GetWidgetSharedState()) {
    shared->activeCompletion = completion != nullptr ? edit : nullptr;
    shared->popupShown = completion != nullptr;
  }
}

// The text after the last of the separators (and one space after it).
const uni_char* AfterLastSeparator(const uni_char* text, const uni_char* separators, int32_t* prefix_length) {
  const uni_char* after = text;
  for (const uni_char* p = text; *p != 0; ++p) {
    if (UniStrChr(separators, *p) != nullptr) after = p + 1;
  }
  if (after != text && *after == u' ') ++after;
  *prefix_length = static_cast<int32_t>(after - text);
  return after;
}

}  // namespace

void InputCompletion::SetWindowFactory(WindowFactory factory) { g_window_factory = factory; }

void InputCompletion::Init(EditWidget* edit) {
  edit_ = edit;
  mode_ = COMPLETION_NONE;
  selected_ = -1;
  apply_immediately_ = true;
}

Status InputCompletion::Collect(const uni_char* text) {
  switch (mode_) {
    case COMPLETION_PERSONAL_INFO:
      if (*text == 0) return STATUS_OK;
      return CollectPersonalInfoCompletions(text, &rows_);
    case COMPLETION_HISTORY:
      if (*text == 0 || CompletionHistory::Current() == nullptr) return STATUS_OK;
      rows_.columns = 3;
      return CompletionHistory::Current()->FindCompletions(text, 2, &rows_);
    case COMPLETION_COMMA_LIST:
      // No source offers these lists; nothing is shown.
      rows_.columns = 2;
      return STATUS_OK;
    case COMPLETION_ACTION_NAMES: {
      int32_t prefix = 0;
      const uni_char* word = AfterLastSeparator(text, u"|", &prefix);
      word = AfterLastSeparator(word, u"&", &prefix);
      word = AfterLastSeparator(word, u"+", &prefix);
      while (UniIsWhiteSpace(*word)) ++word;
      return CollectActionNameCompletions(word, &rows_);
    }
    case COMPLETION_FORM_FIELD: {
      bool used = false;
      RETURN_IF_ERROR(CollectFormFieldCompletions(element_, 0, text, &rows_, &used));
      apply_immediately_ = used;
      return STATUS_OK;
    }
    default:
      return STATUS_OK;
  }
}

bool InputCompletion::OnEditEvent(InputCommand* action, bool text_changed) {
  if (edit_ == nullptr) return false;
  if (text_changed) {
    if (mode_ == COMPLETION_NONE || mode_ == COMPLETION_OFF) return false;
    if (element_ != nullptr && element_->IsAutocompleteOff()) return false;
    rows_.Clear();
    if (Collect(edit_->Text()).IsError()) {
      rows_.Clear();
      edit_->ReportNoMemory();
      Close(false);
      return false;
    }
    ShowSuggestions();
    return false;
  }
  if (action == nullptr || rows_.Count() == 0) return false;
  switch (action->ActionId()) {
    case list_action::NEXT_LINE:
      MoveSelection(1, false);
      return true;
    case list_action::PREVIOUS_LINE:
      MoveSelection(-1, false);
      return true;
    case list_action::PAGE_DOWN:
      MoveSelection(1, true);
      return true;
    case list_action::PAGE_UP:
      MoveSelection(-1, true);
      return true;
    case INPUT_ACTION_KEY_PRESSED:
      if (popup_ == nullptr || static_cast<uni_char>(action->Data()) != KEY_ENTER) return false;
      Pick();
      return true;
    default:
      return false;
  }
}

void InputCompletion::MoveSelection(int32_t delta, bool page) {
  if (list_ == nullptr) {
    ApplySelection();
    return;
  }
  const int32_t count = rows_.Count();
  ListModel* model = list_->GetModel();
  if (ListWidgetItem* previous = model->GetOption(model->GetCurrent())) previous->SetSelected(false);
  if (page) {
    const int32_t row = model->GetItemHeight();
    const int32_t step = row > 0 ? std::max(1, list_->GetHeight() / row) : 1;
    selected_ = std::clamp(selected_ + delta * step, -1, count - 1);
  } else if (selected_ + delta < -1) {
    selected_ = count - 1;
  } else if (selected_ + delta >= count) {
    selected_ = -1;
  } else {
    selected_ += delta;
  }
  if (selected_ < 0) {
    model->SetCurrent(0);
  } else {
    model->Select(selected_, true);
  }
  list_->ScrollToCurrent();
  list_->InvalidateAll();
  ApplySelection();
}

Status InputCompletion::SetFieldText(const uni_char* text) {
  RETURN_IF_ERROR(edit_->ReplaceText(text, true));
  edit_->SetCaretPosition(edit_->GetTextLength());
  return STATUS_OK;
}

void InputCompletion::ApplySelection() {
  if (mode_ == COMPLETION_OFF || edit_ == nullptr) return;
  Status status = STATUS_OK;
  if (selected_ < 0) {
    status = SetFieldText(typed_.CStr());
  } else {
    int32_t prefix = 0;
    if (mode_ != COMPLETION_HISTORY) {
      (void)AfterLastSeparator(typed_.CStr(), mode_ == COMPLETION_ACTION_NAMES ? u"|&+" : u",", &prefix);
    }
    UniString chosen;
    status = chosen.Set(typed_.CStr(), prefix);
    if (status.IsOk()) status = chosen.Append(rows_.Get(selected_, 0));
    if (status.IsOk() && mode_ == COMPLETION_COMMA_LIST && rows_.columns > 1) {
      status = chosen.Append(rows_.Get(selected_, 1));
    }
    if (status.IsOk()) status = apply_immediately_ ? SetFieldText(chosen.CStr()) : pending_.Set(chosen.CStr());
  }
  if (status.IsError()) {
    edit_->ReportNoMemory();
    return;
  }
  edit_->ScrollToCaret(0);
}

void InputCompletion::Pick() {
  Close(false);
  if (edit_ == nullptr) return;
  InputCommand* own = edit_->GetAction();
  if (own == nullptr) {
    if (edit_->GetListener() != nullptr) edit_->GetListener()->OnChange(edit_, 0);
    return;
  }
  InputRouter* router = InputRouter::Current();
  InputCommand* copy = InputCommand::Create(own->ActionId(), own->Data(), edit_->Text(), own->SecondText(),
                                            own->Label(), own->LabelId(), own->FourthText());
  if (copy == nullptr) {
    edit_->ReportNoMemory();
    return;
  }
  if (router != nullptr) (void)router->DispatchAction(copy, edit_->GetInputTarget()->GetParentTarget());
  delete copy;
}

Status InputCompletion::CreatePopup() {
  Own<CompletionPopup> popup = MakeOwn<CompletionPopup>();
  if (popup == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(popup->Create(2, edit_->GetPlatformWindow()));
  ControlHost* host = popup->GetControlHost();
  UiControl* root = host != nullptr ? host->GetRoot() : nullptr;
  if (root == nullptr) return STATUS_NO_MEMORY;
  Own<ListWidget> list;
  RETURN_IF_ERROR(ListWidget::Create(&list, false));
  root->SetRect(PixelRect{0, 0, 0, 0}, false);
  list->SetRect(PixelRect{1, 1, 0, 0}, false);
  list->SetDocumentPosition(1, 1);
  list->SetVisible(true);
  list->SetFont(edit_->GetFontFace(), edit_->GetFontSize(), edit_->IsItalic(), edit_->GetFontWeight(),
                edit_->GetAlignment(), 0);
  list->SetListener(&list_listener_, true);
  list_ = list.get();
  root->AddChild(list.release());
  popup->SetOwner(this);
  popup_ = popup.release();
  return STATUS_OK;
}

void InputCompletion::ShowSuggestions() {
  const int32_t count = rows_.Count();
  if (count == 0) {
    Close(false);
    return;
  }
  if (popup_ == nullptr && CreatePopup().IsError()) {
    list_ = nullptr;
    edit_->ReportNoMemory();
    return;
  }
  Status status = typed_.Set(edit_->Text());
  list_->ClearAll();
  selected_ = -1;
  for (int32_t row = 0; status.IsOk() && row < count; ++row) {
    status = rows_.columns == 1 ? list_->AddItem(rows_.Get(row, 0))
                                : list_->AddItemWithSecondText(rows_.Get(row, 0), rows_.Get(row, 1));
  }
  if (status.IsError()) {
    edit_->ReportNoMemory();
    Close(true);
    return;
  }
  ListModel* model = list_->GetModel();
  list_->Select(-1, false);
  WidgetView* view = edit_->GetView();
  const int32_t scale = view != nullptr && view->GetScalePercent() > 0 ? view->GetScalePercent() : 100;
  const int32_t frame = 4;  // the list's own frame, 2 at either side
  int32_t width = model->MaxWidth() + frame + 2;
  width = std::max(width, static_cast<int32_t>(static_cast<int64_t>(edit_->GetWidth()) * scale / 100));
  const int32_t height = std::min(count, MAX_SHOWN_ROWS) * model->GetItemHeight() + frame + 2;
  PixelRect rect;
  popup_->ComputeRect(&rect, edit_, width, height, false);
  popup_->ShowAt(true, &rect);
  list_->SetRect(PixelRect{1, 1, std::max(0, rect.width - 2), std::max(0, rect.height - 2)}, false);
  list_->UpdateScrollbar();
  list_->InvalidateAll();
  if (g_active != nullptr && g_active != this) g_active->Close(false);
  SetShown(this, edit_);
}

void InputCompletion::Close(bool immediate) {
  if (g_active == this) SetShown(nullptr, nullptr);
  FormPopupWindow* popup = popup_;
  if (popup == nullptr) return;
  if (list_ != nullptr) list_->SetListener(nullptr, true);
  // Forgotten at once, so new suggestions make a new pop-up rather than
  // reuse one about to go.
  ForgetPopup();
  popup->SetOwner(nullptr);
  if (!immediate) {
    popup->ShowAt(false, nullptr);
    MessageRouter* router = g_core.MainRouter();
    const MessageParam id = reinterpret_cast<MessageParam>(popup);
    if (router != nullptr && router->PostWithDelay(MSG_WIDGET_POPUP, id, FormPopupWindow::MESSAGE_DELETE, 0) != 0) {
      return;
    }
  }
  // Without a queue record the pop-up cannot wait; it goes now.
  delete popup;
}

void InputCompletion::ForgetPopup() {
  popup_ = nullptr;
  list_ = nullptr;
  if (g_active == this) SetShown(nullptr, nullptr);
}

void InputCompletion::OnPopupDeleting(FormPopupWindow* popup) {
  if (popup == popup_) ForgetPopup();
}

void InputCompletion::Destroy() {
  Close(true);
  rows_.Clear();
  if (g_active == this) SetShown(nullptr, nullptr);
  typed_ = UniString();
  pending_ = UniString();
}

void InputCompletion::ListListener::OnChange(UiControl* /*widget*/, int32_t /*extra*/) {
  if (owner_->list_ == nullptr) return;
  owner_->selected_ = owner_->list_->GetSelectedIndex();
  owner_->ApplySelection();
}

void InputCompletion::ListListener::OnMouse(UiControl* /*widget*/, int32_t index, int32_t, int32_t, int32_t,
                                             int32_t pressed, int32_t click_count) {
  if (pressed == 0 || click_count != 1 || index < 0 || index >= owner_->rows_.Count()) return;
  owner_->selected_ = index;
  owner_->ApplySelection();
  if (owner_->pending_.Length() > 0 && owner_->SetFieldText(owner_->pending_.CStr()).IsError()) {
    owner_->edit_->ReportNoMemory();
  }
  owner_->Pick();
}

bool IsCompletionPopupShown() {
  WidgetSharedState* shared = GetWidgetSharedState();
  return shared != nullptr ? shared->popupShown : g_active != nullptr;
}

void CloseActiveCompletion() {
  InputCompletion* active = g_active;
  if (active == nullptr) return;
  active->ApplySelection();
  active->Close(false);
}
