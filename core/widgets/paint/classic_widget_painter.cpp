/*
 * Paints widget parts from plain one-pixel fills, lines and ellipses, using colours that
 * BeginPaint caches together with the current view and widget. The Draw methods read this state,
 * so BeginPaint has to run first for the widget being painted. They lay out a rectangle, fill the
 * face, then draw bevels or marks over it, since later strokes cover earlier ones. Rectangles are
 * filled through the view in its own coordinates, while lines and ellipses go to the underlying
 * painter and need the view's translation added. Two flags on the widget switch off the frame and
 * the background where its style supplies them. A null widget is painted as an enabled one with
 * default colours.
 */
#include "core/widgets/paint/classic_widget_painter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/paint/button_content.h"
#include "core/widgets/paint/button_paint_source.h"
#include "core/widgets/paint/dropdown_paint_source.h"
#include "core/widgets/paint/widget_color_rules.h"
#include "core/widgets/paint/widget_view_skin_canvas.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {

// Both dimensions lose twice the amount: a 13 x 13 box shrunk by 2 becomes 9 x 9, offset by 2. A
// small rectangle can come out zero or negative in size, which is left to the emptiness checks of
// the drawing helpers.
PixelRect Shrunk(const PixelRect& r, int32_t by) {
  return PixelRect{r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by};
}

// Stands in when the widget has no style colours, so the colour rules can take a reference in
// either case, with the cached platform colour passed beside it as the second argument.
const WidgetColors& NoStyleColors() {
  static const WidgetColors none;
  return none;
}

}  // namespace

// The pointers are kept, not owned, and stay in use until the next call. The enabled state selects
// just the window background here; greyed text is chosen later, in the methods that need it.
int32_t ClassicWidgetPainter::BeginPaint(WidgetView* view, UiControl* widget) {
  view_ = view;
  widget_ = widget;
  face_ = metrics_.GetUiColour(UI_COLOR_BUTTON_FACE);
  light_ = metrics_.GetUiColour(UI_COLOR_BUTTON_LIGHT);
  shadow_ = metrics_.GetUiColour(UI_COLOR_BUTTON_SHADOW);
  dark_shadow_ = metrics_.GetUiColour(UI_COLOR_BUTTON_DARK_SHADOW);
  text_ = metrics_.GetUiColour(UI_COLOR_CONTROL_TEXT);
  const bool enabled = widget == nullptr || widget->IsEnabled();
  background_ = metrics_.GetUiColour(enabled ? UI_COLOR_WINDOW : UI_COLOR_WINDOW_DISABLED);
  return 0;
}

// SunkenFrame asks this itself, but Bevel does not, so code that calls Bevel directly for an
// optional frame must test it first. Insets of 2 also depend on it, because without a frame the
// content reaches the edge.
bool ClassicWidgetPainter::HasFrame() const {
  return widget_ == nullptr || (widget_->GetFlags() & UiControl::FLAG_STYLED_BORDER) == 0;
}

bool ClassicWidgetPainter::FillsBackground() const {
  return widget_ == nullptr || (widget_->GetFlags() & UiControl::FLAG_STYLED_BACKGROUND) == 0;
}

// The cached window colour goes in as the default, and the widget may answer with another. The
// mask keeps the low 24 bits, so results can be compared with each other without a stray top byte
// making equal colours differ.
int32_t ClassicWidgetPainter::EffectiveBackground() const {
  if (widget_ == nullptr) return background_;
  return static_cast<int32_t>(widget_->GetBackgroundColour(static_cast<uint32_t>(background_)) & 0xFFFFFF);
}

int32_t ClassicWidgetPainter::EffectiveText() const {
  if (widget_ == nullptr) return text_;
  return static_cast<int32_t>(widget_->GetTextColour(static_cast<uint32_t>(text_), 0) & 0xFFFFFF);
}

// Null means no styling; callers then switch to NoStyleColors rather than dereference it.
const WidgetColors* ClassicWidgetPainter::StyleColors() const {
  return widget_ != nullptr ? widget_->GetScrollbarColors() : nullptr;
}

// Both offsets are zeroed before the null test, so they are defined even when no painter is
// returned. Line and Ellipse must add them to each coordinate; Fill must not, as it draws through
// the view.
PortPainter* ClassicWidgetPainter::ScreenPainter(int32_t* tx, int32_t* ty) {
  *tx = *ty = 0;
  if (view_ == nullptr) return nullptr;
  view_->GetTranslation(tx, ty);
  return view_->GetPainter();
}

void ClassicWidgetPainter::Fill(int32_t color, const PixelRect& rect) {
  if (view_ == nullptr || rect.IsEmpty()) return;
  view_->SetColor(static_cast<uint32_t>(color) & 0xFFFFFF);
  view_->FillRect(rect);
}

