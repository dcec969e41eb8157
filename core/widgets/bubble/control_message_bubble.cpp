/*
 * Builds a form control's message pop-up, sizes it around its text and runs its whole life from
 * one timer. Show starts that timer, and OnTick repaints the control, counts one step and starts
 * the timer again until the count ends in Close. The control reads the count back through
 * GetHighlightColour to paint its blink. The binding links both sides, so Detach clears it before
 * the bubble goes away.
 */
#include "core/widgets/bubble/control_message_bubble.h"

#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/multiline/multiline_edit_widget.h"

ControlMessageBubble::~ControlMessageBubble() {
  Detach();
  timer_.Stop();
}

void ControlMessageBubble::Detach() {
  // A newer bubble may hold the slot already; only this one's is cleared.
  if (binding_ != nullptr && binding_->GetBubble() == this) binding_->SetBubble(nullptr);
  binding_ = nullptr;
}

// The binding is stored only as the last step, so a bubble destroyed after a failed step finds it
// null in Detach and leaves the slot alone.
Status ControlMessageBubble::Build(MessageBubbleBinding* binding, const uni_char* text) {
  UiControl* widget = binding != nullptr ? binding->GetBubbleWidget() : nullptr;
  if (widget == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(FormPopupWindow::Create(WINDOW_KIND, widget->GetPlatformWindow()));
  Own<MultilineEditWidget> label;
  RETURN_IF_ERROR(MultilineEditWidget::Create(&label));
  ControlHost* host = GetControlHost();
  UiControl* root = host != nullptr ? host->GetRoot() : nullptr;
  if (root == nullptr) return STATUS_ERROR;
  host->SetFillRootBackground(true);
  (void)root->SetBackgroundColour(FRAME_COLOUR);

  label->SetDocumentView(widget->GetView());
  label->SetFont(widget->GetFontFace(), widget->GetFontSize(), widget->IsItalic(), widget->GetFontWeight(),
                 widget->GetAlignment(), 0);
  RETURN_IF_ERROR(label->SetText(text));
  label->MakeLabel();
  label->SetTextColour(widget->GetTextColour(0, 0));
  (void)label->SetBackgroundColour(widget->GetBackgroundColour(0x00FFFFFF));

  // Wider by thirds until the text is no taller than four fifths of the
  // width, or the width reaches the widest.
  int32_t w = START_WIDTH;
  int32_t h = START_HEIGHT;
  for (;;) {
    // The height carries over from round to round and is corrected by what the label reports at
    // the new width. Starting at 116, the widths run 154, 205, 273, 364: WIDEST stops further
    // widening but does not cap the last step.
    label->SetRect(PixelRect{2, 2, w, h});
    label->OnResized(w, h);
    h += label->GetHeightOverflow();
    if (h < 1) h = 1;
    if (w < WIDEST && 5 * h > 4 * w) {
      w = 4 * w / 3;
      continue;
    }
    break;
  }
  // Adds the two-pixel frame on both sides, so a 116 wide label gives a 120 wide window.
  width_ = w + 4;
  height_ = h + 4;
  label->SetRect(PixelRect{2, 2, w, h});
  text_widget_ = label.release();
  root->AddChild(text_widget_);
  binding_ = binding;
  return STATUS_OK;
}

void ControlMessageBubble::ComputeRect(PixelRect* out) {
  UiControl* widget = binding_ != nullptr ? binding_->GetBubbleWidget() : nullptr;
  if (widget == nullptr) {
    *out = PixelRect{x_, y_, width_, height_};
    return;
  }
  FormPopupWindow::ComputeRect(out, widget, width_, height_, false);
}

void ControlMessageBubble::Show() {
  PixelRect rect;
  ComputeRect(&rect);
  ShowAt(true, &rect);
  timer_.Start(FIRST_TICK_MS);
}

void ControlMessageBubble::Reposition() {
  if (closing_ || GetPlatformWindow() == nullptr) return;
  PixelRect rect;
  ComputeRect(&rect);
  GetPlatformWindow()->SetPosition(rect.x, rect.y);
}

bool ControlMessageBubble::GetHighlightColour(uint32_t* colour) const {
  if (blink_count_ > 4) return false;
  *colour = (blink_count_ & 1) != 0 ? BLINK_ON_COLOUR : BLINK_OFF_COLOUR;
  return true;
}

// Detaching comes first, so the binding no longer hands out this bubble while it is hidden and
// waits to be freed.
void ControlMessageBubble::Close() {
  if (closing_) return;
  closing_ = true;
  Detach();
  timer_.Stop();
  SetVisible(true, false);
  // Freed from message 6, as when its window goes away.
  OnWindowGone();
}

void ControlMessageBubble::TimerPart::OnTimeout(CoreTimer* /*timer*/) { owner_->OnTick(); }

// The count reaches 1 after 100 ms, then 2 to 5 at 250 ms steps. At 5 the highlight ends and the
// long rest starts; the tick after it sets 6, and the next one, 250 ms later, closes the bubble.
void ControlMessageBubble::OnTick() {
  if (binding_ != nullptr) {
    if (UiControl* widget = binding_->GetBubbleWidget()) widget->InvalidateAll();
  }
  if (blink_count_ >= 6) {
    Close();
    return;
  }
  ++blink_count_;
  timer_.Start(blink_count_ == 5 ? REST_MS : BLINK_MS);
}
