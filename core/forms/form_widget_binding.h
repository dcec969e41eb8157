// FormWidgetBinding: the form control object between a control element
// and the widget that shows it. It owns the widget, sets it up from the
// element's attributes and computed style, measures it for the layout,
// places and paints it at the element's box, passes pointer and key events
// and focus between document and widget, and answers the field value's
// reads and writes while the value lives in the widget. Its memory and its
// widgets' is counted in the document memory budget.
//
// Core thread only; no locks.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_completion_element.h"
#include "core/forms/form_widget_listener.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/bubble/message_bubble_binding.h"
#include "core/widgets/file/file_choose_request.h"

class ComputedStyle;
class MarkupNode;
class UiControl;
class WidgetView;
struct FontInfo;

// What a binding asks of the document view it is measured in: the width
// of a text in the style's font, and the face behind a font number.
class FormControlView {
 public:
  virtual ~FormControlView() = default;
  virtual int32_t GetStringWidth(const ComputedStyle& style, const uni_char* text, int32_t length) = 0;
  // Null for a number the view does not know.
  virtual const FontInfo* GetFontInfo(int32_t font_number) = 0;
};

class FormPageDocument;
class FormWidgetBinding;

// The page side a binding tells of focus, and asks for key dispatch.
class FormControlDocument {
 public:
  virtual ~FormControlDocument() = default;
  // The page's forms side: owner forms, checked states, clicks.
  virtual FormPageDocument* GetFormPage() = 0;
  virtual FormWidgetBinding* GetFocusedControl() = 0;
  virtual void SetFocusedControl(FormWidgetBinding* binding) = 0;
  // Focus (27) and blur (28) events to the element; -2 reported upward.
  [[nodiscard]] virtual Status DispatchFocusEvent(MarkupNode* element, int32_t event_code) = 0;
  // False without a script environment.
  virtual bool HasScriptEnvironment() = 0;
  // True when a handler cancelled the key event.
  virtual bool DispatchKeyEvent(MarkupNode* element, int32_t key, int32_t modifiers, int32_t event_code) = 0;
  virtual void RaiseErrorStatus(Status status) = 0;
};