// Draws a one-pixel ring, a on the top and left, b on the bottom and right. The a strips stop one
// pixel short, so b owns the top-right and bottom-left corners and the light appears to fall from
// the upper left. Swapping the two colours turns a raised edge into a sunken one.
void ClassicWidgetPainter::Bevel(int32_t a, int32_t b, const PixelRect& r) {
  Fill(a, PixelRect{r.x, r.y, r.width - 1, 1});
  Fill(a, PixelRect{r.x, r.y, 1, r.height - 1});
  Fill(b, PixelRect{r.x, r.y + r.height - 1, r.width, 1});
  Fill(b, PixelRect{r.x + r.width - 1, r.y, 1, r.height});
}

// Two nested rings make the frame 2 pixels thick. That is why the callers inset their content by 2
// when HasFrame holds, and why a fill of the full rectangle has to come before this call.
void ClassicWidgetPainter::SunkenFrame(const PixelRect& rect) {
  if (!HasFrame()) return;
  Bevel(shadow_, light_, rect);
  Bevel(dark_shadow_, face_, Shrunk(rect, 1));
}

// Based on the shorter side: 8 pixels give 2 rows, 12 give 3, and 17 give 17 / 3 - 1 = 4.
int32_t ClassicWidgetPainter::ArrowRows(int32_t width, int32_t height) noexcept {
  const int32_t s = std::min(width, height);
  if (s < 9) return 2;
  if (s < 13) return 3;
  return s / 3 - 1;
}

// Stacks spans of 1, 3, 5... pixels from the tip to the base. In a 17 x 17 rectangle at the origin
// n is 4, the centre is 8,8 and g is 3: an up arrow has its one-pixel tip at 7,5 and its
// seven-pixel base at 4,8. Down and right count from the far side instead, so the tip lands there.
// A direction other than up, down or left is drawn as right.
void ClassicWidgetPainter::ArrowTriangle(const PixelRect& r, int32_t direction, int32_t color) {
  const int32_t n = ArrowRows(r.width, r.height);
  const int32_t cx = r.x + r.width / 2;
  const int32_t cy = r.y + r.height / 2;
  const int32_t g = n / 2 + 1;
  for (int32_t i = 0; i < n; ++i) {
    switch (direction) {
      case ARROW_UP:
        Fill(color, PixelRect{cx - i - 1, cy - g + i, 2 * i + 1, 1});
        break;
      case ARROW_DOWN:
        Fill(color, PixelRect{cx - i - 1, cy - g + n - i, 2 * i + 1, 1});
        break;
      case ARROW_LEFT:
        Fill(color, PixelRect{cx - g + i, cy - i - 1, 1, 2 * i + 1});
        break;
      default:
        Fill(color, PixelRect{cx - g + n - i, cy - i - 1, 1, 2 * i + 1});
        break;
    }
  }
}

void ClassicWidgetPainter::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen, int32_t color) {
  int32_t tx = 0, ty = 0;
  PortPainter* painter = ScreenPainter(&tx, &ty);
  if (painter == nullptr) return;
  // The colour is split low byte first and drawn fully opaque.
  painter->SetColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, 0xFF);
  painter->DrawLine(PainterPoint{x0 + tx, y0 + ty}, PainterPoint{x1 + tx, y1 + ty}, pen);
}

// Builds a thick tick by repeating a thin two-stroke tick n times, one pixel lower each time. For
// a 9 x 9 square t is 3, n is 4 and y0 starts at 5: the first pass runs from 0,2 to 3,5 and up to
// 8,0, the last from 0,5 to 3,8 and up to 8,3, so the mark uses the full height.
void ClassicWidgetPainter::CheckMark(const PixelRect& r, int32_t color) {
  const int32_t e = std::min(r.width, r.height);
  if (e <= 0) return;
  const int32_t t = e / 3;
  // Below 3 pixels a single stroke is used, since e / 2 would be 0 for a one-pixel mark and
  // nothing would be drawn.
  const int32_t n = e < 3 ? 1 : e / 2;
  int32_t y0 = r.y + (e - (e - t - 1) - n) / 2 + (e - t - 1);
  for (int32_t k = 0; k < n; ++k, ++y0) {
    Line(r.x, y0 - t, r.x + t, y0, 1, color);
    Line(r.x + t, y0, r.x + e - 1, y0 - (e - t - 1), 1, color);
  }
}

void ClassicWidgetPainter::Ellipse(const PixelRect& square, const PixelRect* clip, int32_t color) {
  int32_t tx = 0, ty = 0;
  PortPainter* painter = ScreenPainter(&tx, &ty);
  if (painter == nullptr || square.IsEmpty()) return;
  painter->SetColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, 0xFF);
  const bool clipped = clip != nullptr &&
                       painter->PushClip(PixelRect{clip->x + tx, clip->y + ty, clip->width, clip->height}).IsOk();
  // When the clip could not be pushed nothing is painted, because an unclipped circle would cover
  // the parts of a ring that belong to another colour. PopClip below is reached with a clip just
  // when the push succeeded, which keeps the two balanced.
  if (clip != nullptr && !clipped) return;
  painter->FillEllipse(PixelRect{square.x + tx, square.y + ty, square.width, square.height});
  if (clipped) painter->PopClip();
}

