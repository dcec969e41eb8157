#include "core/widgets/dropdown/dropdown_widget.h"

#include <algorithm>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/strings/uni_cstring.h"
#include "core/port/port_ui_defaults.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/dropdown/dropdown_edit_widget.h"
#include "core/widgets/dropdown/dropdown_popup.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"

namespace {

constexpr int32_t KEY_MODIFIERS_NOT_TYPING = 1 | 4 | 8;  // control, alt, meta
constexpr int32_t FOCUS_REASON_POINTER = 0;
constexpr int32_t FOCUS_REASON_EDIT = 5;

bool ButtonsTakeFocus() {
  WidgetsModule* module = WidgetsModule::Current();
  PortUiDefaults* ui = module != nullptr ? module->GetUiDefaults() : nullptr;
  return ui == nullptr || ui->ButtonsTakeFocus() != 0;
}

MessageParam SelfParam(const DropdownWidget* widget) { return reinterpret_cast<MessageParam>(widget); }

}  // namespace

DropdownWidget::DropdownWidget() : model_(false) {
  model_.SetTextOwner(&text_owner_);
  model_.SetSelectsFirstOption(true);
  (void)text_.SetText(nullptr, &text_owner_);
  SetFlag(FLAG_FOCUSABLE, ButtonsTakeFocus());
  MessageRouter* router = g_core.MainRouter();
  if (router == nullptr || router->Subscribe(&close_part_, MSG_WIDGET_POPUP, SelfParam(this)).IsError()) {
    construction_status_ = STATUS_NO_MEMORY;
    return;
  }
  subscribed_ = true;
  SetImageFlag(true);
  if (GetSkinImage()->SetSkin("Dropdown Skin", 0, 0, nullptr).IsError())
    construction_status_ = STATUS_NO_MEMORY;
}

DropdownWidget::~DropdownWidget() {
  // The pop-up's list shares our items: it goes before they do.
  (void)Close(true);
  if (edit_ != nullptr) edit_->ForgetOwner();
  if (subscribed_ && Core::Exists() && g_core.MainRouter() != nullptr) {
    g_core.MainRouter()->UnsubscribeListener(&close_part_);
  }
  model_.Clear();
}

Status DropdownWidget::Create(Own<DropdownWidget>* out, bool editable) {
  Own<DropdownWidget> made;
  RETURN_IF_ERROR(CreateWidget(&made));
  if (editable) RETURN_IF_ERROR(made->MakeEditable(false));
  *out = std::move(made);
  return STATUS_OK;
}

Status DropdownWidget::MakeEditable(bool copy_selection) {
  if (edit_ != nullptr) return STATUS_OK;
  Own<DropdownEditWidget> edit;
  RETURN_IF_ERROR(CreateWidget(&edit, this));
  copy_selection_to_edit_ = copy_selection;
  model_.SetSelectsFirstOption(false);
  const bool had_focus = GetInputTarget()->IsFocused();
  SetFlag(FLAG_FOCUSABLE, false);
  (void)edit->SetStyledBorder(true);
  edit_ = edit.release();
  AddChild(edit_, true);
  edit_->SetListener(GetListener(), true);
  LayoutEdit();
  if (had_focus) edit_->GetInputTarget()->TakeFocus(FOCUS_REASON_EDIT);
  return STATUS_OK;
}

WidgetMetrics* DropdownWidget::Metrics() {
  auto* set = dynamic_cast<WidgetPainterSet*>(GetPainterSet());
  return set != nullptr ? set->GetMetrics(this) : nullptr;
}

void DropdownWidget::SetListenerDeep(UiControlListener* listener) {
  if (edit_ != nullptr) edit_->SetListener(listener, true);
  SetListener(listener, true);
}

Status DropdownWidget::AddItem(const uni_char* text, int32_t position, int32_t* out_index, int32_t value) {
  ListWidgetItem* item = nullptr;
  int32_t index = -1;
  RETURN_IF_ERROR(model_.AddItem(text, nullptr, position, &index, &item, Metrics()));
  item->SetValue(value);
  if (out_index != nullptr) *out_index = index;
  UpdatePopup();
  InvalidateAll();
  return STATUS_OK;
}

void DropdownWidget::RemoveItem(int32_t index) {
  model_.RemoveItem(index);
  UpdatePopup();
  InvalidateAll();
}