class FormWidgetBinding : public InputTarget,
                          public WidgetBinding,
                          public FieldValueBinding,
                          public MessageBubbleBinding {
 public:
  // Focus and blur event codes.
  static constexpr int32_t EVENT_FOCUS = 27;
  static constexpr int32_t EVENT_BLUR = 28;
  static constexpr int32_t EVENT_KEYPRESS = 16;
  static constexpr int32_t EVENT_KEYDOWN = 17;
  static constexpr int32_t EVENT_KEYUP = 18;
  static constexpr uint32_t ENTER_KEY = 0xE029;
  // The input type codes a text area and a select answer.
  static constexpr int32_t TEXT_AREA_TYPE = 26;
  static constexpr int32_t SELECT_TYPE = 0;

  ~FormWidgetBinding() override;

  // The InputTarget part.
  const char* GetShortcutSectionName() const override { return "Form"; }
  void OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason) override;
  void OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) override;
  void OnFocusChanged(bool gained, int reason) override;

  // The binding's own operations, in their order.
  int32_t GetText(uni_char* buffer, bool for_submission) override = 0;
  [[nodiscard]] Status SetText(std::u16string_view text) override = 0;
  virtual void Activate() {}
  virtual bool IsRadio() const { return false; }
  virtual int32_t GetInputType() const { return SELECT_TYPE; }
  void SetSize(int32_t width, int32_t height);
  // The size the control wants, its own frame included.
  void ComputePreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows, int32_t size,
                            const ComputedStyle& style, FormControlView* view);
  [[nodiscard]] virtual Status ApplyAttributes(bool first_time);

  // The set-up common to every control: font, listener, border and
  // background flags, colours, insets and direction.
  void SetUpWidget(const ComputedStyle& style, FormControlView* view);
  // For a site with "Enable Styling On Forms" off: the widget draws its
  // own frame in the system's colours.
  void RemovePageStyling();
  // The style's face, size, weight, slant and alignment.
  void ApplyFont(const ComputedStyle& style, FormControlView* view);
  void GetWidgetDocumentPosition(int32_t* x, int32_t* y) override;
  void UpdateWidgetRect() override;
  // x and y in view coordinates (document less the view's translation).
  [[nodiscard]] Status Paint(const ComputedStyle& style, WidgetView* view, int32_t x, int32_t y);
  void GetFrameRect(PixelRect* rect) const;
  bool SetMarginsFromStyle(const ComputedStyle& style);
  static bool UsesPageBorder(const ComputedStyle& style, int32_t input_type);
  bool HasElement() override { return element_ != nullptr; }
  uint32_t GetElementFlags() override { return 0; }
  int32_t GetElementVisibleRect(PixelRect* rect) override;

  // Pointer events in document coordinates.
  void RefreshHover(int32_t x, int32_t y);
  void OnPointerMove(int32_t x, int32_t y);
  // True when the document goes on with its own handling.
  bool OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t click_count);
  void OnPointerUp(int32_t x, int32_t y, int32_t button, int32_t click_count);
  // True when the page handled it.
  bool SendKeyEvent(uint32_t key, int32_t modifiers, int32_t event_code);
  void GiveFocus(int reason);
  void DropFocus(int reason);

  // The field value's side.
  void GetSelection(int32_t* start, int32_t* end) override;
  void SetSelection(int32_t start, int32_t end) override;
  int32_t GetCaretPosition() override;
  void SetCaretPosition(int32_t position) override;
  void GetScrollPositions(int32_t* x, int32_t* y) override;
  void SetScrollPositions(int32_t x, int32_t y) override;
  MarkupNode* GetElement() override { return element_; }
  int32_t GetSelectedIndex() override { return -1; }
  void SelectIndex(int32_t) override {}
  int32_t GetItemCount() override { return 0; }
  void ResizeToPreferredSize() override {}

  // The validation message bubble shown for the control, if any.
  UiControl* GetBubbleWidget() override { return widget_; }
  ControlMessageBubble* GetBubble() override { return bubble_; }
  void SetBubble(ControlMessageBubble* bubble) override { bubble_ = bubble; }

  UiControl* GetWidget() const { return widget_; }
  FormWidgetListener* GetListener() const { return listener_.get(); }
  // A binding given another document leaves the last one's list.
  void SetDocument(FormControlDocument* document) {
    if (document != document_) document_link_.Unlink();
    document_ = document;
  }
  // The link a document lists the bindings reporting to it by, so it can
  // let go of each, wherever its element went; the binding leaves the list
  // when it goes.
  ListItem* GetDocumentLink() { return &document_link_; }
  static FormWidgetBinding* FromDocumentLink(ListItem* link);
  FormControlDocument* GetDocument() const { return document_; }
  bool IsDetached() const { return detached_; }
  void SetDetached(bool detached) { detached_ = detached; }
  bool IsPlaced() const { return placed_; }
  bool IsSetUp() const { return set_up_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetAccountedBytes() const { return accounted_bytes_; }

 protected:
  FormWidgetBinding(MarkupNode* element, int32_t own_size);
  // Takes the widget, counting its size when counted is set, and gives it
  // its listener; without memory for that the widget goes again (-2).
  [[nodiscard]] Status AdoptNewWidget(Own<UiControl> widget, int32_t widget_size, bool counted);
  // Which listener the widget reports to.
  virtual int32_t ListenerVariant() const { return FormWidgetListener::VARIANT_BASE; }
  // Characters plus one of a widget text; the text copied when buffer is
  // given.
  static int32_t CopyOut(const UniString& text, uni_char* buffer);
  // The text as the widget's SetText wants it, ended by a 0.
  [[nodiscard]] Status SetWidgetText(std::u16string_view text);
  virtual bool IsTextArea() const { return false; }
  // What the widget needs once it paints through a view.
  virtual void PrepareToPaint() {}
  // The content size of step 3 of the preferred size.
  virtual void ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t size, int32_t* width,
                                  int32_t* height);

  UiControl* widget_ = nullptr;
  MarkupNode* element_;

 private:
  // The frames a paint draws round the control.
  void PaintFrames(WidgetView* view);
  // The default button's frame needs a button, the page's default.
  bool IsDefaultButton();
  bool IsButtonControl();
  // The form's default button follows the focused control.
  void UpdateDefaultButton();

  class DocumentLink final : public ListItem {
   public:
    explicit DocumentLink(FormWidgetBinding* owner) noexcept : binding(owner) {}
    FormWidgetBinding* const binding;
  };

  FormControlDocument* document_ = nullptr;
  DocumentLink document_link_{this};
  WidgetView* view_ = nullptr;
  ControlMessageBubble* bubble_ = nullptr;
  // Where the last paint put the widget, for the bubble to follow.
  int32_t painted_x_ = 0;
  int32_t painted_y_ = 0;
  bool painted_ = false;
  // The background the set-up gave, 0x00BBGGRR or -1, which a paint
  // whose style has none goes back to once the bubble stops flashing.
  int32_t set_up_background_ = -1;
  bool flashing_ = false;
  Own<FormWidgetListener> listener_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool placed_ = false;
  bool first_paint_ = true;
  bool detached_ = false;
  bool set_up_ = false;
  int32_t own_size_;
  int32_t accounted_bytes_ = 0;
  int32_t margin_left_ = 0;
  int32_t margin_top_ = 0;
  int32_t margin_right_ = 0;
  int32_t margin_bottom_ = 0;
};