// Shared by scroll bar and drop-down arrows; styled decides whether the page's scroll bar colours
// apply. The face is filled first and the edges and triangle go on top of it. The return value is
// 1 on every path.
int32_t ClassicWidgetPainter::DrawArrow(const PixelRect& rect, int32_t direction, bool pressed, bool styled,
                                        bool enabled) {
  const WidgetColors& wc = styled && StyleColors() ? *StyleColors() : NoStyleColors();
  const int32_t outer = styled ? Get3dLightColor(wc, face_) : face_;
  const int32_t dark = GetDarkShadowColor(wc, dark_shadow_);
  const int32_t highlight = GetHighlightColor(wc, light_);
  const int32_t shadow = GetShadowColor(wc, shadow_);
  const int32_t face = GetFaceColor(wc, face_);
  const int32_t arrow = GetArrowColor(wc, text_);
  Fill(face, rect);
  PixelRect art = rect;
  // A pressed arrow gets one flat ring in the shadow colour and its triangle moves a pixel right
  // and down. Otherwise two bevels raise it, the outer one inside the rectangle's edge and the
  // second one pixel further in.
  if (pressed) {
    Fill(shadow, PixelRect{rect.x, rect.y, rect.width, 1});
    Fill(shadow, PixelRect{rect.x, rect.y + rect.height - 1, rect.width, 1});
    Fill(shadow, PixelRect{rect.x, rect.y, 1, rect.height});
    Fill(shadow, PixelRect{rect.x + rect.width - 1, rect.y, 1, rect.height});
    art.x += 1;
    art.y += 1;
  } else {
    Bevel(outer, dark, rect);
    Bevel(highlight, shadow, Shrunk(rect, 1));
  }
  if (enabled) {
    ArrowTriangle(art, direction, arrow);
  } else {
    // A disabled arrow looks engraved: a highlight copy is drawn one pixel right and down, then
    // the shadow copy over it. In the reverse order the highlight would cover most of the shadow
    // triangle.
    ArrowTriangle(PixelRect{art.x + 1, art.y + 1, art.width, art.height}, direction, highlight);
    ArrowTriangle(art, direction, shadow);
  }
  return 1;
}

int32_t ClassicWidgetPainter::DrawScrollbarArrow(const PixelRect& rect, int32_t direction, bool pressed,
                                                 bool /*hover*/) {
  bool enabled = widget_ == nullptr || widget_->IsEnabled();
  // The kind is checked before the static_cast, which verifies nothing itself. Widgets of other
  // kinds that draw scroll arrows are judged by their enabled state alone.
  if (widget_ != nullptr && widget_->GetKind() == WIDGET_KIND_SCROLLBAR) {
    enabled = enabled && static_cast<ScrollbarWidget*>(widget_)->CanScroll();
  }
  return DrawArrow(rect, direction, pressed, true, enabled);
}

int32_t ClassicWidgetPainter::DrawScrollbarTrack(const PixelRect& rect) {
  const WidgetColors& wc = StyleColors() ? *StyleColors() : NoStyleColors();
  Fill(GetTrackColor(wc, metrics_.GetUiColour(UI_COLOR_SCROLLBAR_TRACK)), rect);
  return 1;
}

int32_t ClassicWidgetPainter::DrawScrollbarKnob(const PixelRect& rect, bool /*pressed*/, bool /*hover*/) {
  // With nothing to scroll, the knob's place is painted as bare track.
  if (widget_ != nullptr && widget_->GetKind() == WIDGET_KIND_SCROLLBAR &&
      !static_cast<ScrollbarWidget*>(widget_)->CanScroll()) {
    return DrawScrollbarTrack(rect);
  }
  const WidgetColors& wc = StyleColors() ? *StyleColors() : NoStyleColors();
  Bevel(Get3dLightColor(wc, face_), GetDarkShadowColor(wc, dark_shadow_), rect);
  Bevel(GetHighlightColor(wc, light_), GetShadowColor(wc, shadow_), Shrunk(rect, 1));
  // The two bevels use up 2 pixels on each side, so the face fills just what they leave.
  Fill(GetFaceColor(wc, face_), Shrunk(rect, 2));
  return 1;
}

int32_t ClassicWidgetPainter::DrawDropdownArrow(const PixelRect& rect, bool pressed) {
  return DrawArrow(rect, ARROW_DOWN, pressed, false, widget_ == nullptr || widget_->IsEnabled());
}