Status DropdownWidget::SetItemText(const uni_char* text, int32_t index) {
  ListWidgetItem* item = model_.GetOption(index);
  if (item == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(item->GetText()->SetText(text, &text_owner_));
  model_.MeasureItem(item, Metrics());
  UpdatePopup();
  InvalidateAll();
  return STATUS_OK;
}

Status DropdownWidget::BeginGroup(const uni_char* label) {
  RETURN_IF_ERROR(model_.AddGroupEntry(true, label, Metrics()));
  UpdatePopup();
  return STATUS_OK;
}

Status DropdownWidget::EndGroup() {
  if (model_.GetGroupDepth() <= 0) return STATUS_ERROR;
  RETURN_IF_ERROR(model_.AddGroupEntry(false, nullptr, Metrics()));
  UpdatePopup();
  return STATUS_OK;
}

void DropdownWidget::RemoveGroup(int32_t n) {
  if (!model_.RemoveGroup(n)) return;
  model_.MeasureAll(Metrics());
  UpdatePopup();
}

void DropdownWidget::ClearAll() {
  // An open list would keep pointers to the items about to go.
  (void)Close(true);
  model_.Clear();
  InvalidateAll();
}

void DropdownWidget::SetItemEnabled(int32_t index, bool flag) {
  if (ListWidgetItem* item = model_.GetOption(index)) item->SetEnabled(flag);
  InvalidateAll();
}

Status DropdownWidget::SetItemsFrom(ListModel* other) {
  (void)Close(true);
  RETURN_IF_ERROR(model_.CopyFrom(other, true, true));
  model_.SetTextOwner(&text_owner_);
  model_.MeasureAll(Metrics());
  InvalidateAll();
  return STATUS_OK;
}

void DropdownWidget::UpdatePopup() {
  if (popup_ != nullptr) popup_->Update();
}

ListWidgetItem* DropdownWidget::GetShownItem() {
  if (model_.OptionCount() == 0) return nullptr;
  if (model_.GetSelectedIndex() >= 0) return model_.GetOption(model_.GetCurrent());
  if (popup_ != nullptr && index_at_open_ >= 0) return model_.GetOption(index_at_open_);
  return nullptr;
}

void DropdownWidget::SetSelection(int32_t index, bool flag) {
  if (index == -1) {
    if (ListWidgetItem* current = model_.GetOption(model_.GetCurrent())) current->SetSelected(false);
    model_.SetCurrent(0);
  } else {
    model_.Select(index, flag);
  }
  InvalidateAll();
  if (popup_ == nullptr) return;
  if (flag) index_at_open_ = model_.GetSelectedIndex();
  if (ListWidget* list = popup_->GetList()) {
    list->GetModel()->Select(index, flag);
    list->ClearPressed();
  }
  popup_->Update();
}

void DropdownWidget::SelectItem(int32_t index, bool flag) {
  const int32_t previous = popup_ != nullptr ? index_at_open_ : model_.GetSelectedIndex();
  model_.Select(index, flag);
  if (always_notify_ || model_.GetSelectedIndex() != previous) NotifyChange();
}

void DropdownWidget::NotifyChange() {
  if (edit_ != nullptr && copy_selection_to_edit_ && model_.GetSelectedIndex() >= 0) {
    ListWidgetItem* item = model_.GetOption(model_.GetSelectedIndex());
    if (SetText(item->GetText()->GetText()).IsError()) ReportNoMemory();
    edit_->SelectAll();
  }
  if (GetListener() != nullptr) GetListener()->OnChange(this, 0);
}

Status DropdownWidget::SetText(const uni_char* text) {
  Status status = STATUS_OK;
  if (edit_ != nullptr) {
    // The edit's own change reports stay silent: the drop-down reports its
    // selection itself.
    status = edit_->ReplaceText(text, true);
    edit_->SetCaretPosition(edit_->GetTextLength());
  }
  if (text == nullptr) return status;
  for (int32_t i = 0; i < model_.OptionCount(); ++i) {
    if (i != model_.GetCurrent() && UniStrCompareNoCase(model_.GetOption(i)->GetText()->GetText(), text) == 0) {
      SetSelection(i, true);
      break;
    }
  }
  return status;
}

Status DropdownWidget::GetText(UniString* text) {
  if (edit_ == nullptr) return STATUS_ERROR;
  return edit_->GetText(text);
}

void DropdownWidget::SendHostMessage(int32_t message, const intptr_t* words, int32_t count) {
  WidgetsModule* module = WidgetsModule::Current();
  WidgetHostCallback* host = module != nullptr ? module->GetHostCallback() : nullptr;
  if (host != nullptr) (void)host->CallHost(message, words, count);
}

void DropdownWidget::Open() {
  if (popup_ != nullptr) {
    (void)Close(false);
    return;
  }
  if (GetListener() != nullptr) GetListener()->OnPopup(this, true);
  if (model_.OptionCount() == 0) return;
  index_at_open_ = model_.GetSelectedIndex();
  Own<DropdownPopup> popup;
  if (Status status = DropdownPopup::Create(&popup, this); status.IsError()) {
    if (status == STATUS_NO_MEMORY) (void)RecordErrorCondition(status);
    return;
  }
  popup_ = popup.release();
  PixelRect rect;
  popup_->ComputeRect(&rect);
  popup_->ShowAt(true, &rect);
  int32_t x = 0, y = 0, width = 0, height = 0;
  if (PortWindow* window = popup_->GetPlatformWindow()) {
    window->GetPosition(&x, &y);
    window->GetSize(&width, &height);
  }
  const intptr_t words[4] = {x, y, width, height};
  SendHostMessage(HOST_MESSAGE_DROPDOWN_POPUP_RECT, words, 4);
  InvalidateAll();
}

bool DropdownWidget::Close(bool immediate) {
  if (popup_ == nullptr) return false;
  popup_->SetClosing();
  if (immediate) {
    popup_->SetVisible(true, false);
    ForgetPopup();
    return true;
  }
  if (GetInputTarget()->IsFocused()) {
    PixelRect bounds;
    GetBounds(&bounds);
    ScrollIntoView(bounds);
  }
  popup_->ShowAt(false, nullptr);
  MessageRouter* router = g_core.MainRouter();
  // Without a queue record the pop-up cannot wait; it goes now rather than never.
  if (router == nullptr || router->PostWithDelay(MSG_WIDGET_POPUP, SelfParam(this), 0, 0) == 0) ForgetPopup();
  return true;
}

void DropdownWidget::ForgetPopup() {
  DropdownPopup* popup = popup_;
  if (popup == nullptr) return;
  popup_ = nullptr;
  // Tracking moved the shared items' selection; put back the one of opening
  // when no row was chosen.
  if (ListWidget* list = popup->GetList()) {
    ListModel* shown = list->GetModel();
    if (shown->GetCurrent() != model_.GetCurrent()) {
      shown->Select(shown->GetCurrent(), false);
      shown->Select(index_at_open_, true);
    }
  }
  popup->SetOwner(nullptr);
  delete popup;
  if (GetListener() != nullptr) GetListener()->OnPopup(this, false);
  InvalidateAll();
}

void DropdownWidget::OnPopupDeleting(FormPopupWindow* popup) {
  // The pop-up deletes itself: forget it without deleting it again.
  if (popup != popup_) return;
  popup_ = nullptr;
  if (GetListener() != nullptr) GetListener()->OnPopup(this, false);
  InvalidateAll();
}

void DropdownWidget::CloseMessagePart::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  if (id == MSG_WIDGET_POPUP && first == SelfParam(owner_)) (void)owner_->Close(true);
}

