/*
 * Joins an edit and a button into one file field and keeps track of whether the text in it came
 * from the user. A click on the button reaches RequestFiles, which hands the host a request; the
 * answer comes back through ApplyChosenFiles, if any file was chosen, and then OnRequestEnded,
 * which makes room for the next request. Changes in the edit go through child_listener_, which
 * reports them to the field's listener in the field's own name. The flag user_choice_ is set by
 * chosen or typed names and cleared by SetText.
 */
#include "core/widgets/file/file_upload_widget.h"

#include "core/base/language/language_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"

FileUploadWidget::FileUploadWidget() {
  Own<EditWidget> edit;
  Status status = EditWidget::Create(&edit);
  // Each step runs only if the one before it succeeded. A constructor cannot return a status, so
  // the first error is kept in construction_status_ for Create to find.
  if (status.IsOk()) {
    edit_ = edit.release();
    AddChild(edit_, true);
    Own<ButtonWidget> button;
    status = ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3);
    if (status.IsOk()) {
      button_ = button.release();
      AddChild(button_, true);
      (void)button_->SetAlignment(1, true);
      status = SetButtonText(STR_CHOOSE_FILE);
    }
  }
  if (status.IsOk()) {
    edit_->SetListener(&child_listener_, true);
    button_->SetListener(&child_listener_, true);
  }
  if (status.IsError()) construction_status_ = status;
}

FileUploadWidget::~FileUploadWidget() {
  // The host may still answer; the request then changes nothing.
  if (request_ != nullptr) request_->ForgetOwner();
}

Status FileUploadWidget::Create(Own<FileUploadWidget>* out) {
  Own<FileUploadWidget> widget = MakeOwn<FileUploadWidget>();
  // Whatever the construction error was, the caller gets STATUS_NO_MEMORY, and out is left
  // untouched.
  if (widget == nullptr || widget->GetConstructionStatus().IsError()) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}

Status FileUploadWidget::SetButtonText(int32_t id) {
  UniString text;
  Status read = STATUS_OK;
  // Two results are checked: the frame's own, for a lookup that was broken off, and read, for one
  // that returned. Of the errors in read, only lack of memory is passed on.
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { read = GetLanguageString(id, &text); }));
  if (read == STATUS_NO_MEMORY) return read;
  // Without the text the button keeps the one it has.
  if (read.IsError() || text.CStr() == nullptr || text.Length() == 0) return STATUS_OK;
  return button_->SetText(text.CStr());
}

void FileUploadWidget::SetMaxFiles(uint32_t count) {
  const uint32_t before = max_files_;
  max_files_ = count;
  // The label changes only when the limit crosses between one and several: going from 1 to 2 sets
  // the plural text, while 2 to 5 or 0 to 1 leaves the button alone.
  if (count <= 1 && before > 1) (void)SetButtonText(STR_CHOOSE_FILE);
  if (count > 1 && before <= 1) (void)SetButtonText(STR_CHOOSE_FILES);
}

void FileUploadWidget::SetFollowEnabled(bool follow) {
  // The flag must be set before SetEnabled runs again below, since that call reads it to decide
  // whether the children follow.
  follow_enabled_ = follow;
  (void)SetEnabled(IsEnabled());
}

int32_t FileUploadWidget::GetButtonWidth() {
  int32_t width = 0, height = 0;
  button_->GetDefaultSize(&width, &height);
  return width;
}

bool FileUploadWidget::SetEnabled(bool enabled) {
  const bool changed = UiControl::SetEnabled(enabled);
  if (follow_enabled_) {
    FileSelectionListener* files = host_ != nullptr ? host_->GetFileSelectionListener() : nullptr;
    // With no file choice from the host the children simply follow the field; with one, they are
    // enabled only while it is available. The return value speaks of the field alone.
    const bool children = files == nullptr ? enabled : enabled && files->IsAvailable();
    (void)button_->SetEnabled(children);
    (void)edit_->SetEnabled(children);
  }
  return changed;
}

// ---- choosing ----