// Draws the frame, then the shown item, then the arrow button on the side where the scroll bar
// would be. With content 100 wide at x 2 and a button of 17, a left button sits at 2 and the
// content at 19; a right button sits at 85. A widget that is not a DropdownPaintSource still gets
// its frame and a raised button.
int32_t ClassicWidgetPainter::DrawDropdownField(const PixelRect& rect) {
  SunkenFrame(rect);
  PixelRect content = rect;
  metrics_.InsetContent(widget_, WIDGET_KIND_DROPDOWN, &content);
  const int32_t button = metrics_.GetDropdownButtonWidth();
  const bool left = widget_ != nullptr && widget_->ScrollbarOnLeft();
  content.width -= button;
  if (left) content.x += button;
  auto* source = dynamic_cast<DropdownPaintSource*>(widget_);
  if (source != nullptr && !source->PaintsFieldItself() && content.width > 0 &&
      content.height > 0 && view_ != nullptr) {
    if (ListWidgetItem* item = source->GetShownItem()) {
      // Clipping keeps a long text out of the frame and button, and EndClipping must follow on the
      // same path. List mode 0 marks a closed field, which DrawListItem treats differently from a
      // row in a list.
      view_->BeginClipping(content);
      (void)DrawListItem(content, item, 0, true, 0);
      view_->EndClipping();
    }
  }
  if (content.height > 0) {
    const bool open = source != nullptr && source->IsPopupShown();
    const int32_t x = left ? content.x - button : content.x + content.width;
    (void)DrawDropdownArrow(PixelRect{x, content.y, button, content.height}, open);
  }
  return 1;
}

int32_t ClassicWidgetPainter::DrawSelectField(const PixelRect& rect) {
  SunkenFrame(rect);
  PixelRect content = rect;
  metrics_.InsetContent(widget_, WIDGET_KIND_DROPDOWN, &content);
  const int32_t button = metrics_.GetDropdownButtonWidth();
  content.width -= button;
  // A temporary row on the stack receives the option's text, so the option's own colours and
  // selection do not reach the field. It lives until the drawing below is done.
  ListWidgetItem option;
  if (content.width > 0 && content.height > 0 && view_ != nullptr &&
      CopyShownOption(dynamic_cast<DropdownPaintSource*>(widget_), &option)) {
    view_->BeginClipping(content);
    (void)DrawListItem(content, &option, 0, true, 0);
    view_->EndClipping();
  }
  if (content.height > 0) {
    (void)DrawDropdownArrow(PixelRect{content.x + content.width, content.y, button, content.height},
                            false);
  }
  return 1;
}

int32_t ClassicWidgetPainter::DrawFieldFrame(const PixelRect& rect) {
  if (FillsBackground()) {
    // The strip a shown scroll bar covers is left to the bar, on its side;
    // a bar that is placed on the left but hidden moves nothing.
    PixelRect fill = rect;
    if (widget_ != nullptr && widget_->IsScrollbarVisible()) {
      const int32_t bar = metrics_.GetScrollbarWidth();
      if (widget_->ScrollbarOnLeft()) fill.x += bar;
      fill.width -= bar;
    }
    // The fill comes before the frame, which then covers its outer 2 pixels. The frame still goes
    // round the whole rectangle, including the scroll bar's strip.
    Fill(EffectiveBackground(), fill);
  }
  SunkenFrame(rect);
  return 1;
}

// Paints from the outside in: the default ring, the face, the bevels, then the content. A default
// button of 80 x 24 spends one pixel per side on its ring, leaving 78 x 22 for the bevels and 74 x
// 18 for the content. The platform face colour is used unless the widget has a background of its
// own.
int32_t ClassicWidgetPainter::DrawButton(const PixelRect& rect, bool pressed, bool is_default) {
  const int32_t background =
      widget_ != nullptr && widget_->HasOwnBackground() ? EffectiveBackground() : face_;
  PixelRect r = rect;
  if (is_default && HasFrame()) {
    // The ring that marks the default button is plain black, whatever the UI colours. Shrinking r
    // afterwards keeps the face and bevels from painting over it.
    Fill(0, PixelRect{r.x, r.y, r.width, 1});
    Fill(0, PixelRect{r.x, r.y + r.height - 1, r.width, 1});
    Fill(0, PixelRect{r.x, r.y, 1, r.height});
    Fill(0, PixelRect{r.x + r.width - 1, r.y, 1, r.height});
    r = Shrunk(r, 1);
  }
  if (FillsBackground()) Fill(background, r);
  PixelRect content = HasFrame() ? Shrunk(r, 2) : r;
  // The content moves by a pixel without changing size, so the label seems to sink with the face.
  // SunkenFrame tests HasFrame itself, whereas the raised branch has to ask.
  if (pressed) {
    SunkenFrame(r);
    content.x += 1;
    content.y += 1;
  } else if (HasFrame()) {
    Bevel(face_, dark_shadow_, r);
    Bevel(light_, shadow_, Shrunk(r, 1));
  }
  // The content inside the face, laid out as the skin painter lays it out:
  // images by the display mode, the label beside them.
  if (auto* labelled = dynamic_cast<ButtonPaintSource*>(widget_); labelled != nullptr && !content.IsEmpty()) {
    SkinRegistry* skin = metrics_.GetSkin();
    const int32_t padding = skin != nullptr ? skin->GetOptionInt("Button Text Padding", 2) : 2;
    // The last argument is false because the focus rectangle is drawn below by this method; the
    // skin painter passes its own focus decision there instead.
    PaintButtonContent(view_, widget_, labelled, content, padding, false);
  }
  if (widget_ != nullptr && (widget_->GetFlags() & UiControl::FLAG_KEYBOARD_CUE) &&
      UiControl::GetFocusedWidget() == widget_) {
    DrawDottedFocusRect(view_, Shrunk(content, 1));
  }
  return 1;
}