void DropdownWidget::PopupListener::OnMouse(UiControl* widget, int32_t index, int32_t x, int32_t y, int32_t button,
                                            int32_t pressed, int32_t value) {
  DropdownPopup* popup = owner_->popup_;
  if (popup != nullptr && widget == popup->GetList() && pressed == 0) {
    ListWidgetItem* item = owner_->model_.GetOption(index);
    if (item != nullptr && item->IsEnabled()) owner_->SelectItem(index, true);
    (void)owner_->Close(false);
  }
  if (owner_->GetListener() != nullptr) owner_->GetListener()->OnMouse(owner_, index, x, y, button, pressed, value & 0xFF);
}

void DropdownWidget::GetButtonlessContent(PixelRect* rect) {
  GetBounds(rect);
  WidgetMetrics* metrics = Metrics();
  if (metrics != nullptr) metrics->InsetContent(this, WIDGET_KIND_DROPDOWN, rect);
  rect->width = std::max(0, rect->width - (metrics != nullptr ? metrics->GetDropdownButtonWidth() : 16));
}

void DropdownWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  PixelRect root;
  GetRect(&root, true);
  WidgetView* view = GetView();
  const int32_t s = view != nullptr && view->GetScalePercent() > 0 ? view->GetScalePercent() : 100;
  int32_t origin_x = 0, origin_y = 0;
  if (view != nullptr && view->GetViewNode() != nullptr) view->GetViewNode()->GetOrigin(&origin_x, &origin_y);
  press_x_ = origin_x + (root.x + point.x) * s / 100;
  press_y_ = origin_y + (root.y + point.y) * s / 100;
  if (GetListener() != nullptr) GetListener()->OnMouse(this, -1, point.x, point.y, button, 1, click_count);
  if (button == 2) {
    (void)Close(false);
    return;
  }
  if (button != 0 || (GetFlags() & FLAG_REFUSES_FOCUS) != 0) return;
  if (!HasBinding()) GetInputTarget()->TakeFocus(FOCUS_REASON_POINTER);
  PixelRect content;
  GetButtonlessContent(&content);
  if (edit_ != nullptr && point.x < content.x + content.width) return;
  InvalidateAll();
  Open();
}