void FileUploadWidget::RequestFiles() {
  FileSelectionListener* files = host_ != nullptr ? host_->GetFileSelectionListener() : nullptr;
  // One request at a time: while request_ is set, further clicks do nothing.
  if (files == nullptr || GetBinding(false) == nullptr || request_ != nullptr) return;
  // Dropping the list makes the next GetAcceptEntry read the accept value afresh, so a change
  // since the last click is seen.
  accept_.reset();
  // The request deletes itself when the host answers.
  FileChooseRequest* request = new (std::nothrow) FileChooseRequest(this);
  if (request == nullptr) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return;
  }
  // Stored before the host is called, so that OnRequestEnded finds it to clear even if the answer
  // comes from inside ChooseFiles. Set afterwards, it would point to a deleted request.
  request_ = request;
  files->ChooseFiles(request);
}

void FileUploadWidget::OnRequestEnded(FileChooseRequest* request) {
  if (request_ == request) request_ = nullptr;
}

const AcceptEntry* FileUploadWidget::GetAcceptEntry(int32_t index) {
  if (accept_ == nullptr) {
    Own<OwningPtrVector<AcceptEntry>> list = MakeOwn<OwningPtrVector<AcceptEntry>>();
    if (list == nullptr) {
      (void)RecordErrorCondition(STATUS_NO_MEMORY);
      return nullptr;
    }
    UniString accept;
    Status status = STATUS_OK;
    if (host_ != nullptr && host_->GetAcceptText(&accept) && accept.CStr() != nullptr) {
      status = BuildAcceptEntries(accept.CStr(), host_->GetMimeHandlers(), list.get());
    }
    if (status.IsError()) {
      (void)RecordErrorCondition(STATUS_NO_MEMORY);
      return nullptr;
    }
    // Only a complete list is kept. After a failure accept_ stays null and the next call tries
    // again, while a field without an accept value keeps an empty list and answers null for each
    // index.
    accept_ = std::move(list);
  }
  if (index < 0 || index >= accept_->GetCount()) return nullptr;
  return accept_->Get(index);
}

Status FileUploadWidget::AppendFileName(const uni_char* path) {
  UniString text;
  RETURN_IF_ERROR(text.Set(edit_->Text()));
  // The separator goes only between names: "a.txt" followed by b.txt becomes "a.txt";"b.txt".
  if (text.Length() > 0) RETURN_IF_ERROR(text.AppendChar(u';'));
  RETURN_IF_ERROR(text.AppendChar(u'"'));
  RETURN_IF_ERROR(text.Append(path));
  RETURN_IF_ERROR(text.AppendChar(u'"'));
  return edit_->ReplaceText(text.CStr(), true);
}

void FileUploadWidget::ApplyChosenFiles(const uni_char* const* paths, int32_t count) {
  if (count <= 0 || paths == nullptr) return;
  // Names are appended to the user's earlier choice only: page text would
  // otherwise be submitted as a file the user chose.
  if (!user_choice_ && edit_->ReplaceText(u"", true).IsError()) return;
  // Several paths are added one by one when the field takes more than one file. Otherwise each
  // replaces the one before, so the last usable path remains. Null and empty paths are skipped.
  if (count >= 2) {
    for (int32_t i = 0; i < count; ++i) {
      if (paths[i] == nullptr || *paths[i] == 0) continue;
      Status status = STATUS_OK;
      if (max_files_ > 1) {
        status = AppendFileName(paths[i]);
      } else {
        UniString quoted;
        status = quoted.AppendChar(u'"');
        if (status.IsOk()) status = quoted.Append(paths[i]);
        if (status.IsOk()) status = quoted.AppendChar(u'"');
        if (status.IsOk()) status = edit_->ReplaceText(quoted.CStr(), true);
      }
      if (status.IsError()) return;
    }
  } else {
    const uni_char* path = paths[0] != nullptr ? paths[0] : u"";
    UniString text;
    Status status = STATUS_OK;
    if (HasBinding()) {
      size_t start = 0, end = UniStrLen(path);
      while (start < end && UniIsWhiteSpace(path[start])) ++start;
      while (end > start && UniIsWhiteSpace(path[end - 1])) --end;
      // A quote at either end counts as quoted already and none is added. Otherwise the trimmed
      // path is wrapped, so that my file.txt with spaces around it becomes "my file.txt".
      const bool quoted = end > start && (path[start] == u'"' || path[end - 1] == u'"');
      if (end > start && !quoted) status = text.AppendChar(u'"');
      if (status.IsOk()) status = text.Append(path + start, static_cast<int>(end - start));
      if (status.IsOk() && end > start && !quoted) status = text.AppendChar(u'"');
    } else {
      status = text.Set(path);
    }
    if (status.IsOk()) status = edit_->ReplaceText(text.CStr() != nullptr ? text.CStr() : u"", true);
    if (status.IsError()) return;
  }
  // A failed write returns before this point, so it brings neither this mark nor the notice below.
  user_choice_ = true;
  if (UiControlListener* listener = GetListener()) listener->OnChange(this, 0);
}