int32_t ClassicWidgetPainter::DrawEditField(const PixelRect& rect) {
  if (FillsBackground()) Fill(EffectiveBackground(), rect);
  SunkenFrame(rect);
  return 1;
}

int32_t ClassicWidgetPainter::DrawTextArea(const PixelRect& rect) {
  // Under a skin the area's skin image is its frame: only the face inside
  // it is filled. Without one the sunken frame stands in, so no text area
  // is left frameless.
  bool framed = widget_ == nullptr || !widget_->GetSkinImage()->HasContent();
  // Entering here proves widget_ is not null, since a null widget has already set framed. A skin
  // image does not count when the painter set prefers the classic look for this widget.
  if (!framed) {
    ControlPainterSet* set = widget_->GetPainterSet();
    framed = set != nullptr && set->PrefersClassic(widget_);
  }
  // The face stays 2 pixels inside even when the sunken frame is not drawn, so it does not cover
  // the edge of the skin image.
  if (FillsBackground()) Fill(EffectiveBackground(), HasFrame() ? Shrunk(rect, 2) : rect);
  if (framed) SunkenFrame(rect);
  return 1;
}

// The frame and background follow the full rectangle, while the mark sits in a centred square of
// at most 13 pixels. In a framed 20 x 20 box that square starts at 3,3 and the mark gets the 9 x 9
// inside it.
int32_t ClassicWidgetPainter::DrawCheckBox(const PixelRect& rect, bool checked) {
  const PixelRect inner = HasFrame() ? Shrunk(rect, 2) : rect;
  if (FillsBackground()) Fill(EffectiveBackground(), inner);
  const int32_t s = std::min({rect.width, rect.height, 13});
  const PixelRect box{rect.x + (rect.width - s) / 2, rect.y + (rect.height - s) / 2, s, s};
  PixelRect mark = HasFrame() ? Shrunk(box, 2) : box;
  if (widget_ != nullptr) {
    // The widget's paddings narrow the mark where they leave it room.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    widget_->GetInsets(&left, &top, &right, &bottom);
    // Paddings of 2 and 2 narrow a 9-pixel mark to 5. Paddings that add up to 9 or more are
    // ignored on that axis, so the mark does not vanish.
    if (left + right < mark.width) mark = PixelRect{mark.x + left, mark.y, mark.width - left - right, mark.height};
    if (top + bottom < mark.height) mark = PixelRect{mark.x, mark.y + top, mark.width, mark.height - top - bottom};
  }
  if (checked) CheckMark(mark, EffectiveText());
  SunkenFrame(rect);
  if (widget_ != nullptr && widget_->GetKind() == WIDGET_KIND_CHECK_BOX &&
      (widget_->GetFlags() & UiControl::FLAG_KEYBOARD_CUE) != 0 && UiControl::GetFocusedWidget() == widget_) {
    DrawDottedFocusRect(view_, inner);
  }
  return 1;
}