void DropdownWidget::OnPointerMove(WidgetPoint point) {
  const bool inside = point.x >= 0 && point.y >= 0 && point.x < GetWidth() && point.y < GetHeight() &&
                      (GetFlags() & FLAG_REFUSES_FOCUS) == 0;
  bool hot = inside;
  if (hot && edit_ != nullptr) {
    PixelRect content;
    GetButtonlessContent(&content);
    hot = point.x >= content.x + content.width;
  }
  if (hot != button_hot_) {
    button_hot_ = hot;
    InvalidateAll();
  }
  if (popup_ == nullptr || popup_->IsClosing() || inside) return;
  ListWidget* list = popup_->GetList();
  if (list == nullptr) return;
  WidgetPoint at;
  list->GetPointerPosition(&at);
  if (!popup_->IsTracking()) {
    int32_t left = 0, top = 0;
    if (PortWindow* window = popup_->GetPlatformWindow()) window->GetPosition(&left, &top);
    const int32_t s = popup_->GetScalePercent() > 0 ? popup_->GetScalePercent() : 100;
    const int32_t x = at.x * s / 100 + left, y = at.y * s / 100 + top;
    if (std::abs(x - press_x_) > DropdownPopup::TRACKING_DISTANCE ||
        std::abs(y - press_y_) > DropdownPopup::TRACKING_DISTANCE) {
      popup_->SetTracking(true);
    }
    return;
  }
  list->OnPointerMove(at);
  list->ScrollToCurrent();
}

void DropdownWidget::OnPointerLeave() {
  button_hot_ = false;
  InvalidateAll();
}

void DropdownWidget::OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) {
  if (GetListener() != nullptr) GetListener()->OnMouse(this, -1, point.x, point.y, button, 0, click_count);
  if (button != 0) return;
  if (popup_ != nullptr && popup_->IsTracking()) {
    if (ListWidget* list = popup_->GetList()) {
      WidgetPoint at;
      list->GetPointerPosition(&at);
      list->OnPointerDown(at, 0, 1);
      // The release may pick a row, which closes the pop-up through message 6.
      list->OnPointerUp(at, 0, 1);
    }
    if (popup_ != nullptr) {
      popup_->SetTracking(false);
      (void)Close(false);
    }
  }
  InvalidateAll();
  const bool inside = point.x >= 0 && point.y >= 0 && point.x < GetWidth() && point.y < GetHeight();
  if (GetListener() != nullptr && inside && (GetFlags() & FLAG_REFUSES_FOCUS) == 0) GetListener()->OnClick(this, 0);
}

int32_t DropdownWidget::OnWheel(int32_t lines, int32_t extra) {
  if (popup_ == nullptr || popup_->GetList() == nullptr) return 0;
  return popup_->GetList()->OnWheel(lines, extra);
}

int32_t DropdownWidget::CanPan(bool /*vertical*/) { return popup_ != nullptr ? 1 : 0; }

void DropdownWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) {
  if (WidgetMetrics* metrics = Metrics()) metrics->GetPreferredSize(this, width, height, columns, rows);
}

void DropdownWidget::SetMini(bool on) {
  UiControl::SetMini(on);
  if (edit_ != nullptr) edit_->SetMini(on);
}

void DropdownWidget::SetAction(InputCommand* action) {
  if (edit_ != nullptr) {
    edit_->SetAction(action);
    return;
  }
  // A plain drop-down keeps no action.
  delete action;
}

void DropdownWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  if (set == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  (void)set->Draw([&](WidgetPainter* p) { return p->DrawDropdownField(bounds); });
}

void DropdownWidget::OnAttached() { model_.MeasureAll(Metrics()); }

void DropdownWidget::OnTeardown() { (void)Close(true); }

void DropdownWidget::OnDocumentPositionChanged() { UpdatePopup(); }

void DropdownWidget::OnResized(int32_t /*width*/, int32_t /*height*/) { LayoutEdit(); }

void DropdownWidget::OnFontChanged(bool /*font_changed*/, bool /*anything_changed*/) {
  model_.MeasureAll(Metrics());
  UpdatePopup();
}

