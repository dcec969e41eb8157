// UiControl: the base of every widget. It gives a widget its place in a
// tree (parent and ordered children, the first child on top), its rectangle
// relative to the parent, the document view it paints into, its listener,
// colours, font and insets, its enabled, visible and focus state, a periodic
// timer, pointer dispatch down the tree with capture and hover, painting of
// the tree, invalid rectangles passed up to the view, and deferred deletion
// through core message 21. Each widget is also an input target through its
// input part.
//
// Core thread only; no locks.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/core_timer.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/port/font_manager.h"
#include "core/port/pixel_rect.h"
#include "core/port/text_input_proxy.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/input/ui_control_listener.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/paint/widget_image.h"

class ComputedStyle;
class ControlHost;
class ControlPainterSet;
class InputCommand;
class PortWindow;
class SkinRegistry;
class WidgetBinding;
class WidgetView;
struct WidgetColors;

class UiControl : public ListItem {
 public:
  // Flag word.
  static constexpr uint32_t FLAG_INTERNAL_PART = 0x1;
  static constexpr uint32_t FLAG_ENABLED = 0x2;
  static constexpr uint32_t FLAG_VISIBLE = 0x4;
  static constexpr uint32_t FLAG_FOCUSABLE = 0x8;
  static constexpr uint32_t FLAG_STYLED_BORDER = 0x10;
  static constexpr uint32_t FLAG_STYLED_BACKGROUND = 0x20;
  static constexpr uint32_t FLAG_KEYBOARD_CUE = 0x40;
  static constexpr uint32_t FLAG_FORM_CONTROL = 0x80;
  static constexpr uint32_t FLAG_OFFSCREEN = 0x100;
  static constexpr uint32_t FLAG_TRACKS_POSITION = 0x200;
  static constexpr uint32_t FLAG_TEXT_PAINT_MODE = 0xC00;
  static constexpr uint32_t FLAG_STYLE_FONT = 0x1000;
  static constexpr uint32_t FLAG_USER_ALIGNMENT = 0x2000;
  static constexpr uint32_t FLAG_NEEDS_UPDATE = 0x10000;
  static constexpr uint32_t FLAG_REFUSES_FOCUS = 0x20000;
  static constexpr uint32_t FLAG_ATTACHED = 0x40000;
  static constexpr uint32_t FLAG_RIGHT_TO_LEFT = 0x80000;
  static constexpr uint32_t FLAG_POINTER_TRANSPARENT = 0x100000;
  static constexpr uint32_t FLAG_FOCUS_MODE_2 = 0x200000;
  static constexpr uint32_t FLAG_MINI = 0x400000;
  static constexpr uint32_t INITIAL_FLAGS = FLAG_ENABLED | FLAG_VISIBLE | FLAG_NEEDS_UPDATE;

  static constexpr int32_t UNPLACED = -10000;
  static constexpr uint32_t DEFAULT_TEXT_COLOUR = 0xFF000000;
  static constexpr uint32_t DEFAULT_BACKGROUND_COLOUR = 0xFFAAAAAA;
  static constexpr int32_t DEFAULT_CURSOR = 2;

  UiControl();
  UiControl(const UiControl&) = delete;
  UiControl& operator=(const UiControl&) = delete;