// Builds the ring out of filled circles, each smaller one covering the middle of the one before,
// so the order from large to small matters. The square is centred and at most 13 pixels wide.
int32_t ClassicWidgetPainter::DrawRadioButton(const PixelRect& rect, bool checked) {
  int32_t text = EffectiveText();
  int32_t background = EffectiveBackground();
  if (widget_ != nullptr && !widget_->IsEnabled()) {
    text = metrics_.GetUiColour(UI_COLOR_DISABLED_TEXT);
    if (!widget_->HasOwnBackground()) background = metrics_.GetUiColour(UI_COLOR_WINDOW_DISABLED);
  }
  // Without this a checked dot in the background's own colour could not be told from an unchecked
  // button.
  if ((text & 0xFFFFFF) == (background & 0xFFFFFF)) text = 0;
  const int32_t u = std::min({rect.width, rect.height, 13});
  if (u <= 0) return 1;
  const PixelRect square{rect.x + (rect.width - u) / 2, rect.y + (rect.height - u) / 2, u, u};
  // Small or frameless buttons get a single flat ring, and being checked fills the whole inside
  // rather than adding a dot.
  if (u < 5 || !HasFrame()) {
    Ellipse(square, nullptr, shadow_);
    Ellipse(Shrunk(square, 1), nullptr, checked ? text : background);
    return 1;
  }
  // a sets how far the two clip squares are shifted apart. For 13 pixels it is (247 - 38) >> 6 =
  // 3, giving two overlapping 10 x 10 squares. The shadow circle is clipped to the upper left one
  // and the light circle to the lower right one; the light one comes second and takes the overlap,
  // so the shadow remains along the top and left.
  const int32_t a = (19 * u - 38) >> 6;
  const PixelRect top_left{square.x, square.y, u - a, u - a};
  const PixelRect bottom_right{square.x + a, square.y + a, u - a, u - a};
  Ellipse(square, &top_left, shadow_);
  Ellipse(square, &bottom_right, light_);
  const PixelRect inner = Shrunk(square, 1);
  const PixelRect inner_top_left{inner.x, inner.y, u - a - 1, u - a - 1};
  const PixelRect inner_bottom_right{inner.x + a - 1, inner.y + a - 1, inner.width - (a - 1), inner.height - (a - 1)};
  Ellipse(inner, &inner_top_left, dark_shadow_);
  Ellipse(inner, &inner_bottom_right, face_);
  Ellipse(Shrunk(square, 2), nullptr, background);
  // The dot grows with the button: at 13 pixels the clamp gives 3, so the square shrinks by 4 to a
  // 5 x 5 dot; at 5 pixels it gives 1, leaving a single pixel.
  if (checked) Ellipse(Shrunk(square, 1 + std::clamp((u - 5) / 2, 1, 3)), nullptr, text);
  return 1;
}

// Paints a whole row: background, then second text, first text and focus rectangle. Colours are
// settled in rising priority: the widget's, the item's own, the selection's, and last the disabled
// text colour. List mode 0 is a closed field, which gets no indent and no focus rectangle. The
// item may be null, and then at most a background is drawn.
int32_t ClassicWidgetPainter::DrawListItem(const PixelRect& rect, ListWidgetItem* item, int32_t list_mode,
                                           bool item_focused, int32_t left_extension) {
  int32_t background = EffectiveBackground();
  int32_t text = EffectiveText();
  bool own_background = false;
  if (item != nullptr && item->GetBackgroundColour() != ListWidgetItem::NO_COLOUR) {
    background = item->GetBackgroundColour();
    own_background = true;
  }
  if (item != nullptr && item->GetTextColour() != ListWidgetItem::NO_COLOUR) text = item->GetTextColour();
  const bool selected = item != nullptr && item->IsSelected();
  const bool widget_focused = widget_ != nullptr && widget_->GetInputTarget()->IsFocused();
  // Has to be worked out before the selection colours replace background and text, or a selected
  // row would no longer compare equal to the widget's defaults.
  const bool default_colours = background == EffectiveBackground() && text == EffectiveText() && !own_background;
  const bool selection_colours = selected && (widget_focused || list_mode != 0);
  if (selection_colours) {
    background = metrics_.GetUiColour(UI_COLOR_SELECTED_BACKGROUND);
    text = metrics_.GetUiColour(UI_COLOR_SELECTED_TEXT);
  }
  const bool widget_enabled = widget_ == nullptr || widget_->IsEnabled();
  // A group header counts as enabled, so its title keeps the normal text colour unless the widget
  // itself is disabled.
  const bool item_enabled = item == nullptr || item->IsEnabled() || item->IsGroupHeader();
  if (!widget_enabled || !item_enabled) text = metrics_.GetUiColour(UI_COLOR_DISABLED_TEXT);
  // A closed drop-down's chosen item is selected too, but shows it only
  // while the field has focus.
  if (list_mode != 0 || own_background || selection_colours || !FillsBackground()) {
    // The extension widens the background to the left of the row but leaves the text where it is.
    const PixelRect area{rect.x - left_extension, rect.y, rect.width + left_extension, rect.height};
    // Rows in the interface's own colours take the skin's row where it has one.
    bool skinned = false;
    if ((default_colours || selection_colours) && metrics_.GetSkin() != nullptr && view_ != nullptr) {
      // The low bit marks a disabled row and 8 is added for the focused one, so a selected,
      // disabled, focused row gives 33 | 8 = 41. An unselected row looks at the item's enabled
      // flag alone.
      uint8_t state = selection_colours ? (widget_enabled && item_enabled ? 32 : 33) : (item_enabled ? 0 : 1);
      if (item_focused) state |= 8;
      WidgetViewSkinCanvas canvas(view_);
      skinned = metrics_.GetSkin()->DrawElement(&canvas, "Listitem Skin", area, state, 0, nullptr, 0, 0, true) >= 0;
    }
    // A negative result from the skin means it drew no row, and the plain fill takes its place.
    if (!skinned) Fill(background, area);
  }
  if (item == nullptr) return 1;
  PixelRect box = rect;
  if (list_mode != 0 && item->GetIndent() > 0) {
    const int32_t shift = item->GetIndent() * ListModel::INDENT_UNIT;
    box.x += shift;
    box.width -= shift;
  }
  if (item->GetImage()->HasContent()) {
    int32_t image_width = 0, image_height = 0;
    item->GetImage()->GetDisplaySize(&image_width, &image_height);
    // Room is reserved for the image plus a gap of 4, but the image itself is not painted by this
    // method.
    box.x += image_width + 4;
    box.width -= image_width + 4;
  }
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  metrics_.GetListItemMargins(&left, &top, &right, &bottom);
  // Margins wider than the row would give negative sizes, hence the clamp to zero.
  box = PixelRect{box.x + left, box.y + top, std::max(0, box.width - left - right), std::max(0, box.height - top - bottom)};
  TextDrawingView* text_view = TextViewSource::For(view_);
  if (text_view != nullptr) {
    WidgetText* first = item->GetText();
    PixelRect first_box = box;
    if (WidgetText* second = item->GetSecondText()) {
      int32_t second_width = second->GetWidth();
      // The second text keeps its natural width unless the two do not fit and it wants half the
      // row or more. In a box of 100 with texts of 70 and 60 it is cut to 50, and the first gets
      // 100 - 50 - 4 = 46. With 70 and 40 it keeps its 40 and the first gets 56.
      if (first->GetWidth() + second_width > box.width && second_width >= box.width / 2) second_width = box.width / 2;
      second->Paint(PixelRect{box.x + box.width - second_width, box.y, second_width, box.height}, text_view,
                    static_cast<uint32_t>(text), -1, true, false, 0, false);
      first_box.width = std::max(0, box.width - second_width - 4);
    }
    // The focused row of a list scrolls its text like a ticker, but never
    // past the text's end.
    int32_t scroll = 0;
    if (item_focused && widget_ != nullptr && widget_->GetKind() == WIDGET_KIND_LIST) {
      const int32_t overflow = first->GetWidth() - first_box.width;
      if (overflow > 0) scroll = std::min(static_cast<ListWidget*>(widget_)->GetTickerOffset(), overflow);
    }
    first->Paint(first_box, text_view, static_cast<uint32_t>(text), -1, scroll == 0, false, scroll, false);
  }
  if (item_focused && widget_focused && list_mode != 0) DrawDottedFocusRect(view_, box);
  return 1;
}

