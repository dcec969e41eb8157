/*
 * Connects form widgets to the page being painted. While a PaintScope lives, this object is the
 * current form-control host and the widgets' drawing calls go to the scope's DocumentView. The
 * scope records where the view's translation stood, and the fill, text and clip-begin calls place
 * the view by that record just for their own duration. Without a view nothing is drawn and size
 * questions get neutral answers. The lookups of bindings and select contents need no view: they
 * work from boxes, field values and the shared widget state.
 */
#include "core/pages/layout/page_form_controls.h"

#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/layout/boxes/layout_box.h"
#include "core/pages/forms/page_form_document.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/fonts/fonts_module.h"

// The content of the element's box is asked first. An element with no box, or whose box has no
// binding, may still have one parked on its field value, and that is the second place looked at.
FormWidgetBinding* PageFormControls::FindElementBinding(MarkupNode* element) noexcept {
  if (element == nullptr) return nullptr;
  if (auto* box = dynamic_cast<LayoutBox*>(element->GetLayoutBox())) {
    if (auto* content = dynamic_cast<FormControlContent*>(box->GetContent())) {
      if (FormWidgetBinding* binding = content->GetBinding()) return binding;
    }
  }
  FieldValue* value = FieldValue::Of(element);
  return value != nullptr ? static_cast<FormWidgetBinding*>(value->GetParkedBinding()) : nullptr;
}

// Walks on from root in document order without stopping at the first hit, so of two overlapping
// controls the later one is returned. Null means no placed, attached control covers the point.
FormWidgetBinding* PageFormControls::BindingAtPoint(MarkupNode* root, int32_t x, int32_t y) noexcept {
  FormWidgetBinding* found = nullptr;
  // Controls are found where their widgets last painted: one not painted
  // yet shows nowhere. The last in document order paints on top.
  for (TreeNode* at = root; at != nullptr; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    if (!element->IsElement() || element->GetLayoutBox() == nullptr) continue;
    FormWidgetBinding* binding = FindElementBinding(element);
    if (binding == nullptr || !binding->IsPlaced() || binding->IsDetached()) continue;
    PixelRect rect;
    (void)binding->GetElementVisibleRect(&rect);
    // The right and bottom edges are outside: x 10 with width 20 covers 10 to 29. The sums are
    // made in 64 bits so that a rectangle near the top of the 32-bit range does not wrap.
    if (x >= rect.x && y >= rect.y && int64_t{x} < int64_t{rect.x} + rect.width &&
        int64_t{y} < int64_t{rect.y} + rect.height) {
      found = binding;
    }
  }
  return found;
}

FormWidgetBinding* PageFormControls::PointerHolder() noexcept {
  WidgetSharedState* state = GetWidgetSharedState();
  UiControl* holder = state != nullptr ? state->captureWidget : nullptr;
  // A part of a widget (an arrow, a scrollbar) answers for its widget's binding.
  return holder != nullptr ? dynamic_cast<FormWidgetBinding*>(holder->GetBinding(true)) : nullptr;
}

// Null comes back for a missing element, an element without a box and a box whose content is not a
// select's.
SelectLayoutContent* PageFormControls::FindSelectContent(MarkupNode* select) {
  auto* box = select != nullptr ? dynamic_cast<LayoutBox*>(select->GetLayoutBox()) : nullptr;
  return box != nullptr ? dynamic_cast<SelectContent*>(box->GetContent()) : nullptr;
}

const FontInfo* PageFormControls::GetFontInfo(int32_t font_number) noexcept {
  FontsModule* fonts = FontsModule::Active();
  const FontFaceRegistry* registry = fonts != nullptr ? fonts->Registry() : nullptr;
  return registry != nullptr ? registry->GetFontInfo(font_number) : nullptr;
}

void PageFormControls::AttachBinding(FormWidgetBinding* binding) noexcept {
  if (forms_ != nullptr) forms_->Attach(binding);
}

void PageFormControls::ForgetWindowSide(WidgetWindowSide* side) noexcept {
  // Cleared only when it is still the same side, so one going away late does not wipe out a newer
  // one.
  if (window_side_ == side) window_side_ = nullptr;
}

// The previous host and forms are saved in the initialisers, before the body overwrites them. The
// view must not be null, as its translation is read at once.
PageFormControls::PaintScope::PaintScope(PageFormControls* controls, DocumentView* view,
                                         PageFormDocument* forms) noexcept
    : controls_(controls), previous_host_(FormControlHost::Current()), previous_forms_(controls->forms_) {
  controls_->view_ = view;
  controls_->forms_ = forms;
  // Unlike the forms, this is not put back when the scope ends; it stays until another paint
  // replaces it or ForgetWindowSide clears it.
  if (forms != nullptr) window_side_ = forms;
  int32_t x = 0, y = 0;
  view->GetTranslation(&x, &y);
  controls_->saved_tx_ = x;
  controls_->saved_ty_ = y;
  // The view's scroll position is taken out here and added again by WidgetTranslation. A
  // translation of 30 at scroll 100 is kept as -70, and -70 plus 100 gives 30 when a widget draws.
  controls_->tx_ = x - view->GetScaledViewX();
  controls_->ty_ = y - view->GetScaledViewY();
  FormControlHost::Install(controls_);
  TextViewSource::Install(controls_);
  FieldValueBindingLookup::Install(controls_);
  SelectContentFinder::Install(controls_);
}