  // Slots in their order.
  ~UiControl() override;
  virtual void SetSkinRegistry(SkinRegistry* registry);
  SkinRegistry* GetSkinRegistry() const noexcept { return skin_registry_; }
  virtual void SetMini(bool on);
  virtual void AddChild(UiControl* child, bool internal = false, bool at_start = false);
  virtual void GetInsets(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  virtual void BeginChanges() {}
  virtual void EndChanges() {}
  virtual void SetListener(UiControlListener* listener, bool force = false);
  virtual void GetPointerPosition(WidgetPoint* point);
  virtual void SetAction(InputCommand* action);
  virtual InputCommand* GetAction() { return action_; }
  virtual bool SetEnabled(bool enabled);
  virtual void SetReadOnly(bool read_only, int32_t /*extra*/ = 0) { read_only_ = read_only; }
  virtual void SetTextPaintMode(int32_t mode);
  virtual int32_t GetTextPaintMode();
  virtual void UpdateSkinState() {}
  virtual int32_t FindText() { return 0; }
  virtual void ScrollToCaret(int32_t /*flag*/) {}
  virtual bool HasSelection() { return false; }
  virtual void ClearSelection() {}
  virtual void SelectAll() {}
  virtual void GetSelection(int32_t* start, int32_t* end) { *start = *end = 0; }
  virtual void SetSelection(int32_t /*start*/, int32_t /*end*/) {}
  virtual int32_t GetCaretPosition() { return 0; }
  virtual void SetCaretPosition(int32_t /*position*/) {}
  virtual int32_t CanPan(bool /*vertical*/) { return 0; }
  // A vertical scroll bar of the widget's own is shown; its painters leave
  // the bar's strip to it.
  virtual bool IsScrollbarVisible() const { return false; }
  virtual void GetPreferredSize(int32_t* /*width*/, int32_t* /*height*/, int32_t /*columns*/, int32_t /*rows*/) {}
  virtual void GetMinimumSize(int32_t* /*width*/, int32_t* /*height*/) {}
  virtual void GetDefaultSize(int32_t* width, int32_t* height) { GetPreferredSize(width, height, 0, 0); }
  virtual void OnTreeNotice1(int32_t /*a*/, int32_t /*b*/) {}
  virtual void OnTreeNotice2(int32_t /*a*/, int32_t /*b*/) {}
  virtual int32_t OnPan(int32_t /*delta*/, bool /*vertical*/, int32_t /*from_action*/) { return 0; }
  virtual void OnPointerMove(WidgetPoint /*point*/) {}
  virtual void OnPointerLeave() {}
  virtual void OnPointerDown(WidgetPoint /*point*/, int32_t /*button*/, int32_t /*click_count*/) {}
  virtual void OnPointerUp(WidgetPoint /*point*/, int32_t /*button*/, int32_t /*click_count*/) {}
  virtual int32_t ExtraQuery() { return 0; }
  virtual int32_t OnWheel(int32_t /*lines*/, int32_t /*extra*/) { return 0; }
  virtual int32_t OnContextMenu(WidgetPoint /*point*/) { return 0; }
  virtual void OnUpdate(int32_t /*a*/, uint32_t /*flags*/) {}
  virtual void PaintContent(ControlPainterSet* /*painters*/, const PixelRect& /*rect*/) {}
  virtual void PaintOverlay(ControlPainterSet* /*painters*/, const PixelRect& /*rect*/) {}
  virtual void OnTimer() {}
  virtual void OnAttached() {}
  virtual void OnDetaching() {}
  virtual void OnDetached() {}
  virtual void OnTeardown() {}
  virtual void OnAlignmentChanged(int32_t /*new_alignment*/, int32_t /*old_alignment*/) {}
  virtual void OnFontChanged(bool /*font_changed*/, bool /*anything_changed*/) {}
  virtual void OnDirectionChanged(bool /*right_to_left*/) {}
  virtual void OnPointerEnter(WidgetPoint /*point*/) { SetCursor(DEFAULT_CURSOR); }
  virtual void ExtraHook() {}
  virtual void OnResized(int32_t /*width*/, int32_t /*height*/) {}
  virtual void OnVisibilityChanging(bool /*visible*/, int32_t /*extra*/) {}
  virtual void OnDocumentPositionChanged() {}
  virtual void NotifyListener3();
  virtual void NotifyListener2();
  virtual void NotifyListener4();
  virtual void Attach(WidgetView* view, ControlHost* host, void* attach_context);
  virtual void Detach();
  virtual void Teardown();
  virtual void NotifyDetaching();
  virtual void PositionChanged();
  virtual void BroadcastTreeNotice1(int32_t a, int32_t b = 0);
  virtual void BroadcastTreeNotice2(int32_t a, int32_t b = 0);
  virtual void UpdateBeforePaint(int32_t a);
  virtual void Paint(const PixelRect& rect, int32_t extra);
  virtual int32_t Pan(int32_t delta, bool vertical, int32_t extra);
  virtual void DispatchPointerMove(WidgetPoint point);
  virtual void CancelPointerInput();
  virtual void DispatchPointerDown(WidgetPoint point, int32_t button, int32_t click_count);
  virtual int32_t DispatchPointerUp(WidgetPoint point, int32_t button, int32_t click_count);
  virtual int32_t DispatchWheel(int32_t lines, int32_t extra);
  virtual void RefreshHover(WidgetPoint point);
  virtual void ReleasePressedButtons();
  virtual void VisibilityChanged(bool visible, int32_t extra = 0);
  virtual Status SetText(const uni_char* /*text*/) { return STATUS_ERROR; }
  virtual Status GetText(UniString* /*text*/) { return STATUS_ERROR; }
  virtual void SetIntValue(int32_t /*value*/) {}
  virtual int32_t GetIntValue() { return 0; }

  // The input part's answers, which widget kinds give their own.
  virtual int32_t GetKind() const { return WIDGET_KIND_GENERIC; }
  virtual const char* GetShortcutSectionName() const { return nullptr; }
  // The scroll-bar colours a bar or its corner paints in; null for others.
  virtual const WidgetColors* GetScrollbarColors() const { return nullptr; }
  virtual void OnFocusChanged(bool /*gained*/, int32_t /*reason*/) {}
  virtual bool HandleInputAction(InputCommand* action);
  virtual void StartComposition(CompositionText* text, TextInputDescription* description);
  virtual void UpdateComposition(CompositionText* /*text*/) {}
  virtual void CommitComposition(CompositionText* /*text*/) {}
  virtual void CancelComposition(int32_t /*flag*/, int32_t /*reason*/) {}
  virtual void GetCaretRectForIme(PixelRect* rect) { *rect = PixelRect{}; }
  virtual void OnImeWindowChanged(bool /*shown*/, int32_t /*extra*/) {}

  // Discards the widget: out of its tree and inert at once, freed from the
  // core message loop later (never inside one of its own calls).
  void Delete();
  // The widget whose input part the target is, or null.
  static UiControl* FromInputTarget(InputTarget* target);
  InputTarget* GetInputTarget() { return &input_; }

  // Tree.
  UiControl* GetParent() const { return parent_; }
  UiControl* FirstChild() const { return static_cast<UiControl*>(children_.First()); }
  UiControl* LastChild() const { return static_cast<UiControl*>(children_.Last()); }
  UiControl* NextSibling() const { return parent_ != nullptr ? static_cast<UiControl*>(Next()) : nullptr; }
  UiControl* PreviousSibling() const {
    return parent_ != nullptr ? static_cast<UiControl*>(Previous()) : nullptr;
  }
  void RemoveFromParent();
  void SetDocumentView(WidgetView* view);
  void SetHost(ControlHost* host);
  WidgetBinding* GetBinding(bool inherit = false) const;
  void SetBinding(WidgetBinding* binding) { binding_ = binding; }
  UiControl* WidgetAt(int32_t x, int32_t y, bool include_parts);
  UiControl* FindFirstFocusable(bool forward);
  UiControl* FindNextFocusable(bool forward);
  bool IsLastFocusable(bool forward) { return FindNextFocusable(forward) == nullptr; }

  // Geometry.
  void SetRect(const PixelRect& rect, bool invalidate = true);
  void SetSize(int32_t width, int32_t height) { SetRect(PixelRect{x_, y_, width, height}, true); }
  void GetRect(PixelRect* rect, bool root_relative = false) const;
  void GetBounds(PixelRect* rect) const { *rect = PixelRect{0, 0, width_, height_}; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  void SetDocumentPosition(int32_t x, int32_t y);
  void GetDocumentPosition(WidgetPoint* point) const;
  int32_t GetVisibleRect(PixelRect* rect);
  void ShrinkByInsets(PixelRect* rect);
  void SetInsets(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The page's text transform and indent, and its paddings as insets.
  void ApplyTextStyle(const ComputedStyle& style);
  int32_t GetTextTransform() const { return text_transform_; }
  int32_t GetTextIndent() const { return text_indent_; }
  void ScrollIntoView(const PixelRect& rect);
  void SetTracksDocumentPosition(bool on);

  // Painting. The three images: the page's background image, the skin
  // element the widget is drawn with, and the picture on top of a field.
  WidgetImage* GetBackgroundImage() { return &background_image_; }
  WidgetImage* GetSkinImage() { return &skin_image_; }
  WidgetImage* GetForegroundImage() { return &foreground_image_; }
  // Set by widgets that paint their own skin image; it also keeps an
  // ancestor's background image from showing through them.
  void SetImageFlag(bool on) { image_flag_ = on; }
  bool HasImageFlag() const { return image_flag_; }
  void Invalidate(const PixelRect& rect, bool clip_to_widget = false, bool force = false);
  void InvalidateAll();
  void BeginClipping(const PixelRect& rect);
  void EndClipping();
  void UpdateScreenNow();

  // Input.
  void SetCursor(int32_t kind);
  static UiControl* GetFocusedWidget();
  uint8_t GetPressedButtons() const { return pressed_buttons_; }

  // State.
  void SetVisible(bool visible);
  bool IsEnabled() const { return (flags_ & FLAG_ENABLED) != 0; }
  bool IsVisible() const { return (flags_ & FLAG_VISIBLE) != 0; }
  bool IsAttached() const { return (flags_ & FLAG_ATTACHED) != 0; }
  bool IsFocusable() const { return (flags_ & FLAG_FOCUSABLE) != 0; }
  bool IsInternalPart() const { return (flags_ & FLAG_INTERNAL_PART) != 0; }
  bool IsShown() const;
  bool IsFormWidget() const;
  bool HasBinding() const { return GetBinding(true) != nullptr; }
  // The widget or an ancestor is read-only.
  bool IsReadOnly() const;
  void SetKeyboardCue(bool on);
  void SetFocusMode2(bool on);
  void SetRightToLeft(bool on);
  bool IsRightToLeft() const { return (flags_ & FLAG_RIGHT_TO_LEFT) != 0; }
  bool SetAlignment(int32_t alignment, bool by_user);
  int32_t GetAlignment() const { return alignment_; }
  bool ScrollbarOnLeft();
  PortWindow* GetPlatformWindow();
  void ReportNoMemory();
  uint32_t GetFlags() const { return flags_; }
  void SetFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

  // Colours and font.
  bool StyleMayApply();
  void SetTextColour(uint32_t colour);
  bool SetBackgroundColour(uint32_t colour);
  void ResetTextColour();
  void ResetBackgroundColour();
  uint32_t GetTextColour(uint32_t default_colour, int32_t state);
  uint32_t GetBackgroundColour(uint32_t default_colour) const {
    return background_is_default_ ? default_colour : background_colour_;
  }
  bool HasOwnBackground() const { return !background_is_default_; }
  bool SetStyledBorder(bool on);
  bool SetStyledBackground(bool on);
  void ApplySystemFont(bool force);
  void SetFont(const FontInfo* face, int32_t size, bool italic, int32_t weight, int32_t alignment,
               int32_t word_spacing);
  const FontInfo* GetFontFace() const { return font_face_; }
  int32_t GetFontNumber() const { return font_face_ != nullptr ? font_face_->font_number : 0; }
  int32_t GetFontSize() const { return font_size_; }
  int32_t GetFontWeight() const { return font_weight_; }
  bool IsItalic() const { return italic_; }

  // Timer: periodic until stopped.
  [[nodiscard]] Status StartTimer(int32_t milliseconds);
  void StopTimer();
  int32_t GetTimerPeriod() const { return timer_period_; }

  WidgetView* GetView() const { return view_; }
  ControlHost* GetHost() const { return host_; }
  void* GetAttachContext() const { return attach_context_; }
  UiControlListener* GetListener() const { return listener_; }
  ControlPainterSet* GetPainterSet() const { return painter_set_; }
  Status GetConstructionStatus() const { return construction_status_; }

 protected:
  // A subclass whose member could not be allocated stores -2 here.
  Status construction_status_ = STATUS_OK;
  uint32_t flags_ = INITIAL_FLAGS;

 private:
  class InputPart : public InputTarget {
   public:
    explicit InputPart(UiControl* owner) : owner_(owner) {}
    int32_t GetKind() const override { return owner_->GetKind(); }
    bool HandleInputAction(InputCommand* action) override { return owner_->HandleInputAction(action); }
    void OnFocusGained(InputTarget* new_target, InputTarget* old_target, int reason) override;
    void OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) override;
    bool AcceptsFocus(int reason) override { return owner_->AcceptsFocus(reason); }
    void SetParentTarget(InputTarget* parent) override;
    const char* GetShortcutSectionName() const override { return owner_->GetShortcutSectionName(); }
    void FocusSelfOrRemembered(int reason) override;
    void OnFocusChanged(bool gained, int reason) override { owner_->OnFocusChanged(gained, reason); }
    void StartComposition(CompositionText* text, TextInputDescription* description) override {
      owner_->StartComposition(text, description);
    }
    void UpdateComposition(CompositionText* text) override { owner_->UpdateComposition(text); }
    void CommitComposition(CompositionText* text) override { owner_->CommitComposition(text); }
    void CancelComposition(int32_t flag, int32_t reason) override { owner_->CancelComposition(flag, reason); }
    void GetCaretRectForIme(PixelRect* rect) override { owner_->GetCaretRectForIme(rect); }
    void OnImeWindowChanged(bool shown, int32_t extra) override { owner_->OnImeWindowChanged(shown, extra); }
    UiControl* Owner() const { return owner_; }

   private:
    UiControl* owner_;
  };
  class TimerPart : public CoreTimerListener {
   public:
    explicit TimerPart(UiControl* owner) : owner_(owner) {}
    void OnTimeout(CoreTimer* timer) override;

   private:
    UiControl* owner_;
  };
  // Repaints the widget when one of its images changes.
  class ImagePart : public WidgetImageListener {
   public:
    explicit ImagePart(UiControl* owner) : owner_(owner) {}
    void OnWidgetImageChanged() override;

   private:
    UiControl* owner_;
  };
  // Deletes the widgets waiting for deletion when message 21 arrives.
  class DeletionPart : public MessageListener {
   public:
    void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  };

  bool AcceptsFocus(int reason);
  void DeleteChildren();
  void ClearSharedPointers();
  void TellPointerLeft(UiControl* widget);
  void MarkAncestorsTracking();
  static UiControl* NextInWalk(UiControl* widget, UiControl* root, bool forward);
  void PaintImages(const PixelRect& rect, int32_t extra);
  void PaintBackgroundImage(const PixelRect& rect, int32_t extra, uint32_t state);

  InputPart input_{this};
  TimerPart timer_part_{this};
  DeletionPart deletion_part_;
  ImagePart image_part_{this};

  int32_t x_ = UNPLACED;
  int32_t y_ = UNPLACED;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t doc_x_ = UNPLACED;
  int32_t doc_y_ = UNPLACED;
  int16_t text_transform_ = 0;
  int16_t text_indent_ = 0;
  ControlPainterSet* painter_set_ = nullptr;
  UiControlListener* listener_ = nullptr;
  bool text_colour_is_default_ = true;
  bool background_is_default_ = true;
  uint32_t text_colour_ = DEFAULT_TEXT_COLOUR;
  uint32_t background_colour_ = DEFAULT_BACKGROUND_COLOUR;
  WidgetView* view_ = nullptr;
  void* attach_context_ = nullptr;
  InputCommand* action_ = nullptr;
  ControlHost* host_ = nullptr;
  WidgetBinding* binding_ = nullptr;
  Own<CoreTimer> timer_;
  int32_t timer_period_ = 0;
  int16_t inset_left_ = 0;
  int16_t inset_top_ = 0;
  int16_t inset_right_ = 0;
  int16_t inset_bottom_ = 0;
  bool image_flag_ = false;
  WidgetImage background_image_{false};
  WidgetImage skin_image_{false};
  WidgetImage foreground_image_{true};
  SkinRegistry* skin_registry_ = nullptr;
  uint8_t pressed_buttons_ = 0;
  ListHead children_;
  UiControl* parent_ = nullptr;
  const FontInfo* font_face_ = nullptr;
  int16_t font_size_ = 0;
  bool italic_ = false;
  int16_t font_weight_ = 4;
  int8_t word_spacing_ = 0;
  int32_t alignment_ = 0;
  bool read_only_ = false;
};

// Makes a widget; -2 when it or one of its members could not be allocated.
template <class T, class... Args>
[[nodiscard]] Status CreateWidget(Own<T>* out, Args&&... args) {
  Own<T> widget = MakeOwn<T>(std::forward<Args>(args)...);
  if (widget == nullptr || widget->GetConstructionStatus() == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  *out = std::move(widget);
  return STATUS_OK;
}