// Four diagonals, 4 pixels apart, run from the bottom edge to the right edge. At a width of 17
// they start at offsets 2, 6, 10 and 14. Each is a 2-pixel shadow line with a one-pixel highlight
// drawn after it, up and to the left.
int32_t ClassicWidgetPainter::DrawSizeGrip(const PixelRect& rect, bool grip_lines) {
  const WidgetColors& wc = StyleColors() ? *StyleColors() : NoStyleColors();
  Fill(GetFaceColor(wc, face_), rect);
  if (!grip_lines || view_ == nullptr) return 1;
  const int32_t shadow = GetShadowColor(wc, shadow_);
  const int32_t highlight = GetHighlightColor(wc, light_);
  // The line ends lie on x + w and y + h, just past the rectangle, and a grip narrower than 15
  // also starts left of it. Clipping cuts those parts off.
  view_->BeginClipping(rect);
  const int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  for (int32_t off : {w - 15, w - 11, w - 7, w - 3}) {
    Line(x + off + 1, y + h, x + w, y + off + 1, 2, shadow);
    Line(x + off, y + h, x + w, y + off, 1, highlight);
  }
  view_->EndClipping();
  return 1;
}

// Doubles the step until the ticks are sparse enough for the track. For 0 to 100 with step 0 it
// starts at 10; on a 50-pixel track that is 5 pixels per tick, so it becomes 20, which gives 10
// pixels, 6 ticks and a first tick at 0. Each early return hands back the zeroed default.
SliderTicks ComputeSliderTicks(double minimum, double maximum, double step, double base,
                               int32_t track_length) noexcept {
  SliderTicks ticks;
  const double range = maximum - minimum;
  // The difference of two finite limits can still overflow to infinity, so the range is tested
  // rather than its ends.
  if (!std::isfinite(range) || !(range > 0) || !std::isfinite(base)) return ticks;
  double s = step == 0 ? range / 10 : step;
  if (!std::isfinite(s) || !(s > 0)) return ticks;
  // Enough doublings to climb from the smallest step to any range.
  for (int round = 0; round < 2200; ++round) {
    // A tiny step can make the quotient infinite; the cap keeps it finite. The test for per > 0
    // below guards the division when the quotient has sunk to zero.
    const double per = std::min(range / s, static_cast<double>(INT_MAX));
    if (per > 15 || (per > 0 && track_length / per < 10)) {
      s *= 2;
    } else {
      break;
    }
  }
  if (!std::isfinite(s) || range / s > 15) return ticks;
  // Rounds up to the first multiple of the step, counted from base, that is not below the minimum:
  // minimum 5, base 0 and step 10 give 10. The count further down adds 1 because this first tick
  // is itself included.
  const double first = base + std::ceil((minimum - base) / s) * s;
  if (!std::isfinite(first) || first > maximum) return ticks;
  ticks.first = first;
  ticks.step = s;
  ticks.count = static_cast<int32_t>(std::floor((maximum - first) / s)) + 1;
  return ticks;
}