PageFormControls::PaintScope::~PaintScope() {
  // The translation is restored while view_ is still set; after that the null view turns the
  // guarded drawing calls into no-ops.
  controls_->view_->SetTranslation(controls_->saved_tx_, controls_->saved_ty_);
  controls_->view_ = nullptr;
  controls_->forms_ = previous_forms_;
  FormControlHost::Install(previous_host_);
}

// The view's own translation is the page paint's: a widget's drawing call
// moves it only for itself, or whatever the page paints next would land
// where the widget's offset put it.
class PageFormControls::WidgetTranslation {
 public:
  // The caller must have checked the view already. The translation is set outright and not added
  // to, so whatever offset stood before has no effect on the widget and comes back in the
  // destructor.
  explicit WidgetTranslation(PageFormControls* controls) noexcept : view_(controls->view_) {
    view_->GetTranslation(&x_, &y_);
    view_->SetTranslation(controls->tx_ + view_->GetScaledViewX(), controls->ty_ + view_->GetScaledViewY());
  }
  ~WidgetTranslation() { view_->SetTranslation(x_, y_); }
  WidgetTranslation(const WidgetTranslation&) = delete;
  WidgetTranslation& operator=(const WidgetTranslation&) = delete;

 private:
  DocumentView* view_;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

void PageFormControls::InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t deferrable) {
  if (view_ != nullptr) view_->Invalidate(x, y, width, height, deferrable != 0);
}

PortPainter* PageFormControls::GetPainter() { return view_ != nullptr ? view_->GetPainter() : nullptr; }

void PageFormControls::SetPainter(PortPainter* painter) {
  if (view_ != nullptr) view_->SetPainter(painter);
}

void PageFormControls::BeginClipping(const PixelRect& rect) {
  if (view_ == nullptr) return;
  // The translation is needed only while the rectangle is handed over and is undone on return, so
  // EndClipping needs none.
  WidgetTranslation translation(this);
  (void)view_->BeginClipping(rect);
}

void PageFormControls::EndClipping() {
  if (view_ != nullptr) view_->EndClipping(0);
}

void PageFormControls::SetColor(uint32_t color) {
  // Kept even without a view, because FillRect and DrawString set it again after flushing
  // backgrounds.
  color_ = color;
  if (view_ != nullptr) view_->SetColor(color);
}

void PageFormControls::FillRect(const PixelRect& rect) {
  if (view_ == nullptr) return;
  WidgetTranslation translation(this);
  // The page's queued backgrounds under the widget go first: flushing
  // them sets the painter's colour of their own.
  view_->FlushBackgroundsUnder(rect);
  view_->SetColor(color_);
  view_->FillRect(rect);
}

void PageFormControls::SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) {
  if (view_ == nullptr) return;
  view_->SetFontNumber(font_number);
  view_->SetFontSize(size);
  view_->SetFontWeight(weight);
  // Only a style of 2 turns italic on; any other value turns it off.
  view_->SetItalic(style == 2);
}

// Without a view the scale is 100 percent, which matches the conversions below handing their input
// back unchanged.
int32_t PageFormControls::GetScalePercent() { return view_ != nullptr ? view_->GetScalePercent() : 100; }

int32_t PageFormControls::ScaleToDoc(int32_t value) { return view_ != nullptr ? view_->ScaleToDoc(value) : value; }

void PageFormControls::ScaleRectToDoc(PixelRect* out, const PixelRect& rect) {
  if (view_ == nullptr) {
    *out = rect;
    return;
  }
  view_->ScaleRectToDoc(out, rect);
}

void PageFormControls::ScaleRectToScreen(PixelRect* out, const PixelRect& rect) {
  if (view_ == nullptr) {
    *out = rect;
    return;
  }
  view_->ScaleRectToScreen(out, rect.x, rect.y, rect.width, rect.height);
}

void PageFormControls::GetViewPosition(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (view_ != nullptr) static_cast<const DocumentView*>(view_)->GetViewPosition(x, y);
}

TextFontMetrics PageFormControls::GetFontMetrics() {
  TextFontMetrics metrics;
  if (view_ == nullptr) return metrics;
  metrics.ascent = view_->GetFontAscent();
  metrics.descent = view_->GetFontDescent();
  metrics.height = view_->GetFontHeight();
  metrics.average_width = view_->GetFontAverageCharWidth();
  return metrics;
}

bool PageFormControls::GetDefaultFontMetrics(TextFontMetrics* metrics) {
  // Without a view the caller's metrics stay untouched. With one they are filled in, but a height
  // of 0 still gives false, so the result must be tested before they are used.
  if (view_ == nullptr) return false;
  *metrics = GetFontMetrics();
  return metrics->height > 0;
}

int32_t PageFormControls::GetStringWidth(const uni_char* text, int32_t count) {
  return view_ != nullptr ? view_->GetStringWidth(text, count) : 0;
}

void PageFormControls::DrawString(int32_t x, int32_t y, const uni_char* text, int32_t count, int32_t) {
  if (view_ == nullptr) return;
  WidgetTranslation translation(this);
  // The flushed area is the text's own box in the font now set, so SetFont has to come before:
  // text 50 wide at 10,4 in a font 12 high flushes 10,4,50,12. The colour is set after the flush,
  // which may have changed it.
  view_->FlushBackgroundsUnder(PixelRect{x, y, view_->GetStringWidth(text, count), view_->GetFontHeight()});
  view_->SetColor(color_);
  view_->DrawString(x, y, text, count);
}
