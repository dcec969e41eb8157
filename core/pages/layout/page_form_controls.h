// PageFormControls: what a page's form controls need of the page while it
// is laid out and painted: the faces behind font numbers, a widget view
// (and its text side) over the document view being painted, and the
// look-up from a control element to the binding of its box.
//
// The widget view's translation is in the painter's pixels, as widget
// painters add it to what they draw; drawing through the document view
// moves that view's translation to match. The view's origin is taken as
// the painter's, as it is for a page's own view.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/forms/field_value_binding.h"
#include "core/forms/select_layout_content.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/text/text_drawing_view.h"

class DocumentView;
class PageFormDocument;

class PageFormControls final : public FormControlHost,
                               public WidgetView,
                               public TextDrawingView,
                               public TextViewSource,
                               public FieldValueBindingLookup,
                               public SelectContentFinder {
 public:
  PageFormControls() noexcept = default;
  PageFormControls(const PageFormControls&) = delete;
  PageFormControls& operator=(const PageFormControls&) = delete;

  // The binding of an element's laid-out form control, else the one
  // parked on its value.
  static FormWidgetBinding* FindElementBinding(MarkupNode* element) noexcept;

  // The binding of the shown form control under the document point among
  // the root's descendants, or null.
  static FormWidgetBinding* BindingAtPoint(MarkupNode* root, int32_t x, int32_t y) noexcept;
  // The binding whose widget holds the pointer since a press, or null.
  static FormWidgetBinding* PointerHolder() noexcept;

  // FormControlHost.
  const FontInfo* GetFontInfo(int32_t font_number) noexcept override;
  WidgetView* GetPaintingWidgetView() noexcept override { return view_ ? this : nullptr; }
  void AttachBinding(FormWidgetBinding* binding) noexcept override;
  // The page's side that goes away stops being the widgets' window side.
  static void ForgetWindowSide(WidgetWindowSide* side) noexcept;

  // FieldValueBindingLookup.
  FieldValueBinding* FindBinding(MarkupNode* element) override { return FindElementBinding(element); }

  // SelectContentFinder.
  SelectLayoutContent* FindSelectContent(MarkupNode* select) override;

  // TextViewSource.
  TextDrawingView* GetTextView(WidgetView* view) override { return view == this && view_ ? this : nullptr; }

  // WidgetView.
  void InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t deferrable) override;
  void GetTranslation(int32_t* x, int32_t* y) override {
    *x = tx_;
    *y = ty_;
  }
  void SetTranslation(int32_t x, int32_t y) override {
    tx_ = x;
    ty_ = y;
  }
  PortPainter* GetPainter() override;
  void SetPainter(PortPainter* painter) override;
  void BeginClipping(const PixelRect& rect) override;
  void EndClipping() override;
  void SetColor(uint32_t color) override;
  void FillRect(const PixelRect& rect) override;
  void SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) override;
  int32_t GetScalePercent() override;
  int32_t ScaleToDoc(int32_t value) override;
  void ScaleRectToDoc(PixelRect* out, const PixelRect& rect) override;
  void ScaleRectToScreen(PixelRect* out, const PixelRect& rect) override;
  void GetViewPosition(int32_t* x, int32_t* y) override;
  WidgetViewNode* GetViewNode() override { return nullptr; }
  // The side of the page painted last: pages share their window's
  // platform window, and set-up reads the host while it paints.
  WidgetWindowSide* GetWindowSide() override { return window_side_; }
  void OnWidgetTookPointer(UiControl*) override {}
  // The last page pointer point, in the coordinates widget rectangles
  // are kept in.
  void GetPointerPosition(int32_t* x, int32_t* y) override {
    *x = pointer_x_ - tx_;
    *y = pointer_y_ - ty_;
  }
  // Where the page's pointer is, in document coordinates.
  static void NotePointer(int32_t x, int32_t y) noexcept {
    pointer_x_ = x;
    pointer_y_ = y;
  }
  int32_t BeginPan(int32_t, int32_t, int32_t) override { return 0; }
  int32_t ContinuePan(int32_t, int32_t, InputTarget*) override { return 0; }
  int32_t EndPan(int32_t, int32_t) override { return 0; }
  void BeginPaintThrough(PortPainter*) override {}
  void EndPaintThrough() override {}

  // TextDrawingView.
  void SetWordSpacing(int32_t) override {}
  TextFontMetrics GetFontMetrics() override;
  bool GetDefaultFontMetrics(TextFontMetrics* metrics) override;
  int32_t GetStringWidth(const uni_char* text, int32_t count) override;
  void DrawString(int32_t x, int32_t y, const uni_char* text, int32_t count, int32_t flags) override;
  uint32_t GetColor() override { return color_; }
  void Translate(int32_t dx, int32_t dy) override { WidgetView::Translate(dx, dy); }

  // While a page paints through view: the widget view maps document
  // coordinates onto its painter.
  class PaintScope {
   public:
    // With forms, the controls painted report to that page.
    PaintScope(PageFormControls* controls, DocumentView* view, PageFormDocument* forms = nullptr) noexcept;
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

   private:
    PageFormControls* controls_;
    FormControlHost* previous_host_;
    PageFormDocument* previous_forms_;
  };

 private:
  // For one drawing call, the document view's translation that puts a
  // document-unit drawing where the painter offset puts a widget's.
  class WidgetTranslation;

  DocumentView* view_ = nullptr;
  PageFormDocument* forms_ = nullptr;
  static inline WidgetWindowSide* window_side_ = nullptr;
  int32_t tx_ = 0;
  int32_t ty_ = 0;
  uint32_t color_ = 0;
  int32_t saved_tx_ = 0;
  int32_t saved_ty_ = 0;
  static inline int32_t pointer_x_ = 0;
  static inline int32_t pointer_y_ = 0;
};