// Draws the face, groove, ticks, focus rectangle and thumb in that order, so the thumb covers what
// lies beneath it. When parts is given, its step and step_base shape the ticks and it receives the
// groove and thumb rectangles. A track without room returns early and leaves those two untouched.
int32_t ClassicWidgetPainter::DrawRangeSlider(const PixelRect& rect, bool horizontal, double minimum,
                                              double maximum, double value, bool focused, bool pressed,
                                              RangeSliderParts* parts) {
  const bool own = widget_ != nullptr && widget_->HasOwnBackground();
  const int32_t face = own ? EffectiveBackground() : face_;
  Fill(face, rect);
  SunkenFrame(rect);
  const int32_t dx = rect.width / 50 + 2;
  const int32_t dy = rect.height / 50 + 2;
  const PixelRect track{rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
  const int32_t length = horizontal ? track.width : track.height;
  const int32_t cross = horizontal ? track.height : track.width;
  if (length <= 0 || cross <= 0) return 1;
  const PixelRect groove = horizontal ? PixelRect{track.x, track.y + track.height / 2 - 2, track.width, 4}
                                      : PixelRect{track.x + track.width / 2 - 2, track.y, 4, track.height};
  // The groove is 4 pixels thick, just enough for the frame's two rings to meet in the middle.
  SunkenFrame(groove);
  const int32_t tick_color = widget_ != nullptr && !widget_->IsEnabled()
                                 ? metrics_.GetUiColour(UI_COLOR_DISABLED_TEXT)
                                 : EffectiveText();
  const double range = maximum - minimum;
  const SliderTicks ticks =
      parts != nullptr ? ComputeSliderTicks(minimum, maximum, parts->step, parts->step_base, length)
                       : ComputeSliderTicks(minimum, maximum, 0, minimum, length);
  // The space on one side of the groove limits the ticks. A horizontal slider of 200 x 30 has a
  // track of 188 x 26, so half is 11, t is 7 and the ticks are 7 long, though the track length
  // alone would allow 12.
  const int32_t half = (cross - 4) / 2;
  const int32_t t = half < 6 ? 2 : half - 4;
  const int32_t tick_length = std::min(length / 40 + 8, t);
  const int32_t thickness = length / 200 + 1;
  for (int32_t k = 0; k < ticks.count; ++k) {
    const double v = ticks.first + k * ticks.step;
    // The division needs no check of its own: a tick count above zero implies a positive, finite
    // range.
    const int32_t at = static_cast<int32_t>(std::lround((v - minimum) / range * length));
    if (horizontal) {
      Fill(tick_color, PixelRect{track.x + at, groove.y + groove.height + 1, thickness, tick_length});
    } else {
      Fill(tick_color, PixelRect{groove.x + groove.width + 1, track.y + length - at, tick_length, thickness});
    }
  }
  if (focused) DrawDottedFocusRect(view_, track);
  double f = range > 0 && std::isfinite(range) ? std::clamp((value - minimum) / range, 0.0, 1.0) : 0.0;
  // A NaN value passes through the clamp unchanged and is put at the minimum here. This must
  // precede the flip below, which turns 0 into 1 so that a vertical slider has its minimum at the
  // bottom.
  if (!std::isfinite(f)) f = 0;
  if (!horizontal) f = 1 - f;
  const int32_t thumb_length = std::min(length / 50 + 6, horizontal ? rect.width : rect.height);
  const int32_t centre = static_cast<int32_t>(std::lround(length * f));
  // Centred on either end the thumb can stand out of a narrow track's
  // inset; it is kept on the widget so its frame is never cut off.
  const int32_t lowest = horizontal ? rect.x : rect.y;
  const int32_t highest = (horizontal ? rect.x + rect.width : rect.y + rect.height) - thumb_length;
  // For a slider 60 wide the track starts at 3 and is 54 long, and the thumb is 7. At the maximum
  // it would start at 3 + 54 - 3 = 54, but highest is 53, so it is pulled back by one.
  const int32_t start = std::max(
      lowest, std::min(highest, (horizontal ? track.x : track.y) + centre - thumb_length / 2));
  const PixelRect thumb = horizontal ? PixelRect{start, track.y, thumb_length, cross}
                                     : PixelRect{track.x, start, cross, thumb_length};
  Fill(face, thumb);
  if (pressed) {
    SunkenFrame(thumb);
  } else {
    const bool enabled = widget_ == nullptr || widget_->IsEnabled();
    // A disabled thumb has the light colour on all four sides, which makes it look flat.
    Bevel(light_, enabled ? shadow_ : light_, thumb);
  }
  if (parts != nullptr) {
    parts->track = groove;
    parts->thumb = thumb;
  }
  return 1;
}
