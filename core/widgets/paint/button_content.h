// The content of a button inside its face, laid out by its display mode,
// the same for every painter: the image alone, or the label with the image
// above, left or right of it, and a second image at the right end.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class ButtonPaintSource;
class UiControl;
class WidgetView;

// The rectangle is the face the content goes in; the widget's insets are
// taken off it. The label's text area is inset by padding on every side;
// with focus_rect the dotted focus rectangle is drawn one pixel inside it.
void PaintButtonContent(WidgetView* view, UiControl* widget, ButtonPaintSource* button,
                        const PixelRect& rect, int32_t padding, bool focus_rect);