// Every input type but file: edit, button, check box and radio widgets.
class InputWidgetBinding : public FormWidgetBinding {
 public:
  // Check boxes and radio buttons; null when out of memory.
  static Own<InputWidgetBinding> CreateCheck(const ComputedStyle& style, FormControlView* view, int32_t input_type,
                                             MarkupNode* element);
  // Every other input type except file; null when out of memory or when
  // the type has no widget here.
  static Own<InputWidgetBinding> Create(const ComputedStyle& style, FormControlView* view, int32_t input_type,
                                        MarkupNode* element);
  // The types this area makes a widget for.
  static bool HasWidgetForType(int32_t input_type);
  ~InputWidgetBinding() override;

  int32_t GetText(uni_char* buffer, bool for_submission) override;
  Status SetText(std::u16string_view text) override;
  void Activate() override;
  bool IsRadio() const override { return input_type_ == 3; }
  int32_t GetInputType() const override { return input_type_; }
  int32_t ListenerVariant() const override {
    return IsRadio() ? FormWidgetListener::VARIANT_RADIO : FormWidgetListener::VARIANT_BASE;
  }
  Status ApplyAttributes(bool first_time) override;
  // "Focus next radio widget" (102) and "Focus previous radio widget"
  // (103).
  bool HandleInputAction(InputCommand* action) override;
  // The next radio button of the same form and name (without regard to
  // case) whose widget is enabled takes focus, is checked and clicked;
  // false when there is none.
  bool FocusNextRadio(bool forward);

  static constexpr int32_t ACTION_FOCUS_NEXT_RADIO = 102;
  static constexpr int32_t ACTION_FOCUS_PREVIOUS_RADIO = 103;
  static constexpr int32_t EVENT_CLICK = 7;

 protected:
  void ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t size, int32_t* width,
                          int32_t* height) override;

 private:
  InputWidgetBinding(MarkupNode* element, int32_t input_type);
  static Own<InputWidgetBinding> Make(const ComputedStyle& style, FormControlView* view, int32_t input_type,
                                      MarkupNode* element);

  int32_t input_type_;
  // What a text field's suggestions ask of the element.
  FormCompletionElement completion_element_;
};

// A textarea: a multi-line edit widget.
class TextAreaWidgetBinding : public FormWidgetBinding {
 public:
  [[nodiscard]] static Status Create(const ComputedStyle& style, FormControlView* view, int32_t columns,
                                     int32_t rows, int32_t width, int32_t height, MarkupNode* element,
                                     Own<TextAreaWidgetBinding>* out);

  int32_t GetText(uni_char* buffer, bool for_submission) override;
  Status SetText(std::u16string_view text) override;
  int32_t GetInputType() const override { return TEXT_AREA_TYPE; }
  bool IsChanged() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }
  // The columns and rows the widget was made for.
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  Status ApplyAttributes(bool first_time) override;

 protected:
  bool IsTextArea() const override { return true; }
  void ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t size, int32_t* width,
                          int32_t* height) override;

 private:
  explicit TextAreaWidgetBinding(MarkupNode* element);
  // The look of the style: wrapping, line height and scrollbars.
  void ApplyAreaStyle(const ComputedStyle& style);

  int32_t columns_ = 0;
  int32_t rows_ = 0;
  bool changed_ = false;
};

// The embedding's file chooser and the documents' handler table that file
// inputs ask; until one is installed their choose button asks nobody.
class FormFileSelection {
 public:
  virtual ~FormFileSelection() = default;
  virtual FileSelectionListener* GetFileSelectionListener() = 0;
  virtual MimeHandlerTable* GetMimeHandlers() = 0;

  static void Install(FormFileSelection* selection);
  static FormFileSelection* Current();
};

// A file input: a file upload widget, which asks this binding for the
// chooser and the element's accept list.
class FileWidgetBinding : public FormWidgetBinding, public FileUploadHost {
 public:
  [[nodiscard]] static Status Create(const ComputedStyle& style, FormControlView* view,
                                     std::u16string_view initial_text, MarkupNode* element,
                                     Own<FileWidgetBinding>* out);

  int32_t GetText(uni_char* buffer, bool for_submission) override;
  Status SetText(std::u16string_view text) override;
  int32_t GetInputType() const override { return 11; }

  // FileUploadHost.
  FileSelectionListener* GetFileSelectionListener() override;
  bool GetAcceptText(UniString* out) override;
  MimeHandlerTable* GetMimeHandlers() override;

 protected:
  void ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t size, int32_t* width,
                          int32_t* height) override;

 private:
  explicit FileWidgetBinding(MarkupNode* element);
};
