/*
 * Wraps a push button and a scroll bar of the widget layer so that layout can place, colour and
 * paint them and pass them pointer events. PageContentWidgets creates the widget and hands it to a
 * wrapper, which owns it from then on and gives it up in its destructor. Painting uses the view
 * reported by the current FormControlHost, unless a scroll bar was bound to a view of its own;
 * with no view, nothing is drawn. Scroll changes travel the other way, from the widget through
 * OnScroll to the listener set on the bar.
 */
#include "core/pages/layout/page_content_widgets.h"

#include <algorithm>
#include <utility>

#include "core/base/memory/own.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/host/widget_view.h"

namespace {

constexpr int32_t FALLBACK_BAR_THICKNESS = 15;

// The view of the paint in progress; null outside a paint.
WidgetView* PaintingView() noexcept {
  // No host is installed until a paint has set one, so the host and its view are both tested.
  FormControlHost* host = FormControlHost::Current();
  return host != nullptr ? host->GetPaintingWidgetView() : nullptr;
}

template <class Widget>
void DeleteWidget(Widget* widget) noexcept {
  // Goes through the widget's own Delete and not the delete operator, since the widget layer may
  // put the deletion off.
  if (widget != nullptr) widget->Delete();
}

// The widget is drawn where it was placed in the view: a widget without a
// parent paints at the view's origin.
void PaintPlaced(UiControl* widget, WidgetView* view) noexcept {
  // The widget paints in its own coordinates from 0,0, so the view is moved to its corner first.
  // For a rectangle at 10,20 sized 80 by 24 the view moves by 10,20, the widget paints 0,0,80,24,
  // and the view moves back by -10,-20. Without the move back, later painting would land off by
  // that much. An empty rectangle returns before the view is touched.
  PixelRect rect;
  widget->GetRect(&rect);
  if (rect.width <= 0 || rect.height <= 0) return;
  widget->SetDocumentView(view);
  view->Translate(rect.x, rect.y);
  widget->Paint(PixelRect{0, 0, rect.width, rect.height}, 0);
  view->Translate(-rect.x, -rect.y);
}

// True means the event was one of the three known kinds and was passed on, not that the widget
// acted on it; the answer of the release is dropped.
bool Dispatch(UiControl* widget, int32_t event, WidgetPoint at) noexcept {
  switch (event) {
    case WIDGET_POINTER_PRESS:
      widget->DispatchPointerDown(at, 0, 1);
      return true;
    case WIDGET_POINTER_MOVE:
      widget->DispatchPointerMove(at);
      return true;
    case WIDGET_POINTER_RELEASE:
      (void)widget->DispatchPointerUp(at, 0, 1);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Button faces.

PageButtonFace::~PageButtonFace() { DeleteWidget(widget_); }

size_t PageButtonFace::GetBudgetSize() const noexcept { return sizeof(ButtonWidget); }

void PageButtonFace::SetInnerPadding(int32_t left, int32_t top, int32_t right,
                                     int32_t bottom) noexcept {
  widget_->SetInsets(left, top, right, bottom);
}

bool PageButtonFace::IsPressed() const noexcept { return widget_->ShowsPressed(); }

bool PageButtonFace::IsDisabled() const noexcept { return !widget_->IsEnabled(); }

void PageButtonFace::Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
  // Negative sizes become 0, and a widget with a size of 0 is then skipped by PaintPlaced.
  widget_->SetRect(PixelRect{x, y, std::max(width, 0), std::max(height, 0)}, false);
}

// The look is applied before the view is asked for, so a call outside a paint still updates the
// widget's state and place.
void PageButtonFace::Paint(const ButtonFaceLook& look) noexcept {
  if (widget_->IsEnabled() != look.enabled) (void)widget_->SetEnabled(look.enabled);
  // A negative background means none was given; the reset keeps a colour from an earlier paint
  // from staying on.
  if (look.background >= 0) {
    (void)widget_->SetBackgroundColour(static_cast<uint32_t>(look.background));
  } else {
    widget_->ResetBackgroundColour();
  }
  if (look.color >= 0) widget_->SetTextColour(static_cast<uint32_t>(look.color));
  widget_->SetHighlighted(look.hovered);
  (void)widget_->SetStyledBorder(look.page_border);
  Place(look.x, look.y, look.width, look.height);
  WidgetView* view = PaintingView();
  if (view == nullptr) return;
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  // The document position is the look's place plus the view's translation: x 10 under a
  // translation of 5 gives 15. It is read before PaintPlaced moves the view, or the offset would
  // count twice.
  widget_->SetDocumentPosition(look.x + tx, look.y + ty);
  PaintPlaced(widget_, view);
}

bool PageButtonFace::HandlePointer(int32_t event, int32_t x, int32_t y) noexcept {
  // A disabled button refuses the event, so the caller sees it as not handled.
  if (!widget_->IsEnabled()) return false;
  return Dispatch(widget_, event, WidgetPoint{x, y});
}

// Scroll bars.

PageScrollbar::PageScrollbar(ScrollbarWidget* widget) noexcept : widget_(widget) {
  widget_->SetListener(this, true);
}

PageScrollbar::~PageScrollbar() {
  // The listener is taken off first: the widget may outlive this call when its deletion is
  // deferred, and must not call back into a destroyed wrapper.
  widget_->SetListener(nullptr, true);
  DeleteWidget(widget_);
}

size_t PageScrollbar::GetBudgetSize() const noexcept { return sizeof(ScrollbarWidget); }

// Thickness is measured across the bar, so a horizontal bar gives its height and a vertical one
// its width. Without a painter set the fixed fallback is used.
int32_t PageScrollbar::GetThickness() const noexcept {
  ControlPainterSet* painters = widget_->GetPainterSet();
  if (painters == nullptr) return FALLBACK_BAR_THICKNESS;
  return widget_->IsHorizontal() ? painters->GetScrollbarHeight(widget_)
                                 : painters->GetScrollbarWidth(widget_);
}

void PageScrollbar::SetColors(const int32_t* colors, int32_t count) noexcept {
  WidgetColors set;
  // At most eight colours are copied, so a count of 12 reads eight and a negative count reads
  // none. A negative colour is copied but does not set any_set, so a list of only negative entries
  // counts as no colours.
  const int32_t n = std::clamp(count, 0, 8);
  for (int32_t i = 0; i < n; ++i) {
    set.colors[i] = colors[i];
    if (colors[i] >= 0) set.any_set = true;
  }
  widget_->SetColors(set);
}

void PageScrollbar::SetRange(int32_t minimum, int32_t maximum, int32_t page_size, int32_t line_step,
                             int32_t page_step) noexcept {
  widget_->SetSteps(line_step, page_step);
  widget_->SetRange(minimum, maximum, page_size);
}

// The result compares the widget's value before and after, not the value asked for: a bar at 40
// that is asked for 40 answers false.
bool PageScrollbar::SetValue(int32_t value, bool animated) noexcept {
  const int32_t old = widget_->GetIntValue();
  widget_->SetValue(value, false, true, animated);
  return widget_->GetIntValue() != old;
}

void PageScrollbar::Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
  widget_->SetRect(PixelRect{x, y, std::max(width, 0), std::max(height, 0)}, false);
}

// A bound view wins over that of the current paint, so a bound bar can draw with no form-control
// host installed.
void PageScrollbar::Paint() noexcept {
  WidgetView* view = bound_ != nullptr ? bound_ : PaintingView();
  if (view == nullptr) return;
  PaintPlaced(widget_, view);
}

void PageScrollbar::RepaintArea() noexcept { widget_->InvalidateAll(); }

// The pointer must really be a WidgetView, as the cast checks nothing. The previous binding is
// returned so that a caller can put it back; null removes the binding.
void* PageScrollbar::BindView(void* view) noexcept {
  WidgetView* previous = bound_;
  bound_ = static_cast<WidgetView*>(view);
  return previous;
}

bool PageScrollbar::HandlePointer(int32_t event, int32_t x, int32_t y) noexcept {
  return Dispatch(widget_, event, WidgetPoint{x, y});
}

// The old and new values are not passed on, so a listener that needs the value has to ask the bar
// for it.
void PageScrollbar::OnScroll(UiControl*, int32_t, int32_t, bool by_user) {
  if (listener_ != nullptr) listener_->OnScrollbarChanged(this, by_user);
}

// The factory.

ContentButtonFace* PageContentWidgets::MakeButton() noexcept {
  Own<ButtonWidget> widget;
  if (ButtonWidget::Create(&widget, BUTTON_STYLE_PUSH, 3).IsError() || !widget) return nullptr;
  Own<PageButtonFace> face = MakeOwn<PageButtonFace>(widget.get());
  // The face takes a bare pointer, so the widget stays in its Own until the face exists. If that
  // allocation fails the widget is deleted through the widget layer; if it succeeds the Own lets
  // go, leaving the face as the single owner.
  if (!face) {
    widget.release()->Delete();
    return nullptr;
  }
  (void)widget.release();
  return face.release();
}

ContentScrollbar* PageContentWidgets::MakeScrollbar(bool vertical) noexcept {
  Own<ScrollbarWidget> widget;
  // Create gets the flag turned round: a vertical bar passes false.
  if (ScrollbarWidget::Create(&widget, !vertical).IsError() || !widget) return nullptr;
  Own<PageScrollbar> bar = MakeOwn<PageScrollbar>(widget.get());
  if (!bar) {
    widget.release()->Delete();
    return nullptr;
  }
  (void)widget.release();
  return bar.release();
}

void PageContentWidgets::Delete(ContentButtonFace* widget) noexcept {
  // The local owner destroys the face at the end of the scope, and the face's destructor then
  // deletes its widget.
  Own<ContentButtonFace> owned(widget);
}

void PageContentWidgets::Delete(ContentScrollbar* widget) noexcept {
  Own<ContentScrollbar> owned(widget);
}