// ---- children ----

void FileUploadWidget::ChildListener::OnClick(UiControl* widget, int32_t /*datum*/) {
  if (widget == owner_->button_) owner_->RequestFiles();
}

void FileUploadWidget::ChildListener::OnChange(UiControl* widget, int32_t extra) {
  if (widget != owner_->edit_) return;
  // Typed into the field's own edit: the user's.
  if (!owner_->setting_text_) owner_->user_choice_ = true;
  // The listener is given the field, not the inner edit, as the widget that changed.
  if (UiControlListener* listener = owner_->GetListener()) listener->OnChange(owner_, extra);
}

void FileUploadWidget::ChildListener::OnChangeCommitted(UiControl* widget) {
  if (widget != owner_->edit_) return;
  // A committed edit is passed on as a plain OnChange with 0, not as a commit.
  if (UiControlListener* listener = owner_->GetListener()) listener->OnChange(owner_, 0);
}

void FileUploadWidget::EndChanges() {
  if (HasOwnBackground()) (void)edit_->SetBackgroundColour(GetBackgroundColour(0));
}

void FileUploadWidget::PaintContent(ControlPainterSet* /*painters*/, const PixelRect& /*rect*/) {
  // Nothing is drawn here; the field's style flags and insets are only copied to its children, and
  // the button's own colours are reset on each paint.
  const uint32_t flags = GetFlags();
  (void)edit_->SetStyledBackground((flags & FLAG_STYLED_BACKGROUND) != 0);
  (void)edit_->SetStyledBorder((flags & FLAG_STYLED_BORDER) != 0);
  (void)button_->SetStyledBorder((flags & FLAG_STYLED_BORDER) != 0);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetInsets(&left, &top, &right, &bottom);
  edit_->SetInsets(left, top, right, bottom);
  button_->SetInsets(left, top, right, bottom);
  button_->ResetTextColour();
  button_->ResetBackgroundColour();
}

void FileUploadWidget::OnResized(int32_t width, int32_t height) {
  const int32_t button_width = GetButtonWidth();
  // The button keeps its default width at the right edge and the edit gets the rest less a gap of
  // 2: at width 200 with a button of 80, the edit is 118 wide and the button starts at 120. The
  // edit's width never goes below 0.
  const int32_t edit_width = width - button_width - 2;
  edit_->SetRect(PixelRect{0, 0, edit_width > 0 ? edit_width : 0, height});
  button_->SetRect(PixelRect{width - button_width, 0, button_width, height});
}

Status FileUploadWidget::SetText(const uni_char* text) {
  // The edit may report this change while SetText is still running; the flag stops
  // ChildListener::OnChange from taking page text for typing.
  setting_text_ = true;
  const Status status = edit_->SetText(text);
  setting_text_ = false;
  // Markup, scripts, seeding and cloning never name a file.
  if (status.IsOk()) user_choice_ = false;
  return status;
}

Status FileUploadWidget::GetText(UniString* text) {
  // The edit is missing only when the constructor could not make it.
  if (edit_ == nullptr) return Status(-3);
  return edit_->GetText(text);
}

void FileUploadWidget::OnFocusChanged(bool gained, int32_t reason) {
  // The field passes focus on to its button.
  if (gained) button_->GetInputTarget()->TakeFocus(reason);
}
