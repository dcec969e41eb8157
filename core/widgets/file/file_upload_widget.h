// FileUploadWidget: the widget of a file input: an edit showing the chosen
// file names and a button that asks the host to let the user choose files.
// Only names the user chose through the host, or typed into the field's own
// edit, count as the user's choice; text set by the page names no file.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/file/file_choose_request.h"

class ButtonWidget;
class EditWidget;

class FileUploadWidget : public UiControl {
 public:
  static constexpr int32_t STR_CHOOSE_FILE = static_cast<int32_t>(0x95AD73B6);
  static constexpr int32_t STR_CHOOSE_FILES = static_cast<int32_t>(0x6726E2EF);

  FileUploadWidget();
  ~FileUploadWidget() override;

  // -2 when the widget or a child cannot be made.
  [[nodiscard]] static Status Create(Own<FileUploadWidget>* out);

  void SetUploadHost(FileUploadHost* host) { host_ = host; }
  void SetMaxFiles(uint32_t count);
  uint32_t GetMaxFiles() const { return max_files_; }
  void SetFollowEnabled(bool follow);
  int32_t GetButtonWidth();
  // The host's chosen paths written into the edit as quoted names.
  void ApplyChosenFiles(const uni_char* const* paths, int32_t count);
  // Whether the edit holds names the user chose or typed, not page text.
  bool HoldsUserChoice() const { return user_choice_; }
  FileChooseRequest* GetPendingRequest() const { return request_; }
  // Built on first use after each click; null beyond the end.
  const AcceptEntry* GetAcceptEntry(int32_t index);
  // Told by the request as the host's answer ends it.
  void OnRequestEnded(FileChooseRequest* request);

  ButtonWidget* GetButton() const { return button_; }
  EditWidget* GetEdit() const { return edit_; }

  // UiControl
  void EndChanges() override;
  bool SetEnabled(bool enabled) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnResized(int32_t width, int32_t height) override;
  // Page text: shown, but never the user's choice.
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  int32_t GetKind() const override { return WIDGET_KIND_FILE_UPLOAD; }
  void OnFocusChanged(bool gained, int32_t reason) override;

 private:
  class ChildListener : public UiControlListener {
   public:
    explicit ChildListener(FileUploadWidget* owner) : owner_(owner) {}
    void OnClick(UiControl* widget, int32_t datum) override;
    void OnChange(UiControl* widget, int32_t extra) override;
    void OnChangeCommitted(UiControl* widget) override;

   private:
    FileUploadWidget* owner_;
  };

  void RequestFiles();
  [[nodiscard]] Status SetButtonText(int32_t id);
  [[nodiscard]] Status AppendFileName(const uni_char* path);

  ChildListener child_listener_{this};
  ButtonWidget* button_ = nullptr;
  EditWidget* edit_ = nullptr;
  Own<OwningPtrVector<AcceptEntry>> accept_;
  bool follow_enabled_ = false;
  uint32_t max_files_ = 1;
  FileChooseRequest* request_ = nullptr;
  FileUploadHost* host_ = nullptr;
  bool user_choice_ = false;
  bool setting_text_ = false;
};
