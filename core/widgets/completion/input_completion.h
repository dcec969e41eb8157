// InputCompletion: the suggestions a single-line field offers while the
// user types: after each change of the text it collects the candidates of
// its mode, shows them in a list in a pop-up under the field, walks them
// with the line and page keys, writes the chosen one into the field and
// picks it with Enter or a tap. Only one completion shows its pop-up at a
// time.
//
// Core thread only. The field calls OnEditEvent after each change of its
// text and for each action it gets.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/widgets/completion/completion_sources.h"
#include "core/widgets/input/ui_control_listener.h"
#include "core/widgets/popup/form_popup_window.h"

class EditWidget;
class InputCommand;
class ListWidget;

enum CompletionMode : int32_t {
  COMPLETION_NONE = 0,
  COMPLETION_PERSONAL_INFO = 1,
  COMPLETION_HISTORY = 2,
  COMPLETION_COMMA_LIST = 3,
  COMPLETION_ACTION_NAMES = 4,
  COMPLETION_OFF = 5,
  COMPLETION_FORM_FIELD = 6,
};

class InputCompletion : public FormPopupOwner {
 public:
  static constexpr int32_t MAX_SHOWN_ROWS = 10;

  InputCompletion() = default;
  ~InputCompletion() override { Destroy(); }
  InputCompletion(const InputCompletion&) = delete;
  InputCompletion& operator=(const InputCompletion&) = delete;

  void Init(EditWidget* edit);
  void SetMode(int32_t mode) { mode_ = mode; }
  int32_t GetMode() const { return mode_; }
  // The field's form element, or null for a field of the program's own.
  void SetElement(CompletionElement* element) { element_ = element; }
  CompletionElement* GetElement() const { return element_; }

  // True when the action was used.
  bool OnEditEvent(InputCommand* action, bool text_changed);
  void Close(bool immediate);
  void Destroy();

  const CompletionRows& Rows() const { return rows_; }
  int32_t GetSelected() const { return selected_; }
  const uni_char* GetPendingText() const { return pending_.CStr(); }
  bool AppliesImmediately() const { return apply_immediately_; }
  ListWidget* GetList() const { return list_; }
  FormPopupWindow* GetPopup() const { return popup_; }

  void ApplySelection();
  void Pick();

  void OnPopupDeleting(FormPopupWindow* popup) override;

  // Makes the platform windows of completion pop-ups; null for the port's.
  using WindowFactory = Status (*)(Own<PortWindow>* out);
  static void SetWindowFactory(WindowFactory factory);

 private:
  class ListListener : public UiControlListener {
   public:
    explicit ListListener(InputCompletion* owner) : owner_(owner) {}
    void OnChange(UiControl* widget, int32_t extra) override;
    void OnMouse(UiControl* widget, int32_t index, int32_t x, int32_t y, int32_t button, int32_t pressed,
                 int32_t click_count) override;

   private:
    InputCompletion* owner_;
  };

  [[nodiscard]] Status Collect(const uni_char* text);
  [[nodiscard]] Status CreatePopup();
  void ShowSuggestions();
  void MoveSelection(int32_t delta, bool page);
  void ForgetPopup();
  [[nodiscard]] Status SetFieldText(const uni_char* text);

  EditWidget* edit_ = nullptr;
  CompletionElement* element_ = nullptr;
  int32_t mode_ = COMPLETION_NONE;
  UniString typed_;
  int32_t selected_ = -1;
  CompletionRows rows_;
  ListListener list_listener_{this};
  ListWidget* list_ = nullptr;  // in the pop-up's tree
  FormPopupWindow* popup_ = nullptr;
  bool apply_immediately_ = true;
  UniString pending_;
};

// Whether a completion shows its pop-up now.
bool IsCompletionPopupShown();
// Applies the shown completion's pending text and closes its pop-up later.
void CloseActiveCompletion();