void DropdownWidget::LayoutEdit() {
  if (edit_ == nullptr) return;
  PixelRect rect;
  GetBounds(&rect);
  // The field's icon keeps its place at the left, clear of the typed text.
  WidgetImage* icon = GetForegroundImage();
  if (icon->HasContent()) {
    ShrinkByInsets(&rect);
    const int32_t room = icon->FitRect(rect, false, false).width + 4;
    rect.x += room;
    rect.width -= room;
  }
  WidgetMetrics* metrics = Metrics();
  if ((GetFlags() & FLAG_MINI) == 0 && metrics != nullptr) metrics->InsetContent(this, WIDGET_KIND_EDIT, &rect);
  rect.width = std::max(0, rect.width - (metrics != nullptr ? metrics->GetDropdownButtonWidth() : 16));
  rect.height = std::max(0, rect.height);
  edit_->SetRect(rect, true);
}

void DropdownWidget::OnFocusChanged(bool gained, int32_t reason) {
  if (gained) {
    if (edit_ != nullptr) {
      edit_->GetInputTarget()->TakeFocus(reason);
    } else {
      InvalidateAll();
    }
    return;
  }
  (void)Close(false);
  SendHostMessage(HOST_MESSAGE_DROPDOWN_BLUR, nullptr, 0);
  InvalidateAll();
}

bool DropdownWidget::HandleInputAction(InputCommand* action) {
  using namespace dropdown_action;
  using namespace list_action;
  const int32_t id = action->ActionId();
  ListWidget* list = popup_ != nullptr ? popup_->GetList() : nullptr;
  switch (id) {
    case SEARCH:
    case GO:
    case CLEAR:
      return edit_ != nullptr && edit_->HandleInputAction(action);
    case GO_TO_START:
    case GO_TO_END:
    case NEXT_ITEM:
    case PREVIOUS_ITEM: {
      if (list != nullptr) return list->HandleInputAction(action);
      if (model_.OptionCount() == 0) return true;
      if (model_.GetSelectedIndex() < 0) {
        SelectItem(0, true);
        InvalidateAll();
        return true;
      }
      const int32_t current = model_.GetCurrent();
      const int32_t target = id == GO_TO_START ? model_.NextEnabled(-1, true)
                             : id == GO_TO_END ? model_.NextEnabled(model_.OptionCount(), false)
                             : id == NEXT_ITEM ? model_.NextEnabled(current, true)
                                               : model_.NextEnabled(current, false);
      if (target >= 0) {
        SelectItem(target, true);
        InvalidateAll();
      } else if (always_notify_) {
        NotifyChange();
      }
      return true;
    }
    case SHOW_DROPDOWN:
      Open();
      if (popup_ != nullptr && popup_->GetList() != nullptr) popup_->GetList()->ScrollToCurrent();
      return true;
    case CLOSE_DROPDOWN:
      return Close(false);
    case UNFOCUS_FORM: {
      InputRouter* router = InputRouter::Current();
      return router != nullptr && router->DispatchAction(action, GetInputTarget()->GetParentTarget(), nullptr, 1, 4);
    }
    case KEY_PRESSED: {
      if (list != nullptr) return list->HandleInputAction(action);
      const uni_char c = static_cast<uni_char>(action->Data());
      if ((action->Modifiers() & KEY_MODIFIERS_NOT_TYPING) != 0) return false;
      if (c == 0 || (c >= FIRST_NAMED_KEY && c <= LAST_NAMED_KEY)) return false;
      const int32_t match = model_.FindTypeahead(list_typeahead::Add(c));
      if (match >= 0) {
        SelectItem(match, true);
        InvalidateAll();
      }
      return true;
    }
    case PRE_DISPATCH: {
      auto* inner = static_cast<InputCommand*>(action->CarriedPointer());
      if (inner == nullptr) return false;
      if (inner->ActionId() == KEY_UP) return list != nullptr && list->HandleInputAction(inner);
      if (inner->ActionId() != KEY_PRESSED || static_cast<uni_char>(inner->Data()) != KEY_ENTER) return false;
      const bool was_open = popup_ != nullptr;
      bool chose = false;
      if (list != nullptr) {
        const int32_t index = list->GetModel()->GetCurrent();
        (void)Close(false);
        if (index != index_at_open_) {
          SelectItem(index, true);
          chose = true;
        }
      }
      if (!chose && always_notify_ && model_.GetSelectedIndex() < 0) {
        SelectItem(was_open ? model_.GetCurrent() : 0, true);
      }
      if (edit_ != nullptr && was_open) return edit_->HandleInputAction(inner);
      return was_open;
    }
    default:
      return list != nullptr && list->HandleInputAction(action);
  }
}
